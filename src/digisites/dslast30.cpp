/*
 * Shows the numbered pictures of a single site in a grid of tiles. The constructor sets up the
 * grid and downloader once, and each Start() resets all tiles and requests the pictures of the
 * site it is given, so one board serves one site after another. Each download is keyed by its tile
 * number, which the arrival and failure handlers use to find the tile. Mouse presses record the
 * tile in m_selectedTile for the later save command.
 */
#include "dslast30.h"

#include "boardlogic.h"
#include "services/filesave.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/sharedserver.h"
#include "tileactions.h"
#include "tilegrid.h"
#include "widgets/downloader.h"

#include <QCursor>
#include <QSaveFile>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <cmath>

namespace digisites {

DSLast30::DSLast30(AppState &state, const BoardHost &host, QWidget *pane)
    : QWidget(pane), m_state(state), m_host(host)
{
    setObjectName(QStringLiteral("frmDSlast30"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(32, 32, 32));
    setPalette(pal);
    m_grid = new TileGrid(this, kLast30Height, 0);
    m_dl = new KeyedDownloader(state, this);
    capBoardReads(*m_dl, state.dataPath(QStringLiteral("Last30DS")));
    connect(m_grid, &TileGrid::imagePressed, this, &DSLast30::imgDS30_MouseDown);
    connect(m_grid, &TileGrid::aniPressed, this, &DSLast30::aniDS30_MouseDown);
    connect(m_dl, &KeyedDownloader::PictureReady, this, &DSLast30::ucDSlast30_PictureReady);
    connect(m_dl, &KeyedDownloader::noImage, this, &DSLast30::ucDSlast30_noImage);
    const double scale = state.settings.GuiScale;
    // The size is taken from the scale once, at construction; Start() does not set it again.
    setGeometry(0, 0, int(std::lround(685 * scale)), int(std::lround(560 * scale)));
}

DSLast30::~DSLast30() = default;

// May be called repeatedly. m_site and m_siteRow always describe the latest call, and the viewer
// titles are built from m_site.
void DSLast30::Start(const QString &cal)
{
    m_site = cal;
    setWindowTitle(cal + QStringLiteral(" Digi-Sites last 30 images"));
    const QStringList sites = m_host.sites ? m_host.sites() : QStringList();
    m_siteRow = findSiteRow(sites, cal);
    // An unknown site has row -1 and gets an empty base address; the loop below then requests
    // nothing and shows every tile as empty.
    const QString base = m_siteRow >= 0 ? last30BaseAddress(siteAddressOfRow(sites.at(m_siteRow))) : QString();
    m_grid->layout();
    show();
    raise();
    const QString stamp = CacheBustingStamp();
    // The reads go straight to the tile files; a picture that does not
    // arrive leaves the file an earlier opening stored.
    QDir().mkpath(m_state.dataPath(QStringLiteral("Last30DS")));
    for (int n = 1; n <= kTiles; ++n) {
        // An earlier site's marks and tooltips go: a "404" left behind
        // would block clicks on this site's good picture.
        m_grid->reset(n, true);
        m_grid->tile(n).caption->setText(QStringLiteral("image") + QString::number(n));
        // For tile 7 the address is the base, then "7", then the stamp, and the key is "7". The
        // shared stamp keeps all requests of one opening alike.
        if (m_siteRow >= 0)
            m_dl->DownloadFile(base + QString::number(n) + stamp, KeyedDownloader::FreshCopy, QString::number(n));
        else
            m_grid->showEmpty(n);
    }
}

void DSLast30::ucDSlast30_PictureReady(const QString &id)
{
    // An error page says so at its start (a picture may hold "404"
    // anywhere): it shows the not-found picture, as noImage does; reads of
    // the downloader's minimum or fewer leave the tile as it is.
    takeArrivedTile(m_state, *m_dl, *m_grid, id, m_state.dataPath(QStringLiteral("Last30DS")),
                    KeyedDownloader::MinimumBytes, true);
}

void DSLast30::ucDSlast30_noImage(const QString &id)
{
    if (const int n = tileOfKey(id))
        m_grid->showNotFound(n);
}

void DSLast30::imgDS30_MouseDown(int index, Qt::MouseButton button)
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    const Tile &t = m_grid->tile(index);
    // Returns before the selection changes, so a press on a not-found tile leaves the previously
    // selected tile and file in place.
    if (t.frameTag == QLatin1String("404"))
        return;
    m_selectedTile = index;
    m_state.SelectedFile = t.file;
    // The title joins site and caption, so tile 7 reads as the site name followed by "image7".
    const QString title = m_site + QLatin1Char(' ') + t.caption->text();
    if (button == Qt::LeftButton && !t.file.isEmpty())
        openTileFile(m_state, m_host, t.file, title);
    else if (button == Qt::RightButton && m_host.openMenu)
        m_host.openMenu(10, 0, QCursor::pos());
}

// Unlike the handler for still pictures, this one makes no "404" check. The file and title go into
// the shared state first, since openViewer takes no arguments.
void DSLast30::aniDS30_MouseDown(int index, Qt::MouseButton button)
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    const Tile &t = m_grid->tile(index);
    m_state.SelectedFile = t.file;
    if (button == Qt::LeftButton && m_host.openViewer) {
        m_state.ViewerTitle = m_site + QLatin1Char(' ') + t.caption->text();
        m_host.openViewer();
    }
    m_selectedTile = index;
    // The option is 0 because the handler of menu 10 ignores it; the tile to save is remembered in
    // m_selectedTile, set just before.
    if (button == Qt::RightButton && m_host.openMenu)
        m_host.openMenu(10, 0, QCursor::pos());
}

// Copies the file held by the tile last pressed. Before the first press m_selectedTile is 0 and
// nothing is saved.
void DSLast30::mnuSaveDSlast30()
{
    if (m_host.closeMenus)
        m_host.closeMenus();
    if (m_selectedTile < 1 || m_selectedTile > kTiles)
        return;
    const Tile &t = m_grid->tile(m_selectedTile);
    saveTileCopy(m_state, m_host, t.file, t.summary, this);
}

} // namespace digisites
