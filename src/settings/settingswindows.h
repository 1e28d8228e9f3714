#pragma once
// The settings subsystem as main() plugs it in: one settings window and one
// credits window at a time. Showing an open window runs nothing again.

#include "credits.h"
#include "mainwindow/ports.h"
#include "setupwindow.h"

#include <QPoint>
#include <QPointer>
#include <memory>

class AppState;

class SettingsWindows : public SettingsPort {
public:
    SettingsWindows(AppState &app, SetupHost &host);
    ~SettingsWindows() override;

    void showSetup() override;
    // The credits window beside the host window's top-left corner.
    void showCredits() override;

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
