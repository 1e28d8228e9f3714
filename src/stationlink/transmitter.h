#pragma once
// The transmitting side of the station link without its window: the modem
// settings put back before every use, the frequency choice, the scale label,
// the tune tone with the CW identification, the three transmit buttons, the
// announcement with its repeater-tone burst and the modem's transmit events.
// The main window implements TransmitView and forwards clicks and events.
// The modem mode, the CQ mode, the tune state and the signal report are
// AppState's (they are read and written elsewhere too).

#include "announcement.h"

#include "services/flow.h"

#include <QElapsedTimer>
#include <QString>

class AppState;
class ServerItem;

namespace stationlink {

class AnnouncementDecoder;
class ModemPort;
class OnAirList;
class RxOkList;


class TransmitView {
public:
    virtual ~TransmitView() = default;
    enum Button { Tune, Tx, CQ };
    virtual void setButtonCaption(Button b, const QString &caption) = 0;
    // Load disabled while transmitting; Load, Tx and Tune enabled otherwise.
    virtual void setTransmitBusy(bool busy) = 0;
    virtual void enableLoad() = 0;
    virtual void setTxProgress(int scale, int width) = 0;
    virtual void setUploadNotice(const QString &text, bool green) = 0;
    virtual void setScaleLabel(const QString &text) = 0;
    // The spectrum view's dial: RfFrequency in Hz (0: audio-tone scale).
    virtual void setDialScale(bool lowerSideband, qint32 rfFrequencyHz) = 0;
    virtual void rxOkListChanged() = 0;                // lstRxOk redrawn
    virtual void setRxOkLabel(const QString &text) = 0;
    virtual void startRxOkPoll() = 0;                 // enables Timer5
    virtual flow::Task<void> listOnAir() = 0;         // ListOnAir, a step of a flow
    virtual void showPage(int page) = 0;              // lblTab_Click
    virtual void showUploadFailure() = 0;             // the 15-second upload-failure box
    // A pause of the flow; the window's events run meanwhile.
    virtual flow::Task<void> pause(int ms) = 0;
};

class Transmitter {
public:
    Transmitter(AppState &app, ModemPort &modem, TransmitView &view, OnAirList &onAir, RxOkList &rxOk,
                ServerItem &server, AnnouncementDecoder &decoder);

    // ResetModem.
    void resetModem();
    // cboFreq_Click with the chosen entry's text.
    flow::Task<void> chooseFrequency(QString entry);
    // lblFreq_Click.
    void scaleLabelClick();
    // cmdTune_Click.
    void tunePress();
    // The tune tone on its own, shared by both Tune buttons: the start keys
    // the tone; the stop goes back to receive, sets TuneActive and sends the
    // CW identification when it is switched on. Neither touches a caption.
    void startTuneTone();
    void stopTuneTone();
    // The presses start flows (flow.h) that the caller starts with
    // flow::Start; each runs its steps in order and its window goes on.
    // cmdTx_Click: `txItemPath` is the TX pane's item (empty when none is loaded).
    // The three presses that start a transmission are refused, with the
    // information box saying why, while the current item is being prepared
    // or an upload runs (AppState::itemBusy; their buttons are disabled
    // then; a press that comes all the same sends nothing and leaves the
    // item alone). A press that stops a transmission always works.
    flow::Task<void> txPress(QString txItemPath);
    // cmdCQ_MouseDown: `x` is the pointer's position in the button, `width` the button's.
    flow::Task<void> cqPress(int x, int width);
    // cmdTxText_Click.
    flow::Task<void> textPress(QString fontSpec, QString message);
    // Receivers hear no new call for a while after they heard one (their
    // busy time): a call is keyed no sooner than this after the station's
    // previous call was keyed, and the Tx notice tells the wait meanwhile.
    static constexpr int kCallSpacingMs = 11500;

    // The modem's events.
    void txState(int state);
    void txNotify(int code);
    void levelUpdate();
    // An echo of the own announcement (the decoder saw ModemTxState 1).
    void echo();
    void idleProgress();

    int modemTxState() const { return m_txState; }
    bool transmitting() const { return m_txState == 1; }

    const TxProgress &progress() const { return m_progress; }
    int fontCharset = 0;   // the main window's font character set

private:
    void sendCwId();
    void endTuneTransmission();
    flow::Task<void> startAnnouncement(bool repeaterBurst);
    // Waits until the air is free and the receivers of the previous call
    // listen again. False when the call was stopped meanwhile.
    flow::Task<void> awaitReceivers();
    void setCaption(TransmitView::Button b, int langText);
    void clearProgress();
    QString lang(int k) const;

    AppState &m_app;
    ModemPort &m_modem;
    TransmitView &m_view;
    OnAirList &m_onAir;
    RxOkList &m_rxOk;
    ServerItem &m_server;
    AnnouncementDecoder &m_decoder;
    TxProgress m_progress;
    int m_txState = 0;
    bool m_tuneOn = false;     // the Tune button shows the stop caption
    bool m_txOn = false;       // the Tx button shows the stop caption
    bool m_cqOn = false;       // the CQ/73 button shows the stop caption
    // Where the tune's own transmission stands after its stop: its CW
    // identification not yet keyed, being sent, or ended with only the
    // modem's end notice (0) still to come.
    enum class TuneEnd { None, AwaitCw, Cw, AwaitNotice };
    TuneEnd m_tuneEnd = TuneEnd::None;
    QElapsedTimer m_lastCall;   // since the station's previous call was keyed
    bool m_callStopped = false; // a stop press came while the call waited to be keyed
};

} // namespace stationlink
