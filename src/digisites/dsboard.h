#pragma once
// The Digi-Sites board of page 7: 30 tiles, each the newest picture of one
// chosen site, with the buttons that add and remove sites. Built anew on
// every visit of the page.

#include "boardhost.h"

#include <QStringList>
#include <QWidget>

class AppState;
class KeyedDownloader;
class QCheckBox;
class QLabel;
class QListWidget;
class UniButton;

namespace digisites {

class TileGrid;

class DSBoard : public QWidget {
    Q_OBJECT
public:
    DSBoard(AppState &state, const BoardHost &host, QWidget *pane);
    ~DSBoard() override;

    // Builds the board and starts the downloads.
    void Form_Load();

    void ckUsers_Click();
    void cmdAddSite_Click();
    void cmdRemoveSite_Click();
    // A click on a row of a chooser list or of the removal list.
    void lstUsers_Click(int row);
    void lstDigiSites_Click(int row);
    void lstDSBoxes_Click(int row);

    void imgDS30_MouseDown(int index, Qt::MouseButton button);
    void aniDS30_MouseDown(int index, Qt::MouseButton button);

    // Menu 7.
    void mnuDSlast30Click(int site);
    void mnuSaveDS30();

    void ucDsDnLoad_PictureReady(const QString &key);
    void ucDsDnLoad_noImage(const QString &key);

    TileGrid &tiles() const { return *m_grid; }
    KeyedDownloader &downloader() const { return *m_dl; }
    UniButton *cmdAddSite() const { return m_add; }
    UniButton *cmdRemoveSite() const { return m_remove; }
    QCheckBox *ckUsers() const { return m_users; }
    QListWidget *lstUsers() const { return m_lstUsers; }
    QListWidget *lstDigiSites() const { return m_lstSites; }
    QListWidget *lstDSBoxes() const { return m_lstBoxes; }
    int SelectedTile() const { return m_selectedTile; }
    // The addresses the load asked for, by tile (empty: none).
    QStringList requested() const { return m_requested; }

private:
    void addBox(QListWidget *list, int row);
    // Hands the new box list to the main list and the box file, then rebuilds.
    void storeBoxes(const QStringList &mainList, QListWidget *shown);
    void hideLists(bool users);
    void scaleFonts();

    AppState &m_state;
    BoardHost m_host;
    TileGrid *m_grid;
    KeyedDownloader *m_dl;
    QLabel *m_skinRemove, *m_skinAdd;
    UniButton *m_remove, *m_add;
    QCheckBox *m_users;
    QListWidget *m_lstUsers, *m_lstSites, *m_lstBoxes;
    QStringList m_boxes;  // the board's copy of the box list
    QStringList m_requested;
    int m_selectedTile = 0;
    bool m_rebuildQueued = false;
};

// The box file: the first 30 names of the sorted list, then empty lines.
bool writeBoxFile(const AppState &state, const QStringList &sortedNames);
QStringList readBoxFile(const AppState &state);

} // namespace digisites
