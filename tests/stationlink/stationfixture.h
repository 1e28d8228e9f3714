#pragma once
// A whole station for the window tests: its data folder's files for the
// test servers, its state, modem, station link and main window.
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/flow.h"
#include "stationlink/stationlink.h"
#include "testservers.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct StationSetup {
    QString call, name, frequency, webFolder;
    QString ftpPassword;            // empty: the test server's
    QString digiSitesFolder;        // empty: no Digi-Sites
    QString archiveFolder;          // empty: no archive
    QString language = QStringLiteral("English");
};

// Server.txt, Talvo.cfg and Frequencies.txt of a complete station.
inline void writeStationFiles(const QString &data, const TestServers &srv, const StationSetup &s)
{
    QVERIFY(serverfile::writeFile(data + QStringLiteral("/Server.txt"),
                                  {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()}));
    QStringList cfg(60);
    auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
    line(1, s.call);
    line(2, QStringLiteral("NONE"));
    line(3, srv.ftpHost());
    line(4, srv.ftpUser());
    line(5, s.ftpPassword.isEmpty() ? srv.ftpPassword() : s.ftpPassword);
    line(6, srv.webBase() + s.webFolder);
    line(7, s.name);
    line(8, srv.ftpHost());
    line(9, srv.ftpUser());
    line(10, srv.ftpPassword());
    line(11, s.digiSitesFolder);
    line(12, QStringLiteral("50")); // transmit level 16000
    line(17, s.frequency);
    line(18, s.digiSitesFolder.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    line(26, s.language);
    line(35, s.archiveFolder);
    line(36, s.archiveFolder.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    line(40, QStringLiteral("52.5"));
    line(41, QStringLiteral("4.25"));
    QVERIFY(listfiles::writeLines(data + QStringLiteral("/Talvo.cfg"), cfg));
    QVERIFY(listfiles::writeLines(data + QStringLiteral("/Frequencies.txt"),
                                  {"7.171", "14.230", "144.000", "144.800"}));
}

// One station: its state, modem, station link and main window.
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<Modem> modem;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;

    Station(const TestServers &srv, const StationSetup &s, std::shared_ptr<ModemAir> air)
    {
        writeStationFiles(dir.path(), srv, s);
        state.DataFolder = dir.path();
        modem = air ? std::make_unique<Modem>(air) : nullptr;
        link = std::make_unique<stationlink::StationLink>(state, modem.get());
        link->speechAllowed = false;
        link->failureBoxMs = 300;
        w = std::make_unique<MainWindow>(state, modem.get());
        link->attach(*w);
        w->ports().link = link.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        // The start-up is a flow: the station is ready when it has ended,
        // with the new-version check it started (whose box may come later).
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
        QVERIFY(QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, 60000));
    }
    ~Station()
    {
        link->Timer5->stop();
        w.reset(); // the window before the link it calls
    }
    QString path(const QString &rel) const { return state.dataPath(rel); }
};

// A JPEG of noise, which hardly compresses: hundreds of kilobytes for 640 x 480.
inline QByteArray noisePicture(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, rng.generate() | 0xff000000u);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return b;
}

