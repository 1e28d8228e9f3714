/*
 * Turns a downloaded page into lines of plain text joined by CR LF, with the cells of a table row
 * separated by tabs. HttpGetText fetches the bytes, PageTextOf chooses the encoding, and
 * PageToText either evens out the line ends of a text/plain body or hands the page to HtmlToText.
 * That scans for tags from left to right and feeds a Renderer, whose state (in a row, in a cell,
 * depth of hidden elements) decides where each piece of text goes. So pieces must arrive in page
 * order, with finish() last to bring out an unfinished line or row.
 */
#include "htmltext.h"

#include "ansi.h"
#include "net.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <iterator>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

// Built on first use. Keys stand without & and ; and are matched by exact case, so &AMP; is not
// found. nbsp gives an ordinary blank, as the numeric form does in DecodeHtmlEntities.
const QHash<QString, QChar> &namedEntities()
{
    static const QHash<QString, QChar> map = {
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QLatin1Char(' ')},
        {QStringLiteral("copy"), QChar(0xA9)},       {QStringLiteral("reg"), QChar(0xAE)},
        {QStringLiteral("deg"), QChar(0xB0)},        {QStringLiteral("middot"), QChar(0xB7)},
        {QStringLiteral("laquo"), QChar(0xAB)},      {QStringLiteral("raquo"), QChar(0xBB)},
        {QStringLiteral("ndash"), QChar(0x2013)},    {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("hellip"), QChar(0x2026)},   {QStringLiteral("euro"), QChar(0x20AC)},
    };
    return map;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
        || c == QLatin1Char('\n') || c == QLatin1Char('\f');
}

// Collects the visible text of a page as lines.
class Renderer {
public:
    void text(QStringView raw)
    {
        // Between the cells of a row there is no place for text: the line breaks and indents of
        // the markup there would otherwise end up in m_line.
        if (m_skipDepth > 0 || (!m_inCell && m_inRow))
            return;
        QString &target = m_inCell ? m_cell : m_line;
        // Runs of white space collapse to one blank, as a browser shows them.
        // Character references are decoded in what was added.
        const qsizetype start = target.size();
        // Copies each run of visible characters at once.
        qsizetype i = 0;
        const qsizetype n = raw.size();
        while (i < n) {
            qsizetype j = i;
            while (j < n && !isSpace(raw[j]))
                ++j;
            if (j > i) {
                // i > 0 here means that white space came before this run, so one blank stands for
                // all of it, also at the start of the piece.
                if (i > 0)
                    target += QLatin1Char(' ');
                target += raw.mid(i, j - i);
            }
            if (j == n)
                break;
            i = j;
            while (i < n && isSpace(raw[i]))
                ++i;
            if (i == n)
                target += QLatin1Char(' ');
        }
        // Only what this call added is decoded. Decoding the whole target again would decode
        // twice: in "&amp;<b>lt;</b>" the first piece gives "&", and a second pass would then turn
        // "&lt;" into "<".
        if (QStringView(target).mid(start).contains(QLatin1Char('&')))
            target = target.left(start) + DecodeHtmlEntities(target.mid(start));
    }

    void tag(QStringView name, bool closing)
    {
        static constexpr QLatin1StringView skipped[] = {QLatin1StringView("head"), QLatin1StringView("script"),
                                                       QLatin1StringView("style"), QLatin1StringView("title")};
        static constexpr QLatin1StringView headings[] = {
            QLatin1StringView("h1"), QLatin1StringView("h2"), QLatin1StringView("h3"), QLatin1StringView("h4"),
            QLatin1StringView("h5"), QLatin1StringView("h6"), QLatin1StringView("p")};
        static constexpr QLatin1StringView blocks[] = {
            QLatin1StringView("div"), QLatin1StringView("address"), QLatin1StringView("hr"),
            QLatin1StringView("li"), QLatin1StringView("ul"), QLatin1StringView("ol"),
            QLatin1StringView("pre"), QLatin1StringView("table"), QLatin1StringView("dl"),
            QLatin1StringView("dt"), QLatin1StringView("dd"), QLatin1StringView("blockquote"),
            QLatin1StringView("body"), QLatin1StringView("form"), QLatin1StringView("center")};
        const auto is = [&](QLatin1StringView n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
        const auto isOneOf = [&](const auto &names) { return std::any_of(std::begin(names), std::end(names), is); };
        // A depth and not a flag, because these nest: a title in the head goes 1, 2, 1, and text
        // stays hidden until the head closes too. A stray closing tag cannot take it below 0.
        if (isOneOf(skipped)) {
            if (closing)
                m_skipDepth = qMax(0, m_skipDepth - 1);
            else
                ++m_skipDepth;
            return;
        }
        if (m_skipDepth > 0)
            return;
        if (is(QLatin1StringView("tr"))) {
            // Closing tags are often left out, so an opening tr also ends the row before it, just
            // as a td or th ends the cell before it.
            endRow();
            if (!closing) {
                // Text waiting from before the row must become a line now, or it would come out
                // after the row.
                flushLine();
                m_inRow = true;
            }
        } else if (is(QLatin1StringView("td")) || is(QLatin1StringView("th"))) {
            endCell();
            if (!closing && m_inRow)
                m_inCell = true;
        } else if (is(QLatin1StringView("table"))) {
            endRow();
            flushLine();
        } else if (is(QLatin1StringView("br"))) {
            if (m_inCell)
                m_cell += QLatin1Char(' ');
            else
                flushLine(true);
        } else if (isOneOf(headings)) {
            // Inside a row, headings and blocks break nothing, so that a row stays one line with
            // its tabs.
            if (!m_inRow) {
                flushLine();
                emptyLine();
            }
        } else if (isOneOf(blocks)) {
            if (!m_inRow)
                flushLine();
        }
    }

    QString finish()
    {
        endRow();
        flushLine();
        return m_lines.join(QStringLiteral("\r\n"));
    }

private:
    void flushLine(bool evenEmpty = false)
    {
        const QString t = m_line.trimmed();
        if (!t.isEmpty() || evenEmpty)
            m_lines << t;
        m_line.clear();
    }
    // Adds a separating line unless the last one is already empty, so "</p><p>" leaves one gap and
    // not two.
    void emptyLine()
    {
        if (m_lines.isEmpty() || !m_lines.last().isEmpty())
            m_lines << QString();
    }
    void endCell()
    {
        if (!m_inCell)
            return;
        const QString t = m_cell.trimmed();
        if (!t.isEmpty())           // icons and blank cells are dropped
            m_cells << t;
        m_cell.clear();
        m_inCell = false;
    }
    void endRow()
    {
        if (!m_inRow)
            return;
        endCell();
        // A row whose cells were all blank still gives a line, an empty one.
        m_lines << m_cells.join(QLatin1Char('\t'));
        m_cells.clear();
        m_inRow = false;
    }

    QStringList m_lines;
    QString m_line;
    QStringList m_cells;
    QString m_cell;
    bool m_inRow = false;
    bool m_inCell = false;
    int m_skipDepth = 0;
};

} // namespace

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and no further. A reference that is
// unknown or malformed stays in the text as written.
QString DecodeHtmlEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        const int semi = text.indexOf(QLatin1Char(';'), i + 1);
        // At most 11 characters may stand between & and ;. This keeps a bare & from pairing with a
        // semicolon far along in the text.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QString ref = text.mid(i + 1, semi - i - 1);
        bool done = false;
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            uint code = (ref.size() > 1 && (ref.at(1) == QLatin1Char('x') || ref.at(1) == QLatin1Char('X')))
                            ? ref.mid(2).toUInt(&ok, 16)
                            : ref.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and values past the end of Unicode are not characters, so
            // such references stay as text. "#x41" is read in base 16 and gives 65, "A".
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                if (code == 0xA0)
                    code = ' ';
                const char32_t cp = char32_t(code);
                out += QString::fromUcs4(&cp, 1);
                done = true;
            }
        } else {
            auto it = namedEntities().constFind(ref);
            if (it != namedEntities().constEnd()) {
                out += it.value();
                done = true;
            }
        }
        if (done)
            i = semi;
        else
            out += c;
    }
    return out;
}

QString HtmlToText(const QString &html)
{
    Renderer r;
    const QStringView page(html);
    qsizetype i = 0;
    const qsizetype n = page.size();
    while (i < n) {
        const qsizetype lt = page.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            r.text(page.mid(i));
            break;
        }
        if (lt > i)
            r.text(page.mid(i, lt - i));
        // Comments are handled before tags because they may hold > themselves. One that never ends
        // hides the rest of the page.
        if (page.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype end = page.indexOf(QLatin1String("-->"), lt + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const qsizetype gt = page.indexOf(QLatin1Char('>'), lt + 1);
        // A < that nothing closes is shown as text, together with all that follows it.
        if (gt < 0) {
            r.text(page.mid(lt));
            break;
        }
        QStringView inner = page.mid(lt + 1, gt - lt - 1).trimmed();
        i = gt + 1;
        if (inner.startsWith(QLatin1Char('!')) || inner.startsWith(QLatin1Char('?')))
            continue;
        const bool closing = inner.startsWith(QLatin1Char('/'));
        if (closing)
            inner = inner.mid(1);
        qsizetype end = 0;
        while (end < inner.size() && inner.at(end).isLetterOrNumber())
            ++end;
        // No name after the bracket, as in "<->", means this is no tag, and it is shown as it
        // stands.
        if (end == 0) {
            r.text(page.mid(lt, gt - lt + 1));
            continue;
        }
        const QStringView name = inner.left(end);
        r.tag(name, closing);
        // Raw-text elements: their content is not markup.
        if (!closing && (name.compare(QLatin1StringView("script"), Qt::CaseInsensitive) == 0
                         || name.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0)) {
            const qsizetype close = page.indexOf(QString(QStringLiteral("</") + name.toString()), i, Qt::CaseInsensitive);
            // Stops at the closing tag, not after it, so that the next round passes it to the
            // Renderer and the skip depth comes down again. Without this jump, "a<b" in a script
            // would be read as a tag.
            i = close < 0 ? n : close;
        }
    }
    return r.finish();
}

QString PageToText(const QString &body, const QString &contentType)
{
    // Drops parameters: "text/plain; charset=utf-8" becomes "text/plain". Any other type, an empty
    // one included, is treated as HTML.
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type != QLatin1String("text/plain"))
        return HtmlToText(body);
    QString text = body;
    // All line ends become LF first. Going straight to CR LF would double the CR of those that
    // already have one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The address is taken by value so that the coroutine owns it across the wait. A status pointer is
// written after the wait, so its target must live until then; null is allowed.
flow::Task<QString> HttpGetText(QString address, long *status)
{
    net::Limits limits;
    limits.maxBytes = kPageTextMaxBytes;
    const net::HttpResult r = co_await net::httpGet(address, QStringLiteral("QZ0QZ"), limits);
    if (status)
        *status = r.status;
    co_return PageTextOf(r, address);
}

QString PageTextOf(const net::HttpResult &r, const QString &address)
{
    if (r.status == 0 && !r.truncated)
        return QString();
    // A page cut at the cap still answered: its whole lines are kept (an
    // on-air list of more stations than that is shown in part, never taken
    // for a server that cannot be reached).
    QByteArray body = r.body;
    if (r.truncated) {
        qWarning().noquote() << "Page cut at" << kPageTextMaxBytes << "bytes:" << QUrl(address).path();
        // "ab\ncd" keeps "ab\n"; without any line end, lastIndexOf gives -1 and nothing is kept. A
        // line feed is never part of a longer UTF-8 sequence, so the cut cannot split a character.
        body.truncate(body.lastIndexOf('\n') + 1);
    }
    // Pages are taken as UTF-8 when they are valid UTF-8, else as ANSI.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only when its result is turned into a QString. With auto here,
    // hasError() would be asked before anything was decoded.
    QString text = utf8.decode(body);
    if (utf8.hasError())
        text = FromAnsi(body);
    return PageToText(text, r.contentType);
}
