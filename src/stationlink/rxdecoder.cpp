/*
 * Splits the received characters at "**" and looks up tokens longer than three characters in the
 * on-air list. A hit is answered with the row to fetch. A token that is repeated but not listed is
 * kept for a later look-up, and the decoder is deaf until the busy state ends. The buffer, the
 * separator count and the two flags carry over between calls, so the host must report fetches and
 * timer ticks back.
 */
#include "rxdecoder.h"

#include <QStringList>

namespace stationlink {

bool AnnouncementDecoder::isKept(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'*' || u == u'<' || u == u'>' || u == u'/' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
}

DecoderActions AnnouncementDecoder::rxChar(QChar c, bool transmitting, const RowLookup &findRow)
{
    DecoderActions a;
    if (!isKept(c))
        return a;
    if (transmitting) {
        a.advanceTxProgress = true;
        return a;
    }
    a.idleTxProgress = true;
    // A fetch that outlasts the busy state still keeps the decoder deaf: a
    // second fetch must never start inside the first.
    if (m_busy || m_fetchRunning)
        return a;

    // The count belongs to the text in the buffer. Kept after a clearing, it would hide the first
    // separators of the new text.
    if (m_buffer.isEmpty())
        m_separatorsSeen = 0;
    m_buffer += c;

    const QStringList pieces = m_buffer.split(QStringLiteral("**"));
    const int n = int(pieces.size()) - 1;
    if (n == 0) {
        if (m_buffer.size() > 20)
            m_buffer.clear();
        return a;
    }
    if (n <= m_separatorsSeen)
        return a;
    // The count rises only when a character completes a "**", so a token is looked up once and not
    // again at each character after it.
    m_separatorsSeen = n;
    const QString candidate = pieces[n - 1];
    if (candidate.size() <= 3)
        return a;

    const int row = findRow ? findRow(candidate) : -1;
    if (row >= 0) {
        m_receivedCallsign = candidate;
        a.fetchRow = row;
        return a;
    }
    // Piece 0 is left out because reception may have begun in the middle of it. "**K1ABC**K1ABC**"
    // gives n = 3: the candidate is piece 2 and it matches piece 1.
    for (int i = n - 2; i >= 1; --i) {
        if (pieces[i] == candidate) {
            // Heard twice but not listed yet: look again in 6 s.
            m_pendingCallsign = candidate;
            m_receivedCallsign = candidate;
            a.startLookupTimer = true;
            m_busy = true;
            a.startBusyTimer = true;
            m_buffer.clear();
            break;
        }
    }
    return a;
}

DecoderActions AnnouncementDecoder::feed(const QString &chars, bool transmitting, const RowLookup &findRow)
{
    DecoderActions all;
    for (QChar c : chars) {
        const DecoderActions a = rxChar(c, transmitting, findRow);
        all.advanceTxProgress |= a.advanceTxProgress;
        all.idleTxProgress |= a.idleTxProgress;
        all.startBusyTimer |= a.startBusyTimer;
        all.startLookupTimer |= a.startLookupTimer;
        if (a.fetchRow >= 0)
            all.fetchRow = a.fetchRow;
    }
    return all;
}

DecoderActions AnnouncementDecoder::lookupTimerTick(const RowLookup &findRow,
                                                    const std::function<void()> &refreshList)
{
    DecoderActions a;
    if (m_fetchRunning)
        return a;
    int row = findRow ? findRow(m_receivedCallsign) : -1;
    if (row >= 0) {
        a.fetchRow = row;
        return a;
    }
    if (refreshList)
        refreshList();
    return lookupPending(findRow);
}

DecoderActions AnnouncementDecoder::lookupPending(const RowLookup &findRow)
{
    DecoderActions a;
    if (m_fetchRunning)
        return a;
    const int row = findRow ? findRow(m_pendingCallsign) : -1;
    if (row >= 0) {
        m_receivedCallsign = m_pendingCallsign;
        a.fetchRow = row;
    }
    // Set whether or not a row was found; only a running fetch, which returns above, leaves the
    // carrier alone.
    a.resetCarrier = true;
    return a;
}

} // namespace stationlink
