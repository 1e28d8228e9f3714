#pragma once
// The picture panes of the picture area: RxPane shows the received item,
// TxPane the item to send; each with its caption pair ("de CALL" and the
// item's caption) on the strip above the panes. Pictures are placed by a fit
// rectangle in the pane's 685 x 514 units.

#include <QImage>
#include <QWidget>

class AniPicture;
class PictureWork;
class QLabel;
class QRectF;

class PicturePane : public QWidget {
    Q_OBJECT
public:
    PicturePane(const char *name, QWidget *parent);

    // The caption pair, made on the picture area after the pages (so that it
    // stands above them).
    void makeCaptions(QWidget *area, const char *deName, const char *nameName);
    void setCaptions(const QString &senderLine, const QString &caption);
    // The pair is shown only while its pane is: captions asked for while the
    // pane is hidden wait until it is shown again (they never stand over
    // another page).
    void showCaptions(bool on);
    void showSenderLine();

    // The still and the animated picture.
    QLabel *picture() const { return m_picture; }
    AniPicture *animation() const { return m_animation; }
    QLabel *senderLabel() const { return m_de; }
    QLabel *captionLabel() const { return m_name; }

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    // Places a control by its fit in the pane's units; an empty fit leaves it.
    void place(QWidget *control, const QRectF &fit);

    QLabel *m_picture = nullptr;
    AniPicture *m_animation = nullptr;
    QLabel *m_de = nullptr;
    QLabel *m_name = nullptr;

private:
    void applyCaptions();
    bool m_deWanted = false;
    bool m_nameWanted = false;
};

class RxPane : public PicturePane {
    Q_OBJECT
public:
    explicit RxPane(QWidget *parent);

    // Empties both controls (the player of an animation stops).
    void clearPicture();
    void hidePicture();
    void showAnimation(const QString &path, const QRectF &fit);
    // The still is painted as a copy fitted to its place once, made on a
    // picture thread (the label never scales it at a paint): until the copy
    // is ready the place stays empty.
    void showPicture(const QImage &picture, const QRectF &fit);
    // The first picture of the last received item (imgLastRx).
    QPixmap lastPicture() const;
    // Why the received item shows no picture (a refusal naming its sender),
    // in the middle of the empty pane until a picture or an animation is
    // shown or cleared; empty text hides it.
    void showRefusal(const QString &text);
    QLabel *refusalLabel() const { return m_refusal; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void showFitted(const QImage &picture);
    void placeRefusal();

    QLabel *m_last = nullptr;
    QMetaObject::Connection m_lastFrame;
    QLabel *m_refusal = nullptr;
    PictureWork *m_fitting = nullptr;
};

class TxPane : public PicturePane {
    Q_OBJECT
public:
    explicit TxPane(QWidget *parent);

    void showAnimation(const QString &path, const QRectF &fit);
    void showPicture(const QImage &picture, const QRectF &fit);
};
