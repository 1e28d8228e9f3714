/*
 * Builds, places and paints the menu windows and carries a pressed row to its registered handler.
 * PopupMenus creates a window, moves it to the requested point and lets MakeMenu fill it, fit it
 * on the screen and show it. Hovering a row moves the highlight and replaces the submenu. A press
 * queues the handler first and then closes the windows, which are deleted later because the press
 * still runs inside one of their labels.
 */
#include "popupmenu.h"

#include "tooltip.h"
#include "unicontrols.h"

#include "services/appstate.h"
#include "services/windowplace.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace {

constexpr Qt::WindowFlags kMenuFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
constexpr int kBorder = 1; // the windows' one-pixel border; rows are placed inside it

QFont menuRowFont(const AppState &state)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // A zero or negative GuiScale counts as 1.0; a scale of 1.5 gives 15 points.
    const double scale = state.settings.GuiScale > 0 ? state.settings.GuiScale : 1.0;
    f.setPointSizeF(10.0 * scale);
    return f;
}

void prepareMenuWindow(QWidget *w)
{
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = w->palette();
    // The automatic background is filled with the Window role, so the button colour has to be
    // copied into that role.
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QLabel *makeHighlight(QWidget *parent)
{
    auto *h = new QLabel(parent);
    h->setPixmap(menuHighlightPixmap());
    h->setScaledContents(true);
    h->hide();
    return h;
}

void paintBorderAndSeparators(QWidget *w, const QVector<int> &separatorTops)
{
    QPainter p(w);
    // Separator positions are relative to the area inside the border. A top of 30 draws the grey
    // line at y = 31 and the white one at 32.
    for (int y : separatorTops) {
        p.setPen(QColor(200, 200, 200));
        p.drawLine(kBorder, y + kBorder, w->width() - 1 - kBorder, y + kBorder);
        p.setPen(Qt::white);
        p.drawLine(kBorder, y + kBorder + 1, w->width() - 1 - kBorder, y + kBorder + 1);
    }
    p.setPen(w->palette().color(QPalette::Dark));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so without the
    // -1 the right and bottom edges would fall outside the window.
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

QPoint insideScreen(const QRect &r)
{
    // The corner decides which screen counts. A corner on no screen falls back to the primary one,
    // and with no screen at all the position stays as it is.
    QScreen *screen = QGuiApplication::screenAt(r.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return r.topLeft();
    return FitOnArea(r, screen->availableGeometry()).topLeft();
}

} // namespace

QPixmap menuHighlightPixmap()
{
    QPixmap pm(154, 26);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 26);
    g.setColorAt(0, QColor(245, 250, 255));
    g.setColorAt(1, QColor(165, 200, 250));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(110, 140, 170));
    p.drawLine(0, 0, 153, 0);
    p.drawLine(0, 0, 0, 25);
    p.setPen(QColor(100, 145, 195));
    p.drawLine(0, 25, 153, 25);
    p.drawLine(153, 0, 153, 25);
    return pm;
}

// ---------------------------------------------------------------- frmMenu

PopupMenu::PopupMenu(AppState &state, PopupMenus &menus)
    : QWidget(nullptr, kMenuFlags), m_state(state), m_menus(menus)
{
    prepareMenuWindow(this);
    m_font = menuRowFont(state);
    m_highlight = makeHighlight(this);
}

void PopupMenu::MakeMenu(int mnu, int opt)
{
    m_option = opt;
    m_menuId = mnu;
    BuildMenu(m_menus.tables().texts(m_state, mnu));
    // Fitting has to follow BuildMenu, which sets the final size. It starts from pos(), so the
    // caller must have moved the window already.
    move(insideScreen(QRect(pos(), size())));
    show();
    // The pause below blocks this thread without running the event loop, so the rows are painted
    // now; a queued update would wait until the pause is over.
    repaint();
    // A short pause before the menu takes input, so the press that opened it
    // is over before a row can react.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < m_menus.openPause())
        QThread::msleep(10);
    raise();
}

void PopupMenu::BuildMenu(const QStringList &items)
{
    UniLabel measure;
    measure.setFont(m_font);
    measure.setText(QStringLiteral("Xg"));
    measure.adjustSize();
    const int lineHeight = measure.height();
    // Widths are measured with the same label class and font that show the rows; the measuring
    // label is reused for each text.
    m_layout = layoutMenu(
        items,
        [&measure](const QString &s) {
            measure.setText(s);
            measure.adjustSize();
            return measure.width();
        },
        lineHeight + 3);

    // The old labels are deleted at once, not with deleteLater, so this must not be called from a
    // signal of one of the rows.
    qDeleteAll(m_rows);
    qDeleteAll(m_arrows);
    m_rows.clear();
    m_arrows.clear();
    resize(m_layout.width, m_layout.height);
    const int inner = m_layout.width - 2 * kBorder;
    // Hidden and disabled rows get a label and an arrow too, so that one index fits m_rows,
    // m_arrows, the layout and the row numbers in the menu tables.
    for (int i = 0; i < m_layout.rows.size(); ++i) {
        const MenuRow &r = m_layout.rows[i];
        auto *label = new UniLabel(r.shown, this);
        label->setFont(m_font);
        label->Tag = r.raw;
        // The text starts 20 pixels inside the border. In a window 154 wide, inner is 152 and the
        // label covers x = 21 to 152, just short of the border at 153.
        label->setGeometry(kBorder + 20, kBorder + r.top, inner - 20, m_layout.rowPitch);
        label->setEnabled(!r.disabled);
        label->setVisible(!r.hidden);
        auto *arrow = new QLabel(QStringLiteral("\u25B8"), this);
        arrow->setTextFormat(Qt::PlainText);
        QFont af = font();
        af.setPointSize(12);
        arrow->setFont(af);
        arrow->setAlignment(Qt::AlignRight | Qt::AlignTop);
        arrow->setGeometry(kBorder + inner - 20, kBorder + r.top + 4, 20, m_layout.rowPitch);
        // The arrow lies over the last 20 pixels of the row's label; mouse events there must pass
        // through to the label, or the row would miss them.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        arrow->setVisible(r.arrow);
        connect(label, &UniLabel::MouseEnter, this, [this, i] { lblMenu_MouseEnter(i); });
        connect(label, &UniLabel::MouseDown, this, [this, i] { lblMenu_MouseDown(i); });
        m_rows << label;
        m_arrows << arrow;
    }
    m_highlight->lower();
    update();
}

void PopupMenu::lblMenu_MouseEnter(int index)
{
    // A disabled row leaves the highlight and an open submenu as they are.
    if (index < 0 || index >= m_rows.size() || !m_rows[index]->isEnabled())
        return;
    if (Tooltip *tip = m_menus.tooltip())
        tip->Unload();
    const QRect hl = menuHighlightRect(m_layout, m_layout.rows[index].top);
    m_highlight->setGeometry(hl.translated(kBorder, kBorder));
    m_highlight->show();
    m_highlight->lower();
    // Any open submenu goes first, even when the same row is entered again; the code below then
    // opens a new one if this row has one.
    m_menus.closeSubMenu();
    // Only the menu that PopupMenus currently holds may open a submenu.
    if (m_menus.menu() != this)
        return;
    // The submenu's height is taken from the second row, whichever row opens it, hence the test
    // for more than one row. With the menu at y = 100, that row's top at 20 and a lift of 5, it
    // opens at 100 + 1 + 20 - 5 = 116, overlapping the menu's right edge by two pixels.
    if (m_menus.tables().opensSubmenu(m_menuId, index) && m_layout.rows.size() > 1) {
        const int lift = m_menus.tables().submenuLift(m_menuId, index);
        const QPoint at(x() + width() - 2, y() + kBorder + m_layout.rows[1].top - lift);
        m_menus.openSubMenu(at, m_menuId, index);
    }
}

void PopupMenu::lblMenu_MouseDown(int index)
{
    if (index < 0 || index >= m_rows.size() || !m_rows[index]->isEnabled())
        return;
    hide();
    if (m_menus.tables().opensSubmenu(m_menuId, index))
        return; // stays hidden; the submenu's own press closes both
    // The menu closes first; the row's owner acts from the event loop once
    // this press is over. What it does (a question with its own event loop, a
    // gallery rebuilt, its window closed) then never runs inside the menu's
    // own press, with the menu's row going away under it.
    m_menus.pressLater(m_menuId, index, m_layout.rows[index].shown, m_option);
    // closeMenu also clears the pointer in PopupMenus; a menu not held there has to dispose of
    // itself. Both ways delete later, since the pressed label is still sending its signal.
    if (m_menus.menu() == this)
        m_menus.closeMenu();
    else
        deleteLater();
}

void PopupMenu::paintEvent(QPaintEvent *)
{
    paintBorderAndSeparators(this, m_layout.separatorTops);
}

// ---------------------------------------------------------------- frmSubMenu

int RotateSubMenu::menuBarHeight()
{
    // Measured once and then shared by all submenus, with 0 meaning not yet measured. The fallback
    // of 20 keeps the row distance above zero.
    static int h = 0;
    if (h == 0) {
        QMenuBar bar;
        bar.addAction(QStringLiteral("X"));
        h = bar.sizeHint().height();
        if (h <= 0)
            h = 20;
    }
    return h;
}

RotateSubMenu::RotateSubMenu(AppState &state, PopupMenus &menus)
    : QWidget(nullptr, kMenuFlags), m_state(state), m_menus(menus)
{
    prepareMenuWindow(this);
    m_rowFont = menuRowFont(state);
    m_measureFont = m_rowFont;
    m_measureFont.setBold(false);
    m_highlight = makeHighlight(this);
}

// Does the work of PopupMenu's BuildMenu and MakeMenu in one, without the pause, as it is opened
// by a hover and not by a press. It too must be moved to its place beforehand.
void RotateSubMenu::MakeMenu(const QStringList &items)
{
    const QFontMetrics fm(m_measureFont);
    m_layout = layoutMenu(items, [&fm](const QString &s) { return fm.horizontalAdvance(s); },
                          menuBarHeight());
    qDeleteAll(m_rows);
    m_rows.clear();
    resize(m_layout.width, m_layout.height);
    const int inner = m_layout.width - 2 * kBorder;
    for (int i = 0; i < m_layout.rows.size(); ++i) {
        const MenuRow &r = m_layout.rows[i];
        auto *label = new UniLabel(r.shown, this);
        label->setFont(m_rowFont);
        label->Tag = r.raw;
        label->setGeometry(kBorder + 20, kBorder + r.top, inner - 20, m_layout.rowPitch);
        label->setEnabled(!r.disabled);
        label->setVisible(!r.hidden);
        connect(label, &UniLabel::MouseEnter, this, [this, i] { lblMenu_MouseEnter(i); });
        connect(label, &UniLabel::MouseDown, this, [this, i] { lblMenu_MouseDown(i); });
        m_rows << label;
    }
    m_highlight->lower();
    move(insideScreen(QRect(pos(), size())));
    show();
}

void RotateSubMenu::lblMenu_MouseEnter(int index)
{
    if (index < 0 || index >= m_layout.rows.size())
        return;
    const QRect hl = menuHighlightRect(m_layout, m_layout.rows[index].top);
    m_highlight->setGeometry(hl.translated(kBorder, kBorder));
    m_highlight->show();
    m_highlight->lower();
}

void RotateSubMenu::lblMenu_MouseDown(int index)
{
    // As a menu row: both menus close, then the owner acts.
    m_menus.pressLater(m_menus.m_subMenuOf, m_menus.m_subMenuRow, QString(), 0, index);
    // The menu and row were copied into the queued call above, so closing the windows cannot
    // change which handler runs.
    if (m_menus.subMenu() == this)
        m_menus.closeSubMenu();
    else
        deleteLater();
    m_menus.closeMenu();
}

void RotateSubMenu::paintEvent(QPaintEvent *)
{
    paintBorderAndSeparators(this, m_layout.separatorTops);
}

// ---------------------------------------------------------------- PopupMenus

PopupMenus::PopupMenus(AppState &state) : m_state(state)
{
    // The menus take no focus, so Escape reaches whichever window is active:
    // it is watched for program-wide.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool PopupMenus::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object in the program. Escape is swallowed only while a
    // menu or submenu is open, so the active window does not act on it as well.
    if (event->type() == QEvent::KeyPress && (m_menu || m_sub)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeAll();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

PopupMenus::~PopupMenus()
{
    // The windows have no parent that would delete them, and they hold references to this object,
    // so they must go before it does.
    delete m_sub.data();
    delete m_menu.data();
}

PopupMenu *PopupMenus::open(QPoint pos, int mnu, int opt)
{
    closeAll();
    auto *m = new PopupMenu(m_state, *this);
    // Stored before MakeMenu so that hovers and presses find this menu as the current one. The
    // returned window stays under the control of PopupMenus and is deleted after closing, so
    // callers should not keep the pointer.
    m_menu = m;
    m->move(pos);
    m->MakeMenu(mnu, opt);
    return m_menu;
}

void PopupMenus::openSubMenu(QPoint pos, int menuId, int row)
{
    closeSubMenu();
    // Remembered here because the submenu itself does not know its opener; its press handler reads
    // both back.
    m_subMenuOf = menuId;
    m_subMenuRow = row;
    auto *s = new RotateSubMenu(m_state, *this);
    m_sub = s;
    s->move(pos);
    s->MakeMenu({QStringLiteral("90\u00B0"), QStringLiteral("180\u00B0"), QStringLiteral("270\u00B0")});
}

void PopupMenus::pressLater(int menu, int row, const QString &caption, int opt, int subRow)
{
    // Everything is captured by value, as the windows may be gone when the call runs. The handler
    // is looked up only then, so one cleared in the meantime is not called. With this object as
    // context, Qt drops the call if PopupMenus is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, menu, row, caption, opt, subRow] {
            try {
                if (subRow < 0)
                    m_tables.press(menu, row, caption, opt);
                else
                    m_tables.pressSubmenu(menu, row, subRow);
            } catch (...) {
                // An owner that fails only closed the menu.
            }
        },
        Qt::QueuedConnection);
}

void PopupMenus::closeMenu()
{
    if (PopupMenu *m = m_menu) {
        // Cleared before hiding, so code that runs during the hide already sees no open menu and a
        // second call does nothing.
        m_menu = nullptr;
        m->hide();
        m->deleteLater();
    }
}

void PopupMenus::closeSubMenu()
{
    if (RotateSubMenu *s = m_sub) {
        m_sub = nullptr;
        s->hide();
        s->deleteLater();
    }
}

void PopupMenus::closeAll()
{
    closeSubMenu();
    closeMenu();
}

void PopupMenus::setTooltip(Tooltip *tip)
{
    m_tooltip = tip;
}
