#include "htmltext.h"

#include "ansi.h"
#include "net.h"

#include <QDebug>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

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
    void text(const QString &raw)
    {
        if (m_skipDepth > 0)
            return;
        // Runs of white space collapse to one blank, as a browser shows them.
        QString t;
        t.reserve(raw.size());
        bool space = false;
        for (QChar c : raw) {
            if (isSpace(c)) {
                space = true;
                continue;
            }
            if (space)
                t += QLatin1Char(' ');
            space = false;
            t += c;
        }
        if (space)
            t += QLatin1Char(' ');
        t = DecodeHtmlEntities(t);
        if (m_inCell)
            m_cell += t;
        else if (!m_inRow)
            m_line += t;
    }

    void tag(const QString &name, bool closing)
    {
        static const QStringList skipped = {QStringLiteral("head"), QStringLiteral("script"),
                                            QStringLiteral("style"), QStringLiteral("title")};
        static const QStringList headings = {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
                                             QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
                                             QStringLiteral("p")};
        static const QStringList blocks = {
            QStringLiteral("div"), QStringLiteral("address"), QStringLiteral("hr"), QStringLiteral("li"),
            QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("pre"), QStringLiteral("table"),
            QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("blockquote"),
            QStringLiteral("body"), QStringLiteral("form"), QStringLiteral("center")};
        if (skipped.contains(name)) {
            if (closing)
                m_skipDepth = qMax(0, m_skipDepth - 1);
            else
                ++m_skipDepth;
            return;
        }
        if (m_skipDepth > 0)
            return;
        if (name == QLatin1String("tr")) {
            endRow();
            if (!closing) {
                flushLine();
                m_inRow = true;
            }
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            endCell();
            if (!closing && m_inRow)
                m_inCell = true;
        } else if (name == QLatin1String("table")) {
            endRow();
            flushLine();
        } else if (name == QLatin1String("br")) {
            if (m_inCell)
                m_cell += QLatin1Char(' ');
            else
                flushLine(true);
        } else if (headings.contains(name)) {
            if (!m_inRow) {
                flushLine();
                emptyLine();
            }
        } else if (blocks.contains(name)) {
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
    int i = 0;
    const int n = html.size();
    while (i < n) {
        const int lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0) {
            r.text(html.mid(i));
            break;
        }
        if (lt > i)
            r.text(html.mid(i, lt - i));
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const int end = html.indexOf(QStringLiteral("-->"), lt + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const int gt = html.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) {
            r.text(html.mid(lt));
            break;
        }
        QString inner = html.mid(lt + 1, gt - lt - 1).trimmed();
        i = gt + 1;
        if (inner.startsWith(QLatin1Char('!')) || inner.startsWith(QLatin1Char('?')))
            continue;
        bool closing = inner.startsWith(QLatin1Char('/'));
        if (closing)
            inner = inner.mid(1);
        int end = 0;
        while (end < inner.size() && (inner.at(end).isLetterOrNumber()))
            ++end;
        const QString name = inner.left(end).toLower();
        if (name.isEmpty()) {
            r.text(html.mid(lt, gt - lt + 1));
            continue;
        }
        r.tag(name, closing);
        // Raw-text elements: their content is not markup.
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            const int close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            i = close < 0 ? n : close;
        }
    }
    return r.finish();
}

QString PageToText(const QString &body, const QString &contentType)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type != QLatin1String("text/plain"))
        return HtmlToText(body);
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString HttpGetText(const QString &address)
{
    net::Limits limits;
    limits.maxBytes = kPageTextMaxBytes;
    limits.totalTimeoutSec = 60;
    const net::HttpResult r = net::httpGet(address, QStringLiteral("QZ0QZ"), limits);
    if (r.status == 0 && !r.truncated)
        return QString();
    // A page cut at the cap still answered: its whole lines are kept (an
    // on-air list of more stations than that is shown in part, never taken
    // for a server that cannot be reached).
    QByteArray body = r.body;
    if (r.truncated) {
        qWarning().noquote() << "Page cut at" << kPageTextMaxBytes << "bytes:" << QUrl(address).path();
        body.truncate(body.lastIndexOf('\n') + 1);
    }
    // Pages are taken as UTF-8 when they are valid UTF-8, else as ANSI.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError())
        text = FromAnsi(body);
    return PageToText(text, r.contentType);
}
