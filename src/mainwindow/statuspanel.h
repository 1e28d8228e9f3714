#pragma once
// The status panel: a green strip with one line of text centred over the
// picture area at the top of its panes ("Downloading ...", the closing
// notice, the sign-off); red for a failure. Its timer hides it again.

#include <QWidget>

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
    // Hides the panel and makes it green again.
    void hideStatus();
    // Hides it after its time (3 s).
    void startHideTimer();
    void setLayout(const QRect &panel, double points);

    UniLabel *lblMsg = nullptr;
    QLabel *lblUpProg = nullptr;
    QTimer *Timer2 = nullptr;

private:
    QWidget *m_area;
    QWidget *m_pane;
};
