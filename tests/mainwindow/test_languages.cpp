// The main window in each of the eight languages: a language change
// re-captions it, every tab caption fits its tab and every button caption its
// button at the smallest window size; and the help row opens the manual of the
// chosen language, the data folder's copy first.
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/statuspanel.h"
#include "mainwindow/tabstrip.h"
#include "services/appstate.h"
#include "services/language.h"
#include "widgets/unicontrols.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const char *const kLanguages[] = {"English", "Spanish", "German", "French", "Dutch", "Polish", "Japanese", "Russian"};
}

class TestLanguages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsFit_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *l : kLanguages)
            QTest::newRow(l) << QString::fromLatin1(l);
    }

    void captionsFit()
    {
        QFETCH(QString, language);
        QTemporaryDir data;
        AppState state;
        state.DataFolder = data.path();
        QStringList shown;
        state.showInfoBox = [&](const QString &p) { shown << p; };
        state.settings.GuiScale = 1.0f;
        MainWindow w(state);
        w.FormLayout();
        w.show();
        // Another language first, so that the captions checked below are
        // the ones this change put there.
        state.settings.LanguageName = language == QLatin1String("German") ? QStringLiteral("French")
                                                                          : QStringLiteral("German");
        LoadLanguage(state);
        state.settings.LanguageName = language;
        LoadLanguage(state);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(state.settings.LanguageName, language);

        const Panes &p = w.panes();
        QCOMPARE(p.txFrame->transmitButton.cmd->text(), state.LangText.value(3));
        QCOMPARE(p.txFrame->tuneButton.cmd->text(), state.LangText.value(12));
        QCOMPARE(p.txFrame->cqButton.cmd->text(), state.LangText.value(4));
        QCOMPARE(p.txFrame->loadPicButton.cmd->text(), state.LangText.value(2));

        // Laid out in this language, as at start-up: the pages take their
        // captions from the language's texts.
        w.FormLayout();

        // Tabs: each caption, centred on its tab, lies inside the part of the
        // tab the strip shows.
        QString table = language + QStringLiteral(" tabs (caption/tab px):");
        const int strip = w.picTabstrip->width();
        for (int i = 0; i < tabstrip::kTabs; ++i) {
            QLabel *l = w.picTabstrip->lblTab[i];
            QCOMPARE(l->text(), state.LangText.value(69 + i));
            const double caption = QFontMetricsF(l->font()).horizontalAdvance(l->text());
            const double centre = l->x() + l->width() / 2.0;
            const double left = std::max(0, l->x()), right = std::min(strip, l->x() + l->width());
            table += QStringLiteral(" %1/%2").arg(caption, 0, 'f', 0).arg(right - left);
            QVERIFY2(centre - caption / 2 >= left && centre + caption / 2 <= right,
                     qPrintable(QStringLiteral("tab %1 \"%2\": %3 px in %4..%5")
                                    .arg(i + 1).arg(l->text()).arg(caption).arg(left).arg(right)));
        }
        qInfo("%s", qPrintable(table));

        // Buttons on the pages the window lays out itself.
        QMap<QString, QString> widths;
        for (int page = 1; page <= 4; ++page) {
            w.lblTab_Click(page);
            for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
                if (!b->isVisible() || b->text().isEmpty())
                    continue;
                const double caption = QFontMetricsF(b->font()).horizontalAdvance(b->text());
                const QString name = b->objectName().isEmpty() ? b->text() : b->objectName();
                widths.insert(name, QStringLiteral("%1/%2").arg(caption, 0, 'f', 0).arg(b->width()));
                QVERIFY2(caption <= b->width(), qPrintable(QStringLiteral("%1 \"%2\": %3 px in %4")
                                                               .arg(name, b->text())
                                                               .arg(caption)
                                                               .arg(b->width())));
            }
        }
        QString buttons = language + QStringLiteral(" buttons (caption/button px):");
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            buttons += QLatin1Char(' ') + it.key() + QLatin1Char(' ') + it.value();
        qInfo("%s", qPrintable(buttons));
    }

    // Language changes keep a running transmission's stop caption.
    void stopCaptionSurvivesLanguageChange()
    {
        QTemporaryDir data;
        AppState state;
        state.DataFolder = data.path();
        state.showInfoBox = [](const QString &) {};
        MainWindow w(state);
        state.settings.LanguageName = QStringLiteral("English");
        LoadLanguage(state);
        w.panes().txFrame->setButtonCaption(TxFrame::Tx, state.LangText.value(11));
        state.settings.LanguageName = QStringLiteral("German");
        LoadLanguage(state);
        QCOMPARE(w.panes().txFrame->transmitButton.cmd->text(), state.LangText.value(11));
        QCOMPARE(w.panes().txFrame->cqButton.cmd->text(), state.LangText.value(4));
    }

    // A language change while the status panel is up and a notice waits for
    // it: both go over, values and padding kept, the panel as wide as its
    // new text; a red panel stays red.
    void statusFollowsTheLanguage()
    {
        QTemporaryDir data;
        AppState state;
        state.DataFolder = data.path();
        state.showInfoBox = [](const QString &) {};
        MainWindow w(state);
        w.FormLayout();
        w.show();
        LoadLanguage(state);
        StatusPanel *status = w.panes().status;
        QStringList taken;
        connect(status, &StatusPanel::statusShown, this, [&](const QString &t) { taken << t; });
        status->showNotice(QStringLiteral("  ") + LanguageText(state, kTextFileNotRead, {QStringLiteral("a b.jpg")})
                               + QStringLiteral("  "),
                           14, true);
        status->showNoticeWhenFree(QStringLiteral("  ") + state.LangText.value(89) + QStringLiteral("  "), 14, false);
        // With TALVO_SHOTS set, pictures of the window before and after, for looking at them.
        auto shot = [](QWidget *w, const char *name) {
            if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
                w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath(QString::fromLatin1(name)));
        };
        const int englishWidth = status->width();
        shot(&w, "status-before-switch.png");
        state.settings.LanguageName = QStringLiteral("German");
        LoadLanguage(state);
        const QString german = QStringLiteral("  ") + LanguageText(state, kTextFileNotRead, {QStringLiteral("a b.jpg")})
                               + QStringLiteral("  ");
        QCOMPARE(status->lblMsg->text(), german);
        QCOMPARE(taken.last(), german);
        QVERIFY(status->width() != englishWidth);
        QCOMPARE(status->lblMsg->palette().color(QPalette::Window), QColor(255, 0, 0));
        shot(&w, "status-after-switch-to-German.png");
        status->hideStatus();   // the waiting notice comes, in German too
        QCOMPARE(status->lblMsg->text(), QStringLiteral("  ") + state.LangText.value(89) + QStringLiteral("  "));
    }

    // Every manual is readable UTF-8 and has a section for each window.
    void helpFiles_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *l : kLanguages)
            QTest::newRow(l) << QString::fromLatin1(l);
    }

    void helpFiles()
    {
        QFETCH(QString, language);
        AppState state;
        QFile f(state.assetPath(QStringLiteral("Help/Help ") + language + QStringLiteral(".txt")));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        // Under the title, a section heading is a numbered line underlined
        // with "=": one section per window or subject, the same numbers in
        // every language.
        QList<int> sections;
        const QStringList lines = text.split(QLatin1Char('\n'));
        static const QRegularExpression underline(QStringLiteral("^=+\\s*$"));
        static const QRegularExpression heading(QStringLiteral("^(\\d+)\\. \\S"));
        for (int i = 2; i + 1 < lines.size(); ++i) {
            if (!underline.match(lines.at(i + 1)).hasMatch())
                continue;
            const QRegularExpressionMatch m = heading.match(lines.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
            sections << m.captured(1).toInt();
        }
        QList<int> expected;
        for (int n = 1; n <= kHelpSections; ++n)
            expected << n;
        QCOMPARE(sections, expected);
    }

    void helpOpensChosenLanguage()
    {
        QTemporaryDir data;
        AppState state;
        state.DataFolder = data.path();
        MainWindow w(state);
        QStringList opened;
        w.openDocument = [&](const QString &path) { opened << path; return true; };
        state.settings.LanguageName = QStringLiteral("German");
        w.MnuSettingsClick(3);
        // No copy of its own: the installed manual.
        QCOMPARE(opened.value(0), QDir(state.ProgramFolder).filePath(QStringLiteral("Help/Help German.txt")));
        QVERIFY(QFile::exists(opened.value(0)));
        // The data folder's copy comes first.
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("Help")));
        QFile own(data.filePath(QStringLiteral("Help/Help German.txt")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        w.MnuSettingsClick(3);
        QCOMPARE(opened.value(1), own.fileName());
        QVERIFY(!w.helpViewer());
    }

    // A desktop without a program for text files: the manual opens in the
    // program's own read-only window, in the chosen language.
    void helpWithoutLauncher()
    {
        QTemporaryDir data;
        AppState state;
        state.DataFolder = data.path();
        state.settings.LanguageName = QStringLiteral("Japanese");
        LoadLanguage(state);
        MainWindow w(state);
        int asked = 0;
        w.openDocument = [&](const QString &) { ++asked; return false; };
        w.MnuSettingsClick(3);
        QCOMPARE(asked, 1);
        TextViewer *viewer = w.helpViewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->findChild<QPlainTextEdit *>()->isReadOnly());
        QFile manual(w.helpFilePath());
        QVERIFY(manual.open(QIODevice::ReadOnly));
        QCOMPARE(viewer->text(), QString::fromUtf8(manual.readAll()));
        QVERIFY(viewer->windowTitle().endsWith(state.LangText.value(49)));
        // A second Help reuses the one window.
        viewer->close();
        w.MnuSettingsClick(3);
        QCOMPARE(w.helpViewer(), viewer);
        QVERIFY(viewer->isVisible());
    }

private:
    static constexpr int kHelpSections = 15;
};

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
