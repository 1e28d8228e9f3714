// The overlay editor's text: the text panel, the text with its shadow on the
// canvas, the font and colour dialogs, and the saved-text list with its six
// languages and menus 13 to 15.
#include "overlayeditor.h"
#include "services/language.h"

#include "overlayart.h"
#include "overlayhost.h"
#include "overlaywidgets.h"
#include "mainwindow/skins.h"
#include "services/appstate.h"
#include "services/clipboard.h"
#include "services/fontunits.h"
#include "widgets/popupmenu.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFontDialog>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>
#include <cmath>

namespace imageprep {

// The web translator's start page; the text travels by the clipboard.
const char *const TranslatorAddress = "https://translate.google.com/";

namespace {
QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    // Qt refuses a point size of zero or less, so a very small GuiScale ends at 1 point.
    f.setPointSizeF(std::max(1.0, points));
    f.setBold(bold);
    return f;
}

// The text entry: a right press opens menu 13, a left drag that leaves the
// box carries the whole text towards the saved-text list.
class TextEntryFilter : public QObject {
public:
    // The filter is a child of the edit and is deleted with it, so m_edit stays valid for as long
    // as events arrive.
    TextEntryFilter(Form3 *form, QPlainTextEdit *edit) : QObject(edit), m_form(form), m_edit(edit) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(e);
            if (m->button() == Qt::RightButton) {
                if (m_form->popupMenusFor())
                    m_form->popupMenusFor()->open(m->globalPosition().toPoint(), 13, 0);
                // The press is consumed here, even when the host has no menus, so the edit does
                // not act on it as well.
                return true;
            }
        } else if (e->type() == QEvent::MouseMove) {
            auto *m = static_cast<QMouseEvent *>(e);
            // The filter sits on the viewport, so positions are in viewport coordinates. While the
            // left button is held the viewport keeps receiving moves from outside its own
            // rectangle, which is how leaving the box is noticed.
            if ((m->buttons() & Qt::LeftButton) && !m_edit->viewport()->rect().contains(m->position().toPoint())
                && !m_edit->toPlainText().isEmpty()) {
                // Qt disposes of the drag after exec, and the drag owns its mime data, so neither
                // is deleted here. A drop on a saved-text row arrives through
                // SavedTextRow::dropEvent and ends in dropOnRow.
                auto *drag = new QDrag(m_edit);
                auto *mime = new QMimeData;
                mime->setText(m_edit->toPlainText());
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
        return false;
    }

private:
    Form3 *m_form;
    QPlainTextEdit *m_edit;
};
} // namespace

PopupMenus *Form3::popupMenusFor() const
{
    return m_host.popupMenus();
}

// ---- the text panel

void Form3::layoutTextPanel()
{
    // The widgets are created here without geometry. ShowTextPanel gives them their places, fonts
    // and arrow pictures from the current window units and GuiScale.
    m_picText = new QWidget(this);
    m_picText->setAutoFillBackground(true);
    txtText = new QPlainTextEdit(m_picText);
    txtText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A plain text edit receives its mouse events on the viewport, so a filter on the edit itself
    // would miss them.
    txtText->viewport()->installEventFilter(new TextEntryFilter(this, txtText));
    // This also fires when code changes the entry, so a paste or clear from menu 13 and a text
    // picked in languagePicked reach the canvas by this route without a call of their own.
    connect(txtText, &QPlainTextEdit::textChanged, this, [this] {
        // txtText_Change
        setOverlayText(txtText->toPlainText());
        showText(true);
    });
    m_lblEnter = new QLabel(QStringLiteral("Enter text"), m_picText);
    m_lblDrag = new QLabel(QStringLiteral("Drag text down"), m_picText);
    m_lblDrag->setAlignment(Qt::AlignCenter);
    m_imgUp = new QLabel(m_picText);
    m_imgDn = new QLabel(m_picText);
    auto button = [this](const QString &text, void (Form3::*slot)()) {
        auto *b = new QPushButton(text, m_picText);
        b->setStyleSheet(ButtonFaceStyle());
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_cmdTranslate = button(QStringLiteral("Save and translate text"), &Form3::cmdTranslate_Click);
    m_cmdFont = button(QStringLiteral("Font"), &Form3::cmdFont_Click);
    m_cmdFcolor = button(QStringLiteral("Text color"), &Form3::cmdFcolor_Click);
    m_cmdShColor = button(QStringLiteral("Shadow color"), &Form3::cmdShColor_Click);
    sliShadow = new QSlider(Qt::Horizontal, m_picText);
    // Slider steps are hundredths of the shadow factor: -20 to 20 stands for -0.2 to 0.2.
    sliShadow->setRange(-20, 20);
    sliShadow->setToolTip(QStringLiteral("Shadow spacing"));
    connect(sliShadow, &QSlider::valueChanged, this, [this](int v) {
        m_app.settings.OverlayShadowFactor = float(v / 100.0);
        PlaceTextShadow();
    });
    // The handler is called without a check, so an instance must be given its click before it can
    // be pressed.
    class Clickable : public QLabel {
    public:
        std::function<void()> click;
        using QLabel::QLabel;

    protected:
        void mousePressEvent(QMouseEvent *) override { click(); }
    };
    auto *redX = new Clickable(QStringLiteral("X"), m_picText);
    redX->click = [this] { // lblRedX_Click
        m_picText->hide();
        m_picMenu->hide();
        m_picSubMenu->hide();
    };
    m_lblRedX = redX;
    auto *q = new Clickable(QStringLiteral("?"), m_picText);
    q->click = [this] { // lblQ_Click
        // The panel's lower edge, measured in editor units from the top of the canvas. A panel
        // that ends above the canvas gives a negative value, which the next line raises to 0.
        const double y = std::nearbyint(m_picText->geometry().bottom() / unitY() - m_canvasUnits.top());
        ShowHelpMessage(4, 0, std::max(0.0, y) * canvasScale() * unitY());
        m_lblMsg->raise();
    };
    m_lblQ = q;
    for (QLabel *l : {m_lblRedX, m_lblQ}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
    }
    m_lblRedX->setStyleSheet(QStringLiteral("color: white; background: rgb(192, 0, 0);"));
    m_lblQ->setStyleSheet(QStringLiteral("color: white; background: rgb(0, 90, 170);"));
    m_picText->hide();

    m_picMenu = new QWidget(this);
    m_picMenu->setAutoFillBackground(true);
    m_picMenu->hide();
    m_picSubMenu = new QWidget(this);
    m_picSubMenu->setAutoFillBackground(true);
    m_picSubMenu->hide();

    // Starting values, in force until ShowTextPanel calls applyTextFont, which replaces the font
    // and both colours from the settings.
    m_textFont = QFont(QStringLiteral("Arial"));
    m_textColor = colourFromValue(65535);
    m_shadowColor = colourFromValue(-2147483630);
    m_text = QStringLiteral("Click ? for instructions.");
}

// Lays the panel out afresh from the current units and scale, then puts the text back at the
// canvas's left edge, so a call while the panel is open discards a position the user dragged the
// text to.
void Form3::ShowTextPanel()
{
    const double s = m_app.settings.GuiScale;
    m_picText->setGeometry(unitRect(QRectF(10, m_menuBarHeight, 420, 150)));
    // Places below are given on a 420 x 150 grid. If the panel is 630 pixels wide, px is 1.5 and a
    // left of 240 becomes 360.
    const double px = m_picText->width() / 420.0, py = m_picText->height() / 150.0;
    auto place = [&](QWidget *w, double l, double t, double wd, double h) {
        w->setGeometry(int(std::lround(l * px)), int(std::lround(t * py)), int(std::lround(wd * px)),
                       int(std::lround(h * py)));
    };
    place(txtText, 10, 18, 220, 65);
    place(m_lblEnter, 10, -3, 220, 25);
    place(m_lblDrag, 10, 80, 220, 30);
    place(m_imgUp, 15, 83, 20, 20);
    place(m_imgDn, 200, 90, 20, 20);
    place(m_cmdTranslate, 10, 110, 220, 25);
    place(m_cmdFont, 240, 18, 120, 25);
    place(m_cmdFcolor, 240, 50, 120, 25);
    place(m_cmdShColor, 240, 82, 120, 25);
    place(sliShadow, 240, 114, 120, 22);
    place(m_lblRedX, 373, 4, 37, 22);
    place(m_lblQ, 375, 30, 32, 30);
    // The arrows are drawn to the labels' sizes, so this has to follow the place calls.
    m_imgUp->setPixmap(ArrowPicture(true, m_imgUp->size()));
    m_imgDn->setPixmap(ArrowPicture(false, m_imgDn->size()));
    for (QWidget *w : {static_cast<QWidget *>(txtText), static_cast<QWidget *>(m_lblEnter),
                       static_cast<QWidget *>(m_lblDrag), static_cast<QWidget *>(m_cmdTranslate),
                       static_cast<QWidget *>(m_cmdFont), static_cast<QWidget *>(m_cmdFcolor),
                       static_cast<QWidget *>(m_cmdShColor)})
        w->setFont(arial(10 * s));
    m_lblRedX->setFont(arial(12 * s, true));
    m_lblQ->setFont(arial(14 * s, true));
    // The drag hint and its arrows stay hidden until cmdTranslate_Click opens a list to drag the
    // text to.
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblDrag, m_imgUp, m_imgDn})
        w->hide();
    {
        // Without the blocker setValue would run the slider's handler and write the rounded value
        // back: a stored factor of 0.054 would turn into 0.05 just by opening the panel.
        const QSignalBlocker block(sliShadow);
        sliShadow->setValue(int(std::lround(m_app.settings.OverlayShadowFactor * 100)));
    }
    m_picText->show();
    m_picText->raise();

    // The font must be set before PlaceTextShadow below, which measures the line height with it.
    applyTextFont();
    // The text starts at the canvas's left edge just below the panel.
    const double y = std::nearbyint(m_picText->geometry().bottom() / unitY() - m_canvasUnits.top());
    // Editor units per picture pixel. A picture 900 high on a canvas of 450 units gives 0.5, so a
    // panel ending 20 units below the canvas top puts the text at 40. Without a picture 1 is used,
    // which avoids a division by zero.
    const double k = m_base.isNull() ? 1.0 : m_canvasUnits.height() / m_base.height();
    m_textPos = QPointF(0, std::max(0.0, y / k));
    PlaceTextShadow();
    // When help messages are off the text starts hidden, and the first change in the entry box
    // shows it.
    showText(m_app.settings.ShowHelpMessages);
    m_textLabel->raise();
    txtText->setFocus();
}

// Copies the stored font specification into m_font and derives the drawing font and both colours
// from it. It neither measures nor repaints, so callers follow it with PlaceTextShadow.
void Form3::applyTextFont()
{
    ApplyOverlayFont(m_app.settings.OverlayFont, &m_font);
    m_textFont = QFont(m_font.face);
    // The size is rounded to whole points before the conversion to pixels at the screen's
    // resolution. The floor of 1 is there because Qt refuses a pixel size of zero.
    m_textFont.setPixelSize(std::max(1, int(std::lround(PointsToHeight(int(std::lround(m_font.size)), logicalDpiY(), 72)))));
    m_textFont.setBold(m_font.bold);
    m_textFont.setItalic(m_font.italic);
    m_textColor = colourFromValue(m_font.textColor);
    m_shadowColor = colourFromValue(m_font.shadowColor);
}

// Changes the text on the canvas and leaves the entry box alone, so a saved text can be shown
// without overwriting what was typed. A new text may have another number of lines, hence the fresh
// measurement.
void Form3::setOverlayText(const QString &text)
{
    m_text = text;
    PlaceTextShadow();
}

void Form3::showText(bool visible)
{
    m_textVisible = visible;
    m_textLabel->setVisible(visible);
    if (visible)
        m_textLabel->raise();
}

// Measures the text block and then places the canvas items. Call it after a change of font or
// text; a change of colour or position needs placeCanvasItems alone.
void Form3::PlaceTextShadow()
{
    const QFontMetricsF fm(m_textFont);
    // Lines are the breaks plus one, so an empty text still counts as one line. With a line
    // spacing of 20, two lines and a canvas scale of 2 the block is 80 high.
    m_blockHeight = fm.lineSpacing() * (m_text.count(u'\n') + 1) * canvasScale();
    placeCanvasItems();
}

// The point is a screen position, not one within the label: the label moves during the drag, and
// its own coordinates would shift with it.
void Form3::textMouseDown(QPointF screen)
{
    m_textDragging = true;
    m_textDragStart = screen;
    m_dragStart = m_textPos;
}

void Form3::textMouseMove(QPointF screen)
{
    // The new position is worked out from the press and not from the previous move, so rounding
    // does not build up. At a canvas scale of 2, 15 pixels of movement shift the text by 30.
    if (!m_textDragging)
        return;
    // Screen pixels moved, in canvas units: the label follows the pointer.
    m_textPos = m_dragStart + (screen - m_textDragStart) * canvasScale();
    placeCanvasItems();
    m_textLabel->raise();
}

void Form3::textMouseUp()
{
    m_textDragging = false;
}

// ---- font and colours

void Form3::cmdFont_Click()
{
    // A specification that does not read whole starts the dialog from Arial 20.
    OverlayFontSpec spec;
    if (IsCompleteOverlayFont(m_app.settings.OverlayFont))
        ApplyOverlayFont(m_app.settings.OverlayFont, &spec);
    else
        spec.bold = spec.italic = false;
    const int dpi = logicalDpiY();
    QFont initial(spec.face);
    // The dialog opens within the same 10 to 72 points that the result is held to below.
    initial.setPointSizeF(std::clamp(std::nearbyint(spec.size), 10.0, 72.0));
    initial.setBold(spec.bold);
    initial.setItalic(spec.italic);
    QFont chosen;
    bool ok = false;
    // A fontDialog function, when set, takes the place of Qt's dialog: it fills chosen and returns
    // whether the choice was accepted.
    if (fontDialog)
        ok = fontDialog(initial, &chosen);
    else
        chosen = QFontDialog::getFont(&ok, initial, this, QString(), QFontDialog::DontUseNativeDialog);
    if (ok) {
        // The underscore separates the fields of the stored specification, so a family name
        // containing one would push the later fields out of place. The user is told and the
        // setting stays as it was.
        if (chosen.family().contains(u'_')) {
            m_host.info(LanguageText(m_app, kTextFontUnderscore, {chosen.family()}));
        } else {
            // The size passes through a whole pixel height and back, so the points stored are
            // those that the height yields, limited to 10 to 72.
            const int height = -int(std::lround(PointsToHeight(int(std::lround(chosen.pointSizeF())), dpi, 72)));
            const int points = std::clamp(-HeightToPoints(height, dpi, 72), 10, 72);
            QString text = m_app.settings.OverlayFont;
            // The fields run from 0 to 5: family, points, bold, italic, text colour, shadow
            // colour. A setting with fewer is rebuilt from the font in use, so that the fields
            // replaced below exist and the colours are carried over.
            if (text.split(u'_').size() < 6)
                text = OverlayFontText(m_font);
            text = WithOverlayFontField(text, 0, chosen.family());
            text = WithOverlayFontField(text, 1, QString::number(points));
            // Anything heavier than normal is stored as bold, so a medium weight becomes True as
            // well.
            text = WithOverlayFontField(text, 2, chosen.weight() > QFont::Normal ? QStringLiteral("True") : QStringLiteral("False"));
            text = WithOverlayFontField(text, 3, chosen.italic() ? QStringLiteral("True") : QStringLiteral("False"));
            m_app.settings.OverlayFont = text;
            applyTextFont();
        }
    }
    // Needed after a new font, since applyTextFont leaves the block height unmeasured; after a
    // cancelled dialog it just repeats the placement.
    PlaceTextShadow();
}

void Form3::cmdFcolor_Click()
{
    bool ok = false;
    const QColor c = pickColour(m_textColor, &ok);
    if (!ok)
        return;
    m_textColor = c;
    m_app.settings.OverlayFont = WithOverlayFontField(m_app.settings.OverlayFont, 4, QString::number(valueFromColour(c)));
    // A colour does not alter the height of the block, so the items are placed without measuring
    // again.
    placeCanvasItems();
}

void Form3::cmdShColor_Click()
{
    bool ok = false;
    const QColor c = pickColour(m_shadowColor, &ok);
    if (!ok)
        return;
    m_shadowColor = c;
    m_app.settings.OverlayFont = WithOverlayFontField(m_app.settings.OverlayFont, 5, QString::number(valueFromColour(c)));
    placeCanvasItems();
}

// ---- saved texts

void Form3::cmdTranslate_Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblDrag, m_imgUp, m_imgDn})
        w->show();
    const QRect b = m_cmdTranslate->geometry();
    const QRect panel = m_picText->geometry();
    // The button's rectangle is relative to the panel, while the list is a child of the editor, so
    // the panel's corner is added. This also brings the list back after languagePicked has moved
    // it out of view.
    m_picMenu->move(panel.left() + b.left(), panel.top() + b.bottom() + 1);
    BuildTextList();
}

// Makes the rows on the first call and reuses them later, refreshing font, text and place. The
// texts are reloaded from the table in the current language, so a changed language shows at the
// next opening.
void Form3::BuildTextList()
{
    const double s = m_app.settings.GuiScale;
    // One row: 17 pixels at GuiScale 1, in editor units, grown with the scale.
    m_rowHeight = int(std::nearbyint(17 / unitY() * s));
    // With GuiScale and unitY at 1 a row is 20 pixels high and the step is 19, so neighbours
    // overlap by one pixel. Twenty rows then end at 19 x 19 + 20 = 381, the height given to the
    // list.
    const int rowPx = int(std::lround((m_rowHeight + 3) * unitY()));
    const int stepPx = int(std::lround((m_rowHeight + 2) * unitY()));
    const int width = m_cmdTranslate->width() + int(std::lround(20 * unitX()));
    m_picMenu->resize(width, 20 * stepPx + 1);
    const QFont f = arial(10 * s, true);
    for (int i = 0; i < kSavedTexts; ++i) {
        if (m_rows.size() <= i) {
            auto *row = new SavedTextRow(i, m_picMenu);
            row->entered = [this](int r) { rowEntered(r); };
            row->pressed = [this](int r, Qt::MouseButton b) { rowPressed(r, b); };
            row->dropped = [this](int r, const QString &t) { dropOnRow(r, t); };
            // textEdited reports the user's typing and not setText, so loading a row here does not
            // write it back to the table.
            connect(row, &QLineEdit::textEdited, this, [this, i](const QString &t) { rowEdited(i, t); });
            m_rows.append(row);
        }
        SavedTextRow *row = m_rows[i];
        row->setFont(f);
        row->setText(m_table.at(i, m_app.TextLanguageIndex));
        row->setGeometry(0, i * stepPx, width, rowPx);
        row->show();
    }
    m_picMenu->show();
    m_picMenu->raise();
}

// Hovering a row makes it the open entry, the one that edits in the language boxes are stored
// under until another row is entered.
void Form3::rowEntered(int r)
{
    m_openEntry = r;
    for (SavedTextRow *row : m_rows)
        row->setStyleSheet(QStringLiteral("background: white; color: black;"));
    m_rows[r]->setStyleSheet(QStringLiteral("background: rgb(200, 200, 200); color: black;"));
    mSubMenu(r);
    // The row's own text is stored again after the language boxes are filled, and the box of the
    // current language is then set from the table, so row, table and box agree.
    m_table.set(r, m_app.TextLanguageIndex, m_rows[r]->text());
    if (QLineEdit *box = languageBox(m_app.TextLanguageIndex)) {
        const QSignalBlocker block(box);
        box->setText(m_table.at(r, m_app.TextLanguageIndex));
    }
}

// Fills and places the language list for row r. Names and boxes are made once, and their handlers
// capture the language but not the row, which is why the boxes depend on m_openEntry.
void Form3::mSubMenu(int r)
{
    const double s = m_app.settings.GuiScale;
    const QFont f = arial(10 * s, true);
    const int rowPx = int(std::lround((m_rowHeight + 3) * unitY()));
    const int stepPx = int(std::lround((m_rowHeight + 2) * unitY()));
    const int nameWidth = int(std::lround(80 * unitX()));
    const int width = m_picMenu->width() + nameWidth;
    m_picSubMenu->resize(width, 6 * stepPx + 1);
    const QStringList names = TextLanguageNames();
    for (int j = 0; j < kTextLanguages; ++j) {
        if (m_langNames.size() <= j) {
            class Name : public QLabel {
            public:
                std::function<void()> enter, click;
                using QLabel::QLabel;

            protected:
                void enterEvent(QEnterEvent *) override { enter(); }
                void mousePressEvent(QMouseEvent *) override { click(); }
            };
            auto *name = new Name(m_picSubMenu);
            name->enter = [this, j] { languageEntered(j); };
            name->click = [this, j] { languageClicked(j); };
            name->setAutoFillBackground(true);
            m_langNames.append(name);
            auto *box = new QLineEdit(m_picSubMenu);
            box->setFrame(false);
            // Keeps Qt's own edit menu away; the right press is answered with menu 15 in
            // eventFilter.
            box->setContextMenuPolicy(Qt::PreventContextMenu);
            box->installEventFilter(this);
            // textChanged also reports setText and clear, so menu 15 needs no table calls of its
            // own. Code that merely loads a box has to block signals.
            connect(box, &QLineEdit::textChanged, this, [this, j](const QString &t) { languageEdited(j, t); });
            connect(box, &QLineEdit::returnPressed, this, [this, j] { languagePicked(j); });
            m_langBoxes.append(box);
        }
        QLabel *name = m_langNames[j];
        QLineEdit *box = m_langBoxes[j];
        name->setFont(f);
        box->setFont(f);
        name->setText(u' ' + names[j]);
        name->setGeometry(0, j * stepPx, nameWidth, rowPx);
        box->setGeometry(nameWidth, j * stepPx, width - nameWidth, rowPx);
        {
            // Loading a text is not an edit; unblocked, it would pass through languageEdited and
            // be written back to the table.
            const QSignalBlocker block(box);
            box->setText(m_table.at(r, j));
        }
        name->show();
        box->show();
    }
    const QRect list = m_picMenu->geometry();
    // With unitY 1 and a row height of 17 the offset is 1.5 x 20 + 9 = 39 pixels. The third
    // language starts 38 pixels down, so it lies within a pixel of the hovered row.
    const int top = list.top() + r * stepPx - int(std::lround((1.5 * (m_rowHeight + 3) + 9) * unitY()));
    // The list's last pixel column is overlapped, which leaves no gap for the pointer to cross.
    m_picSubMenu->move(list.left() + list.width() - 1, top);
    m_picSubMenu->show();
    m_picSubMenu->raise();
}

void Form3::languageEntered(int j)
{
    const QColor panel = m_picText->palette().color(QPalette::Window);
    for (QLabel *n : m_langNames)
        n->setStyleSheet(QStringLiteral("background: %1; color: black;").arg(panel.name()));
    m_langNames[j]->setStyleSheet(QStringLiteral("background: rgb(0, 0, 255); color: white;"));
}

void Form3::rowEdited(int r, const QString &text)
{
    // Typed or pasted into a row: into the table at once, one line.
    const QString stored = ToStoredText(text);
    // setText sends the cursor to the end, so the row is rewritten just when a line break was
    // replaced. Ordinary typing in the middle keeps its place.
    if (stored != text) {
        const QSignalBlocker block(m_rows[r]);
        m_rows[r]->setText(stored);
    }
    m_table.set(r, m_app.TextLanguageIndex, stored);
}

// Serves both a drop and the paste of menu 14. setText raises no textEdited, so the table is
// written here directly.
void Form3::dropOnRow(int r, const QString &text)
{
    if (r < 0 || r >= m_rows.size())
        return;
    const QString stored = ToStoredText(text);
    m_rows[r]->setText(stored);
    m_table.set(r, m_app.TextLanguageIndex, stored);
}

void Form3::languageEdited(int j, const QString &text)
{
    const QString stored = ToStoredText(text);
    if (stored != text) {
        const QSignalBlocker block(m_langBoxes[j]);
        m_langBoxes[j]->setText(stored);
    }
    m_table.set(m_openEntry, j, stored);
    // The list shows the current language, so an edit of that language is copied to its row. The
    // blocker keeps the copy from raising signals of its own.
    if (j == m_app.TextLanguageIndex && m_openEntry < m_rows.size()) {
        const QSignalBlocker block(m_rows[m_openEntry]);
        m_rows[m_openEntry]->setText(stored);
    }
}

void Form3::closeLists()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_picMenu, m_picSubMenu, m_lblDrag, m_imgUp, m_imgDn})
        w->hide();
}

void Form3::rowPressed(int r, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        if (PopupMenus *menus = m_host.popupMenus())
            menus->open(QCursor::pos(), 14, r);
        return;
    }
    // Underscores become line breaks before the trim, so breaks at either end go too: "_Hello_" is
    // shown as "Hello".
    setOverlayText(FromStoredText(m_rows[r]->text()).trimmed());
    showText(true);
    closeLists();
}

void Form3::languageClicked(int j)
{
    // Unlike a press on a row, this keeps leading and trailing spaces and breaks.
    setOverlayText(FromStoredText(m_langBoxes[j]->text()));
    showText(true);
    closeLists();
}

// Reached by Return or a double click in a language box. It fills the entry box, whose change
// signal updates the canvas, whereas languageClicked leaves the entry as it is.
void Form3::languagePicked(int j)
{
    txtText->setPlainText(FromStoredText(m_langBoxes[j]->text()));
    // Both lists are moved out of view to the left, not hidden. cmdTranslate_Click and mSubMenu
    // place them again.
    m_picMenu->move(-1000, m_picMenu->y());
    m_picSubMenu->move(-1000, m_picSubMenu->y());
}

bool Form3::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lblMsg && e->type() == QEvent::MouseButtonPress) {
        m_lblMsg->hide(); // lblMsg_Click
    } else if (e->type() == QEvent::MouseButtonPress) {
        // For an object that is not a line edit the cast gives null, which is not in the list, so
        // j is -1 and the event passes on.
        const int j = int(m_langBoxes.indexOf(qobject_cast<QLineEdit *>(o)));
        auto *m = static_cast<QMouseEvent *>(e);
        if (j >= 0 && m->button() == Qt::RightButton) {
            if (PopupMenus *menus = m_host.popupMenus())
                menus->open(m->globalPosition().toPoint(), 15, j);
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        const int j = int(m_langBoxes.indexOf(qobject_cast<QLineEdit *>(o)));
        if (j >= 0) {
            languagePicked(j);
            // Consumed, so the box does not also select the word under the pointer.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- menus 13 to 15

void Form3::webTranslate(const QString &text)
{
    // The clipboard is filled first, so the text is ready to paste when the page opens.
    SetClipboardUnicodeText(text);
    const QUrl address(QString::fromLatin1(TranslatorAddress));
    if (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"))
        m_host.openDocument(address);
}

void Form3::mnuTextOptionsClick(int index)
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->closeAll();
    const QString text = txtText->toPlainText();
    // The three menu handlers share one order: 0 copies, 1 pastes, 2 clears, 3 goes to the
    // translator. Copying an empty text leaves the clipboard untouched.
    switch (index) {
    case 0:
        if (!text.isEmpty())
            SetClipboardUnicodeText(text);
        break;
    case 1: txtText->setPlainText(GetClipboardUnicodeText()); break;
    case 2: txtText->clear(); break;
    case 3: webTranslate(text); break;
    default: break;
    }
}

void Form3::mnuTranslateOptionsClick(int index, int r)
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->closeAll();
    // The row comes back from the menu as a plain number, so it is checked before use; until the
    // list is first built there are no rows and every number is refused.
    if (r < 0 || r >= m_rows.size())
        return;
    const QString text = m_rows[r]->text();
    switch (index) {
    case 0:
        if (!text.isEmpty())
            SetClipboardUnicodeText(text);
        break;
    case 1: dropOnRow(r, GetClipboardUnicodeText()); break;
    case 2:
        m_rows[r]->clear();
        for (int j = 0; j < kTextLanguages; ++j) {
            m_table.set(m_openEntry, j, QString());
            if (j < m_langBoxes.size()) {
                const QSignalBlocker block(m_langBoxes[j]);
                m_langBoxes[j]->clear();
            }
        }
        m_table.set(r, m_app.TextLanguageIndex, QString());
        break;
    case 3: webTranslate(text); break;
    default: break;
    }
}

void Form3::mnuSubTranslateOptionsClick(int index, int j)
{
    if (PopupMenus *menus = m_host.popupMenus())
        menus->closeAll();
    if (j < 0 || j >= m_langBoxes.size())
        return;
    QLineEdit *box = m_langBoxes[j];
    switch (index) {
    case 0:
        if (!box->text().isEmpty())
            SetClipboardUnicodeText(box->text());
        break;
    // Setting the box raises textChanged, and languageEdited then updates the table and, for the
    // current language, the row in the list.
    case 1: box->setText(ToStoredText(GetClipboardUnicodeText())); break;
    case 2: box->clear(); break;
    case 3: webTranslate(box->text()); break;
    default: break;
    }
}

} // namespace imageprep
