/*
 * Builds the map window and carries one map choice through to a drawn picture. Form_Load fills the
 * list and picks a row, lstMaps_Click stores its index in m_number and starts a timer, and
 * Timer2_Timer reads the station rows and own position before starting the redraw coroutine. The
 * coroutine draws the stations once its picture is in place, unless a newer request has overtaken
 * it. Drags move the canvas inside its viewport and note the position in m_choices, which
 * closeEvent writes to the settings store.
 */
#include "mapwindow.h"

#include "mapcanvas.h"
#include "projection.h"
#include "services/appstate.h"
#include "services/windowhelpers.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace maps {

namespace {

// The top strip: a soft gradient behind the map choice and the links.
class TopStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(250, 250, 252));
        g.setColorAt(1, QColor(214, 226, 240));
        p.fillRect(rect(), g);
        p.setPen(QColor(170, 184, 204));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

MapWindow::MapWindow(AppState &state, const MapHost &host)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_state(state), m_host(host)
{
    setObjectName(QStringLiteral("frmMapRxOk"));
    // close() leads to deletion of the object, so code that runs after a close must not touch
    // members without a guard such as the QPointer in paste().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Talvo - RX OK"));
    m_outer = new QWidget(this);
    m_outer->setObjectName(QStringLiteral("picOuter"));
    m_outer->installEventFilter(this);
    m_inner = new MapCanvas(m_outer);
    m_inner->setObjectName(QStringLiteral("picInner"));
    m_me = new QLabel(m_inner);
    m_me->setTextFormat(Qt::PlainText);
    m_me->setAutoFillBackground(true);
    QPalette mp = m_me->palette();
    mp.setColor(QPalette::Window, mp.color(QPalette::ToolTipBase));
    mp.setColor(QPalette::WindowText, mp.color(QPalette::ToolTipText));
    m_me->setPalette(mp);
    m_me->setFont(QFont(QStringLiteral("Arial"), 10));
    m_me->hide();
    m_strip = new TopStrip(this);
    m_lblMaps = new UniLabel(this);
    m_cmdMaps = new QToolButton(this);
    m_cmdMaps->setArrowType(Qt::DownArrow);
    m_lstMaps = new QListWidget(this);
    m_lstMaps->hide();
    m_paste = new UniLabel(this);
    m_paste->setCursor(Qt::PointingHandCursor);
    m_info = new QLabel(this);
    m_info->setTextFormat(Qt::PlainText);
    m_timer2 = new QTimer(this);
    // The timer repeats by itself; Timer2_Timer stops it at the first tick. Starting it again
    // within the 100 ms begins the wait anew, so quick successive requests end in one redraw.
    m_timer2->setInterval(100);

    connect(m_timer2, &QTimer::timeout, this, &MapWindow::Timer2_Timer);
    const auto dropDown = [this] {
        m_lstMaps->show();
        m_lstMaps->raise();
    };
    connect(m_lblMaps, &UniLabel::Click, this, dropDown);
    connect(m_cmdMaps, &QToolButton::clicked, this, dropDown);
    connect(m_lstMaps, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { lstMaps_Click(m_lstMaps->row(it)); });
    connect(m_paste, &UniLabel::MouseEnter, this, [this] {
        QFont f = m_paste->font();
        f.setUnderline(true);
        m_paste->setFont(f);
    });
    connect(m_paste, &UniLabel::MouseLeave, this, [this] {
        QFont f = m_paste->font();
        f.setUnderline(false);
        m_paste->setFont(f);
    });
    connect(m_paste, &UniLabel::MouseDown, this, [this] { lblPaste_MouseDown(); });
    connect(m_inner, &MapCanvas::pressed, this, &MapWindow::pressAt);
    connect(m_inner, &MapCanvas::moved, this, &MapWindow::dragTo);
    connect(m_inner, &MapCanvas::doubleClicked, this, &QWidget::close);
    // Comes last because it fills the widgets made above and may already start the redraw timer.
    Form_Load();
}

MapWindow::~MapWindow() = default;

QString MapWindow::mapPicturePath(const QString &row) const
{
    return m_state.assetPath(QStringLiteral("Maps/") + row.trimmed() + QStringLiteral(".jpg"));
}

QString MapWindow::mapName() const
{
    // Rows are stored with padding blanks, so the name is trimmed before use; with no map chosen
    // it is empty.
    return m_number >= 0 && m_number < m_rows.size() ? m_rows.at(m_number).trimmed() : QString();
}

void MapWindow::Form_Load()
{
    // The installed maps and the user's own, one row per name.
    QStringList files;
    for (const QString &folder : {m_state.ProgramFolder, m_state.DataFolder}) {
        // An empty path would make QDir search the current directory.
        if (folder.isEmpty())
            continue;
        for (const QString &f : QDir(QDir(folder).filePath(QStringLiteral("Maps"))).entryList(QDir::Files))
            if (!files.contains(f))
                files << f;
    }
    const QStringList rows = maps::mapRows(files);
    m_menuBarHeight = RotateSubMenu::menuBarHeight();
    {
        // The store lives just for this block, so the settings are not held open while the window
        // is. Without a store the defaults apply.
        std::unique_ptr<QSettings> store = m_host.store ? m_host.store() : nullptr;
        m_choices = store ? readChoices(*store, int(rows.size())) : defaultChoices();
    }
    const QFont messageFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_lblMaps),
                       static_cast<QWidget *>(m_lstMaps), static_cast<QWidget *>(m_paste),
                       static_cast<QWidget *>(m_info)})
        w->setFont(messageFont);
    m_paste->setText(QStringLiteral("  ") + m_state.LangText.value(58) + QStringLiteral("  "));
    m_paste->setVisible(bool(m_host.pasteMap));
    m_info->setText(QStringLiteral(" ") + m_state.LangText.value(83) + QStringLiteral(" "));
    MarkLanguageCaption(m_paste, 58);
    MarkLanguageCaption(m_info, 83);
    for (const QString &r : rows)
        m_rows << QStringLiteral("  ") + r + QStringLiteral("  ");
    m_lstMaps->addItems(m_rows);
    // The lookup uses the unpadded names. A negative result leaves m_number at -1 and starts no
    // redraw here.
    const int row = chosenRow(rows, m_choices.number);
    if (row >= 0) {
        m_lstMaps->setCurrentRow(row);
        // Called directly because setCurrentRow does not emit itemClicked.
        lstMaps_Click(row);
    }
    layoutTopStrip();
}

void MapWindow::layoutTopStrip()
{
    const QFontMetrics fm(font());
    int w = 0;
    for (const QString &r : m_rows)
        w = std::max(w, fm.horizontalAdvance(r));
    const int h = fm.height() + 2;
    m_lblMaps->setGeometry(20, 0, w + 30, m_menuBarHeight);
    const int side = m_menuBarHeight - 4;
    // Puts the arrow inside the label's right end. With a bar height of 20 and a widest row of
    // 100, the label spans x 20 to 150 and the 16-pixel button starts at 132, leaving 2 pixels at
    // its right.
    m_cmdMaps->setGeometry(20 + m_lblMaps->width() - m_lblMaps->height() + 2, 2, side, side);
    m_lstMaps->setGeometry(20, m_lblMaps->height(), m_lblMaps->width(), 9 * h + 10);
    m_strip->setGeometry(0, 0, std::max(width(), 1), m_menuBarHeight);
    m_strip->lower();
    m_paste->adjustSize();
    m_paste->move(m_lblMaps->x() + m_lblMaps->width() + 20, 2);
    m_info->adjustSize();
    // A child of a hidden window is not visible, so before the first show the info text takes the
    // paste link's place. redraw() therefore lays out the strip again after show().
    m_info->move(m_paste->x() + (m_paste->isVisible() ? m_paste->width() + 20 : 0), 2);
}

bool MapWindow::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest)
        layoutTopStrip();
    return QWidget::event(e);
}

void MapWindow::startRedraw()
{
    m_timer2->start();
}

void MapWindow::lstMaps_Click(int row)
{
    // Hidden before the range check, so the list closes even when the row is rejected.
    m_lstMaps->hide();
    if (row < 0 || row >= m_rows.size())
        return;
    m_lblMaps->setText(QStringLiteral(" ") + m_rows.at(row));
    m_number = row;
    m_timer2->start();
    m_inner->setFocus();
}

void MapWindow::Timer2_Timer()
{
    m_timer2->stop();
    // Every redraw draws the RX-OK rows as they are now: a station that
    // confirmed while the map was open shows at the next map command.
    m_calls = maps::stationRows(m_host.rxOkRows ? m_host.rxOkRows() : QStringList());
    m_ownLat = leadingNumber(m_state.settings.Latitude);
    m_ownLon = leadingNumber(m_state.settings.Longitude);
    // The incremented number marks this redraw as the latest; an older one still waiting can tell
    // from its own number that it was replaced.
    flow::Start(this, redraw(++m_drawRequest));
}

flow::Task<void> MapWindow::redraw(int request)
{
    RedrawMap2();
    const bool current = co_await DisplayMap2(request);
    // A replaced redraw stops here: it neither shows the window nor plots stations nor counts as
    // completed.
    if (!current)
        co_return;
    const bool first = !isVisible();
    show();
    raise();
    // The frame is known once the window is shown: fit the outer size again.
    if (first && frameGeometry() != geometry())
        placeWindow();
    layoutTopStrip();
    PlotStations(m_ownX, m_ownY);
    ++m_drawings;
}

void MapWindow::pressAt(QPointF pos)
{
    m_press = pos;
}

void MapWindow::dragTo(Qt::MouseButtons buttons, QPointF pos)
{
    // The first move ever received just sets the starting point, so no pan is computed from an
    // unset position.
    if (!m_dragArmed) {
        m_dragArmed = true;
        m_press = pos;
        return;
    }
    if (!(buttons & Qt::LeftButton) || m_number < 0)
        return;
    if (m_panV) {
        // Positions are measured on the canvas, which moves with the pan, so m_press stays fixed
        // during a drag. Pressed at 100, pointer at 130 and canvas at -50 gives -20; once moved
        // there, the same pointer reads 100 and the result is again -20.
        const double t = pos.y() - m_press.y() + m_inner->y();
        // A refused target is dropped, not clamped, so the canvas keeps its last allowed position.
        // The two axes are tested separately, and one can move while the other is refused.
        if (panAllowed(t, m_outer->height(), m_inner->height())) {
            m_inner->move(m_inner->x(), int(std::lround(t)));
            m_choices.top[m_number] = m_inner->y();
        }
    }
    if (m_panH) {
        const double t = pos.x() - m_press.x() + m_inner->x();
        if (panAllowed(t, m_outer->width(), m_inner->width())) {
            m_inner->move(int(std::lround(t)), m_inner->y());
            m_choices.left[m_number] = m_inner->x();
        }
    }
}

void MapWindow::lblPaste_MouseDown()
{
    // m_pasting blocks a second press during the wait, which would otherwise start another
    // capture.
    if (m_pasting || !m_host.pasteMap)
        return;
    m_pasting = true;
    flow::Start(this, paste());
}

flow::Task<void> MapWindow::paste()
{
    // The window stays responsive meanwhile; it may close (and the paste
    // with it).
    co_await flow::Sleep(pasteWaitMs);
    if (m_closing)
        co_return;
    // The map below the top strip, less a band of the strip's height.
    const QRect area(0, 0, m_outer->width(), std::max(0, height() - 2 * m_menuBarHeight));
    const QImage capture = area.isEmpty() ? QImage() : m_outer->grab(area).toImage();
    QPointer<MapWindow> self(this);
    // The callback may cause this window to be deleted. The local copy keeps the function alive
    // through its own call, and self tells whether members may still be used afterwards.
    const auto pasteMap = m_host.pasteMap;
    pasteMap(capture);
    if (self) {
        m_pasting = false;
        close();
    }
}

void MapWindow::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool MapWindow::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick && (o == m_outer || qobject_cast<UniLabel *>(o))) {
        close();
        // Returning true consumes the double-click, so the widget does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void MapWindow::closeEvent(QCloseEvent *e)
{
    // Set first so that a paste still waiting gives up, while stopping the timer keeps a pending
    // redraw from starting.
    m_closing = true;
    m_timer2->stop();
    // Without a chosen map, the stored number and positions stay as they were loaded, and are
    // written back unchanged.
    if (m_number >= 0 && m_number < m_choices.left.size()) {
        m_choices.left[m_number] = m_inner->x();
        m_choices.top[m_number] = m_inner->y();
        m_choices.number = m_number;
    }
    if (std::unique_ptr<QSettings> store = m_host.store ? m_host.store() : nullptr)
        writeChoices(*store, m_choices);
    if (QWidget *main = m_host.mainWindow ? m_host.mainWindow() : nullptr) {
        // Enabled before being raised and activated, since a disabled window takes no input.
        main->setEnabled(true);
        main->raise();
        main->activateWindow();
    }
    e->accept();
}

} // namespace maps
