/*
 * Connects two picture boards and a map window to the main window. attach() stores the window and
 * registers the handlers for menus 7, 10 and 9, which forward a chosen row to whichever board or
 * map exists at that moment. boardHost() bundles the callbacks through which both boards reach the
 * application state and the window. showDS() also records the pane, so openLast30() does nothing
 * until it has run. The window, pane, boards and map are held in QPointers, which turn null when
 * the object is destroyed.
 */
#include "digisites.h"

#include "dsboard.h"
#include "dslast30.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mapwindow.h"
#include "services/appstate.h"
#include "services/dialogs.h"
#include "widgets/menutables.h"
#include "widgets/popupmenu.h"
#include "widgets/viewer.h"

#include <QMessageBox>
#include <QSettings>

namespace digisites {

DigiSites::DigiSites(AppState &state) : m_state(state) {}

DSBoard *DigiSites::board() const { return m_board; }
DSLast30 *DigiSites::last30() const { return m_last30; }
maps::MapWindow *DigiSites::map() const { return m_map; }

// The map is created without a parent argument, so it is deleted here. The menu handlers capture
// this object and have to be cleared before it goes.
DigiSites::~DigiSites()
{
    delete m_map.data();
    if (m_window && m_window->popupMenus())
        for (int menu : {7, 9, 10})
            m_window->popupMenus()->tables().clear(menu);
}

void DigiSites::attach(MainWindow &window)
{
    m_window = &window;
    PopupMenus *menus = window.popupMenus();
    if (!menus)
        return;
    MenuTables &t = menus->tables();
    t.setMenu(7, [this](int row, const QString &, int opt) {
        if (!m_board)
            return;
        // opt is the tile number the board passed when it opened menu 7. Saving takes no number
        // and uses the board's own selected tile.
        if (row == 0)
            m_board->mnuDSlast30Click(opt);
        else if (row == 1)
            m_board->mnuSaveDS30();
    });
    t.setMenu(10, [this](int, const QString &, int) {
        if (m_last30)
            m_last30->mnuSaveDSlast30();
    });
    t.setMenu(9, [this](int row, const QString &, int) {
        if (m_window && m_window->popupMenus())
            m_window->popupMenus()->closeAll();
        showMap(row);
    });
}

// The callbacks capture this object and look the window up on each call, so a board may keep its
// copy after the window has gone, but not after this object has.
BoardHost DigiSites::boardHost()
{
    BoardHost h;
    h.boxes = [this] {
        QStringList rows = m_state.digiSitesBoxes();
        listfiles::sortCaseless(rows);
        return rows;
    };
    h.sites = [this] { return m_state.digiSitesRows(); };
    h.users = [this] {
        QStringList rows = m_state.users();
        listfiles::sortCaseless(rows);
        return rows;
    };
    h.setBoxes = [this](const QStringList &rows) {
        QStringList sorted = rows;
        listfiles::sortCaseless(sorted);
        m_state.setDigiSitesBoxes(sorted);
    };
    h.rebuildPage = [this] {
        if (m_window)
            m_window->lblTab_Click(7);
    };
    h.startVideo = [this](const QString &path, int source) {
        if (m_window && m_window->ports().video)
            m_window->ports().video->startVideo(path, source);
    };
    h.openMenu = [this](int menu, int opt, QPoint pos) {
        if (m_window && m_window->popupMenus())
            m_window->popupMenus()->open(pos, menu, opt);
    };
    h.closeMenus = [this] {
        if (m_window && m_window->popupMenus())
            m_window->popupMenus()->closeAll();
    };
    h.openViewer = [this] {
        ViewerHooks hooks;
        hooks.mainWindow = m_window.data();
        PictureViewer::open(m_state, hooks);
    };
    h.saveDialog = [this](const QString &filter, const QString &name, const QString &folder, QWidget *owner) {
        return SaveFileDialog(m_state, filter, name, folder, owner);
    };
    h.openLast30 = [this](const QString &site) { openLast30(site); };
    return h;
}

void DigiSites::showDS(QWidget *pane)
{
    closeDS();
    m_pane = pane;
    m_board = new DSBoard(m_state, boardHost(), pane);
    m_board->Form_Load();
    m_board->raise();
}

// The board is hidden at once but deleted later, since the call may come from one of its own
// handlers. Clearing the pointer makes the menu handlers ignore it immediately.
void DigiSites::closeDS()
{
    if (m_board) {
        m_board->hide();
        m_board->deleteLater();
        m_board = nullptr;
    }
}

void DigiSites::openLast30(const QString &site)
{
    if (!m_pane)
        return;
    // Made once, in the page area, and kept until the program ends.
    if (!m_last30)
        m_last30 = new DSLast30(m_state, boardHost(), m_pane);
    m_last30->Start(site);
}

void DigiSites::showMap(int)
{
    // Calling an empty std::function would throw, so it is tested first.
    if (!rxOkRows || rxOkRows().isEmpty())
        return;
    // The map is built once. rxOkRows and pasteMap are copied into its host here, so assigning
    // them afterwards does not reach an existing map.
    if (!m_map) {
        maps::MapHost h;
        h.rxOkRows = rxOkRows;
        h.mainWindow = [this]() -> QWidget * { return m_window.data(); };
        h.message = [this](const QString &text, const QString &title) {
            QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, m_map.data());
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
        h.store = [this] { return m_state.placeStore(); };
        h.pasteMap = pasteMap;
        m_map = new maps::MapWindow(m_state, h);
    }
    m_map->startRedraw();
}

void DigiSites::closeMap()
{
    if (m_map)
        m_map->close();
}

} // namespace digisites
