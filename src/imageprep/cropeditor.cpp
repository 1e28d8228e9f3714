/*
 * Runs the window that crops a picture or changes its colours. Form_Load decodes the file and has
 * a smaller copy made for the boxes, then loadPic() places both boxes from the full picture's
 * proportions. Pointer events of the right box arrive in model pixels and go through m_crop, whose
 * rectangle showCrop() hands back for painting. The result is made from the full-size m_source
 * into m_edited, and cmdDone_Click saves it and passes it on. m_cropPending ties the steps
 * together: while it is set, a rectangle can be dragged and there is no cut to save.
 */
#include "cropeditor.h"
#include "services/language.h"

#include "coloradjust.h"
#include "edithost.h"
#include "editsave.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/picturework.h"
#include "services/rowfit.h"
#include "services/waitcursor.h"
#include "services/windowhelpers.h"
#include "services/windowplace.h"
#include "widgets/slider.h"
#include "services/picturewaiting.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace imageprep {

namespace {

QRect pixelRect(const QRectF &r)
{
    // The edges are rounded, not the size, so that rectangles sharing an edge still meet. The Crop
    // button runs from 26.67 to 145.33 and becomes 27 to 145, 118 wide, though its own width of
    // 118.67 would round to 119. A side never falls below 1 pixel.
    const int l = int(std::lround(r.left())), t = int(std::lround(r.top()));
    const int w = std::max(1, int(std::lround(r.right())) - l), h = std::max(1, int(std::lround(r.bottom())) - t);
    return QRect(l, t, w, h);
}

// The crop frame's three buttons at their designed places, widened where a
// caption needs more room, and the frame grown about its centre to hold them.
void placeCropRow(QGroupBox *frame, QPushButton *const (&buttons)[3], const EditLayout &l)
{
    // Works from the designed places, not the current ones, so that repeated calls with changing
    // captions do not add up.
    const QRect designedFrame = pixelRect(l.frCrop);
    QVector<QRect> designed;
    QVector<QSize> need;
    for (int i = 0; i < 3; ++i) {
        designed << pixelRect(i == 0 ? l.cmdCrop : i == 1 ? l.cmdUndo : l.cmdDone);
        const QFontMetrics fm(buttons[i]->font());
        need << QSize(fm.horizontalAdvance(buttons[i]->text()) + 16, fm.height() + 4);
    }
    // The designed gap right of the last button. QRect::right() is the last pixel inside, hence
    // the extra 1: 422 - 395 - 1 = 26.
    const int margin = designedFrame.width() - designed.last().right() - 1;
    const QVector<QRect> row = FitRow(designed, need, kEditClientWidth - 2 * margin - designed.first().left());
    // The frame keeps its designed width until the row needs more. A last button ending at pixel
    // 455 gives 455 + 1 + 26 = 482, and the frame then starts at (1046 - 482) / 2 = 282.
    const int width = std::max(designedFrame.width(), row.last().right() + 1 + margin);
    frame->setGeometry((kEditClientWidth - width) / 2, designedFrame.top(), width, designedFrame.height());
    for (int i = 0; i < 3; ++i)
        buttons[i]->setGeometry(row.at(i));
}

// The dark backdrop with the two grey box outlines.
class Backdrop : public QWidget {
public:
    Backdrop(QWidget *parent, const EditLayout &l) : QWidget(parent), m_layout(l) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(64, 64, 64));
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_layout.shape2);
        p.drawRect(m_layout.shape3);
    }

private:
    // A reference to the window's own layout, which the constructor of frmEdit fills before it
    // creates the backdrop.
    const EditLayout &m_layout;
};

Qt::CursorShape cursorFor(CropPointer pointer)
{
    switch (pointer) {
    case CropPointer::Move: return Qt::SizeAllCursor;
    case CropPointer::WestEast: return Qt::SizeHorCursor;
    case CropPointer::NorthSouth: return Qt::SizeVerCursor;
    case CropPointer::NorthWestSouthEast: return Qt::SizeFDiagCursor;
    case CropPointer::NorthEastSouthWest: return Qt::SizeBDiagCursor;
    // Leaves the switch for the cross below. Without a default, a compiler can warn when a new
    // pointer kind has no case.
    case CropPointer::Crosshair: break;
    }
    return Qt::CrossCursor;
}

// The largest copy of the picture the boxes show.
const QSize kShownBox(2048, 2048);

QImage scaledTo(const QImage &picture, const QSizeF &size)
{
    // A null picture or an empty size gives a null image, which the boxes do not draw.
    if (picture.isNull() || size.isEmpty())
        return {};
    // The size is already fitted, so the aspect ratio need not be kept here. Rounding up gives the
    // copy at least as many pixels as the fractional size: a height of 369.75 becomes 370 rows.
    return picture.scaled(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ---- the picture boxes

EditPictureBox::EditPictureBox(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and the pointer could not
    // change its shape over the crop rectangle beforehand.
    setMouseTracking(true);
}

void EditPictureBox::setModelRect(const QRectF &r)
{
    // The fractional rectangle is kept beside the rounded widget geometry. The crop arithmetic
    // uses the fractional size, while toModel() and paintEvent() convert between the two.
    m_model = r;
    if (r.isEmpty()) {
        hide();
        return;
    }
    setGeometry(pixelRect(r));
    show();
    update();
}

void EditPictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void EditPictureBox::setCrop(const QRectF &r, bool visible)
{
    // The rectangle is in model pixels, relative to the box's own corner and not to the backdrop.
    m_crop = r;
    m_cropVisible = visible;
    update();
}

QPointF EditPictureBox::toModel(const QPointF &p) const
{
    // A widget without an area would mean a division by zero, so the point is returned
    // unconverted.
    if (width() <= 0 || height() <= 0)
        return p;
    // For a model height of 369.75 the widget is 370 high, so widget y 185 becomes 185 x 369.75 /
    // 370 = 184.875.
    return QPointF(p.x() * m_model.width() / width(), p.y() * m_model.height() / height());
}

void EditPictureBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // The picture is drawn in widget pixels and so has to come before the painter is scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_picture);
    }
    if (m_cropVisible && !m_model.isEmpty()) {
        // From here on the painter takes model pixels, the reverse of toModel(). The cosmetic pen
        // keeps its width under this scale.
        p.scale(width() / m_model.width(), height() / m_model.height());
        QPen pen(QColor(255, 255, 0));
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_crop);
    }
}

void EditPictureBox::mousePressEvent(QMouseEvent *e)
{
    const QPointF m = toModel(e->position());
    emit mouseDown(m.x(), m.y());
}

void EditPictureBox::mouseMoveEvent(QMouseEvent *e)
{
    // While a button is held Qt keeps sending moves from outside the widget, so the point can be
    // negative or beyond the model size. CropTracker does the limiting.
    const QPointF m = toModel(e->position());
    emit mouseMove(m.x(), m.y());
}

void EditPictureBox::mouseReleaseEvent(QMouseEvent *)
{
    // No position is passed on: a drag ends where the last move left it.
    emit mouseUp();
}

// ---- the window

frmEdit::frmEdit(AppState &app, EditHost &host) : QWidget(nullptr, Qt::Window), m_app(app), m_host(host)
{
    // Closing deletes the window, which also clears the caller's QPointer, so that the next static
    // loadPic() opens a new editor.
    setAttribute(Qt::WA_DeleteOnClose);
    m_layout = LayoutEditWindow();

    m_picOuter = new Backdrop(this, m_layout);
    m_picOriginol = new EditPictureBox(m_picOuter);
    m_picEdit = new EditPictureBox(m_picOuter);
    connect(m_picEdit, &EditPictureBox::mouseDown, this, &frmEdit::picEdit_MouseDown);
    connect(m_picEdit, &EditPictureBox::mouseMove, this, &frmEdit::picEdit_MouseMove);
    connect(m_picEdit, &EditPictureBox::mouseUp, this, &frmEdit::picEdit_MouseUp);

    m_frCrop = new QGroupBox(this);
    cmdCrop = new QPushButton(m_frCrop);
    cmdUndo = new QPushButton(m_frCrop);
    cmdDone = new QPushButton(m_frCrop);
    m_frCrop->installEventFilter(this);
    connect(cmdCrop, &QPushButton::clicked, this, &frmEdit::cmdCrop_Click);
    connect(cmdUndo, &QPushButton::clicked, this, &frmEdit::cmdUndo_Click);
    connect(cmdDone, &QPushButton::clicked, this, &frmEdit::cmdDone_Click);

    m_frame1 = new QGroupBox(this);
    auto label = [this] { return new QLabel(m_frame1); };
    m_lblBrightness = label();
    m_lblContrast = label();
    m_lblColor = label();
    m_lblHue = label();
    lblBvalue = label();
    lblCvalue = label();
    lblColorValue = label();
    lblHueValue = label();
    // The table holds the addresses of the slider members, as the sliders are created inside the
    // loop, but the labels themselves, as they already exist.
    for (auto [s, v] : {std::pair{&hscBrightness, lblBvalue}, std::pair{&hscContrast, lblCvalue},
                        std::pair{&hscColor, lblColorValue}, std::pair{&hscHue, lblHueValue}}) {
        *s = new Slider(m_frame1);
        Slider *slider = *s;
        QLabel *value = v;
        connect(slider, &Slider::Change, this, [this, slider, value] { sliderChanged(slider, value); });
    }
    cmdUndoChange = new QPushButton(m_frame1);
    cmdBCdone = new QPushButton(m_frame1);
    connect(cmdUndoChange, &QPushButton::clicked, this, &frmEdit::cmdUndoChange_Click);
    connect(cmdBCdone, &QPushButton::clicked, this, &frmEdit::cmdBCdone_Click);
}

frmEdit::~frmEdit()
{
    // Covers a window that goes without a close event too, as after deleteLater() in Form_Load.
    m_host.setMainWindowAvailable(true);
}

QString frmEdit::lang(int k) const
{
    // An index past the end of the table gives an empty caption. A negative index is not caught
    // here, so callers must pass 0 or more.
    return k < m_app.LangText.size() ? m_app.LangText.at(k) : QString();
}

frmEdit *frmEdit::loadPic(QPointer<frmEdit> &instance, AppState &app, EditHost &host, bool cropMode)
{
    if (!instance) {
        auto *w = new frmEdit(app, host);
        // Set before the coroutine starts, so that a call arriving while it waits finds this
        // window and does not create a second one.
        instance = w;
        flow::Start(w, w->Form_Load(cropMode));
        return instance;
    }
    // Opening waits for the picture: a second press meanwhile opens nothing
    // more.
    if (instance->m_opening)
        return nullptr;
    // An editor that is already open keeps its mode and its m_source; cropMode has no effect on
    // this path.
    instance->loadPic();
    return instance;
}

flow::Task<void> frmEdit::Form_Load(bool cropMode)
{
    m_opening = true;
    // The file edited is the TX item as it is now; the picture is the file's
    // own, or what the TX pane shows when the file holds none.
    m_file = m_host.txItemPath();
    // Whole, as it is edited and saved, decoded on a picture thread while
    // the events run (the window is not shown yet, nothing reaches it).
    const DecodedPicture decoded = co_await DecodeFileAsync(m_file);
    m_source = decoded.image.isNull() ? m_host.txPanePicture() : decoded.image;
    // The boxes show a copy no larger than the window can show, made on a
    // picture thread too: shrinking a large photo takes longer than its
    // decode.
    const auto shown = std::make_shared<QImage>();
    // The work gets its own handle on the pixels and writes to a shared result, so the picture
    // thread does not touch members of the window.
    const QImage whole = m_source;
    const std::function<void()> fit = [whole, shown] {
        if (!whole.isNull())
            *shown = FittedImage(whole, kShownBox);
    };
    co_await RunPictureWork(fit);
    m_shown = *shown;
    m_opening = false;
    if (m_source.isNull()) {
        m_host.info(LanguageText(m_app, kTextNoTxPicture));
        deleteLater();
        co_return;
    }
    m_cropMode = cropMode;
    // Setting up the sliders must not start a colour adjustment: ApplyColorAdjust returns at once
    // while this is set.
    m_loading = true;
    m_host.closeTooltip();
    m_host.setMainWindowAvailable(false);

    setWindowTitle(lang(m_cropMode ? 133 : 134).trimmed());
    // The size has to be fixed before the move below, which uses width() to centre the editor over
    // the main window.
    setFixedSize(kEditClientWidth, kEditClientHeight);
    const QRect main = m_host.mainWindowFrame();
    move(main.left() + main.width() / 2 - width() / 2, main.top());
    PlaceOnScreen(this);

    m_picOuter->setGeometry(pixelRect(m_layout.picOuter));
    m_frCrop->setVisible(m_cropMode);
    m_frame1->setVisible(!m_cropMode);
    // In crop mode a rectangle waits from the start. In colour mode this stays false, so that
    // cmdDone_Click saves the adjusted picture.
    m_cropPending = m_cropMode;

    for (Slider *s : {hscBrightness, hscContrast, hscColor, hscHue}) {
        s->setMax(100);
        s->setMin(-100);
        s->setValue(0);
    }
    m_loading = false;
    layoutControls();
    setCaptions();
    show();
    SetTopmost(this, true);
    // Comes last, as it needs the mode and the slider values set above, and m_loading cleared for
    // the first preview.
    loadPic();
}

void frmEdit::layoutControls()
{
    const EditLayout &l = m_layout;
    // The crop frame is missing here on purpose of order: its width depends on the captions, so
    // setCaptions() places it.
    m_frame1->setGeometry(pixelRect(l.frame1));
    m_lblBrightness->setGeometry(pixelRect(l.lblBrightness));
    lblBvalue->setGeometry(pixelRect(l.lblBvalue));
    hscBrightness->setGeometry(pixelRect(l.hscBrightness));
    m_lblContrast->setGeometry(pixelRect(l.lblContrast));
    lblCvalue->setGeometry(pixelRect(l.lblCvalue));
    hscContrast->setGeometry(pixelRect(l.hscContrast));
    m_lblColor->setGeometry(pixelRect(l.lblColor));
    lblColorValue->setGeometry(pixelRect(l.lblColorValue));
    hscColor->setGeometry(pixelRect(l.hscColor));
    m_lblHue->setGeometry(pixelRect(l.lblHue));
    lblHueValue->setGeometry(pixelRect(l.lblHueValue));
    hscHue->setGeometry(pixelRect(l.hscHue));
    cmdUndoChange->setGeometry(pixelRect(l.cmdUndoChange));
    cmdBCdone->setGeometry(pixelRect(l.cmdBCdone));
}

void frmEdit::setCaptions()
{
    m_frCrop->setTitle(u' ' + lang(133) + u' ');
    m_frame1->setTitle(u' ' + lang(134) + u' ');
    cmdCrop->setText(lang(138));
    cmdUndo->setText(lang(137));
    cmdDone->setText(lang(139));
    cmdBCdone->setText(lang(139));
    cmdUndoChange->setText(lang(136));
    m_lblBrightness->setText(lang(140));
    m_lblContrast->setText(lang(141));
    m_lblColor->setText(lang(142));
    MarkLanguageCaption(m_lblColor, 142);
    m_lblHue->setText(lang(143));
    // Must follow the setText calls, because the row is measured from the buttons' current
    // captions.
    placeCropRow(m_frCrop, {cmdCrop, cmdUndo, cmdDone}, m_layout);
}

bool frmEdit::eventFilter(QObject *o, QEvent *e)
{
    // Qt posts this event to a parent without a layout when a visible child's size hint changes,
    // as a new caption can do. The event is only watched and still goes on to the frame.
    if (o == m_frCrop && e->type() == QEvent::LayoutRequest)
        placeCropRow(m_frCrop, {cmdCrop, cmdUndo, cmdDone}, m_layout);
    return QWidget::eventFilter(o, e);
}

QRectF frmEdit::originalPlace() const { return m_picOriginol->modelRect(); }
QRectF frmEdit::editPlace() const { return m_picEdit->modelRect(); }
QImage frmEdit::previewPicture() const { return m_picEdit->picture(); }

void frmEdit::loadPic()
{
    m_picOriginol->setPicture(QImage());
    m_picEdit->setPicture(QImage());
    // The proportions come from the full picture, as the whole-pixel size of m_shown may differ
    // slightly from them. Its pixels are enough for the boxes.
    const int w = m_source.width(), h = m_source.height();
    const QRectF original = OriginalBoxPlace(w, h, m_layout);
    m_picOriginol->setModelRect(original);
    m_picOriginol->setPicture(scaledTo(m_shown, original.size()));
    m_picEdit->setModelRect(EditBoxPlace(w, h, m_layout));
    m_picEdit->setPicture(m_picOriginol->picture());
    // Placed once per window, so that Undo brings back the user's own rectangle and not the start
    // place.
    if (m_cropMode && !m_placed) {
        m_crop.place(CropStartRect(editPlace().width(), editPlace().height()));
        m_placed = true;
    }
    // The left box keeps the unadjusted copy, which is the source of every preview.
    if (!m_cropMode)
        ApplyColorAdjust(m_picOriginol->picture(), m_picEdit);
    showCrop();
}

void frmEdit::showCrop()
{
    m_picEdit->setCrop(m_crop.rect, m_cropPending);
    // A drag can shrink the rectangle to zero width or height, and then there is nothing to cut.
    cmdCrop->setEnabled(m_cropPending && m_crop.rect.width() > 0 && m_crop.rect.height() > 0);
    // With no rectangle left, moves no longer set the cursor, so the last sizing shape would
    // otherwise stay.
    if (!m_cropPending)
        m_picEdit->unsetCursor();
}

// ---- colour adjustment

void frmEdit::ApplyColorAdjust(const QImage &source, QImage *target)
{
    // The target is left as it was, not cleared. Contrast goes before brightness in the call,
    // unlike the order of the sliders in the window.
    if (m_loading)
        return;
    *target = AdjustPictureColors(source, 0, 0, 0, 0, 0, 0, 0, hscContrast->value(), hscBrightness->value(),
                                  hscColor->value(), hscHue->value());
}

void frmEdit::ApplyColorAdjust(const QImage &source, EditPictureBox *target)
{
    // Checked here as well, since the overload would leave `out` null and the box would lose its
    // picture.
    if (m_loading)
        return;
    QImage out;
    ApplyColorAdjust(source, &out);
    target->setPicture(out);
}

void frmEdit::sliderChanged(Slider *s, QLabel *value)
{
    value->setText(QString::number(s->value()));
    // Starts from the unadjusted copy each time, so steps do not add up: moving to 30 and then to
    // 10 gives the same preview as 10 at once.
    ApplyColorAdjust(m_picOriginol->picture(), m_picEdit);
}

void frmEdit::cmdUndoChange_Click()
{
    // The labels and the preview are not touched here; they follow through each slider's Change
    // signal.
    for (Slider *s : {hscBrightness, hscContrast, hscColor, hscHue})
        s->setValue(0);
}

void frmEdit::cmdBCdone_Click()
{
    WaitCursor wait;
    // The preview was made from the small copy, so the same slider values are now applied to the
    // full-size picture before saving.
    ApplyColorAdjust(m_source, &m_edited);
    cmdDone_Click();
}

// ---- crop

void frmEdit::picEdit_MouseDown(double x, double y)
{
    if (!m_cropPending)
        return;
    m_crop.mouseDown(x, y);
}

void frmEdit::picEdit_MouseMove(double x, double y)
{
    if (!m_cropPending)
        return;
    const QRectF place = editPlace();
    const CropPointer before = m_crop.pointer;
    const bool dragging = m_crop.moving || m_crop.sizing;
    m_crop.mouseMove(x, y, place.width(), place.height());
    // The shape stays fixed during a drag. The second test catches a cursor that was reset while
    // the tracker's pointer stayed the same, as after Crop and then Undo.
    if (!dragging && m_crop.pointer != before)
        m_picEdit->setCursor(cursorFor(m_crop.pointer));
    else if (!dragging && m_picEdit->cursor().shape() != cursorFor(m_crop.pointer))
        m_picEdit->setCursor(cursorFor(m_crop.pointer));
    showCrop();
}

void frmEdit::picEdit_MouseUp()
{
    if (!m_cropPending)
        return;
    // Ends the drag and stores the new edges, against which the next hover and press are measured.
    m_crop.mouseUp();
    showCrop();
}

void frmEdit::cmdCrop_Click()
{
    const QRectF place = editPlace();
    // The start rectangle on a 4000 x 3000 picture, a quarter in and half the size, gives the
    // region 1000, 750, 2000 x 1500.
    const QRect region = CropRegion(m_crop.rect, place.width(), place.height(), m_source.width(), m_source.height());
    if (region.isEmpty())
        return; // an empty rectangle cuts nothing
    m_cropPending = false;
    m_picEdit->setPicture(QImage());
    // Cut from m_source, which stays whole, so that Undo can go back to it.
    m_edited = m_source.copy(region);
    const QRectF fit = RefitInBox(m_edited.width(), m_edited.height(), m_layout.shape3);
    m_picEdit->setModelRect(fit);
    m_picEdit->setPicture(scaledTo(m_edited, fit.size()));
    showCrop();
}

void frmEdit::cmdUndo_Click()
{
    // With the flag set again, Done would upload the file without saving. The rectangle in m_crop
    // still fits, as the whole picture returns to the same box size.
    m_edited = QImage();
    m_cropPending = true;
    loadPic();
}

// ---- done and closing

void frmEdit::cmdDone_Click()
{
    // Host and path are taken out of the window now, because they are needed after close().
    EditHost &host = m_host;
    QString path = m_file;
    // A rectangle that was never cut changes nothing: the file is not written and goes to the
    // upload as it is.
    if (!m_cropPending) {
        const EditSave saved = SaveEditedPicture(m_app, m_file, m_edited);
        // After a failed save the window stays open and m_edited is kept, so Done can be pressed
        // again.
        if (!saved.ok) {
            host.info(saved.message);
            return;
        }
        path = saved.path;
        host.showInTxPane(path, m_edited);
    }
    close();
    // The window is gone from here on: only locals.
    host.uploadItem(path);
}

void frmEdit::closeEvent(QCloseEvent *e)
{
    // Done here already, ahead of the deletion that follows the close; the destructor repeats it.
    m_host.setMainWindowAvailable(true);
    e->accept();
}

} // namespace imageprep
