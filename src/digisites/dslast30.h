#pragma once
// The board of one site's last 30 pictures: image1 (newest) to image30 of
// one Digi-Site, opened from a tile's menu on the Digi-Sites board. It stays
// in the page area once opened; each opening resets it and asks again.

#include "boardhost.h"

#include <QStringList>
#include <QWidget>

class AppState;
class KeyedDownloader;

namespace digisites {

class TileGrid;

class DSLast30 : public QWidget {
    Q_OBJECT
public:
    DSLast30(AppState &state, const BoardHost &host, QWidget *pane);
    ~DSLast30() override;

    // Opens the board for the site named `cal`.
    void Start(const QString &cal);

    void imgDS30_MouseDown(int index, Qt::MouseButton button);
    void aniDS30_MouseDown(int index, Qt::MouseButton button);
    // Menu 10.
    void mnuSaveDSlast30();

    void ucDSlast30_PictureReady(const QString &id);
    void ucDSlast30_noImage(const QString &id);

    TileGrid &tiles() const { return *m_grid; }
    KeyedDownloader &downloader() const { return *m_dl; }
    int SiteRow() const { return m_siteRow; }
    int SelectedTile() const { return m_selectedTile; }

private:
    AppState &m_state;
    BoardHost m_host;
    TileGrid *m_grid;
    KeyedDownloader *m_dl;
    int m_siteRow = -1;
    int m_selectedTile = 0;
    QString m_site;
};

} // namespace digisites
