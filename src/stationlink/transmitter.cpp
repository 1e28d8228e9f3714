#include "transmitter.h"

#include "services/currentitem.h"
#include "services/filesave.h"
#include "textitem.h"
#include "services/itemhistory.h"
#include "modemlink.h"
#include "modemport.h"
#include "onairlist.h"
#include "rxdecoder.h"
#include "rxoklist.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/net.h"
#include "services/sharedserver.h"

#include <QDateTime>
#include <algorithm>
#include <QDir>
#include <QFile>

namespace stationlink {

Transmitter::Transmitter(AppState &app, ModemPort &modem, TransmitView &view, OnAirList &onAir, RxOkList &rxOk,
                         ServerItem &server, AnnouncementDecoder &decoder)
    : m_app(app), m_modem(modem), m_view(view), m_onAir(onAir), m_rxOk(rxOk), m_server(server), m_decoder(decoder)
{
}

QString Transmitter::lang(int k) const
{
    return m_app.LangText.value(k);
}

void Transmitter::setCaption(TransmitView::Button b, int langText)
{
    const bool stop = langText == 11;
    switch (b) {
    case TransmitView::Tune: m_tuneOn = stop; break;
    case TransmitView::Tx: m_txOn = stop; break;
    case TransmitView::CQ: m_cqOn = stop; break;
    }
    m_view.setButtonCaption(b, lang(langText));
}

void Transmitter::clearProgress()
{
    m_progress.clear();
    m_view.setTxProgress(m_progress.scale(), 0);
}

void Transmitter::resetModem()
{
    m_modem.setFontCharset(fontCharset);
    m_modem.setModemSetting(21, 0);
    m_modem.setModemSetting(8, 1);
    m_modem.setModemSetting(5, 1);
    m_modem.setChannelSetting89(0);
    m_modem.setModemSetting(29, 50);
    m_modem.setModemSetting(4, 1);
    m_modem.setModemSetting(37, 0);
    m_modem.setMode(m_app.modemMode());
    m_modem.setCarrier(1500);
    m_modem.setTxCarrier(QStringLiteral("1500"));
    m_modem.setChannelSetting82(250.0);
}

flow::Task<void> Transmitter::chooseFrequency(QString entry)
{
    // The mode label and the modem follow AppState's modem mode.
    m_app.setModemMode(ModeFromFrequency(entry));
    SettingsRecord &s = m_app.settings;
    if (!OwnStationSettingsComplete(s))
        co_return;
    co_await WithdrawOnAirEntry(m_app, s.OwnCallsign);
    s.CurrentFrequency = entry.trimmed();
    if (s.CurrentFrequency.isEmpty())
        co_return;
    co_await PublishOnAirEntry(m_app);
    co_await m_view.listOnAir();
    if (s.ShowFrequency) {
        const auto dial = DialScaleFor(s.CurrentFrequency);
        m_view.setDialScale(dial ? dial->lowerSideband : false, dial ? dial->rfFrequencyHz : 0);
        m_view.setScaleLabel(QStringLiteral("Frequency"));
    } else {
        m_view.setDialScale(false, 0);
        m_view.setScaleLabel(QStringLiteral("Tone"));
    }
}

void Transmitter::scaleLabelClick()
{
    SettingsRecord &s = m_app.settings;
    if (s.ShowFrequency) {
        m_view.setDialScale(false, 0);
        m_view.setScaleLabel(QStringLiteral("Tone"));
        s.ShowFrequency = false;
    } else {
        const auto dial = DialScaleFor(s.CurrentFrequency);
        m_view.setDialScale(dial ? dial->lowerSideband : false, dial ? dial->rfFrequencyHz : 0);
        m_view.setScaleLabel(QStringLiteral("Frequency"));
        s.ShowFrequency = true;
    }
}

void Transmitter::sendCwId()
{
    m_modem.setCwSpeed(20);
    m_modem.setModemSetting(35, 0);
    m_modem.SendCwId(CwIdText(m_app.settings.OwnCallsign));
    m_modem.SetTxState(2);
    m_modem.SetTxState(3);
}

void Transmitter::startTuneTone()
{
    m_tuneEnd = TuneEnd::None;
    m_modem.SetTxState(4);
}

void Transmitter::stopTuneTone()
{
    m_modem.SetTxState(0);
    clearProgress();
    m_app.setTuneActive(true);
    if (m_app.settings.CwIdOn) {
        m_tuneEnd = TuneEnd::AwaitCw;
        sendCwId();
    } else {
        // Nothing more is sent: the tune's transmission has ended.
        endTuneTransmission();
    }
}

// Our modem sends no data-sent notice after an identification sent on its
// own, so the mark that suppresses an announcement's identification goes
// when the tune's own transmission ends; otherwise it would swallow the
// identification of the next announcement.
void Transmitter::endTuneTransmission()
{
    m_app.setTuneActive(false);
}

void Transmitter::tunePress()
{
    if (m_tuneOn) {
        setCaption(TransmitView::Tune, 12);
        stopTuneTone();
        return;
    }
    resetModem();
    setCaption(TransmitView::Tune, 11);
    startTuneTone();
}

flow::Task<void> Transmitter::awaitReceivers()
{
    m_callStopped = false;
    // The air first: a call still going out (a text's, a CQ's) ends before
    // the next is keyed.
    while (m_txState != 0)
        co_await m_view.pause(100);
    if (!m_lastCall.isValid())
        co_return;
    qint64 left = kCallSpacingMs - m_lastCall.elapsed();
    while (left > 0) {
        m_view.setUploadNotice(LanguageText(m_app, kTextCallWaits, {QString::number((left + 999) / 1000)}), false);
        co_await m_view.pause(int(std::min<qint64>(left, 1000)));
        left = kCallSpacingMs - m_lastCall.elapsed();
    }
    m_view.setUploadNotice(lang(93), false);
}

flow::Task<void> Transmitter::startAnnouncement(bool repeaterBurst)
{
    co_await awaitReceivers();
    if (std::exchange(m_callStopped, false)) {
        // Stopped while it waited: nothing is keyed.
        m_view.setUploadNotice(QString(), false);
        co_return;
    }
    m_lastCall.start();
    m_modem.setCarrier(1500);
    m_modem.setTxCarrier(QStringLiteral("1500"));
    m_modem.setModemSetting(35, 0);
    m_tuneEnd = TuneEnd::None;
    if (repeaterBurst && m_app.settings.RepeaterToneOn) {
        for (const ModemStep &st : RepeaterToneBurst(m_modem.TxLevel())) {
            switch (st.kind) {
            case ModemStep::SetTxCarrier: m_modem.setTxCarrier(st.text); break;
            case ModemStep::SetTxState: m_modem.SetTxState(st.value); break;
            case ModemStep::SetTxLevel: m_modem.setTxLevel(st.value); break;
            case ModemStep::WaitPumping: co_await m_view.pause(st.value); break;
            case ModemStep::WaitBlocking: co_await m_view.pause(st.value); break;
            }
        }
    }
    m_modem.SetTxState(1);
    m_modem.SendText(BuildAnnouncement(m_app.settings.OwnCallsign));
    m_modem.setModemSetting(14, 1);
    m_modem.setModemSetting(20, 1);
}

flow::Task<void> Transmitter::txPress(QString txItemPath)
{
    if (m_txOn) {
        m_callStopped = true;
        m_modem.SetTxState(0);
        setCaption(TransmitView::Tx, 3);
        clearProgress();
        co_return;
    }
    if (m_app.refuseWhileItemBusy())
        co_return;
    if (txItemPath.isEmpty()) {
        m_app.info(lang(97));
        m_app.setUploadFailed(false);
        m_view.enableLoad();
        co_return;
    }
    // The item stays as it is until its call is keyed: no other item may be
    // loaded or handed over meanwhile.
    const PreparingItem preparing(m_app);
    // The web space may hold a text message or a CQ picture sent since: it
    // must hold what the operator sees before anyone is told to fetch it.
    if (!co_await m_server.ensure(m_app, txItemPath)) {
        m_view.showUploadFailure();
        m_app.setUploadFailed(false);
        co_return;
    }
    resetModem();
    setCaption(TransmitView::Tx, 11);
    if (m_onAir.find(m_app.settings.OwnCallsign) < 0)
        co_await PublishOnAirEntry(m_app);
    m_rxOk.clear();
    m_view.rxOkListChanged();
    m_view.setRxOkLabel(m_rxOk.label());
    m_view.setTransmitBusy(true);
    clearProgress();
    m_view.setUploadNotice(lang(93), false);
    // The item is on the air whether or not its history copy could be written.
    // Written and synced on a file-writing thread while the window's events run.
    bool sentStored = false;
    {
        const QString sent = m_app.dataPath(QStringLiteral("Last30Tx"));
        const QString copy = m_app.dataPath(QStringLiteral("imgTxTemp"));
        const QDateTime now = QDateTime::currentDateTime();
        const HistoryShiftMark mark(sent);
        co_await RunFileWork([&] { sentStored = AddSentItem(sent, copy, now); });
    }
    if (!sentStored)
        m_app.statusNotice(QStringLiteral("  ") + lang(kTextSentNotStored) + QStringLiteral("  "), true);
    m_progress.start(int(BuildAnnouncement(m_app.settings.OwnCallsign).size()));
    m_view.setTxProgress(m_progress.scale(), 0);
    m_decoder.clearBuffer();
    co_await startAnnouncement(true);
}

flow::Task<void> Transmitter::cqPress(int x, int width)
{
    if (m_cqOn) {
        m_callStopped = true;
        m_modem.SetTxState(0);
        setCaption(TransmitView::CQ, 4);
        clearProgress();
        co_return;
    }
    if (m_app.refuseWhileItemBusy())
        co_return;
    // The CQ or 73 picture becomes the current item: no other item may be
    // loaded or handed over between this press and its announcement.
    const PreparingItem preparing(m_app);
    setCaption(TransmitView::CQ, 11);
    const bool cq = x < width / 2.0;
    m_app.setCqMode(cq);
    resetModem();
    if (m_app.CurrentTab != 3)
        m_view.showPage(3);
    co_await m_view.pause(1000);
    if (m_app.uploadFailed())
        co_return;
    // The label follows the emptied list: a count over an empty list would
    // stay until the poll after the call, and for good when no call goes out.
    m_rxOk.clear();
    m_view.rxOkListChanged();
    m_view.setRxOkLabel(m_rxOk.label());
    clearProgress();
    const SettingsRecord &s = m_app.settings;
    int slot = cq ? s.SelectedCQSlot : s.Selected73Slot;
    if (slot < 1 || slot > 16)
        slot = 1;
    const QString picture = cq ? m_app.dataPath(QStringLiteral("CQimages/CQ%1.jpg").arg(slot))
                               : m_app.dataPath(QStringLiteral("73images/73%1.jpg").arg(slot));
    if (!QFile::exists(picture)) {
        m_app.info(lang(97));
        m_app.setUploadFailed(false);
        m_view.enableLoad();
        co_return;
    }
    // Receivers fetch whatever the web space holds once they hear the call:
    // without the new picture there, nothing is announced.
    if (!co_await m_server.upload(m_app, picture)) {
        setCaption(TransmitView::CQ, 4);
        m_view.showUploadFailure();
        m_app.setUploadFailed(false);
        co_return;
    }
    m_view.setUploadNotice(lang(93), false);
    m_progress.start(int(BuildAnnouncement(s.OwnCallsign).size()));
    m_view.setTxProgress(m_progress.scale(), 0);
    m_decoder.clearBuffer();
    co_await startAnnouncement(true);
}

flow::Task<void> Transmitter::textPress(QString fontSpec, QString message)
{
    if (m_app.refuseWhileItemBusy())
        co_return;
    const PreparingItem preparing(m_app);
    switch (co_await SendTextItem(m_app, m_server, fontSpec, message)) {
    case TextSend::Empty:
        co_return;
    case TextSend::Failed:
        m_view.showUploadFailure();
        m_app.setUploadFailed(false);
        co_return;
    case TextSend::Ready:
        co_await startAnnouncement(false);
        co_return;
    }
}

void Transmitter::txState(int state)
{
    m_txState = state;
    m_view.setTransmitBusy(state == 1);
    if (m_tuneEnd == TuneEnd::AwaitCw && state == 1) {
        m_tuneEnd = TuneEnd::Cw;
    } else if (m_tuneEnd == TuneEnd::Cw && state == 0) {
        m_tuneEnd = TuneEnd::AwaitNotice;
        endTuneTransmission();
    }
}

void Transmitter::txNotify(int code)
{
    if (code == 0 && m_tuneEnd == TuneEnd::AwaitNotice) {
        // The end of the tune's identification is no announcement's end:
        // no RX-OK poll and no "uploaded" notice.
        m_tuneEnd = TuneEnd::None;
        return;
    }
    if (code == 0) {
        setCaption(TransmitView::Tx, 3);
        setCaption(TransmitView::CQ, 4);
        clearProgress();
        m_view.setUploadNotice(lang(108), true);
        m_view.startRxOkPoll();
    } else if (code == 3) {
        bool tuneActive = m_app.tuneActive();
        const bool cwId = CwIdOnDataSent(&tuneActive, m_app.settings.CwIdOn);
        m_app.setTuneActive(tuneActive);
        if (cwId)
            sendCwId();
    }
}

void Transmitter::levelUpdate()
{
    m_app.setSignalReport(SignalReportText(m_modem.SignalToNoise()));
}

void Transmitter::echo()
{
    m_progress.echo();
    m_view.setTxProgress(m_progress.scale(), m_progress.width());
}

void Transmitter::idleProgress()
{
    m_progress.idle();
}

} // namespace stationlink
