// Start-up and shut-down: an empty data folder, and a station with complete
// settings against real servers.
#include "services/flowwait.h"
#include "mainwindow/devicecheck.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "testservers.h"
#include "widgets/infobox.h"
#include "widgets/unicontrols.h"
#include "wmclose.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Records the calls the window makes through the subsystems' ports.
struct CountingPorts : LinkPort, PanesPort, VideoPort {
    // Calls in the order they came. Tests compare the whole list, so an extra call or a changed
    // order fails as well as a missing one.
    QStringList calls;
    // All three ports point to this one object, which is what puts their calls into one common
    // order. The object must outlive the window, so tests declare it before the MainWindow.
    Ports ports()
    {
        Ports p;
        p.link = this;
        p.panes = this;
        p.video = this;
        return p;
    }
    void ListOnAir() override { calls << "ListOnAir"; }
    // The flag is written as a number, so the entry for a running program reads
    // "UploadChangeMarker 1".
    void UploadChangeMarker(bool running) override { calls << QStringLiteral("UploadChangeMarker %1").arg(running); }
    void loadLastRx() override { calls << "loadLastRx"; }
    flow::Task<void> BuildStationIdPicture() override
    {
        // Records the call and finishes without waiting for anything; the co_return is what makes
        // this body a coroutine that can give back a Task.
        calls << "BuildStationIdPicture";
        co_return;
    }
    flow::Task<void> SendShutDownMarker() override
    {
        calls << "SendShutDownMarker";
        co_return;
    }
    void CheckNewVersion() override { calls << "CheckNewVersion"; }
    void closeVideoPlayer() override { calls << "closeVideoPlayer"; }
};

// The start-up and the shut-down are flows: these run one to its end.
void loadWhole(MainWindow &w)
{
    // Form_Load only starts the flow. The macro keeps the event loop turning until startingUp() is
    // false, which is also when the tests' own timers get their turn.
    w.Form_Load();
    QTRY_VERIFY_WITH_TIMEOUT(!w.startingUp(), 120000);
}
void closeWhole(MainWindow &w)
{
    // The shut-down may go on after close() returns, so files and servers may be checked only once
    // shutDownDone() is true.
    w.close();
    QTRY_VERIFY_WITH_TIMEOUT(w.shutDownDone(), 120000);
}

QStringList fileLines(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty list, so a following check of the line count
    // fails plainly.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    // Removes only the piece after the final line end; empty lines at the end of the file, like
    // the one DigiSites.lst keeps, stay.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}
} // namespace

// Each test that opens a window has its own temporary data folder and its own AppState. State,
// ports and modem are declared before the window, so the window is destroyed first. Switches such
// as timedBoxMs are set before the start-up or the box that uses them. The servers are started by
// the last test alone.
class TestStartup : public QObject {
    Q_OBJECT
    TestServers srv;

private Q_SLOTS:
    void emptyDataFolder()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.filePath(QStringLiteral("Talvo"));
        // An IMAGES folder with a file in it, which the start-up must remove although it is not
        // empty.
        QDir().mkpath(state.DataFolder + QStringLiteral("/IMAGES"));
        QFile old(state.DataFolder + QStringLiteral("/IMAGES/x.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // What saves cut off by a kill left: the program's own go, a save
        // that runs now and files of other names stay.
        QDir().mkpath(state.DataFolder + QStringLiteral("/CQimages"));
        // A leftover is one of the program's own file names followed by a dot and six letters or
        // digits, also inside a subfolder.
        const QStringList leftovers{QStringLiteral("Talvo.cfg.aB3dE9"), QStringLiteral("CQimages/CQ1.jpg.x7Y2k0"),
                                    QStringLiteral("Frequencies.txt.Qq0123")};
        // Each of these misses one condition: the first is too new, the second is not a name of
        // the program's, the third has an ending of three characters, and the last is a finished
        // picture without an ending.
        const QStringList kept{QStringLiteral("Talvo.cfg.Zz9999"), QStringLiteral("Notes.odt.aB3dE9"),
                               QStringLiteral("Talvo.cfg.abc"), QStringLiteral("CQimages/CQ2.jpg")};
        for (const QString &name : leftovers + kept) {
            QFile f(state.DataFolder + u'/' + name);
            // The text must be on its way to the file before the time is set, since a later write
            // would make the file new again.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("part") == 4 && f.flush());
            // An hour back makes a file old enough to be a leftover. Talvo.cfg.Zz9999 keeps the
            // present time and so stands for a save that is still running.
            if (name != QLatin1String("Talvo.cfg.Zz9999"))
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        CountingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        w.speechAllowed = false;
        w.quitOnUnload = false;
        // Takes out the sign-off wait, which completeStationAgainstServers leaves in place and
        // measures at 3 s or more.
        w.signOffMs = 0;
        // The server-unreachable box is up when the timed boxes come: they
        // stand beside it, never under it.
        UniMsgBox unreachable(state);
        unreachable.info(QStringLiteral("Server unreachable"));
        int timedSeen = 0;
        QStringList covered;
        QTimer peek;
        // loadWhole gives control back only at the end, so a timer has to look at the boxes while
        // the start-up runs. It counts the looks at which both boxes were visible and notes where
        // they overlapped.
        connect(&peek, &QTimer::timeout, this, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (t->objectName() == QLatin1String("TimedBox") && t->isVisible() && unreachable.isVisible()) {
                    ++timedSeen;
                    if (t->frameGeometry().intersects(unreachable.frameGeometry()))
                        covered << QStringLiteral("%1,%2").arg(t->x()).arg(t->y());
                }
        });
        peek.start(250);
        QElapsedTimer clock;
        clock.start();
        loadWhole(w);
        const qint64 took = clock.elapsed();
        peek.stop();
        // Without this, an empty list of overlaps could just mean that the two boxes were not seen
        // together.
        QVERIFY(timedSeen > 0);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(' ')));
        // Both timed boxes, each closed by its own time-out after 10 s.
        QCOMPARE(w.timedBoxesShown, (QStringList{w.settingsMissingText(), LanguageText(state, kTextPositionMissing)}));
        // Two boxes of 10 s one after the other make 20 s; 100 ms are allowed for inexact timers.
        // Boxes shown at the same time would take about 10 s and fail.
        QVERIFY2(took >= 19900 && took < 90000, qPrintable(QString::number(took)));
        // Without settings, loading a picture and tuning are locked, while the transmit button
        // stays enabled.
        QVERIFY(!w.panes().txFrame->loadPicButton.cmd->isEnabled());
        QVERIFY(!w.panes().txFrame->tuneButton.cmd->isEnabled());
        QVERIFY(w.panes().txFrame->transmitButton.cmd->isEnabled());
        QVERIFY(!rec.calls.contains(QStringLiteral("ListOnAir")));
        // The full list in order. ListOnAir is absent because this station has no settings; the
        // complete station below makes that call first.
        QCOMPARE(rec.calls, (QStringList{"UploadChangeMarker 1", "loadLastRx", "BuildStationIdPicture", "CheckNewVersion"}));
        QCOMPARE(w.windowTitle(), QStringLiteral("Talvo    Ver. 2.44 de QZ0QZ"));
        const QDir data(state.DataFolder);
        for (const char *sub : {"Last30Msg", "SavedMsg", "Last30Rx", "Last30Tx", "DS30", "Last30DS", "Temp", "CQimages", "73images"})
            QVERIFY2(data.exists(QLatin1String(sub)), sub);
        // The folder went together with the file that was put into it above.
        QVERIFY(!data.exists(QStringLiteral("IMAGES")));
        for (const QString &name : leftovers)
            QVERIFY2(!data.exists(name), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(data.exists(name), qPrintable(name));
        QCOMPARE(w.panes().txFrame->cboFreq->count(), 0);
        QVERIFY(state.digiSitesRows().isEmpty());
        QVERIFY(state.ServerUrl.isEmpty());

        closeWhole(w);
        QVERIFY(w.unloaded());
        // The folder had no settings file at the start, so these are the defaults as the program
        // wrote them itself.
        const QStringList cfg = fileLines(data.filePath(QStringLiteral("Talvo.cfg")));
        QCOMPARE(cfg.size(), 60);
        QCOMPARE(cfg[56], QStringLiteral("voice_1_1_0_100"));
        QCOMPARE(cfg[44], QStringLiteral("Arial_20_True_True_65535_-2147483630"));
        // Half transmit level and the system's default sound devices.
        QCOMPARE(cfg[11], QStringLiteral(" 50 "));
        QCOMPARE(cfg[41], QStringLiteral("-1"));
        QCOMPARE(cfg[42], QStringLiteral("-1"));
        QCOMPARE(int(QFile::permissions(data.filePath(QStringLiteral("Talvo.cfg")))
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        // The frequency file is written even when the list has no entry, and then has no bytes at
        // all.
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("Frequencies.txt"))));
        QCOMPARE(QFileInfo(data.filePath(QStringLiteral("Frequencies.txt"))).size(), 0);
        // A station without settings sends no shut-down marker; the complete one below does.
        QVERIFY(!rec.calls.contains(QStringLiteral("SendShutDownMarker")));
    }

    // The settings' devices that are not there, each told once; a list
    // without any device (no sound server) is the modem's to tell.
    void missingDeviceTexts()
    {
        AppState app;
        SettingsRecord &s = app.settings;
        // One situation: the chosen devices and port, how many devices the lists hold, whether Com
        // ports are to be reported, and the texts expected.
        struct Case {
            const char *name;
            int input, output;
            QString port;
            qsizetype inputs, outputs;
            bool withComPorts;
            QStringList want;
        };
        // The expected texts come from the same language table as the real ones, so the cases
        // check which message comes with which name, not its wording.
        const auto in = [&](const char *n) { return LanguageText(app, kTextSoundInputMissing, {QLatin1String(n)}); };
        const auto out = [&](const char *n) { return LanguageText(app, kTextSoundOutputMissing, {QLatin1String(n)}); };
        const auto ptt = [&](const QString &p) { return LanguageText(app, kTextPttNoDevice, {p}); };
        // Devices count from 0 and -1 is the system's default. With 2 inputs the last one is 1, so
        // 2 is missing; with 3 outputs 2 is there and 3 is missing. Empty lists report nothing
        // even for device 5. NONE, VOX and an empty port name no device. A path is reported in
        // either mode, a Com port only when withComPorts is true.
        const Case cases[] = {
            {"defaults", -1, -1, QStringLiteral("NONE"), 2, 2, true, {}},
            {"last devices of the lists", 1, 2, QStringLiteral("VOX"), 2, 3, true, {}},
            {"beyond the lists", 2, 3, QString(), 2, 3, false, {in("2"), out("3")}},
            {"no sound server", 5, 5, QString(), 0, 0, true, {}},
            {"a device path", -1, -1, QStringLiteral("/dev/ttyS77"), 1, 1, false, {ptt(QStringLiteral("/dev/ttyS77"))}},
            {"a Com port, the modem tells", -1, -1, QStringLiteral("Com99"), 1, 1, false, {}},
            {"a Com port, the settings window tells", -1, -1, QStringLiteral("Com99"), 1, 1, true,
             {ptt(QStringLiteral("Com99"))}},
        };
        for (const Case &c : cases) {
            // s refers to the settings inside app, so these assignments are what
            // MissingDeviceTexts reads.
            s.SoundInDevice = qint16(c.input);
            s.SoundOutDevice = qint16(c.output);
            s.PttPort = c.port;
            QVERIFY2(MissingDeviceTexts(app, c.inputs, c.outputs, c.withComPorts) == c.want, c.name);
        }
    }

    // A push-to-talk port that is no serial line: the modem would key
    // nothing, without a word; start-up says so in a timed box (the shared
    // information box would show the next message in its place).
    void missingDeviceIsToldAtStartUp()
    {
        QTemporaryDir dir;
        // Sixty empty lines, of which those a complete station needs are filled. If one of them
        // stayed empty, the box about missing settings could come as well and the comparison at
        // the end would fail.
        QStringList cfg(60);
        cfg[0] = QStringLiteral("QZ1AB");
        cfg[1] = QStringLiteral("/dev/ttyS77");
        // Port 1 of the machine itself, so that the start-up does not depend on a real server.
        cfg[2] = QStringLiteral("127.0.0.1:1");
        cfg[3] = QStringLiteral("qz1ab");
        cfg[4] = QStringLiteral("secret");
        cfg[5] = QStringLiteral("http://127.0.0.1:1/qz1ab/");
        cfg[6] = QStringLiteral("Anna Berg");
        cfg[16] = QStringLiteral("7.171");
        cfg[25] = QStringLiteral("English");
        cfg[39] = QStringLiteral("52.5");
        cfg[40] = QStringLiteral("13.4");
        QVERIFY(listfiles::writeLines(dir.path() + QStringLiteral("/Talvo.cfg"), cfg));
        AppState state;
        state.DataFolder = dir.path();
        CountingPorts rec;
        // The modem is passed to the window as a pointer and must outlive it, hence its place
        // before the window.
        Modem modem(ModemAir::create());
        MainWindow w(state, &modem, rec.ports());
        w.speechAllowed = false;
        w.quitOnUnload = false;
        w.signOffMs = 0;
        // Shortens the box from its usual 10 s; only its text matters here.
        w.timedBoxMs = 200;
        loadWhole(w);
        // A box of its own, which no later message of the start-up replaces.
        QCOMPARE(w.timedBoxesShown, QStringList{LanguageText(state, kTextPttNoDevice, {QStringLiteral("/dev/ttyS77")})});
        closeWhole(w);
    }

    // A timed box counts its seconds down under its text, in the language,
    // to the one-second form, then closes.
    void timedBoxCountsDown()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        state.settings.LanguageName = QStringLiteral("German");
        // The language name has to be set before this call, which loads the texts for it. The
        // German expectations below depend on that order.
        LoadLanguage(state);
        CountingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        // Three seconds with a step each second give the lines for 3, 2 and 1.
        w.timedBoxMs = 3000;
        w.timedBoxTickMs = 1000;
        const QString text = LanguageText(state, kTextPositionMissing);
        QStringList lines;
        QTimer peek;
        // Looks every 20 ms, many times within a step, and adds a line only when it differs from
        // the last one. The list therefore holds the steps and not the looks.
        connect(&peek, &QTimer::timeout, this, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(t); box && box->objectName() == QLatin1String("TimedBox")) {
                    // The box shows the message, a blank line and the countdown, so part 0 is the
                    // message and part 1 the seconds. The message itself must not contain a blank
                    // line for this to hold.
                    const QStringList parts = box->text().split(QStringLiteral("\n\n"));
                    QCOMPARE(parts.value(0), text);
                    if (lines.isEmpty() || lines.last() != parts.value(1)) {
                        lines << parts.value(1);
                        // with TALVO_SHOTS set, a picture of each step, for looking at it
                        if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
                            box->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS"))
                                                 .filePath(QStringLiteral("timedbox-%1.png").arg(lines.size())));
                    }
                }
        });
        peek.start(20);
        // Returns when the box has closed; the timer above fires while this waits.
        flow::WaitFor(w.showTimedBoxAndWait(text));
        peek.stop();
        // On a busy machine the middle step can pass between two looks. Two lines are therefore
        // enough, and the line for 2 seconds is checked only if it was caught.
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.first(), QStringLiteral("Schlie\u00dft in 3 Sekunden"));
        QCOMPARE(lines.last(), QStringLiteral("Schlie\u00dft in 1 Sekunde"));
        if (lines.size() == 3)
            QCOMPARE(lines.at(1), QStringLiteral("Schlie\u00dft in 2 Sekunden"));
        QCOMPARE(w.timedBoxesShown, QStringList{text});
    }

    // The main window closed by the window manager while a timed box is up:
    // the program ends at once, the box with it. The box reads as the others
    // do: its text's two lines, and two blanks after "in".
    void closeDuringTimedBox()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        state.settings.LanguageName = QStringLiteral("English");
        LoadLanguage(state);
        CountingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        w.speechAllowed = false;
        w.quitOnUnload = false;
        w.signOffMs = 0;
        // A minute is far longer than the 30 s allowed below, so a box that merely ran out cannot
        // pass for one closed with the window.
        w.timedBoxMs = 60000;
        w.show();
        // The window must really be on the screen first, because the close is sent to its native
        // window handle.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString shown;
        bool closeTaken = false;
        QTimer peek;
        connect(&peek, &QTimer::timeout, this, [&] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(t);
                    box && box->objectName() == QLatin1String("TimedBox") && box->isVisible() && shown.isEmpty()) {
                    // Taking the text also makes shown non-empty, which keeps later looks from
                    // sending a second close.
                    shown = box->text();
                    WindowManagerClose(w.windowHandle());
                    // Read directly after the close, within the same timer call: the window must
                    // already be unloaded by then, not only after the box has run out.
                    closeTaken = w.unloaded();
                }
        });
        peek.start(50);
        QElapsedTimer clock;
        clock.start();
        w.showTimedBox(w.settingsMissingText());
        QTRY_VERIFY_WITH_TIMEOUT(closeTaken, 30000);
        peek.stop();
        // The 60 comes from the 60000 ms set above and is the first step of the countdown.
        QCOMPARE(shown, QStringLiteral("All boxes in Settings must be filled\nout except for Digi-Sites.\n\nClosing in  60 seconds"));
        QVERIFY2(closeTaken, "the window manager's close was ignored while the box was up");
        QVERIFY(w.unloaded());
        // Less than half the box's time, measured from before it was shown.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    void completeStationAgainstServers()
    {
        // The servers have to run before anything below asks srv for a host, a login or an
        // address.
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        QTemporaryDir dir;
        const QString data = dir.path();
        // The login is stored in Server.txt apart from the settings; after the start-up the host
        // and the web address must have reached the state.
        QVERIFY(serverfile::writeFile(data + QStringLiteral("/Server.txt"),
                                      {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()}));
        QStringList cfg(60);
        cfg[0] = QStringLiteral("QZ1AB");
        cfg[1] = QStringLiteral("VOX");
        cfg[2] = srv.ftpHost();
        cfg[3] = srv.ftpUser();
        cfg[4] = srv.ftpPassword(); // a plain line, rewritten protected
        cfg[5] = srv.webBase() + QStringLiteral("qz1ab/");
        cfg[6] = QStringLiteral("Anna Berg");
        cfg[16] = QStringLiteral("7.171");
        cfg[25] = QStringLiteral("English");
        cfg[39] = QStringLiteral("52.5");
        cfg[40] = QStringLiteral("13.4");
        // The zeros turn speech and greeting off, while the volume keeps its 100.
        cfg[56] = QStringLiteral("voice_0_0_0_100");
        QVERIFY(listfiles::writeLines(data + QStringLiteral("/Talvo.cfg"), cfg));
        // Four lines of which "abc" is no frequency, so three entries remain. The blanks around
        // 7.171 test that the entry is matched by value.
        QVERIFY(listfiles::writeLines(data + QStringLiteral("/Frequencies.txt"), {"14.230", "abc", " 7.171 ", "17.171"}));
        // A name and its address are joined by an asterisk. The empty second line is kept as a row
        // of its own, which is why two rows are expected.
        QVERIFY(listfiles::writeLines(data + QStringLiteral("/DigiSites.lst"), {"site one*http://a/", ""}));
        // Two calls on one line, parted by a comma, must become two entries in the block list.
        QVERIFY(listfiles::writeLines(data + QStringLiteral("/Block.txt"), {"QZ9XX, QZ8YY"}));

        AppState state;
        state.DataFolder = data;
        CountingPorts rec;
        Modem modem(ModemAir::create());
        MainWindow w(state, &modem, rec.ports());
        w.speechAllowed = false;
        w.quitOnUnload = false;
        loadWhole(w);
        QCOMPARE(state.ServerFtpHost, srv.ftpHost());
        QCOMPARE(state.ServerUrl, srv.webBase());
        // With all settings filled, a position given and VOX as the port, there is nothing to tell
        // in a timed box.
        QVERIFY(w.timedBoxesShown.isEmpty());
        QVERIFY(w.panes().txFrame->loadPicButton.cmd->isEnabled());
        QCOMPARE(rec.calls.first(), QStringLiteral("ListOnAir"));
        const QStringList onAir = QDir(srv.root() + QStringLiteral("/TalvoOnAir")).entryList(QDir::Files);
        // Exactly one file on the server, so the station announced itself once, under the name
        // made from the same settings.
        QCOMPARE(onAir.size(), 1);
        QCOMPARE(onAir.first(), OnAirEntryName(state.settings));
        // The frequency list and the selected entry: the one of equal value,
        // not 17.171, which merely contains the text.
        QCOMPARE(w.panes().txFrame->cboFreq->count(), 3);
        // Entries are padded on the left to nine characters: four blanks before 7.171 and three
        // before 14.230.
        QCOMPARE(w.panes().txFrame->cboFreq->itemText(1), QStringLiteral("    7.171"));
        QCOMPARE(w.panes().txFrame->cboFreq->currentIndex(), 1);
        QCOMPARE(w.panes().rxFrame->lblMode->text(), QStringLiteral("Mode GMSK"));
        QCOMPARE(state.digiSitesRows().size(), 2);
        // The row is for display: the asterisk is gone, and 8 characters of name plus 20 blanks
        // start the address at column 28.
        QCOMPARE(state.digiSitesRows().at(0), QStringLiteral("site one") + QString(20, QLatin1Char(' ')) + QStringLiteral("http://a/"));
        QCOMPARE(state.modemMode(), QStringLiteral("GMSK"));
        QCOMPARE(w.panes().block->lstBlock->count(), 2);
        QCOMPARE(w.panes().block->lstBlock->item(1)->text(), QStringLiteral("QZ8YY"));

        // Shut-down: files, withdrawal, purges and about 3 s of sign-off.
        rec.calls.clear();
        QString signOff;
        QTimer peek;
        // The sign-off is on show only while closeWhole waits, so the last text seen in the
        // visible pane is kept for the check afterwards.
        connect(&peek, &QTimer::timeout, this, [&] {
            if (w.panes().status->isVisible())
                signOff = w.panes().status->lblMsg->text();
        });
        peek.start(200);
        QElapsedTimer clock;
        clock.start();
        closeWhole(w);
        const qint64 took = clock.elapsed();
        QCOMPARE(signOff, QStringLiteral("  73 de QZ0QZ  "));
        // At least the sign-off; the upper bound only catches a shut-down that hangs.
        QVERIFY2(took >= 3000 && took < 90000, qPrintable(QString::number(took)));
        // The video player is closed before the marker goes out.
        QCOMPARE(rec.calls, (QStringList{"closeVideoPlayer", "SendShutDownMarker"}));
        // The station's entry, which was there after the start-up, has been taken off the server
        // again.
        QVERIFY(QDir(srv.root() + QStringLiteral("/TalvoOnAir")).entryList(QDir::Files).isEmpty());
        const QStringList saved = fileLines(data + QStringLiteral("/Talvo.cfg"));
        QCOMPARE(saved.size(), 60);
        QCOMPARE(saved[1], QStringLiteral("VOX"));
        // The plain password from the file was rewritten in protected form. The next check is
        // needed too, because a lost password would also differ from the plain one.
        QVERIFY(saved[4] != srv.ftpPassword());
        QVERIFY(!saved[4].isEmpty());
        // Saved in the padded form of the list and in the file's order, without the line that was
        // no number.
        QCOMPARE(fileLines(data + QStringLiteral("/Frequencies.txt")),
                 (QStringList{"   14.230", "    7.171", "   17.171"}));
        // The file keeps the form with the asterisk and the empty line, not the padded rows of the
        // display.
        QCOMPARE(fileLines(data + QStringLiteral("/DigiSites.lst")), (QStringList{"site one*http://a/", ""}));
        // Nothing of the descrambled server login is kept in the settings file.
        QVERIFY(!QString::fromLatin1(listfiles::readLines(data + QStringLiteral("/Talvo.cfg")).join(' ').toLatin1())
                     .contains(QStringLiteral("secret-pass")));
    }
};

// The windows and boxes are widgets, so these tests need a full QApplication and a display
// platform.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
