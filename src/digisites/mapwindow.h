#pragma once
// The RX-OK map: the stations that confirmed reception of the own picture,
// drawn on one of the map pictures with lines to the own station, labels,
// distances and bearings. The operator chooses the map, pans it, pastes it
// to the transmit pane, and closes it with Esc or a double-click.

#include "mapcanvas.h"
#include "maplogic.h"
#include "services/flow.h"

#include <QFontMetrics>
#include <QMargins>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class QListWidget;
class QSettings;
class QTimer;
class QToolButton;
class QLabel;
class UniLabel;

namespace maps {

struct MapHost {
    // The RX-OK rows (callsign, Tab, empty, Tab, lat, Tab, lon, Tab, name).
    std::function<QStringList()> rxOkRows;
    // The main window: its screen holds the map; it comes forward on closing.
    std::function<QWidget *()> mainWindow;
    // An exclamation box with one button; returns when it was closed.
    std::function<void(const QString &text, const QString &title)> message;
    // The per-user settings store that keeps the map's choices.
    std::function<std::unique_ptr<QSettings>()> store;
    // Hands the captured map to the transmit pane and uploads it (a null
    // picture reports a failed upload). Empty: the window offers no paste.
    std::function<void(const QImage &capture)> pasteMap;
};

class MapWindow : public QWidget {
    Q_OBJECT
public:
    MapWindow(AppState &state, const MapHost &host);
    ~MapWindow() override;

    // Starts the one-shot redraw (the RX-OK list menu's map row).
    void startRedraw();

    void lstMaps_Click(int row);
    void Timer2_Timer();
    void lblPaste_MouseDown();
    // Drawing: a redraw clears the marks and labels, decodes the map picture
    // on a picture thread and, with the picture in place, places the window
    // and draws the stations. A redraw started meanwhile replaces one that
    // waits for its picture. drawings() counts the redraws completed.
    void RedrawMap2();
    int drawings() const { return m_drawings; }
    void FitViewport();
    void PlotStations(int X0, int Y0);

    // What the window shows, for its owner and tests.
    QStringList mapRows() const { return m_rows; }
    QStringList stationRows() const { return m_calls; }
    int MapNumber() const { return m_number; }
    QString mapName() const;
    const MapChoices &choices() const { return m_choices; }
    MapCanvas *canvas() const { return m_inner; }
    QWidget *viewport() const { return m_outer; }
    QLabel *ownLabel() const { return m_me; }
    // One label per station row, drawn on the canvas; `shown` for the
    // stations the map could place.
    const QVector<MapLabel> &stationLabels() const;
    QListWidget *mapList() const { return m_lstMaps; }
    UniLabel *pasteLink() const { return m_paste; }
    double OwnLat() const { return m_ownLat; }
    double OwnLon() const { return m_ownLon; }
    QPoint ownPoint() const { return QPoint(m_ownX, m_ownY); }
    bool panHorizontal() const { return m_panH; }
    bool panVertical() const { return m_panV; }
    int menuBarHeight() const { return m_menuBarHeight; }
    // Pan by a pointer move in map-picture pixels (as a drag does).
    void dragTo(Qt::MouseButtons buttons, QPointF pos);
    void pressAt(QPointF pos);
    // The wait before the capture (ms); tests shorten it.
    int pasteWaitMs = 2000;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // A caption that changed its size (a language change re-captions the
    // open windows) places the top strip anew.
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void Form_Load();
    flow::Task<void> redraw(int request);
    // The map picture in place and the window placed for it; false when a
    // later redraw took over meanwhile.
    flow::Task<bool> DisplayMap2(int request);
    flow::Task<void> paste();
    void layoutTopStrip();
    // Size and place the window for the picture, then the picture in it.
    void placeWindow();
    void PlotStation(const Station &s, int k);
    QString mapPicturePath(const QString &row) const;

    AppState &m_state;
    MapHost m_host;
    QStringList m_rows;   // map rows, padded with two blanks each side
    QStringList m_calls;  // "CALL*lat*lon"
    MapChoices m_choices;
    int m_number = -1;
    int m_menuBarHeight = 20;
    QWidget *m_strip;
    UniLabel *m_lblMaps;
    QToolButton *m_cmdMaps;
    QListWidget *m_lstMaps;
    UniLabel *m_paste;
    QLabel *m_info;
    QWidget *m_outer;
    MapCanvas *m_inner;
    QLabel *m_me;
    QVector<QString> m_labelTexts;
    LabelPlacer m_placer;
    QFont m_labelFont;
    std::optional<QFontMetrics> m_labelMetrics;
    QTimer *m_timer2;
    double m_ownLat = 0, m_ownLon = 0;
    int m_ownX = 0, m_ownY = 0;
    bool m_ownOnMap = false;
    bool m_dragArmed = false, m_panH = false, m_panV = false;
    QPointF m_press;
    bool m_pasting = false;
    int m_drawRequest = 0;
    int m_drawings = 0;
    bool m_closing = false;
    QMargins m_frame;  // the window manager's frame, once known
};

} // namespace maps
