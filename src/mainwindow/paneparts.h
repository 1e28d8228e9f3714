#pragma once
// Parts the panes and the main window are built from: the etched frame with a
// caption, the skinned button, and the holder with drawn edges.

#include <QString>
#include <QWidget>

class QLabel;
class QRect;
class UniButton;

// A frame: an etched border with its caption on the top line; children are
// placed from its top-left corner.
class FramePanel : public QWidget {
public:
    explicit FramePanel(const QString &title, QWidget *parent = nullptr);
    QString title() const { return m_title; }
    void setTitle(const QString &t);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
};

// A skinned button: a borderless holder, the skin image filling it and a
// transparent button over the image.
struct SkinButton {
    QWidget *holder = nullptr;
    QLabel *img = nullptr;
    UniButton *cmd = nullptr;
    void fill();                     // image and button fill the holder
    void setGeometry(const QRect &r);
};

// A skinned button named pic<name> / img<name> / cmd<name>, with the large or
// the small skin.
SkinButton makeSkinButton(QWidget *parent, const QString &name, const QString &caption, bool large);

// A holder with edges drawn around its inside (the information strip, the
// progress bar's track, the spectrum view's holder).
class EdgeBox : public QWidget {
public:
    enum Kind { Info, Progress, View };
    EdgeBox(Kind k, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
};
