#pragma once
// The RX-OK list: the stations that confirmed the own transmission, read from
// the shared server's TalvoRxOk listing in four passes after each
// transmission. Row: callsign, Tab, (empty), Tab, latitude, Tab, longitude,
// Tab, operator name.

#include "services/flow.h"
#include <QString>
#include <QStringList>
#include <functional>

class AppState;

namespace stationlink {

class RxOkList {
public:
    // Adds the reports to `ownCallsign` (field 1, compared with case) of a
    // listing text, one row per receiving callsign (a row is added only when
    // none begins with its callsign, without regard to case). A report whose
    // receiving callsign is no callsign is left out; line breaks in the fields
    // are shown as blanks. Returns the number of rows added.
    int addReports(const QString &listingText, const QString &ownCallsign);
    void clear() { m_rows.clear(); }
    const QStringList &rows() const { return m_rows; }
    // "Rx Ok" when empty, else "Rx Ok (n)".
    QString label() const;
    // The tooltip of a row: callsign, blank, operator name; empty when either
    // is missing (then the tooltip closes).
    static QString tipOf(const QString &row);

private:
    QStringList m_rows;
};

// The poll after a transmission: four passes of Timer5 (4 s apart). The host
// enables Timer5 at transmit notice 0 and calls pass() at each tick; the pass
// pumps events while it reads, so ticks that fall due inside it are ignored.
class RxOkPoll {
public:
    struct Host {
        std::function<void()> stopTimer;          // disable Timer5
        std::function<flow::Task<void>()> refreshOnAir;   // ListOnAir (first pass)
        std::function<void(const QString &)> showLabel;
        std::function<void()> rowsChanged;        // redraw the list
        std::function<flow::Task<QString>()> readListing;  // the TalvoRxOk listing text
        std::function<void()> serverUnreachable;
        std::function<flow::Task<void>(int ms)> wait;     // a pause, events running
        // After the fourth pass: deletes the reports to this station that
        // the poll's passes read (their names), and no other.
        std::function<flow::Task<void>(QStringList readReports)> deleteReadReports;
        std::function<void()> restoreLabelColour; // the label back in TextColor (fourth pass)
    };

    // One pass, a flow; false when a pass was already running.
    flow::Task<bool> pass(RxOkList &list, QString ownCallsign, Host host);
    int counter() const { return m_counter; }
    bool running() const { return m_inPass; }

    // The host for the real servers: reads with ReadFolderListing and deletes
    // with DeleteOwnRxOkReports; the window parts come from `windowSide`.
    static Host serverHost(AppState &app, Host windowSide);

private:
    int m_counter = 0;
    bool m_inPass = false;
    // The names of the reports to this station that this poll's passes read:
    // a report posted after the last read is left for the next poll.
    QStringList m_read;
};

} // namespace stationlink
