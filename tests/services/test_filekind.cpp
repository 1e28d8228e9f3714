// File kinds and image trailers over small fixture files.
#include "services/appstate.h"
#include "services/filekind.h"

#include <QtTest>

class TestFileKind : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Replaces the content on each call with the same name. It stops the run when the file cannot
    // be opened, since a missing file reads as kind "no" and could let a row pass for the wrong
    // reason. The file is closed on return, before the caller reads it by path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        // Lengths are passed explicitly because the headers contain zero bytes, at which a plain C
        // string would end.
        QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01", 13);
        QByteArray png("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);
        QByteArray jp2("\x00\x00\x00\x0CjP  \r\n\x87\n\x00\x00\x00\x14" "ftypjp2 ", 24);
        QByteArray textItem = QByteArray("\xFF\xFE", 2);
        const QString first = QStringLiteral("txt_Arial_20_True_True\r\nhello");
        // Appends the text as UTF-16 units, two bytes each, in the byte order of the machine; the
        // mark FF FE in front stands for low byte first.
        textItem.append(reinterpret_cast<const char *>(first.utf16()), first.size() * 2);
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00") << "gif";
        QTest::newRow("jfif capitals") << jpeg << "jpg";
        QTest::newRow("exif") << QByteArray("\xFF\xD8\xFF\xE1..Exif\0\0", 12) << "jpg";
        QTest::newRow("png") << png << "png";
        QTest::newRow("jp2 brand") << jp2 << "jp2";
        QTest::newRow("bmp") << QByteArray("BM6\x00\x00\x00") << "bmp";
        // The letters bm near the end win over the ftypmp42 before them, so the order of the
        // checks decides, not the position in the file.
        QTest::newRow("bm before mp4") << QByteArray("....ftypmp42isombm") << "bmp";
        QTest::newRow("exif and gif: gif wins") << QByteArray("xxExifyyyGIFzz") << "gif";
        QTest::newRow("mp4") << QByteArray("\x00\x00\x00\x18" "ftypmp42", 12) << "mp4";
        QTest::newRow("mpeg") << QByteArray("xxMPEGxx") << "mpg";
        // The literal is split because the A of AVI would otherwise be read as a digit of the hex
        // escape.
        QTest::newRow("avi") << QByteArray("RIFF\x10\x00\x00\x00" "AVI LIST", 16) << "avi";
        QTest::newRow("error page") << QByteArray("<html><title>404 Not Found</title>") << "404";
        QTest::newRow("locked") << QByteArray("This site is LOCKED") << "locked";
        QTest::newRow("text item") << textItem << "txt";
        // An underscore among the first 15 bytes makes a text item; one place further on it no
        // longer counts.
        QTest::newRow("underscore 15th") << QByteArray("abcdefghijklmn_") << "txt";
        QTest::newRow("underscore 16th") << QByteArray("abcdefghijklmno_") << "no";
        // Only the first 100 bytes are searched, and this GIF mark starts right behind them.
        QTest::newRow("beyond 100 bytes") << (QByteArray(100, 'x') + "GIF") << "no";
        QTest::newRow("empty") << QByteArray() << "no";
    }
    void kinds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QCOMPARE(GetFileKind(write(QStringLiteral("item"), bytes)), kind);
    }

    // Exactly the three video kinds: no part of one, and not the empty kind;
    // the save dialog offers the video filter for them, the picture filter
    // for every other kind.
    void videoKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("video");
        for (const char *k : {"mp4", "mpg", "avi"})
            QTest::newRow(k) << QString::fromLatin1(k) << true;
        // These catch a search by substring: mp is part of mp4, and vimp appears where avi and mp4
        // are joined. The empty kind is given a readable row name.
        for (const char *k : {"", "mp", "vimp", "gif", "no", "404"})
            QTest::newRow(*k ? k : "empty") << QString::fromLatin1(k) << false;
    }
    void videoKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, video);
        QCOMPARE(IsVideoKind(kind), video);
        AppState app;
        QCOMPARE(SaveFilterForKind(app, kind),
                 video ? QStringLiteral("Video Files (.mp4, .mpg, .avi)|*.mp4;*.mpg;*.avi")
                       : QStringLiteral("Image Files (.bmp, .jpg,  .gif, .png, .jp2)|*.bmp;*.jpg;*.gif;*.png;*.jp2"));
    }

    void missingFileIsNoAndNotCreated()
    {
        // Asking for the kind or trailer of a missing file gives "no" and an empty string, and
        // must not leave an empty file behind.
        const QString path = dir.filePath(QStringLiteral("nothere"));
        QCOMPARE(GetFileKind(path), QStringLiteral("no"));
        QCOMPARE(ReadImageTrailer(path), QString());
        QVERIFY(!QFile::exists(path));
    }

    void trailers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("trailer");
        const QByteArray picture = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(500, 'p');
        const QByteArray line = "***QA1ABC-TALVO-*S/N=12dB*03/15/2024  10:20 am\r\n";
        // The result has neither the leading *** nor the line end.
        QTest::newRow("one") << picture + line << "QA1ABC-TALVO-*S/N=12dB*03/15/2024  10:20 am";
        // With two trailers in a file, the one nearest the end counts.
        QTest::newRow("second wins")
            << picture + line + "***QA9ZZ-TALVO-*Last 30 Tx*04/01/2024  9:05 pm\r\n"
            << "QA9ZZ-TALVO-*Last 30 Tx*04/01/2024  9:05 pm";
        QTest::newRow("none") << picture << "";
        // The mark stands 126 bytes before the end, outside the part that is searched.
        QTest::newRow("mark too far back") << QByteArray("***old") + QByteArray(120, 'p') << "";
        // The whole file is only 17 bytes, so the search must cope with less than its usual
        // length.
        QTest::newRow("short file") << QByteArray("***A-TALVO-*x*y\r\n") << "A-TALVO-*x*y";
        // The byte E9 is read as é through the ANSI code page; as UTF-8 it would be invalid here.
        QTest::newRow("ansi date") << QByteArray("***QA1ABC-TALVO-*S/N=3dB*\xE9t\xE9\r\n")
                                   << QStringLiteral("QA1ABC-TALVO-*S/N=3dB*\u00E9t\u00E9");
    }
    void trailers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, trailer);
        QCOMPARE(ReadImageTrailer(write(QStringLiteral("rx"), bytes)), trailer);
    }
};

QTEST_GUILESS_MAIN(TestFileKind)
#include "test_filekind.moc"
