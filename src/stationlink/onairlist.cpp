#include "onairlist.h"

#include "blocklist.h"

#include "services/ansi.h"
#include "services/appstate.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "services/waitcursor.h"

#include <QFile>
#include <QRegularExpression>

namespace stationlink {

namespace {
const QString kFolder = QStringLiteral("TalvoOnAir");

bool isDecimalNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return re.match(text).hasMatch();
}
} // namespace

QString OnAirColumn(const QString &callsign, const QString &frequency)
{
    const int blanks = 16 - int(callsign.size()) - int(frequency.size());
    return callsign + QString(qMax(0, blanks), u' ') + frequency;
}

QString OnAirRowOfLine(const QString &line, QString *callsign, QString *frequency)
{
    if (line.contains(u'#'))
        return {};
    const QStringList f = UnescapedShownName(line).split(u'_');
    if (f.size() < 5)
        return {};
    const QString call = f[0].trimmed();
    if (!IsCallsignField(call))
        return {};
    const QString freq = f[1];
    const QString name = f[2];
    const QString address = f[3];
    QString time;
    const QDateTime listed = ListingEntryTime(f[4]);
    if (f[4].startsWith(QStringLiteral(".txt")) && listed.isValid())
        time = listed.toString(QStringLiteral("yyyyMMddHHmm"));
    else
        time = f[4].mid(4, 17).trimmed();
    if (time.isEmpty() || !address.startsWith(QStringLiteral("http")) || !isDecimalNumber(freq.trimmed()))
        return {};
    if (callsign)
        *callsign = call;
    if (frequency)
        *frequency = freq;
    return OnAirColumn(call, freq) + u'\t' + name + u'\t' + address + u'\t' + time;
}

bool SameFrequency(const QString &a, const QString &b)
{
    QString x = a, y = b;
    return x.replace(u',', u'.').trimmed() == y.replace(u',', u'.').trimmed();
}

QString BlockedRow(const QString &entry, const QString &row)
{
    QStringList f = row.split(u'\t');
    f[0] = entry + QString(qMax(0, 8 - int(entry.size())), u' ') + QStringLiteral("********");
    return f.join(u'\t');
}

void MarkBlockedRows(QStringList &rows, const QStringList &callsigns, const QStringList &blockEntries)
{
    for (const QString &e : blockEntries) {
        for (int i = 0; i < rows.size() && i < callsigns.size(); ++i) {
            if (BlockList::matches(e, callsigns[i])) {
                rows[i] = BlockedRow(e.trimmed(), rows[i]);
                break;
            }
        }
    }
}

int FindRowByPrefix(const QStringList &rows, const QString &prefix)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

// ---------------------------------------------------------------- users list

void UsersList::add(const QString &row)
{
    int i = 0;
    while (i < m_rows.size() && QString::compare(m_rows[i], row, Qt::CaseInsensitive) <= 0)
        ++i;
    m_rows.insert(i, row);
}

void UsersList::removeDuplicates()
{
    m_rows.removeDuplicates();
}

bool UsersList::hasRowFor(const QString &callsign) const
{
    return FindRowByPrefix(m_rows, callsign) >= 0;
}

bool UsersList::load(const QString &path, const std::function<void()> &pump)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = FromAnsi(f.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            add(line);
        if (pump)
            pump();
    }
    return true;
}

bool UsersList::save(const QString &path, const std::function<void()> &pump) const
{
    QByteArray bytes;
    for (const QString &row : m_rows) {
        bytes += ToAnsi(row) + "\r\n";
        if (pump)
            pump();
    }
    return WriteWholeFile(path, bytes);
}

// ---------------------------------------------------------------- the list

bool OnAirList::applyListing(const QString &listingText, const Inputs &in, const std::function<void()> &pump)
{
    if (!listingText.contains(kFolder, Qt::CaseSensitive))
        return false;
    // The new list is built aside and replaces the shown one at the end, so a
    // look-up made while events are pumped sees a whole list.
    UsersList users;
    users.load(in.usersFile, pump);
    users.removeDuplicates();

    QStringList rows, calls;
    int ownInsert = 0;
    for (const QString &line : ListingEntryLines(listingText)) {
        QString call, freq;
        const QString row = OnAirRowOfLine(line, &call, &freq);
        if (pump)
            pump();
        if (row.isEmpty())
            continue;
        if (in.onAirOrder != 0 && SameFrequency(freq, in.ownFrequency)) {
            rows.insert(ownInsert, row);
            calls.insert(ownInsert++, call);
        } else {
            rows.append(row);
            calls.append(call);
        }
        const int ds = FindRowByPrefix(in.digiSitesRows, call);
        if (ds >= 0 && !users.hasRowFor(call)) {
            users.add(in.digiSitesRows[ds]);
            if (pump)
                pump();
        }
    }
    m_rows = rows;
    m_calls = calls;
    m_users = users;
    m_users.save(in.usersFile, pump);
    MarkBlockedRows(m_rows, m_calls, in.blockEntries);
    return true;
}

void OnAirList::refresh(AppState &app, const std::function<Inputs()> &inputs)
{
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    do {
        m_again = false;
        const QString text = ReadFolderListing(app, kFolder);
        if (!ListingIsValid(text, kFolder)) {
            ShowServerUnreachable(app);
            break;
        }
        WaitCursor wait;
        applyListing(text, inputs(), net::pumpEvents);
    } while (m_again);
    m_running = false;
    m_again = false;
}

QString OnAirList::countLabel(const QString &langText5) const
{
    return langText5 + QStringLiteral(" (") + QString::number(m_rows.size()) + u')';
}

} // namespace stationlink
