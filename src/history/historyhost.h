#pragma once
// What the history windows need from the rest of the program: the page
// switch, the popup menus and tooltip, the viewer and the player, the main
// window's placeholders and frequency list, the received-picture pane, the
// status panel and the TX pane for the hand-over. The program gives one over
// its main window; tests give their own.

#include <QDateTime>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

class AppState;
class MenuTables;
class PopupMenus;
class Tooltip;
class QListWidget;
class QWidget;

namespace history {

class TxHandOverTarget;

class HistoryHost {
public:
    virtual ~HistoryHost() = default;
    virtual AppState &app() = 0;
    // The main window (owner of boxes and dialogs); may be null in tests.
    virtual QWidget *mainWindow() = 0;
    // lblTab_Click: closes the page windows and shows page `page`.
    virtual void showPage(int page) = 0;
    // Opens popup menu mnu at the screen point; its rows call what the
    // subsystem registered in menuTables(). Closing closes any open menu and
    // submenu.
    virtual void openMenu(QPoint screenPos, int mnu, int opt) = 0;
    virtual MenuTables *menuTables() = 0;
    virtual void closeMenus() = 0;
    virtual Tooltip *tooltip() = 0;
    // The picture viewer on AppState::SelectedFile.
    virtual void openViewer() = 0;
    virtual void startVideo(const QString &path, int source) = 0;
    virtual void closeVideoPlayer() = 0;
    // The placeholders for an error page and a video.
    virtual QPixmap errorPagePicture() = 0;
    virtual QPixmap videoPicture() = 0;
    // The received-picture pane shows Last30Rx/image1 again.
    virtual void reloadRxPane() = 0;
    // Asks the operator before an item goes to the trash, naming it as he
    // sees it (a tile's sender and time, a log row).
    virtual bool confirmDelete(const QString &shownName, QWidget *parent) = 0;
    // The save dialog: the chosen path, "" when cancelled.
    virtual QString saveFileDialog(const QString &filter, const QString &proposal, const QString &folder,
                                   QWidget *owner) = 0;
    // The clock of trailer dates.
    virtual QDateTime now() = 0;
    // The status panel (red for failures), hidden again after its time.
    virtual void showStatus(const QString &text, bool red) = 0;
    // The status panel while a picture is published: the notice, green,
    // until hideStatus; the bar at `done` of `total` across it.
    virtual void showPublishing(const QString &notice) = 0;
    virtual void setStatusProgress(qint64 done, qint64 total) = 0;
    virtual void hideStatus() = 0;
    // The main window's frequency list and its current text.
    virtual QStringList frequencies() = 0;
    virtual QString currentFrequency() = 0;
    // Opens a folder with the desktop (no shell).
    virtual void openFolder(const QString &folder) = 0;
    // The timed information box.
    virtual void infoBox(const QString &text) = 0;
    // The tab stops of a list, in dialog units (the main window's own).
    virtual void setTabStops(QListWidget *list, const QVector<int> &stops) = 0;
    // The TX pane for the hand-over.
    virtual TxHandOverTarget &txPane() = 0;
};

} // namespace history
