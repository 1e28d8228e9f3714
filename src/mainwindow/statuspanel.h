#pragma once
// The status panel: a green strip with one line of text centred over the
// picture area at the top of its panes ("Downloading ...", the closing
// notice, the sign-off); red for a failure. Its timer hides it again; a red
// notice left without the timer (something that could not be stored) stays
// until the next text takes the panel or the operator clicks it.

#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class UniLabel;

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    // area: the picture area it centres over; pane: the pane whose top it takes.
    StatusPanel(QWidget *parent, QWidget *area, QWidget *pane);

    // Shows the text at `points` (bold), green.
    void showStatus(const QString &text, double points);
    // A notice of the reception: red for a failure; the progress strip hidden.
    void showNotice(const QString &text, double points, bool red);
    // The bar: `done` of `total` across the panel, shown.
    void setProgress(qint64 done, qint64 total);
    // Hides the panel and makes it green again.
    void hideStatus();
    // Hides it after its time (3 s).
    void startHideTimer();
    // A notice that must not break into a running operation's text and bar
    // (a login notice during an upload): shown at once when the panel is
    // free (hidden, or counting down to its hiding), else when the running
    // operation hides the panel; then it hides after its time.
    void showNoticeWhenFree(const QString &text, double points, bool red);
    void setLayout(const QRect &panel, double points);
    // Another language was loaded: the text shown and those waiting are
    // given in it (`into` puts a text over), the panel keeping its colour
    // and its time.
    void translate(const std::function<QString(const QString &)> &into);

    UniLabel *lblMsg = nullptr;
    QLabel *lblUpProg = nullptr;
    QTimer *Timer2 = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;

signals:
    // Each text the panel takes, also when it was already up with another.
    void statusShown(const QString &text);

private:
    // The panel as wide as its text, centred over the picture area.
    void fitToText();

    QWidget *m_area;
    QWidget *m_pane;
    struct Pending {
        QString text;
        double points = 0;
        bool red = false;
    };
    QList<Pending> m_pending;
    bool m_red = false;
};
