// Storing, archiving and confirming a received item.
#include "panes/textmessages.h"
#include "services/appstate.h"
#include "services/flowwait.h"
#include "services/itemhistory.h"
#include "stationlink/reception.h"
#include "services/rxarchive.h"
#include "stationlink/textitem.h"
#include "linktest.h"

#include <QtTest>

using namespace stationlink;

namespace {
// QFile::remove has a static and a member overload, so this plain function gives
// ArchiveReceivedItem one unambiguous callable to delete with.
bool removeFile(const QString &p) { return QFile::remove(p); }
// The fixed sender behind the expected names and trailers. Its time 15:45:30 appears as
// 20240615154530 in file names but as 3:45 pm in a trailer, which drops the seconds.
ReceptionInfo info()
{
    return {QStringLiteral("QQ9QQ"), QStringLiteral("Jan Doe"), QStringLiteral("S/N=12dB"),
            QDateTime(QDate(2024, 6, 15), QTime(15, 45, 30))};
}
} // namespace

// Each test builds its own temporary folders and AppState, puts a file where the link would leave
// it, runs one step and checks the files left on disk. Steps that return a pending result are run
// to their end with flow::WaitFor, so the checks after them see the finished state. Publishing is
// different: it reports through a callback, and that test polls until the callback has run.
class TestReception : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fields are joined by "_", so characters that would break a name are escaped as "--" and one
    // digit: "." gives --1, "/" gives --4, a space gives --5 and "=" gives --6. The digit is
    // followed directly by the rest of the text, so 14.230 becomes 14--1230, that is 14, --1, 230.
    void archiveName()
    {
        ArchiveNameFields f{QStringLiteral("20240615154530"), QStringLiteral("QQ9QQ"), QStringLiteral("Jan Doe"),
                            QStringLiteral("14.230"), QStringLiteral("S/N=12dB"), QStringLiteral("jpg")};
        QCOMPARE(ArchiveFileName(f), QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg"));
        // The kind is used as the extension as it stands, even when it is a number and not a
        // picture type.
        f.kind = QStringLiteral("404");
        QVERIFY(ArchiveFileName(f).endsWith(QStringLiteral("_.404")));
    }

    // The limit is typed as megabytes of 1048576 bytes and may be a fraction: 0.5 gives 524288.
    // Text that yields no positive number falls back to the default, so an empty or mistyped
    // setting can't make the archive prune itself to nothing.
    void archiveLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("50 MB") << "50" << qint64(50) * 1048576;
        QTest::newRow("fraction") << "0.5" << qint64(524288);
        QTest::newRow("empty") << "" << kDefaultArchiveLimit;
        QTest::newRow("zero") << "0" << kDefaultArchiveLimit;
        QTest::newRow("not a number") << "lots" << kDefaultArchiveLimit;
        QTest::newRow("negative") << "-5" << kDefaultArchiveLimit;
    }
    void archiveLimit()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(ArchiveLimitBytes(text), bytes);
    }

    void pruneRemovesOnlyArchiveFilesOldestFirst()
    {
        QTemporaryDir dir;
        const QString a = dir.path();
        // An archive file is recognised by its name alone, and the leading timestamp also gives
        // its age. The four files here and the one in the subfolder hold 100 bytes each, which
        // makes the 500 below.
        QVERIFY(writeBytes(a + "/20240101000000_A_x_1_S_.jpg", QByteArray(100, 'a')));
        QVERIFY(writeBytes(a + "/20240102000000_B_x_1_S_.jpg", QByteArray(100, 'b')));
        QVERIFY(writeBytes(a + "/20240103000000_C_x_1_S_.jpg", QByteArray(100, 'c')));
        QVERIFY(writeBytes(a + "/notes.txt", QByteArray(100, 'n')));
        QVERIFY(writeBytes(a + "/sub/20230101000000_Z_.jpg", QByteArray(100, 'z')));  // counts, never removed
        QStringList removed;
        // The remover is passed in, so the test can record the order of deletions and still delete
        // the files for real.
        auto remove = [&](const QString &p) {
            removed << QFileInfo(p).fileName();
            return QFile::remove(p);
        };
        QCOMPARE(FolderSize(a), qint64(500));
        QCOMPARE(PruneArchive(a, 500, remove), 0);  // exactly at the limit
        QCOMPARE(PruneArchive(a, 350, remove), 2);  // 500 -> 400 -> 300 < 350
        QCOMPARE(removed, (QStringList{"20240101000000_A_x_1_S_.jpg", "20240102000000_B_x_1_S_.jpg"}));
        // Only the third picture is left to remove. The folder then still holds 200 bytes, over
        // the limit of 10, and pruning ends there because the text file and the subfolder are out
        // of its reach.
        QCOMPARE(PruneArchive(a, 10, remove), 1);   // everything it may touch goes
        QVERIFY(QFile::exists(a + "/notes.txt"));
        QVERIFY(QFile::exists(a + "/sub/20230101000000_Z_.jpg"));
        QVERIFY(IsArchiveName(QStringLiteral("20240615154530_QQ9QQ_.jpg")));
        // Thirteen digits instead of fourteen are not a timestamp. The next check shows that the
        // digits must stand at the very start of the name.
        QVERIFY(!IsArchiveName(QStringLiteral("2024061515453_QQ9QQ_.jpg")));
        QVERIFY(!IsArchiveName(QStringLiteral("x20240615154530_")));
    }

    // One long sequence on one AppState: later steps rely on the history, the archive folder and
    // the settings that the earlier ones left behind, so their order matters.
    void pictureArrival()
    {
        QTemporaryDir data;
        QTemporaryDir archive;
        AppState app;
        app.DataFolder = data.path();
        app.settings.RxArchiveOn = 1;
        app.settings.RxArchiveFolder = archive.path() + "/";
        // An empty limit means the default, so the first archiving below prunes nothing.
        app.settings.RxArchiveLimit = QStringLiteral("");
        app.settings.CurrentFrequency = QStringLiteral("14.230");
        const QByteArray pic = pictureBytes(640, 480);
        // An item already at position 1 shows that an arrival moves the history up by one instead
        // of overwriting it.
        QVERIFY(writeBytes(HistoryFile(ReceivedHistoryFolder(app), 1), "older"));
        QVERIFY(writeBytes(ArrivalSlot(app), pic));
        QVERIFY(flow::WaitFor(StoreArrival(app, info())));
        const QString image1 = HistoryFile(ReceivedHistoryFolder(app), 1);
        // The trailer line is appended after the picture's own bytes. The picture must still be
        // recognised and measured with it, as the two checks on image1 below show.
        QCOMPARE(readBytes(image1), pic + "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  3:45 pm\r\n");
        QCOMPARE(readBytes(HistoryFile(ReceivedHistoryFolder(app), 2)), QByteArray("older"));
        QVERIFY(!QFile::exists(ArrivalSlot(app)));
        QCOMPARE(PlanItemDisplay(image1), ItemDisplay::Still);
        QCOMPARE(flow::WaitFor(MeasurePicture(image1)).size, QSize(640, 480));

        // The archive takes a copy of image1 after the trailer was added, so StoreArrival has to
        // come first. The returned path is that of the copy.
        const QString copy = flow::WaitFor(ArchiveReceivedItem(app, info(), QStringLiteral("jpg"), removeFile)).path;
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg"));
        QCOMPARE(readBytes(copy), readBytes(image1));

        // A default-constructed QLocale holds the current default, which is put back after the
        // caption check. The caption's size is written with the default locale, so the test fixes
        // it to get the same decimal sign and grouping on every machine.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The size counts the whole file, trailer included, in units of 1024 bytes with two
        // decimals.
        const QString size = QStringLiteral("%1 KB").arg(QLocale().toString(QFileInfo(image1).size() / 1024.0, 'f', 2));
        QCOMPARE(ReceptionCaption(app, info(), QSize(640, 480)),
                 QStringLiteral("  S/N=12dB    06/15/2024  3:45 pm    640 x 480 pixels    ") + size);
        QLocale::setDefault(saved);

        // A limit smaller than the new copy: every archive file goes, the copy too.
        app.settings.RxArchiveLimit = QStringLiteral("0.001");
        // 0.001 MB is about 1048 bytes. The sender and time are unchanged, so the second copy gets
        // the same name as the first and the folder holds one file, which is why the count is 1
        // and not 2.
        QCOMPARE(flow::WaitFor(ArchiveReceivedItem(app, info(), QStringLiteral("jpg"), removeFile)).pruned, 1);
        QVERIFY(QDir(archive.path()).isEmpty());

        // Nothing is archived when archiving is off (not a failure), or when
        // the path names no folder: a failure, told as a full disk is (it
        // was skipped without a word).
        QVERIFY(writeBytes(data.filePath(QStringLiteral("afile")), "not a folder"));
        // The first row names a usable folder and is merely switched off. The last two name a
        // regular file, without and with the closing slash, since a path can look like a folder
        // and not be one.
        const struct {
            int on;
            QString folder;
            bool failure;
        } archives[] = {
            {0, archive.path() + "/", false},
            {1, data.filePath(QStringLiteral("nothere")), true},
            {1, data.filePath(QStringLiteral("afile")), true},
            {1, data.filePath(QStringLiteral("afile")) + "/", true},
        };
        for (const auto &a : archives) {
            app.settings.RxArchiveOn = a.on;
            app.settings.RxArchiveFolder = a.folder;
            const ArchiveResult r = flow::WaitFor(ArchiveReceivedItem(app, info(), QStringLiteral("jpg"), removeFile));
            QVERIFY(r.path.isEmpty());
            QVERIFY2(r.failed == a.failure, qPrintable(a.folder));
        }
        // The failed attempts must leave the file that stands in the folder's place untouched.
        QCOMPARE(readBytes(data.filePath(QStringLiteral("afile"))), QByteArray("not a folder"));
        QVERIFY(QDir(archive.path()).isEmpty());
        app.settings.RxArchiveOn = 1;

        // An error page is stored and measures as no picture.
        QVERIFY(writeBytes(ArrivalSlot(app), "<html><title>404 Not Found</title></html>"));
        QVERIFY(flow::WaitFor(StoreArrival(app, info())));
        // QSize() is -1 by -1, the invalid size, and not 0 by 0. StoreArrival took the page like a
        // picture, so a caller learns that it is none only by measuring it.
        QCOMPARE(flow::WaitFor(MeasurePicture(image1)).size, QSize());
        // The call before moved the page out of the slot, so this one finds it empty.
        QVERIFY(!flow::WaitFor(StoreArrival(app, info())));  // no arrival: failure path
    }

    // The plan is kept as an int, so the table needs only a built-in column type and a failed
    // comparison prints a number.
    void displayPlanFollowsTheCurrentPath_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("plan");
        QTest::newRow("png") << pictureBytes(40, 30, "PNG") << int(ItemDisplay::Convert);
        QTest::newRow("gif") << QByteArray("GIF89a") + QByteArray(40, '\0') << int(ItemDisplay::Animated);
        QTest::newRow("jpeg (a converted Temp.jpg)") << pictureBytes(8, 8) << int(ItemDisplay::Still);
        QTest::newRow("bmp (a video still)") << pictureBytes(40, 30, "BMP") << int(ItemDisplay::Still);
        // The literal is split because "f" is a hex digit and would otherwise be read as part of
        // \x18. The length 12 is given since the text begins with zero bytes, at which a plain C
        // string would end.
        QTest::newRow("mp4") << QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(40, '\0')
                             << int(ItemDisplay::Video);
    }
    void displayPlanFollowsTheCurrentPath()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, plan);
        QTemporaryDir dir;
        // The file has no extension, so the plan can come only from its first bytes.
        QVERIFY(writeBytes(dir.filePath("item"), bytes));
        QCOMPARE(int(PlanItemDisplay(dir.filePath("item"))), plan);
    }

    // A text message goes into the message history under the sender's
    // callsign, a "/" escaped in the file's name, and the Text page's
    // history reads the callsign back whole.
    void textArrival_data()
    {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "QQ9QQ" << "20240615154530 de QQ9QQ.txt";
        QTest::newRow("portable") << "QO1KK/P" << "20240615154530 de QO1KK--4P.txt";
        QTest::newRow("prefixed") << "DL/K1ABC" << "20240615154530 de DL--4K1ABC.txt";
    }
    void textArrival()
    {
        QFETCH(QString, callsign);
        QFETCH(QString, stored);
        QTemporaryDir data;
        AppState app;
        app.DataFolder = data.path();
        const QByteArray item = BuildTextItem(QStringLiteral("Arial_20_True_True"), QStringLiteral("Hello\r\nthere"));
        QVERIFY(writeBytes(ArrivalSlot(app), item));
        ReceptionInfo from = info();
        from.callsign = callsign;
        const TextReception r = flow::WaitFor(StoreTextMessage(app, from));
        // On failure the message shows which history file was meant.
        QVERIFY2(r.stored, qPrintable(r.historyFile));
        const QString folder = app.dataPath(QStringLiteral("Last30Msg"));
        QCOMPARE(r.historyFile, QDir(folder).filePath(stored));
        QCOMPARE(readBytes(r.historyFile), item);
        const QStringList history = panes::KeepMessageHistory(folder);
        QCOMPARE(history, QStringList{stored});
        // The row text undoes the escape and drops the extension: "de DL--4K1ABC.txt" is shown as
        // "de DL/K1ABC".
        QCOMPARE(panes::HistoryRowText(history.first()), QStringLiteral("2024/06/15 15:45:30 de ") + callsign);
        QCOMPARE(r.fontSpec, QStringLiteral("Arial_20_True_True"));
        // The font named in the item also becomes the setting for received text.
        QCOMPARE(app.settings.RxTextFont, QStringLiteral("Arial_20_True_True"));
        QCOMPARE(r.message, QStringLiteral("Hello\r\nthere"));
        // A text item stays in the arrival slot after it is stored, whereas StoreArrival empties
        // the slot for a picture.
        QCOMPARE(readBytes(ArrivalSlot(app)), item);
    }

    // The return value tells whether an upload was started, and the callback later tells how it
    // ended. A picture counts as new unless image2, the one received before it, has the same size.
    void publishOnlyNewPictures()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        QTemporaryDir data;
        AppState app;
        QStringList infos;
        useTestServers(app, srv, data.path(), &infos);
        app.settings.DigiSitesFolder = QStringLiteral("site");
        app.settings.DigiSitesUploadOn = 1;
        const QString h = ReceivedHistoryFolder(app);
        // No other upload runs: published at once, beside the caller.
        int ends = 0;
        bool ok = false;
        // The callback writes to ends and ok, which are locals, so the test must wait for it
        // before it returns.
        const auto publish = [&] {
            return PublishIfNew(app, nullptr, {}, [&](bool published) {
                ++ends;
                ok = published;
            });
        };
        QVERIFY(writeBytes(HistoryFile(h, 1), QByteArray(500, 'a')));  // first ever: new
        QVERIFY(publish());
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 30000);
        QVERIFY(ok);
        QCOMPARE(srv.readFile("site/image1"), QByteArray(500, 'a'));
        QVERIFY(writeBytes(HistoryFile(h, 2), QByteArray(500, 'a')));
        // The bytes differ but both files are 500 long, so size alone decides. No upload starts
        // and the callback is not called, which is why ends stays at 1.
        QVERIFY(writeBytes(HistoryFile(h, 1), QByteArray(500, 'b')));  // received again, same size
        QVERIFY(!publish());
        QCOMPARE(ends, 1);
        QVERIFY(!srv.exists("site/image2"));
        QVERIFY(writeBytes(HistoryFile(h, 1), QByteArray(600, 'c')));
        app.settings.DigiSitesPassword = QStringLiteral("wrong");
        // At 600 against 500 bytes the picture is new again. The wrong password shows up only
        // after the start, so the call still returns true and the callback gets false.
        QVERIFY(publish());
        QTRY_COMPARE_WITH_TIMEOUT(ends, 2, 30000);
        QVERIFY(!ok);
        // A failed publication is told to the callback and leaves the application's upload failure
        // flag unset.
        QVERIFY(!app.uploadFailed());
    }
};

QTEST_MAIN(TestReception)
#include "test_reception.moc"
