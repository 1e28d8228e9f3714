#pragma once
// One station of the program in a test: its data folder, the station link
// (on the in-memory air when given one), the main window and the history
// plugged into its gallery port, started from its settings file.

#include "fixtures.h"
#include "history/history.h"
#include "history/mainwindowhost.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "stationlink/stationlink.h"
#include "testservers.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

struct StationFiles {
    QString call, name, web;
    QString archive;                  // empty: no archive
    QString scale = QStringLiteral("1.0");
};

struct ProgramStation {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<Modem> modem;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<history::MainWindowHost> host;
    std::unique_ptr<history::History> pages;

    // `prepare` fills the data folder before the program starts.
    ProgramStation(const TestServers &srv, const StationFiles &s, std::shared_ptr<ModemAir> air = nullptr,
                   const std::function<void(const QString &data)> &prepare = {})
    {
        const QString data = dir.path();
        serverfile::writeFile(data + "/Server.txt", {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()});
        QStringList cfg(60);
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, s.call);
        line(2, "NONE");
        line(3, srv.ftpHost());
        line(4, srv.ftpUser());
        line(5, srv.ftpPassword());
        line(6, srv.webBase() + s.web);
        line(7, s.name);
        line(12, "50");
        line(17, "14.230");
        line(25, s.scale);
        line(26, "English");
        line(35, s.archive);
        line(36, s.archive.isEmpty() ? "0" : "1");
        line(40, "52.5");
        line(41, "4.25");
        listfiles::writeLines(data + "/Talvo.cfg", cfg);
        listfiles::writeLines(data + "/Frequencies.txt", {"7.171", "14.230"});
        if (prepare)
            prepare(data);
        state.DataFolder = data;
        if (air)
            modem = std::make_unique<Modem>(air);
        link = std::make_unique<stationlink::StationLink>(state, modem.get());
        link->speechAllowed = false;
        link->failureBoxMs = 300;
        w = std::make_unique<MainWindow>(state, modem.get());
        link->attach(*w);
        w->ports().link = link.get();
        host = std::make_unique<history::MainWindowHost>(state, *w, link->serverItem());
        pages = std::make_unique<history::History>(*host);
        w->ports().gallery = pages.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        // The start-up is a flow: the station is ready when it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
    }
    ~ProgramStation()
    {
        link->Timer5->stop();
        pages.reset();
        w.reset();
    }
    void shot(const QString &name)
    {
        if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath(name));
    }
};
