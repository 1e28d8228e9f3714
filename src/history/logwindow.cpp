#include "logwindow.h"

#include "galleries.h"
#include "galleryitem.h"
#include "handover.h"
#include "historyhost.h"
#include "loglist.h"
#include "mainwindow/filehelpers.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/filesave.h"
#include "services/language.h"
#include "services/picturerefusal.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/windowhelpers.h"
#include "services/windowplace.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <algorithm>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <memory>
#include <cmath>

namespace history {

namespace {
// Twips of the window's design at 15 per pixel.
QRect tw(int l, int t, int w, int h)
{
    return QRect(l / 15, t / 15, w / 15, h / 15);
}

QString lang(const AppState &app, int k)
{
    return app.LangText.value(k);
}

// What a listing reads from the archive folder.
struct ArchiveListing {
    QStringList entries;                // sorted
    std::optional<QString> statistics;  // none when the folder cannot be read
};

// The folder walked, its entries sorted and counted, on a thread of its own:
// a slow folder (a network share) holds neither the window nor the item
// writes (RunFileWork).
flow::Task<ArchiveListing> readArchive(QString folder, LogTexts texts, QLocale locale)
{
    ArchiveListing out;
    // The frame outlives the thread's work: the flow goes on (or its frame
    // goes) only once the work has told it.
    co_await flow::Wait<void>([&](flow::Done<void> done) {
        QThread *thread = QThread::create([&out, &folder, &texts, &locale, done] {
            qint64 folderBytes = 0;
            out.entries = CollectArchive(folder, {}, locale, &folderBytes);
            SortEntries(out.entries);
            if (!out.entries.isEmpty())
                out.statistics = LogStatistics(out.entries, folder, texts, locale, folderBytes);
            done();
        });
        thread->setObjectName(QStringLiteral("archive-list"));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    });
    co_return out;
}

// The log book handed over: the window's picture written as Temp.bmp on the
// file thread, then the hand-over, the item being prepared throughout.
flow::Task<void> logBookToTx(AppState &app, TxHandOverTarget &tx, QImage picture, HandOverOptions options)
{
    const PreparingItem preparing(app);
    const QString temp = app.dataPath(QStringLiteral("Temp.bmp"));
    bool saved = false;
    co_await RunFileWork([&] { saved = SaveBmp(picture, temp); });
    if (!saved)
        co_return;
    co_await HandOverPrepared(app, tx, temp, options);
}

} // namespace

QImage DeletedPicture(const QString &words)
{
    QImage img(263, 196, QImage::Format_RGB888);
    img.fill(QColor(128, 0, 0));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter | Qt::TextWordWrap, words);
    p.end();
    return img;
}

bool SaveBmp(const QImage &picture, const QString &path)
{
    if (picture.isNull())
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QImageWriter w(&out, "bmp");
    if (!w.write(picture.convertToFormat(QImage::Format_RGB888))) {
        out.cancelWriting();
        return false;
    }
    return CommitWholeFile(out);
}

LogWindow::LogWindow(HistoryHost &host) : QWidget(nullptr, Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Talvo ") + LanguageText(host.app(), kTextLog));
    // the title put together from a text follows a language change
    connect(&host.app(), &AppState::languageLoaded, this,
            [this] { setWindowTitle(QStringLiteral("Talvo ") + LanguageText(m_host.app(), kTextLog)); });
    setFixedSize(850, 545);
    lblSort = new UniLabel(this);
    lblSort->setGeometry(tw(240, 120, 1950, 240));
    const int optTop[3] = {480, 1020, 1560};
    for (int i = 0; i < 3; ++i) {
        optSort[i] = new QRadioButton(this);
        optSort[i]->setGeometry(tw(240, optTop[i], 1950, 525));
        connect(optSort[i], &QRadioButton::pressed, this, [this, i] { optSort_MouseDown(i); });
    }
    txtCall = new QLineEdit(this);
    txtCall->setGeometry(tw(600, 1080, 1470, 405));
    cboFreq = new QComboBox(this);
    cboFreq->setEditable(true);
    cboFreq->setGeometry(tw(600, 1620, 1470, 405));
    lblImages = new UniLabel(this);   // the statistics, once the folder is read
    lblImages->setGeometry(tw(2640, 120, 4935, 1440));
    lblImages->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblImages->setWordWrap(true);
    cmdOpen = new QPushButton(LanguageText(host.app(), kTextOpenLogFolder), this);
    // Other languages word it as the archive folder's menu row: marked, it
    // follows a language change by its own number.
    MarkLanguageCaption(cmdOpen, kTextOpenLogFolder);
    cmdOpen->setGeometry(tw(2640, 1560, 2700, 450));
    connect(cmdOpen, &QPushButton::clicked, this, &LogWindow::cmdOpen_Click);
    picLog = new QWidget(this);
    picLog->setGeometry(7800 / 15, 135 / 15, 168, 126);
    picLog->setAutoFillBackground(true);
    QPalette pal = picLog->palette();
    pal.setColor(QPalette::Window, Qt::black);
    picLog->setPalette(pal);
    imgLog = new UniLabel(picLog);
    imgLog->setScaledContents(true);
    connect(imgLog, &UniLabel::MouseDown, this, [this](Qt::MouseButton b) { previewPressed(b, false); });
    aniLog = new AniPicture(picLog);
    aniLog->hide();
    connect(aniLog, &AniPicture::MouseDown, this, [this](Qt::MouseButton b) { previewPressed(b, true); });
    lstLog = new QListWidget(this);
    lstLog->setGeometry(tw(240, 2160, 12255, 5760));
    lstLog->setUniformItemSizes(true);
    connect(lstLog, &QListWidget::itemPressed, this, [this] { ShowLogPreview(lstLog->currentRow()); });
    lstLog->installEventFilter(this);
}

LogWindow::~LogWindow()
{
    // The program's end unloads the log without closing it first.
    if (!m_closing)
        savePosition();
}

void LogWindow::savePosition()
{
    // The windows' place store: section "Log", keys "Left" and "Top".
    const std::unique_ptr<QSettings> st = m_host.app().placeStore();
    st->setValue(QStringLiteral("Log/Left"), QString::number(x()));
    st->setValue(QStringLiteral("Log/Top"), QString::number(y()));
}

void LogWindow::Form_Load()
{
    AppState &app = m_host.app();
    QPoint at = pos();
    if (QWidget *main = m_host.mainWindow()) {
        const QRect m = main->frameGeometry();
        at = QPoint(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
    }
    const std::unique_ptr<QSettings> st = app.placeStore();
    bool okL = false, okT = false;
    const int left = st->value(QStringLiteral("Log/Left")).toString().toInt(&okL);
    const int top = st->value(QStringLiteral("Log/Top")).toString().toInt(&okT);
    at = QPoint(okL ? left : at.x(), okT ? top : at.y());
    SetTopmost(this, true);
    optSort[0]->setChecked(true);
    lblSort->setText(lang(app, 144));
    optSort[0]->setText(lang(app, 145));
    optSort[1]->setText(lang(app, 146).trimmed());
    optSort[2]->setText(lang(app, 180).trimmed());
    // "Frequency" shares its wording with the settings' "Frequencies" in
    // some languages: a language change finds each caption by its number.
    MarkLanguageCaption(lblSort, 144);
    MarkLanguageCaption(optSort[0], 145);
    MarkLanguageCaption(optSort[1], 146);
    MarkLanguageCaption(optSort[2], 180);
    layoutFilters();
    cboFreq->clear();
    cboFreq->addItems(m_host.frequencies());
    cboFreq->setCurrentText(m_host.currentFrequency());
    show();
    // placed once shown, when the frame is known: the stored place is the frame's
    move(at);
    PlaceOnScreen(this);
    optSort_MouseDown(0);
}

void LogWindow::layoutFilters()
{
    int captionRight = 0;
    for (int i = 0; i < 3; ++i) {
        optSort[i]->adjustSize();
        optSort[i]->resize(optSort[i]->width(), tw(0, 0, 0, 525).height());
        captionRight = std::max(captionRight, optSort[i]->geometry().right() + 1);
    }
    const int boxLeft = std::max(tw(600, 0, 0, 0).left(), captionRight + 4);
    const QRect call = tw(600, 1080, 1470, 405), freq = tw(600, 1620, 1470, 405);
    txtCall->setGeometry(boxLeft, call.top(), call.width(), call.height());
    cboFreq->setGeometry(boxLeft, freq.top(), freq.width(), freq.height());
    for (int i = 1; i < 3; ++i) // the boxes lie beside the captions, not over them
        optSort[i]->resize(std::min(optSort[i]->width(), boxLeft - optSort[i]->x()), optSort[i]->height());
    const QRect stats = tw(2640, 120, 4935, 1440), open = tw(2640, 1560, 2700, 450);
    const int left = std::max(stats.left(), txtCall->geometry().right() + 12);
    lblImages->setGeometry(left, stats.top(), picLog->x() - 8 - left, stats.height());
    cmdOpen->setGeometry(left, open.top(), std::min(open.width(), picLog->x() - 8 - left), open.height());
    if (!m_statistics.isEmpty())
        showStatistics(m_statistics, m_statisticsFolder);
}

void LogWindow::showStatistics(const QString &text, const QString &folder)
{
    m_statistics = text;
    m_statisticsFolder = folder;
    if (folder.isEmpty()) {
        lblImages->setText(text);
        lblImages->setToolTip(QString());
        return;
    }
    // A long folder keeps its beginning and its end on the label; the
    // tooltip holds it whole.
    const int margin = lblImages->margin();
    lblImages->setText(ShownStatistics(text, lblImages->fontMetrics(), lblImages->contentsRect().width() - 2 * margin));
    lblImages->setToolTip(QDir::toNativeSeparators(folder));
}

bool LogWindow::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest)
        layoutFilters();
    return QWidget::event(e);
}

void LogWindow::optSort_MouseDown(int index)
{
    if (m_listing) {
        m_pending = true;
        m_pendingIndex = index;
        return;
    }
    m_listing = true;
    flow::Start(this, listings(index));
}

flow::Task<void> LogWindow::listings(int index)
{
    for (;;) {
        m_pending = false;
        co_await runListing(index);
        if (!m_pending)
            break;
        index = m_pendingIndex;
    }
    m_listing = false;
    if (!m_archiveEmpty)
        ShowLogPreview(0);
}

flow::Task<void> LogWindow::runListing(int index)
{
    AppState &app = m_host.app();
    ++m_listings;
    if (index >= 0 && index < 3)
        optSort[index]->setChecked(true);
    m_host.setTabStops(lstLog, {76, 120, 192, 224, 262, 282});
    const QString folder = app.settings.RxArchiveFolder;
    // numbers as the language writes them
    const QLocale locale = LanguageLocale(app.settings.LanguageName);
    const LogTexts texts{lang(app, 147), lang(app, 148), lang(app, 149), lang(app, 150)};
    const ArchiveListing listing = co_await readArchive(folder, texts, locale);
    m_archiveEmpty = listing.entries.isEmpty();
    if (m_archiveEmpty)
        showStatistics(lang(app, 181), QString()); // no archive yet: how one comes about
    else if (listing.statistics)
        showStatistics(*listing.statistics, folder);
    lstLog->setUpdatesEnabled(false);
    lstLog->clear();
    lstLog->addItems(LogRows(listing.entries, index, txtCall->text(), cboFreq->currentText()));
    lstLog->setUpdatesEnabled(true);
}

QString LogWindow::rowPath(int row, QString *callsign)
{
    QListWidgetItem *item = lstLog->item(row);
    if (!item)
        return {};
    const QString name = LogRowToFileName(item->text(), callsign);
    const QString folder = m_host.app().settings.RxArchiveFolder;
    if (name.isEmpty() || folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

void LogWindow::previewError()
{
    m_host.infoBox(lang(m_host.app(), 109));
}

void LogWindow::ShowLogPreview(int index)
{
    AppState &app = m_host.app();
    // A preview still waiting for its picture is replaced by this one.
    const int request = ++m_previewRequest;
    m_previewing = false;
    if (index < 0 || index >= lstLog->count()) {
        previewError();
        return;
    }
    lstLog->setCurrentRow(index);
    imgLog->clear();
    aniLog->LoadFile(QString());
    aniLog->hide();
    m_preview = QImage();
    m_previewFile.clear();
    QString call;
    const QString path = rowPath(index, &call);
    txtCall->setText(call);
    app.SelectedFile = path;
    m_previewing = true;
    flow::Start(this, showPreview(request, path, call, GetFileKind(path)));
}

flow::Task<void> LogWindow::showPreview(int request, QString path, QString call, QString kind)
{
    AppState &app = m_host.app();
    // A picture is decoded on a picture thread, fitted into the preview.
    const bool video = IsVideoKind(kind);
    DecodedPicture decoded;
    if (video) {
        decoded.image = m_host.videoPicture().toImage();
        decoded.fullSize = decoded.image.size();
    } else {
        decoded = co_await DecodeFileAsync(path, picLog->size() * devicePixelRatioF());
        if (request != m_previewRequest)
            co_return;
    }
    m_previewing = false;
    const QImage &picture = decoded.image;
    const QRectF fit = PreviewRect(decoded.fullSize.width(), decoded.fullSize.height());
    if (picture.isNull() || fit.isEmpty()) {
        // A picture the picture service refused is told by its name (its
        // sender's, as the row shows it) and why.
        const QString name = call.isEmpty() ? QFileInfo(path).fileName() : ReceivedPictureName(app, call);
        const QString refused = video ? QString() : PictureRefusalText(app, name, RefusalOf(decoded));
        if (refused.isEmpty())
            previewError();
        else
            m_host.infoBox(refused);
        co_return;
    }
    if (video)
        m_preview = picture;
    else
        m_previewFile = path;
    const QRect r = fit.toAlignedRect();
    if (kind == QLatin1String("gif")) {
        QPointer<LogWindow> self(this);
        aniLog->setGeometry(r);
        aniLog->LoadFile(path);
        if (!self || request != m_previewRequest)
            co_return;
        imgLog->hide();
        aniLog->show();
        aniLog->Play();
    } else {
        imgLog->setGeometry(r);
        imgLog->setPixmap(QPixmap::fromImage(
            picture.scaled(r.size() * devicePixelRatioF(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        aniLog->hide();
        imgLog->show();
    }
    lstLog->setFocus();
}

void LogWindow::previewPressed(Qt::MouseButton button, bool animation)
{
    AppState &app = m_host.app();
    m_host.closeMenus();
    QString call;
    const QString path = rowPath(lstLog->currentRow(), &call);
    if (!call.isEmpty())
        txtCall->setText(call);
    app.SelectedFile = path;
    const QString kind = GetFileKind(path);
    if (button == Qt::LeftButton) {
        if (!animation && IsVideoKind(kind))
            m_host.startVideo(path, 4);
        else
            m_host.openViewer();   // the viewer reads the archive file itself
    } else if (button == Qt::RightButton) {
        if (app.MenuItems.size() <= 16)
            app.MenuItems.resize(17);
        QStringList &rows = app.MenuItems[16];
        if (rows.size() > 3) {
            MarkMenuRow(rows[0], !animation && kind != QLatin1String("gif") && !IsVideoKind(kind));
            MarkMenuRow(rows[3], app.settings.DigiSitesUploadOn != 0);
        }
        m_host.openMenu(QCursor::pos(), 16, 0);
    }
}

void LogWindow::cmdOpen_Click()
{
    const QString folder = m_host.app().settings.RxArchiveFolder;
    if (!folder.isEmpty())
        m_host.openFolder(folder);
}

void LogWindow::mnuCopyLogClick()
{
    flow::Start(this, copyPreview(++m_copyRequest, m_previewFile));
}

flow::Task<void> LogWindow::copyPreview(int request, QString file)
{
    // The previewed picture whole, decoded on a picture thread; only the
    // copy asked for last reaches the clipboard.
    QImage picture = m_preview;
    if (!file.isEmpty()) {
        const DecodedPicture decoded = co_await DecodeFileAsync(file);
        picture = decoded.image;
    }
    if (request == m_copyRequest)
        PutOnClipboard(picture);
}

void LogWindow::mnuSaveLogClick()
{
    AppState &app = m_host.app();
    m_host.closeMenus();
    const QString source = app.SelectedFile;
    if (source.isEmpty())
        return;
    SaveCopyAs(m_host, source, QFileInfo(source).fileName(), this);
}

void LogWindow::mnuLogDeleteImageClick()
{
    const QString path = m_host.app().SelectedFile;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QPointer<LogWindow> self(this);
    // named as its row reads
    const QListWidgetItem *row = lstLog->currentItem();
    const QString shown = row && !row->text().trimmed().isEmpty() ? LogRowShown(row->text()) : QFileInfo(path).fileName();
    if (!m_host.confirmDelete(shown, this) || !self || !MoveToRecycleBin(path, true, {}))
        return;
    flow::Start(this, markDeleted(path, DeletedPicture(LanguageText(m_host.app(), kTextImageDeleted))));
}

flow::Task<void> LogWindow::markDeleted(QString path, QImage placeholder)
{
    // The placeholder takes the file's place on the file thread, then the
    // row shows it.
    co_await RunFileWork([&] { SaveBmp(placeholder, path); });
    ShowLogPreview(lstLog->currentRow());
}

void LogWindow::mnuLogDigiClick()
{
    PublishToDigiSites(m_host, m_host.app().SelectedFile);
}

QString LogWindow::selectedSender()
{
    QString call;
    if (QListWidgetItem *item = lstLog->currentItem())
        LogRowToFileName(item->text(), &call);
    return panes::SenderLine(call);
}

void LogWindow::mnuLogToTxClick()
{
    HistoryHost &host = m_host;
    host.closeMenus();
    const HandOverOptions o{selectedSender(), true, false};
    HandOverToTx(host.app(), host.txPane(), host.app().SelectedFile, o);
}

QImage LogWindow::logBookPicture()
{
    return grab().toImage();
}

void LogWindow::mnuLogBookToTxClick()
{
    HistoryHost &host = m_host;
    host.closeMenus();
    // Temp.bmp may be the item being prepared or uploaded: not touched then.
    if (host.app().refuseWhileItemBusy())
        return;
    HandOverOptions o{std::nullopt, false, false};
    if (lstLog->currentItem())
        o.senderLine = selectedSender();
    // The window's own content: no covering window or menu is in the
    // picture. Taken now; the rest needs the log window no more, so it runs
    // on when the window closes, as every hand-over does.
    flow::Start(host.txPane().handOverOwner(), logBookToTx(host.app(), host.txPane(), logBookPicture(), o));
}

bool LogWindow::eventFilter(QObject *o, QEvent *e)
{
    // lstLog_KeyUp: the row the keys moved to
    if (o == lstLog && e->type() == QEvent::KeyRelease && !m_listing)
        ShowLogPreview(lstLog->currentRow());
    return QWidget::eventFilter(o, e);
}

void LogWindow::closeEvent(QCloseEvent *e)
{
    savePosition();
    m_host.closeVideoPlayer();
    m_closing = true;
    e->accept();
    deleteLater();
}

} // namespace history
