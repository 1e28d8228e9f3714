/*
 * Opens the settings and credits windows on request: a settings window that is closing is replaced
 * by a new one, while one credits window is reused.
 */
#include "settingswindows.h"

#include "credits.h"
#include "setupwindow.h"

SettingsWindows::SettingsWindows(AppState &app, SetupHost &host) : m_app(app), m_host(host) {}

SettingsWindows::~SettingsWindows()
{
    // A QPointer turns null when its window is destroyed, so this cannot delete it twice.
    delete m_setup;
}

void SettingsWindows::showSetup()
{
    if (m_setup && !m_setup->closing()) {
        m_setup->raise(); // an open window runs nothing again
        return;
    }
    m_setup = new frmSetup(m_app, m_host, dialogs);
    m_setup->Form_Load();
}

void SettingsWindows::showCredits()
{
    if (!m_credits)
        m_credits = std::make_unique<frmCredits>(m_app);
    QWidget *main = m_host.hostWindow();
    m_credits->open(main ? main->frameGeometry().topLeft() : QPoint());
}
