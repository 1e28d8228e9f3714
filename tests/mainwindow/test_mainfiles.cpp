// Server file scramble, the start-up list files and the file helpers.
#include "mainwindow/filehelpers.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/secretstore.h"
#include "mainwindow/serverfile.h"
#include "mainwindow/settingsfile.h"
#include "services/pictures.h"
#include "stationlink/blocklist.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs the file code against real files in temporary folders, then checks the raw bytes or reads
// them back through the matching reader. Two slots start the separate talvo-serverfile program,
// once through pipes and once on a pseudo-terminal, and read its result with the same reader.
// Failures are provoked as well: a wrong key, missing folders and a limit on file size. Each slot
// makes its own folder, so none relies on files another one left.
class TestMainFiles : public QObject {
    Q_OBJECT

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty, so a caller that must tell the two apart
        // has to check for it separately.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void serverFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Server.txt"));
        // The accented letter checks that the scramble carries characters beyond ASCII.
        const serverfile::ServerValues v{"127.0.0.1:2121", "talvo", QStringLiteral("s3cr\u00e9t"), "http://127.0.0.1:8080/"};
        QVERIFY(serverfile::writeFile(path, v));
        const QByteArray raw = readAll(path);
        QVERIFY(!raw.contains("talvo"));
        QVERIFY(!raw.contains("127.0.0.1"));
        // The file holds a password, so neither the group nor others may read it.
        QCOMPARE(int(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
        const auto back = serverfile::readFile(path);
        QCOMPARE(back.ftpHost, v.ftpHost);
        QCOMPARE(back.ftpUser, v.ftpUser);
        QCOMPARE(back.ftpPassword, v.ftpPassword);
        QCOMPARE(back.url, v.url);
    }

    void serverFileFaults()
    {
        // Another key gives codes outside 0..255: nothing at all.
        const auto line = serverfile::Scramble(QStringLiteral("x^h^u^p^w"), serverfile::ServerFileKey);
        // Scramble returns an optional, which must hold a value before it is dereferenced below.
        QVERIFY(line);
        QVERIFY(!serverfile::Decrypt(*line, serverfile::ServerFileKey + 300));
        // parse turns a failed decryption into empty values instead of reporting an error.
        QVERIFY(serverfile::parse(*line, serverfile::ServerFileKey + 300).ftpHost.isEmpty());
        // Fewer fields leave the rest empty.
        const auto twoFields = serverfile::Scramble(QStringLiteral("x^host"), serverfile::ServerFileKey);
        const auto v = serverfile::parse(*twoFields);
        // The first field is not a value; the host is the second one.
        QCOMPARE(v.ftpHost, QStringLiteral("host"));
        QVERIFY(v.ftpUser.isEmpty() && v.url.isEmpty());
        QVERIFY(serverfile::readFile(QStringLiteral("/nonexistent/Server.txt")).ftpHost.isEmpty());
    }

    void serverFileTool()
    {
        QTemporaryDir dir;
        // The path is relative to the test program, so the tool has to be built in the same build
        // tree.
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../../tools/talvo-serverfile");
        QVERIFY(QFile::exists(tool));
        const QString out = dir.filePath(QStringLiteral("Server.txt"));
        QProcess p;
        // "-" in place of the password makes the tool read it from standard input, which keeps it
        // out of the process list.
        p.start(tool, {out, "ftp.example.net", "user", "-", "http://web.example.net/base"});
        QVERIFY(p.waitForStarted());
        p.write("pw from stdin\n");
        // Closing the channel gives the tool an end of input, so it cannot wait for more.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        const auto v = serverfile::readFile(out);
        QCOMPARE(v.ftpHost, QStringLiteral("ftp.example.net"));
        QCOMPARE(v.ftpPassword, QStringLiteral("pw from stdin"));
        // The address was given without a final slash and is stored with one. The line end after
        // the password is not stored.
        QCOMPARE(v.url, QStringLiteral("http://web.example.net/base/"));
    }

    // Typed at a terminal, the password is asked for and never echoed.
    void serverFileToolAtTerminal()
    {
        QTemporaryDir dir;
        // Both strings are made before the fork, so the child has nothing to do but call execl.
        const QByteArray tool = (QCoreApplication::applicationDirPath() + QStringLiteral("/../../tools/talvo-serverfile")).toLocal8Bit();
        const QByteArray out = dir.filePath(QStringLiteral("Server.txt")).toLocal8Bit();
        int master = -1;
        // The child gets a terminal as its standard streams. With pipes, as in the slot above, the
        // tool would not have to deal with echo at all.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        if (pid == 0) {
            execl(tool.constData(), tool.constData(), out.constData(), "ftp.example.net", "user", "-",
                  "http://web.example.net/", static_cast<char *>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers of the
            // copied test process, and 127 makes the status check below fail.
            _exit(127);
        }
        QByteArray screen;
        // Collects the tool's output until the given text appears, the time is up or the terminal
        // closes. An empty text means reading to the end.
        auto readFor = [&](int ms, const QByteArray &until) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms && (until.isEmpty() || !screen.contains(until))) {
                pollfd p{master, POLLIN, 0};
                // The short wait returns to the loop condition at least every 100 ms, so the time
                // limit holds even when the tool is silent.
                if (poll(&p, 1, 100) <= 0)
                    continue;
                char buf[256];
                const ssize_t n = read(master, buf, sizeof buf);
                // On Linux, reading the master side fails once the child has closed the terminal,
                // so an error is the normal end here.
                if (n <= 0)
                    break; // the tool has ended
                screen.append(buf, n);
            }
        };
        // The prompt has to appear first: typed earlier, the password could meet a terminal that
        // still echoes.
        readFor(60000, "FTP password: ");
        QVERIFY2(screen.contains("FTP password: "), screen.constData());
        QCOMPARE(write(master, "hidden pw\n", 10), ssize_t(10));
        // Reads everything up to the tool's end, so that an echo at any point would be found in
        // the check below.
        readFor(60000, {});
        int status = 0;
        // Collects the exit status, and also keeps the ended child from staying behind as a
        // zombie.
        QCOMPARE(waitpid(pid, &status, 0), pid);
        close(master);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY2(!screen.contains("hidden"), screen.constData());
        QCOMPARE(serverfile::readFile(QString::fromLocal8Bit(out)).ftpPassword, QStringLiteral("hidden pw"));
    }

    void frequencies()
    {
        const QStringList e = listfiles::frequencyEntries({"14.230", "abc", " 7.171 ", "", "1234567890.5 "});
        // Entries that are not numbers are dropped and the rest right-aligned to nine characters:
        // "14.230" gets three spaces in front. A longer entry passes unchanged, even with its
        // trailing space.
        QCOMPARE(e, (QStringList{"   14.230", "    7.171", "1234567890.5 "}));
        // The current entry is the one whose value equals the current frequency.
        struct Case { QStringList entries; QString current; int index; QString mode; };
        // Values are compared, not texts: "144.8" equals "144.800", a comma works as the decimal
        // sign, and 7.171 is not found inside 17.171. The mode changes at exactly 144: 143.999
        // still gives GMSK. With no match the index is -1 and the mode empty, also when neither
        // side is a number.
        const Case cases[] = {
            {{"    7.171", "   17.171"}, "7.171", 0, "GMSK"},
            {{"    7.171", "   17.171"}, "17.171", 1, "GMSK"},
            {{"    7.050", "  144.800"}, "144.8", 1, "FSK-W"},
            {{"  143.999", "  144.000"}, "143,999", 0, "GMSK"},
            {{"    7,100", "  144,000"}, "144", 1, "FSK-W"},
            {{"   14.230"}, "3.6", -1, ""},
            {{"   14.230", "  144.500"}, "", -1, ""},
            {{"a", "b"}, "", -1, ""},
        };
        for (const Case &k : cases) {
            const auto c = listfiles::chooseFrequency(k.entries, k.current);
            QCOMPARE(c.index, k.index);
            QCOMPARE(c.mode, k.mode);
        }
    }

    void digiSitesAndBlock()
    {
        const QString twenty(20, QLatin1Char(' '));
        // One "*" in the file stands for twenty spaces in the row.
        QCOMPARE(listfiles::digiSiteRowFromLine(QStringLiteral("one*two")), QStringLiteral("one") + twenty + QStringLiteral("two"));
        // The way back replaces whole groups of twenty: 45 spaces become two "*" and the five left
        // over.
        QCOMPARE(listfiles::digiSiteLineFromRow(QStringLiteral("a") + QString(45, QLatin1Char(' ')) + QStringLiteral("b")),
                 QStringLiteral("a**     b"));
        // Blank rows are dropped, but leading spaces of the others are kept.
        QCOMPARE(listfiles::boxRows({"  site1", "", "   ", "site2"}), (QStringList{"  site1", "site2"}));
        // Fields from all lines go into one list. A comma inside quotes does not split, and the
        // space after a separating comma is removed.
        QCOMPARE(listfiles::blockFields({"QZ1AB, QZ2CD", "\"QZ3, X\",QZ4EF"}),
                 (QStringList{"QZ1AB", "QZ2CD", "QZ3, X", "QZ4EF"}));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Frequencies.txt"));
        // No lines is a valid content and gives an empty file, not a failure.
        QVERIFY(listfiles::writeLines(path, {}));
        QCOMPARE(readAll(path), QByteArray());
        QVERIFY(listfiles::writeLines(path, {"   14.230", "    7.171"}));
        // Each line ends with CR LF, the last one included; readLines takes the line ends off
        // again.
        QCOMPARE(readAll(path), QByteArray("   14.230\r\n    7.171\r\n"));
        QCOMPARE(listfiles::readLines(path), (QStringList{"   14.230", "    7.171"}));
    }

    // A disk that fills up while a file is written: the writer says so and the
    // file keeps what it held. Without the check a short file replaced it.
    void everyWriterKeepsTheOldFileOnAFullDisk()
    {
        QTemporaryDir dir;
        // Long enough that each text file below goes well past the 100-byte limit.
        const QString longText(3000, u'x');
        SettingsRecord settings;
        settings.OperatorName = longText;
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        struct Writer {
            const char *file;
            std::function<bool(const QString &)> write;
        };
        // The functions capture the data above by reference, and each puts the long text or the
        // picture into its own kind of file.
        const Writer writers[] = {
            {"Talvo.cfg", [&](const QString &p) { return settingsfile::saveFile(p, settings, nullptr); }},
            {"Frequencies.txt", [&](const QString &p) { return listfiles::writeLines(p, {longText}); }},
            {"Block.txt", [&](const QString &p) {
                 stationlink::BlockList b;
                 b.add(longText);
                 return b.save(p);
             }},
            {"Server.txt", [&](const QString &p) {
                 return serverfile::writeFile(p, {"127.0.0.1:2121", "talvo", "secret", "http://x/" + longText});
             }},
            {"picture.jpg", [&](const QString &p) { return PicSave::SavePicture(picture, p, PicSave::Jpeg, 90); }},
            {"message.txt", [&](const QString &p) { return WriteUnicodeFile(p, longText); }},
        };
        const QByteArray old = "what the file held before\r\n";
        for (const Writer &w : writers) {
            const QString path = dir.filePath(QString::fromLatin1(w.file));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
            f.close();
            {
                // Lives in its own block, so the limit is gone before the file is read and written
                // again.
                FileSizeLimit full(100);
                // If the limit did not take hold, the write would succeed and the wrong part would
                // get the blame.
                QVERIFY(full.active());
                QVERIFY2(!w.write(path), w.file);
            }
            QVERIFY2(readAll(path) == old, w.file);
            // The same call now succeeds, which shows that the refusal came from the limit and not
            // from the data.
            QVERIFY2(w.write(path) && readAll(path) != old, w.file);  // room again: written
        }
        // One file per writer: a temporary file left beside them would raise the count.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), int(std::size(writers)));  // no leftovers

        // The key file: no short key is ever kept, so no password is sealed
        // with a key that the next start cannot read back.
        SecretStore secrets(dir.path());
        {
            FileSizeLimit full(16);
            // Sealing fails with an empty string, so the caller never gets a text that looks
            // protected.
            QCOMPARE(secrets.protect(QStringLiteral("pw")), QString());
        }
        QVERIFY(!QFile::exists(secrets.keyFilePath()));
    }

    void fileHelpers()
    {
        // Of several forbidden characters the last one is returned: "?" and not ":". An empty
        // result means the name can be used.
        QCOMPARE(LastBadFileNameChar(QStringLiteral("a:b?c")), QStringLiteral("?"));
        QCOMPARE(LastBadFileNameChar(QStringLiteral("plain name.jpg")), QString());
        QCOMPARE(LastBadFileNameChar(QStringLiteral("x~")), QStringLiteral("~"));

        QTemporaryDir dir;
        const QString u = dir.filePath(QStringLiteral("u.txt"));
        QVERIFY(WriteUnicodeFile(u, QString()));
        // Even an empty text gets the byte-order mark.
        QCOMPARE(readAll(u), QByteArray("\xFF\xFE", 2));
        QVERIFY(WriteUnicodeFile(u, QStringLiteral("Ab")));
        // The length is given because the data contains zero bytes, where a plain C string would
        // end.
        QCOMPARE(readAll(u), QByteArray("\xFF\xFE\x41\x00\x62\x00", 6));
        QVERIFY(!WriteUnicodeFile(dir.filePath(QStringLiteral("no/such/dir.txt")), QStringLiteral("x")));

        const SystemTime st = DateToSystemTime(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
        QCOMPARE(st.year, 2024);
        QCOMPARE(st.month, 3);
        QCOMPARE(st.day, 15);
        QCOMPARE(st.hour, 10);
        QCOMPARE(st.minute, 20);
        QCOMPARE(st.second, 30);
        // 15 March 2024 is a Friday, yet the field is 0: it is not worked out from the date.
        QCOMPARE(st.dayOfWeek, 0);

        const QDateTime local(QDate(2024, 3, 15), QTime(10, 20, 30));
        // With true the time is taken as local time. With false the same digits are taken as UTC,
        // so 10:20:30 reads back as 10:20:30 UTC in any zone.
        SetFileWriteTime(u, local, true);
        QCOMPARE(QFileInfo(u).lastModified(), local);
        SetFileWriteTime(u, local, false);
        QCOMPARE(QFileInfo(u).lastModified().toUTC().time(), QTime(10, 20, 30));
        SetFileWriteTime(dir.filePath(QStringLiteral("missing")), local, true); // nothing happens
        // Setting the time must not create the file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void recycleBin()
    {
        QTemporaryDir home;
        // Sends the trash to a temporary folder before the first removal, so the user's own trash
        // is not touched. Trash/files below is where the desktop trash standard puts removed
        // files.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toLocal8Bit());
        QDir().mkpath(home.filePath(QStringLiteral("share")));
        QTemporaryDir dir;
        for (const char *n : {"CQ1.jpg", "CQ2.jpg", "keep.txt"}) {
            QFile f(dir.filePath(QLatin1String(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        int asked = 0;
        // Counts the questions and answers each with no.
        auto decline = [&](const QStringList &) { ++asked; return false; };
        // With false the caller is asked first; the refusal returns false and the file stays. With
        // true, below, no question comes, so the count remains 1 although the function would
        // decline.
        QVERIFY(!MoveToRecycleBin(dir.filePath(QStringLiteral("CQ1.jpg")), false, decline));
        QCOMPARE(asked, 1);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("CQ1.jpg"))));
        // The wildcard takes both CQ pictures in one call and leaves keep.txt alone.
        QVERIFY(MoveToRecycleBin(dir.filePath(QStringLiteral("CQ*.jpg")), true, decline));
        QCOMPARE(asked, 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("CQ1.jpg"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("CQ2.jpg"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("keep.txt"))));
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("share/Trash/files/CQ1.jpg"))));
        // A pattern that matches nothing counts as a failure.
        QVERIFY(!MoveToRecycleBin(dir.filePath(QStringLiteral("none*.jpg")), true, decline));
    }
};

// Needs no display: a core application is enough for applicationDirPath() and processes, and
// QImage works without a window system.
QTEST_GUILESS_MAIN(TestMainFiles)
#include "test_mainfiles.moc"
