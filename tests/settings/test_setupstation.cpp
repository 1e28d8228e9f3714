// The settings window over a whole station: main window, station link and a
// modem on the in-memory air, against the real servers. The tune test keys
// the modem and stops with the window; the main window cannot close while
// the settings are open; the device lists follow the modem's own lists.
#include "digisites/digisites.h"
#include "digisites/mapwindow.h"
#include "history/history.h"
#include "history/mainwindowhost.h"
#include "imageprep/cropeditor.h"
#include "imageprep/imageprep.h"
#include "imageprep/overlayeditor.h"
#include "mainwindow/listfiles.h"
#include "panes/panesowner.h"
#include "mainwindow/controlcolumn.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/language.h"
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "settings/settingswindows.h"
#include "settingshost.h"
#include "stationlink/stationlink.h"
#include "captions.h"
#include "testservers.h"
#include "widgets/combobox.h"
#include "widgets/slider.h"
#include "widgets/unicontrols.h"

#include <QGroupBox>
#include <QAbstractButton>
#include <QLabel>
#include <QApplication>
#include <functional>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<Modem> modem;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<MainSetupHost> host;
    std::unique_ptr<SettingsWindows> settings;
    // The other windows' subsystems, for the tests that open every window.
    std::unique_ptr<imageprep::ImagePrep> imagePrep;
    std::unique_ptr<panes::PanesOwner> panesOwner;
    std::unique_ptr<history::MainWindowHost> historyHost;
    std::unique_ptr<history::History> pages;
    std::unique_ptr<digisites::DigiSites> digiSites;
    QStringList events;

    Station(const TestServers &srv, std::shared_ptr<ModemAir> air, bool cwId,
            const QString &frequency = QStringLiteral("14.230"),
            const QStringList &frequencies = {QStringLiteral("14.230"), QStringLiteral("144.800")},
            const QString &language = QStringLiteral("English"))
    {
        serverfile::writeFile(dir.filePath(QStringLiteral("Server.txt")),
                              {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()});
        QStringList cfg(60);
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, QStringLiteral("QA1ABC"));
        line(2, QStringLiteral("NONE"));
        line(3, srv.ftpHost());
        line(4, srv.ftpUser());
        line(5, srv.ftpPassword());
        line(6, srv.webBase() + QStringLiteral("qa/"));
        line(7, QStringLiteral("Anna"));
        line(12, QStringLiteral("50"));
        line(17, frequency);
        line(26, language);
        line(27, cwId ? QStringLiteral("True") : QStringLiteral("False"));
        line(40, QStringLiteral("52.5"));
        line(41, QStringLiteral("4.25"));
        listfiles::writeLines(dir.filePath(QStringLiteral("Talvo.cfg")), cfg);
        listfiles::writeLines(dir.filePath(QStringLiteral("Frequencies.txt")), frequencies);
        state.DataFolder = dir.path();
        modem = std::make_unique<Modem>(air);
        QObject::connect(modem.get(), &Modem::TxState, modem.get(), [this](int s) { events << QStringLiteral("S%1").arg(s); });
        QObject::connect(modem.get(), &Modem::TxNotify, modem.get(), [this](int n) { events << QStringLiteral("N%1").arg(n); });
        link = std::make_unique<stationlink::StationLink>(state, modem.get());
        link->speechAllowed = false;
        w = std::make_unique<MainWindow>(state, modem.get());
        link->attach(*w);
        w->ports().link = link.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        host = std::make_unique<MainSetupHost>(state, *w, *link);
        settings = std::make_unique<SettingsWindows>(state, *host);
        w->ports().settings = settings.get();
        // The start-up is a flow: the station is ready when it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
    }
    // Plugs in every subsystem, as the program does.
    void attachAll()
    {
        imagePrep = std::make_unique<imageprep::ImagePrep>(state, *w, link->serverItem());
        w->ports().imagePrep = imagePrep.get();
        panesOwner = std::make_unique<panes::PanesOwner>(state, *w, link->serverItem());
        w->ports().panes = panesOwner.get();
        historyHost = std::make_unique<history::MainWindowHost>(state, *w, link->serverItem());
        pages = std::make_unique<history::History>(*historyHost);
        w->ports().gallery = pages.get();
        digiSites = std::make_unique<digisites::DigiSites>(state);
        digiSites->pasteMap = [](const QImage &) {}; // the map's top strip offers its paste
        digiSites->rxOkRows = [] { return QStringList{QStringLiteral("DL2XYZ\t\t52.52\t13.40\tMax")}; };
        digiSites->attach(*w);
        w->ports().digiSites = digiSites.get();
        w->ports().map = digiSites.get();
    }
    ~Station()
    {
        w->ports().gallery = &ports::none<GalleryPort>();
        w->ports().digiSites = &ports::none<DigiSitesPort>();
        w->ports().map = &ports::none<MapPort>();
        w->ports().panes = &ports::none<PanesPort>();
        w->ports().imagePrep = &ports::none<ImagePrepPort>();
        digiSites.reset();
        pages.reset();
        historyHost.reset();
        panesOwner.reset();
        imagePrep.reset();
        w->ports().settings = &ports::none<SettingsPort>();
        settings.reset();
        link->Timer5->stop();
        w.reset();
    }
};


// Every caption shown on the open windows: its place among the windows (class
// names and positions down the tree), then its text.
QStringList captionsOfOpenWindows()
{
    QStringList out;
    std::function<void(QWidget *, const QString &)> walk = [&](QWidget *w, const QString &at) {
        QString text;
        if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        if (w->isWindow())
            text = w->windowTitle() + QStringLiteral(" | ") + text;
        if (!text.trimmed().isEmpty())
            out << at + QStringLiteral(": ") + text;
        int i = 0;
        for (QObject *o : w->children())
            if (auto *c = qobject_cast<QWidget *>(o); c && !c->isWindow() && c->isVisible() && !c->inherits("StatusPanel"))
                walk(c, at + QLatin1Char('/') + QString::fromLatin1(c->metaObject()->className()) + QString::number(i++));
    };
    QList<QWidget *> tops;
    // Messages (the boxes, the status panel's notice) say what happened in
    // the language of their moment: they are no captions.
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible() && !t->inherits("UniMsgBox"))
            tops << t;
    std::sort(tops.begin(), tops.end(), [](QWidget *a, QWidget *b) {
        return QString::fromLatin1(a->metaObject()->className()) + a->objectName()
               < QString::fromLatin1(b->metaObject()->className()) + b->objectName();
    });
    for (QWidget *t : tops)
        walk(t, QString::fromLatin1(t->metaObject()->className()) + t->objectName());
    return out;
}

// Qt's own standard buttons as a box shows them now.
QStringList standardButtons()
{
    QMessageBox box;
    const QMessageBox::StandardButton kinds[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel};
    for (QMessageBox::StandardButton b : kinds)
        box.addButton(b);
    QStringList out;
    for (QMessageBox::StandardButton b : kinds)
        out << box.button(b)->text();
    return out;
}

} // namespace

class TestSetupStation : public QObject {
    Q_OBJECT
    TestServers srv;

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
    }

    void openedFromTheMenuAndCloseBlocked()
    {
        ModemAir::Settings as;
        Station st(srv, ModemAir::create(as), false);
        st.w->MnuSettingsClick(0);
        frmSetup *setup = st.settings->setup();
        QVERIFY(setup);
        QVERIFY(setup->isVisible());
        setup->txtName->setText(QStringLiteral("changed"));
        st.w->MnuSettingsClick(0); // an open window runs nothing again
        QCOMPARE(st.settings->setup(), setup);
        QCOMPARE(setup->txtName->text(), QStringLiteral("changed"));
        // The main window's close does nothing while the settings are open.
        st.w->close();
        QVERIFY(!st.w->unloaded());
        // Devices: the modem's own lists, the default device first.
        setup->cboIn()->cmdArrow_Click();
        QCOMPARE(setup->cboIn()->row(0)->text(), QStringLiteral(" Default device"));
        const int inputs = std::min<int>(21, Modem::inputDeviceNames().size());
        QVERIFY(setup->cboIn()->row(inputs));
        QVERIFY(!setup->cboIn()->row(inputs + 1));
        setup->cboIn()->lblCombo_Click(0);
        setup->cboOut()->cmdArrow_Click();
        setup->cboOut()->lblCombo_Click(0);
        QCOMPARE(st.state.settings.SoundInDevice, qint16(-1));
        QCOMPARE(st.modem->SoundDevice(), QStringLiteral("-1"));
        // The push-to-talk port goes to the modem, "VOX" as "NONE".
        const int com3 = setup->cboCommPort->findText(QStringLiteral("Com3"));
        setup->cboCommPort_Click(com3);
        QCOMPARE(st.modem->PttPort(), QStringLiteral("Com3"));
        setup->cboCommPort_Click(0);
        QCOMPARE(st.modem->PttPort(), QStringLiteral("NONE"));
        setup->sliTxMod->setValue(75);
        QCOMPARE(st.modem->TxLevel(), 24000);
        QCOMPARE(setup->lblTxOut->text(), QStringLiteral("TX level  75%"));
        QPointer<frmSetup> guard(setup);
        setup->cmdCloseMe_Click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!st.w->closeBlocked());
        QVERIFY(st.w->panes().txFrame->transmitButton.cmd->isEnabled());
    }

    // After a language change every caption of every open window reads as a
    // fresh start in that language shows it, where one text of the language
    // before stands for several of the language now too (German "Settings"
    // is "Setup" on the main window's button and "Einstellungen" in its menu).
    // The windows with captions: one of the pages (the CQ/73 page, the text
    // page, a gallery, the Digi-Sites board), the block-list panel, the log,
    // the RX-OK map with its top strip, the credits, one of the picture
    // editors (crop or colours) with the overlay editor and, last, the
    // settings window. The editors and the block list hold the captions
    // whose wording stands for two texts in some languages: they are
    // captioned anew by their numbers.
    static void openWindows(Station &st, int page)
    {
        st.attachAll();
        st.w->lblTab_Click(page);
        st.link->ShowBlockList();
        st.w->ports().gallery->showLog();
        st.w->ports().map->showMap(0);
        st.w->ports().settings->showCredits();
        QImage still(320, 240, QImage::Format_RGB32);
        still.fill(QColor(40, 90, 160));
        const QString picture = st.dir.filePath(QStringLiteral("still.jpg"));
        QVERIFY(still.save(picture));
        st.state.EditCropMode = page == 4 || page == 5; // the colours on the Japanese rows: its "Color" is two texts
        st.imagePrep->loadPic(picture);
        st.imagePrep->showOverlayEditor(picture);
        QVERIFY(QTest::qWaitFor([&st] {
            return st.digiSites->map() && st.digiSites->map()->isVisible() && st.imagePrep->pictureEditor()
                   && st.imagePrep->pictureEditor()->isVisible() && st.imagePrep->overlayEditor()
                   && st.imagePrep->overlayEditor()->isVisible();
        }, 20000));
        st.w->MnuSettingsClick(0);
    }

    void languageChangeMatchesAFreshStart_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("page");
        // From English, from French and, on two pages, from Japanese: their
        // texts share wordings that the others word apart (Japanese
        // "Frequency" and "Frequencies", "Color" and "Colors"; French "Undo"
        // and "Cancel").
        for (int page : {3, 4, 5, 7}) {
            const QString from = page == 4 ? QStringLiteral("English")
                                 : page == 5 ? QStringLiteral("French")
                                             : QStringLiteral("Japanese");
            for (const char *l : captions::kLanguages) {
                const QString to = QString::fromLatin1(l);
                const QString start = to == from ? QStringLiteral("Russian") : from;
                QTest::addRow("%s to %s, page %d", qPrintable(start), l, page) << start << to << page;
            }
        }
    }
    void languageChangeMatchesAFreshStart()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, page);
        ModemAir::Settings as;
        QStringList fresh, toTexts, freshButtons;
        {
            Station st(srv, ModemAir::create(as), false, QStringLiteral("14.230"),
                       {QStringLiteral("14.230"), QStringLiteral("144.800")}, to);
            openWindows(st, page);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(st.settings->setup());
            fresh = captionsOfOpenWindows();
            toTexts = st.state.LangText;
            freshButtons = standardButtons();
            st.settings->setup()->cmdCloseMe_Click();
        }
        // A fresh start shows no caption in English that the language words
        // otherwise (the board's "Add site" before its list is touched).
        if (to != QLatin1String("English"))
            for (const QString &line : fresh) {
                const QString shown = line.mid(line.indexOf(QStringLiteral(": ")) + 2).trimmed();
                const bool english = std::any_of(std::begin(kEnglishLines), std::end(kEnglishLines), [&](const LanguageLine &l) {
                    return shown == QString::fromUtf8(l.text).trimmed();
                });
                const bool own = std::any_of(toTexts.begin(), toTexts.end(), [&](const QString &t) { return shown == t.trimmed(); });
                QVERIFY2(!english || own, qPrintable(QStringLiteral("English on a fresh start: ") + line));
            }
        // Qt's own buttons speak the language ("Yes" is worded apart in
        // each of the seven).
        if (to != QLatin1String("English"))
            QVERIFY2(freshButtons.at(0) != QLatin1String("&Yes"), qPrintable(freshButtons.join(QLatin1Char(' '))));
        Station st(srv, ModemAir::create(as), false, QStringLiteral("14.230"),
                   {QStringLiteral("14.230"), QStringLiteral("144.800")}, from);
        openWindows(st, page);
        if (QTest::currentTestFailed())
            return;
        frmSetup *setup = st.settings->setup();
        QVERIFY(setup);
        const QStringList fromTexts = st.state.LangText;
        // The list offers six of the eight languages; the other two are
        // chosen in the settings file, and switch alike.
        if (setup->cboLanguage->findText(to) < 0)
            setup->cboLanguage->addItem(to);
        const int row = setup->cboLanguage->findText(to);
        setup->cboLanguage->setCurrentIndex(row);
        setup->cboLanguage_Click(row);
        const QStringList switched = captionsOfOpenWindows();
        if (qEnvironmentVariableIsSet("TALVO_SHOW_CAPTIONS"))
            qInfo().noquote() << switched.join(QLatin1Char('\n'));
        // Captions only: a value shown beside them (a signal report, a
        // clock) may change between the two starts.
        auto caption = [](const QString &line, const QStringList &texts) {
            const QString shown = line.mid(line.indexOf(QStringLiteral(": ")) + 2);
            return std::any_of(texts.begin(), texts.end(), [&](const QString &t) {
                return t.trimmed().size() > 1 && shown.contains(t.trimmed());
            });
        };
        QStringList differ;
        for (qsizetype i = 0; i < std::max(fresh.size(), switched.size()); ++i)
            if (fresh.value(i) != switched.value(i)
                && (caption(fresh.value(i), toTexts) || caption(switched.value(i), fromTexts)))
                differ << QStringLiteral("fresh  %1\n   switched %2").arg(fresh.value(i), switched.value(i));
        QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QLatin1Char('\n'))));
        QCOMPARE(standardButtons(), freshButtons);
    }

    void incompleteSettingsBox()
    {
        ModemAir::Settings as;
        Station st(srv, ModemAir::create(as), false);
        st.w->panes().txFrame->setTxEnabled(false);
        st.settings->showSetup();
        QPointer<frmSetup> setup(st.settings->setup());
        setup->txtName->setText(QString());
        setup->cmdCloseMe_Click();
        QTRY_VERIFY(setup.isNull());
        QCOMPARE(st.w->timedBoxesShown.last(), st.w->settingsMissingText());
        QVERIFY(!st.w->panes().txFrame->transmitButton.cmd->isEnabled()); // the buttons keep their state
        QVERIFY(!st.w->closeBlocked());
    }

    void windowOnlySetUpGoesOnAirWithItsFrequency()
    {
        // A station whose only frequency was typed into the settings window.
        const QDir onAir(srv.root() + QStringLiteral("/TalvoOnAir"));
        for (const QString &f : onAir.entryList(QDir::Files))
            QVERIFY(QFile::remove(onAir.filePath(f)));
        ModemAir::Settings as;
        Station st(srv, ModemAir::create(as), false, QString(), {});
        st.state.setModemMode(QStringLiteral("GMSK"));
        st.settings->showSetup();
        QPointer<frmSetup> setup(st.settings->setup());
        setup->txtFreq->setText(QStringLiteral("145.500"));
        setup->cmdAdd_Click();
        QCOMPARE(setup->lstFreq->count(), 1);
        setup->cmdCloseMe_Click();
        QTRY_VERIFY(setup.isNull());
        // The entry the drop-down shows is the station's frequency...
        QCOMPARE(st.w->panes().txFrame->cboFreq->currentText().trimmed(), QStringLiteral("145.500"));
        // (taken once the old entry is withdrawn)...
        QTRY_COMPARE_WITH_TIMEOUT(st.state.settings.CurrentFrequency, QStringLiteral("145.500"), 30000);
        QCOMPARE(st.state.modemMode(), QStringLiteral("FSK-W"));
        // ...and its on-air entry carries it once published; none is left
        // without one.
        const QRegularExpression published(QStringLiteral("^QA1ABC_") + QRegularExpression::escape(EscapedName(QStringLiteral("145.500"))) + QStringLiteral("_Anna_"));
        QTRY_COMPARE_WITH_TIMEOUT(onAir.entryList(QDir::Files).filter(published).size(), 1, 30000);
        const QStringList entries = onAir.entryList(QDir::Files);
        QVERIFY2(entries.filter(QStringLiteral("QA1ABC__")).isEmpty(), qPrintable(entries.join(u' ')));
        // The on-air list that the main window shows holds it too.
        QTRY_VERIFY(!st.w->panes().onAirFrame->lstOnAir->findItems(QStringLiteral("145.500"), Qt::MatchContains).isEmpty());
    }

    void buttonsStayDuringATransmission()
    {
        ModemAir::Settings as;
        Station st(srv, ModemAir::create(as), false);
        TxFrame *tx = st.w->panes().txFrame;
        st.settings->showSetup();
        QPointer<frmSetup> setup(st.settings->setup());
        st.link->transmitter().txState(1); // an announcement is on the air
        tx->setTxEnabled(false);
        setup->cmdCloseMe_Click();
        QTRY_VERIFY(setup.isNull());
        QVERIFY(!tx->loadPicButton.cmd->isEnabled()); // transmit-busy stays
        QVERIFY(!tx->transmitButton.cmd->isEnabled());
        st.link->transmitter().txState(0);
    }

    void tuneStopsWithTheWindow()
    {
        ModemAir::Settings as;
        Station st(srv, ModemAir::create(as), false);
        st.settings->showSetup();
        frmSetup *setup = st.settings->setup();
        setup->cmdTune_Click();
        QTRY_VERIFY_WITH_TIMEOUT(st.modem->pttKeyed(), 20000);
        QVERIFY(setup->tuneOn());
        QPointer<frmSetup> guard(setup);
        setup->cmdCloseMe_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!st.modem->pttKeyed(), 20000);
        QVERIFY(!st.state.tuneActive());
    }

    void tuneEndsWithItsIdentification()
    {
        ModemAir::Settings as;
        as.speed = 20;
        const auto air = ModemAir::create(as);
        Station st(srv, air, true);
        st.settings->showSetup();
        frmSetup *setup = st.settings->setup();
        setup->cmdTune_Click();
        QTRY_VERIFY_WITH_TIMEOUT(st.events.contains(QStringLiteral("S4")), 20000); // the tone is on the air
        QVERIFY(st.modem->pttKeyed());
        st.events.clear();
        setup->cmdTune_Click();
        QVERIFY(st.state.tuneActive()); // while the identification is sent
        QTRY_VERIFY_WITH_TIMEOUT(st.events.contains(QStringLiteral("N0")), 60000);
        // Six more seconds of air bring nothing more.
        const double end = air->elapsedSeconds();
        QTRY_VERIFY_WITH_TIMEOUT(air->elapsedSeconds() >= end + 6, 60000);
        // The stop, one identification, its end; no data-sent notice.
        QCOMPARE(st.events, (QStringList{"S0", "S1", "S0", "N0"}));
        QVERIFY(!st.modem->pttKeyed());
        QVERIFY(!st.state.tuneActive());
        // The tune's end is no announcement's end: no RX-OK poll.
        QVERIFY(!st.link->Timer5->isActive());
    }
};

QTEST_MAIN(TestSetupStation)
#include "test_setupstation.moc"
