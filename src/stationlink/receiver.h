#pragma once
// The receiving side of the station link without its window: the decoder fed
// with the modem's characters and the timer ticks, the fetch of a recognised
// station (StartFetch) and the handling of what arrived (ReceiveItem). The
// main window implements ReceptionView and forwards RxChar and Timer1..3.

#include "rxdecoder.h"
#include "reception.h"
#include "services/flow.h"

#include <QObject>
#include <QSize>
#include <QString>

class AppState;

namespace stationlink {

class BlockList;
class OnAirList;
struct TextReception;

class ReceptionView {
public:
    virtual ~ReceptionView() = default;
    // Timers of the main window (one-shot): Timer1 10 s, Timer2 3 s, Timer3 6 s.
    virtual void startBusyTimer() = 0;
    virtual void startStatusTimer() = 0;
    virtual void startLookupTimer() = 0;
    // Transmit progress bar: one unit per echo; scale back to 110.
    virtual void advanceTxProgress() = 0;
    virtual void idleTxProgress() = 0;
    virtual void clearTxProgress() = 0;
    virtual void setCallLabel(const QString &text, bool blocked) = 0;
    // Status panel over the picture area; red for a failure. Hidden by hideStatus,
    // which also turns it green again.
    virtual void showStatus(const QString &text, bool red) = 0;
    virtual void hideStatus() = 0;
    // The status panel's bar: `done` of `total` bytes (shown while publishing).
    virtual void setStatusProgress(qint64 done, qint64 total) = 0;
    virtual void playSound(const QString &fileName) = 0;   // from the program folder, no wait
    virtual void resetModem() = 0;                          // ResetModem
    virtual void resetCarrier() = 0;                        // Carrier 1500, TxCarrier "1500"
    // The steps that return a flow::Task are steps of the reception's flow.
    virtual flow::Task<void> listOnAir() = 0;               // ListOnAir
    // Text branch: RX label, "de " + callsign, page 4, the message in the
    // sender's font; then speech when it is on (the step ends when spoken).
    virtual void showTextMessage(const QString &callsign, const TextReception &text) = 0;
    virtual flow::Task<void> speak(QString message) = 0;
    // Picture branch: shows the item (page 1, or the small window while the Text
    // page is open) and gives its size in pixels, empty when it is no picture
    // (0 x 0 for a clip with sound only, which plays and shows no picture),
    // with the refusal of a picture the picture service did not show.
    // The view decides conversion and playing from the file the path names
    // (PlanItemDisplay), a still or a conversion shown in its place.
    virtual flow::Task<ShownItem> showItem(QString itemPath, QString kind) = 0;
    virtual void showReceivedCaptions(const QString &senderLine, const QString &caption) = 0;
    virtual bool moveToTrash(const QString &path) = 0;      // MoveToRecycleBin
    virtual void archiveChanged() = 0;                      // the log window's list, when open
};

class Receiver {
public:
    Receiver(AppState &app, OnAirList &onAir, const BlockList &blocks, ReceptionView &view);

    // Modem_RxChar; `transmitting` is ModemTxState == 1.
    void rxChar(const QString &character, bool transmitting);
    void timer1Tick();   // end of the busy state
    void timer2Tick();   // hides the status panel
    void timer3Tick();   // second look-up of a callsign heard twice

    // StartFetch starts the reception's flow (the fetch with ReceiveItem)
    // and returns; the decoder hears no announcement until the item is
    // stored, shown and reported (a text's speech and report go on beside).
    void startFetch(int row);
    flow::Task<void> fetch(int row);
    flow::Task<void> receiveItem(QString address, QString callsign);
    // Receptions under way (their flows), and text speeches with their
    // reports.
    int receptionsRunning() const { return m_running; }

    AnnouncementDecoder &decoder() { return m_decoder; }
    QString receivedCallsign() const { return m_decoder.receivedCallsign(); }
    QString rxSignalReport() const { return m_signalReport; }
    QString rxOperatorName() const { return m_operatorName; }

private:
    void apply(const DecoderActions &a);
    flow::Task<void> pictureBranch(QString callsign, QString kind);
    flow::Task<void> secondLookUp();
    // A text's speech, then its RX-OK report: a flow beside the reception.
    flow::Task<void> speakAndReport(QString message, QString callsign);
    // The failure path: the failure sound, the buffer emptied, `text` in red
    // for a while (the connection's text unless told otherwise).
    void failure(const QString &text = QString());
    void notStored(int text);   // a red status that stays: what could not be written (a full disk)
    // A received picture's publication has ended, perhaps long after its
    // reception: a failure is told, with the archive's of that reception.
    void publishEnded(bool published, bool archiveFailed);

    AppState &m_app;
    OnAirList &m_onAir;
    const BlockList &m_blocks;
    ReceptionView &m_view;
    AnnouncementDecoder m_decoder;
    QString m_signalReport;
    QString m_operatorName;
    // Owns the publications still waiting for their turn and the reception's
    // flows: they go with it.
    QObject m_publications;
    QObject m_flows;
    int m_running = 0;
};

} // namespace stationlink
