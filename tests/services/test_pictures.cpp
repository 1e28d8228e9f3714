// Picture saving, loading and conversion.
#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "cputime.h"
#include "testpictures.h"

#include <QPainter>
#include <QThread>
#include <QtTest>

namespace {

// The standard luminance table that quality scaling starts from.
const int kLuminance[64] = {
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// Reads the first quantisation table of a JPEG and finds the quality whose
// scaled standard table it is; 0 when none matches.
int jpegQuality(const QByteArray &jpeg)
{
    const int at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    if (at < 0 || at + 5 + 64 > jpeg.size())
        return 0;
    const uchar *q = reinterpret_cast<const uchar *>(jpeg.constData()) + at + 5;
    // The table is stored in zig-zag order: compare the sorted values.
    QList<int> got;
    for (int i = 0; i < 64; ++i)
        got << q[i];
    std::sort(got.begin(), got.end());
    for (int quality = 1; quality <= 100; ++quality) {
        const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
        QList<int> expected;
        for (int i = 0; i < 64; ++i)
            expected << qBound(1, (kLuminance[i] * scale + 50) / 100, 255);
        std::sort(expected.begin(), expected.end());
        if (expected == got)
            return quality;
    }
    return 0;
}

// Components of the first frame header (3 for 24-bit colour).
int jpegComponents(const QByteArray &jpeg)
{
    for (const char *sof : {"\xFF\xC0", "\xFF\xC1", "\xFF\xC2"}) {
        const int at = jpeg.indexOf(QByteArray(sof, 2));
        if (at >= 0 && at + 9 < jpeg.size())
            return uchar(jpeg.at(at + 9));
    }
    return 0;
}

QImage testPicture()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 30));
    QPainter p(&img);
    p.fillRect(0, 24, 64, 24, QColor(20, 60, 220));
    return img;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

bool near(QRgb a, QColor b, int tolerance = 24)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    // The scans are counted from the markers before anything is decoded.
    void jpegScansCounted()
    {
        const QByteArray baseline = testpictures::cameraJpeg(320, 240, 85);
        const QByteArray progressive = testpictures::progressiveJpeg(600, 400);
        const QByteArray repeating = testpictures::scanRepeatingJpeg(6000, 4000, 1000);
        qsizetype third = -2;
        for (int i = 0; i < 3; ++i)
            third = progressive.indexOf("\xff\xda", third + 2);
        struct Case {
            const char *what;
            QByteArray bytes;
            bool jpeg, progressive;
            int minScans, maxScans;
            int width, height;
        };
        // A scan's data that holds 0xFF 0x00 and restart markers is walked
        // through; a file cut short counts what it holds.
        const Case cases[] = {
            {"baseline", baseline, true, false, 1, 1, 320, 240},
            {"progressive", progressive, true, true, 6, 12, 600, 400},
            {"cut in its third scan", progressive.left(third + 20), true, true, 3, 3, 600, 400},
            {"last scan repeated 1000 times", repeating, true, true, kJpegMaxScans + 1, kJpegMaxScans + 1, 6000, 4000},
            {"no JPEG", QByteArray("GIF89a") + QByteArray(100, 0), false, false, 0, 0, 0, 0},
        };
        for (const Case &c : cases) {
            const JpegFacts f = ReadJpegFacts(c.bytes);
            QVERIFY2(f.jpeg == c.jpeg && f.progressive == c.progressive, c.what);
            QVERIFY2(f.scans >= c.minScans && f.scans <= c.maxScans, qPrintable(QStringLiteral("%1: %2 scans").arg(c.what).arg(f.scans)));
            QVERIFY2(f.width == c.width && f.height == c.height, c.what);
            QBuffer device;
            device.setData(c.bytes);
            device.open(QIODevice::ReadOnly);
            QCOMPARE(ReadJpegFacts(&device).scans, f.scans);
        }
        // Every scan counted, past the limit, when asked.
        QCOMPARE(ReadJpegFacts(repeating, 100000).scans, ReadJpegFacts(testpictures::progressiveJpeg(6000, 4000)).scans + 1000);
        // A progressive decode keeps its coefficients: 2 bytes for each of a
        // block's 64, over the blocks of every component.
        const JpegFacts big = ReadJpegFacts(testpictures::progressiveJpeg(6000, 4000));
        QVERIFY(big.coefficientBytes >= 6000ll * 4000 * 2 && big.coefficientBytes <= 6000ll * 4000 * 2 * 3);
        QCOMPARE(ReadJpegFacts(baseline).coefficientBytes, 0);
    }

    // The scan-repeating JPEG is refused at once; ordinary ones still load.
    void scanRepeatingJpegRefused()
    {
        const QByteArray repeating = testpictures::scanRepeatingJpeg(6000, 4000, 1000);
        // Processor time, not the wall clock's: the decoder would read the
        // repeated scans for minutes.
        const double start = threadCpuMs();
        QVERIFY(LoadPictureBytes(repeating).isNull());
        QVERIFY2(threadCpuMs() - start < 1000, qPrintable(QString::number(threadCpuMs() - start)));
        QCOMPARE(LoadPictureBytes(testpictures::progressiveJpeg(600, 400)).size(), QSize(600, 400));
        QCOMPARE(LoadPictureBytes(testpictures::cameraJpeg(320, 240, 85)).size(), QSize(320, 240));
    }

    // Work on the picture thread: the event loop turns while it runs, and an
    // owner that went first gets no answer.
    void pictureWorkLeavesTheLoopTurning()
    {
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(10);
        bool ranElsewhere = false;
        flow::WaitFor(RunPictureWork([&] {
            ranElsewhere = QThread::currentThread() != qApp->thread();
            QThread::msleep(500);
        }));
        QVERIFY(ranElsewhere);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

        auto *owner = new PictureWork;
        bool answered = false;
        owner->start([] { QThread::msleep(200); }, [&] { answered = true; });
        QCOMPARE(owner->pending(), 1);
        delete owner;
        QTest::qWait(600);
        QVERIFY(!answered);
        PictureWork kept;
        kept.start([] {}, [&] { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(kept.pending(), 0);
    }

    void jpegQualities_data()
    {
        QTest::addColumn<int>("quality");
        QTest::newRow("70") << 70;
        QTest::newRow("100") << 100;
    }
    void jpegQualities()
    {
        QFETCH(int, quality);
        const QString path = dir.filePath(QStringLiteral("q.jpg"));
        QVERIFY(PicSave::SavePicture(testPicture(), path, PicSave::Jpeg, quality));
        const QByteArray bytes = readAll(path);
        QCOMPARE(jpegQuality(bytes), quality);
        QCOMPARE(jpegComponents(bytes), 3);
        QCOMPARE(GetFileKind(path), QStringLiteral("jpg"));
    }

    void gifAndPng()
    {
        const QString gif = dir.filePath(QStringLiteral("a.gif"));
        const QString png = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(PicSave::SavePicture(testPicture(), gif, PicSave::Gif, 100));
        QVERIFY(PicSave::SavePicture(testPicture(), png, PicSave::Png, 100));
        QCOMPARE(GetFileKind(gif), QStringLiteral("gif"));
        QCOMPARE(GetFileKind(png), QStringLiteral("png"));
        const QImage g = LoadPictureAnyFormat(gif);
        QCOMPARE(g.size(), QSize(64, 48));
        QVERIFY(near(g.pixel(5, 5), QColor(200, 40, 30), 40));
        QVERIFY(near(g.pixel(5, 40), QColor(20, 60, 220), 40));
        QCOMPARE(LoadPictureAnyFormat(png).pixel(5, 40), QColor(20, 60, 220).rgb());
    }

    // Bad arguments write nothing; a failed save leaves the old file whole.
    void failuresLeaveTargetAlone()
    {
        const QString path = dir.filePath(QStringLiteral("keep.jpg"));
        writeBytes(path, "old contents");
        for (int q : {0, 101}) {
            for (int format : {0, 1, 2})
                QVERIFY(!PicSave::SavePicture(testPicture(), path, format, q));
        }
        QVERIFY(!PicSave::SavePicture(testPicture(), path, 3, 100));
        QVERIFY(!PicSave::SavePicture(QImage(), path, PicSave::Jpeg, 100));
        QCOMPARE(readAll(path), QByteArray("old contents"));
        const QString absent = dir.filePath(QStringLiteral("absent.jpg"));
        QVERIFY(!PicSave::SavePicture(testPicture(), absent, PicSave::Jpeg, 0));
        QVERIFY(!QFile::exists(absent));
        // A target in a folder that does not exist: nothing, no crash.
        QVERIFY(!PicSave::SavePicture(testPicture(), dir.filePath(QStringLiteral("no/such/x.jpg")), 1, 100));
        // Saving over an existing file replaces it completely.
        QVERIFY(PicSave::SavePicture(testPicture(), path, PicSave::Jpeg, 100));
        QCOMPARE(GetFileKind(path), QStringLiteral("jpg"));
        QCOMPARE(LoadPictureAnyFormat(path).size(), QSize(64, 48));
    }

    void conversions_data()
    {
        QTest::addColumn<QByteArray>("source");
        QByteArray png;
        QVERIFY(EncodePicture(testPicture(), PicSave::Png, 100, &png));
        QTest::newRow("png") << png;
        QTest::newRow("jpeg 2000") << EncodeJpeg2000(testPicture());
        QByteArray gif;
        QVERIFY(EncodePicture(testPicture(), PicSave::Gif, 100, &gif));
        QTest::newRow("gif") << gif;
    }
    void conversions()
    {
        QFETCH(QByteArray, source);
        QVERIFY(!source.isEmpty());
        AppState app;
        app.DataFolder = dir.path();
        const QString src = dir.filePath(QStringLiteral("source"));
        writeBytes(src, source);
        QVERIFY(ConvertToTempJpg(app, src));
        const QByteArray jpeg = readAll(dir.filePath(QStringLiteral("Temp.jpg")));
        QCOMPARE(jpegComponents(jpeg), 3);
        QCOMPARE(jpegQuality(jpeg), 100);
        const QImage back = LoadPictureBytes(jpeg);
        QCOMPARE(back.size(), QSize(64, 48));
        QVERIFY(near(back.pixel(5, 5), QColor(200, 40, 30), 40));
        QVERIFY(near(back.pixel(60, 44), QColor(20, 60, 220), 40));
    }

    void smallJpeg2000RoundTrips()
    {
        // Fewer than 32 pixels across: fewer resolution levels, still a picture.
        for (const QSize size : {QSize(32, 16), QSize(7, 3), QSize(1, 1)}) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(QColor(10, 200, 30));
            const QImage back = DecodeJpeg2000(EncodeJpeg2000(img));
            QCOMPARE(back.size(), size);
            QCOMPARE(back.pixel(0, 0) & 0xffffff, img.pixel(0, 0) & 0xffffff);
        }
    }

    void corruptPictureLeavesNoTempJpg_data()
    {
        QTest::addColumn<QByteArray>("source");
        QByteArray png;
        QVERIFY(EncodePicture(testPicture(), PicSave::Png, 100, &png));
        const QByteArray jp2 = EncodeJpeg2000(testPicture());
        QTest::newRow("truncated png") << png.left(40);
        QTest::newRow("truncated jpeg 2000") << jp2.left(jp2.size() / 3);
        QTest::newRow("jpeg 2000 signature only") << jp2.left(12);
        QTest::newRow("text") << QByteArray("txt_Arial_20_True_True");
    }
    void corruptPictureLeavesNoTempJpg()
    {
        QFETCH(QByteArray, source);
        AppState app;
        app.DataFolder = dir.path();
        const QString temp = dir.filePath(QStringLiteral("Temp.jpg"));
        writeBytes(temp, "an older picture");
        const QString src = dir.filePath(QStringLiteral("corrupt"));
        writeBytes(src, source);
        QVERIFY(!ConvertToTempJpg(app, src));
        QVERIFY(!QFile::exists(temp));
        QVERIFY(!ConvertToTempJpg(app, dir.filePath(QStringLiteral("missing"))));
    }

    // A JPEG 2000 header is measured before the decoder sees it: this 81-byte
    // file declares 65,535 tiles, whose header read alone held the window
    // for seconds.
    void jpeg2000OverTheLimitsIsRefusedAtOnce()
    {
        QFile f(QFINDTESTDATA("data/tiles65535.j2k"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray tiles = f.readAll();
        QCOMPARE(tiles.size(), 81);
        const Jpeg2000Size s = ReadJpeg2000Size(tiles);
        QVERIFY(s.valid);
        QCOMPARE(s.tiles, quint64(65535));
        QCOMPARE(s.width, quint32(16776960));
        QVERIFY(!Jpeg2000WithinLimits(s));

        // The same codestream inside a JP2 box file.
        const QByteArray good = EncodeJpeg2000(testPicture());
        const Jpeg2000Size goodSize = ReadJpeg2000Size(good);
        QVERIFY(goodSize.valid && Jpeg2000WithinLimits(goodSize));
        QCOMPARE(goodSize.width, quint32(64));
        QCOMPARE(goodSize.height, quint32(48));
        const qsizetype box = good.indexOf("jp2c") - 4;
        QVERIFY(box > 0);
        QByteArray wrapped = good.left(box);
        const quint32 length = quint32(8 + tiles.size());
        for (int shift : {24, 16, 8, 0})
            wrapped += char((length >> shift) & 0xFF);
        wrapped += "jp2c" + tiles;
        QCOMPARE(ReadJpeg2000Size(wrapped).tiles, quint64(65535));

        for (const QByteArray &bytes : {tiles, wrapped}) {
            const double start = threadCpuMs();
            QVERIFY(LoadPictureBytes(bytes).isNull());
            // Refused in about a microsecond (the decoder's own header read
            // takes most of a second); counted in this thread's processor
            // time, which a busy machine does not stretch.
            QVERIFY2(threadCpuMs() - start < 200, qPrintable(QString::number(threadCpuMs() - start)));
        }
        QCOMPARE(LoadPictureBytes(good).size(), QSize(64, 48));
    }

    // The edited-picture variant writes the target's own format.
    void convertKeepsTargetFormat()
    {
        QByteArray png;
        QVERIFY(EncodePicture(testPicture(), PicSave::Png, 100, &png));
        const QString src = dir.filePath(QStringLiteral("edit.bmp.src"));
        writeBytes(src, png);
        for (const char *ext : {"png", "bmp", "jp2", "gif"}) {
            const QString target = dir.filePath(QStringLiteral("edited.") + QLatin1String(ext));
            QVERIFY(ConvertPictureFile(src, target));
            QCOMPARE(GetFileKind(target), QLatin1String(ext));
            QCOMPARE(LoadPictureAnyFormat(target).size(), QSize(64, 48));
        }
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
