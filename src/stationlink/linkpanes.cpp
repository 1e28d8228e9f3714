// The station link's side of the picture panes: the received item shown by
// the reception and by the pane refresh, send to TX with its three entry
// points, the text message, and the block-list panel.
#include "stationlink.h"
#include "services/windowhelpers.h"

#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/tabstrip.h"
#include "widgets/windowstyle.h"
#include "panes/lastrx.h"
#include "mainwindow/panelayout.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "rxsmall.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "widgets/videoplayer.h"
#include "services/filekind.h"
#include "services/language.h"
#include "services/net.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "services/speech.h"
#include "textitem.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace stationlink {

namespace {
enum Entry { LoadButton, ReceivedPicture, Dropped };
}

// ---- received item

void StationLink::loadLastRx()
{
    flow::Start(this, showLastRx());
}

flow::Task<void> StationLink::showLastRx()
{
    if (!m_attached)
        co_return;
    RxPane *rx = m_panes.rx;
    rx->hidePicture();
    if (!QFileInfo::exists(m_app.dataPath(QStringLiteral("Last30Rx/image1")))) {
        // Nothing received yet: no captions rather than a caption of nothing.
        rx->setCaptions(QString(), QString());
        co_return;
    }
    // Decoded on a picture thread, fitted into the pane: at start-up and
    // after a GUI-size change alike. A reception that shows its item
    // meanwhile wins.
    const quint64 serial = m_shownSerial;
    const QSize box = QSize(panes::kPanePictureBox).expandedTo(rx->size() * rx->devicePixelRatioF());
    // A clip plays first: its still is what the pane shows.
    const QString image1 = m_app.dataPath(QStringLiteral("Last30Rx/image1"));
    if (IsVideoKind(GetFileKind(image1)))
        co_await playVideo(image1, 1);
    if (!m_attached || serial != m_shownSerial)
        co_return;
    const panes::LastRxPane p = co_await panes::LoadLastRxAsync(
        m_app, [this](const QString &) { return m_app.dataPath(QStringLiteral("VideoCapture.bmp")); }, QLocale(), box);
    if (!m_attached || serial != m_shownSerial)
        co_return;
    // The RX item path names the received item itself, never the still of a
    // video or the conversion of a PNG: a click or a menu row works from it.
    m_app.setRxItemPath(m_app.dataPath(QStringLiteral("Last30Rx/image1")));
    if (p.animated)
        rx->showAnimation(p.itemPath.isEmpty() ? m_app.rxItemPath() : p.itemPath, p.fit);
    else if (!p.picture.isNull())
        rx->showPicture(p.picture, p.fit);
    else
        rx->showRefusal(p.refusalText);
    m_panes.tx->showCaptions(false);
    rx->setCaptions(p.senderLine, p.caption);
    rx->showSenderLine();
}

flow::Task<ShownItem> StationLink::showItem(QString itemPath, QString kind)
{
    Q_UNUSED(kind); // the display follows the file the path names now
    if (!m_attached)
        co_return co_await MeasurePicture(itemPath);
    // The newest item wins: a display that a later one overtook shows
    // nothing more (its size is still told to its reception).
    const quint64 serial = ++m_shownSerial;
    const QString receivedItem = itemPath;
    RxPane *rx = m_panes.rx;
    rx->clearPicture();
    rx->hidePicture();
    rx->show();
    const bool small = m_app.CurrentTab == 4;
    // A video plays and leaves its still; a PNG, BMP or JPEG 2000 is shown
    // from its conversion. Every still is converted and decoded on the
    // picture thread, fitted into the box it is shown in.
    const bool video = IsVideoKind(GetFileKind(receivedItem));
    QString shownPath = itemPath;
    VideoStart clip;
    if (video) {
        clip = co_await playVideo(itemPath, 1);
        shownPath = m_app.dataPath(QStringLiteral("VideoCapture.bmp"));
    }
    const ItemDisplay plan = PlanItemDisplay(shownPath);
    const QString kindShown = GetFileKind(shownPath);
    const bool convert = small ? (kindShown == QLatin1String("bmp") || plan == ItemDisplay::Convert)
                               : plan == ItemDisplay::Convert;
    const QSize box = QSize(1600, 1200).expandedTo(rx->size() * rx->devicePixelRatioF());
    PreparedStill still;
    {
        const QString source = shownPath;
        const QString converted = m_app.dataPath(QStringLiteral("Temp.jpg"));
        co_await RunPictureWork([&] { still = PrepareStill(source, converted, convert, box); });
    }
    shownPath = still.path;
    if (serial != m_shownSerial || !m_attached)
        co_return still.size.isValid() ? ShownItem{still.size, {}} : ShownItem{QSize(), still.refusal};
    const bool animated = plan == ItemDisplay::Animated && !still.picture.isNull();
    if (small) {
        if (!m_small)
            m_small = new RxSmallWindow();
        const QRect strip(m_window->picTabstrip->mapToGlobal(QPoint(0, 0)), m_window->picTabstrip->size());
        m_small->Start(shownPath, animated, still.picture, m_app.settings.GuiScale, m_rx->receivedCallsign(),
                       m_window->frameGeometry().topLeft(), strip);
        rx->hide();
    } else {
        m_window->lblTab_Click(1);
        m_panes.text->hide();
    }
    m_window->hidePagesForReception();

    const QRectF fit = FitPicture(still.size.width(), still.size.height(), panes::kPaneWidth, panes::kPaneHeight);
    // The item itself, not the still or conversion shown for it.
    m_app.setRxItemPath(receivedItem);
    if (animated)
        rx->showAnimation(shownPath, fit);
    else
        // Shown also under the Text page (its pane is hidden there): the RX
        // page, chosen again, shows the picture and not an empty pane.
        rx->showPicture(still.picture, fit);
    // A clip with sound only plays and leaves no still: shown, with no picture.
    if (video && clip.playing && clip.soundOnly)
        co_return ShownItem{QSize(0, 0), {}};
    // A clip whose frame could not be made has its own size all the same.
    if (video && clip.playing && !still.size.isValid() && clip.size.isValid())
        co_return ShownItem{clip.size, {}};
    if (still.size.isValid())
        co_return ShownItem{still.size, {}};
    // A refused picture: the pane says so, naming the sender, under the
    // sender's line with no caption (none of an earlier item).
    const QString refused = video ? QString() : panes::RefusedItemText(m_app, receivedItem, still.refusal);
    if (!refused.isEmpty()) {
        rx->showRefusal(refused);
        showReceivedCaptions(panes::SenderLine(panes::SplitTrailer(ReadImageTrailer(receivedItem)).callsign),
                             QString());
    }
    co_return ShownItem{QSize(), still.refusal};
}

void StationLink::showReceivedCaptions(const QString &senderLine, const QString &caption)
{
    if (!m_attached)
        return;
    m_panes.rx->setCaptions(senderLine, caption);
    if (m_app.CurrentTab == 1) {
        m_panes.rx->showCaptions(true);
        m_panes.tx->showCaptions(false);
    }
}

void StationLink::showTextMessage(const QString &callsign, const TextReception &text)
{
    if (!m_attached)
        return;
    m_window->lblTab_Click(4);
    // In the sender's font or the station's own, as the Text page's option says.
    const QString font = m_app.settings.UseSenderFont ? text.fontSpec : m_app.settings.TxTextFont;
    m_panes.text->showMessage(panes::SenderLine(callsign), font, text.message);
}

flow::Task<void> StationLink::speak(QString message)
{
    if (!speechAllowed || message.isEmpty())
        co_return;
    co_await Speak(m_app, message);
}

// ---- send to TX

void StationLink::cmdLoadPic_Click()
{
    if (!m_attached || m_app.refuseWhileItemBusy())
        return;
    m_panes.txFrame->setUploadNoticeColour(QColor(240, 240, 240));
    QString p = openPictureDialog
                    ? openPictureDialog()
                    : OpenFileDialog(m_app, PictureFilesFilter(m_app) + QLatin1Char('|') + VideoFilesFilter(m_app),
                                     m_app.settings.LastPictureFolder, m_window);
    p.remove(u'\r');
    if (p.isEmpty()) {
        m_app.setUploadFailed(false);
        return;
    }
    m_app.SelectedFile = p;
    m_app.settings.LastPictureFolder = QFileInfo(p).absolutePath() + u'/';
    sendToTx(p, LoadButton);
}

void StationLink::RxPictureToTx()
{
    // Refused before the notice goes: a running upload keeps its caption.
    if (!m_attached || m_app.refuseWhileItemBusy())
        return;
    m_panes.txFrame->setUploadNoticeColour(QColor(240, 240, 240));
    m_panes.txFrame->setUploadNotice(QString());
    sendToTx(m_app.dataPath(QStringLiteral("Last30Rx/image1")), ReceivedPicture);
}

void StationLink::DragDrop(const QString &fnPath) { sendToTx(fnPath, Dropped); }

void StationLink::sendToTx(const QString &path, int entry)
{
    // One item at a time: a load or drop while another item is being
    // prepared or uploaded is refused and changes nothing, so the TX pane
    // and its caption always show what Transmit will send.
    if (!m_attached || m_app.refuseWhileItemBusy())
        return;
    flow::Start(this, sendToTxFlow(path, entry));
}

flow::Task<void> StationLink::sendToTxFlow(QString path, int entry)
{
    const PreparingItem preparing(m_app);
    TxPane *txPane = m_panes.tx;
    TxFrame *txFrame = m_panes.txFrame;
    m_app.setUploadFailed(false);
    const QString kind = entry == LoadButton ? panes::KindByExtension(path) : GetFileKind(path);
    const bool video = IsVideoKind(kind);
    // A file that is no picture is refused before it becomes the item or
    // anything is uploaded: the current item stays as it was.
    if (!path.isEmpty() && !video && !LooksLikePicture(path)) {
        const QFileInfo file(path);
        m_app.info(LanguageText(m_app, file.isFile() && file.isReadable() ? kTextNotAPictureRefused : kTextFileNotRead,
                                {file.fileName()}));
        co_return;
    }
    const QString earlierPath = m_app.txItemPath(), earlierName = m_app.txItemName();
    m_app.setTxItemPath(path);
    if (entry != Dropped)
        m_app.setTxItemName(panes::TxItemNameOf(path));
    if (entry != ReceivedPicture)
        m_window->lblTab_Click(2);
    // A video's size comes from the media before its caption is written.
    QSize videoSize;
    if (video)
        videoSize = co_await VideoPlayer::probePictureSize(path);
    const panes::TxItem item = co_await panes::PrepareTxItemAsync(m_app, path, kind, QLocale(), videoSize, txPictureBox());
    if (!m_attached)
        co_return;
    auto captions = [&](bool withSize) {
        m_panes.rx->showCaptions(false);
        txPane->setCaptions(item.senderLine,
                            withSize ? item.caption
                                     : panes::TxCaption(item.itemName, item.width, item.height, QString()).trimmed());
        txPane->showCaptions(true);
    };

    if (video && entry == ReceivedPicture)
        startVideo(path, 1);
    if (item.pictureFailed && item.refusal.told()) {
        // A picture beyond its limits (or damaged) is refused by its name and
        // why, before anything is uploaded: the item stays what it was.
        m_app.setTxItemPath(earlierPath);
        m_app.setTxItemName(earlierName);
        m_app.info(PictureRefusalText(m_app, QFileInfo(path).fileName(), item.refusal));
        co_return;
    }
    if (item.pictureFailed) {
        showUploadFailure();
        m_app.setUploadFailed(false);
        if (entry == ReceivedPicture)
            captions(true);
        co_return;
    }
    if (!video) {
        if (kind == QLatin1String("gif"))
            txPane->showAnimation(path, item.fit);
        else
            txPane->showPicture(item.picture, item.fit);
    }
    if (entry == ReceivedPicture)
        m_window->lblTab_Click(2);
    if (entry == LoadButton)
        captions(true);
    else if (entry == Dropped)
        captions(false);

    // The notice says what the upload did, whatever it did.
    const bool ok = co_await panes::UploadTxItemAsync(m_app, m_server, path, [this](const QString &text, bool done) {
        setUploadNotice(text, done);
    });
    if (entry == Dropped)
        m_app.setTxItemName(item.itemName);
    if (!ok) {
        showUploadFailure();
        m_app.setUploadFailed(false);
    }
    if (entry != LoadButton)
        captions(true);
}

void StationLink::cmdTxText_Click()
{
    if (!m_attached)
        return;
    const QFont f = m_panes.text->messageFont();
    const QString spec = MessageFontSpec(f.family(), f.pointSizeF(), f.bold(), f.italic());
    flow::Start(this, m_tx->textPress(spec, m_panes.text->messageText()));
}

// ---- block-list panel

void StationLink::ShowBlockList()
{
    if (!m_attached)
        return;
    BlockPanel *panel = m_panes.block;
    panel->showPanel(m_app.settings.GuiScale, {lang(47), lang(18), lang(24), lang(25), lang(45)}, m_blocks.entries());
    // "Remove" and the menus' "Delete" are one word in some languages.
    MarkLanguageCaption(panel->lblBlock, 47);
    MarkLanguageCaption(panel->lblCallsign, 18);
    MarkLanguageCaption(panel->addButton.cmd, 24);
    MarkLanguageCaption(panel->removeButton.cmd, 25);
    MarkLanguageCaption(panel->closeButton.cmd, 45);
}

void StationLink::cmdAdd_Click()
{
    if (!m_attached)
        return;
    m_blocks.add(m_panes.block->text());
    m_panes.block->setEntries(m_blocks.entries());
}

void StationLink::cmdRemove_Click()
{
    if (!m_attached)
        return;
    const int row = m_panes.block->selectedRow();
    if (row < 0)
        return;
    m_blocks.removeAt(row);
    m_panes.block->setEntries(m_blocks.entries());
}

void StationLink::cmdClose_Click()
{
    if (!m_attached)
        return;
    m_panes.block->hide();
    m_blocks.save(m_app.dataPath(QStringLiteral("Block.txt")));
    m_onAir.markBlocked(m_blocks.entries());
    showOnAirRows();
}

} // namespace stationlink
