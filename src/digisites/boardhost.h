#pragma once
// What the Digi-Sites boards need from the rest of the program: the three
// site lists, a way to rebuild the page, the video player, the popup menus,
// the viewer and the save dialog. The wiring fills it; tests fill it with
// their own lists and record what the boards ask for.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace digisites {

struct BoardHost {
    // The main window's box list (sorted without regard to case), its
    // Digi-Sites rows in stored order and its users' rows.
    std::function<QStringList()> boxes;
    std::function<QStringList()> sites;
    std::function<QStringList()> users;
    // Replaces the main window's box list.
    std::function<void(const QStringList &)> setBoxes;
    // Builds page 7 anew; called after the handler that asks has returned.
    std::function<void()> rebuildPage;
    // Plays a video file (opener 2: the boards).
    std::function<void(const QString &path, int source)> startVideo;
    // Opens popup menu `menu` with option `opt` at the screen point; closes
    // any open popup menu.
    std::function<void(int menu, int opt, QPoint globalPos)> openMenu;
    std::function<void()> closeMenus;
    // Opens the picture viewer on AppState::SelectedFile.
    std::function<void()> openViewer;
    // The save dialog: (filter, proposed name, start folder, owner) -> path.
    std::function<QString(const QString &, const QString &, const QString &, QWidget *)> saveDialog;
    // Opens the board of one site's last 30 pictures.
    std::function<void(const QString &site)> openLast30;
};

} // namespace digisites
