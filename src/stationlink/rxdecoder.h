#pragma once
// The announcement decoder: turns the modem's decoded characters into call
// tokens, recognises a station of the on-air list and asks for its fetch. It
// also keeps the receive busy state and the second look-up of a callsign that
// was heard twice before it was listed.
//
// The decoder owns no timers and no list: the host feeds it characters and the
// ticks of its three one-shot timers, gives it a look-up into the on-air list,
// and carries out the actions it answers with.

#include <QString>
#include <functional>

namespace stationlink {

struct DecoderActions {
    bool advanceTxProgress = false;  // an echo of the own transmission
    bool idleTxProgress = false;     // set the progress scale back to 110
    int fetchRow = -1;               // start the fetch of this on-air row
    bool startBusyTimer = false;     // Timer1: 10 s, ends the busy state
    bool startLookupTimer = false;   // Timer3: 6 s, second look-up
    bool resetCarrier = false;       // modem carrier and TX carrier back to 1500
};

class AnnouncementDecoder {
public:
    // First on-air row that begins with the text, without regard to case; -1.
    using RowLookup = std::function<int(const QString &prefix)>;

    // The characters of a call token: "*", "<", ">", digits, capital letters
    // and the "/" of a portable or prefixed callsign (QO1KK/P, DL/K1ABC).
    static bool isKept(QChar c);

    // One decoded character. `transmitting`: the modem's last transmit state
    // was 1, so the character is an echo of the own announcement.
    DecoderActions rxChar(QChar c, bool transmitting, const RowLookup &findRow);
    // Convenience for a stream of characters; actions are merged (the last
    // fetch row wins), for tests and replays.
    DecoderActions feed(const QString &chars, bool transmitting, const RowLookup &findRow);

    // Timer1: the busy state ends.
    void busyTimerTick() { m_busy = false; }
    // Timer3: look the pending callsign up again; `refreshList` reloads the
    // on-air list from the server before the second search.
    DecoderActions lookupTimerTick(const RowLookup &findRow, const std::function<void()> &refreshList);
    // The second look-up's end, after the list was read again: the call
    // heard twice is looked for in it.
    DecoderActions lookupPending(const RowLookup &findRow);

    // The fetch: it sets the busy state (the host starts Timer1) and keeps the
    // decoder deaf until fetchEnded(), also when Timer1 ticks meanwhile.
    void fetchStarted()
    {
        m_busy = true;
        m_fetchRunning = true;
    }
    void fetchEnded() { m_fetchRunning = false; }
    bool fetchRunning() const { return m_fetchRunning; }

    // The receive buffer is emptied by the fetch, a failed reception, the
    // transmit buttons and at start-up.
    void clearBuffer() { m_buffer.clear(); }

    bool busy() const { return m_busy; }
    QString buffer() const { return m_buffer; }
    int separatorsSeen() const { return m_separatorsSeen; }
    QString receivedCallsign() const { return m_receivedCallsign; }
    QString pendingCallsign() const { return m_pendingCallsign; }
    void setReceivedCallsign(const QString &c) { m_receivedCallsign = c; }

private:
    QString m_buffer;
    int m_separatorsSeen = 0;
    bool m_busy = false;
    bool m_fetchRunning = false;
    QString m_receivedCallsign;
    QString m_pendingCallsign;
};

} // namespace stationlink
