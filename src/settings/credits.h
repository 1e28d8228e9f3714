#pragma once
// The credits window: one contributor at a time, a photo with the callsign
// and given name under it, the next one every ten seconds; "<<" and ">>" step
// by hand. A window of its own, without owner, not blocking the main window.

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class UniLabel;

namespace credits {

constexpr int kContributors = 10;
constexpr int kStepMs = 10000;
constexpr int kClientWidth = 700;
constexpr int kClientHeight = 585;
constexpr double kPanelUnitsY = 560.0;

// Contributor numbers run 1 to count and wrap both ways.
int next(int n, int count = kContributors);
int previous(int n, int count = kContributors);

// The window's top-left: the main window's left + 4,900 twips (half the
// designed width less 350 twips) and its top, in pixels.
QPoint placeBeside(QPoint mainTopLeft);

// The photo fitted into the photo area by the picture-fit rule and centred;
// empty when the photo has no width.
QRect photoRect(QSize photo, QSize area);

// The contributor lines ("callsign  name", ascending by callsign) and photos
// installed with the program, from a folder holding credits.txt and
// contributor1.jpg .. contributor10.jpg.
struct Contributors {
    QStringList lines;          // lines[0] is empty, 1..10 the contributors
    QVector<QImage> photos;     // photos[n] belongs to lines[n]
};
Contributors loadContributors(const QString &folder);

} // namespace credits

class frmCredits : public QWidget {
    Q_OBJECT
public:
    explicit frmCredits(AppState &app);

    // Opening: placed beside the main window's top-left, contributor 1, the
    // timer running. Opening it while it is open only brings it forward.
    void open(QPoint mainTopLeft);
    void ShowContributor(int n);
    void Timer4_Timer();
    void lblForward_Click();
    void lblBack_Click();

    int CurrentContributor() const { return m_current; }
    QTimer *timer() const { return m_timer; }
    QLabel *photo() const { return m_imgCredit; }
    QWidget *photoArea() const { return m_picPic; }
    QString callName() const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void layoutPanel();
    void restartTimer();

    AppState &m_app;
    credits::Contributors m_people;
    QWidget *m_panel;
    UniLabel *m_lblThanks, *m_lblCallName, *m_lblBack, *m_lblForward;
    QWidget *m_picPic;
    QLabel *m_imgCredit;
    QTimer *m_timer;
    int m_current = 1;
};
