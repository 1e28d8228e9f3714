/*
 * Builds a complete station on disk and in memory, then takes it apart in a fixed order. The
 * constructor first writes the pictures, the received item and the configuration into a temporary
 * folder, then creates the main window and its helpers around one shared AppState. The helpers are
 * handed to the window as raw pointers through ports(), while the unique_ptr members keep
 * ownership. Form_Load() runs last, when the ports are filled, and the constructor then waits for
 * the start-up to end.
 */
#pragma once
// One station of the program, wired as main() wires it, with no servers, in
// a data folder of its own: a received item from QQ9QQ in the gallery, two
// archived items, the given language and GuiScale.
#include "digisites/digisites.h"
#include "digisites/dsboard.h"
#include "digisites/dslast30.h"
#include "digisites/mapwindow.h"
#include "history/galleries.h"
#include "history/gallerygrid.h"
#include "history/history.h"
#include "history/logwindow.h"
#include "history/mainwindowhost.h"
#include "imageprep/cropeditor.h"
#include "imageprep/imageprep.h"
#include "imageprep/overlayeditor.h"
#include "mainwindow/cq73page.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "panes/cqgallery.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/flow.h"
#include "services/itemhistory.h"
#include "settings/credits.h"
#include "settings/settingswindows.h"
#include "settings/setupwindow.h"
#include "settingshost.h"
#include "stationlink/stationlink.h"

#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Members are destroyed in reverse order of declaration, so dir and state, declared first, outlive
// the objects that refer to them. A new member that uses either belongs below them.
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<imageprep::ImagePrep> prep;
    std::unique_ptr<panes::PanesOwner> panesOwner;
    std::unique_ptr<MainSetupHost> setupHost;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<history::MainWindowHost> historyHost;
    std::unique_ptr<history::History> pages;
    std::unique_ptr<digisites::DigiSites> digiSites;
    // Full path of the 640 x 480 JPEG written by the constructor, for tests that need a picture
    // file.
    QString picture;

    // webSpace: the station's own FTP host (its web space); none by default.
    Station(const QString &language, const QString &scale, const QString &webSpace = QString())
    {
        const QString data = dir.path();
        const QString archive = data + QStringLiteral("/archive/");
        QDir().mkpath(archive);
        QImage still(640, 480, QImage::Format_RGB32);
        still.fill(QColor(40, 90, 160));
        picture = data + QStringLiteral("/still.jpg");
        // The suffix selects the JPEG format. The two archive copies below hold the same pixels,
        // so only their names tell them apart.
        still.save(picture);
        still.save(archive + QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg"));
        still.save(archive + QStringLiteral("20240506123456_DL2XYZ_Max_7--1040_S--4N--63dB_.jpg"));
        // one received item in the gallery, from QQ9QQ
        const QString rx30 = data + QStringLiteral("/Last30Rx");
        QDir().mkpath(rx30);
        {
            // The received item is the JPEG's bytes with the trailer line appended, which carries
            // the sender. The inner block closes both files, so the item is fully written before
            // anything reads it.
            QFile item(history::SlotPath(rx30, 1));
            QFile jpeg(picture);
            if (jpeg.open(QIODevice::ReadOnly) && item.open(QIODevice::WriteOnly))
                item.write(jpeg.readAll() + stationlink::TrailerLine(QStringLiteral("QQ9QQ"), QStringLiteral("S/N=12dB"),
                                                                      QStringLiteral("06/15/2024  3:45 pm")));
        }
        QStringList cfg(60);
        // Numbers lines from 1, so line(1) fills cfg[0] and line(41) fills cfg[40]; n must stay
        // within 1 to 60. Lines not set here are written empty.
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, QStringLiteral("DL1ABC"));
        line(2, QStringLiteral("NONE"));
        if (!webSpace.isEmpty()) {
            line(3, webSpace);
            line(4, QStringLiteral("qq9qq"));
            line(5, QStringLiteral("secret"));
            line(6, QStringLiteral("http://127.0.0.1:9/qq9qq/"));
        }
        line(7, QStringLiteral("Ann"));
        line(12, QStringLiteral("50"));
        line(17, QStringLiteral("14.230"));
        line(25, scale);
        line(26, language);
        line(35, archive);
        line(36, QStringLiteral("1"));
        line(40, QStringLiteral("52.5"));
        line(41, QStringLiteral("4.25"));
        listfiles::writeLines(data + QStringLiteral("/Talvo.cfg"), cfg);
        listfiles::writeLines(data + QStringLiteral("/Frequencies.txt"), {QStringLiteral("7.171"), QStringLiteral("14.230")});
        state.DataFolder = data;
        // Taken from the environment; when the variable is unset, the program folder is empty.
        state.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");

        w = std::make_unique<MainWindow>(state, nullptr);
        // The link comes before the other helpers because three of them take its serverItem() when
        // they are built.
        link = std::make_unique<stationlink::StationLink>(state, nullptr);
        link->speechAllowed = false;
        link->failureBoxMs = 200;
        link->attach(*w);
        w->ports().link = link.get();
        prep = std::make_unique<imageprep::ImagePrep>(state, *w, link->serverItem());
        prep->failureBoxMs = 200;
        w->ports().imagePrep = prep.get();
        panesOwner = std::make_unique<panes::PanesOwner>(state, *w, link->serverItem());
        w->ports().panes = panesOwner.get();
        setupHost = std::make_unique<MainSetupHost>(state, *w, *link);
        settings = std::make_unique<SettingsWindows>(state, *setupHost);
        w->ports().settings = settings.get();
        historyHost = std::make_unique<history::MainWindowHost>(state, *w, link->serverItem());
        pages = std::make_unique<history::History>(*historyHost);
        w->ports().gallery = pages.get();
        digiSites = std::make_unique<digisites::DigiSites>(state);
        // Supplies two fixed rows in place of a live list. Each has five tab-separated fields, the
        // second of them empty.
        digiSites->rxOkRows = [] {
            return QStringList{QStringLiteral("DL2XYZ\t\t52.52\t13.40\tMax"), QStringLiteral("JA1XYZ\t\t35.68\t139.69\tKen")};
        };
        digiSites->attach(*w);
        w->ports().digiSites = digiSites.get();
        // One object fills two ports, digiSites and map.
        w->ports().map = digiSites.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        // The start-up is a flow: the station is ready when it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
    }
    // The window goes after the helpers reset here, which were built around it or attached to it.
    // panesOwner, setupHost, historyHost and link are left to the members' own destruction, so
    // they still exist while the window is destroyed.
    ~Station()
    {
        // What the station started ends before the state its flows use goes.
        (void)QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, 60000);
        // Stopped first, so that it cannot fire while the objects are being taken apart.
        link->Timer5->stop();
        digiSites->closeMap();
        digiSites.reset();
        pages.reset();
        settings.reset();
        prep.reset();
        w.reset();
    }
};

} // namespace
