#pragma once
// Watches the main window's status panel while something runs: the text it
// showed each time it came up and the widths its bar took while it was up.
// For tests that link the main window (header only).

#include "mainwindow/statuspanel.h"
#include "widgets/unicontrols.h"

#include <QEvent>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>

class StatusProbe : public QObject {
public:
    explicit StatusProbe(StatusPanel *panel) : m_panel(panel)
    {
        panel->installEventFilter(this);
        panel->lblUpProg->installEventFilter(this);
        // A text that comes while the panel is already up (after a login
        // notice, say) brings no Show event: the panel tells each text.
        connect(panel, &StatusPanel::statusShown, this, [this](const QString &text) {
            shown << text;
            m_up = true;
        });
    }

    QStringList shown;   // each text the panel took
    QList<int> bar;      // the bar's widths while panel and bar were up
    // The width of a full bar in the panel as it is now.
    int fullBar() const { return m_panel->width() - 10; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_panel && e->type() == QEvent::Show) {
            m_up = true;
        } else if (watched == m_panel && e->type() == QEvent::Hide) {
            m_up = false;
        } else if (watched == m_panel->lblUpProg && m_up && m_panel->lblUpProg->isVisible()
                   && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
            bar << m_panel->lblUpProg->width();
        }
        return false;
    }

private:
    StatusPanel *m_panel;
    bool m_up = false;  // from the panel's showing to its hiding
};
