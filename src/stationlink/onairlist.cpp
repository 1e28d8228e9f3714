#include "onairlist.h"

#include "blocklist.h"

#include "services/ansi.h"
#include "services/appstate.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "services/waitcursor.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <vector>

namespace stationlink {

namespace {
const QString kFolder = QStringLiteral("TalvoOnAir");

// Digits with at most one "." or "," among or before them (not alone).
bool isDecimalNumber(QStringView text)
{
    int digits = 0, marks = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if ((c == u'.' || c == u',') && ++marks == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

// "yyyy-mm-dd hh:mm" of a listing line as "yyyymmddhhmm"; empty when the text
// is no such valid time. (Reads the digits directly: a list of thousands of
// entries goes through here once per entry.)
QString compactListingTime(QStringView t)
{
    if (t.size() != 16 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':')
        return {};
    QString out(12, Qt::Uninitialized);
    int k = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
        if (t[i] < u'0' || t[i] > u'9')
            return {};
        out[k++] = t[i];
    }
    const auto num = [&](int from, int len) { return t.mid(from, len).toInt(); };
    if (!QDate::isValid(num(0, 4), num(5, 2), num(8, 2)) || !QTime::isValid(num(11, 2), num(14, 2), 0))
        return {};
    return out;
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
    if (f[4].startsWith(QStringLiteral(".txt")))
        time = compactListingTime(QStringView(f[4]).mid(4, 17).trimmed());
    if (time.isEmpty())
        time = f[4].mid(4, 17).trimmed();
    if (time.isEmpty() || !address.startsWith(QStringLiteral("http")) || !isDecimalNumber(QStringView(freq).trimmed()))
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
    // Each entry marks the first row of its callsign; the rows' callsigns in
    // caseless order (rows of the same callsign in list order) find it.
    struct Row {
        QString call;
        qsizetype index;
    };
    std::vector<Row> byCall;
    const qsizetype n = std::min(rows.size(), callsigns.size());
    byCall.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        byCall.push_back({callsigns[i].trimmed(), i});
    const auto less = [](const Row &a, const Row &b) { return QString::compare(a.call, b.call, Qt::CaseInsensitive) < 0; };
    std::stable_sort(byCall.begin(), byCall.end(), less);
    for (const QString &e : blockEntries) {
        const Row key{e.trimmed(), 0};
        if (key.call.isEmpty())
            continue;
        const auto it = std::lower_bound(byCall.cbegin(), byCall.cend(), key, less);
        if (it != byCall.cend() && BlockList::matches(key.call, it->call))
            rows[it->index] = BlockedRow(key.call, rows[it->index]);
    }
}

int FindRowByPrefix(const QStringList &rows, const QString &prefix)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

int FindRowOfCallsign(const QStringList &rows, const QString &callsign)
{
    if (callsign.isEmpty())
        return -1;
    const auto partOfCallsign = [](QChar c) { return c.isLetterOrNumber() || c == u'/'; };
    for (int i = 0; i < rows.size(); ++i) {
        const QString &r = rows[i];
        if (r.startsWith(callsign, Qt::CaseInsensitive)
            && (r.size() == callsign.size() || !partOfCallsign(r.at(callsign.size()))))
            return i;
    }
    return FindRowByPrefix(rows, callsign);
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
    const bool hadFile = users.load(in.usersFile, pump);
    const QStringList asLoaded = users.rows();
    users.removeDuplicates();

    // Rows of the own frequency first (when asked for), each group in the
    // listing's order; their callsigns alongside.
    QStringList rows, calls, others, otherCalls;
    // Events run now and then while a long list is built, not after every
    // row: a list of thousands of entries would spend most of its time there.
    QElapsedTimer sincePump;
    sincePump.start();
    const auto pumpNowAndThen = [&] {
        if (pump && sincePump.elapsed() >= 20) {
            pump();
            sincePump.restart();
        }
    };
    for (const QString &line : ListingEntryLines(listingText)) {
        QString call, freq;
        const QString row = OnAirRowOfLine(line, &call, &freq);
        pumpNowAndThen();
        if (row.isEmpty())
            continue;
        if (in.onAirOrder != 0 && SameFrequency(freq, in.ownFrequency)) {
            rows.append(row);
            calls.append(call);
        } else {
            others.append(row);
            otherCalls.append(call);
        }
        const int ds = FindRowByPrefix(in.digiSitesRows, call);
        if (ds >= 0 && !users.hasRowFor(call)) {
            users.add(in.digiSitesRows[ds]);
            pumpNowAndThen();
        }
    }
    rows += others;
    calls += otherCalls;
    m_rows = rows;
    m_calls = calls;
    m_users = users;
    // Written only when it changed: a refresh of a long list should not
    // wait for the disk.
    if (!hadFile || m_users.rows() != asLoaded)
        m_users.save(in.usersFile, pump);
    MarkBlockedRows(m_rows, m_calls, in.blockEntries);
    return true;
}

flow::Task<void> OnAirList::refresh(AppState &app, std::function<Inputs()> inputs)
{
    if (m_running) {
        m_again = true;
        co_return;
    }
    m_running = true;
    do {
        m_again = false;
        // Without a shared server there is no list to read; start-up and the
        // settings window's close say so once, and the list's own refreshes
        // (at the same moments, and by its timer) add no second box.
        if (!SharedServerSet(app))
            break;
        long status = 0;
        const QString text = co_await ReadFolderListing(app, kFolder, QDateTime(), &status);
        if (!ListingIsValid(text, kFolder)) {
            ShowServerUnreachable(app, status);
            break;
        }
        applyListing(text, inputs());
    } while (m_again);
    m_running = false;
    m_again = false;
}

QString OnAirList::countLabel(const QString &langText5) const
{
    return langText5 + QStringLiteral(" (") + QString::number(m_rows.size()) + u')';
}

} // namespace stationlink
