/*
 * Runs the gallery of CQ and 73 picture slots, the editor that draws a new picture for a slot, and
 * the making and uploading of the station picture. The slot menu leads from the gallery to the
 * editor; each change there redraws the canvas, and finishing saves it into the remembered slot
 * and shows the gallery again. Decoding, drawing and saving run as coroutines, so the page is
 * fetched again after a wait before it is used. Turn counters, one per slot and one for the
 * canvas, let a late result recognise that a newer request has replaced it.
 */
#include "cqgallery.h"
#include "services/language.h"

#include "cqpictures.h"
#include "mainwindow/cq73page.h"
#include "mainwindow/mainlayout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/skins.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/dialogs.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/picturework.h"
#include "services/rowfit.h"
#include "services/sharedserver.h"
#include "services/stationpicture.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"
#include "widgets/viewer.h"
#include "widgets/windowstyle.h"

#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace panes {

namespace {
constexpr int kSlotMenu = 17;
constexpr double kGalleryW = 689, kGalleryH = 562;
// takeBackground compares the current caption with this text to decide which of the two background
// files it writes.
const QString kCQCaption = QStringLiteral("CQ Talvo");

// A cancelled dialog returns an invalid colour, which the click handlers take as "change nothing".
QColor colourDialog(const QColor &start, QWidget *owner)
{
    return QColorDialog::getColor(start, owner, QString(), QColorDialog::DontUseNativeDialog);
}

// Bold and italic are read as the starting choice and written back after OK alone. A cancelled
// dialog returns an empty name and leaves both flags as they were.
QString fontDialog(const QString &face, bool *bold, bool *italic, QWidget *owner)
{
    QFont start(face.left(31));
    start.setPointSize(12);
    start.setBold(*bold);
    start.setItalic(*italic);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start, owner, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return QString();
    *bold = f.weight() > QFont::Normal;
    *italic = f.italic();
    return f.family();
}

// A caption too wide for its button breaks at its first blank.
QString fittedCaption(const QString &caption, const QFont &font, int width)
{
    if (caption.contains(QLatin1Char('\n')) || QFontMetrics(font).horizontalAdvance(caption) <= width)
        return caption;
    QString two = caption;
    const int blank = two.indexOf(QLatin1Char(' '));
    // Without a blank, or with the first one at the very start, the caption stays on one line even
    // if it is too wide.
    if (blank > 0)
        two[blank] = QLatin1Char('\n');
    return two;
}

// The editor's strip, left to right: background colour, image, font, text
// colour, (the caption effect options), shadow colour, done.
constexpr int kStripX[] = {20, 140, 220, 290, 520, 620}, kStripW[] = {110, 70, 60, 60, 75, 65};

// The editor's strip: its buttons and the caption effect options at their
// designed places, grown where a caption needs more room (pushing the ones
// after it along), and the strip grown to hold them.
void placeOptionStrip(Cq73Page *p)
{
    // The order must match kStripX and kStripW, since the same index picks the button and its
    // designed place.
    SkinButton *const buttons[] = {&p->bkColorButton, &p->imageButton, &p->fontButton,
                                   &p->fcolorButton, &p->shColorButton, &p->doneButton};
    QVector<QRect> designed;
    QVector<QSize> need;
    int optionW = 100, optionH = 20;
    // The three options stand below each other in equal cells, so the widest and the tallest of
    // them set the size for all.
    for (QRadioButton *o : p->optText) {
        optionW = std::max(optionW, o->sizeHint().width());
        optionH = std::max(optionH, o->sizeHint().height());
    }
    for (int i = 0; i < 6; ++i) {
        // This puts a seventh place into a row of six buttons: places 0 to 3 are buttons, 4 is the
        // option group, and 5 and 6 are the shadow colour and done buttons.
        if (i == 4) { // the options lie between the text's and the shadow's colour
            designed << QRect(360, 3, 100, 60);
            need << QSize(optionW, 3 * optionH);
        }
        const UniButton *cmd = buttons[i]->cmd;
        const QFontMetrics fm(cmd->font());
        const QStringList lines = cmd->text().split(QLatin1Char('\n'));
        // A caption may already be broken into lines. The widest line sets the needed width and
        // the number of lines the height, with 8 and 4 pixels added as margin.
        int widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        designed << QRect(kStripX[i], 12, kStripW[i], 40);
        need << (cmd->text().isEmpty() ? QSize() : QSize(widest + 8, fm.height() * int(lines.size()) + 4));
    }
    const QSize area = p->size();
    const QVector<QRect> row = FitRow(designed, need, area.width() - 1);
    int bottom = 0;
    for (const QRect &r : row)
        bottom = std::max(bottom, r.bottom() + 1);
    // The strip is at least 65 pixels high. If the lowest place ends at 63, as the option group
    // does by design (3 + 60), the height becomes 63 + 13 = 76. The strip hangs from the page's
    // lower edge, so extra height grows upwards.
    const int height = std::max(65, bottom + 13);
    p->picOptions->setGeometry(0, area.height() - height, area.width(), height);
    // Buttons have their own counter k because the option group takes place 4 without using up a
    // button: place 5 goes to button 4 and place 6 to button 5.
    for (int i = 0, k = 0; i < int(row.size()); ++i) {
        if (i == 4) {
            for (int j = 0; j < 3; ++j)
                p->optText[j]->setGeometry(row[i].x(), row[i].y() + optionH * j, row[i].width(), optionH);
            continue;
        }
        buttons[k++]->setGeometry(row[i]);
    }
}

void setImage(QLabel *label, const QImage &img)
{
    if (img.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(img));
}
} // namespace

// The per-slot lists hold 17 entries so that slots 1 to 16 index them directly; entry 0 stands for
// no slot. The dialogs are set up as replaceable functions, and the handlers treat an unset one
// like a cancelled dialog. Without a page nothing is connected and the slot menu is not
// registered.
CQGallery::CQGallery(AppState &app, MainWindow &window, ServerItem &server)
    : m_app(app), m_window(window), m_windowAlive(&window), m_server(server), m_tags(17), m_slotTurn(17, 0)
{
    pickColour = [this](const QColor &start) { return colourDialog(start, &m_window); };
    pickFont = [this](const QString &face, bool *bold, bool *italic) {
        return fontDialog(face, bold, italic, &m_window);
    };
    openFile = [this](const QString &filter, const QString &folder) {
        return OpenFileDialog(m_app, filter, folder, &m_window);
    };

    Cq73Page *p = page();
    if (!p)
        return;
    connect(p->bkColorButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdBkColor_Click);
    connect(p->fcolorButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdFcolor_Click);
    connect(p->shColorButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdShColor_Click);
    connect(p->fontButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdFont_Click);
    connect(p->imageButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdImage_Click);
    connect(p->doneButton.cmd, &QPushButton::clicked, this, &CQGallery::cmdDone_Click);
    for (int i = 0; i < 3; ++i)
        connect(p->optText[i], &QRadioButton::clicked, this, [this, i] { optText_Click(i); });
    m_canvasView = new QLabel(p->picText);
    // The canvas pixmap is stretched to the label, so its size in pixels need not equal the
    // label's.
    m_canvasView->setScaledContents(true);

    // The row numbers follow the order of the texts that imgCQ73_MouseDown puts into this menu;
    // change both together. Creating a picture ignores its argument, because the slot to save into
    // is already kept in CQMenuSlot.
    window.popupMenus()->tables().setMenu(kSlotMenu, [this](int row, const QString &, int slot) {
        switch (row) {
        case 0:
            mnuSelToTXClick(slot);
            break;
        case 1:
            mnuCreateNewCQClick(row);
            break;
        case 2:
            mnuDeleteCQ73Click(slot);
            break;
        default:
            break;
        }
    });
}

CQGallery::~CQGallery()
{
    // The window may have gone first (it owns the menus then).
    if (m_windowAlive && m_window.popupMenus())
        m_window.popupMenus()->tables().clear(kSlotMenu);
}

// Returns null once the window has gone. A pointer taken before a co_await may be stale after it,
// so the coroutines call this again when they resume.
Cq73Page *CQGallery::page() const { return m_windowAlive ? m_window.panes().cq73 : nullptr; }

QString CQGallery::lang(int k) const { return m_app.LangText.value(k); }

// Collects the caption's look from the settings as a value, which the drawing thread can use
// without touching the settings. An empty font name keeps the default face of CQStyle, and a
// stored effect outside 0 to 2 is pulled to the nearest end.
CQStyle CQGallery::style() const
{
    const SettingsRecord &s = m_app.settings;
    CQStyle st;
    if (!s.CQFontName.isEmpty())
        st.face = s.CQFontName.left(31);
    st.bold = s.CQFontBold;
    st.italic = s.CQFontItalic;
    st.text = colourFromValue(s.CQTextColor);
    st.shadow = colourFromValue(s.CQShadowColor);
    st.effect = std::clamp<int>(s.CQTextEffect, 0, 2);
    return st;
}

bool CQGallery::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (Cq73Page *p = page()) {
            // The cast serves just to look the object up in the list. An object that is not a slot
            // gives -1 and, like index 0, goes on to the base class; a press on a slot is consumed
            // whichever button made it.
            const int slot = p->imgCQ73.indexOf(static_cast<QLabel *>(watched));
            if (slot >= 1) {
                imgCQ73_MouseDown(slot, static_cast<QMouseEvent *>(event)->button());
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- gallery

flow::Task<void> CQGallery::placeSlotPicture(int slot, QString path)
{
    Cq73Page *p = page();
    QLabel *img = p ? p->imgCQ73.value(slot) : nullptr;
    if (!img)
        co_return;
    const Running running(this);
    // Takes a new number for this slot. If a second request raises the counter from 5 to 6 during
    // the decode, the first one finds 5 != 6 on its return and leaves the label alone.
    const quint64 turn = ++m_slotTurn[slot];
    // A slot whose file does not decode still names it.
    m_tags[slot] = path;
    // Fitted into the slot, on a picture thread.
    const QRectF frame = CQSlotFrame(slot);
    // The target size is the slot's frame scaled from the designed 689 x 562 gallery to the
    // present one, then multiplied by the pixel ratio so that the picture is sharp on a
    // high-density screen.
    const QSize box = mainlayout::unitRect(frame.x(), frame.y(), frame.width(), frame.height(),
                                           p->picCQ73->size(), kGalleryW, kGalleryH).size()
                      * img->devicePixelRatioF();
    const DecodedPicture decoded = co_await DecodeFileAsync(path, box);
    // A slot emptied or asked for another picture meanwhile keeps that.
    p = page();
    if (!p || turn != m_slotTurn[slot] || !(img = p->imgCQ73.value(slot)))
        co_return;
    const QSize px = p->picCQ73->size();
    // The fit uses the size of the whole picture, not that of the reduced decode, to keep the
    // proportions exact. An empty fit falls back to the full frame.
    const QRectF fit = CQSlotFit(decoded.fullSize.width(), decoded.fullSize.height(), frame);
    const QRectF r = fit.isEmpty() ? frame : fit;
    img->setGeometry(mainlayout::unitRect(r.x(), r.y(), r.width(), r.height(), px, kGalleryW, kGalleryH));
    setImage(img, decoded.image);
    // The label has just changed its geometry, so the marker has to follow if it stands on this
    // slot.
    const int selected = m_app.cqMode() ? m_app.settings.SelectedCQSlot : m_app.settings.Selected73Slot;
    if (std::clamp(selected, 1, 16) == slot)
        moveMarker();
}

// The marker copies the geometry of the selected slot's label, so this has to run again after that
// label is moved. Each gallery has its own stored selection; one outside 1 to 16, such as 0, marks
// the nearest valid slot.
void CQGallery::moveMarker()
{
    Cq73Page *p = page();
    const int selected = m_app.cqMode() ? m_app.settings.SelectedCQSlot : m_app.settings.Selected73Slot;
    const int slot = std::clamp(selected, 1, 16);
    if (QLabel *img = p->imgCQ73.value(slot)) {
        p->shpSelect->setGeometry(img->geometry());
        p->shpSelect->show();
        p->shpSelect->raise();
    }
}

// Shows the CQ gallery for index 0 and the 73 gallery for any other. The slots are first emptied
// and put back to their full frames, then the mode is switched, and then the files of the new mode
// are loaded.
void CQGallery::cmdCQs_Click(int index)
{
    Cq73Page *p = page();
    if (!p)
        return;
    p->showSlots();
    for (QLabel *img : p->imgCQ73)
        if (img) {
            img->hide();
            // Installing the same filter again on a later call does not add a second one, so a
            // press is still handled once.
            img->installEventFilter(this);
        }
    const QSize px = p->picCQ73->size();
    for (int n = 1; n <= kCQSlots && n < p->imgCQ73.size(); ++n) {
        ++m_slotTurn[n]; // a picture still on its way belongs to the gallery shown before
        const QRectF f = CQSlotFrame(n);
        const QRect r = mainlayout::unitRect(f.x(), f.y(), f.width(), f.height(), px, kGalleryW, kGalleryH);
        if (p->shpCQ73.value(n))
            p->shpCQ73[n]->setGeometry(r);
        p->imgCQ73[n]->setGeometry(r);
        p->imgCQ73[n]->clear();
        p->imgCQ73[n]->raise();
        m_tags[n].clear();
    }
    setBackground(p->picCQ73, QColor(64, 64, 64));
    p->picCQ73->show();
    p->picText->hide();
    p->picOptions->hide();
    // The mode must be set before the tabs are measured, the slot paths built and the marker
    // placed, since all three read it.
    m_app.setCqMode(index == 0);
    const CQTabs tabs = CQTabGeometry(m_app.cqMode(), m_app.settings.GuiScale);
    const QRectF rects[2] = {tabs.cq, tabs.seventyThree};
    const double points[2] = {tabs.cqPoints, tabs.seventyThreePoints};
    for (int i = 0; i < 2; ++i) {
        p->cqsButtons[i].setGeometry(
            mainlayout::unitRect(rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height(), px, kGalleryW, kGalleryH));
        QFont f = p->cqsButtons[i].cmd->font();
        f.setPointSizeF(points[i]);
        p->cqsButtons[i].cmd->setFont(f);
        p->cqsButtons[i].holder->raise();
    }
    for (int n = 1; n <= kCQSlots && n < p->imgCQ73.size(); ++n) {
        const QString path = CQSlotPath(m_app.DataFolder, m_app.cqMode(), n);
        // A slot without a file keeps the empty name set above, and a left click on it then opens
        // nothing.
        if (QFileInfo(path).isFile())
            flow::Start(this, placeSlotPicture(n, path));
    }
    // At this point the marker takes the slot's full frame; placeSlotPicture moves it again when
    // the selected picture has been fitted.
    moveMarker();
    for (int n = 1; n < p->imgCQ73.size(); ++n)
        if (p->imgCQ73[n])
            p->imgCQ73[n]->show();
    p->shpSelect->raise();
}

void CQGallery::imgCQ73_MouseDown(int index, Qt::MouseButton button)
{
    m_window.popupMenus()->closeAll();
    if (button == Qt::LeftButton) {
        // An empty slot opens nothing.
        if (m_tags.value(index).isEmpty())
            return;
        m_app.SelectedFile = m_tags.value(index);
        ViewerHooks hooks;
        hooks.mainWindow = &m_window;
        hooks.tooltip = m_window.tooltip();
        // A slot holds a JPEG this program wrote: the viewer reads it as it
        // is, with no conversion.
        PictureViewer::open(m_app, hooks);
    } else if (button == Qt::RightButton) {
        // Remembered beyond the menu's life: cmdDone_Click saves the edited picture into this
        // slot.
        CQMenuSlot = index;
        QStringList &items = m_app.MenuItems[kSlotMenu];
        // The texts are built anew for each opening because the second one depends on the gallery
        // shown. Their order must stay that of the rows handled in the constructor.
        items = {lang(176), m_app.cqMode() ? lang(174) : lang(175), QString(lang(64)).remove(QLatin1Char('='))};
        m_window.popupMenus()->open(QCursor::pos(), kSlotMenu, index);
    }
}

// Chooses which picture of the current gallery is sent. The other gallery keeps its own selection.
void CQGallery::mnuSelToTXClick(int slot)
{
    if (slot < 1 || slot > kCQSlots)
        return;
    if (m_app.cqMode())
        m_app.settings.SelectedCQSlot = qint16(slot);
    else
        m_app.settings.Selected73Slot = qint16(slot);
    m_app.setCqMode(m_app.cqMode()); // the caption follows the gallery
    moveMarker();
}

void CQGallery::mnuDeleteCQ73Click(int slot)
{
    Cq73Page *p = page();
    if (!p || slot < 1 || slot >= p->imgCQ73.size())
        return;
    // Mode and path are taken before the file is moved, because the gallery may change while a
    // question is open. A slot whose file is already missing skips the move and is simply emptied.
    const bool cqMode = m_app.cqMode();
    const QString path = CQSlotPath(m_app.DataFolder, cqMode, slot);
    if (QFileInfo::exists(path))
        m_window.MoveToRecycleBin(path, false);
    // The slot empties only when its file has gone: a "No" leaves it as it
    // was, and so does a question answered after the other gallery was shown.
    if (QFileInfo::exists(path) || m_app.cqMode() != cqMode)
        return;
    p->imgCQ73[slot]->clear();
    m_tags[slot].clear();
    ++m_slotTurn[slot]; // a picture still on its way stays out
}

// Opens the editor on a plain grey canvas. Fonts and captions have to be set before the strip is
// laid out, because the layout measures them.
void CQGallery::mnuCreateNewCQClick(int)
{
    Cq73Page *p = page();
    if (!p)
        return;
    p->picCQ73->hide();
    m_canvasColour = QColor(128, 128, 128);
    const double s = m_app.settings.GuiScale;
    struct Place {
        SkinButton *b;
        QString caption;
    };
    // The order must match kStripW, whose entry gives the width each caption has to fit. An entry
    // with an empty caption leaves the button's text as it is.
    const Place places[] = {
        {&p->bkColorButton, QStringLiteral("Background\ncolor")},
        {&p->imageButton, QStringLiteral("Select\nimage")},
        {&p->fontButton, QString()},
        {&p->fcolorButton, QStringLiteral("Text\ncolor")},
        {&p->shColorButton, lang(177).isEmpty() ? QStringLiteral("Shadow color") : lang(177)},
        {&p->doneButton, QString()},
    };
    for (QRadioButton *o : p->optText) { // the text effects grow with the strip
        QFont f = o->font();
        f.setPointSizeF(9.0 * s);
        o->setFont(f);
    }
    for (int i = 0; i < 6; ++i) {
        const Place &pl = places[i];
        QFont f = pl.b->cmd->font();
        f.setPointSizeF(10.0 * s);
        pl.b->cmd->setFont(f);
        if (!pl.caption.isEmpty())
            pl.b->cmd->setText(fittedCaption(pl.caption, f, kStripW[i] - 6));
    }
    // Runs after the new fonts and captions are in place; measured earlier, the strip would be
    // laid out for the old ones.
    placeOptionStrip(p);
    const int effect = std::clamp<int>(m_app.settings.CQTextEffect, 0, 2);
    p->optText[effect]->setChecked(true);
    // Effect 2 takes no shadow colour, so its button is switched off here just as in
    // optText_Click.
    p->shColorButton.cmd->setEnabled(effect != 2);
    p->picOptions->show();
    p->picOptions->raise();
    RenderCQPictureOnColour(m_app.cqCaption());
}

// ---------------------------------------------------------------- editor

void CQGallery::showCanvas()
{
    Cq73Page *p = page();
    if (!p || !m_canvasView)
        return;
    m_canvasView->setGeometry(p->picText->rect());
    m_canvasView->setPixmap(QPixmap::fromImage(m_canvas));
    p->picText->show();
    // The canvas area has just been shown and may cover the strip, so the strip is brought back to
    // the front.
    p->picOptions->raise();
}

// Redraws with the chosen background image, or on the plain colour when none has been chosen. The
// canvas takes its shape from the image in the first case and from the page in the second.
void CQGallery::RenderCQPicture(const QString &caption)
{
    Cq73Page *p = page();
    if (!p)
        return;
    const QSize area = p->size();
    if (!CQBackgroundChosen)
        m_holder = QImage();
    const int w = CQBackgroundChosen ? m_holder.width() : area.width();
    const int h = CQBackgroundChosen ? m_holder.height() : area.height();
    const QRect r = CQCanvasRect(w, h, QSizeF(area)).toRect();
    p->picText->setGeometry(r);
    renderCanvas(r.size(), m_holder, caption);
}

// Redraws over the whole page with a null background, leaving the image held in m_holder
// untouched.
void CQGallery::RenderCQPictureOnColour(const QString &caption)
{
    Cq73Page *p = page();
    if (!p)
        return;
    p->picText->setGeometry(QRect(QPoint(0, 0), p->size()));
    renderCanvas(p->size(), QImage(), caption);
}

void CQGallery::renderCanvas(QSize size, const QImage &background, const QString &caption)
{
    // The caption's large glyphs take tens of milliseconds to draw the first
    // time: the canvas is drawn on a picture thread. The holder may change
    // meanwhile: the drawing has its own copy.
    flow::Start(this, drawCanvas(size, background, caption, ++m_canvasTurn));
}

flow::Task<void> CQGallery::drawCanvas(QSize size, QImage background, QString caption, quint64 turn)
{
    const Running running(this);
    QImage canvas;
    // Colour, callsign and style are copied before the wait, so the picture thread reads values of
    // this coroutine and not members that a click may change meanwhile. The coroutine stays
    // suspended while the work runs, which keeps the captured references valid.
    const QColor colour = m_canvasColour;
    const QString callsign = m_app.settings.OwnCallsign;
    const CQStyle st = style();
    co_await RunPictureWork([&] { canvas = RenderCQCanvas(size, background, colour, caption, callsign, st); });
    // A drawing asked for since is the one shown.
    if (turn != m_canvasTurn)
        co_return;
    // The finished canvas is kept because cmdDone_Click saves this very image.
    m_canvas = canvas;
    showCanvas();
}

// An invalid colour, from a cancelled dialog or an unset picker, changes nothing. The new colour
// goes into the settings first, since the redraw reads it back through style().
void CQGallery::cmdFcolor_Click()
{
    const QColor c = pickColour ? pickColour(colourFromValue(m_app.settings.CQTextColor)) : QColor();
    if (!c.isValid())
        return;
    m_app.settings.CQTextColor = valueFromColour(c);
    RenderCQPicture(m_app.cqCaption());
}

void CQGallery::cmdShColor_Click()
{
    const QColor c = pickColour ? pickColour(colourFromValue(m_app.settings.CQShadowColor)) : QColor();
    if (!c.isValid())
        return;
    m_app.settings.CQShadowColor = valueFromColour(c);
    RenderCQPicture(m_app.cqCaption());
}

void CQGallery::cmdBkColor_Click()
{
    const QColor c = pickColour ? pickColour(m_canvasColour) : QColor();
    if (!c.isValid())
        return;
    // The canvas colour lives in this member and not in the settings; opening the editor sets it
    // back to grey.
    m_canvasColour = c;
    RenderCQPictureOnColour(m_app.cqCaption());
}

// Stores the effect and adapts the shadow button: effects 0 and 1 each have their own caption for
// it, while effect 2 disables it and leaves the caption alone.
void CQGallery::optText_Click(int index)
{
    Cq73Page *p = page();
    if (!p || index < 0 || index > 2)
        return;
    m_app.settings.CQTextEffect = qint16(index);
    if (index == 2) {
        p->shColorButton.cmd->setEnabled(false);
    } else {
        p->shColorButton.cmd->setText(fittedCaption(lang(index == 0 ? 177 : 178), p->shColorButton.cmd->font(),
                                                    kStripW[4] - 6));
        p->shColorButton.cmd->setEnabled(true);
        // The new caption may be wider or take two lines, so the strip is measured and laid out
        // again.
        placeOptionStrip(p);
    }
    RenderCQPicture(m_app.cqCaption());
}

void CQGallery::cmdFont_Click()
{
    // The dialog works on local copies, and the settings change after a font has been chosen.
    bool bold = m_app.settings.CQFontBold, italic = m_app.settings.CQFontItalic;
    const QString face = pickFont ? pickFont(m_app.settings.CQFontName, &bold, &italic) : QString();
    if (face.isEmpty())
        return;
    m_app.settings.CQFontName = face;
    m_app.settings.CQFontBold = bold;
    m_app.settings.CQFontItalic = italic;
    RenderCQPicture(m_app.cqCaption());
}

void CQGallery::cmdImage_Click()
{
    // One background is taken at a time: a second would write the same kind of file and compete
    // for m_holder.
    if (m_takingBackground)
        return;
    const QString path = openFile ? openFile(PictureFilesFilter(m_app),
                                             m_app.settings.LastCQImageFolder)
                                  : QString();
    if (path.isEmpty())
        return;
    m_app.settings.LastCQImageFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    flow::Start(this, takeBackground(path));
}

// Turns the picked file into the editor's background. The target name is fixed before the wait, so
// showing the other gallery meanwhile does not redirect the file.
flow::Task<void> CQGallery::takeBackground(QString path)
{
    const Running running(this);
    Cq73Page *p = page();
    // Decoded whole and saved as the background file on a picture thread;
    // the editor keeps a copy fitted into its page.
    const QString target =
        m_app.dataPath(m_app.cqCaption() == kCQCaption ? QStringLiteral("CQ.jpg") : QStringLiteral("73s.jpg"));
    // The fitted copy is sized in device pixels of the page, or to 1600 x 1200 if there is no page
    // at this moment.
    const QSize box = p ? p->size() * p->devicePixelRatioF() : QSize(1600, 1200);
    PictureRequest request;
    request.path = path;
    m_takingBackground = true;
    if (p)
        p->imageButton.cmd->setEnabled(false);
    const StoredPicture stored = co_await DecodeAndSaveAsync(request, target, box);
    // The flag and the button are restored before the result is looked at, so that a failed
    // picture does not block the next choice.
    m_takingBackground = false;
    if ((p = page()))
        p->imageButton.cmd->setEnabled(true);
    // A picture that cannot be read changes nothing: the background files
    // and the choice stay as they were.
    if (!stored.decoded()) {
        m_app.info(LanguageText(m_app, kTextNotAPicture, {QFileInfo(path).fileName()}));
        co_return;
    }
    if (!stored.saved) {
        m_app.info(LanguageText(m_app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(target)}));
        co_return;
    }
    // Image and flag must both be set before the redraw: without the flag RenderCQPicture would
    // clear m_holder, and with it the canvas takes its size from the image.
    m_holder = stored.fitted;
    CQBackgroundChosen = true;
    RenderCQPicture(m_app.cqCaption());
}

// Saves the canvas into the slot whose menu opened the editor. The slot number is clamped, so a
// value of 0 saves into slot 1. The folder is created first because it may not exist yet.
void CQGallery::cmdDone_Click()
{
    Cq73Page *p = page();
    if (!p || m_savingSlot)
        return;
    const int slot = std::clamp(CQMenuSlot, 1, kCQSlots);
    const QString path = CQSlotPath(m_app.DataFolder, m_app.cqMode(), slot);
    QDir().mkpath(QFileInfo(path).absolutePath());
    flow::Start(this, saveSlot(slot, path, m_canvas));
}

// Writes the canvas as a JPEG of quality 100. The image is passed by value, so a redraw that
// replaces m_canvas during the save does not change what is written.
flow::Task<void> CQGallery::saveSlot(int slot, QString path, QImage canvas)
{
    const Running running(this);
    m_savingSlot = true;
    if (Cq73Page *p = page())
        p->doneButton.cmd->setEnabled(false);
    const bool saved = co_await SavePictureAsync(canvas, path, PicSave::Jpeg, 100);
    m_savingSlot = false;
    // The page is looked up again after the wait. The busy flag is cleared before this test, so it
    // does not stay set when the page has gone.
    Cq73Page *p = page();
    if (!p)
        co_return;
    p->doneButton.cmd->setEnabled(true);
    if (!saved)
        m_app.info(LanguageText(m_app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(path)}));
    else if (QFileInfo(path).isFile())
        flow::Start(this, placeSlotPicture(slot, path));
    // The gallery comes back whether or not the save succeeded; the message above tells of a
    // failure.
    p->picText->hide();
    p->picOptions->hide();
    p->picCQ73->show();
}

// ---------------------------------------------------------------- station picture

void CQGallery::BuildStationIdPicture() { flow::Start(this, stationPicture()); }

// Builds the station picture over the CQ background, saves it, uploads it and offers it for
// sending. The checks run before anything is marked as being prepared, and each early co_return
// ends that mark through the destructor of preparing.
flow::Task<void> CQGallery::stationPicture()
{
    // Nothing to build or upload for a station without its settings.
    if (!OwnStationSettingsComplete(m_app.settings))
        co_return;
    const QString path = OwnCallPicturePath(m_app);
    // One item is prepared at a time: another one's upload is never
    // overtaken by this one.
    if (path.isEmpty() || !page() || m_app.itemBusy())
        co_return;
    const Running running(this);
    // From the background's decode to the upload's end, the station picture
    // is the item being prepared: no load, drop or Transmit comes between.
    const PreparingItem preparing(m_app);
    Cq73Page *p = page();
    const DecodedPicture background = co_await DecodeFileAsync(m_app.dataPath(QStringLiteral("CQ.jpg")), p->size());
    if (!(p = page()))
        co_return;
    // Drawn, encoded and written on a picture thread.
    const QSizeF area(p->size());
    // Callsign, name and style are copied here so that the work on the picture thread does not
    // read the settings.
    const QString callsign = m_app.settings.OwnCallsign;
    const QString name = m_app.settings.OperatorName;
    const CQStyle st = style();
    bool saved = false;
    // The work writes saved by reference; it is read after the wait, when the thread has finished
    // with it.
    co_await RunPictureWork([&] {
        const QImage picture = RenderStationPicture(background.image, area, callsign, name, st);
        saved = PicSave::SavePicture(picture, path, PicSave::Jpeg, 100);
    });
    if (!saved) {
        m_app.info(LanguageText(m_app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(path)}));
        co_return;
    }
    co_await m_server.upload(m_app, path);
    // The upload's outcome is read from the application state. On success Transmit is enabled, if
    // the window still exists; an item already chosen for sending is not replaced.
    if (!m_app.uploadFailed()) {
        if (TxFrame *tx = m_windowAlive ? m_window.panes().txFrame : nullptr)
            tx->setTxEnabled(true);
        // With nothing else chosen yet, the station picture is what Tx sends.
        if (m_app.txItemPath().isEmpty()) {
            m_app.setTxItemPath(path);
            m_app.setTxItemName(QFileInfo(path).fileName());
        }
    } else {
        // The failure is reported here, so the flag is reset and does not count against a later
        // upload.
        m_app.setUploadFailed(false);
        m_app.info(lang(94) + QStringLiteral("\r\n") + lang(95));
    }
}

} // namespace panes
