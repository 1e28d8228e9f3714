#pragma once
// The CQ/73 page's own actions: the two galleries of 16 slots with the
// selection marker and the slot menu, the editor that makes a slot's picture
// from a background and the caption, and the station picture built at
// start-up.

#include "services/flow.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

class AppState;
class Cq73Page;
class MainWindow;
class QLabel;
class ServerItem;

namespace panes {

struct CQStyle;

class CQGallery : public QObject {
    Q_OBJECT
public:
    CQGallery(AppState &app, MainWindow &window, ServerItem &server);
    ~CQGallery() override;

    // Dialogs, replaceable in tests: a colour (invalid when cancelled), a
    // font face with its bold and italic (empty when cancelled), a picture
    // file (empty when cancelled).
    std::function<QColor(const QColor &start)> pickColour;
    std::function<QString(const QString &face, bool *bold, bool *italic)> pickFont;
    std::function<QString(const QString &filter, const QString &folder)> openFile;

    // Gallery
    void cmdCQs_Click(int index);
    void imgCQ73_MouseDown(int index, Qt::MouseButton button);
    void mnuSelToTXClick(int slot);
    void mnuCreateNewCQClick(int row);
    void mnuDeleteCQ73Click(int slot);
    int CQMenuSlot = 1;
    QString slotTag(int slot) const { return m_tags.value(slot); }

    // Editor. Each action that waits for a picture thread returns at once
    // and ends by itself; while it runs, its button is disabled and a press
    // that still arrives is ignored.
    void cmdBkColor_Click();
    void cmdFcolor_Click();
    void cmdShColor_Click();
    void cmdFont_Click();
    void cmdImage_Click();
    void cmdDone_Click();
    void optText_Click(int index);
    bool CQBackgroundChosen = false;
    QImage canvas() const { return m_canvas; }

    // The canvas drawn again; the newest drawing asked for is the one shown.
    void RenderCQPicture(const QString &caption);
    void RenderCQPictureOnColour(const QString &caption);
    // Built, saved and uploaded as the current item, holding the item as
    // being prepared (AppState::itemBusy) from its start to its upload's end:
    // started here, or as a step of a flow.
    void BuildStationIdPicture();
    flow::Task<void> stationPicture();
    // Pictures, canvases and saves asked for and not yet done.
    int pendingWork() const { return m_pending; }

private:
    // Counts a flow of this gallery from its start to its end (not when the
    // gallery went first).
    struct Running {
        explicit Running(CQGallery *g) : gallery(g) { ++g->m_pending; }
        ~Running()
        {
            if (gallery)
                --gallery->m_pending;
        }
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;
        QPointer<CQGallery> gallery;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    Cq73Page *page() const;
    CQStyle style() const;
    // The slot names `path` at once; its picture, decoded on a picture
    // thread, is placed when it arrives unless the slot was asked for
    // something newer meanwhile.
    flow::Task<void> placeSlotPicture(int slot, QString path);
    void moveMarker();
    void showCanvas();
    // Draws the canvas (the background fitted, the caption) on a picture
    // thread and shows it, unless a newer drawing was asked for meanwhile.
    void renderCanvas(QSize size, const QImage &background, const QString &caption);
    flow::Task<void> drawCanvas(QSize size, QImage background, QString caption, quint64 turn);
    flow::Task<void> takeBackground(QString path);
    flow::Task<void> saveSlot(int slot, QString path, QImage canvas);
    QString lang(int k) const;

    AppState &m_app;
    MainWindow &m_window;
    QPointer<QObject> m_windowAlive;  // the window, while it lives
    ServerItem &m_server;
    QVector<QString> m_tags;   // slot 1..16: the file its picture came from
    QImage m_holder;           // the chosen background picture
    QImage m_canvas;
    QColor m_canvasColour{128, 128, 128};
    QPointer<QLabel> m_canvasView;
    QVector<quint64> m_slotTurn; // slot 1..16: the latest picture asked for
    quint64 m_canvasTurn = 0;    // the latest canvas asked for
    bool m_takingBackground = false;
    bool m_savingSlot = false;
    int m_pending = 0;
};

} // namespace panes
