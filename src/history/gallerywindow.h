#pragma once
// The page window shared by the received and the sent gallery: 30 slots of a
// history folder in a grid of 6 x 5, laid out in 687 x 552 units over the
// page area, filled slot by slot while pending events run.

#include "services/flow.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>

class AniPicture;
class QFrame;
class UniLabel;

namespace history {

class HistoryHost;

class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    struct Slot {
        QFrame *frame = nullptr;       // shp...30
        UniLabel *thumb = nullptr;     // img...30: still or placeholder
        AniPicture *ani = nullptr;     // ani...30: a GIF
        UniLabel *caption = nullptr;   // lbl...30
        UniLabel *notice = nullptr;    // why a refused picture is not shown (made when needed)
        QString path;                  // the history file
        QString kind;                  // display kind; "" while not loaded or without a file
        bool hasPicture = false;       // a still or placeholder is shown
        QString saveName;              // received gallery
        QString date;
        QString report;
    };

    GalleryWindow(HistoryHost &host, QWidget *pane, const QString &folder);
    ~GalleryWindow() override;

    // Builds the grid, shows it and starts filling it slot by slot, each
    // picture decoded on a picture thread; the fill stops when the page
    // closes meanwhile. Once every slot is done: filled(), isFilled().
    void Form_Load();
    bool isFilled() const { return m_filled; }
    const Slot &slot(int n) const { return m_slots[n]; }
    int selectedTile() const { return m_selected; }
    // Closes the page: hidden now, destroyed once its running handlers end.
    void closePage();
    bool isClosed() const { return m_closed; }
    UniLabel *titleLabel() const { return m_title; }
    // A rectangle of the 687 x 552 units in the window's pixels.
    QRect toPixels(const QRectF &units) const;

protected:
    // The received gallery closes the gaps of its history.
    virtual bool closesGaps() const = 0;
    // The caption of a slot that has a file, once it is shown.
    virtual void captionSlot(Slot &s) = 0;
    // How a refusal names the slot's picture: its file's name, or on the
    // received gallery its sender's (ReceivedPictureName).
    virtual QString pictureName(const Slot &s) const;
    // A press on a slot's picture (animation: on its GIF), the same on both
    // pages: the left button shows the item (a video in the player), the
    // right one opens the page's menu; nothing for a not-found item.
    void slotPressed(int n, Qt::MouseButton button, bool animation);
    // What the two pages do differently at a press.
    struct PressRules {
        int videoSource = 0;            // the video player's source for the page
        bool hoverTooltip = false;      // the page's hover tooltip goes at a press
        bool padAnimationTitle = true;  // an animation's viewer title padded as a still's
    };
    PressRules m_press;
    // Marks the rows of the page's slot menu and opens it for slot n.
    virtual void openSlotMenu(int n, bool animation) = 0;
    int m_selected = 0;      // the slot pressed last
    virtual void slotHovered(int n, bool animation) {}
    virtual void backgroundHovered() {}
    // Puts slot n's picture on the clipboard as a whole (not the thumbnail),
    // decoded on a picture thread; only the copy asked for last reaches the
    // clipboard.
    void copySlot(int n);
    // Empties the clipboard; a copy still being decoded is dropped.
    void clearClipboard();

    HistoryHost &m_host;
    QString m_folder;
    QVector<Slot> m_slots;   // 1..30

Q_SIGNALS:
    void filled();

private:
    flow::Task<void> fill();
    flow::Task<bool> loadSlot(int n);    // false when the page closed meanwhile
    flow::Task<void> copyFlow(int n, int request);
    void layoutTitle();
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

    UniLabel *m_title = nullptr;
    UniLabel *m_info = nullptr;
    bool m_closed = false;
    bool m_filled = false;
    int m_copyRequest = 0;
};

// Empties the clipboard and puts `picture` there (nothing for a null one).
void PutOnClipboard(const QImage &picture);

} // namespace history
