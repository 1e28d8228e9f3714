// The settings window offscreen over a stand-in main window: opening, the
// fields and their stored forms, the frequency list handed back, closing
// against the real FTP and web servers, theme files, sounds and the mug shot.
#include "services/flowwait.h"
#include "mainwindow/settingsfile.h"
#include "mainwindow/skins.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "settings/setupwindow.h"
#include "settings/setuprules.h"
#include "testservers.h"
#include "mainwindow/secretstore.h"
#include "widgets/combobox.h"
#include "widgets/infobox.h"
#include "widgets/slider.h"
#include "widgets/unicontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "services/flow.h"

namespace {

// Records what the settings window asks of the main window and the link.
struct Host : SetupHost {
    // Stands in for the main window; its 995 x 600 size is what the settings window is expected to
    // cover after Form_Load.
    QWidget main;
    QStringList calls;
    // Read by the window when it loads and overwritten by setFrequencyEntries when it closes, so a
    // test sets it first and compares it afterwards.
    QStringList entries;
    // Starts at -2, which is neither a row nor the usual -1 for no row, so a call that was never
    // made cannot pass for a result.
    int current = -2;
    QString mode;
    bool closeBlocked = false;
    bool transmitting = false;
    bool buttonsEnabled = false;
    QString txCaption, tuneCaption;
    Host() { main.resize(995, 600); }
    QWidget *hostWindow() override { return &main; }
    // There is no modem here, so nothing the window does in these tests may depend on having one.
    Modem *modem() override { return nullptr; }
    // The messages these tests read arrive through app.showInfoBox, which init() replaces.
    UniMsgBox *infoBox() override { return nullptr; }
    // Two of each, whatever the machine has (a CI machine has none).
    QStringList soundInputs() override { return {QStringLiteral("Microphone"), QStringLiteral("Line in")}; }
    QStringList soundOutputs() override { return {QStringLiteral("Speakers"), QStringLiteral("Headphones")}; }
    QStringList frequencyEntries() override { return entries; }
    void setFrequencyEntries(const QStringList &e, int c) override
    {
        entries = e;
        current = c;
    }
    void setModemMode(const QString &m) override { mode = m; }
    void chooseFrequency(const QString &e) override { calls << QStringLiteral("chooseFrequency ") + e; }
    void showIndicators(bool cw, bool rptr) override { calls << QStringLiteral("indicators %1 %2").arg(cw).arg(rptr); }
    // The flag is only ever raised, so a false value at the end of a test means the window did not
    // ask for the buttons.
    void enableTransmitButtons() override
    {
        if (!transmitting)
            buttonsEnabled = true;
    }
    void setMainButtonCaptions(const QString &tx, const QString &tune) override
    {
        txCaption = tx;
        tuneCaption = tune;
    }
    void applyMainTheme() override { calls << QStringLiteral("mainTheme"); }
    void formLayout() override { calls << QStringLiteral("formLayout"); }
    void loadLastRx() override { calls << QStringLiteral("loadLastRx"); }
    void listOnAir() override { calls << QStringLiteral("listOnAir"); }
    void refreshAfterSetup() override { calls << QStringLiteral("refresh"); }
    void setCloseBlocked(bool b) override { closeBlocked = b; }
    // The main window can be closed while the box is up.
    void showIncompleteSettingsBox() override
    {
        // The text depends on the block. QStringList::contains compares whole entries, so a test
        // looking for "incompleteBox" fails if the box comes up before the window has released the
        // main window.
        calls << (closeBlocked ? QStringLiteral("incompleteBox, main window held") : QStringLiteral("incompleteBox"));
    }
    void startTuneTone() override { calls << QStringLiteral("tuneStart"); }
    void stopTuneTone() override { calls << QStringLiteral("tuneStop"); }
};

// Plain files only and sorted by name, so two listings of an unchanged folder compare equal.
QStringList folderFiles(const QString &path)
{
    return QDir(path).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The slots drive frmSetup through its own handlers and read the outcome from three places: the
// Host's records, app.settings and the files in the data folder. Windows that close themselves are
// created with new and watched by a QPointer; windows that stay open for the whole test live on
// the stack. In both cases the Host is declared first, because the window still calls it while
// closing or being destroyed.
class TestSetupWindow : public QObject {
    Q_OBJECT
    QTemporaryDir data;
    // Shared by all slots, as is the data folder, so files stored by one test are still there for
    // the next.
    AppState app;
    // Filled by app.showInfoBox. Tests often compare its size, so one message too many fails as
    // well as a missing one.
    QStringList messages;
    // The answers of the file and folder dialogs; an empty string stands for a cancelled dialog.
    QString chosenFile, chosenFolder;
    QVector<QColor> colours;

    // The lambdas read the members when a dialog is opened, not when the window is built, so a
    // test can change the answer between two clicks.
    SetupDialogs dialogs()
    {
        SetupDialogs d;
        d.openFile = [this](const AppState &, const QString &, const QString &, QWidget *) { return chosenFile; };
        d.browseFolder = [this](QWidget *, const QString &, const QString &) { return chosenFolder; };
        d.chooseColour = [this](const QColor &, QWidget *) {
            // Colours are handed out in the order of the clicks. Once the queue is empty, the
            // invalid QColor acts as a cancelled dialog.
            return colours.isEmpty() ? QColor() : colours.takeFirst();
        };
        return d;
    }
    // The format is passed separately from the name, so the content does not depend on the
    // extension.
    QString writePicture(const QString &name, int w, int h, const char *format)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(20, 120, 220));
        const QString path = data.filePath(name);
        img.save(path, format);
        return path;
    }
    QString writeText(const QString &name, const QByteArray &bytes)
    {
        QFile f(data.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private Q_SLOTS:
    // Runs before each slot and renews the settings, the captions and the dialog answers. It
    // leaves the server fields of app alone, so a test that fills them must expect them to carry
    // over.
    void init()
    {
        app.settings = SettingsRecord();
        app.DataFolder = data.path();
        // The installed files, such as the sample button images, are read from the folder in
        // TALVO_ASSETS. The tests write to the data folder instead.
        app.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        // Must be set before LoadLanguage, because the settings were emptied just above and the
        // captions compared in the tests are the English ones.
        app.settings.LanguageName = QStringLiteral("English");
        LoadLanguage(app);
        app.showInfoBox = [this](const QString &p) { messages << p; };
        messages.clear();
        chosenFile.clear();
        chosenFolder.clear();
        colours.clear();
    }

    // Follows the settings from the stored record into the controls, through clicks and closing,
    // and out again as lines of the settings file. The callsign and name stay empty, so closing
    // takes the path of incomplete settings and needs no server.
    void openingAndSettingsLines()
    {
        Host host;
        SettingsRecord &s = app.settings;
        s.RxArchiveLimit = QStringLiteral("500");
        s.SpeechVolume = 100;
        s.PttPort = QStringLiteral("NONE");
        // Created with new because the window deletes itself after closing; guard turns null when
        // that has happened.
        auto *w = new frmSetup(app, host, dialogs());
        QPointer<frmSetup> guard(w);
        w->Form_Load();
        QVERIFY(host.closeBlocked);
        QCOMPARE(w->geometry(), QRect(0, 0, 995, 600));
        QCOMPARE(w->cboGuiSize->count(), 11);
        QCOMPARE(w->cboCommPort->currentText(), QStringLiteral("VOX"));
        // The stored limit is the bare number; the unit belongs only to the list item.
        QCOMPARE(w->cboSaveRx->currentText(), QStringLiteral("500 MB"));
        QCOMPARE(host.txCaption, app.LangText.value(3));
        QCOMPARE(host.tuneCaption, app.LangText.value(12));
        // missingDevicesAreTold finds the two device boxes by their object names.
        QCOMPARE(w->cboIn()->objectName(), QStringLiteral("cboIn"));

        // Check boxes and their stored forms.
        w->ckFtp->click();
        w->ckOk->click();
        w->ckSaveRx->click();
        w->sliTxMod->setValue(75);
        QCOMPARE(w->control<QLabel>(QStringLiteral("lblTxOut"))->text(), app.LangText.value(9) + QStringLiteral("  75%"));
        // Row 5 counted from "1" in steps of 0.1 is "1.5".
        w->cboGuiSize->setCurrentIndex(5);
        w->cboGuiSize_Click(5);
        QCOMPARE(s.GuiScale, 1.5f);
        QVERIFY(host.calls.contains("formLayout"));
        QVERIFY(host.calls.contains("loadLastRx"));
        QCOMPARE(w->cboIn()->geometry().topLeft(), QPoint(36, 304));
        // Row 4 is "1000 MB". The click fills the amount into the check box's caption and later
        // shows up as "1000" in the stored lines.
        w->cboSaveRx_Click(4);
        QCOMPARE(w->ckSaveRx->text(), setuprules::saveRxCaption(app.LangText.value(91), QStringLiteral("1000 MB")));
        w->optVoice[1]->click();
        // Two presses in the lower half take the volume from 100 to 90 and then to 80, the number
        // that ends the voice line checked below.
        const int half = w->cmdVolume->width() / 2;
        w->cmdVolume_MouseDown(half);      // the exact middle lowers
        w->cmdVolume_MouseDown(1);
        // The password contains an asterisk on purpose: masking is done by the echo mode, so a
        // real asterisk must survive both masking and storing.
        w->txtPass->setText(QStringLiteral("pa*ss"));
        w->ckPass->click();
        QCOMPARE(w->txtPass->echoMode(), QLineEdit::Password);
        QCOMPARE(w->txtPass->text(), QStringLiteral("pa*ss"));   // the box keeps the real text
        QCOMPARE(w->ckDSpass->isChecked(), true);                 // mirrored
        QCOMPARE(w->txtDSpass->echoMode(), QLineEdit::Password);
        // Rows count the default device first, so row 2 is device 1 and row 1 is device 0, stored
        // as "1,0".
        w->cboIn_Selected(2);
        w->cboOut_Selected(1);
        QCOMPARE(settingsfile::soundDeviceText(s), QStringLiteral("1,0"));
        w->cmdCloseMe_Click();
        // The main window is released during the click itself; only the deletion of the settings
        // window is waited for.
        QVERIFY(!host.closeBlocked);
        QVERIFY(host.calls.contains("incompleteBox"));
        QTRY_VERIFY(guard.isNull());

        // The keys get a folder of their own, apart from the data folder that the other tests look
        // into.
        QTemporaryDir keys;
        SecretStore secrets(keys.path());
        const QStringList lines = settingsfile::writeLines(s, &secrets);
        QCOMPARE(lines[17], QStringLiteral("-1"));
        QCOMPARE(lines[28], QStringLiteral(" 1 "));
        QCOMPARE(lines[35], QStringLiteral("-1 "));
        QCOMPARE(lines[11], QStringLiteral(" 75 "));
        QCOMPARE(lines[24], QStringLiteral("1.5"));
        QCOMPARE(lines[36], QStringLiteral("1000"));
        // The voice picked with optVoice[1] and the volume of 80 share one line with other values.
        QCOMPARE(lines[56], QStringLiteral("voice_0_0_1_80"));
        QCOMPARE(lines[46], QStringLiteral("True"));
        QCOMPARE(lines[41], QStringLiteral("1"));
        QCOMPARE(lines[42], QStringLiteral("0"));
        SettingsRecord back;
        // Reading needs the same SecretStore that wrote the lines; the password must come back
        // complete with its asterisk.
        settingsfile::readLines(lines, back, &secrets);
        QCOMPARE(back.TxServerPassword, QStringLiteral("pa*ss"));
    }

    // Sound devices and a push-to-talk port of the settings that are not
    // there: the sound boxes show the default device the modem uses (they
    // were empty), the port box the port itself (it showed "VOX" for a
    // device path), and one box names them all (one message after another
    // left only the last one readable).
    void missingDevicesAreTold_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("language");
        QTest::newRow("a device path") << "/dev/ttyS77" << true << "English";
        QTest::newRow("a Com port beyond the serial lines") << "Com250" << true << "English";
        QTest::newRow("VOX") << "VOX" << false << "English";
        QTest::newRow("a device path, in German") << "/dev/ttyS77" << true << "German";
    }
    void missingDevicesAreTold()
    {
        QFETCH(QString, port);
        QFETCH(bool, missing);
        QFETCH(QString, language);
        // A precondition on the machine: if the port did lead to a device, no message about it
        // would be due and the comparison below would fail for the wrong reason.
        QVERIFY2(Modem::serialDeviceForPtt(port).isEmpty(), "this machine has that many serial lines");
        app.settings.LanguageName = language;
        LoadLanguage(app);
        app.settings.PttPort = port;
        // The Host offers two inputs and two outputs, so index 40 is missing in both lists.
        app.settings.SoundInDevice = app.settings.SoundOutDevice = 40;   // beyond any list
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        // The order is fixed: input, output, then port. The parts are joined by a blank line into
        // one message, and the comparison with a single-entry list proves that just one box was
        // asked for.
        QStringList told{LanguageText(app, kTextSoundInputMissing, {QStringLiteral("40")}),
                         LanguageText(app, kTextSoundOutputMissing, {QStringLiteral("40")})};
        // "VOX" means no port at all, so having no device for it is not a fault to report.
        if (missing)
            told << LanguageText(app, kTextPttNoDevice, {port});
        QCOMPARE(messages, QStringList{told.join(QStringLiteral("\r\n\r\n"))});
        for (const char *box : {"cboIn", "cboOut"})
            QCOMPARE(w.findChild<frmComboBox *>(QLatin1String(box))->shownText(), LanguageText(app, kTextDefaultDevice));
        // A port that is not among the standard items must still appear as the current text of the
        // box.
        QCOMPARE(w.cboCommPort->currentText(), port);
        QCOMPARE(app.settings.PttPort, port);   // shown, not changed
        // TALVO_SHOTS=DIR keeps pictures of the window and of its box.
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty() && !messages.isEmpty()) {
            // Needs a box of its own, because init() turned the real one into a list entry and
            // nothing has been on screen.
            UniMsgBox box(app);
            box.info(messages.last(), &w);
            w.grab().save(QDir(shots).filePath(QStringLiteral("settings-missing-devices-%1.png").arg(language)));
            box.grab().save(QDir(shots).filePath(QStringLiteral("settings-missing-devices-box-%1.png").arg(language)));
        }
    }

    void callsignAndPasswords()
    {
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        // Typing is turned into capitals at once. "QA1ABC/P" has 8 characters, the most allowed,
        // so no message appears.
        w.txtCall->setText(QStringLiteral("qa1abc/p"));
        QCOMPARE(w.txtCall->text(), QStringLiteral("QA1ABC/P"));
        QVERIFY(messages.isEmpty());
        w.txtCall->setText(QStringLiteral("QA1ABCDEFG"));
        // Ten characters bring one message and the text is cut to the first 8. Cutting changes the
        // box again, and that second change must not add another message.
        QCOMPARE(messages, QStringList{"Enter callsign only.\r\nMust be 4 to 8 characters long"});
        QCOMPARE(w.txtCall->text(), QStringLiteral("QA1ABCDE"));
        // Passwords follow their boxes trimmed; unmasking one unmasks both.
        w.txtDSpass->setText(QStringLiteral("  s3*cret "));
        // Stored as soon as the text changes, without closing the window. Only the outer spaces
        // go.
        QCOMPARE(app.settings.DigiSitesPassword, QStringLiteral("s3*cret"));
        w.ckDSpass->click();
        QVERIFY(w.ckPass->isChecked());
        // The tick was set on the other box, yet this one is masked too: the two check boxes
        // mirror each other in both directions.
        QCOMPARE(w.txtPass->echoMode(), QLineEdit::Password);
        w.ckPass->click();
        QVERIFY(!w.ckDSpass->isChecked());
        QCOMPARE(w.txtDSpass->echoMode(), QLineEdit::Normal);
    }

    // Changes the callsign of a station that is already listed and closes the window. The old
    // on-air entry must be gone and one under the new callsign must be there, since otherwise the
    // station would be listed twice.
    void closingAgainstServers()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        // The folder for the on-air entries has to exist on the server before the first entry is
        // published.
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        // These four fields describe the shared server with the on-air list; the TxServer fields
        // set below are the station's own server and are kept apart.
        app.ServerFtpHost = srv.ftpHost();
        app.ServerFtpUser = srv.ftpUser();
        app.ServerFtpPassword = srv.ftpPassword();
        app.ServerUrl = srv.webBase();
        SettingsRecord &s = app.settings;
        s.OwnCallsign = QStringLiteral("QA1ABC");
        s.OperatorName = QStringLiteral("Anna");
        s.TxServerAddress = QStringLiteral("ftp.example.net");
        s.TxServerUser = QStringLiteral("qa1abc");
        s.TxServerPassword = QStringLiteral("pw");
        s.TxServerUrl = QStringLiteral("http://example.net/qa1abc/");
        s.CurrentFrequency = QStringLiteral("145.500");
        // Waits until the old entry is on the server, so that the test starts from exactly one
        // file and can see it replaced.
        flow::WaitFor(PublishOnAirEntry(app));
        const QString onAir = srv.root() + QStringLiteral("/TalvoOnAir");
        QCOMPARE(folderFiles(onAir).size(), 1);
        QVERIFY(folderFiles(onAir).first().startsWith(QStringLiteral("QA1ABC_")));

        Host host;
        // "7.171" is also part of "17.171", and the current frequency is the third entry, so the
        // row handed back must be 2.
        host.entries = {"    7.171", "   17.171", "  145.500"};
        auto *w = new frmSetup(app, host, dialogs());
        QPointer<frmSetup> guard(w);
        w->Form_Load();
        // Spaces and small letters are included to show that the callsign is stored trimmed and in
        // capitals.
        w->txtCall->setText(QStringLiteral(" qb2bb "));
        w->cmdCloseMe_Click();
        // The window goes only when its closing work has ended, so after this wait the server
        // folder can be read without further waiting.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(s.OwnCallsign, QStringLiteral("QB2BB"));
        const QStringList files = folderFiles(onAir);
        QCOMPARE(files.size(), 1);
        // In the file name the point of 145.500 is written as "--1", which gives 145--1500.
        QVERIFY2(files.first().startsWith(QStringLiteral("QB2BB_145--1500_")), qPrintable(files.first()));
        QVERIFY(host.calls.contains("listOnAir"));
        QVERIFY(host.buttonsEnabled);
        QCOMPARE(host.current, 2);
        // 145.500 lies above 144, where the mode changes from GMSK to FSK-W;
        // frequencyChoiceAtClose tests the values next to that border.
        QCOMPARE(host.mode, QStringLiteral("FSK-W"));
        QVERIFY(host.calls.contains("refresh"));

        // Incomplete settings: the box, the listing unchanged, the buttons as they were.
        Host second;
        auto *w2 = new frmSetup(app, second, dialogs());
        guard = w2;
        w2->Form_Load();
        // The settings were complete after the first window, so the empty name alone makes them
        // incomplete.
        w2->txtName->setText(QString());
        w2->cmdCloseMe_Click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(second.calls.contains("incompleteBox"));
        QVERIFY(!second.calls.contains("listOnAir"));
        QVERIFY(!second.buttonsEnabled);
        // The same file names as before: closing with incomplete settings neither withdraws nor
        // publishes an entry.
        QCOMPARE(folderFiles(onAir), files);
    }

    // Closing the window of a station without Server.txt says that no shared
    // server is set and asks nothing of any server; a set server that does
    // not answer gives the unreachable message.
    void closingWithoutSharedServer()
    {
        SettingsRecord &s = app.settings;
        s.OwnCallsign = QStringLiteral("QA1ABC");
        s.OperatorName = QStringLiteral("Anna");
        // Port 1 of the local machine, where no server is expected, so connections are refused
        // quickly instead of running into a long timeout.
        s.TxServerAddress = QStringLiteral("127.0.0.1:1");
        s.TxServerUser = QStringLiteral("qa1abc");
        s.TxServerPassword = QStringLiteral("pw");
        s.TxServerUrl = QStringLiteral("http://127.0.0.1:1/qa1abc/");
        const QString unreachable = app.LangText.value(110) + QStringLiteral("\r\n") + app.LangText.value(111);
        // complete decides whether the box about incomplete settings is due, serverSet which of
        // the two server messages. The two are independent: a new station without Server.txt gets
        // both. A host without a web address counts as not set.
        const struct {
            const char *name;
            QString host, url;
            bool complete;
            bool serverSet;
        } cases[] = {
            {"no Server.txt, complete settings", {}, {}, true, false},
            {"no Server.txt, new station", {}, {}, false, false},
            {"Server.txt without its web address", QStringLiteral("127.0.0.1:1"), {}, true, false},
            {"a server that does not answer", QStringLiteral("127.0.0.1:1"), QStringLiteral("http://127.0.0.1:1/"), true,
             true},
        };
        for (const auto &c : cases) {
            app.ServerFtpHost = c.host;
            app.ServerFtpUser = c.host.isEmpty() ? QString() : QStringLiteral("talvo");
            app.ServerFtpPassword = c.host.isEmpty() ? QString() : QStringLiteral("talvo");
            app.ServerUrl = c.url;
            // Emptying the operator name is enough to make the settings incomplete; the other
            // fields stay filled throughout.
            s.OperatorName = c.complete ? QStringLiteral("Anna") : QString();
            messages.clear();
            Host host;
            auto *w = new frmSetup(app, host, dialogs());
            QPointer<frmSetup> guard(w);
            w->Form_Load();
            w->cmdCloseMe_Click();
            QTRY_VERIFY(guard.isNull());
            QCOMPARE(host.calls.contains("incompleteBox"), !c.complete);
            const QString noServer = NoSharedServerText(app);
            // The message must name the data folder, so the user learns where Server.txt belongs,
            // and the *** in its wording must have been replaced.
            QVERIFY2(noServer.contains(QDir::toNativeSeparators(data.path())), qPrintable(noServer));
            QVERIFY2(!noServer.contains(QStringLiteral("***")), qPrintable(noServer));
            QVERIFY2(messages.contains(c.serverSet ? unreachable : noServer) == true, c.name);
            // The other message must be absent, as telling a station without a shared server that
            // the server is unreachable would mislead its user.
            QVERIFY2(!messages.contains(c.serverSet ? noServer : unreachable), c.name);
        }
        // init() does not clear these fields, so without this line the tests that follow would
        // close against the dead address of the last case.
        app.ServerFtpHost = app.ServerFtpUser = app.ServerFtpPassword = app.ServerUrl = QString();
    }

    void frequencyChoiceAtClose_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("mode");
        // The entry is matched as a whole, not as a part of a longer one: "7.171" also occurs in
        // "17.171".
        QTest::newRow("7.171 not 17.171") << QStringList{"    7.171", "   17.171"} << "7.171" << 0 << "GMSK";
        // The stored "144.8" and the listed " 144.800" differ as texts but are the same frequency.
        QTest::newRow("144.8") << QStringList{"   7.050", " 144.800"} << "144.8" << 1 << "FSK-W";
        // The value just below 144 still gives GMSK.
        QTest::newRow("143.999") << QStringList{" 143.999"} << "143.999" << 0 << "GMSK";
        // No frequency yet: the last entry (the one the list shows) is taken.
        QTest::newRow("empty") << QStringList{"   7.050", " 144.800"} << "" << 1 << "FSK-W";
    }
    void frequencyChoiceAtClose()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, current);
        QFETCH(int, index);
        QFETCH(QString, mode);
        Host host;
        host.entries = entries;
        app.settings.CurrentFrequency = current;
        auto *w = new frmSetup(app, host, dialogs());
        w->Form_Load();
        w->cmdCloseMe_Click();
        // The rows hold entries 9 and 8 characters wide, and both come back as they were: opening
        // and closing alone does not re-pad the list. The checks follow the click directly, so the
        // handover must not wait for a server.
        QCOMPARE(host.entries, entries);
        QCOMPARE(host.current, index);
        QCOMPARE(host.mode, mode);
    }

    // The same inputs as in the test of the rules, but typed through the box and its button, which
    // shows that the window uses addFrequency's order and limits.
    void frequencyEditing()
    {
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        // The last two texts are refused: one lies above the limit and the other is no number. The
        // list must stay at four entries.
        for (const char *t : {"14.07", "7,1", "144", "3.5", "10368.1", "abc"}) {
            w.txtFreq->setText(QString::fromLatin1(t));
            w.cmdAdd_Click();
        }
        QStringList shown;
        for (int i = 0; i < w.lstFreq->count(); ++i)
            shown << w.lstFreq->item(i)->text();
        QCOMPARE(shown, (QStringList{"   3.500", "   7,100", "  14.070", "     144"}));
        w.cmdRemove_Click(); // nothing selected
        QCOMPARE(w.lstFreq->count(), 4);
        w.lstFreq->setCurrentRow(1);
        w.cmdRemove_Click();
        // Row 1 held "   7,100"; with it gone, the next entry moves up into its place.
        QCOMPARE(w.lstFreq->item(1)->text(), QStringLiteral("  14.070"));
    }

    void archiveFolder()
    {
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        app.settings.RxArchiveFolder = QStringLiteral("/old/");
        w.cmdSaveRx_Click(); // cancelled
        QCOMPARE(app.settings.RxArchiveFolder, QStringLiteral("/old/"));
        chosenFolder = QStringLiteral("/srv/archive");
        w.cmdSaveRx_Click();
        // The missing slash is added, so a file name can be appended directly.
        QCOMPARE(app.settings.RxArchiveFolder, QStringLiteral("/srv/archive/"));
        QCOMPARE(w.lblRxFolder->text(), QStringLiteral("/srv/archive/"));
    }

    // The window's flows (its pictures, a mug shot's store, a theme) have ended.
    static void settle() { QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 20000); }

    void mugShot()
    {
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        // Loading starts flows of its own. They must end first, or a later settle() would be
        // waiting for them as well as for the mug shot.
        settle();
        const QString mug = app.dataPath(QStringLiteral("MugShot.jpg"));
        // A text file named .jpg changes nothing and says so.
        chosenFile = writeText(QStringLiteral("notapicture.jpg"), "hello\n");
        w.cmdMug_Click();
        settle();
        // The content decides, not the extension: nothing may be written for a file that cannot be
        // read as a picture.
        QVERIFY(!QFile::exists(mug));
        QVERIFY(w.imgMugShot->isHidden());
        QCOMPARE(messages.size(), 1);

        chosenFile = writePicture(QStringLiteral("me.png"), 640, 480, "PNG");
        w.cmdMug_Click();
        settle();
        // The picture was a PNG of 640 x 480; it is saved under the fixed name at its full size,
        // and only the preview is reduced.
        QCOMPARE(QImage(mug).size(), QSize(640, 480));
        QCOMPARE(app.settings.LastPictureFolder, data.path() + QLatin1Char('/'));
        QVERIFY(!w.imgMugShot->isHidden());
        // The preview keeps the shape: 640 wide becomes 200, so 480 high becomes 480 * 200 / 640 =
        // 150.
        QCOMPARE(w.imgMugShot->geometry(), QRect(21, 395, 200, 150));

        // A broken file later leaves the saved one and the preview.
        chosenFile = writeText(QStringLiteral("broken.jpg"), "\xFF\xD8\xFF junk");
        // The file starts with genuine JPEG marker bytes, so looking at the start is not enough;
        // the picture has to be decoded before the saved one is replaced.
        w.cmdMug_Click();
        settle();
        QCOMPARE(QImage(mug).size(), QSize(640, 480));
        QCOMPARE(w.imgMugShot->geometry(), QRect(21, 395, 200, 150));
    }

    // Covers trying colours, cancelling, applying and replacing a sample image. All results must
    // go to the data folder, so the installed samples are read at the start and compared byte for
    // byte at the end.
    void themeFiles()
    {
        const QString installed = app.ProgramFolder;
        QByteArray samplesBefore[3];
        for (int i = 0; i < 3; ++i) {
            QFile f(installed + QStringLiteral("/Button images/image%1.jpg").arg(i + 1));
            QVERIFY(f.open(QIODevice::ReadOnly));
            samplesBefore[i] = f.readAll();
        }
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        settle();
        // A colour chosen and not applied stores nothing.
        colours = {QColor(0, 0, 255)};
        w.cmdColor_Click();
        QCOMPARE(w.previewBackground(), QColor(0, 0, 255));
        // The preview holds the new colour while the setting keeps its 0; only Apply may carry it
        // over.
        QCOMPARE(app.settings.BackgroundColor, 0);
        w.cmdCancel_Click();
        settle();
        QVERIFY(w.previewBackground() != QColor(0, 0, 255));

        // A left click selects the sample. Indexes count from 0 and file names from 1, so index 1
        // is image2.jpg.
        w.imgImage_MouseDown(1, Qt::LeftButton);
        // One answer for each of the next two dialogs: blue for the background, then yellow for
        // the text.
        colours = {QColor(0, 0, 255), QColor(255, 255, 0)};
        w.cmdColor_Click();
        w.cmdTxtColor_Click();
        // Emptied so that a "mainTheme" found below must come from Apply and not from an earlier
        // step.
        host.calls.clear();
        w.cmdApply_Click();
        settle();
        const QStringList lines = settingsfile::writeLines(app.settings, nullptr);
        // Red sits in the lowest byte and blue in the highest: pure blue is 255 * 65536 =
        // 16711680, and yellow is 255 + 255 * 256 = 65535.
        QCOMPARE(lines[14], QStringLiteral(" 16711680 "));
        QCOMPARE(lines[38], QStringLiteral(" 65535 "));
        QCOMPARE(colourFromValue(app.settings.TextColor), QColor(255, 255, 0));
        QVERIFY(host.calls.contains("mainTheme"));
        const QString skin = app.dataPath(QStringLiteral("Button image.bmp"));
        QFile bmp(skin);
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        // The sample is a JPEG, so the first two bytes prove that it was converted to a bitmap and
        // not merely copied under a new name.
        QVERIFY(bmp.read(2) == "BM");
        const QImage sample(installed + QStringLiteral("/Button images/image2.jpg"));
        // Both pictures are brought to one pixel format first, because QImage compares formats as
        // well as pixels.
        QCOMPARE(QImage(skin).convertToFormat(QImage::Format_RGB32), sample.convertToFormat(QImage::Format_RGB32));

        // Replacing sample 2 (index 1) with a PNG writes image2.jpg... sample index 2 is image3.
        chosenFile = writePicture(QStringLiteral("new.png"), 50, 20, "PNG");
        // A right click replaces the sample instead of selecting it.
        w.imgImage_MouseDown(2, Qt::RightButton);
        settle();
        const QString replaced = app.dataPath(QStringLiteral("Button images/image3.jpg"));
        QFile r(replaced);
        QVERIFY(r.open(QIODevice::ReadOnly));
        // The chosen file was a PNG, so the JPEG marker shows that it was re-encoded to suit its
        // name.
        QVERIFY(r.read(3) == "\xFF\xD8\xFF");
        // Once a copy exists in the data folder, assetPath must return it in place of the
        // installed file.
        QCOMPARE(app.assetPath(QStringLiteral("Button images/image3.jpg")), replaced);
        for (int i = 0; i < 3; ++i) {
            QFile f(installed + QStringLiteral("/Button images/image%1.jpg").arg(i + 1));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), samplesBefore[i]);
        }
    }

    void sounds()
    {
        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        // The length is passed because the header contains zero bytes, at which a plain C string
        // would end.
        QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
        wave += QByteArray(32, '\0');
        chosenFile = writeText(QStringLiteral("mine.wav"), wave);
        w.soundLabel_MouseDown(QStringLiteral("DownloadOk.wav"), Qt::RightButton);
        QFile stored(app.dataPath(QStringLiteral("DownloadOk.wav")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // A sound is stored byte for byte, with no conversion. It is there as soon as the handler
        // returns, so no settle() is needed.
        QCOMPARE(stored.readAll(), wave);
        QCOMPARE(app.assetPath(QStringLiteral("DownloadOk.wav")), stored.fileName());
        chosenFile = writeText(QStringLiteral("text.wav"), "just text");
        w.soundLabel_MouseDown(QStringLiteral("DownloadFailed.wav"), Qt::RightButton);
        // A file without the wave header is refused before anything is written, so the installed
        // sound stays in use.
        QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("DownloadFailed.wav"))));
        QCOMPARE(messages.size(), 1);
    }

    void tuneStopsWithTheWindow()
    {
        Host host;
        auto *w = new frmSetup(app, host, dialogs());
        w->Form_Load();
        w->cmdTune_Click();
        QVERIFY(w->tuneOn());
        QCOMPARE(host.calls.filter("tune"), QStringList{"tuneStart"});
        w->cmdCloseMe_Click();
        // Read straight after the click: the tone stops exactly once, and without waiting for the
        // window to be deleted.
        QCOMPARE(host.calls.filter("tune"), (QStringList{"tuneStart", "tuneStop"}));
        // A window that goes without its Close button stops it as well.
        Host other;
        {
            // The inner block destroys the window while its Host is still alive, so the calls made
            // by the destructor can be recorded.
            frmSetup gone(app, other, dialogs());
            gone.Form_Load();
            gone.cmdTune_Click();
        }
        QCOMPARE(other.calls.filter("tune"), (QStringList{"tuneStart", "tuneStop"}));
        // The destructor has to lift the block as well; otherwise the main window could never be
        // closed again.
        QVERIFY(!other.closeBlocked);
    }

    void languageChange()
    {
        // A second language file in the data folder's Languages.
        const QByteArray english = EnglishLanguageFileBytes(app.ProgramVersion);
        // Skips the two bytes of the byte order mark and halves the rest, since each UTF-16 unit
        // takes two bytes.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(english.constData() + 2),
                                          (english.size() - 2) / 2);
        // The equals sign and the line end are part of the search, so only a text that is exactly
        // "Close" is replaced, not a longer one containing the word.
        text.replace(QStringLiteral("=Close\r\n"), QStringLiteral("=Sluiten\r\n"));
        text.replace(QStringLiteral("=Transmit\r\n"), QStringLiteral("=Zenden\r\n"));
        QDir(app.DataFolder).mkpath(QStringLiteral("Languages"));
        // The part of the file name between the underscore and the extension becomes the name in
        // the language list, "Dutch".
        QFile f(app.dataPath(QStringLiteral("Languages/Talvo_Dutch.Language")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes("\xFF\xFE", 2);
        bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        f.write(bytes);
        // Closed before the window is built, so the complete file is on disk when the languages
        // are listed.
        f.close();

        Host host;
        frmSetup w(app, host, dialogs());
        w.Form_Load();
        const int dutch = w.cboLanguage->findText(QStringLiteral("Dutch"));
        w.cboLanguage->setCurrentIndex(dutch);
        // The change takes effect at once: the window's own button and the caption handed to the
        // main window both switch without closing.
        w.cboLanguage_Click(dutch);
        QCOMPARE(app.settings.LanguageName, QStringLiteral("Dutch"));
        QCOMPARE(w.imageButton(QStringLiteral("CloseMe")).cmd->text(), QStringLiteral("Sluiten"));
        QCOMPARE(host.txCaption, QStringLiteral("Zenden"));
    }
};

// The windows need a full QApplication, unlike the tests of the plain rules.
QTEST_MAIN(TestSetupWindow)
#include "test_setupwindow.moc"
