// Language files: the installed English file, the loader's tables and its
// fall-backs.
#include "services/appstate.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "services/unicodefile.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct RecordingView : LanguageView {
    QStringList tabs;
    QString settings, loadPicture, from;
    QList<int> moved;
    void setLanguageCaptions(const QString &s, const QString &l, const QStringList &t, const QString &f) override
    {
        settings = s;
        loadPicture = l;
        tabs = t;
        from = f;
    }
    void MoveTabs(int tab) override { moved << tab; }
};

QByteArray utf16File(const QString &text)
{
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// A French file of `count` text lines, each "k=fr k".
QByteArray frenchFile(const QString &version, int count, int lineWithoutEquals = 0)
{
    QString t = QStringLiteral("Talvo ") + version + QStringLiteral("\r\n");
    for (int k = 1; k <= count; ++k)
        t += (k == lineWithoutEquals ? QStringLiteral("broken line") : QStringLiteral("%1= fr %1 ").arg(k))
             + QStringLiteral("\r\n");
    return utf16File(t);
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

    struct Station {
        QTemporaryDir data;
        AppState app;
        QStringList shown;
        RecordingView view;
        Station()
        {
            app.DataFolder = data.path();
            app.showInfoBox = [this](const QString &p) { shown << p; };
            app.LanguageCaptions = &view;
        }
        void addLanguageFile(const QString &name, const QByteArray &bytes)
        {
            QDir(data.path()).mkpath(QStringLiteral("Languages"));
            QFile f(data.filePath(QStringLiteral("Languages/") + name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    };

    static void verifyEnglish(const AppState &app)
    {
        QCOMPARE(app.LangText.value(1), QStringLiteral("Settings"));
        QCOMPARE(app.LangText.value(178), QStringLiteral("Outline color"));
        QCOMPARE(app.settings.LanguageName, QStringLiteral("English"));
    }

private Q_SLOTS:
    // The installed file is exactly what the built-in table generates. After
    // changing the table or the version, run this test with
    // TALVO_WRITE_LANGUAGE=1 to write the file anew.
    void installedEnglishFile()
    {
        const QString path = QStringLiteral(TALVO_SOURCE_ASSETS "/Languages/Talvo_English.Language");
        const QByteArray generated = EnglishLanguageFileBytes(QString::fromLatin1(kProgramVersion));
        if (qEnvironmentVariableIsSet("TALVO_WRITE_LANGUAGE")) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(generated);
        }
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, generated);
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QStringList lines = LanguageFileLines(bytes);
        QVERIFY(lines.size() >= kLanguageTexts + 1);
        QVERIFY(CheckLanguageVersion(lines, QString::fromLatin1(kProgramVersion)));
        // The header names the version the caption shows, not the build's.
        QVERIFY(lines.first().endsWith(QStringLiteral("Talvo 2.44")));
        QCOMPARE(AppState().ProgramVersion, QStringLiteral("2.44"));
        for (int k = 1; k <= kLanguageTexts; ++k) {
            QString text;
            QVERIFY2(LanguageLineText(lines.at(k), &text) && !text.isEmpty(), qPrintable(QString::number(k)));
            QVERIFY(!QString::fromUtf8(kEnglishLines[k - 1].role).contains(QLatin1Char('=')));
        }
        QString countdown;
        LanguageLineText(lines.at(96), &countdown);
        QVERIFY(countdown.contains(QStringLiteral("***")));
        QString archive;
        LanguageLineText(lines.at(91), &archive);
        QVERIFY(archive.contains(QStringLiteral("***")));
    }

    void englishLoads()
    {
        Station st;
        st.app.settings.LanguageName = QStringLiteral("English");
        LoadLanguage(st.app);
        QVERIFY2(st.shown.isEmpty(), qPrintable(st.shown.join(QLatin1Char('|'))));
        const AppState &a = st.app;
        verifyEnglish(a);
        QCOMPARE(a.LangText.value(23), QStringLiteral(" Frequencies "));
        QCOMPARE(a.LangText.value(42), QStringLiteral(" Digi-Sites "));
        QCOMPARE(a.LangText.value(53), QStringLiteral("Rotate"));
        // The rotate row: arrow and separator markers, only in the menu.
        QCOMPARE(a.MenuItems[RxMenu].value(2), QStringLiteral("Rotate>="));
        QCOMPARE(a.MenuItems[RxMenu].size(), 7);
        QCOMPARE(a.MenuItems[Rx30Menu],
                 (QStringList{QStringLiteral("Copy"), QStringLiteral("Save as..."), QStringLiteral("Delete="),
                              QStringLiteral("Send this image"), QStringLiteral("Upload to Digi-Sites")}));
        QCOMPARE(a.MenuItems[Tx30Menu],
                 (QStringList{QStringLiteral("Copy"), QStringLiteral("Send this image"),
                              QStringLiteral("Upload to Digi-Sites")}));
        QCOMPARE(a.MenuItems[DS30Menu],
                 (QStringList{QStringLiteral("Show this site's last 30 images"), QStringLiteral("Save as...")}));
        QCOMPARE(a.MenuItems[DSlast30Menu], QStringList{QStringLiteral("Save as...")});
        QCOMPARE(a.MenuItems[LogMenu],
                 (QStringList{QStringLiteral("Copy"), QStringLiteral("Save as..."), QStringLiteral("Delete="),
                              QStringLiteral("Upload to Digi-Sites"), QStringLiteral("Send this image"),
                              QStringLiteral("Send log book as image")}));
        QCOMPARE(a.MenuItems[SortMenu].size(), 3);
        QCOMPARE(a.MenuItems[SettingsMenu].size(), 5);
        QCOMPARE(a.MenuItems[OverlaysMenu].size(), 7);
        QCOMPARE(a.MenuItems[UndoMenu].size(), 5);
        QCOMPARE(a.MenuItems[TranslateOptionsMenu], a.MenuItems[TextOptionsMenu]);
        QCOMPARE(a.MainTexts.size(), 19);
        QCOMPARE(a.MainTexts.value(15), QStringLiteral("Good morning"));
        QCOMPARE(a.LogTexts.size(), 7);
        QCOMPARE(a.TextPageTexts.size(), 2);
        QCOMPARE(st.view.settings, QStringLiteral("Settings"));
        QCOMPARE(st.view.loadPicture, QStringLiteral("Load image"));
        QCOMPARE(st.view.tabs.size(), 7);
        QCOMPARE(st.view.tabs.value(6), QStringLiteral("Digi-Sites"));
        QCOMPARE(st.view.from, QStringLiteral("Image from"));
        QCOMPARE(st.view.moved, QList<int>{1});
    }

    void lineText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "\n12 key=Tune" << true << "Tune";
        QTest::newRow("blanks around, inside kept") << "k=  Save as  " << true << "Save as";
        QTest::newRow("second = drops the rest") << "k= a b =c=d" << true << "a b";
        QTest::newRow("empty text") << "k=" << true << "";
        QTest::newRow("no =") << "\nno marker" << false << "";
    }
    void lineText()
    {
        QFETCH(QString, line);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QString got;
        QCOMPARE(LanguageLineText(line, &got), ok);
        if (ok)
            QCOMPARE(got, text);
    }

    // Only the file's first two bytes are a byte-order mark; a U+FEFF after
    // them is text, at the start of the first line too.
    void onlyTheFilesOwnMarkIsDropped()
    {
        const QString feff(QChar(0xFEFF));
        QCOMPARE(LanguageFileLines(Utf16LeWithBom(feff + QStringLiteral("head\r") + feff + QStringLiteral("001 a=b"))),
                 (QStringList{feff + QStringLiteral("head"), feff + QStringLiteral("001 a=b")}));
        QCOMPARE(LanguageFileLines(Utf16LeWithBom(QStringLiteral("head"))), QStringList{QStringLiteral("head")});
    }

    void missingFrenchFallsBackToEnglish()
    {
        // A program folder that holds the English file only.
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkpath(QStringLiteral("Languages")));
        QVERIFY(QFile::copy(QStringLiteral(TALVO_SOURCE_ASSETS "/Languages/Talvo_English.Language"),
                            program.filePath(QStringLiteral("Languages/Talvo_English.Language"))));
        Station st;
        st.app.ProgramFolder = program.path();
        st.app.settings.LanguageName = QStringLiteral("French");
        LoadLanguage(st.app);
        QCOMPARE(st.shown, QStringList{QStringLiteral("Fichier langage non trouv\u00e9 ou corrompu.")});
        verifyEnglish(st.app);
        QCOMPARE(st.view.moved, QList<int>{1});
    }

    // A new station has no language yet: English, and no box.
    void noLanguageChosenLoadsEnglishSilently()
    {
        Station st;
        st.app.settings.LanguageName.clear();
        LoadLanguage(st.app);
        QVERIFY2(st.shown.isEmpty(), qPrintable(st.shown.join(QLatin1Char('|'))));
        verifyEnglish(st.app);
        QCOMPARE(st.view.moved, QList<int>{1});
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("100 text lines") << frenchFile(QString::fromLatin1(kProgramVersion), 100);
        QTest::newRow("one fixed text short") << frenchFile(QString::fromLatin1(kProgramVersion), kFixedLanguageTexts - 1);
        QTest::newRow("a line without =") << frenchFile(QString::fromLatin1(kProgramVersion), kLanguageTexts, 120);
        QTest::newRow("empty") << QByteArray();
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        Station st;
        st.addLanguageFile(QStringLiteral("Talvo_French.Language"), bytes);
        st.app.settings.LanguageName = QStringLiteral("French");
        LoadLanguage(st.app);
        QCOMPARE(st.shown, QStringList{QStringLiteral("Fichier langage non trouv\u00e9 ou corrompu.")});
        verifyEnglish(st.app);
        QCOMPARE(st.app.MenuItems[RxMenu].value(2), QStringLiteral("Rotate>="));
    }

    void wrongVersionStillLoads()
    {
        Station st;
        st.addLanguageFile(QStringLiteral("Talvo_Dutch.Language"), frenchFile(QStringLiteral("0.0.9"), kFixedLanguageTexts));
        st.app.settings.LanguageName = QStringLiteral("Dutch");
        LoadLanguage(st.app);
        QCOMPARE(st.shown, QStringList{QStringLiteral("Foute taalbestand versie.")});
        QCOMPARE(st.app.settings.LanguageName, QStringLiteral("Dutch"));
        QCOMPARE(st.app.LangText.value(1), QStringLiteral("fr 1"));
        QCOMPARE(st.app.LangText.value(23), QStringLiteral(" fr 23 "));
        QCOMPARE(st.app.MenuItems[Rx30Menu].value(2), QStringLiteral("fr 64="));
        // A file of the first 178 texts serves: later texts are English.
        QCOMPARE(st.app.LangText.value(kLanguageTexts), QString::fromUtf8(kEnglishLines[kLanguageTexts - 1].text));
    }

    // No English file either: one message, the built-in texts, no loop.
    // Every shipped translation loads as it is: the right version, every text,
    // no fall-back, and the number put in where English puts it.
    void installedTranslations_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *l : {"Spanish", "German", "French", "Dutch", "Polish", "Japanese", "Russian"})
            QTest::newRow(l) << QString::fromLatin1(l);
    }
    void installedTranslations()
    {
        QFETCH(QString, language);
        Station st;
        st.app.settings.LanguageName = language;
        LoadLanguage(st.app);
        QVERIFY2(st.shown.isEmpty(), qPrintable(st.shown.join(QLatin1Char('|'))));
        QCOMPARE(st.app.settings.LanguageName, language);
        QFile f(st.app.assetPath(QStringLiteral("Languages/") + LanguageFileName(language)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = LanguageFileLines(f.readAll());
        QVERIFY(lines.size() >= kLanguageTexts + 1);
        QVERIFY(CheckLanguageVersion(lines, st.app.ProgramVersion));
        for (int k = 1; k <= kLanguageTexts; ++k) {
            QString text;
            QVERIFY2(LanguageLineText(lines.at(k), &text) && !text.isEmpty(), qPrintable(QString::number(k)));
            const QString english = QString::fromUtf8(kEnglishLines[k - 1].text);
            QCOMPARE(text.count(QStringLiteral("***")), english.count(QStringLiteral("***")));
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(QString::number(k)));
            // The on-air menu puts the frequency in place of this row's first
            // word; the rest of the row must survive that.
            if (k == 98)
                QVERIFY2(text.indexOf(QLatin1Char(' ')) > 0, qPrintable(text));
        }
        // The loader's own places: the tab captions and the menus with markers.
        QCOMPARE(st.view.tabs.size(), 7);
        QVERIFY(st.app.MenuItems[RxMenu].value(2).endsWith(QStringLiteral(">=")));
        QVERIFY(st.app.MenuItems[Rx30Menu].value(2).endsWith(QLatin1Char('=')));
        QCOMPARE(st.view.settings, st.app.LangText.value(1));
    }

    // A message's values go where its marks stand, in order; a value that
    // holds a mark itself is left as it is. Without a loaded language the
    // built-in English text serves.
    void messageValuesFillTheMarks()
    {
        Station st;
        AppState &app = st.app;
        QCOMPARE(LanguageText(app, kTextMessageHoldsSeparator, {QStringLiteral("***"), QStringLiteral("***")}),
                 QStringLiteral("A message holding \"***\" cannot be saved: \"***\" separates the saved messages. "
                                "Nothing was saved."));
        QCOMPARE(LanguageText(app, kTextFtpClearText, {QStringLiteral("a***b:21")}),
                 QStringLiteral("Unencrypted FTP login to a***b:21: the server offers no TLS"));
        app.settings.LanguageName = QStringLiteral("German");
        LoadLanguage(app);
        QCOMPARE(LanguageText(app, kTextPttNoDevice, {QStringLiteral("Com3")}),
                 QStringLiteral("Der PTT-Anschluss Com3 hat kein serielles Ger\u00e4t."));
    }

    // A text shown in one language goes over into another: each whole text
    // of the table, wherever it stands, with its values and the blanks
    // around it kept; what is no text stays.
    void shownTextsGoOverToTheNewLanguage()
    {
        Station en, de;
        LoadLanguage(en.app);
        de.app.settings.LanguageName = QStringLiteral("German");
        LoadLanguage(de.app);
        const QStringList before = en.app.LangText, now = de.app.LangText;
        auto both = [&](const std::function<QString(const AppState &)> &make) {
            return std::pair{make(en.app), make(de.app)};
        };
        const QList<std::pair<QString, QString>> cases = {
            both([](const AppState &a) { return QStringLiteral("  ") + a.LangText.value(89) + QStringLiteral("  "); }),
            both([](const AppState &a) { return a.LangText.value(110) + QStringLiteral("\r\n") + a.LangText.value(111); }),
            both([](const AppState &a) { return LanguageText(a, kTextPttNoDevice, {QStringLiteral("Com3")}); }),
            both([](const AppState &a) {
                return LanguageText(a, kTextTrashOne, {QStringLiteral("2026 12/18 03:00:00  QQ9QQ  image1")});
            }),
            both([](const AppState &a) { return CountDownText(a, 1) + QStringLiteral(" QQ9QQ"); }),
            both([](const AppState &a) { return LanguageText(a, 91, {QStringLiteral("500 MB")}) + QStringLiteral("\r\n"); }),
            {QStringLiteral("  73 de QZ0QZ  "), QStringLiteral("  73 de QZ0QZ  ")},
            {QStringLiteral("/home/op/Talvo"), QStringLiteral("/home/op/Talvo")},
        };
        for (const auto &[english, german] : cases)
            QCOMPARE(TranslateShownText(english, before, now), german);

        // A text wrapped over lines, its value (the data folder) on a line of
        // its own: the new text is wrapped again to the same width.
        const QString folder = QStringLiteral("/home/op/.local/share/Talvo");
        en.app.DataFolder = de.app.DataFolder = folder;
        const QString wrapped = NoSharedServerText(en.app);
        QVERIFY(wrapped.count(QStringLiteral("\r\n")) >= 3);
        const QString shown = TranslateShownText(wrapped, before, now);
        QCOMPARE(QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified(),
                 LanguageText(de.app, 179, {folder}).simplified());
        const QStringList lines = shown.split(QStringLiteral("\r\n"));
        QVERIFY(lines.contains(folder));
        int widest = 0;
        for (const QString &line : wrapped.split(QStringLiteral("\r\n")))
            widest = std::max(widest, int(line.size()));
        for (const QString &line : lines)
            QVERIFY2(line.size() <= widest, qPrintable(line));
    }

    // Every message the operator reads comes from the language table: no
    // function that shows a message (an information box, a status line, a
    // notice, a box that blocks closing) is handed a sentence written in the
    // code. Sentences are literals that hold two words, a dotted word (a file
    // name) among them or not. (This reads the sources for the usual calls;
    // test_shownmessages checks what the windows really show, however built.)
    void messagesComeFromTheLanguageTable()
    {
        // The only literals that pass, each as a whole: the sign-off on the
        // status panel (the same words in every language), and a file name
        // handed to a text as its value.
        const QStringList fixedEnglish = {
            QStringLiteral("  73 de QZ0QZ  "),
            QStringLiteral("Button image.bmp"),
        };
        static const QRegularExpression call(QStringLiteral(
            "\\b(info|message|report|statusNotice|showStatus|showPublishing|showNotice|showTimedBox|showInfoBox|"
            "ShowUniMsgBox|setCloseBlocked|tr)\\s*\\(|\\bmessage\\s*=(?!=)"));
        static const QRegularExpression sentence(QStringLiteral("\\p{L}{2,}[,;:.!?]?\\s+\\p{L}"));
        QStringList found;
        QDirIterator it(QStringLiteral(TALVO_SOURCE_ASSETS "/../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral("/englishtexts.cpp")))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            ++files;
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                // The call's arguments (or the assignment's value): up to the
                // closing parenthesis or the semicolon, strings and comments
                // read as such.
                const bool assignment = !hit.captured(0).endsWith(QLatin1Char('('));
                int depth = assignment ? 0 : 1;
                for (qsizetype i = hit.capturedEnd(); i < text.size(); ++i) {
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('/') && text.mid(i, 2) == QLatin1String("//")) {
                        i = text.indexOf(QLatin1Char('\n'), i);
                        if (i < 0)
                            break;
                    } else if (c == QLatin1Char('\'')) {
                        i = text.indexOf(QLatin1Char('\''), i + (text.at(i + 1) == QLatin1Char('\\') ? 3 : 2));
                    } else if (c == QLatin1Char('"')) {
                        qsizetype end = i + 1;
                        while (end < text.size() && text.at(end) != QLatin1Char('"'))
                            end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
                        const QString literal = text.mid(i + 1, end - i - 1);
                        if (literal.contains(sentence) && !fixedEnglish.contains(literal))
                            found << QStringLiteral("%1:%2: \"%3\"")
                                         .arg(QDir(QStringLiteral(TALVO_SOURCE_ASSETS "/..")).relativeFilePath(path))
                                         .arg(text.left(i).count(QLatin1Char('\n')) + 1)
                                         .arg(literal);
                        i = end;
                    } else if (c == QLatin1Char('(')) {
                        ++depth;
                    } else if (c == QLatin1Char(')')) {
                        if (--depth <= 0 && !assignment)
                            break;
                    } else if (c == QLatin1Char(';') && depth <= 0) {
                        break;
                    }
                }
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void noEnglishFileUsesBuiltInTexts()
    {
        Station st;
        QTemporaryDir empty;
        st.app.ProgramFolder = empty.path();
        st.app.settings.LanguageName = QStringLiteral("Klingon");
        LoadLanguage(st.app);
        QCOMPARE(st.shown.size(), 2);   // the chosen language's, then English's
        verifyEnglish(st.app);
        QCOMPARE(st.app.MenuItems[RxMenu].value(2), QStringLiteral("Rotate>="));
        st.shown.clear();
        st.app.settings.LanguageName = QStringLiteral("English");
        LoadLanguage(st.app);
        QCOMPARE(st.shown.size(), 1);
        verifyEnglish(st.app);
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
