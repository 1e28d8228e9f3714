// Talvo.cfg: exact written forms, read rules, normalisations, protected lines.
#include "mainwindow/secretstore.h"
#include "mainwindow/settingsfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace settingsfile;

namespace {

// Makes German the C library's locale (a decimal comma): the system's own,
// else the one the test run's set-up (scripts/test-env.sh) built under
// $TMPDIR/talvo-test-env/locale. Says why not when neither works.
QString useGermanLocale()
{
    // A null result leaves the locale in force as it was, so the second attempt below starts from
    // the same state as the first.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        const QString dir = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")) + QStringLiteral("/talvo-test-env/locale");
        // The C library looks at LOCPATH when a locale is set, so it has to be in the environment
        // before the second setlocale. It stays there until useCLocale takes it out.
        qputenv("LOCPATH", QFile::encodeName(dir));
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return QStringLiteral("de_DE.UTF-8 is neither installed nor in %1: run the tests with "
                                  "scripts/talvo.sh test, whose set-up makes it").arg(dir);
    }
    // A locale of the right name that still wrote a decimal point would let the German row pass
    // without proving anything. The QByteArray makes this a comparison of contents, not of
    // pointers.
    if (std::localeconv()->decimal_point != QByteArray(","))
        return QStringLiteral("de_DE.UTF-8 was set but has no decimal comma");
    // An empty text means success; callers treat anything else as the reason to fail.
    return {};
}

// Undoes both things useGermanLocale may have changed, and does no harm when that was not called,
// as in the C row.
void useCLocale()
{
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

    static QStringList linesOf(const QByteArray &bytes)
    {
        // One byte becomes one character, so high bytes such as that of Ä survive the split and
        // the indexes stay those of the file's lines.
        QStringList l = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
        if (l.last().isEmpty())
            l.removeLast();
        return l;
    }
    // Reads the lines into a new record, so whatever the lines do not set shows the record's own
    // defaults. The text goes through Latin-1, so lines passed here must not hold characters above
    // U+00FF.
    static SettingsRecord loaded(const QStringList &lines, SecretStore *s = nullptr)
    {
        SettingsRecord r;
        load((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1(), r, s);
        return r;
    }
    static QStringList sixtyLines()
    {
        QStringList l;
        for (int i = 0; i < kLineCount; ++i)
            l << QString();
        return l;
    }

private Q_SLOTS:
    void writtenFormsUnderLocales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("de_DE") << "de_DE";
    }
    void writtenFormsUnderLocales()
    {
        QFETCH(QString, locale);
        // The guard also runs when QFAIL or a failed QCOMPARE returns early, so the German locale
        // cannot leak into the tests that follow.
        const auto restore = qScopeGuard([] {
            QLocale::setDefault(QLocale::c());
            useCLocale();
        });
        // Qt's default locale and the C library's are separate settings. Both are switched, so a
        // number formatted or parsed through either one would show a comma here.
        QLocale::setDefault(QLocale(locale));
        if (locale != QLatin1String("C")) {
            const QString why = useGermanLocale();
            if (!why.isEmpty())
                QFAIL(qPrintable(why));
        }
        QTemporaryDir dir;
        SecretStore secrets(dir.path());
        SettingsRecord r;
        // Loading no bytes first puts the record through the reader before single members are
        // changed.
        load({}, r, &secrets);
        r.TxModLevel = 75;
        r.BackgroundColor = 12632256;
        r.DigiSitesUploadOn = 1;
        r.CwIdOn = true;
        r.GuiScale = 1.5f;
        r.TxServerPassword = QStringLiteral("pa55word");
        r.Setting34 = 2.25f;
        r.WindowLeft = 1500;
        r.SoundInDevice = -1;
        r.LanguageName = QStringLiteral("English");
        r.OwnCallsign = QStringLiteral("QZ1ÄB");
        r.Latitude = QStringLiteral("52.5");
        const QByteArray bytes = toBytes(r, &secrets);
        const QStringList l = linesOf(bytes);
        QCOMPARE(l.size(), 60);
        // The form belongs to the line, not to the type: TxModLevel and DigiSitesUploadOn are both
        // 16-bit integers, yet one is written " 75 " with blanks and the other "1" without. The
        // floats differ likewise, " 2.25 " against "1.5".
        QCOMPARE(l[11], QStringLiteral(" 75 "));
        QCOMPARE(l[14], QStringLiteral(" 12632256 "));
        QCOMPARE(l[17], QStringLiteral("1"));
        QCOMPARE(l[18], QStringLiteral(" 1500 "));
        QCOMPARE(l[24], QStringLiteral("1.5"));
        QCOMPARE(l[26], QStringLiteral("True"));
        QCOMPARE(l[33], QStringLiteral(" 2.25 "));
        QCOMPARE(l[41], QStringLiteral("-1"));
        // The protected text itself is not compared, only that something is there and the password
        // is not readable in it. That it can be opened again is shown by the load below with the
        // same store.
        QVERIFY(!l[4].isEmpty());
        QVERIFY(!l[4].contains(QStringLiteral("pa55word")));

        SettingsRecord back;
        load(bytes, back, &secrets);
        QCOMPARE(back.TxModLevel, qint16(75));
        QCOMPARE(back.BackgroundColor, 12632256);
        QCOMPARE(back.DigiSitesUploadOn, qint16(1));
        QCOMPARE(back.GuiScale, 1.5f);
        QCOMPARE(back.CwIdOn, true);
        QCOMPARE(back.Setting34, 2.25f);
        QCOMPARE(back.SoundInDevice, qint16(-1));
        QCOMPARE(back.TxServerPassword, QStringLiteral("pa55word"));
        // A full file reads and writes back byte for byte.
        QCOMPARE(toBytes(back, &secrets), bytes);
    }

    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        SecretStore secrets(dir.path());
        SettingsRecord r;
        // The folder exists but the file does not, and loadFile must leave a usable record all the
        // same.
        loadFile(dir.filePath(QStringLiteral("Talvo.cfg")), r, &secrets);
        QCOMPARE(r.GuiScale, 1.0f);
        QVERIFY(r.ShowHelpMessages);
        QCOMPARE(r.CQTextEffect, qint16(1));
        QCOMPARE(r.SelectedCQSlot, qint16(1));
        QCOMPARE(r.Selected73Slot, qint16(1));
        QCOMPARE(r.VoiceSettings, QStringLiteral("voice_1_1_0_100"));
        QCOMPARE(r.SpeechOn, qint16(1));
        QCOMPARE(r.GreetingOn, qint16(1));
        QCOMPARE(r.VoiceIndex, qint16(0));
        QCOMPARE(r.SpeechVolume, qint16(100));
        QCOMPARE(r.TxTextFont, QStringLiteral("Arial_20_True_True"));
        QCOMPARE(r.RxArchiveLimit, QStringLiteral("100mb"));
        // The same colour as 12632256 in the other tests: 192 * 65536 + 192 * 256 + 192.
        QCOMPARE(r.BackgroundColor, 0xC0C0C0);
        QCOMPARE(r.LanguageName, QString());
        QVERIFY(!r.UseSenderFont);
        // A new station sends at half level on the system's default devices.
        QCOMPARE(r.TxModLevel, qint16(50));
        QCOMPARE(r.SoundInDevice, qint16(-1));
        QCOMPARE(r.SoundOutDevice, qint16(-1));
        QCOMPARE(soundDeviceText(r), QStringLiteral("-1"));

        const QString path = dir.filePath(QStringLiteral("Talvo.cfg"));
        QVERIFY(saveFile(path, r, &secrets));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList l = linesOf(f.readAll());
        QCOMPARE(l.size(), 60);
        QCOMPARE(l[56], QStringLiteral("voice_1_1_0_100"));
        // The member holds four parts, "Arial_20_True_True", but the written line has six, so this
        // line is not a plain copy of TxTextFont.
        QCOMPARE(l[44], QStringLiteral("Arial_20_True_True_65535_-2147483630"));
        QCOMPARE(l[11], QStringLiteral(" 50 "));
        QCOMPARE(l[41], QStringLiteral("-1"));
        QCOMPARE(l[42], QStringLiteral("-1"));
        // Neither the group nor others may read the file, which also holds the login lines.
        QCOMPARE(int(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
    }

    void readRules_data()
    {
        // The line column counts from 1. Each row fills that one line, leaves the other 59 empty,
        // and compares one member as text.
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("order above 1") << 21 << "2" << "OnAirOrder" << "0";
        // A value out of range falls back to a fixed value and is not cut to the nearest limit: a
        // scale of 2.5 becomes 1 while 1.7 is kept, and an order of 2 becomes 0.
        QTest::newRow("scale 0.5") << 25 << "0.5" << "GuiScale" << "1";
        QTest::newRow("scale 2.5") << 25 << "2.5" << "GuiScale" << "1";
        QTest::newRow("scale comma") << 25 << "1,5" << "GuiScale" << "1";
        QTest::newRow("scale 1.7") << 25 << "1.7" << "GuiScale" << "1.7";
        QTest::newRow("number leading part") << 12 << "  42abc" << "TxModLevel" << "42";
        // 42.5 lies exactly between two integers and goes to the even one, 42, where ordinary
        // rounding would give 43.
        QTest::newRow("number halves to even") << 12 << "42.5" << "TxModLevel" << "42";
        QTest::newRow("number none") << 12 << "abc" << "TxModLevel" << "0";
        QTest::newRow("level 0 kept") << 12 << " 0 " << "TxModLevel" << "0";
        // A float ends near 3.4028e38. This row is 1e39 and the next -3.5e38, both too large and
        // read as 0; the third, 3.4e38, still fits and is kept.
        QTest::newRow("left beyond a float") << 19 << "1" + QString(39, u'0') << "WindowLeft" << "0";
        QTest::newRow("top beyond a float") << 20 << "-35" + QString(37, u'0') << "WindowTop" << "0";
        QTest::newRow("left at the float's end") << 19 << " 34" + QString(37, u'0') + " " << "WindowLeft" << "3.4e+38";
        QTest::newRow("empty 56") << 56 << "" << "UseSenderFont" << "true";
        QTest::newRow("56 false") << 56 << "false" << "UseSenderFont" << "false";
        QTest::newRow("limit with unit") << 37 << "250 MB" << "RxArchiveLimit" << "250";
        QTest::newRow("limit up to a lone CR") << 37 << "250\rMB" << "RxArchiveLimit" << "250";
        QTest::newRow("limit zero") << 37 << "0" << "RxArchiveLimit" << "100mb";
        QTest::newRow("limit 300") << 37 << "300" << "RxArchiveLimit" << "300";
        QTest::newRow("empty language") << 26 << "" << "LanguageName" << "English";
        QTest::newRow("setting14 above 3") << 14 << "4" << "Setting14" << "0";
        QTest::newRow("background 0") << 15 << "0" << "BackgroundColor" << "12632256";
        QTest::newRow("slot outside") << 58 << "17" << "SelectedCQSlot" << "1";
        QTest::newRow("bool word any case") << 27 << "tRUE" << "CwIdOn" << "true";
        QTest::newRow("bool number") << 27 << "-1" << "CwIdOn" << "true";
        // Text that is no integer leaves the member as it was, here the 0 of a new record. The
        // next row shows that "1,000" is refused whole, being read neither as 1 nor as 1000.
        QTest::newRow("integer junk keeps") << 18 << "x" << "DigiSitesUploadOn" << "0";
        QTest::newRow("integer group separator") << 18 << "1,000" << "DigiSitesUploadOn" << "0";
        // The sequence "--1" stands for the decimal point: "52", "--1", "50" gives 52.50.
        QTest::newRow("latitude unescaped") << 40 << "52--150" << "Latitude" << "52.50";
        QTest::newRow("effect missing") << 60 << "-1" << "CQTextEffect" << "1";
        // The parts after "voice" are SpeechOn, GreetingOn, VoiceIndex and SpeechVolume, so the 40
        // is the volume. In the next row the unreadable second part gives 0, not the default 1.
        QTest::newRow("voice fields") << 57 << "voice_0_0_3_40" << "SpeechVolume" << "40";
        QTest::newRow("voice bad field") << 57 << "voice_0_x" << "GreetingOn" << "0";
    }
    void readRules()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QStringList l = sixtyLines();
        l[line - 1] = text;
        const SettingsRecord r = loaded(l);
        // Turning the members into text lets one string column serve all types. The window
        // positions use two digits because a float holds 3.4e38 only approximately.
        const QHash<QString, QString> values = {
            {"OnAirOrder", QString::number(r.OnAirOrder)},
            {"GuiScale", QString::number(double(r.GuiScale))},
            {"TxModLevel", QString::number(r.TxModLevel)},
            {"WindowLeft", QString::number(double(r.WindowLeft), 'g', 2)},
            {"WindowTop", QString::number(double(r.WindowTop), 'g', 2)},
            {"UseSenderFont", r.UseSenderFont ? "true" : "false"},
            {"RxArchiveLimit", r.RxArchiveLimit},
            {"LanguageName", r.LanguageName},
            {"Setting14", QString::number(r.Setting14)},
            {"BackgroundColor", QString::number(r.BackgroundColor)},
            {"SelectedCQSlot", QString::number(r.SelectedCQSlot)},
            {"CwIdOn", r.CwIdOn ? "true" : "false"},
            {"DigiSitesUploadOn", QString::number(r.DigiSitesUploadOn)},
            {"Latitude", r.Latitude},
            {"CQTextEffect", QString::number(r.CQTextEffect)},
            {"SpeechVolume", QString::number(r.SpeechVolume)},
            {"GreetingOn", QString::number(r.GreetingOn)},
        };
        // value() gives an empty string for an unknown key, so a misspelt field name in a row is
        // caught here instead of as a puzzling mismatch.
        QVERIFY(values.contains(field));
        QCOMPARE(values.value(field), expected);
    }

    void shortAndLongFiles()
    {
        QStringList l = sixtyLines();
        l[0] = QStringLiteral("QZ1AB");
        l[25] = QStringLiteral("German");
        l[26] = QStringLiteral("True");
        l[55] = QString(); // empty line 56 present: True
        // 26 lines: lines 27..60 keep their values before reading.
        const SettingsRecord shortFile = loaded(l.mid(0, 26));
        QCOMPARE(shortFile.OwnCallsign, QStringLiteral("QZ1AB"));
        QCOMPARE(shortFile.LanguageName, QStringLiteral("German"));
        QVERIFY(!shortFile.CwIdOn);
        QVERIFY(!shortFile.UseSenderFont);
        QCOMPARE(shortFile.VoiceSettings, QStringLiteral("voice_1_1_0_100"));
        // 70 lines read like their first 60.
        QStringList longer = l;
        for (int i = 0; i < 10; ++i)
            longer << QStringLiteral("junk");
        const SettingsRecord longFile = loaded(longer);
        QVERIFY(longFile.CwIdOn);
        QVERIFY(longFile.UseSenderFont);
        // Comparing the written bytes compares all saved members at once.
        QCOMPARE(toBytes(longFile, nullptr), toBytes(loaded(l), nullptr));
    }

    void namesOutsideWindows1252()
    {
        // Every value fits: Windows-1252 bytes, no mark.
        SettingsRecord r;
        // The u with two dots is U+00FC and has the single byte FC in Windows-1252.
        r.OperatorName = QStringLiteral("J\u00FCrgen");
        QByteArray bytes = toBytes(r, nullptr);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("J\xFCrgen\r\n"));
        // One value outside it: the whole file as UTF-8 behind a mark, and read back whole.
        r.OperatorName = QStringLiteral("\u0410\u043D\u043D\u0430 \u0141ucja \u82B1\u5B50");
        // The degree sign fits Windows-1252 but takes two bytes in UTF-8. It shows that the
        // encoding changes for the whole file, not just for the line that needs it.
        r.Latitude = QStringLiteral("52.1\u00B0");
        bytes = toBytes(r, nullptr);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        SettingsRecord back;
        load(bytes, back, nullptr);
        QCOMPARE(back.OperatorName, r.OperatorName);
        QCOMPARE(back.Latitude, r.Latitude);
        // An old file with a high byte still reads as Windows-1252.
        QStringList l = sixtyLines();
        // Without a mark at the start, the byte E9 is taken as Windows-1252.
        l[6] = QStringLiteral("Ren\u00E9");
        QCOMPARE(loaded(l).OperatorName, QStringLiteral("Ren\u00E9"));
    }

    // Only the file's own first bytes are a byte-order mark: values that
    // begin with U+FEFF (the first line's, the passwords) keep it through
    // saves and loads. Reading took it for a second mark and dropped it, so
    // a password of just that character was empty after two saves.
    void valuesBeginningWithFeff()
    {
        QTemporaryDir dir;
        SecretStore secrets(dir.path());
        const QString feff(QChar(0xFEFF));
        SettingsRecord r;
        // This is the file's first line, so its U+FEFF comes directly after the file's own mark:
        // the same three bytes stand there twice, and only the first three may be dropped.
        r.OwnCallsign = feff + QStringLiteral("QZ1AB");
        r.OperatorName = feff + feff;
        r.TxServerPassword = feff;
        r.DigiSitesPassword = feff + QStringLiteral("pw");
        const QString path = dir.filePath(QStringLiteral("Talvo.cfg"));
        // The first pass saves the original values and the second what the first one read back, so
        // a loss at either step shows.
        SettingsRecord back = r;
        for (int save = 1; save <= 2; ++save) {
            QVERIFY(saveFile(path, back, &secrets));
            // A new record keeps values of the previous pass from hiding a line that was not read.
            back = SettingsRecord();
            loadFile(path, back, &secrets);
            QCOMPARE(back.OwnCallsign, r.OwnCallsign);
            QCOMPARE(back.OperatorName, r.OperatorName);
            QCOMPARE(back.TxServerPassword, r.TxServerPassword);
            QCOMPARE(back.DigiSitesPassword, r.DigiSitesPassword);
        }
    }

    void protectedLines()
    {
        QTemporaryDir dir;
        SecretStore secrets(dir.path());
        QStringList l = sixtyLines();
        l[4] = QStringLiteral("plainOld");     // written by an older program
        l[9] = QStringLiteral("c2VjcmV0");      // Base64 of nothing of ours
        const SettingsRecord r = loaded(l, &secrets);
        // What the store cannot open is taken as the password itself, which lets a file with plain
        // lines load. The next save protects it, as the checks below show.
        QCOMPARE(r.TxServerPassword, QStringLiteral("plainOld"));
        QCOMPARE(r.DigiSitesPassword, QStringLiteral("c2VjcmV0"));
        const QStringList written = linesOf(toBytes(r, &secrets));
        QVERIFY(written[4] != QStringLiteral("plainOld"));
        QVERIFY(written[9] != QStringLiteral("c2VjcmV0"));
        QFile key(secrets.keyFilePath());
        QVERIFY(key.exists());
        QCOMPARE(int(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        const SettingsRecord back = loaded(written, &secrets);
        QCOMPARE(back.TxServerPassword, QStringLiteral("plainOld"));
        QCOMPARE(back.DigiSitesPassword, QStringLiteral("c2VjcmV0"));
        // Another user's key cannot open the line: it is then taken as it stands.
        QTemporaryDir other;
        SecretStore otherSecrets(other.path());
        // Protecting any value gives the second store a key of its own before it meets a line made
        // with the first key.
        otherSecrets.protect(QStringLiteral("x"));
        const SettingsRecord foreign = loaded(written, &otherSecrets);
        QCOMPARE(foreign.TxServerPassword, written[4]);
        // ... and written back as it was, so that its own key can open it again.
        QCOMPARE(linesOf(toBytes(foreign, &otherSecrets))[4], written[4]);
        QCOMPARE(secrets.keySource(), QStringLiteral("file")); // no secret service here
    }

    void derivedValues()
    {
        SettingsRecord r;
        // Two defaults give the single "-1"; otherwise the text is input, comma, output, as in
        // "1,2".
        r.SoundInDevice = -1;
        r.SoundOutDevice = -1;
        QCOMPARE(soundDeviceText(r), QStringLiteral("-1"));
        r.SoundInDevice = 1;
        r.SoundOutDevice = 2;
        QCOMPARE(soundDeviceText(r), QStringLiteral("1,2"));

        r.ShowFrequency = true;
        r.CurrentFrequency = QStringLiteral("7.171");
        DialSetting d = dialSetting(r);
        // The text is in MHz: 7.171 becomes 7171000 Hz. The sideband follows the band as is usual
        // in amateur radio, lower on 7 MHz and upper on 14 MHz.
        QVERIFY(d.valid && d.lowerSideband);
        QCOMPARE(d.rfFrequencyHz, qint64(7171000));
        QCOMPARE(d.label, QStringLiteral("Frequency"));
        r.CurrentFrequency = QStringLiteral("14.230");
        d = dialSetting(r);
        QVERIFY(d.valid && !d.lowerSideband);
        QCOMPARE(d.rfFrequencyHz, qint64(14230000));
        r.CurrentFrequency = QStringLiteral("abc");
        QVERIFY(!dialSetting(r).valid);
        r.ShowFrequency = false;
        // The label depends on ShowFrequency alone; the frequency is still the unreadable "abc".
        QCOMPARE(dialSetting(r).label, QStringLiteral("Tone"));

        // Positions count 15 units to the pixel. The screen is 1920 * 15 = 28800 units wide, so
        // 28815 is one pixel beyond its right edge, and -30 is two pixels above the top. Both go
        // to 0.
        r.WindowLeft = 1920 * 15 + 15;
        r.WindowTop = -30;
        clampWindowPosition(r, QSize(1920, 1080), 15, 15);
        QCOMPARE(r.WindowLeft, 0.0f);
        QCOMPARE(r.WindowTop, 0.0f);
        // 1500 and 900 units are pixel 100 and 60, well inside the screen, and must stay
        // untouched.
        r.WindowLeft = 1500;
        r.WindowTop = 900;
        clampWindowPosition(r, QSize(1920, 1080), 15, 15);
        QCOMPARE(r.WindowLeft, 1500.0f);
        QCOMPARE(r.WindowTop, 900.0f);
    }
};

// Runs without a GUI application and so needs no display; tests in this class must not create
// widgets.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
