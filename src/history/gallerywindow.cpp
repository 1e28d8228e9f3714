/*
 * Builds a grid of picture slots over a pane and fills it one slot at a time, decoding pictures
 * while events go on running. Form_Load places the slots and starts fill, which awaits loadSlot
 * for each in turn; closePage sets m_closed, which both of them test so that the fill ends early.
 * Presses and hovers on the slot widgets lead to virtual hooks where a derived page adds its own
 * menu and captions. Clipboard copies are separate flows, and a shared request counter lets just
 * the latest one deliver.
 */
#include "gallerywindow.h"

#include "gallerygrid.h"
#include "galleryitem.h"
#include "historyhost.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/picturerefusal.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/itemhistory.h"
#include "widgets/anipicture.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFrame>
#include <QMouseEvent>
#include <cmath>

namespace history {

GalleryWindow::GalleryWindow(HistoryHost &host, QWidget *pane, const QString &folder)
    : QWidget(pane), m_host(host), m_folder(folder), m_slots(kSlots + 1)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(32, 32, 32));
    pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
    setPalette(pal);
    // Without tracking, Qt reports moves only while a button is held, and backgroundHovered would
    // miss plain hovering.
    setMouseTracking(true);

    const double s = m_host.app().settings.GuiScale;
    m_title = new UniLabel(m_host.app().LangText.value(77), this);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont tf(QStringLiteral("Arial"));
    tf.setPointSizeF(10 * s);
    m_title->setFont(tf);
    connect(m_title, &UniLabel::MouseMove, this, [this] { backgroundHovered(); });
    m_info = new UniLabel(this);
    tf.setBold(true);
    m_info->setFont(tf);
    connect(m_info, &UniLabel::MouseMove, this, [this] { backgroundHovered(); });

    QFont cf(QStringLiteral("Arial"));
    cf.setPointSizeF(8.25 * s);
    for (int n = 1; n <= kSlots; ++n) {
        Slot &sl = m_slots[n];
        sl.path = SlotPath(m_folder, n);
        sl.frame = new QFrame(this);
        sl.frame->setFrameShape(QFrame::Box);
        sl.frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #606060; }"));
        sl.thumb = new UniLabel(this);
        sl.thumb->setScaledContents(true);
        sl.thumb->hide();
        sl.ani = new AniPicture(this);
        sl.ani->setBackColor(QColor(32, 32, 32));
        sl.ani->hide();
        sl.caption = new UniLabel(this);
        sl.caption->setFont(cf);
        sl.caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The still's handlers ask hasPicture, which loadSlot sets for stills and placeholders. A
        // GIF does not set it, so the animation's handlers go without that test.
        connect(sl.thumb, &UniLabel::MouseDown, this, [this, n](Qt::MouseButton b) {
            if (m_slots[n].hasPicture)
                slotPressed(n, b, false);
        });
        connect(sl.ani, &AniPicture::MouseDown, this, [this, n](Qt::MouseButton b) { slotPressed(n, b, true); });
        connect(sl.thumb, &UniLabel::MouseMove, this, [this, n] {
            if (m_slots[n].hasPicture)
                slotHovered(n, false);
        });
        connect(sl.ani, &AniPicture::MouseMove, this, [this, n] { slotHovered(n, true); });
    }
}

GalleryWindow::~GalleryWindow() = default;

QRect GalleryWindow::toPixels(const QRectF &u) const
{
    const double sx = width() / kGalleryWidth;
    const double sy = height() / kGalleryHeight;
    const int l = int(std::lround(u.left() * sx));
    const int t = int(std::lround(u.top() * sy));
    // Both edges are rounded and then subtracted, so neighbours meet exactly. At a scale of 1.5, a
    // box from 1 to 2 runs from pixel 2 to 3 and the next one starts at 3; rounding its width of
    // 1.5 to 2 would overlap by a pixel.
    return QRect(l, t, int(std::lround(u.right() * sx)) - l, int(std::lround(u.bottom() * sy)) - t);
}

void GalleryWindow::layoutTitle()
{
    m_title->setGeometry(toPixels(QRectF(0, 3, kGalleryWidth, kGalleryHeight)));
    m_info->setGeometry(toPixels(QRectF(0, 526, kGalleryWidth, 23)));
    // The title's rectangle spans nearly the whole page, so it has to lie beneath the slots or it
    // would cover them and take their mouse events.
    m_title->lower();
}

void GalleryWindow::Form_Load()
{
    // The size must be set before anything is placed, because toPixels scales by the current width
    // and height.
    if (QWidget *pane = parentWidget())
        setGeometry(pane->rect());
    layoutTitle();
    for (int n = 1; n <= kSlots; ++n) {
        const Slot &sl = m_slots[n];
        sl.frame->setGeometry(toPixels(SlotFrame(n)));
        sl.caption->setGeometry(toPixels(SlotCaptionRect(n)));
    }
    show();
    flow::Start(this, fill());
}

flow::Task<void> GalleryWindow::fill()
{
    for (int n = 1; n <= kSlots; ++n) {
        // Asked before every slot because loadSlot returns true for an empty or placeholder slot
        // without looking at m_closed. Leaving here also skips filled().
        if (m_closed)
            co_return;
        const bool going = co_await loadSlot(n);
        if (!going)
            co_return;
    }
    m_filled = true;
    emit filled();
}

void GalleryWindow::closePage()
{
    // The flag stops a fill that is waiting, and deleteLater leaves the object alive until a
    // handler now on the stack has returned.
    m_closed = true;
    hide();
    deleteLater();
}

flow::Task<bool> GalleryWindow::loadSlot(int n)
{
    Slot &sl = m_slots[n];
    sl.thumb->hide();
    sl.ani->hide();
    if (sl.notice)
        sl.notice->hide();
    // Comes before the existence test, so that the test sees the folder as it is after the gap was
    // closed.
    if (closesGaps())
        CloseGapAt(m_folder, n);
    // Looking at a slot creates nothing: a slot without a file stays empty.
    if (!QFile::exists(sl.path))
        co_return true;
    const QString fileKind = GetFileKind(sl.path);
    sl.kind = DisplayKind(fileKind);
    if (sl.kind == QLatin1String("video") || sl.kind == QLatin1String("404")) {
        sl.thumb->setPixmap(sl.kind == QLatin1String("404") ? m_host.errorPagePicture() : m_host.videoPicture());
        sl.thumb->setGeometry(toPixels(SlotPlaceholderRect(n)));
        sl.thumb->show();
        sl.thumb->raise();
        sl.hasPicture = true;
        captionSlot(sl);
        co_return true;
    }
    // Fitted into the slot's frame, on a picture thread while the events run.
    const QSize box = toPixels(SlotFrame(n)).size() * devicePixelRatioF();
    // The box is in device pixels: a frame of 100 x 80 at a pixel ratio of 1.5 asks for 150 x 120.
    const DecodedPicture decoded = co_await DecodeFileAsync(sl.path, box);
    // The page may have been closed during the wait, so this is settled before any widget is
    // touched again.
    if (m_closed)
        co_return false;
    if (decoded.ok()) {
        const QImage &picture = decoded.image;
        // The place follows from the picture's full size, not from the reduced image that was
        // decoded.
        const QRect r = toPixels(SlotPictureRect(n, decoded.fullSize.width(), decoded.fullSize.height()));
        if (fileKind == QLatin1String("gif")) {
            QPointer<GalleryWindow> self(this);
            sl.ani->setGeometry(r);
            sl.ani->LoadFile(sl.path);
            // The window may be gone after LoadFile. The pointer has to be tested first, since
            // m_closed is a member of that same window.
            if (!self || m_closed)
                co_return false;
            sl.ani->Play();
            sl.ani->show();
            sl.ani->raise();
        } else {
            const qreal dpr = devicePixelRatioF();
            // Scaled to device pixels and then shown in r by the label's scaled contents: a width
            // of 100 at a ratio of 2 gets 200 pixels, which keeps it sharp.
            sl.thumb->setPixmap(QPixmap::fromImage(
                picture.scaled(r.size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            sl.thumb->setGeometry(r);
            sl.thumb->show();
            sl.thumb->raise();
            sl.hasPicture = true;
        }
    } else if (const QString refused = PictureRefusalText(m_host.app(), pictureName(sl), RefusalOf(decoded));
               !refused.isEmpty()) {
        // A picture the picture service refused: its slot says which and why.
        if (!sl.notice) {
            sl.notice = new UniLabel(this);
            sl.notice->setWordWrap(true);
            sl.notice->setAlignment(Qt::AlignCenter);
        }
        sl.notice->setText(refused);
        sl.notice->setGeometry(toPixels(SlotFrame(n)));
        sl.notice->show();
        sl.notice->raise();
    }
    // Also reached after a refusal or a failed decode, so a slot with a file gets its caption even
    // without a picture.
    captionSlot(sl);
    co_return true;
}

QString GalleryWindow::pictureName(const Slot &s) const
{
    return QFileInfo(s.path).fileName();
}

void GalleryWindow::clearClipboard()
{
    // Moving the counter on makes the number held by any running copyFlow stale, so its result is
    // dropped.
    ++m_copyRequest;
    QGuiApplication::clipboard()->clear();
}

void GalleryWindow::copySlot(int n)
{
    // Two quick copies get numbers 1 and 2; if the first finishes last, 1 no longer equals the
    // counter and the second picture stays.
    flow::Start(this, copyFlow(n, ++m_copyRequest));
}

flow::Task<void> GalleryWindow::copyFlow(int n, int request)
{
    // m_selected is 0 until a slot is pressed, so 0 can be a caller's number; the clipboard is
    // then left alone.
    if (n < 1 || n > kSlots)
        co_return;
    const Slot &sl = m_slots[n];
    QImage picture;
    // A visible animation supplies its picture directly, with no file to decode and no wait.
    if (sl.ani->isVisible()) {
        picture = sl.ani->FramePicture(0);
    } else if (sl.hasPicture && sl.kind != QLatin1String("video") && sl.kind != QLatin1String("404")) {
        // Whole, on a picture thread.
        const QString path = sl.path;
        const DecodedPicture decoded = co_await DecodeFileAsync(path);
        picture = decoded.image;
    }
    // For an empty slot, a video or a not-found item the picture is still null here, and the
    // clipboard is just emptied.
    if (request == m_copyRequest)
        PutOnClipboard(picture);
}

void PutOnClipboard(const QImage &picture)
{
    QClipboard *cb = QGuiApplication::clipboard();
    cb->clear();
    if (!picture.isNull())
        cb->setImage(picture);
}

void GalleryWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutTitle();
}

void GalleryWindow::mouseMoveEvent(QMouseEvent *e)
{
    QWidget::mouseMoveEvent(e);
    backgroundHovered();
}

void GalleryWindow::slotPressed(int n, Qt::MouseButton button, bool animation)
{
    AppState &app = m_host.app();
    m_host.closeMenus();
    auto unloadTooltip = [this] {
        if (Tooltip *tip = m_press.hoverTooltip ? m_host.tooltip() : nullptr)
            tip->Unload();
    };
    unloadTooltip();
    const Slot &s = m_slots[n];
    m_selected = n;
    // Recorded before the tests below, so a not-found item or another button still changes the
    // selection.
    app.SelectedFile = s.path;
    if (s.kind == QLatin1String("404") || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    if (button == Qt::RightButton) {
        openSlotMenu(n, animation);
        return;
    }
    if (!animation && s.kind == QLatin1String("video")) {
        m_host.startVideo(s.path, m_press.videoSource);
        return;
    }
    // Set before the viewer opens, because openViewer is given no title. Two blanks follow the
    // caption except for an animation on a page with padAnimationTitle off.
    app.ViewerTitle = s.caption->text() + (animation && !m_press.padAnimationTitle ? QString() : QStringLiteral("  "));
    m_host.openViewer();
    // Repeated to remove a tooltip that came up while the viewer was opening.
    unloadTooltip();
}

} // namespace history
