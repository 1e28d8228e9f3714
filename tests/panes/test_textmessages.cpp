// The Text page's files and font specification: the message history folder,
// the saved-message file and fonts read from other stations.
#include "panes/textmessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QtTest>

using namespace panes;

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// Builds the expected file content: the byte order mark FF FE, then each UTF-16 unit with its low
// byte first. The letter o, U+006F, becomes 6F 00.
QByteArray utf16(const QString &s)
{
    QByteArray b("\xFF\xFE", 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}
void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}
} // namespace

class TestTextMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messageFont_data()
    {
        // A specification is family, points, bold and italic, joined by underscores. A part that
        // is absent or unusable leaves that property of the starting font as it was.
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        // Starting font: Base 9 pt, not bold, italic.
        QTest::newRow("full") << "Arial_20_True_True" << "Arial" << 20 << true << true;
        QTest::newRow("plain") << "Courier New_12_False_False" << "Courier New" << 12 << false << false;
        // "Font" is no size, "12" reads as a true number, "True" as italic.
        QTest::newRow("face with _ shifts") << "My_Font_12_True_False" << "My" << 9 << true << true;
        // Numbers count as truth values: 1 is true and 0 is false.
        QTest::newRow("numbers as truth") << "Arial_14_1_0" << "Arial" << 14 << true << false;
        QTest::newRow("any case") << "Arial_14_TRUE_false" << "Arial" << 14 << true << false;
        // A size out of range is dropped, not clamped: the font stays at 9 points while the other
        // parts still apply.
        QTest::newRow("size too large kept") << "Arial_5000_True_True" << "Arial" << 9 << true << true;
        QTest::newRow("size zero kept") << "Arial_0_True_True" << "Arial" << 9 << true << true;
        QTest::newRow("short") << "Arial" << "Arial" << 9 << false << true;
        QTest::newRow("empty") << "" << "Base" << 9 << false << true;
        QTest::newRow("fraction whole part") << "Arial_12,5_False_True" << "Arial" << 12 << false << true;
    }
    void messageFont()
    {
        QFETCH(QString, spec);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFont base(QStringLiteral("Base"), 9);
        // Italic differs from the default of QFont, so the short and empty rows can tell a kept
        // value from a reset one.
        base.setItalic(true);
        const QFont f = MessageFont(base, spec);
        QCOMPARE(f.family(), family);
        QCOMPARE(f.pointSize(), points);
        QCOMPARE(f.bold(), bold);
        QCOMPARE(f.italic(), italic);
    }

    void faceIsCutAndPlain()
    {
        // The face is 43 characters long and is cut to the first 31, while the parts after it are
        // still split off at their underscores.
        const QString longFace = QString(40, QLatin1Char('A')) + QStringLiteral("<b>");
        const QFont f = MessageFont(QFont(), longFace + QStringLiteral("_12_True_True"));
        QCOMPARE(f.family(), QString(31, QLatin1Char('A')));
        // The opposite direction: it writes the form that MessageFont reads.
        QCOMPARE(MessageFontText(QStringLiteral("Arial"), 11, true, false), QStringLiteral("Arial_11_True_False"));
    }

    void historyKeepsTenNewest()
    {
        QTemporaryDir dir;
        QStringList stamps;
        for (int i = 1; i <= 12; ++i) {
            // The number is padded to two digits, so the stamps run from 20240615154501 to
            // 20240615154512 and sorting by name is sorting by time.
            const QString n = QStringLiteral("202406151545%1 de QQ9QQ.txt").arg(i, 2, 10, QLatin1Char('0'));
            touch(dir.filePath(n));
            stamps << n;
        }
        // These two names carry no stamp, so they must be neither counted nor deleted. Both sort
        // behind the digits and would pass for the newest messages if names were only sorted.
        touch(dir.filePath(QStringLiteral("notes.txt")));
        touch(dir.filePath(QStringLiteral("Zzz.txt")));
        int pumped = 0;
        const QStringList kept = KeepMessageHistory(dir.path(), [&] { ++pumped; });
        QCOMPARE(kept.size(), 10);
        // Newest first: index 11 is the twelfth message and index 2 the third. The two oldest, 0
        // and 1, are deleted.
        QCOMPARE(kept.first(), stamps.at(11));
        QCOMPARE(kept.last(), stamps.at(2));
        QVERIFY(!QFile::exists(dir.filePath(stamps.at(0))));
        QVERIFY(!QFile::exists(dir.filePath(stamps.at(1))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Zzz.txt"))));
        // The callback runs at least once for each of the 14 files in the folder and for each of
        // the 2 deletions.
        QVERIFY(pumped >= 14 + 2);
        QVERIFY(KeepMessageHistory(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void historyRows()
    {
        const QString n = QStringLiteral("20240615154530 de QQ9QQ.txt");
        // The 14 digits are split into date and time, and the .txt ending is dropped.
        QCOMPARE(HistoryRowText(n), QStringLiteral("2024/06/15 15:45:30 de QQ9QQ"));
        QCOMPARE(HistoryCallsign(n), QStringLiteral("QQ9QQ"));
        QVERIFY(IsHistoryName(n));
        // A portable or prefixed callsign is stored with its "/" escaped and
        // read back with it.
        // (The store itself is tested where a text message is received.)
        const struct {
            const char *call, *stored;
        } portable[] = {{"QA1AB/P", "20240615154530 de QA1AB--4P.txt"},
                        {"DL/K1ABC", "20240615154530 de DL--4K1ABC.txt"}};
        // The slash is stored as --4, so QA1AB/P becomes QA1AB--4P in the file name; row text and
        // callsign must both turn it back.
        for (const auto &p : portable) {
            const QString c = QString::fromLatin1(p.call), stored = QString::fromLatin1(p.stored);
            QVERIFY2(IsHistoryName(stored), qPrintable(stored));
            QCOMPARE(HistoryRowText(stored), QStringLiteral("2024/06/15 15:45:30 de ") + c);
            QCOMPARE(HistoryCallsign(stored), c);
        }
        // Refused are a name without a stamp, a stamp of 13 digits, something after .txt, and a
        // callsign that would lead out of the folder.
        for (const char *bad : {"notes.txt", "2024061515453 de QQ9QQ.txt", "20240615154530 de QQ9QQ.txt.bak",
                                "20240615154530 de ../x.txt"})
            QVERIFY2(!IsHistoryName(QString::fromLatin1(bad)), bad);
    }

    void savedMessagesGrowThenAskToReplace()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("SavedMsg"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/SavedMessages.txt");
        touch(folder + QStringLiteral("/other.txt"));

        QCOMPARE(SaveMessage(path, QStringLiteral("one")), SaveOutcome::Saved);
        // A single entry is written without a separator; the next save puts *** between the two.
        QCOMPARE(fileBytes(path), utf16(QStringLiteral("one")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/other.txt")));
        QCOMPARE(SaveMessage(path, QStringLiteral("two")), SaveOutcome::Saved);
        QCOMPARE(fileBytes(path), utf16(QStringLiteral("one***two")));
        // Fills the file up to its limit of ten entries.
        for (int i = 3; i <= 10; ++i)
            QCOMPARE(SaveMessage(path, QStringLiteral("m%1").arg(i)), SaveOutcome::Saved);
        QCOMPARE(ReadSavedMessages(path).size(), 10);

        // A full file must stay byte for byte as it was, because the user still has to choose
        // which entry to replace.
        const QByteArray before = fileBytes(path);
        QCOMPARE(SaveMessage(path, QStringLiteral("eleven")), SaveOutcome::Full);
        QCOMPARE(fileBytes(path), before);
        // The index counts from 0, so 3 replaces the fourth entry, m4.
        QCOMPARE(ReplaceSavedMessage(path, 3, QStringLiteral("new four")), SaveOutcome::Saved);
        const QStringList entries = ReadSavedMessages(path);
        QCOMPARE(entries.size(), 10);
        QCOMPARE(entries.at(3), QStringLiteral("new four"));
        QCOMPARE(entries.at(0), QStringLiteral("one"));
        QVERIFY(fileBytes(path).startsWith("\xFF\xFE"));
        // The rewritten file has its byte order mark once, not a second time in front of the text.
        QVERIFY(!fileBytes(path).mid(2).startsWith("\xFF\xFE"));
        // After a replacement the file ends with a separator, yet it still reads as ten entries,
        // so the empty rest behind it does not count. The mid(2) drops the mark that utf16 puts in
        // front.
        QVERIFY(fileBytes(path).endsWith(utf16(QStringLiteral("***")).mid(2)));
        // Still full after a replacement.
        QCOMPARE(SaveMessage(path, QStringLiteral("twelve")), SaveOutcome::Full);
    }

    void savedMessagesEdgeCases()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SavedMsg/SavedMessages.txt"));
        QVERIFY(ReadSavedMessages(path).isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(SaveMessage(path, QString()), SaveOutcome::NothingToSave);
        // The separator inside a message would make it read back as two entries, so it is refused
        // before a file is created.
        QCOMPARE(SaveMessage(path, QStringLiteral("a***b")), SaveOutcome::Refused);
        QVERIFY(!QFile::exists(path));
        // The first real save also creates the missing SavedMsg folder, and a line break inside a
        // message is kept.
        QCOMPARE(SaveMessage(path, QStringLiteral("see readme.txt\nline two")), SaveOutcome::Saved);
        QCOMPARE(ReadSavedMessages(path), QStringList{QStringLiteral("see readme.txt\nline two")});
    }
};

QTEST_GUILESS_MAIN(TestTextMessages)
#include "test_textmessages.moc"
