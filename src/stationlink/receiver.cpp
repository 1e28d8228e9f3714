#include "receiver.h"
#include "services/language.h"

#include "blocklist.h"
#include "services/digisitespublish.h"
#include "fetch.h"
#include "services/itemhistory.h"
#include "onairlist.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/heap.h"
#include "services/language.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "services/waitcursor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <optional>

namespace stationlink {

namespace {
QString lang(const AppState &app, int k)
{
    return app.LangText.value(k);
}
} // namespace

Receiver::Receiver(AppState &app, OnAirList &onAir, const BlockList &blocks, ReceptionView &view)
    : m_app(app), m_onAir(onAir), m_blocks(blocks), m_view(view)
{
}

void Receiver::rxChar(const QString &character, bool transmitting)
{
    if (character.isEmpty())
        return;
    apply(m_decoder.rxChar(character[0], transmitting, [this](const QString &p) { return m_onAir.find(p); }));
}

void Receiver::apply(const DecoderActions &a)
{
    if (a.advanceTxProgress)
        m_view.advanceTxProgress();
    if (a.idleTxProgress)
        m_view.idleTxProgress();
    if (a.startLookupTimer)
        m_view.startLookupTimer();
    if (a.startBusyTimer)
        m_view.startBusyTimer();
    if (a.fetchRow >= 0)
        startFetch(a.fetchRow);
    if (a.resetCarrier)
        m_view.resetCarrier();
}

void Receiver::timer1Tick()
{
    m_decoder.busyTimerTick();
}

void Receiver::timer2Tick()
{
    m_view.hideStatus();
}

void Receiver::timer3Tick()
{
    flow::Start(&m_flows, secondLookUp());
}

flow::Task<void> Receiver::secondLookUp()
{
    const auto find = [this](const QString &p) { return m_onAir.find(p); };
    if (m_decoder.fetchRunning())
        co_return;
    if (const int row = find(m_decoder.receivedCallsign()); row >= 0) {
        DecoderActions a;
        a.fetchRow = row;
        apply(a);
        co_return;
    }
    // The list is read again before the call heard twice is looked for.
    co_await m_view.listOnAir();
    apply(m_decoder.lookupPending(find));
}

void Receiver::startFetch(int row)
{
    if (m_decoder.fetchRunning() || row < 0 || row >= m_onAir.rows().size())
        return;
    // Taken now, before the flow's first wait: the decoder hears no other
    // announcement until this reception has ended.
    m_decoder.fetchStarted();
    flow::Start(&m_flows, fetch(row));
}

flow::Task<void> Receiver::fetch(int row)
{
    struct Counted {
        int &n;
        Counted(int &c) : n(c) { ++n; }
        ~Counted() { --n; }
    } counted(m_running);
    if (!m_decoder.fetchRunning())
        m_decoder.fetchStarted();
    m_view.startBusyTimer();
    m_signalReport = m_app.signalReport();
    const QString callsign = m_decoder.receivedCallsign();
    const FetchPlan plan = PlanFetch(m_onAir.rows().value(row), callsign, m_blocks);
    m_operatorName = plan.operatorName;
    m_view.setCallLabel(plan.callLabel, false);
    if (plan.blocked) {
        m_view.setCallLabel(callsign + u' ' + lang(m_app, 132), true);
        m_decoder.fetchEnded();
        co_return;
    }
    m_decoder.clearBuffer();
    if (plan.address.isEmpty()) {
        // Not an http/https address: nothing is requested from it.
        qWarning().noquote() << "Not fetched: the on-air entry of" << callsign << "holds no web address";
        m_app.info(lang(m_app, 110) + QStringLiteral("\r\n") + lang(m_app, 111));
    } else {
        m_view.showStatus(u' ' + lang(m_app, 87) + u' ', false);
        if (m_app.settings.SoundOkOn == 1)
            m_view.playSound(QStringLiteral("DownloadOk.wav"));
        co_await receiveItem(WithCacheStamp(plan.address, CompactTimeStamp()), callsign);
        // A received picture was decoded and shown; its buffers are free now.
        ReleaseFreeMemorySoon();
    }
    m_view.resetModem();
    m_decoder.fetchEnded();
}

flow::Task<void> Receiver::receiveItem(QString address, QString callsign)
{
    std::optional<WaitCursor> wait(std::in_place);
    const QString slot = ArrivalSlot(m_app);
    QDir().mkpath(ReceivedHistoryFolder(m_app));
    const net::HttpResult r = co_await DownloadItem(address, slot, QStringLiteral("Talvo"));
    if (!r.ok) {
        wait.reset();
        if (r.storeFailed) {
            // The server answered; the data folder could not take the item (a
            // full disk). Nothing moved in the history.
            notStored(kTextItemNotStored);
            co_return;
        }
        // The server answered: the message says what went wrong, never
        // that it cannot be reached.
        using F = net::HttpResult::Failure;
        switch (r.failure) {
        case F::TooLarge:
            failure(LanguageText(m_app, kTextItemTooLarge,
                                 {QString::number(ItemDownload::kMaxBytes / (1024 * 1024))}));
            co_return;
        case F::TooSlow:
            failure(lang(m_app, kTextItemTooSlow));
            co_return;
        case F::NotFound:
            failure(lang(m_app, kTextItemNotFound));
            co_return;
        case F::Refused:
            failure(LanguageText(m_app, kTextItemRefused, {QString::number(r.status)}));
            co_return;
        case F::Cut:
            failure(lang(m_app, kTextItemCut));
            co_return;
        case F::Redirects:
            failure(lang(m_app, kTextItemRedirects));
            co_return;
        default:
            break;
        }
        m_view.hideStatus();
        m_app.info(lang(m_app, 110) + QStringLiteral("\r\n") + lang(m_app, 111));
        co_return;
    }
    const QString kind = GetFileKind(slot);
    if (kind != QLatin1String("txt")) {
        wait.reset();
        co_await pictureBranch(callsign, kind);
        co_return;
    }
    ReceptionInfo info{callsign, m_operatorName, m_signalReport, QDateTime::currentDateTime()};
    const TextReception text = co_await StoreTextMessage(m_app, info);
    wait.reset();
    m_view.hideStatus();
    m_view.showTextMessage(callsign, text);
    if (!text.stored)
        notStored(kTextItemNotStored);  // shown, but not in the message history
    // The speech and then the report go on beside the reception, which ends
    // here: an announcement heard meanwhile is received.
    flow::Start(&m_flows, speakAndReport(m_app.settings.SpeechOn == 1 ? text.message : QString(), callsign));
}

flow::Task<void> Receiver::speakAndReport(QString message, QString callsign)
{
    if (!message.isEmpty())
        co_await m_view.speak(message);
    co_await PostRxOkReport(m_app, callsign);
}

flow::Task<void> Receiver::pictureBranch(QString callsign, QString kind)
{
    m_view.hideStatus();
    const ReceptionInfo info{callsign, m_operatorName, m_signalReport, QDateTime::currentDateTime()};
    if (!co_await StoreArrival(m_app, info)) {
        // The item with its trailer did not fit: the history is as it was.
        notStored(kTextItemNotStored);
        co_return;
    }
    const QString image1 = HistoryFile(ReceivedHistoryFolder(m_app), 1);
    const ShownItem shown = co_await m_view.showItem(image1, kind);
    const QSize size = shown.size;

    const ArchiveResult archive = co_await ArchiveReceivedItem(
        m_app, info, kind, [this](const QString &p) { return m_view.moveToTrash(p); },
        [this] { m_view.showStatus(QStringLiteral("  ") + lang(m_app, 153) + QStringLiteral("  "), false); });
    const bool archiveFailed = archive.failed;
    if (archive.pruned > 0)
        m_view.hideStatus();
    if (!archive.path.isEmpty())
        m_view.archiveChanged();

    // A clip with sound only (0 x 0) was received and plays: it is reported.
    if (!size.isValid() || (size.width() <= 0 && !IsVideoKind(kind))) {
        // The item arrived whole: a picture refused, or an item of no kind
        // the program knows (a server's error page in its place), is told by
        // its sender and why, never as a network fault.
        // A display its owner ended (a newer item took the pane) tells nothing.
        PictureRefusal refusal = shown.refusal;
        if (refusal.fault == PictureFault::None)
            refusal.fault = PictureFault::NotAPicture;
        if (refusal.told())
            failure(PictureRefusalText(m_app, ReceivedPictureName(m_app, callsign), refusal));
        co_return;
    }
    // The caption is shown as soon as the item is: the report goes to the
    // shared server beside it, and a slow server holds neither.
    m_view.clearTxProgress();
    m_view.showReceivedCaptions(panes::SenderLine(callsign), ReceptionCaption(m_app, info, size));
    m_view.hideStatus();
    if (archiveFailed)
        notStored(kTextArchiveNotStored);
    flow::Start(&m_flows, PostRxOkReport(m_app, callsign));
    // Published now when no other upload runs, else once its turn comes
    // (the station's own item may be uploading): the reception goes on.
    // Publishing shows the status panel with its notice and progress.
    PublishPanel panel;
    panel.show = [this](const QString &notice) { m_view.showStatus(notice, false); };
    panel.progress = [this](qint64 done, qint64 total) { m_view.setStatusProgress(done, total); };
    panel.hide = [this] { m_view.hideStatus(); };
    PublishIfNew(m_app, &m_publications, panel,
                 [this, archiveFailed](bool published) { publishEnded(published, archiveFailed); });
    if (m_onAir.find(m_app.settings.OwnCallsign) < 0) {
        co_await PublishOnAirEntry(m_app);
        co_await m_view.listOnAir();
    }
}

void Receiver::publishEnded(bool published, bool archiveFailed)
{
    if (published) {
        if (archiveFailed)
            notStored(kTextArchiveNotStored);
        return;
    }
    if (archiveFailed) {
        // Both are told; the archive's part is a failure to store, which stays.
        m_view.showStatus(QStringLiteral("  ") + LanguageText(m_app, kTextDigiSitesUploadFailed) +
                              QStringLiteral("  /  ") + lang(m_app, kTextArchiveNotStored) + QStringLiteral("  "),
                          true);
        return;
    }
    m_view.showStatus(QStringLiteral("  ") + LanguageText(m_app, kTextDigiSitesUploadFailed) + QStringLiteral("  "),
                      true);
    m_view.startStatusTimer();
}

// A failure to store is not timed away: it stays until the operator clicks
// the panel or the next item takes it.
void Receiver::notStored(int text)
{
    m_view.showStatus(QStringLiteral("  ") + lang(m_app, text) + QStringLiteral("  "), true);
}

void Receiver::failure(const QString &text)
{
    if (m_app.settings.SoundFailedOn == 1)
        m_view.playSound(QStringLiteral("DownloadFailed.wav"));
    m_decoder.clearBuffer();
    m_view.showStatus(QStringLiteral("  ") + (text.isEmpty() ? lang(m_app, 111) : text) + QStringLiteral("  "), true);
    m_view.startStatusTimer();
}

} // namespace stationlink
