// The settings window over a whole station: main window, station link and a
// modem on the in-memory air, against the real servers. The tune test keys
// the modem and stops with the window; the main window cannot close while
// the settings are open; the device lists follow the modem's own lists.
#include "mainwindow/listfiles.h"
#include "mainwindow/controlcolumn.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "settings/settingswindows.h"
#include "settingshost.h"
#include "stationlink/stationlink.h"
#include "testservers.h"
#include "widgets/combobox.h"
#include "widgets/slider.h"
#include "widgets/unicontrols.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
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
    QStringList events;

    Station(const TestServers &srv, std::shared_ptr<ModemAir> air, bool cwId,
            const QString &frequency = QStringLiteral("14.230"),
            const QStringList &frequencies = {QStringLiteral("14.230"), QStringLiteral("144.800")})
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
        line(26, QStringLiteral("English"));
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
    }
    ~Station()
    {
        w->ports().settings = &ports::none<SettingsPort>();
        settings.reset();
        link->Timer5->stop();
        w.reset();
    }
};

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
        QCOMPARE(st.w->timedBoxesShown.last(), MainWindow::kSettingsMissingBox);
        QVERIFY(st.w->timedBoxesShown.last().contains(QStringLiteral("Closing in  10 seconds")));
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
        QCOMPARE(st.state.settings.CurrentFrequency, QStringLiteral("145.500"));
        QCOMPARE(st.state.modemMode(), QStringLiteral("FSK-W"));
        // ...and its on-air entry carries it; none is left without one.
        const QStringList entries = onAir.entryList(QDir::Files);
        QVERIFY2(entries.filter(QRegularExpression(QStringLiteral("^QA1ABC_") + QRegularExpression::escape(EscapedName(QStringLiteral("145.500"))) + QStringLiteral("_Anna_"))).size() == 1, qPrintable(entries.join(u' ')));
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
