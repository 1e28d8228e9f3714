#pragma once
// The settings subsystem as main() plugs it in: one settings window and one
// credits window at a time. Showing an open window runs nothing again.

#include "credits.h"
#include "setupwindow.h"

#include <QPoint>
#include <QPointer>
#include <memory>

class AppState;

class SettingsWindows {
public:
    SettingsWindows(AppState &app, SetupHost &host);
    ~SettingsWindows();

    void showSetup();
    // The credits window beside the main window's top-left (screen pixels).
    void showCredits(QPoint mainTopLeft);

    frmSetup *setup() const { return m_setup; }
    frmCredits *credits() const { return m_credits.get(); }
    // The dialogs the next settings window opens (tests replace them).
    SetupDialogs dialogs = SetupDialogs::standard();

private:
    AppState &m_app;
    SetupHost &m_host;
    QPointer<frmSetup> m_setup;
    std::unique_ptr<frmCredits> m_credits;
};
