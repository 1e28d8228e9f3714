#pragma once
// The Digi-Sites subsystem: the board of page 7, the board of one site's last
// 30 pictures and the RX-OK map, plugged into the main window's Digi-Sites and
// map ports. main() creates one and attaches it to the window.

#include "boardhost.h"
#include "mainwindow/ports.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class AppState;
class MainWindow;

namespace maps {
class MapWindow;
}

namespace digisites {

class DSBoard;
class DSLast30;

class DigiSites : public QObject, public DigiSitesPort, public MapPort {
    Q_OBJECT
public:
    explicit DigiSites(AppState &state);
    ~DigiSites() override;

    // Registers the boards' menus (7, 10) and the map row of the RX-OK list's
    // menu (9) with the window's popup menus.
    void attach(MainWindow &window);

    // The RX-OK rows the map plots.
    std::function<QStringList()> rxOkRows;
    // The transmit hand-over's map paste; empty: the map offers no paste.
    std::function<void(const QImage &capture)> pasteMap;

    void showDS(QWidget *pane) override;
    void closeDS() override;
    // The RX-OK list's map row: opens the map, or draws it again when open.
    void showMap(int kind) override;
    void closeMap() override;

    DSBoard *board() const;
    DSLast30 *last30() const;
    maps::MapWindow *map() const;
    BoardHost boardHost();

private:
    void openLast30(const QString &site);

    AppState &m_state;
    QPointer<MainWindow> m_window;
    QPointer<QWidget> m_pane;
    QPointer<DSBoard> m_board;
    QPointer<DSLast30> m_last30;
    QPointer<maps::MapWindow> m_map;
};

} // namespace digisites
