// The overlay editor's window: opening, the menu bar, the canvas, the
// Overlays and Undo menus, the picture overlays, the card, Save image and
// the closing hand-over.
#include "overlayeditor.h"
#include "services/windowhelpers.h"
#include "services/language.h"

#include "overlayart.h"
#include "overlayhost.h"
#include "overlaymath.h"
#include "overlaywidgets.h"
#include "services/windowplace.h"
#include "services/stationpicture.h"
#include "services/filesave.h"
#include "mainwindow/skins.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/sharedserver.h"
#include "services/waitcursor.h"
#include "widgets/popupmenu.h"
#include "services/picturewaiting.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace imageprep {

namespace {

QString pictureHelp()
{
    return QStringLiteral(" Use left mouse button to move image.  \r\n"
                          "  Use right mouse button to size image.  \r\n"
                          "  Close window and overlays will be added to image in TX tab.  ");
}

QString textHelp()
{
    return QStringLiteral(" Enter desired text in text box.  \r\n"
                          "  Choose font size, text color and shadow color.  \r\n"
                          "  Slider control will change text shadow spaceing.  \r\n"
                          "\r\n"
                          "  Click Save and translate text.\r\n"
                          "  Use left mouse button to drag text to desired location.  \r\n"
                          "  Right click on text and choose Google translate.  \r\n"
                          "  Text will be copied to Clipboard.\r\n"
                          "  On Google translate, paste text in left side of window.\r\n"
                          "  Copy translated text and paste into proper language box on Talvo.  \r\n"
                          "  Click on desired language and text will be added to image.  \r\n");
}

QFont arialPt(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    // Kept at one point or more, because Qt refuses a font size of zero or less.
    f.setPointSizeF(std::max(1.0, points));
    f.setBold(bold);
    return f;
}

// A clickable label of the menu bar.
QLabel *menuLabel(QWidget *parent, const std::function<void()> &click)
{
    // The handler is a plain std::function, so this local class needs no signal and no Q_OBJECT.
    // It runs on the press, with whichever mouse button.
    class Clickable : public QLabel {
    public:
        using QLabel::QLabel;
        std::function<void()> click;

    protected:
        void mousePressEvent(QMouseEvent *) override
        {
            if (click)
                click();
        }
    };
    auto *l = new Clickable(parent);
    l->click = click;
    l->setTextFormat(Qt::PlainText);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}
} // namespace

Form3::Form3(AppState &app, OverlayHost &host) : QWidget(nullptr, Qt::Window), m_app(app), m_host(host)
{
    // Closing also deletes the window, which sets the QPointer given to open() to null, so the
    // next call builds a new editor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Talvo"));
    m_menuBar = new QWidget(this);
    m_menuBar->setAutoFillBackground(true);
    m_lblBkgPic = menuLabel(this, [this] { lblBkgPic_Click(); });
    m_lblOverlays = menuLabel(this, [this] { lblOverlays_Click(); });
    m_lblUndo = menuLabel(this, [this] { lblUndo_Click(); });
    m_lblSave = menuLabel(this, [this] { lblSave_Click(); });
    m_ckMsg = new QCheckBox(QStringLiteral("Show messages"), this);
    connect(m_ckMsg, &QCheckBox::clicked, this, [this] { ckMsg_Click(); });

    m_canvas = new OverlayCanvas(this);
    // The index is the overlay's kind throughout: 0 the last received picture, 1 the mug shot, 2 a
    // chosen picture. The Undo menu's first three rows use the same numbers.
    for (int k = 0; k < 3; ++k) {
        m_boxes[k] = new OverlayBox(m_canvas);
        m_boxes[k]->pressed = [this, k](Qt::MouseButtons b, QPointF at) { overlayMouseDown(k, b, at); };
        m_boxes[k]->moved = [this, k](Qt::MouseButtons b, QPointF at) { overlayMouseMove(k, b, at); };
    }
    m_textLabel = new OverlayTextLabel(m_canvas);
    m_textLabel->pressed = [this](QPointF g) { textMouseDown(g); };
    m_textLabel->moved = [this](QPointF g) { textMouseMove(g); };
    m_textLabel->released = [this] { textMouseUp(); };
    m_card = new OverlayBox(m_canvas);
    m_card->pressed = [this](Qt::MouseButtons b, QPointF at) { cardMouseDown(b, at); };
    m_card->moved = [this](Qt::MouseButtons b, QPointF at) { cardMouseMove(b, at); };
    m_lblMsg = new QLabel(m_canvas);
    m_lblMsg->setTextFormat(Qt::PlainText);
    m_lblMsg->setAutoFillBackground(true);
    m_lblMsg->setFont(arialPt(12));
    m_lblMsg->hide();
    m_lblMsg->installEventFilter(this);

    // Started by ShowCard; while this one second runs, cardMouseMove ignores the mouse.
    m_timer1 = new QTimer(this);
    m_timer1->setInterval(1000);
    m_timer1->setSingleShot(true);

    // The panels must exist before Form_Load hides them, and layoutColourBar connects the timer
    // made above.
    layoutTextPanel();
    layoutColourBar();

    registerMenus(true);
}

// The handlers hold this window's pointer, so menus 11 to 15 have to be cleared before the window
// goes.
void Form3::registerMenus(bool on)
{
    PopupMenus *menus = m_host.popupMenus();
    if (!menus)
        return;
    MenuTables &t = menus->tables();
    if (!on) {
        for (int m = 11; m <= 15; ++m)
            t.clear(m);
        return;
    }
    t.setMenu(11, [this](int row, const QString &, int) { mnuOverlaysClick(row); });
    t.setMenu(12, [this](int row, const QString &, int) { mnuUndoClick(row); });
    t.setMenu(13, [this](int row, const QString &, int) { mnuTextOptionsClick(row); });
    t.setMenu(14, [this](int row, const QString &, int opt) { mnuTranslateOptionsClick(row, opt); });
    t.setMenu(15, [this](int row, const QString &, int opt) { mnuSubTranslateOptionsClick(row, opt); });
    t.setTexts(14, 13);
    t.setTexts(15, 13);
}

Form3::~Form3()
{
    if (PopupMenus *menus = m_host.popupMenus()) {
        // A normal close has already cleared the menus in Form_Unload; this covers a window
        // deleted without being closed.
        if (!m_unloaded)
            registerMenus(false);
        // One of this editor's menus may still be on the screen, and its rows lead to this object.
        if (menus->menu() && menus->menu()->MenuId() >= 11 && menus->menu()->MenuId() <= 15)
            menus->closeAll();
    }
    m_host.setMainWindowAvailable(true);
}

QString Form3::lang(int k) const
{
    // A language list with fewer texts gives an empty caption instead of an index beyond its end.
    return k < m_app.LangText.size() ? m_app.LangText.at(k) : QString();
}

Form3 *Form3::open(QPointer<Form3> &instance, AppState &app, OverlayHost &host)
{
    // An editor already open is only brought forward: Form_Load does not run again, so its picture
    // and overlays stay.
    if (!instance) {
        instance = new Form3(app, host);
        instance->Form_Load();   // shows itself when its picture has come
    }
    instance->raise();
    instance->activateWindow();
    return instance;
}

// Pixels per layout unit. The window is divided into a fixed number of units each way, so
// multiplying turns units into pixels and dividing turns pixels into units, whatever the window's
// size.
double Form3::unitX() const { return width() / kEditorUnitsWide; }
double Form3::unitY() const { return height() / kEditorUnitsHigh; }

// Rounds the edges and not the sizes, so neighbours meet without a gap. At 1.5 pixels per unit,
// units 1 to 2 become pixels 2 to 3 and units 2 to 3 become pixels 3 to 5: the widths differ but
// the edge is shared. A rectangle keeps at least one pixel each way.
QRect Form3::unitRect(const QRectF &u) const
{
    const int l = int(std::lround(u.left() * unitX())), t = int(std::lround(u.top() * unitY()));
    const int r = int(std::lround(u.right() * unitX())), b = int(std::lround(u.bottom() * unitY()));
    return QRect(l, t, std::max(1, r - l), std::max(1, b - t));
}

// ---- opening

void Form3::Form_Load()
{
    // Paired with the release in Form_Unload, or in the destructor when the window is deleted
    // without closing.
    m_host.setMainWindowAvailable(false);
    // A copy, so the card keeps the reception noted at the opening.
    m_reception = m_host.reception();
    m_table = LoadTranslationsFile(m_app.dataPath(QStringLiteral("Translations.txt")));
    const int column = LanguageColumn(m_app.settings.LanguageName);
    // A negative column means no column for the set language; the index then stays as it was.
    if (column >= 0)
        m_app.TextLanguageIndex = column;

    const QRect main = m_host.mainWindowFrame();
    // The size follows the main window's height: 700 gives a width of 854. The editor is centred
    // over that window, so one 1000 wide at x 100 puts it at 100 + 500 - 427 = 173.
    const int h = std::max(300, main.height());
    const int w = int(std::lround(h * 1.22));
    resize(w, h);
    move(main.left() + main.width() / 2 - w / 2, main.top());
    PlaceOnScreen(this);
    // Provisional: LayoutMenuBar replaces it with the measured height of the Overlays label.
    m_menuBarHeight = std::nearbyint(m_app.settings.GuiScale * 22.0);
    LayoutMenuBar();

    // Everything but the menu bar and the canvas starts hidden.
    m_picQSLcolors->hide();
    for (OverlayBox *b : m_boxes)
        b->hide();
    m_card->hide();
    m_textLabel->hide();
    m_picText->hide();
    m_picMenu->hide();
    m_picSubMenu->hide();
    m_lblMsg->hide();

    // Returns before the picture is decoded. The window stays hidden until showBase has the
    // picture and shows it.
    flow::Start(this, showBase(m_app.SelectedFile));
}

flow::Task<void> Form3::showBase(QString file)
{
    // The picture drawn on is the item's file whole (a video's still, a GIF's
    // first frame), decoded on a picture thread while the events run; what
    // the TX pane shows only when the file holds none.
    const QString kind = GetFileKind(file);
    const QString source = IsVideoKind(kind) ? m_app.dataPath(QStringLiteral("VideoCapture.bmp")) : file;
    const DecodedPicture decoded = co_await DecodeFileAsync(source);
    m_base = decoded.image;
    // A video or a GIF that cannot be decoded gets no substitute and leaves the base null. Closing
    // then composes and hands over nothing.
    if (m_base.isNull() && !IsVideoKind(kind) && kind != QLatin1String("gif"))
        m_base = m_host.txPanePicture();
    fitCanvas();
    show();
}

void Form3::LayoutMenuBar()
{
    const double s = m_app.settings.GuiScale;
    const QFont f = arialPt(10 * s);
    // The text is set before adjustSize, because the labels after it are placed by the measured
    // width.
    auto place = [&](QLabel *l, const QString &text, double leftUnits) {
        l->setFont(f);
        l->setText(text);
        l->adjustSize();
        l->move(int(std::lround(leftUnits * unitX())), 0);
    };
    place(m_lblBkgPic, lang(131), 10);
    // The first label starts at unit 10, so 20 leaves a gap of 10. If it is 90 pixels wide at 1.5
    // pixels per unit, it ends at unit 70 and this one starts at 80.
    place(m_lblOverlays, lang(113), m_lblBkgPic->width() / unitX() + 20);
    // Has to follow the sizing of the Overlays label. The bar, the canvas and the menu points
    // below are laid out from this height.
    m_menuBarHeight = std::nearbyint(m_lblOverlays->height() / unitY());
    // QRect's right() is the last pixel inside, so one is added to get the edge. The labels are
    // placed from left to right because each start depends on its neighbour's final geometry.
    place(m_lblUndo, lang(121), (m_lblOverlays->geometry().right() + 1) / unitX() + s * 10);
    MarkLanguageCaption(m_lblUndo, 121);
    MarkLanguageCaption(m_lblBkgPic, 131);
    MarkLanguageCaption(m_lblOverlays, 113);
    place(m_lblSave, QStringLiteral("Save image"), (m_lblUndo->geometry().right() + 1) / unitX() + s * 10);
    m_ckMsg->setFont(f);
    m_ckMsg->setGeometry(int(std::lround((m_lblSave->geometry().right() + 1) + s * 10 * unitX())), 0,
                         int(std::lround(150 * unitX())), m_lblSave->height());
    m_ckMsg->setChecked(m_app.settings.ShowHelpMessages);
    m_menuBar->setGeometry(0, 0, width(), int(std::lround(m_menuBarHeight * unitY())));
    QPalette pal = m_menuBar->palette();
    // The gradient is painted for the bar's present size and therefore made again at every layout.
    pal.setBrush(QPalette::Window, QBrush(MenuBarPicture(m_menuBar->size())));
    m_menuBar->setPalette(pal);
    // The labels are siblings of the bar and not its children, so they have to lie above it in the
    // stacking order.
    for (QWidget *l : {static_cast<QWidget *>(m_lblBkgPic), static_cast<QWidget *>(m_lblOverlays),
                       static_cast<QWidget *>(m_lblUndo), static_cast<QWidget *>(m_lblSave),
                       static_cast<QWidget *>(m_ckMsg)})
        l->raise();
}

void Form3::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_lblBkgPic->text().isEmpty())
        return; // before the opening lays it out
    // The bar comes first, because fitCanvas starts the canvas from the height it measures.
    LayoutMenuBar();
    fitCanvas();
}

void Form3::fitCanvas()
{
    // CanvasFit works in layout units, and unitRect turns the result into pixels. The items are
    // placed last, since canvasScale reads the canvas's new width.
    m_canvasUnits = CanvasFit(m_base.width(), m_base.height(), m_menuBarHeight);
    m_canvas->setGeometry(unitRect(m_canvasUnits));
    m_canvas->setPicture(m_base);
    m_canvas->show();
    placeCanvasItems();
}

// Picture pixels per canvas pixel: a picture 1600 wide on a canvas of 800 gives 2. Without a
// picture or a canvas width it is 1, so callers can divide by it.
double Form3::canvasScale() const
{
    if (m_base.isNull() || m_canvas->width() <= 0)
        return 1.0;
    return double(m_base.width()) / m_canvas->width();
}

// Overlay positions and sizes are kept in picture pixels and turned into canvas pixels here. At
// scale 2 a box at 20 is shown at 10. Resizing the window therefore changes the view but not the
// composed result.
void Form3::placeCanvasItems()
{
    const double k = canvasScale();
    auto place = [k](QWidget *w, const QRectF &u) {
        const QRectF px(u.left() / k, u.top() / k, u.width() / k, u.height() / k);
        w->setGeometry(QRect(QPoint(int(std::lround(px.left())), int(std::lround(px.top()))),
                             QSize(std::max(1, int(std::lround(px.width()))), std::max(1, int(std::lround(px.height()))))));
    };
    for (OverlayBox *b : m_boxes)
        place(b, b->units);
    place(m_card, m_card->units);
    // The text label covers the text and its shadow.
    const double offset = m_blockHeight * 0.5 * m_app.settings.OverlayShadowFactor;
    // The shadow offset is in picture pixels: a block height of 40 with a factor of 0.5 gives 40 *
    // 0.5 * 0.5 = 10, shown as 5 at scale 2.
    const QFontMetricsF fm(m_textFont);
    const QStringList lines = m_text.split(u'\n');
    // Starts at 1 so that an empty text still gives the label a width.
    double wide = 1;
    for (const QString &l : lines)
        wide = std::max(wide, fm.horizontalAdvance(l));
    const QRectF block(m_textPos / k, QSizeF(wide + 2, fm.lineSpacing() * lines.size() + 2));
    // The union holds for a shadow on either side of the text, and toAlignedRect rounds it
    // outwards so that no edge is cut off.
    const QRectF both = block.united(block.translated(offset / k, offset / k));
    m_textLabel->setGeometry(both.toAlignedRect());
    OverlayText t = scene().text;
    // The scene gives positions in picture pixels, while the label paints from its own corner.
    // With the shadow to the lower right, the text starts at (0, 0) and the shadow at the offset.
    t.textPos = m_textPos / k - both.topLeft();
    t.shadowPos = t.textPos + QPointF(offset / k, offset / k);
    m_textLabel->text = t;
    m_textLabel->update();
}

// ---- menu bar

flow::Task<QImage> Form3::pickPicture(QString videoRefusal, bool rememberFolder)
{
    const QString filter = PictureFilesFilter(m_app);
    const QString path = openFileDialog ? openFileDialog(filter, m_app.settings.LastPictureFolder)
                                        : OpenFileDialog(m_app, filter, m_app.settings.LastPictureFolder, this);
    // A cancelled dialog returns a null picture without a message. The callers take null as
    // "change nothing", because every other failure has been reported here.
    if (path.isEmpty())
        co_return QImage();
    // Remembered as soon as a file is chosen, even if that file then turns out to be a video or no
    // picture.
    if (rememberFolder)
        m_app.settings.LastPictureFolder = QFileInfo(path).absolutePath() + u'/';
    if (IsVideoKind(GetFileKind(path))) {
        m_host.info(videoRefusal);
        co_return QImage();
    }
    const DecodedPicture decoded = co_await DecodeFileAsync(path);   // whole: drawn at any size
    if (decoded.image.isNull())
        m_host.info(LanguageText(m_app, kTextNotAPicture, {QFileInfo(path).fileName()}));
    co_return decoded.image;
}

void Form3::lblBkgPic_Click()
{
    flow::Start(this, pickBackground());
}

flow::Task<void> Form3::pickBackground()
{
    // The background picture leaves LastPictureFolder as it was.
    const QImage picture = co_await pickPicture(LanguageText(m_app, kTextVideoNoBackground), false);
    if (picture.isNull())
        co_return;
    // The overlays keep their stored numbers, which now count in pixels of the new picture. With
    // another picture width they appear at another place and size once fitCanvas has placed them.
    m_base = picture;
    fitCanvas();
}

QPoint Form3::overlaysMenuPoint() const
{
    const double s = m_app.settings.GuiScale;
    return QPoint(int(std::nearbyint(m_lblOverlays->x() / unitX() - 10)), int(std::nearbyint(m_menuBarHeight * s)));
}

QPoint Form3::undoMenuPoint() const
{
    const double s = m_app.settings.GuiScale;
    return QPoint(int(std::nearbyint((m_lblUndo->x() / unitX() - 10) * s)), int(std::nearbyint(m_menuBarHeight * s)));
}

void Form3::lblOverlays_Click()
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->open(mapToGlobal(overlaysMenuPoint()), 11, 0);
}

void Form3::lblUndo_Click()
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->open(mapToGlobal(undoMenuPoint()), 12, 0);
}

void Form3::ckMsg_Click()
{
    m_app.settings.ShowHelpMessages = m_ckMsg->isChecked();
}

void Form3::lblSave_Click()
{
    const QString filter = PictureFilesFilter(m_app);
    const QString path = saveFileDialog
                             ? saveFileDialog(filter, QStringLiteral("Overlays.jpg"), m_app.settings.LastPictureFolder)
                             : SaveFileDialog(m_app, filter, QStringLiteral("Overlays.jpg"), m_app.settings.LastPictureFolder, this);
    // A cancelled dialog gives an empty path, and without a base there is nothing to compose.
    if (path.isEmpty() || m_base.isNull())
        return;
    // A copy: the working picture stays the undecorated base.
    if (!PicSave::SavePicture(ComposeOverlays(m_base, scene()), path, PicSave::Jpeg, 70))
        m_host.info(LanguageText(m_app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(path)}));
}

// ---- menus

void Form3::mnuOverlaysClick(int index)
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->closeAll();
    // The panels and submenus of an earlier choice are put away first; the row chosen opens its
    // own again.
    m_picQSLcolors->hide();
    m_picText->hide();
    m_picMenu->hide();
    m_picSubMenu->hide();
    switch (index) {
    case 0: AddLastRxOverlay(); break;
    case 1: AddMugShotOverlay(); break;
    case 2: AddPictureOverlay(); break;
    case 3: ShowTextPanel(); break;
    case 4: ShowCard(); break;
    // The card is placed at once, while the received picture joins it when its decoding has ended.
    case 5:
        ShowCard();
        AddLastRxOverlay();
        break;
    case 6: {
        bool ok = false;
        const QColor c = pickColour(colourFromValue(m_app.settings.OverlayBorderColor), &ok);
        if (!ok)
            return;
        m_app.settings.OverlayBorderColor = valueFromColour(c);
        // The border is part of a box's drawn image, so the visible boxes are drawn again. The
        // others get the new colour when they are next drawn.
        for (int k = 0; k < 3; ++k)
            if (m_boxes[k]->isVisible())
                redrawBox(k);
        break;
    }
    default: break;
    }
}

void Form3::mnuUndoClick(int index)
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->closeAll();
    // Rows 0 to 2 are the box numbers. Dropping the images as well as hiding the box means the
    // overlay has to be added afresh. Row 3 merely hides the text, whose content and position
    // stay.
    if (index >= 0 && index <= 2) {
        m_boxes[index]->hide();
        m_boxes[index]->drawn = QImage();
        m_sources[index] = QImage();
    } else if (index == 3) {
        m_textVisible = false;
        m_textLabel->hide();
    } else if (index == 4) {
        m_card->hide();
        m_card->drawn = QImage();
    }
}

// On a cancel `*ok` is false and the returned colour must not be used. A handler set in
// colorDialog replaces the dialog.
QColor Form3::pickColour(const QColor &initial, bool *ok)
{
    QColor chosen;
    if (colorDialog) {
        *ok = colorDialog(initial, &chosen);
    } else {
        chosen = QColorDialog::getColor(initial, this, QString(), QColorDialog::DontUseNativeDialog);
        *ok = chosen.isValid();
    }
    return chosen;
}

// ---- help label

void Form3::ShowHelpMessage(int kind, double x, double y)
{
    // Kinds 1 to 3 show the picture help and 4 the text help; any other number empties the label.
    m_lblMsg->setText(kind >= 1 && kind <= 3 ? pictureHelp() : kind == 4 ? textHelp() : QString());
    m_lblMsg->adjustSize();
    const double k = canvasScale();
    // The position comes in picture pixels and is divided down to canvas pixels.
    m_lblMsg->move(int(std::lround(x / k)), int(std::lround(y / k)));
    m_lblMsg->show();
}

// ---- picture overlays

void Form3::AddLastRxOverlay()
{
    flow::Start(this, addLastRx());
}

flow::Task<void> Form3::addLastRx()
{
    const QImage picture = co_await m_host.lastRxPicture();
    if (picture.isNull()) {
        m_host.info(LanguageText(m_app, kTextNoReceivedPicture));
        co_return;
    }
    addOverlay(0, picture);
    // Has to follow addOverlay, which reads this setting to decide whether the help is shown.
    if (m_app.settings.ShowHelpMessages) {
        // The picture help is shown once; the box shows that it is off now.
        m_app.settings.ShowHelpMessages = false;
        m_ckMsg->setChecked(false);
    }
}

void Form3::AddMugShotOverlay()
{
    flow::Start(this, addMugShot());
}

flow::Task<void> Form3::addMugShot()
{
    const QString path = m_app.dataPath(QStringLiteral("MugShot.jpg"));
    const DecodedPicture decoded = co_await DecodeFileAsync(QFileInfo::exists(path) ? path : QString());
    const QImage picture = decoded.image;
    if (picture.isNull()) {
        m_host.info(LanguageText(m_app, kTextNoMugShot));
        co_return;
    }
    addOverlay(1, picture);
}

void Form3::AddPictureOverlay()
{
    flow::Start(this, addPicture());
}

flow::Task<void> Form3::addPicture()
{
    const QImage picture = co_await pickPicture(LanguageText(m_app, kTextVideoNoOverlay), true);
    // Null covers a cancel, a video and an undecodable file, which pickPicture has already dealt
    // with.
    if (!picture.isNull())
        addOverlay(2, picture);
}

// A second picture of the same kind replaces the first. The picture must not be null, as its width
// is a divisor; the callers check that.
void Form3::addOverlay(int kind, const QImage &picture)
{
    m_sources[kind] = picture;
    // Height over width: 640 by 480 gives 0.75.
    m_aspect = double(picture.height()) / picture.width();
    const double k = canvasScale();
    const QSizeF px = OverlayStartSize(m_canvasUnits.width(), m_aspect);
    // The margin of 10 and the start size are meant on the canvas, so they are multiplied up to
    // picture pixels. At scale 2 the box is stored at (20, 20) and appears at (10, 10).
    m_boxes[kind]->units = QRectF(10 * k, 10 * k, px.width() * k, px.height() * k);
    redrawBox(kind);
    m_boxes[kind]->show();
    const QRectF u = m_boxes[kind]->units;
    ShowHelpMessage(1, std::nearbyint(u.right()), std::nearbyint(u.top()));
    // ShowHelpMessage shows the label regardless; the user's setting is applied here.
    m_lblMsg->setVisible(m_app.settings.ShowHelpMessages);
    // The new box goes above the other items, and the help, if shown, above the box.
    m_boxes[kind]->raise();
    if (m_lblMsg->isVisible())
        m_lblMsg->raise();
}

void Form3::redrawBox(int kind)
{
    OverlayBox *b = m_boxes[kind];
    const QSize size(std::max(1, int(std::lround(b->units.width()))), std::max(1, int(std::lround(b->units.height()))));
    // Drawn at the size the box has in the picture, so composing needs no further enlargement of a
    // canvas view. The white ground shows through where the source is transparent.
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaled from the untouched source each time, so repeated resizing does not wear the picture
    // down.
    p.drawImage(QRect(QPoint(0, 0), size), m_sources[kind]);
    p.setPen(QPen(colourFromValue(m_app.settings.OverlayBorderColor), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(OverlayBorderRect(QSizeF(size), m_app.settings.GuiScale));
    // Painting has to end before the image is handed to the box.
    p.end();
    b->drawn = drawn;
    placeCanvasItems();
    b->update();
}

void Form3::overlayMouseDown(int kind, Qt::MouseButtons buttons, QPointF at)
{
    m_lblMsg->hide();
    OverlayBox *b = m_boxes[kind];
    if (buttons == Qt::LeftButton) {
        b->raise();
        m_dragStart = QPointF(std::nearbyint(at.x()), std::nearbyint(at.y()));
    }
    // m_aspect is shared by the three boxes, so it is taken from the pressed one before a
    // right-button drag uses it. A box without width keeps the previous value.
    if (b->units.width() > 0)
        m_aspect = b->units.height() / b->units.width();
}

void Form3::overlayMouseMove(int kind, Qt::MouseButtons buttons, QPointF at)
{
    OverlayBox *b = m_boxes[kind];
    if (buttons == Qt::LeftButton) {
        // The grab point stays fixed during the drag, and the box moves by the pointer's distance
        // from it: grabbed at 5 and now at 8, it moves by 3.
        b->units.translate(at.x() - m_dragStart.x(), at.y() - m_dragStart.y());
        placeCanvasItems();
    } else if (buttons == Qt::RightButton) {
        const QSizeF size = ResizeOverlay(b->units.size(), at.x(), at.y(), m_aspect);
        // Redrawing rescales the source, so a move that leaves the size unchanged skips it.
        if (size != b->units.size()) {
            b->units.setSize(size);
            redrawBox(kind);
        }
    }
}

// ---- card

void Form3::layoutColourBar()
{
    m_picQSLcolors = new QWidget(this);
    m_picQSLcolors->setObjectName(QStringLiteral("picQSLcolors"));
    m_picQSLcolors->setAutoFillBackground(true);
    QPalette pal = m_picQSLcolors->palette();
    pal.setColor(QPalette::Window, QColor(220, 220, 220));
    m_picQSLcolors->setPalette(pal);
    auto button = [this](const QString &text, void (Form3::*slot)()) {
        auto *b = new QPushButton(text, m_picQSLcolors);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_cmdQSLbkg = button(QStringLiteral("Background color"), &Form3::cmdQSLbkg_Click);
    m_cmdQSLtxt = button(QStringLiteral("Text color"), &Form3::cmdQSLtxt_Click);
    m_cmdQSLline = button(QStringLiteral("Line color"), &Form3::cmdQSLline_Click);
    // The X closes the colour bar alone; the card stays on the picture.
    m_lblQSLx = menuLabel(m_picQSLcolors, [this] { m_picQSLcolors->hide(); }); // lblQSLx_Click
    m_lblQSLx->setText(QStringLiteral("X"));
    m_lblQSLx->setAlignment(Qt::AlignCenter);
    m_lblQSLx->setStyleSheet(QStringLiteral("color: white; background: rgb(192, 0, 0);"));
    m_picQSLcolors->hide();
    connect(m_timer1, &QTimer::timeout, m_timer1, &QTimer::stop);
}

void Form3::ShowCard()
{
    const double s = m_app.settings.GuiScale;
    m_picQSLcolors->setGeometry(unitRect(QRectF(10, m_menuBarHeight, 460, 50)));
    // The controls are laid out on a grid of 430 by 44 stretched to the bar's real size. On a bar
    // 645 pixels wide the factor is 1.5, so a button at 15 with width 140 starts at 23 and is 210
    // wide.
    const double bx = m_picQSLcolors->width() / 430.0, by = m_picQSLcolors->height() / 44.0;
    auto place = [&](QWidget *w, double l, double t, double wd, double h) {
        w->setGeometry(int(std::lround(l * bx)), int(std::lround(t * by)), int(std::lround(wd * bx)),
                       int(std::lround(h * by)));
    };
    place(m_cmdQSLbkg, 15, 9, 140, 25);
    place(m_cmdQSLtxt, 160, 9, 110, 25);
    place(m_cmdQSLline, 275, 9, 110, 25);
    place(m_lblQSLx, 392, 4, 32, 22);
    m_lblQSLx->setFont(arialPt(12 * s, true));
    for (QPushButton *b : {m_cmdQSLbkg, m_cmdQSLtxt, m_cmdQSLline}) {
        b->setFont(arialPt(10 * s));
        b->setStyleSheet(ButtonFaceStyle());
    }
    m_picQSLcolors->show();
    m_picQSLcolors->raise();
    m_lblMsg->hide();
    // Choosing the card again puts it back to its starting size and place.
    m_card->units = CardStartRect(m_base.width());
    // The card starts just below the colour bar, which would hide its top.
    const int barBottom = m_picQSLcolors->geometry().bottom() + 1 - m_canvas->y();
    // The bar and the canvas share a parent, so their positions can be subtracted. A bar ending at
    // 80 over a canvas starting at 30 covers 50 canvas pixels, and at scale 2 the card starts at
    // 100 in the picture.
    if (barBottom > 0)
        m_card->units.moveTop(barBottom * canvasScale());
    // Must precede the preview, which takes its resolution from the card widget's new width.
    placeCanvasItems();
    DrawCardPreview();
    m_card->show();
    m_timer1->start();
}

bool Form3::cardGuarded() const
{
    return m_timer1->isActive();
}

void Form3::DrawCardPreview()
{
    // References into the settings, so a default put in by ApplyCardDefaults is also what scene()
    // uses for the written card.
    qint32 &back = m_app.settings.QslBackColor, &text = m_app.settings.QslTextColor, &line = m_app.settings.QslLineColor;
    ApplyCardDefaults(back, text, line);
    // The card as it will be written: drawn as the written picture draws it,
    // over the picture beneath it, at the picture's own resolution or, on a
    // canvas that shows the picture larger, at the canvas's, then shown
    // scaled to the canvas.
    const QRectF units = m_card->units;
    // A card 400 wide in the picture and 600 on the canvas is drawn at 1.5; one shown at 300 is
    // drawn at 1 and scaled down for display.
    const double k = units.width() > 0 ? std::max(1.0, m_card->width() / units.width()) : 1.0;
    const QPoint origin(int(std::floor(units.left())), int(std::floor(units.top())));
    // The area runs between whole picture pixels plus one to spare. From 10.4 to 50.2 at scale 1
    // it starts at 10 and is 51 - 10 + 1 = 42 wide. The spare pixel is needed because rounding
    // both position and size below can reach past the right or bottom edge.
    const QSize size(std::max(1, int(std::ceil((std::ceil(units.right()) - origin.x() + 1) * k))),
                     std::max(1, int(std::ceil((std::ceil(units.bottom()) - origin.y() + 1) * k))));
    QImage drawn(size, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scale first, then shift: everything drawn afterwards can use picture coordinates, with the
    // area's corner falling on (0, 0).
    p.scale(k, k);
    p.translate(-origin);
    if (!m_base.isNull())
        p.drawImage(QPointF(0, 0), m_base);
    for (const OverlayBox *b : m_boxes) // the pictures the card lies over
        if (b->isVisibleTo(m_canvas) && !b->drawn.isNull() && !b->units.isEmpty())
            p.drawImage(b->units, b->drawn);
    DrawCard(p, units, {back, text, line},
             MakeCardTexts(m_app.settings.OwnCallsign, m_reception.senderLine, m_reception.lastTime,
                           m_app.settings.CurrentFrequency, m_reception.lastSnr),
             CardRendering::Final);
    p.end();
    // the card as the written picture places it: at whole pixels
    const QPointF at(std::nearbyint(units.left()), std::nearbyint(units.top()));
    const QSizeF whole(std::nearbyint(units.width()), std::nearbyint(units.height()));
    // The card's place within the drawn area: a left edge of 10.6 rounds to 11, and with the area
    // starting at 10 the cut begins one picture pixel in, times the scale.
    const QRectF part((at - QPointF(origin)) * k, whole * k);
    drawn = drawn.copy(part.toRect());
    m_card->drawn = drawn;
    m_card->update();
}

void Form3::cardMouseDown(Qt::MouseButtons, QPointF at)
{
    m_dragStart = QPointF(std::nearbyint(at.x()), std::nearbyint(at.y()));
}

void Form3::cardMouseMove(Qt::MouseButtons buttons, QPointF at)
{
    // The card stays put for the first second after ShowCard.
    if (m_timer1->isActive())
        return;
    if (buttons == Qt::LeftButton) {
        // A pointer left of the card counts as being on its left edge, which limits how far one
        // move can take it to the left.
        const double x = std::max(0.0, at.x());
        m_card->units.translate(x - m_dragStart.x(), at.y() - m_dragStart.y());
        placeCanvasItems();
        // The preview contains the picture beneath the card, so it has to be drawn again at each
        // new place and not just at a new size.
        DrawCardPreview();
    } else if (buttons == Qt::RightButton && at.x() > 0 && at.y() > 0) {
        m_card->units.setSize(ResizeCard(m_card->units.size(), at.x(), at.y()));
        placeCanvasItems();
        DrawCardPreview();
    }
}

// `value` points at one of the card's colours in the settings, so the choice is kept there and
// used by the preview and the written card alike.
void Form3::pickCardColour(qint32 *value)
{
    bool ok = false;
    const QColor c = pickColour(colourFromValue(*value), &ok);
    if (!ok)
        return; // cancelled: no change, no redraw
    *value = valueFromColour(c);
    DrawCardPreview();
}

void Form3::cmdQSLbkg_Click() { pickCardColour(&m_app.settings.QslBackColor); }
void Form3::cmdQSLtxt_Click() { pickCardColour(&m_app.settings.QslTextColor); }
void Form3::cmdQSLline_Click() { pickCardColour(&m_app.settings.QslLineColor); }

// ---- the scene and the closing

OverlayScene Form3::scene() const
{
    // Gathers the present state in picture pixels. Save image, the closing and the text label's
    // placing share it, so they work from the same positions.
    OverlayScene s;
    s.canvasScale = canvasScale();
    // isVisibleTo asks about the box within the canvas, so the answer does not depend on the
    // window itself being on the screen.
    for (int k = 0; k < 3; ++k)
        if (m_boxes[k]->isVisibleTo(m_canvas) && !m_boxes[k]->drawn.isNull())
            s.pictures.append({m_boxes[k]->drawn, m_boxes[k]->units});
    s.text.visible = m_textVisible;
    s.text.text = m_text;
    s.text.font = m_textFont;
    s.text.textColor = m_textColor;
    s.text.shadowColor = m_shadowColor;
    s.text.textPos = m_textPos;
    // The same offset as in placeCanvasItems, here left in picture pixels; the two must agree for
    // the view to match the result.
    const double offset = m_blockHeight * 0.5 * m_app.settings.OverlayShadowFactor;
    s.text.shadowPos = m_textPos + QPointF(offset, offset);
    s.card.visible = m_card->isVisibleTo(m_canvas);
    if (s.card.visible) {
        s.card.rect = m_card->units;
        s.card.colours = {m_app.settings.QslBackColor, m_app.settings.QslTextColor, m_app.settings.QslLineColor};
        s.card.texts = MakeCardTexts(m_app.settings.OwnCallsign, m_reception.senderLine, m_reception.lastTime,
                                     m_app.settings.CurrentFrequency, m_reception.lastSnr);
    }
    return s;
}

QString Form3::ownCallPicturePath() const
{
    return OwnCallPicturePath(m_app);
}

// The window closes even when Form_Unload reports a failure, whose message the user has then seen.
void Form3::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

bool Form3::Form_Unload()
{
    if (m_unloaded)
        return true;
    // Set before the work starts, so a further call returns at once and the picture is not handed
    // over twice. The destructor also reads it.
    m_unloaded = true;
    WaitCursor wait;
    // The main window is released before the messages and the hand-over below, which use it.
    m_host.setMainWindowAvailable(true);
    m_timer1->stop();
    registerMenus(false);

    // Written at every closing, changed or not: the file always ends as the
    // editor's 120 texts, whatever the file held before.
    if (!WriteTranslationsFile(m_app.dataPath(QStringLiteral("Translations.txt")), TranslationsText(m_table)))
        m_host.info(LanguageText(m_app, kTextTranslationsNotWritten));

    OverlayHost &host = m_host;
    // The translations above are written even without a picture, but there is nothing to hand
    // over.
    if (m_base.isNull()) {
        host.closeVideoPlayer();
        return true; // nothing to compose, save or send
    }
    const QImage composed = ComposeOverlays(m_base, scene());
    const QString path = ownCallPicturePath();
    QByteArray bytes;
    // Tested from left to right: without a path nothing is encoded, and without encoded bytes
    // nothing is written. The last two failures share one message.
    if (path.isEmpty() || !EncodePicture(composed, PicSave::Jpeg, 70, &bytes)
        || !WriteWholeFile(path, bytes)) {
        host.info(path.isEmpty() ? LanguageText(m_app, kTextNoOwnCallsign)
                                 : LanguageText(m_app, kTextTxPictureNotWritten, {QDir::toNativeSeparators(path)}));
        host.closeVideoPlayer();
        return false;
    }
    // The file has to be complete by now, because the hand-over uploads it from disk.
    host.handOver(path, composed);
    host.closeVideoPlayer();
    return true;
}

} // namespace imageprep
