// The settings window in each of the eight languages at GuiScale 1.0 and 1.5:
// no caption is clipped by its control or wrapped where it was meant as one
// line, and no caption's text lies over another's. A change from one language
// to another leaves no text of the first on the open windows.
#include "captions.h"
#include "mainwindow/mainlayout.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/windowhelpers.h"
#include "settings/setupwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Host : SetupHost {
    QWidget main;
    QWidget *hostWindow() override { return &main; }
    Modem *modem() override { return nullptr; }
    UniMsgBox *infoBox() override { return nullptr; }
    QStringList soundInputs() override { return {QStringLiteral("Microphone")}; }
    QStringList soundOutputs() override { return {QStringLiteral("Speakers")}; }
    QStringList frequencyEntries() override { return {}; }
    void setFrequencyEntries(const QStringList &, int) override {}
    void setModemMode(const QString &) override {}
    void chooseFrequency(const QString &) override {}
    void showIndicators(bool, bool) override {}
    void enableTransmitButtons() override {}
    void setMainButtonCaptions(const QString &, const QString &) override {}
    void applyMainTheme() override {}
    void formLayout() override {}
    void loadLastRx() override {}
    void listOnAir() override {}
    void refreshAfterSetup() override {}
    void setCloseBlocked(bool) override {}
    void showIncompleteSettingsBox() override {}
    void startTuneTone() override {}
    void stopTuneTone() override {}
};

} // namespace

class TestSetupCaptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsFitAndStandApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<float>("scale");
        for (const float scale : {1.0f, 1.5f})
            for (const char *l : captions::kLanguages)
                QTest::addRow("%s %.1f", l, double(scale)) << QString::fromLatin1(l) << scale;
    }

    void captionsFitAndStandApart()
    {
        QFETCH(QString, language);
        QFETCH(float, scale);
        QTemporaryDir data;
        AppState app;
        app.DataFolder = data.path();
        app.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        QStringList shown;
        app.showInfoBox = [&](const QString &p) { shown << p; };
        app.settings.GuiScale = scale;
        app.settings.RxArchiveLimit = QStringLiteral("100");
        app.settings.LanguageName = language;
        LoadLanguage(app);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));

        Host host;
        const mainlayout::Layout main = mainlayout::compute(scale, QStringLiteral("Right"));
        host.main.resize(main.W, main.H);
        host.main.show();
        auto *w = new frmSetup(app, host, SetupDialogs());
        w->Form_Load();
        QVERIFY(QTest::qWaitForWindowExposed(&host.main, 20000));

        const QStringList faults = captions::captionFaults(w);
        if (qEnvironmentVariableIsSet("TALVO_SHOTS")) // a picture of it, named setup-<language>-<scale>.png
            w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS"))
                               .filePath(QStringLiteral("setup-%1-%2.png").arg(language).arg(double(scale), 0, 'f', 1)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        delete w;
    }

    // One wording of the language before may stand for texts that the
    // language now words apart: a caption marked with its number gets its
    // own text; an unmarked one is not guessed at. A mark that no longer
    // fits the caption's text gives way to the text.
    void recaptionByNumber()
    {
        QStringList before(50), now(50);
        before[1] = before[46] = QStringLiteral("Settings");
        now[1] = QStringLiteral("Setup");
        now[46] = QStringLiteral("Einstellungen");
        before[5] = QStringLiteral(" On air ");
        now[5] = QStringLiteral(" QRV ");
        QWidget top;
        auto *button = new QPushButton(QStringLiteral("Settings"), &top);
        auto *menu = new QLabel(QStringLiteral("Settings"), &top);
        auto *unmarked = new QLabel(QStringLiteral("Settings"), &top);
        auto *stale = new QLabel(QStringLiteral("On air"), &top);
        // blanks a window put around a text, and a count after a marked one
        auto *padded = new QLabel(QStringLiteral("   On air  "), &top);
        auto *counted = new QPushButton(QStringLiteral("Settings (7)"), &top);
        MarkLanguageCaption(button, 1);
        MarkLanguageCaption(menu, 46);
        MarkLanguageCaption(stale, 46);
        MarkLanguageCaption(counted, 46);
        top.show();
        QCOMPARE(RecaptionOpenWindows(before, now), 5);
        QCOMPARE(padded->text(), QStringLiteral("   QRV  "));
        QCOMPARE(counted->text(), QStringLiteral("Einstellungen (7)"));
        QCOMPARE(button->text(), QStringLiteral("Setup"));
        QCOMPARE(menu->text(), QStringLiteral("Einstellungen"));
        QCOMPARE(unmarked->text(), QStringLiteral("Settings"));
        QCOMPARE(stale->text(), QStringLiteral("QRV"));   // shown trimmed, stays trimmed
    }

    // Japanese, then English: nothing of the Japanese texts stays on the open
    // windows (the settings window and one standing in for the main window).
    void languageChangeLeavesNoOldText()
    {
        QTemporaryDir data;
        AppState app;
        app.DataFolder = data.path();
        app.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        app.showInfoBox = [](const QString &) {};
        app.settings.LanguageName = QStringLiteral("Japanese");
        LoadLanguage(app);
        const QStringList japanese = app.LangText;
        Host host;
        host.main.resize(995, 600);
        auto *notice = new QLabel(app.LangText.value(97), &host.main); // "No image selected"
        auto *tune = new QPushButton(app.LangText.value(12), &host.main);
        host.main.show();
        auto *w = new frmSetup(app, host, SetupDialogs());
        w->Form_Load();
        const int english = w->cboLanguage->findText(QStringLiteral("English"));
        w->cboLanguage->setCurrentIndex(english);
        w->cboLanguage_Click(english);
        QCOMPARE(notice->text(), QStringLiteral("No image selected"));
        QCOMPARE(tune->text(), QStringLiteral("Tune"));
        QStringList left;
        for (QWidget *c : host.main.findChildren<QWidget *>()) {
            QString t;
            if (auto *l = qobject_cast<QLabel *>(c))
                t = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(c))
                t = b->text();
            for (const QString &j : japanese) // the texts in Japanese script
                if (!t.isEmpty() && j.trimmed().size() > 1
                    && std::any_of(j.cbegin(), j.cend(), [](QChar c) { return c.unicode() > 0x2FF; })
                    && t.contains(j.trimmed()))
                    left << c->objectName() + QStringLiteral(" \"") + t + u'"';
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
        delete w;
    }
};

QTEST_MAIN(TestSetupCaptions)
#include "test_setupcaptions.moc"
