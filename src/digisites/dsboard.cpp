/*
 * Shows a grid of site pictures and lets the user change which sites it holds. Form_Load() fills
 * the lists, matches each box name to a site row and starts one download per match, keyed by tile
 * number; the downloader's signals bring that key back to the matching tile. A click in a chooser
 * or in the removal list changes the box list, which storeBoxes() hands to the main list and the
 * box file before it queues a page rebuild. That rebuild replaces this board, so m_rebuildQueued
 * blocks further changes until then. Tile presses record the tile in m_selectedTile, which the
 * save command reads later.
 */
#include "dsboard.h"
#include "services/language.h"

#include "boardlogic.h"
#include "mainwindow/listfiles.h"
#include "services/filesave.h"
#include "mainwindow/skins.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/sharedserver.h"
#include "services/windowhelpers.h"
#include "tilegrid.h"
#include "tileactions.h"
#include "widgets/downloader.h"
#include "widgets/unicontrols.h"

#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QTimer>

#include <cmath>

namespace digisites {

// The names are written in the order given, so the caller has to sort them first: only the leading
// ones fit in the file. A false result means the write failed, which storeBoxes() reports to the
// user.
bool writeBoxFile(const AppState &state, const QStringList &sortedNames)
{
    return listfiles::writeLines(state.dataPath(QStringLiteral("DigiSitesBoxes.lst")), boxFileLines(sortedNames));
}

// Sorting again after the read keeps the order the same as in m_boxes, even if the file was stored
// in another order.
QStringList readBoxFile(const AppState &state)
{
    QStringList rows = listfiles::boxRows(listfiles::readLines(state.dataPath(QStringLiteral("DigiSitesBoxes.lst"))));
    listfiles::sortCaseless(rows);
    return rows;
}

namespace {

// Multiple selection is needed because cmdAddSite_Click() marks every name already on the board;
// with single selection each mark would clear the one before.
QListWidget *chooserList(QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->hide();
    return l;
}

} // namespace

// Only creates the children and connects them. Form_Load() has to follow, as it fills the lists,
// places the controls and shows the board.
DSBoard::DSBoard(AppState &state, const BoardHost &host, QWidget *pane)
    : QWidget(pane), m_state(state), m_host(host)
{
    setObjectName(QStringLiteral("frmDS"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(32, 32, 32));
    setPalette(pal);

    m_skinRemove = new QLabel(this);
    m_skinAdd = new QLabel(this);
    for (QLabel *skin : {m_skinRemove, m_skinAdd})
        skin->setScaledContents(true);
    m_remove = new UniButton(this);
    m_remove->setObjectName(QStringLiteral("cmdRemoveSite"));
    m_add = new UniButton(this);
    m_add->setObjectName(QStringLiteral("cmdAddSite"));
    // The buttons are transparent so that the skin labels placed at the same rectangles show
    // through.
    for (UniButton *b : {m_remove, m_add})
        b->setTransparent(true);
    m_users = new QCheckBox(this);
    m_users->setObjectName(QStringLiteral("ckUsers"));
    QPalette cp = m_users->palette();
    cp.setColor(QPalette::WindowText, Qt::white);
    // The box itself stays light on the dark board.
    cp.setColor(QPalette::Base, Qt::white);
    cp.setColor(QPalette::Text, Qt::black);
    m_users->setPalette(cp);
    m_grid = new TileGrid(this, kBoardHeight, kBoardTop);
    m_lstUsers = chooserList(this);
    m_lstSites = chooserList(this);
    m_lstBoxes = new QListWidget(this);
    m_lstBoxes->hide();
    m_dl = new KeyedDownloader(state, this);
    capBoardReads(*m_dl, state.dataPath(QStringLiteral("DS30")));

    connect(m_users, &QCheckBox::clicked, this, [this] { ckUsers_Click(); });
    connect(m_add, &QPushButton::clicked, this, [this] { cmdAddSite_Click(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { cmdRemoveSite_Click(); });
    // The handlers take row numbers instead of items, so the clicked item is translated here and
    // the range check stays in one place for each list.
    connect(m_lstUsers, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { lstUsers_Click(m_lstUsers->row(it)); });
    connect(m_lstSites, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { lstDigiSites_Click(m_lstSites->row(it)); });
    connect(m_lstBoxes, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { lstDSBoxes_Click(m_lstBoxes->row(it)); });
    connect(m_grid, &TileGrid::imagePressed, this, &DSBoard::imgDS30_MouseDown);
    connect(m_grid, &TileGrid::aniPressed, this, &DSBoard::aniDS30_MouseDown);
    connect(m_dl, &KeyedDownloader::PictureReady, this, &DSBoard::ucDsDnLoad_PictureReady);
    connect(m_dl, &KeyedDownloader::noImage, this, &DSBoard::ucDsDnLoad_noImage);
}

DSBoard::~DSBoard() = default;

void DSBoard::scaleFonts()
{
    QFont f = font();
    f.setPointSizeF(10.0 * m_state.settings.GuiScale);
    // The casts give the initializer list one common element type; the buttons and the check box
    // have different pointer types.
    for (QWidget *w : {static_cast<QWidget *>(m_remove), static_cast<QWidget *>(m_add),
                       static_cast<QWidget *>(m_users)})
        w->setFont(f);
}

void DSBoard::Form_Load()
{
    const double scale = m_state.settings.GuiScale;
    // The size is rounded to whole pixels: at a scale of 1.5 the width 685 gives 1027.5, which
    // becomes 1028, and the height 560 gives 840.
    setGeometry(0, 0, int(std::lround(685 * scale)), int(std::lround(560 * scale)));

    // Host callbacks may be unset. Each is tested before the call, and a missing one counts as an
    // empty list.
    m_boxes = m_host.boxes ? m_host.boxes() : QStringList();
    m_lstBoxes->clear();
    m_lstBoxes->addItems(m_boxes);
    m_lstUsers->clear();
    m_lstUsers->addItems(m_host.users ? m_host.users() : QStringList());
    m_lstSites->clear();
    const QStringList sites = m_host.sites ? m_host.sites() : QStringList();
    m_lstSites->addItems(sites);

    scaleFonts();
    {
        // The stored option is only being loaded here, so the check box must not announce it as a
        // change.
        const QSignalBlocker block(m_users);
        m_users->setChecked(m_state.settings.DigiSitesUsersList);
    }
    const QPixmap skin = largeButtonSkin();
    m_skinRemove->setPixmap(skin);
    m_skinAdd->setPixmap(skin);
    m_remove->setText(m_state.LangText.value(7));
    m_users->setText(m_state.LangText.value(8));
    m_add->setText(m_state.LangText.value(6));
    // the count the add button shows once touched stays over a language change
    MarkLanguageCaption(m_add, 6);
    MarkLanguageCaption(m_remove, 7);
    MarkLanguageCaption(m_users, 8);

    m_grid->layout();
    const TopRow top = topRow();
    m_grid->place(m_skinRemove, top.removeSite);
    m_grid->place(m_remove, top.removeSite);
    m_grid->place(m_skinAdd, top.addSite);
    m_grid->place(m_add, top.addSite);
    // Both choosers occupy the same rectangle, so only one of them should be visible;
    // ckUsers_Click() hides the one not in use.
    m_grid->place(m_lstUsers, top.chooser);
    m_grid->place(m_lstSites, top.chooser);
    m_grid->place(m_users, top.users);
    // The skins go to the bottom of the stack, otherwise they could cover the buttons that share
    // their rectangles.
    m_skinRemove->lower();
    m_skinAdd->lower();

    // One stamp for the whole build.
    const QString stamp = CacheBustingStamp();
    // Sized to one entry per tile up front, so that the loop can assign by index; an entry left
    // empty means nothing was asked for.
    m_requested = QStringList(kTiles, QString());
    // The reads go straight to the tile files; a tile whose read fails keeps
    // the file an earlier board stored.
    QDir().mkpath(m_state.dataPath(QStringLiteral("DS30")));
    // Tiles count from 1 and lists from 0, so tile 1 takes m_boxes entry 0. With 12 boxes, value()
    // gives tiles 13 and up an empty name instead of reading past the end.
    for (int k = 1; k <= kTiles; ++k) {
        m_grid->reset(k, true);
        const QString name = m_boxes.value(k - 1);
        m_grid->tile(k).caption->setText(name);
        const int row = findSiteRow(sites, name);
        if (row >= 0) {
            const QString address = siteAddressOfRow(sites.at(row)) + stamp;
            m_requested[k - 1] = address;
            // The tile number serves as the download key. For tile 5 the key is "5", and the
            // arrival and failure handlers find the tile from it alone.
            m_dl->DownloadFile(address, KeyedDownloader::FreshCopy, QString::number(k));
        } else {
            m_grid->showEmpty(k);
        }
    }
    show();
}

// Stores the choice in the settings, where the next Form_Load() finds it, and updates the count on
// the add button. The newly chosen list is not opened here; that takes a click on the add button.
void DSBoard::ckUsers_Click()
{
    const bool users = m_users->isChecked();
    m_state.settings.DigiSitesUsersList = users;
    m_add->setText(addSiteCaption(m_state.LangText.value(6), (users ? m_lstUsers : m_lstSites)->count()));
    (users ? m_lstSites : m_lstUsers)->hide();
}

void DSBoard::cmdAddSite_Click()
{
    QListWidget *chooser = m_users->isChecked() ? m_lstUsers : m_lstSites;
    QFont f = chooser->font();
    f.setPointSizeF(10.0 * m_state.settings.GuiScale);
    chooser->setFont(f);
    m_add->setText(addSiteCaption(m_state.LangText.value(6), chooser->count()));
    QStringList rows;
    for (int i = 0; i < chooser->count(); ++i)
        rows << chooser->item(i)->text();
    // Marks the rows of sites already on the board. The names come from the tile captions, so a
    // box beyond the last tile is not marked.
    for (int b = 1; b <= kTiles; ++b) {
        const int row = findSiteRow(rows, m_grid->tile(b).caption->text());
        if (row >= 0)
            chooser->item(row)->setSelected(true);
    }
    chooser->scrollToTop();
    chooser->show();
    chooser->raise();
}

// Adds the clicked row's site to two lists: m_boxes, which goes to the box file, and a fresh copy
// of the host's main list. They are kept apart because they can differ after a failed write.
void DSBoard::addBox(QListWidget *list, int row)
{
    // Clicks are ignored when the list is hidden, the row is out of range or a rebuild is already
    // waiting.
    if (!list->isVisible() || row < 0 || row >= list->count() || m_rebuildQueued)
        return;
    const QString name = siteNameOfRow(list->item(row)->text());
    m_boxes << name;
    listfiles::sortCaseless(m_boxes);
    QStringList main = m_host.boxes ? m_host.boxes() : QStringList();
    main << name;
    listfiles::sortCaseless(main);
    storeBoxes(main, list);
}

// Callers must have updated m_boxes already, since that is what goes to the file, while mainList
// goes to the host. A failed write is reported but does not stop the rebuild, because the host has
// the new list by then.
void DSBoard::storeBoxes(const QStringList &mainList, QListWidget *shown)
{
    if (m_host.setBoxes)
        m_host.setBoxes(mainList);
    if (!writeBoxFile(m_state, m_boxes))
        m_state.info(LanguageText(m_state, kTextBoxListNotWritten));
    shown->hide();
    // The rebuild replaces this board: it runs after this handler returned,
    // and only while this board is still there (a board closed meanwhile
    // leaves nothing to rebuild).
    m_rebuildQueued = true;
    // The callback is copied into the closure, so running it does not depend on this board's
    // m_host while the board is being replaced.
    QTimer::singleShot(0, this, [rebuild = m_host.rebuildPage] {
        if (rebuild)
            rebuild();
    });
}

void DSBoard::lstUsers_Click(int row)
{
    addBox(m_lstUsers, row);
}

void DSBoard::lstDigiSites_Click(int row)
{
    addBox(m_lstSites, row);
}

// Loads m_boxes and the visible list from the same file contents. Their rows therefore correspond
// one to one, which lstDSBoxes_Click() relies on when it removes by row number.
void DSBoard::cmdRemoveSite_Click()
{
    m_boxes = readBoxFile(m_state);
    m_lstBoxes->clear();
    m_lstBoxes->addItems(m_boxes);
    QFont f = m_lstBoxes->font();
    f.setPointSizeF(10.0 * m_state.settings.GuiScale);
    m_lstBoxes->setFont(f);
    const QRect frame = m_grid->toPixels(frameRect(1, kBoardTop));
    // An empty list has no row 0 to measure, so its row height counts as 0.
    const int rowHeight = m_lstBoxes->count() > 0 ? m_lstBoxes->sizeHintForRow(0) : 0;
    // The height fits all rows without scrolling: 12 rows of 18 pixels with a frame width of 1
    // give 216 + 10 + 2 = 228.
    m_lstBoxes->setGeometry(frame.left(), frame.top(), frame.width(),
                            m_lstBoxes->count() * rowHeight + 10 + 2 * m_lstBoxes->frameWidth());
    m_lstBoxes->show();
    m_lstBoxes->raise();
}

void DSBoard::lstDSBoxes_Click(int row)
{
    if (!m_lstBoxes->isVisible() || row < 0 || row >= m_lstBoxes->count() || m_rebuildQueued)
        return;
    const QString name = m_lstBoxes->item(row)->text();
    // Removing by row is valid because the list was filled from m_boxes in the same order.
    m_boxes.removeAt(row);
    // The main list by the name, not the row: the two may differ after a
    // failed write of the file this list was read from.
    QStringList main = m_host.boxes ? m_host.boxes() : QStringList();
    // The match is exact and only the first occurrence is removed. If the main list lacks the
    // name, it is passed on unchanged.
    const int at = main.indexOf(name);
    if (at >= 0)
        main.removeAt(at);
    storeBoxes(main, m_lstBoxes);
}

// With users false the user chooser stays open; a press on an animated tile uses this, a press on
// a still one hides all three lists.
void DSBoard::hideLists(bool users)
{
    m_lstSites->hide();
    m_lstBoxes->hide();
    if (users)
        m_lstUsers->hide();
}

// Open menus are closed first, because doing it later would also close the menu this press may
// open. The selected tile and file are recorded for either button, so the menu commands and the
// viewer know what was pressed.
void DSBoard::imgDS30_MouseDown(int index, Qt::MouseButton button)
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    hideLists(true);
    m_selectedTile = index;
    const Tile &t = m_grid->tile(index);
    m_state.SelectedFile = t.file;
    if (button == Qt::LeftButton && !t.file.isEmpty()) {
        openTileFile(m_state, m_host, t.file, t.caption->text());
        return;
    }
    // A tile tagged "404" gets no menu, as it has no picture to save. The tile number travels
    // along as the menu option and comes back to mnuDSlast30Click().
    if (button == Qt::RightButton && t.frameTag != QLatin1String("404") && m_host.openMenu)
        m_host.openMenu(7, index, QCursor::pos());
}

void DSBoard::aniDS30_MouseDown(int index, Qt::MouseButton button)
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    hideLists(false);
    const Tile &t = m_grid->tile(index);
    // openViewer takes no arguments, so the file and the title have to be in the shared state
    // before it is called.
    m_state.SelectedFile = t.file;
    if (button == Qt::LeftButton && m_host.openViewer) {
        m_state.ViewerTitle = t.caption->text();
        m_host.openViewer();
    }
    m_selectedTile = index;
    if (button == Qt::RightButton && m_host.openMenu)
        m_host.openMenu(7, index, QCursor::pos());
}

// The number is the tile on which menu 7 was opened: 5 opens the site named in the caption of tile
// 5. Numbers outside 1 to kTiles are ignored.
void DSBoard::mnuDSlast30Click(int site)
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    if (site < 1 || site > kTiles || !m_host.openLast30)
        return;
    m_host.openLast30(m_grid->tile(site).caption->text());
}

void DSBoard::mnuSaveDS30()
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    // m_selectedTile is 0 until a tile has been pressed, so there is nothing to save before that.
    if (m_selectedTile < 1 || m_selectedTile > kTiles)
        return;
    // The path is built from the tile number, so tile 7 is copied from DS30/image7, not from the
    // file name held by the tile.
    const QString source = m_state.dataPath(QStringLiteral("DS30/image") + QString::number(m_selectedTile));
    saveTileCopy(m_state, m_host, source, m_grid->tile(m_selectedTile).summary, this);
}

void DSBoard::ucDsDnLoad_PictureReady(const QString &key)
{
    // Reads of 100 bytes or fewer are no picture; an error page shows as a
    // page that names its file.
    takeArrivedTile(m_state, *m_dl, *m_grid, key, m_state.dataPath(QStringLiteral("DS30")), 100, false);
}

void DSBoard::ucDsDnLoad_noImage(const QString &key)
{
    // tileOfKey() yields 0 for a key that names no tile, and such a key is dropped.
    if (const int n = tileOfKey(key))
        m_grid->showNotFound(n);
}

} // namespace digisites
