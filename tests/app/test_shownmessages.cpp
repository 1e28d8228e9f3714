// The messages as the operator reads them: a station in German is driven
// through its failure paths (no shared server at start-up, a refused upload,
// a callsign too long, a message holding the separator, an editor without a
// picture, a close while an editor is open, the trash question, a Digi-Sites
// server that does not answer), and every
// text a message box, the information box or the status panel shows is a
// text of the German table, whatever way the window built its box.
#include "shownmessages.h"
#include "station.h"

#include "mainwindow/textpage.h"
#include "panes/messagepage.h"
#include "services/language.h"
#include "widgets/unicontrols.h"

#include <QLineEdit>

#include <QtTest>

namespace {

// Shown in these words in every language: the boxes' title, the information
// box's first count-down line, the two timed boxes of the start-up and the
// upload's failure box.
const QStringList kFixed = {
    QStringLiteral("Talvo"),
    QStringLiteral("Closing in 15 seconds"),
    QStringLiteral("All boxes in Settings must be filled out except for Digi-Sites. Closing in 10 seconds"),
    QStringLiteral("For RX OK maps to work you must enter latitude and longitude in Settings. Closing in 10 seconds"),
    QStringLiteral("Image upload failed! Check TX image server settings. Closing in 15 seconds"),
};

} // namespace

class TestShownMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failurePathsSpeakTheLanguage()
    {
        shownmessages::Recorder seen;
        // A station whose web space does not answer (nothing listens on
        // port 9 of this machine).
        Station st(QStringLiteral("German"), QStringLiteral("1.0"), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(st.state.settings.LanguageName, QStringLiteral("German"));
        const QStringList german = st.state.LangText;
        QVERIFY(german.value(kTextTrashOne) != QString::fromUtf8(kEnglishLines[kTextTrashOne - 1].text));
        QTRY_VERIFY_WITH_TIMEOUT(!seen.shown.isEmpty(), 20000); // no shared server: the start-up's box
        int before = int(seen.shown.size());
        auto more = [&](const char *path) {
            QCoreApplication::processEvents();
            QVERIFY2(seen.shown.size() > before, path);
            before = int(seen.shown.size());
        };

        // The crop editor with no picture to send.
        st.state.EditCropMode = true;
        st.prep->loadPic(st.dir.filePath(QStringLiteral("gone.jpg")));
        more("no picture to crop");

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

        // The settings window: a callsign of more than 8 characters.
        st.settings->showSetup();
        QVERIFY(st.settings->setup());
        st.settings->setup()->txtCall->setText(QStringLiteral("DL1ABCDEF"));
        more("callsign");
        st.settings->setup()->cmdCloseMe_Click();

        // The trash question over the gallery.
        st.w->lblTab_Click(5);
        QVERIFY(st.pages->rx30());
        st.pages->rx30()->mnuLast30DeleteClick(1);
        more("trash");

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

        QStringList all;
        for (const shownmessages::Shown &s : seen.shown)
            all << s.where + QStringLiteral(": ") + s.text;
        if (qEnvironmentVariableIsSet("TALVO_SHOW_MESSAGES"))
            qInfo().noquote() << all.join(QLatin1Char('\n'));
        const QStringList foreign = shownmessages::notLanguageTexts(seen.shown, german, kFixed);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
        // Qt's own buttons (the trash question's Yes and No) are German too.
        QVERIFY(!seen.standardButtons.isEmpty());
        for (const QString &b : seen.standardButtons)
            QVERIFY2(!QStringList({QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}).contains(b),
                     qPrintable(b));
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
