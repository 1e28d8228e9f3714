#pragma once
// The credits window: one contributor at a time, a photo with the callsign
// and given name under it, the next one every ten seconds; "<<" and ">>" step
// by hand. A window of its own, without owner, not blocking the main window.

#include "creditsrules.h"

#include "services/flow.h"

#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class UniLabel;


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
    flow::Task<void> loadPeople(QString folder);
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
