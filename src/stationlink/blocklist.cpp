#include "blocklist.h"

#include "services/ansi.h"
#include "services/filesave.h"

#include <QFile>

#include <algorithm>

namespace stationlink {

namespace {
bool caselessLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}
} // namespace

void BlockList::add(const QString &typed)
{
    // A blank typed after the callsign would make an entry that masks the
    // row but matches no callsign; a blank entry is not taken at all.
    const QString entry = typed.trimmed();
    if (entry.isEmpty())
        return;
    // After the entries equal to it without regard to case: the order of adding.
    m_entries.insert(std::upper_bound(m_entries.cbegin(), m_entries.cend(), entry, caselessLess), entry);
}

bool BlockList::removeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return false;
    m_entries.removeAt(index);
    return true;
}

bool BlockList::matches(const QString &entry, const QString &callsign)
{
    const QString e = entry.trimmed();
    return !e.isEmpty() && QString::compare(e, callsign.trimmed(), Qt::CaseInsensitive) == 0;
}

bool BlockList::blocks(const QString &callsign) const
{
    // The entries are kept trimmed and in caseless order: a matching entry is
    // the first one not below the callsign.
    const QString c = callsign.trimmed();
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), c, caselessLess);
    return it != m_entries.cend() && matches(*it, c);
}

QByteArray BlockList::serialize(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries) {
        QString line = e;
        if (line.contains(u',') || line.contains(u'"')) {
            line.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            line = u'"' + line + u'"';
        }
        out += ToAnsi(line) + "\r\n";
    }
    return out;
}

QStringList BlockList::parse(const QByteArray &bytes)
{
    const QString text = FromAnsi(bytes);
    QStringList fields;
    QString field;
    bool quoted = false;
    bool sawQuote = false;
    auto finish = [&] {
        QString f = sawQuote ? field : field.trimmed();
        fields << f;
        field.clear();
        sawQuote = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            quoted = true;
            sawQuote = true;
            field.clear();
        } else if (c == u',' || c == u'\n') {
            finish();
        } else if (c == u'\r') {
            // part of a line end
        } else if (!(sawQuote && (c == u' ' || c == u'\t'))) {
            field += c;
        }
    }
    if (!field.isEmpty() || sawQuote)
        finish();
    // Empty fields come from the line end of the last line or blank lines.
    QStringList entries;
    for (const QString &f : fields)
        if (!f.isEmpty())
            entries << f;
    return entries;
}

bool BlockList::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // As if added one by one: equal entries keep the file's order.
    m_entries.clear();
    for (const QString &e : parse(f.readAll()))
        if (const QString entry = e.trimmed(); !entry.isEmpty())
            m_entries << entry;
    std::stable_sort(m_entries.begin(), m_entries.end(), caselessLess);
    return true;
}

bool BlockList::save(const QString &path) const
{
    return WriteWholeFile(path, serialize(m_entries));
}

QChar BlockKeyPress(QChar typed)
{
    return typed.toUpper();
}

} // namespace stationlink
