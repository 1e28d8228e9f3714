#pragma once
// The CQ/73 page's own actions: the two galleries of 16 slots with the
// selection marker and the slot menu, the editor that makes a slot's picture
// from a background and the caption, and the station picture built at
// start-up.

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

    // Editor
    void cmdBkColor_Click();
    void cmdFcolor_Click();
    void cmdShColor_Click();
    void cmdFont_Click();
    void cmdImage_Click();
    void cmdDone_Click();
    void optText_Click(int index);
    bool CQBackgroundChosen = false;
    QImage canvas() const { return m_canvas; }

    void RenderCQPicture(const QString &caption);
    void RenderCQPictureOnColour(const QString &caption);
    void BuildStationIdPicture();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    Cq73Page *page() const;
    CQStyle style() const;
    void placeSlotPicture(int slot, const QString &path);
    void moveMarker();
    void showCanvas();
    // Draws the canvas (the background fitted, the caption) off the window's
    // thread and shows it.
    void renderCanvas(QSize size, const QImage &background, const QString &caption);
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
};

} // namespace panes
