/*
 * Drives the message box at two levels: free functions that turn text size, font size and a button
 * number into rectangles, and a live box that is shown, ticked, clicked and switched between
 * languages. The live tests share one shape: an AppState is prepared, sometimes a language is
 * loaded into it, a box is built on it, the tick interval is set, a message is shown and the box's
 * accessors are read. Showing a message returns at once, so the tests step the count-down
 * themselves by calling Timer1_Timer. The state and the box are local to each test, so the tests
 * do not depend on their order.
 */
#include "services/appstate.h"
#include "services/language.h"
#include "widgets/infobox.h"
#include "widgets/unicontrols.h"
#include "services/windowplace.h"
#include "captions.h"

#include <QLabel>
#include <QDir>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

// Qt Test runs the private slots one by one. A slot ending in _data runs before its namesake and
// fills the table whose rows the namesake is then run with, so the two names must stay paired.
// Q_OBJECT in a .cpp file is also why the generated .moc is included at the very end.
class TestInfoBox : public QObject {
    Q_OBJECT
private slots:
    void layoutTables_data()
    {
        // QFETCH and QTEST look columns up by these names and check the type, so a renamed or
        // retyped column fails when the test runs, not when it is compiled.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cjk");
        QTest::addColumn<double>("pt");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QRect>("prompt");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QRect>("cmd1");
        QTest::addColumn<QRect>("cmd2");
        QTest::addColumn<QRect>("cmd3");
        QTest::addColumn<int>("icon");
        // text 100 px wide, strip 300 px wide
        QTest::newRow("one line, info, 9pt") << 1 << false << 9.0 << 64 << QRect(85, 20, 190, 21)
            << QSize(335, 206) << QRect(205, 25, 85, 32) << QRect() << QRect() << 64;
        // The wide factor gives 100 * 2.5 = 250 px where the other rows get 100 * 1.9 = 190. Three
        // lines give 3 * 21 = 63 px. The outer size follows from the prompt: 250 + 145 = 395 wide
        // and 63 + 185 = 248 high. The 8pt button is 70 by 30 and still ends 10 px before the
        // strip's right edge: 220 + 70 = 290.
        QTest::newRow("three lines, cjk, 8pt") << 3 << true << 8.0 << 64 << QRect(85, 20, 250, 63)
            << QSize(395, 248) << QRect(220, 30, 70, 30) << QRect() << QRect() << 64;
        // The button number is a sum: 4 asks for two buttons and 48 comes back as the icon kind.
        // The second button is the rightmost (190 + 100 = 290) and the first sits 10 px to its
        // left (80 + 100 + 10 = 190).
        QTest::newRow("two buttons, 12pt") << 1 << false << 12.0 << 4 + 48 << QRect(85, 20, 190, 21)
            << QSize(335, 206) << QRect(80, 20, 100, 35) << QRect(190, 20, 100, 35) << QRect() << 48;
        // With three buttons the order from the left is third, first, second: 15, then 15 + 85 +
        // 10 = 110, then 110 + 85 + 10 = 205. The numbering of the rectangles is therefore not
        // their order on screen.
        QTest::newRow("three buttons, 10pt") << 1 << false << 10.0 << 2 + 16 << QRect(85, 20, 190, 21)
            << QSize(335, 206) << QRect(110, 25, 85, 32) << QRect(205, 25, 85, 32)
            << QRect(15, 25, 85, 32) << 16;
        // A button number without a known meaning must give null rectangles and icon kind 0, while
        // prompt and outer size stay those of an ordinary one-line box.
        QTest::newRow("no buttons, unknown icon") << 1 << false << 9.0 << 6 + 256 << QRect(85, 20, 190, 21)
            << QSize(335, 206) << QRect() << QRect() << QRect() << 0;
    }
    void layoutTables()
    {
        QFETCH(int, lines);
        QFETCH(bool, cjk);
        QFETCH(double, pt);
        QFETCH(int, buttons);
        // The line height passed is 15, yet the rows expect 21 px a line, so this call also covers
        // the lower limit on line height.
        const InfoBoxLayout l = infoBoxLayout(100, lines, 15, cjk, pt, buttons, 300);
        QTEST(l.prompt, "prompt");
        // The count-down line hangs on the prompt's height: 21 px puts it at y = 61, 63 px at y =
        // 103. It is as wide as the prompt.
        QCOMPARE(l.timeOut, QRect(85, l.prompt.height() + 40, l.prompt.width(), 25));
        QTEST(l.outer, "outer");
        QTEST(l.buttons[0], "cmd1");
        QTEST(l.buttons[1], "cmd2");
        QTEST(l.buttons[2], "cmd3");
        QTEST(l.iconKind, "icon");
        if (l.iconKind == 64)
            QCOMPARE(l.icon, QRect(30, 30, 40, 40));
    }

    void promptLineCount()
    {
        QCOMPARE(promptLines(QStringLiteral("one")), 1);
        // The closing CR LF starts a third, empty line, which counts.
        QCOMPARE(promptLines(QStringLiteral("404 error\r\nImage not found\r\n")), 3);
        QCOMPARE(promptLines(QStringLiteral("a\nb")), 1); // only CR LF separates lines
    }

    void centring_data()
    {
        QTest::addColumn<QRect>("parent");
        QTest::addColumn<QPoint>("expected");
        // Half the spare room is added to the parent's corner: 100 + (600 - 300) / 2 = 250 and 100
        // + (400 - 200) / 2 = 200.
        QTest::newRow("centred") << QRect(100, 100, 600, 400) << QPoint(250, 200);
        QTest::newRow("left of 0") << QRect(-500, -300, 300, 200) << QPoint(0, 0);
        // Plain centring would give 1850, 1050. The position is pulled back so that the box ends
        // at the screen's edge: 1920 - 300 = 1620 and 1080 - 200 = 880.
        QTest::newRow("past right and bottom") << QRect(1800, 1000, 400, 300) << QPoint(1620, 880);
    }
    void centring()
    {
        QFETCH(QRect, parent);
        QFETCH(QPoint, expected);
        QCOMPARE(centerOn(QSize(300, 200), parent, QSize(1920, 1080)), expected);
    }

    void languageFactorIsExact()
    {
        AppState st;
        // The box keeps working on this state: settings changed after this line take effect at the
        // next message. The state has to outlive the box, hence the order of the two declarations.
        UniMsgBox box(st);
        // Interval 0 leaves the counting to explicit Timer1_Timer calls, so a slow run cannot
        // shift the count or close the box between two checks.
        box.setTickInterval(0);
        st.settings.LanguageName = QStringLiteral("Chinese");
        box.ShowUniMsgBox(nullptr, QStringLiteral("Hello"), 64, QStringLiteral("Talvo"), QStringLiteral("Ok"),
                          {}, {}, {}, 10, 10);
        const int wide = box.lastLayout().prompt.width();
        // Only the case of the first letter differs, and that is enough to lose the wide factor:
        // the name is compared exactly.
        st.settings.LanguageName = QStringLiteral("chinese");
        box.ShowUniMsgBox(nullptr, QStringLiteral("Hello"), 64, QStringLiteral("Talvo"), QStringLiteral("Ok"),
                          {}, {}, {}, 10, 10);
        const int narrow = box.lastLayout().prompt.width();
        // Dividing each width by its factor gives back the same text width. The widths are whole
        // pixels, so rounding may leave the two results up to one pixel apart.
        QVERIFY(qAbs(wide / 2.5 - narrow / 1.9) <= 1.0);
    }

    void titleBarHoldsOnlyClose()
    {
        AppState st;
        UniMsgBox box(st);
        box.setTickInterval(0);
        box.ShowUniMsgBox(nullptr, QStringLiteral("Hello"), 64, QStringLiteral("Talvo"), QStringLiteral("Ok"),
                          {}, {}, {}, 10, 10);
        QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    }

    // The count-down line counts, in the language loaded: 15 when the box
    // comes, one down at each tick, the one-second form at the last, and a
    // new message starts the count again.
    void countDownAndReplace_data()
    {
        // The one-second text has its own column because it cannot be made from the others by
        // changing the number: Polish goes from "2 s" to a full word, for example.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("at15");
        QTest::addColumn<QString>("at2");
        QTest::addColumn<QString>("at1");
        QTest::newRow("English") << "English" << "Closing in 15 seconds" << "Closing in 2 seconds"
                                 << "Closing in 1 second";
        QTest::newRow("German") << "German" << "Schlie\u00dft in 15 Sekunden" << "Schlie\u00dft in 2 Sekunden"
                                << "Schlie\u00dft in 1 Sekunde";
        QTest::newRow("Spanish") << "Spanish" << "Se cierra en 15 segundos" << "Se cierra en 2 segundos"
                                 << "Se cierra en 1 segundo";
        QTest::newRow("French") << "French" << "Fermeture dans 15 secondes" << "Fermeture dans 2 secondes"
                                << "Fermeture dans 1 seconde";
        QTest::newRow("Dutch") << "Dutch" << "Sluit over 15 seconden" << "Sluit over 2 seconden"
                               << "Sluit over 1 seconde";
        QTest::newRow("Polish") << "Polish" << "Zamkni\u0119cie za 15 s" << "Zamkni\u0119cie za 2 s"
                                << "Zamkni\u0119cie za 1 sekund\u0119";
        QTest::newRow("Russian") << "Russian"
                                 << "\u0417\u0430\u043a\u0440\u043e\u0435\u0442\u0441\u044f \u0447\u0435\u0440\u0435\u0437 15 \u0441"
                                 << "\u0417\u0430\u043a\u0440\u043e\u0435\u0442\u0441\u044f \u0447\u0435\u0440\u0435\u0437 2 \u0441"
                                 << "\u0417\u0430\u043a\u0440\u043e\u0435\u0442\u0441\u044f \u0447\u0435\u0440\u0435\u0437 1 \u0441\u0435\u043a\u0443\u043d\u0434\u0443";
        QTest::newRow("Japanese") << "Japanese" << "\u3042\u3068 15 \u79d2\u3067\u9589\u3058\u307e\u3059"
                                  << "\u3042\u3068 2 \u79d2\u3067\u9589\u3058\u307e\u3059"
                                  << "\u3042\u3068 1 \u79d2\u3067\u9589\u3058\u307e\u3059";
    }
    void countDownAndReplace()
    {
        QFETCH(QString, language);
        QFETCH(QString, at15);
        QFETCH(QString, at2);
        QFETCH(QString, at1);
        AppState st;
        st.settings.LanguageName = language;
        LoadLanguage(st);
        // Makes sure the requested language is still the one named after loading. Otherwise the
        // caption checks below would fail for a reason that is hard to see.
        QCOMPARE(st.settings.LanguageName, language);
        UniMsgBox box(st);
        box.setTickInterval(0);
        // The return value is the answer left by an earlier box, not the answer to this one; a new
        // box has none, so it is 0.
        QCOMPARE(box.ShowUniMsgBox(nullptr, QStringLiteral("First"), 64, QStringLiteral("Talvo"),
                                   QStringLiteral("Ok"), {}, {}, {}, 0, 0), 0);
        QVERIFY(box.isVisible());
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(box.iconLabel()->isVisible());
        QVERIFY(box.button(1)->isVisible() && !box.button(2)->isVisible());
        QCOMPARE(box.button(1)->text(), QStringLiteral("Ok"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Talvo"));
        QCOMPARE(box.timeOutText(), at15);
        box.Timer1_Timer();
        QCOMPARE(box.timeOutText(), LanguageText(st, kTextClosingIn, {QStringLiteral("14")}));
        // With the tick above this makes ten, leaving 5 seconds. If the next message did not
        // restart the count, the 13 ticks that follow it would close the box.
        for (int i = 0; i < 9; ++i)
            box.Timer1_Timer();

        // A second message gets its own 15 seconds instead of vanishing at once.
        box.ShowUniMsgBox(nullptr, QStringLiteral("Second\r\nline"), 64, QStringLiteral("Talvo"),
                          QStringLiteral("Ok"), {}, {}, {}, 0, 0);
        // The message went in with CR LF and is read back with a plain LF.
        QCOMPARE(box.promptText(), QStringLiteral("Second\nline"));
        QCOMPARE(box.TimerTicks(), 0);
        QCOMPARE(box.timeOutText(), at15);
        for (int i = 0; i < 13; ++i)
            box.Timer1_Timer();
        QCOMPARE(box.timeOutText(), at2);
        box.Timer1_Timer();
        QVERIFY(box.isVisible());
        QCOMPARE(box.timeOutText(), at1);
        // The 15th tick since the second message: the count goes from 1 to 0, which hides the box
        // and unloads it.
        box.Timer1_Timer();
        QVERIFY(!box.isVisible());
        QVERIFY(!box.isLoaded());
    }

    // A language loaded while the box is open: its message, its button and
    // its count-down go over, the values in the message (a device, a
    // folder) and the count stay; a box opened later is in the new language
    // from the start.
    void openBoxFollowsTheLanguage()
    {
        // Declared first so that it is destroyed last: the folder still exists while the box and
        // the state are taken down.
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        LoadLanguage(st);
        QCOMPARE(st.settings.LanguageName, QStringLiteral("English"));
        UniMsgBox box(st);
        box.setTickInterval(0);
        const QString device = QStringLiteral("/dev/ttyS77");
        // The box is handed one finished string made of three language texts, with the device name
        // already put into the first. It gets no text numbers, which is what makes the later
        // change of language worth testing.
        const QString prompt = LanguageText(st, kTextPttNoDevice, {device}) + QStringLiteral("\r\n")
                               + LanguageText(st, 110) + QStringLiteral("\r\n") + LanguageText(st, 111);
        // With TALVO_SHOTS set, pictures of the window before and after, for looking at them.
        auto shot = [](QWidget *w, const char *name) {
            if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
                w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath(QString::fromLatin1(name)));
        };
        box.info(prompt);
        for (int i = 0; i < 3; ++i)
            box.Timer1_Timer();
        const int englishWidth = box.width();
        shot(&box, "infobox-before-switch.png");
        st.settings.LanguageName = QStringLiteral("German");
        // Nothing is called on the box itself here; loading the language has to reach the open
        // box.
        LoadLanguage(st);
        // The expected text is built again after the switch, so LanguageText now supplies the
        // German wording for the same numbers and device.
        QCOMPARE(box.promptText(), QString(LanguageText(st, kTextPttNoDevice, {device}) + QStringLiteral("\r\n")
                                           + LanguageText(st, 110) + QStringLiteral("\r\n") + LanguageText(st, 111))
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(box.promptText().contains(device));
        QCOMPARE(box.button(1)->text(), LanguageText(st, kTextOk));
        // Three ticks were made before the switch, so 15 - 3 = 12 seconds remain; starting over
        // would show 15.
        QCOMPARE(box.timeOutText(), QStringLiteral("Schlie\u00dft in 12 Sekunden"));
        QCOMPARE(box.TimerTicks(), 3);
        QVERIFY(box.width() != englishWidth);   // laid out for the new text
        shot(&box, "infobox-after-switch-to-German.png");

        box.Timer1_Timer();
        QCOMPARE(box.timeOutText(), QStringLiteral("Schlie\u00dft in 11 Sekunden"));
        box.close();
        box.info(LanguageText(st, kTextUploadStillRunning));
        QCOMPARE(box.timeOutText(), QStringLiteral("Schlie\u00dft in 15 Sekunden"));
    }

    // Boxes that name a long path or hold a word without blanks fit the
    // screen in every script: their lines are broken (a run without blanks at
    // any character), nothing is lost, and every caption, the OK button
    // included, lies inside the box.
    void longLinesFitTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prompt");
        const QString path = QDir::toNativeSeparators(
            QStringLiteral("/home/operator-with-a-rather-long-name/.local/share/Talvo/stations/QQ9QQ-portable-station-2024/"
                           "Last30Rx/received-items-of-the-summer-field-day/image1"));
        // Eight copies without a blank leave no natural place to break, so this fits only if the
        // run itself is split.
        const QString word = QStringLiteral("Funkamateurbildempfangsbest\u00e4tigungsnachrichten").repeated(8);
        for (const char *language : {"English", "German", "Japanese"}) {
            const QString l = QString::fromLatin1(language);
            QTest::newRow(qPrintable(l + QStringLiteral(", path"))) << l << QString(QStringLiteral("\u2192 %1")).arg(path);
            QTest::newRow(qPrintable(l + QStringLiteral(", word"))) << l << word;
            QTest::newRow(qPrintable(l + QStringLiteral(", lines"))) << l << (path + QStringLiteral("\r\n\r\n") + word);
        }
        // Ordinary Japanese prose has no blanks either, so twelve sentences form a single run.
        QTest::newRow("Japanese, sentence")
            << "Japanese" << QStringLiteral("\u53d7\u4fe1\u3057\u305f\u753b\u50cf\u306f\u4fdd\u5b58\u3067\u304d\u307e\u305b\u3093\u3067\u3057\u305f\u3002").repeated(12);
    }
    void longLinesFitTheScreen()
    {
        QFETCH(QString, language);
        QFETCH(QString, prompt);
        AppState st;
        st.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        st.settings.LanguageName = language;
        LoadLanguage(st);
        QCOMPARE(st.settings.LanguageName, language);
        UniMsgBox box(st);
        box.setTickInterval(0);
        // The message as the language words it, naming the file.
        const QString message = LanguageText(st, kTextNotAPicture, {prompt});
        box.info(message);
        const QRect screen = AvailableAreaOf(&box);
        // (A window manager frames the box a moment after it is shown.)
        QTRY_VERIFY2(screen.contains(box.frameGeometry()),
                     qPrintable(QStringLiteral("%1 px wide on %2").arg(box.frameGeometry().width()).arg(screen.width())));
        const QStringList faults = captions::captionFaults(&box);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY(box.button(1)->isVisible());
        // The button's position is relative to its own parent, so it is mapped into the box's
        // coordinates before the two rectangles are compared.
        QVERIFY(QRect(QPoint(0, 0), box.size()).contains(QRect(box.button(1)->mapTo(&box, QPoint(0, 0)), box.button(1)->size())));
        // Broken only: every character but the blanks is shown, in order.
        QCOMPARE(box.promptLabel()->text().remove(QRegularExpression(QStringLiteral("\\s"))),
                 QString(message).remove(QRegularExpression(QStringLiteral("\\s"))));
        QCOMPARE(box.promptText(), QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // With TALVO_SHOTS set, the screen with the box on it, for looking at it.
        if (qEnvironmentVariableIsSet("TALVO_SHOTS")) {
            // The row name becomes part of a file name: "German, path" turns into "German-path".
            const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-"));
            QTest::qWait(300);   // painted
            box.screen()->grabWindow(0).save(
                QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath(QStringLiteral("infobox-long-%1.png").arg(tag)));
        }
    }

    // A short message keeps its lines as they are.
    void shortLinesStayWhole()
    {
        AppState st;
        UniMsgBox box(st);
        box.setTickInterval(0);
        box.info(QStringLiteral("Hello world\r\nSecond line"));
        QCOMPARE(box.promptLabel()->text(), QStringLiteral("Hello world\nSecond line"));
        // Each line is at least 21 px high, or the font's line spacing if that is larger. A
        // spacing of 15 gives 42 for the two lines, a spacing of 24 gives 48.
        QCOMPARE(box.lastLayout().prompt.height(), 2 * std::max(21, QFontMetrics(box.promptLabel()->font()).lineSpacing()));
    }

    void realTimerClosesTheBox()
    {
        AppState st;
        UniMsgBox box(st);
        // The one test that lets the timer run by itself. A short interval gets through the count
        // quickly, and the long limit below only matters on a slow machine.
        box.setTickInterval(5);
        box.info(QStringLiteral("<b>N0CALL</b>"));
        // Text that looks like markup has to come back character for character.
        QCOMPARE(box.promptText(), QStringLiteral("<b>N0CALL</b>"));
        QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), 30000);
    }

    void answerIsTheLastButton()
    {
        AppState st;
        UniMsgBox box(st);
        box.setTickInterval(0);
        QCOMPARE(box.ShowUniMsgBox(nullptr, QStringLiteral("a"), 2 + 64, QStringLiteral("Talvo"), QStringLiteral("Ok"),
                                   QStringLiteral("No"), QStringLiteral("Cancel"), {}, 5, 5), 0);
        // The click stores 6 as the answer and hides the box. The value is picked up by the next
        // ShowUniMsgBox call, since the call that opened this box has long returned.
        QTest::mouseClick(box.button(2), Qt::LeftButton);
        QVERIFY(!box.isVisible());
        // The next box starts with every button hidden again and returns 6.
        QCOMPARE(box.ShowUniMsgBox(nullptr, QStringLiteral("b"), 64, QStringLiteral("Talvo"), QStringLiteral("Ok"),
                                   {}, {}, {}, 5, 5), 6);
        QVERIFY(!box.button(2)->isVisible() && !box.button(3)->isVisible());
        QTest::mouseClick(box.button(1), Qt::LeftButton);
        // The first button stores 7, read here directly without opening another box. It replaces
        // the 6 from before.
        QCOMPARE(box.Answer(), 7);
    }
};

// Supplies main() with a QApplication, which must exist before a widget is created.
QTEST_MAIN(TestInfoBox)
#include "test_infobox.moc"
