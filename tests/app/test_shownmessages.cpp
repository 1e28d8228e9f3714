// The messages and windows as the operator reads them: a station in German
// is driven through its failure paths (no shared server at start-up, the
// timed boxes, the information box's count-down, Transmit with nothing
// loaded, CQ/73 with no CQ picture, the viewer over a picture that is gone,
// a file that is no picture, the open dialog, a refused upload, a callsign too
// long, a missing push-to-talk port, a message holding the separator, a CQ
// background that is no picture, an editor without a picture, a close while
// an editor is open, the trash questions of the gallery and of the log, the
// log's save dialog, a Digi-Sites server that does not answer, the
// sign-off), and every text a window shows (a message box, the information
// box, the status panel, a dialog, any other window) is a text of the German
// table, whatever way the window built it.
#include "shownmessages.h"
#include "station.h"

#include "mainwindow/textpage.h"
#include "panes/messagepage.h"
#include "services/language.h"
#include "widgets/infobox.h"
#include "widgets/unicontrols.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>

#include <QtTest>

namespace {

// Shown in these words in every language: the windows' title and the
// sign-off.
const QStringList kFixed = {
    QStringLiteral("Talvo"),
    QStringLiteral("73 de QZ0QZ"),
};

} // namespace

class TestShownMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failurePathsSpeakTheLanguage()
    {
        shownmessages::Recorder seen;
        QTemporaryDir trash;   // where a deleted item goes
        qputenv("XDG_DATA_HOME", QFile::encodeName(trash.path()));
        // A station whose web space does not answer (nothing listens on
        // port 9 of this machine).
        Station st(QStringLiteral("German"), QStringLiteral("1.0"), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(st.state.settings.LanguageName, QStringLiteral("German"));
        const QStringList german = st.state.LangText;
        QVERIFY(german.value(kTextTrashOne) != QString::fromUtf8(kEnglishLines[kTextTrashOne - 1].text));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.shown.isEmpty(), 20000); // no shared server: the start-up's box
        int before = int(seen.shown.size());
        // Each path shows its message as its flow goes on.
        auto more = [&](const char *path) {
            QTRY_VERIFY2_WITH_TIMEOUT(seen.shown.size() > before, path, 20000);
            before = int(seen.shown.size());
        };

        // The information box counts down to its last second.
        UniMsgBox *infoBox = st.w->infoBox();
        QVERIFY(infoBox && infoBox->isVisible());
        infoBox->setTickInterval(0);
        for (int i = infoBox->TimerTicks(); i < 14; ++i)
            infoBox->Timer1_Timer();
        QCOMPARE(infoBox->timeOutText(), LanguageText(st.state, kTextClosingInOneSecond));
        more("count-down");
        seen.shoot(infoBox, QStringLiteral("info"));

        // The crop editor with no picture to send.
        st.state.EditCropMode = true;
        st.prep->loadPic(st.dir.filePath(QStringLiteral("gone.jpg")));
        more("no picture to crop");

        // Transmit with nothing loaded.
        st.w->panes().txFrame->transmitButton.cmd->click();
        more("nothing to send");

        // CQ/73 pressed with no CQ picture.
        QTest::mouseClick(st.w->panes().txFrame->cqButton.cmd, Qt::LeftButton, {}, QPoint(3, 3));
        more("no CQ picture");

        // The viewer over a picture that is gone.
        st.state.SelectedFile = st.dir.filePath(QStringLiteral("gone.jpg"));
        st.historyHost->openViewer();
        more("viewer 404");

        // A file that is no picture, loaded.
        const QString notes = st.dir.filePath(QStringLiteral("notes.jpg"));
        {
            QFile f(notes);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture at all\n");
        }
        st.link->openPictureDialog = [&] { return notes; };
        st.w->panes().txFrame->loadPicButton.cmd->click();
        more("no picture loaded");

        // The program's own open dialog (cancelled): its title and its kinds
        // of files.
        st.link->openPictureDialog = nullptr;
        st.w->panes().txFrame->loadPicButton.cmd->click();
        more("open dialog");

        // A refused upload.
        st.link->openPictureDialog = [&st] { return st.picture; };
        st.w->panes().txFrame->loadPicButton.cmd->click();
        const int boxes = seen.count(QStringLiteral("box")) + seen.count(QStringLiteral("info"));
        st.w->panes().txFrame->transmitButton.cmd->click();
        QTRY_VERIFY_WITH_TIMEOUT(seen.count(QStringLiteral("box")) + seen.count(QStringLiteral("info")) > boxes, 60000);
        more("refused upload");


        // A message that holds the saved messages' separator.
        st.w->lblTab_Click(4);
        st.w->panes().text->txtTxText->setPlainText(QStringLiteral("QQ9QQ *** 73"));
        st.panesOwner->messages()->cmdSaveMsg_Click();
        more("separator");

        // The main window's close while an editor is open.
        st.prep->loadPic(st.picture);
        QTRY_VERIFY_WITH_TIMEOUT(st.prep->pictureEditor() && st.prep->pictureEditor()->isVisible(), 20000);
        st.w->close();
        QVERIFY(!st.w->unloaded());
        more("close while editing");
        st.prep->pictureEditor()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A background for CQ that is no picture.
        st.w->lblTab_Click(3);
        st.panesOwner->gallery()->openFile = [&](const QString &, const QString &) { return notes; };
        st.panesOwner->gallery()->cmdImage_Click();
        more("no CQ background");

        // The settings window over a push-to-talk port that is not there,
        // then a callsign of more than 8 characters.
        st.state.settings.PttPort = QStringLiteral("/dev/ttyS77");
        st.settings->showSetup();
        QVERIFY(st.settings->setup());
        more("missing port");
        st.state.settings.PttPort = QStringLiteral("NONE");
        st.settings->setup()->txtCall->setText(QStringLiteral("DL1ABCDEF"));
        more("callsign");
        st.settings->setup()->cmdCloseMe_Click();

        // The trash question over the gallery.
        st.w->lblTab_Click(5);
        QVERIFY(st.pages->rx30());
        st.pages->rx30()->mnuLast30DeleteClick(1);
        more("trash");

        // The log: the trash question over a row, and the save dialog.
        st.pages->showLog();
        history::LogWindow *log = st.pages->log();
        QVERIFY(log);
        QTRY_VERIFY_WITH_TIMEOUT(log->lstLog->count() > 0, 20000);
        more("log");
        log->lstLog->setCurrentRow(1);   // DL2XYZ's: a name of one word
        log->ShowLogPreview(1);
        log->mnuLogDeleteImageClick();
        more("log trash");
        // A deleted item's placeholder is written on the file thread.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(st.state.SelectedFile).isFile(), 20000);
        seen.acceptNextBox = true;   // the item goes: its preview says so
        log->mnuLogDeleteImageClick();
        more("log item deleted");
        QTest::qWait(200);
        seen.shoot(log, QStringLiteral("window"));
        log->mnuSaveLogClick();
        more("log save dialog");
        log->close();

        // A received item sent on to a Digi-Sites server that does not
        // answer: the status panel tells it.
        st.state.settings.DigiSitesAddress = QStringLiteral("127.0.0.1:9");
        st.state.settings.DigiSitesUser = QStringLiteral("qq9qq");
        st.state.settings.DigiSitesPassword = QStringLiteral("secret");
        st.state.settings.DigiSitesFolder = QStringLiteral("ds/QQ9QQ");
        st.state.settings.DigiSitesUploadOn = 1;
        st.state.SelectedFile = st.state.dataPath(QStringLiteral("Last30Rx/image1"));
        const int notices = seen.count(QStringLiteral("status"));
        st.pages->rx30()->mnuRx30DigiClick();
        QTRY_VERIFY_WITH_TIMEOUT(seen.count(QStringLiteral("status")) > notices, 60000);
        more("Digi-Sites upload");

        // The sign-off.
        st.w->signOffMs = 0;
        st.w->close();
        QVERIFY(st.w->unloaded());
        more("sign-off");

        QStringList all;
        for (const shownmessages::Shown &s : seen.shown)
            all << s.where + QStringLiteral(": ") + s.text;
        if (qEnvironmentVariableIsSet("TALVO_SHOW_MESSAGES"))
            qInfo().noquote() << all.join(QLatin1Char('\n'));
        const QStringList foreign = shownmessages::notLanguageTexts(seen.shown, german, kFixed);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
        // Every kind of window was seen, and none shows the list's Tabs.
        for (const char *where : {"box", "info", "status", "window"})
            QVERIFY2(seen.count(QString::fromLatin1(where)) > 0, where);
        for (const shownmessages::Shown &s : seen.shown)
            QVERIFY2(!s.text.contains(u'\t'), qPrintable(s.where + QStringLiteral(": ") + s.text));
        // Qt's own buttons (the trash question's Yes and No) are German too.
        QVERIFY(!seen.standardButtons.isEmpty());
        for (const QString &b : seen.standardButtons)
            QVERIFY2(!QStringList({QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}).contains(b),
                     qPrintable(b));
    }

    // The recorder sees every window, not only message boxes: an input
    // dialog's label, a plain window's label and a dialog's title (the
    // dialogs answered at once, so that nothing waits).
    void recorderSeesEveryWindow()
    {
        shownmessages::Recorder seen;
        bool ok = true;
        QCOMPARE(QInputDialog::getText(nullptr, QStringLiteral("Talvo"), QStringLiteral("Enter the new callsign"),
                                       QLineEdit::Normal, QString(), &ok),
                 QString());
        QVERIFY(!ok);
        QWidget plain;
        auto *label = new QLabel(QStringLiteral("Nothing was saved here"), &plain);
        label->setObjectName(QStringLiteral("plainLabel"));
        plain.show();
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Choose the station"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        const QStringList german = {QString(), QStringLiteral("Nur das Rufzeichen eingeben.")};
        const QStringList found = shownmessages::notLanguageTexts(seen.shown, german, kFixed);
        for (const char *english : {"Enter the new callsign", "Nothing was saved here", "Choose the station"})
            QVERIFY2(!found.filter(QString::fromLatin1(english)).isEmpty(), english);
    }

    // The check itself: an English sentence is found wherever it stands
    // (alone, after a German text, as the value of a text's "***"), while
    // German texts with their values (a file, a count) pass.
    void checkFindsEnglish_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("foreign");
        QTest::newRow("a German text") << QStringLiteral("Nur das Rufzeichen eingeben.") << false;
        QTest::newRow("two German texts in two lines") << QStringLiteral("Nur das Rufzeichen eingeben.\r\nEs muss 4 bis 8 Zeichen lang sein") << false;
        QTest::newRow("a file as value") << QStringLiteral("Die Datei /tmp/a b/bild.jpg ist kein Bild.") << false;
        QTest::newRow("English alone") << QStringLiteral("Image upload failed! Check TX image server settings.") << true;
        QTest::newRow("English after German") << QStringLiteral("Nur das Rufzeichen eingeben.\r\nMust be 4 to 8 characters long") << true;
        QTest::newRow("English as the value") << QStringLiteral("Die Datei Failure when receiving data ist kein Bild.") << true;
        QTest::newRow("a fixed text") << QStringLiteral("Talvo") << false;
    }
    void checkFindsEnglish()
    {
        QFETCH(QString, shown);
        QFETCH(bool, foreign);
        const QStringList german = {QString(), QStringLiteral("Nur das Rufzeichen eingeben."),
                                    QStringLiteral("Es muss 4 bis 8 Zeichen lang sein"),
                                    QStringLiteral("Die Datei *** ist kein Bild.")};
        const QStringList found = shownmessages::notLanguageTexts({{QStringLiteral("info"), shown}}, german, kFixed);
        QCOMPARE(!found.isEmpty(), foreign);
    }
};

QTEST_MAIN(TestShownMessages)
#include "test_shownmessages.moc"
