// Every window with captions, opened as the program opens it, in each of the
// eight languages at GuiScale 1.0 and 1.5: no caption is clipped by its
// control or by the controls that hold it, and no caption's text lies over
// another's. (The settings window has its own test with a finer host.)
//
// TALVO_SHOTS=DIR saves a picture of each window there, named
// <window>-<language>-<scale>.png (switched-... after a language switch).
#include "captions.h"
#include "digisites/digisites.h"
#include "digisites/dsboard.h"
#include "digisites/dslast30.h"
#include "digisites/mapwindow.h"
#include "history/galleries.h"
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
#include "settings/credits.h"
#include "settings/settingswindows.h"
#include "settings/setupwindow.h"
#include "settingshost.h"
#include "stationlink/stationlink.h"

#include <QDir>
#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// One station of the program, wired as main() wires it, with no servers.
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
    QString picture;

    Station(const QString &language, const QString &scale)
    {
        const QString data = dir.path();
        const QString archive = data + QStringLiteral("/archive/");
        QDir().mkpath(archive);
        QImage still(640, 480, QImage::Format_RGB32);
        still.fill(QColor(40, 90, 160));
        picture = data + QStringLiteral("/still.jpg");
        still.save(picture);
        still.save(archive + QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg"));
        still.save(archive + QStringLiteral("20240506123456_DL2XYZ_Max_7--1040_S--4N--63dB_.jpg"));
        QStringList cfg(60);
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, QStringLiteral("DL1ABC"));
        line(2, QStringLiteral("NONE"));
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
        state.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");

        w = std::make_unique<MainWindow>(state, nullptr);
        link = std::make_unique<stationlink::StationLink>(state, nullptr);
        link->speechAllowed = false;
        link->attach(*w);
        w->ports().link = link.get();
        prep = std::make_unique<imageprep::ImagePrep>(state, *w, link->serverItem());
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
        digiSites->rxOkRows = [] {
            return QStringList{QStringLiteral("DL2XYZ\t\t52.52\t13.40\tMax"), QStringLiteral("JA1XYZ\t\t35.68\t139.69\tKen")};
        };
        digiSites->attach(*w);
        w->ports().digiSites = digiSites.get();
        w->ports().map = digiSites.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
    }
    ~Station()
    {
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

class TestWindowCaptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("scale");
        for (const char *scale : {"1.0", "1.5"})
            for (const char *l : captions::kLanguages)
                QTest::addRow("%s %s", l, scale) << QString::fromLatin1(l) << QString::fromLatin1(scale);
    }

    void everyWindow()
    {
        QFETCH(QString, language);
        QFETCH(QString, scale);
        Station st(language, scale);
        QVERIFY(!st.w->unloaded());
        QCOMPARE(st.state.settings.LanguageName, language);
        QStringList faults;
        int checked = 0;
        const QString shots = qEnvironmentVariable("TALVO_SHOTS");
        auto check = [&](const char *name, QWidget *opened) {
            QPointer<QWidget> window(opened);
            if (!window) {
                faults << QStringLiteral("%1: not opened").arg(QLatin1String(name));
                return;
            }
            if (!QTest::qWaitFor([window] { return window->isVisible(); }, 20000))
                faults << QStringLiteral("%1: not shown").arg(QLatin1String(name));
            QCoreApplication::processEvents();
            if (!window) {
                faults << QStringLiteral("%1: gone").arg(QLatin1String(name));
                return;
            }
            ++checked;
            for (const QString &f : captions::captionFaults(window))
                faults << QLatin1String(name) + QStringLiteral(": ") + f;
            if (!shots.isEmpty())
                window->grab().save(QDir(shots).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(QLatin1String(name), language, scale)));
        };

        // A closed window goes at the next turn of the loop.
        auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        check("main", st.w.get());
        st.pages->showLog();
        check("log", st.pages->log());
        st.pages->closeLog();

        st.w->lblTab_Click(5);
        check("rx30", st.pages->rx30());
        st.w->lblTab_Click(6);
        check("tx30", st.pages->tx30());

        st.w->lblTab_Click(3);
        st.panesOwner->gallery()->mnuCreateNewCQClick(0);
        check("cq73editor", st.w->panes().cq73);
        st.panesOwner->gallery()->optText_Click(1); // the shadow's colour becomes the outline's
        check("cq73outline", st.w->panes().cq73);
        st.panesOwner->gallery()->optText_Click(0);
        st.panesOwner->gallery()->cmdDone_Click();

        st.prep->showOverlayEditor(st.picture);
        check("overlay", st.prep->overlayEditor());
        if (st.prep->overlayEditor())
            st.prep->overlayEditor()->close();
        settle();
        st.state.EditCropMode = true;
        st.prep->loadPic(st.picture);
        check("crop", st.prep->pictureEditor());
        if (st.prep->pictureEditor())
            st.prep->pictureEditor()->close();
        settle();
        st.state.EditCropMode = false;
        st.prep->loadPic(st.picture);
        check("colour", st.prep->pictureEditor());
        if (st.prep->pictureEditor())
            st.prep->pictureEditor()->close();
        settle();

        st.settings->showCredits();
        check("credits", st.settings->credits());
        if (st.settings->credits())
            st.settings->credits()->close();

        st.digiSites->showMap(0);
        check("map", st.digiSites->map());
        if (maps::MapWindow *map = st.digiSites->map()) // each map's name in the top strip
            for (int row = 1; row < map->mapRows().size(); ++row) {
                map->lstMaps_Click(row);
                for (const QString &f : captions::captionFaults(map))
                    faults << QStringLiteral("map %1: ").arg(row) + f;
            }
        st.digiSites->closeMap();

        st.w->lblTab_Click(7);
        check("digisites", st.digiSites->board());
        if (st.digiSites->board()) // the first tile's site, which no list holds here: nothing is fetched
            st.digiSites->board()->mnuDSlast30Click(1);
        check("last30", st.digiSites->last30());

        QCOMPARE(checked, 13);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    // The windows open in one language while the operator switches to
    // another in the settings window: their captions fit the new texts.
    void afterLanguageSwitch_data() { everyWindow_data(); }
    void afterLanguageSwitch()
    {
        QFETCH(QString, language);
        QFETCH(QString, scale);
        const QString first = language == QLatin1String("English") ? QStringLiteral("Japanese") : QStringLiteral("English");
        Station st(first, scale);
        st.pages->showLog();
        st.state.EditCropMode = true;
        st.prep->loadPic(st.picture);
        st.settings->showCredits();
        st.digiSites->showMap(0);
        QVERIFY(QTest::qWaitFor([&st] { return st.digiSites->map() && st.digiSites->map()->isVisible(); }, 20000));
        st.settings->showSetup();
        frmSetup *setup = st.settings->setup();
        QVERIFY(setup);
        const int row = setup->cboLanguage->findText(language);
        if (row < 0)
            QSKIP("the settings window offers no switch to this language");
        setup->cboLanguage->setCurrentIndex(row);
        setup->cboLanguage_Click(row);
        QCOMPARE(st.state.settings.LanguageName, language);
        QCoreApplication::processEvents();
        QStringList faults;
        const std::pair<const char *, QWidget *> windows[] = {{"log", st.pages->log()},
                                                              {"crop", st.prep->pictureEditor()},
                                                              {"credits", st.settings->credits()},
                                                              {"map", st.digiSites->map()}};
        for (const auto &[name, window] : windows) {
            QVERIFY2(window && window->isVisible(), name);
            for (const QString &f : captions::captionFaults(window))
                faults << QLatin1String(name) + QStringLiteral(": ") + f;
            if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
                window->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS"))
                                        .filePath(QStringLiteral("switched-%1-%2-%3.png").arg(QLatin1String(name), language, scale)));
        }
        setup->close();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestWindowCaptions)
#include "test_windowcaptions.moc"
