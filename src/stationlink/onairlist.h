#pragma once
// The on-air list: one row per on-air entry of the shared server's TalvoOnAir
// listing, "callsign  frequency" in a 16-character column, Tab, operator name,
// Tab, web folder address, Tab, time ("yyyymmddhhnn"). The same refresh keeps
// the users list (Digi-Sites rows of stations seen on the air, TalvoUsers.lst)
// and masks the rows of blocked stations.

#include "services/flow.h"
#include <QString>
#include <QStringList>
#include <functional>

class AppState;

namespace stationlink {

// Callsign at the left, frequency ending at character 16; no blank when the
// two have 16 characters or more together.
QString OnAirColumn(const QString &callsign, const QString &frequency);

// One listing line (name-escaped entry name followed by the listing's time)
// as an on-air row; empty when the line makes none (a "#" anywhere, fewer than
// five fields, a callsign field that is no callsign, no time, an address not
// beginning with "http", a frequency that is not a decimal number). Line breaks
// in the fields are shown as blanks. `callsign` and `frequency` receive fields 0 and 1.
QString OnAirRowOfLine(const QString &line, QString *callsign = nullptr, QString *frequency = nullptr);

// True when the frequencies name the same channel as the list compares them:
// "," read as ".", surrounding blanks ignored, otherwise compared as text.
bool SameFrequency(const QString &a, const QString &b);

// The row of a blocked station: the entry, blanks up to 8 characters, eight
// asterisks, then the row's fields 1 to 3.
QString BlockedRow(const QString &entry, const QString &row);
// For each entry in order, the first row whose callsign (`callsigns`, one per
// row) the entry matches as the fetch check compares them
// (BlockList::matches) is replaced by its blocked row: a row shown blocked is
// never fetched, and a row that is fetched is never shown blocked.
void MarkBlockedRows(QStringList &rows, const QStringList &callsigns, const QStringList &blockEntries);

// First row that begins with `prefix`, compared without regard to case; -1.
int FindRowByPrefix(const QStringList &rows, const QString &prefix);
// The row of a whole callsign: the first row whose callsign is `callsign`
// (what follows it in the row is no part of a callsign), compared without
// regard to case; where none is, the first row that begins with it. So QQ9Q
// finds its own row, not QQ9QQ's listed above it.
int FindRowOfCallsign(const QStringList &rows, const QString &callsign);

// The users list: rows kept in alphabetical order without regard to case.
class UsersList {
public:
    void add(const QString &row);
    // Drops later rows equal (with case) to an earlier one.
    void removeDuplicates();
    bool hasRowFor(const QString &callsign) const;
    const QStringList &rows() const { return m_rows; }
    void clear() { m_rows.clear(); }
    // TalvoUsers.lst: Windows-1252, one row per line, CR LF; empty lines ignored.
    bool load(const QString &path, const std::function<void()> &pump = {});
    bool save(const QString &path, const std::function<void()> &pump = {}) const;

private:
    QStringList m_rows;
};

// The whole list with its refresh.
class OnAirList {
public:
    struct Inputs {
        QString ownFrequency;          // CurrentFrequency
        int onAirOrder = 0;            // 1: rows of the own frequency first
        QString usersFile;             // TalvoUsers.lst
        QStringList digiSitesRows;     // lstDigiSites
        QStringList blockEntries;      // the block list, in its order
    };

    // Rebuilds everything from a listing text. False (and nothing changed)
    // when the listing does not name TalvoOnAir.
    bool applyListing(const QString &listingText, const Inputs &in, const std::function<void()> &pump = {});

    // Reads the TalvoOnAir listing from the shared server and applies it; an
    // invalid answer shows the server-unreachable message. A refresh asked for
    // while one runs (events are pumped inside it) does not touch the list; it
    // runs once more when the running one has finished. `inputs` is asked at
    // the start of every run, so a later run sees the settings of its time.
    flow::Task<void> refresh(AppState &app, std::function<Inputs()> inputs);
    bool refreshing() const { return m_running; }

    const QStringList &rows() const { return m_rows; }
    int find(const QString &callsign) const { return FindRowOfCallsign(m_rows, callsign); }
    const UsersList &users() const { return m_users; }
    void markBlocked(const QStringList &blockEntries) { MarkBlockedRows(m_rows, m_calls, blockEntries); }
    // The count label: LangText(5) + " (" + rows + ")".
    QString countLabel(const QString &langText5) const;

private:
    QStringList m_rows;
    QStringList m_calls;   // the callsign of each row
    UsersList m_users;
    bool m_running = false;
    bool m_again = false;
};

// Timer4 ticks every 60 s; every tenth tick refreshes the list.
class OnAirTimer {
public:
    // True when this tick is to run ListOnAir.
    bool tick()
    {
        if (++m_ticks < 10)
            return false;
        m_ticks = 0;
        return true;
    }
    int ticks() const { return m_ticks; }

private:
    int m_ticks = 0;
};

// Popup menu 8 (the list's order): row 2 means listing order like row 0;
// any other row is stored as it is.
inline int OnAirOrderFromMenu(int index)
{
    return index == 2 ? 0 : index;
}

} // namespace stationlink
