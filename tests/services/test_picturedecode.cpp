// The one picture decoder: every kind decoded whole and fitted to a box, the
// scan limit counted by the JPEG decoder itself, and a decode that stops when
// its owner goes; a GIF judged on its logical screen and its frames composed
// at the size shown; the memory budget the decodes share.
#include "services/flowwait.h"
#include "services/filesave.h"
#include "services/gifdecode.h"
#include "services/jpegdecode.h"
#include "services/picturebudget.h"
#include "services/picturedecode.h"
#include "services/pictures.h"
#include "services/picturewaiting.h"
#include "services/picturework.h"
#include "cputime.h"
#include "testpictures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QPainter>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

#include <jpeglib.h>

namespace {

// Red above, blue below.
QImage twoColours(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 30));
    QPainter p(&img);
    p.fillRect(0, h / 2, w, h - h / 2, QColor(20, 60, 220));
    return img;
}

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, 90);
    return out;
}

// A CMYK JPEG as Photoshop writes it (inverted, with its Adobe marker):
// red above, blue below.
QByteArray cmykJpeg(int w, int h)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const bool top = int(cinfo.next_scanline) < h / 2;
        for (int x = 0; x < w; ++x) {
            // Inverted: each ink's value is what of its colour stays.
            const QColor c = top ? QColor(200, 40, 30) : QColor(20, 60, 220);
            row[size_t(x) * 4] = JSAMPLE(c.red());
            row[size_t(x) * 4 + 1] = JSAMPLE(c.green());
            row[size_t(x) * 4 + 2] = JSAMPLE(c.blue());
            row[size_t(x) * 4 + 3] = 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray out(reinterpret_cast<const char *>(mem), qsizetype(size));
    free(mem);
    return out;
}

// A progressive JPEG whose frame header claims w x h.
QByteArray progressiveClaiming(int w, int h)
{
    QByteArray bytes = testpictures::progressiveJpeg(160, 120);
    const qsizetype sof = bytes.indexOf("\xff\xc2");
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xff);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xff);
    return bytes;
}

DecodedPicture decode(const QByteArray &bytes, QSize box = {}, PictureCancel cancel = nullptr)
{
    PictureRequest request;
    request.bytes = bytes;
    request.box = box;
    request.cancel = std::move(cancel);
    return DecodePicture(request);
}

bool near(QRgb a, QColor b, int tolerance = 30)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

const QColor kRed(200, 40, 30), kBlue(20, 60, 220);

// A thread joined on every way out of a test function, a failed QVERIFY
// included (a thread left joinable ends the program): one not joined by then
// is first made to end by `letGo` (which raises the flag or the cancel it
// waits for).
class JoinedThread {
public:
    template <class Work>
    explicit JoinedThread(Work &&work, std::function<void()> letGo = {})
        : m_letGo(std::move(letGo)), m_thread(std::forward<Work>(work))
    {
    }
    ~JoinedThread()
    {
        if (!m_thread.joinable())
            return;
        if (m_letGo)
            m_letGo();
        m_thread.join();
    }
    JoinedThread(const JoinedThread &) = delete;
    JoinedThread &operator=(const JoinedThread &) = delete;
    void join() { m_thread.join(); }

private:
    std::function<void()> m_letGo;
    std::thread m_thread;
};

} // namespace

class TestPictureDecode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Scan bombs: the last scan of a progressive picture repeated past the
    // limit, plain and with one stray byte after each segment before the
    // first scan, which ends the marker walk's count at 0 scans while the
    // decoder skips the byte and decodes on. The decoder's own count refuses
    // every one within a second; the same stray byte in an ordinary picture
    // is only a warning.
    void scanBombsRefusedByTheDecoder()
    {
        const QByteArray bomb = testpictures::scanRepeatingJpeg(1600, 1200, 40000);
        const QByteArray ordinary = testpictures::progressiveJpeg(1600, 1200);
        const QList<qsizetype> ends = testpictures::segmentEnds(bomb);
        QVERIFY2(ends.size() >= 5, qPrintable(QString::number(ends.size())));
        QCOMPARE(testpictures::segmentEnds(ordinary), ends);
        struct Case {
            QString what;
            QByteArray bytes;
        };
        QList<Case> cases{{QStringLiteral("plain"), bomb}};
        for (qsizetype at : ends)
            cases.append({QStringLiteral("stray byte at %1").arg(at), testpictures::withStrayByte(bomb, at)});
        for (const Case &c : cases) {
            const double start = threadCpuMs();
            const DecodedPicture d = decode(c.bytes, QSize(400, 300));
            const double ms = threadCpuMs() - start;
            QVERIFY2(d.fault == PictureFault::TooManyScans, qPrintable(c.what));
            QVERIFY2(ms < 1000, qPrintable(QStringLiteral("%1: %2 ms").arg(c.what).arg(ms)));
            // The decoder itself, without the marker walk's first answer.
            QCOMPARE(DecodeJpeg(c.bytes, QSize(400, 300), nullptr).fault, PictureFault::TooManyScans);
            // Whole, as a saved copy asks for it.
            QCOMPARE(decode(c.bytes).fault, PictureFault::TooManyScans);
        }
        QVERIFY(ReadJpegFacts(testpictures::withStrayByte(bomb, ends.first())).scans == 0);
        // Fewer scans than the limit, but each walks the whole picture again.
        const QByteArray fewer = testpictures::scanRepeatingJpeg(6000, 4000, 80);
        QVERIFY(ReadJpegFacts(fewer).scans < kJpegMaxScans);
        const double start = threadCpuMs();
        QCOMPARE(decode(fewer, QSize(400, 300)).fault, PictureFault::TooManyScans);
        QVERIFY2(threadCpuMs() - start < 1000, qPrintable(QString::number(threadCpuMs() - start)));
        for (qsizetype at : ends) {
            const DecodedPicture d = decode(testpictures::withStrayByte(ordinary, at), QSize(400, 300));
            QVERIFY2(d.ok(), qPrintable(QString::number(at)));
            QCOMPARE(d.image.size(), QSize(400, 300));
        }
    }

    // Every kind, whole and fitted into a box: its own size, the fitted
    // size, and its colours where they belong.
    void everyKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("bottomBlue");   // false: cut short, the bottom lost
        const QImage pic = twoColours(640, 480);
        const QByteArray baseline = encoded(pic, "JPG");
        QImage grey = pic.convertToFormat(QImage::Format_Grayscale8);
        QByteArray progressive;
        {
            QBuffer buffer(&progressive);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(true);
            writer.write(pic);
        }
        const QSize full(640, 480), box(200, 200), fit(200, 150);
        for (const auto &[name, bytes, format] : {
                 std::tuple{"baseline", baseline, QByteArray("jpeg")},
                 std::tuple{"progressive", progressive, QByteArray("jpeg")},
                 std::tuple{"CMYK", cmykJpeg(640, 480), QByteArray("jpeg")},
                 std::tuple{"PNG", encoded(pic, "PNG"), QByteArray("png")},
                 std::tuple{"BMP", encoded(pic, "BMP"), QByteArray("bmp")},
                 std::tuple{"GIF", EncodeGif(pic), QByteArray("gif")},
                 std::tuple{"JPEG 2000", EncodeJpeg2000(pic), QByteArray("jp2")},
             }) {
            QTest::addRow("%s whole", name) << bytes << format << full << QSize() << full << true;
            QTest::addRow("%s fitted", name) << bytes << format << full << box << fit << true;
        }
        // Grey: compared by its light, not its colour.
        QTest::addRow("grayscale fitted") << encoded(grey, "JPG") << QByteArray("jpeg") << full << box << fit << true;
        // Cut in the middle of its scan: the top as sent, the rest as libjpeg
        // fills what never arrived; a progressive picture's first scans
        // already hold all of it, coarsely.
        QTest::addRow("baseline cut short") << baseline.left(baseline.size() * 4 / 10) << QByteArray("jpeg") << full
                                            << QSize() << full << false;
        QTest::addRow("progressive cut short") << progressive.left(progressive.size() / 2) << QByteArray("jpeg")
                                               << full << box << fit << true;
        // Larger than its box in one side only; smaller than its box: never
        // enlarged; odd sizes that no DCT scale meets exactly.
        QTest::addRow("taller than its box") << encoded(twoColours(300, 600), "JPG") << QByteArray("jpeg")
                                             << QSize(300, 600) << QSize(400, 300) << QSize(150, 300) << true;
        QTest::addRow("smaller than its box") << baseline << QByteArray("jpeg") << full << QSize(1600, 1200) << full
                                              << true;
        QTest::addRow("odd sizes") << encoded(twoColours(1001, 701), "JPG") << QByteArray("jpeg") << QSize(1001, 701)
                                   << QSize(100, 100) << QSize(100, 70) << true;
    }
    void everyKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(QSize, shown);
        QFETCH(bool, bottomBlue);
        QVERIFY(!bytes.isEmpty());
        const DecodedPicture d = decode(bytes, box);
        QVERIFY(d.ok());
        QCOMPARE(d.format, format);
        QCOMPARE(d.fullSize, full);
        QCOMPARE(d.image.size(), shown);
        const QImage img = d.image;
        const QRgb top = img.pixel(img.width() / 2, img.height() / 8);
        const QRgb bottom = img.pixel(img.width() / 2, img.height() * 7 / 8);
        if (img.format() == QImage::Format_Grayscale8) {
            QVERIFY2(qAbs(qGray(top) - qGray(kRed.rgb())) <= 20, qPrintable(QString::number(qGray(top))));
            QVERIFY(qAbs(qGray(bottom) - qGray(kBlue.rgb())) <= 20);
            return;
        }
        QVERIFY2(near(top, kRed), qPrintable(QColor(top).name()));
        QCOMPARE(near(bottom, kBlue), bottomBlue);
    }

    // What is refused, and why.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fault");
        QTest::addRow("no picture") << QByteArray("txt_Arial_20_True_True") << int(PictureFault::NotAPicture);
        QTest::addRow("a JPEG claiming 60000 x 60000") << testpictures::jpegClaiming(60000, 60000)
                                                      << int(PictureFault::TooLarge);
        QTest::addRow("a JPEG's header alone") << testpictures::cameraJpeg(64, 48, 90).left(200)
                                               << int(PictureFault::Broken);
        QImage frame(8, 8, QImage::Format_RGB32);
        frame.fill(Qt::red);
        QByteArray gif = EncodeGif(frame);
        QTest::addRow("a GIF") << gif << int(PictureFault::None);
        // A GIF's size is its logical screen, whatever its frames.
        QTest::addRow("a GIF of a 20000 x 20000 screen") << testpictures::walkingGif(QSize(20000, 20000), 2, QSize(1, 1))
                                                        << int(PictureFault::TooLarge);
        // A first frame that declares 20000 x 20000 pixels (mostly off its
        // screen: the decoder reads them all the same).
        QByteArray offScreen = testpictures::makeGif(QSize(64, 48), {testpictures::GifFrame{QRect(0, 0, 1, 1)}});
        const qsizetype desc = offScreen.indexOf(char(0x2C));
        offScreen.replace(desc + 5, 4, QByteArray("\x20\x4E\x20\x4E", 4));
        QTest::addRow("a GIF frame of 20000 x 20000") << offScreen << int(PictureFault::TooLarge);
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, fault);
        const double start = threadCpuMs();
        QCOMPARE(int(decode(bytes, QSize(100, 100)).fault), fault);
        QVERIFY2(threadCpuMs() - start < 1000, qPrintable(QString::number(threadCpuMs() - start)));
    }

    // Within the pixel limit a progressive picture is shown, whatever its
    // components: its coefficients (2 bytes a pixel in greyscale, 3 in the
    // usual 4:2:0) are the decoder's to keep, beyond its working memory.
    void progressiveWithinThePixelLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addRow("greyscale, 200 megapixels") << testpictures::greyProgressiveClaiming(14142, 14142)
                                                   << QSize(14142, 14142);
        QTest::addRow("4:2:0, 225 megapixels") << progressiveClaiming(15000, 15000) << QSize(15000, 15000);
    }
    void progressiveWithinThePixelLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(qint64(size.width()) * size.height() <= kPictureMaxPixels);
        const DecodedPicture d = decode(bytes, QSize(640, 480));
        QVERIFY2(d.ok(), qPrintable(QStringLiteral("refused, fault %1").arg(int(d.fault))));
        QCOMPARE(d.fullSize, size);
        QCOMPARE(d.image.size(), FittedSize(size, QSize(640, 480)));
    }

    // A phone photo of 108 megapixels, beyond Qt's allocation limit for a
    // whole picture: shown fitted and decoded whole for a saved copy. A
    // whole decode whose cancel flag is raised from another thread ends
    // mid-decode; PictureWork's cancelAll does the same for its work, and
    // the picture threads are free again at once.
    void phonePhotoAndCancel()
    {
        QImage flat(12000, 9000, QImage::Format_RGB32);
        for (int y = 0; y < flat.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(flat.scanLine(y));
            for (int x = 0; x < flat.width(); ++x)
                line[x] = qRgb(x * 255 / 12000, y * 255 / 9000, 128);
        }
        const QByteArray photo = encoded(flat, "JPG");
        flat = QImage();
        const DecodedPicture shown = decode(photo, QSize(1600, 1200));
        QVERIFY(shown.ok());
        QCOMPARE(shown.fullSize, QSize(12000, 9000));
        QCOMPARE(shown.image.size(), QSize(1600, 1200));
        QElapsedTimer clock;
        clock.start();
        const double wholeStart = threadCpuMs();
        {
            const DecodedPicture whole = decode(photo);
            QVERIFY(whole.ok());
            QCOMPARE(whole.image.size(), QSize(12000, 9000));
        }
        const double wholeCpu = threadCpuMs() - wholeStart;
        const qint64 wholeMs = clock.elapsed();

        // Raised while the decode runs: it stops having done a part of it.
        auto cancel = std::make_shared<std::atomic_bool>(false);
        DecodedPicture cancelled;
        double cancelledCpu = 0;
        JoinedThread worker([&] {
            const double start = threadCpuMs();
            cancelled = decode(photo, QSize(), cancel);
            cancelledCpu = threadCpuMs() - start;
        }, [&] { cancel->store(true); });
        QThread::msleep(50);
        cancel->store(true);
        worker.join();
        QCOMPARE(cancelled.fault, PictureFault::Cancelled);
        QVERIFY(cancelled.image.isNull());
        QVERIFY2(cancelledCpu < wholeCpu / 2,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(cancelledCpu).arg(wholeCpu)));

        // Two slow decodes fill both picture threads; cancelled, they leave
        // them to the next piece of work.
        PictureWork slow;
        int answered = 0;
        for (int i = 0; i < 2; ++i) {
            PictureRequest whole;
            whole.bytes = photo;
            slow.decode(whole, [&](const DecodedPicture &) { ++answered; });
        }
        QThread::msleep(50);
        slow.cancelAll();
        clock.start();
        const DecodedPicture next = flow::WaitFor(DecodePictureAsync({QString(), encoded(twoColours(64, 48), "PNG"), {}, nullptr}));
        QVERIFY(next.ok());
        QVERIFY2(clock.elapsed() < wholeMs / 2, qPrintable(QStringLiteral("%1 of %2 ms").arg(clock.elapsed()).arg(wholeMs)));
        QTest::qWait(100);
        QCOMPARE(answered, 0);
    }

    // A rotation's whole picture turned as it is decoded: the same pixels as
    // the picture decoded and then turned, for each quarter, each JPEG
    // layout (colour, grey, CMYK) and a height that is no whole number of
    // the decoder's strips; other formats are turned after their decode.
    void turnedWhileDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("turns");
        QImage pattern(37, 23, QImage::Format_RGB32);
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
        const QByteArray colour = encoded(pattern, "JPG");
        const QByteArray grey = encoded(pattern.convertToFormat(QImage::Format_Grayscale8), "JPG");
        const QByteArray png = encoded(pattern, "PNG");
        for (int turns = 1; turns <= 4; ++turns) {
            QTest::addRow("colour JPEG, %d", turns) << colour << turns;
            QTest::addRow("grey JPEG, %d", turns) << grey << turns;
            QTest::addRow("CMYK JPEG, %d", turns) << cmykJpeg(29, 45) << turns;
            QTest::addRow("PNG, %d", turns) << png << turns;
        }
    }
    void turnedWhileDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, turns);
        const DecodedPicture plain = decode(bytes);
        QVERIFY(plain.ok());
        PictureRequest request;
        request.bytes = bytes;
        request.quarterTurns = turns;
        const DecodedPicture turned = DecodePicture(request);
        QVERIFY(turned.ok());
        QCOMPARE(turned.fullSize, plain.fullSize);
        QCOMPARE(turned.image, plain.image.transformed(QTransform().rotate(90.0 * turns)));
    }

    // A picture many times its box is averaged down in strips before the
    // last smooth step: the result matches Qt's own smooth scaling of the
    // whole picture, for every format a decode gives and with alpha, in size
    // and pixels; fine stripes come out as their mean, not as one stripe.
    void fittedCopyOfALargePicture_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fit");
        QTest::newRow("RGB888, whole factor") << int(QImage::Format_RGB888) << QSize(1000, 700) << QSize(200, 200) << QSize(200, 140);
        QTest::newRow("RGB32, then smooth") << int(QImage::Format_RGB32) << QSize(500, 300) << QSize(200, 200) << QSize(200, 120);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8) << QSize(640, 960) << QSize(100, 100) << QSize(66, 100);
        QTest::newRow("alpha") << int(QImage::Format_ARGB32) << QSize(900, 600) << QSize(150, 150) << QSize(150, 100);
        QTest::newRow("fits already") << int(QImage::Format_RGB888) << QSize(120, 80) << QSize(200, 200) << QSize(120, 80);
    }
    void fittedCopyOfALargePicture()
    {
        QFETCH(int, format);
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(QSize, fit);
        QImage source(full, QImage::Format_ARGB32);
        for (int y = 0; y < full.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(source.scanLine(y));
            for (int x = 0; x < full.width(); ++x) {
                const bool stripes = y > full.height() / 3 && y < full.height() * 2 / 3;
                const int v = stripes ? ((x / 2) % 2) * 255 : x * 255 / full.width();
                line[x] = qRgba(v, y * 255 / full.height(), 255 - v, 96 + (x + y) % 160);
            }
        }
        if (format != QImage::Format_ARGB32)
            source = source.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format(format));
        const QImage fitted = FittedImage(source, box);
        QCOMPARE(fitted.size(), fit);
        const QImage expected =
            source.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
        const QImage got = fitted.convertToFormat(QImage::Format_ARGB32);
        int worst = 0;
        for (int y = 1; y + 1 < fit.height(); ++y)
            for (int x = 1; x + 1 < fit.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        QVERIFY2(worst <= 12, qPrintable(QStringLiteral("worst channel difference %1").arg(worst)));
    }
};


// ---- GIF: judged on its screen, composed at the size shown

class TestGifDecode : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString gifFile(QSize screen, const QList<testpictures::GifFrame> &frames)
    {
        const QString path = m_dir.filePath(QStringLiteral("%1.gif").arg(++m_files));
        return WriteWholeFile(path, testpictures::makeGif(screen, frames)) ? path : QString();
    }

private Q_SLOTS:
    void judgedOnItsScreen_data()
    {
        QTest::addColumn<QByteArray>("gif");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("plays");
        using testpictures::walkingGif;
        QTest::addRow("1 x 1 frames on 8191 x 8191") << walkingGif(QSize(8191, 8191), 1000, QSize(1, 1)) << QSize(8191, 8191)
                                                 << 1000 << true;
        // One past the limit: shown as its first frame.
        QTest::addRow("1001 frames") << walkingGif(QSize(64, 48), 1001, QSize(64, 48)) << QSize(64, 48) << 1001 << false;
        QTest::addRow("one frame") << walkingGif(QSize(64, 48), 1, QSize(64, 48)) << QSize(64, 48) << 1 << false;
    }
    void judgedOnItsScreen()
    {
        QFETCH(QByteArray, gif);
        QFETCH(QSize, screen);
        QFETCH(int, frames);
        QFETCH(bool, plays);
        const DecodedPicture d = decode(gif, QSize(640, 480));
        QVERIFY(d.ok());
        QCOMPARE(d.format, QByteArray("gif"));
        QCOMPARE(d.fullSize, screen);
        QCOMPARE(d.image.size(), FittedSize(screen, QSize(640, 480)));
        QCOMPARE(d.frames, frames);
        QCOMPARE(d.plays, plays);
        // The first frame, red, at the screen's top left (by the share of
        // the canvas pixel it covers).
        QCOMPARE(d.image.pixelColor(0, 0).red(), 255);
        QVERIFY(d.image.pixelColor(0, 0).alpha() > 0);
    }

    // Frames laid over each other as their disposal says, on the screen's
    // own size and on a canvas half its size; after the last, the first.
    void framesComposed()
    {
        using testpictures::GifFrame;
        // Red over all; a green square cleared after it; a blue corner put
        // back after it; a frame that draws nothing but its transparent
        // colour.
        const QString path = gifFile(QSize(8, 8), {GifFrame{QRect(0, 0, 8, 8), 1, 5, 1},
                                                    GifFrame{QRect(0, 0, 4, 4), 2, 7, 2},
                                                    GifFrame{QRect(6, 6, 2, 2), 3, 1, 3},
                                                    GifFrame{QRect(0, 0, 8, 8), 0, 10, 1, 0}});
        const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), none = 0;
        GifAnimation whole(path, QSize(8, 8));
        struct Step {
            int delay;
            QPoint at;
            QRgb colour;
        };
        const Step steps[] = {{50, {5, 5}, red}, {70, {1, 1}, green}, {100, {1, 1}, none}, {100, {7, 7}, blue},
                              {100, {7, 7}, red}, {100, {1, 1}, none}, {50, {1, 1}, red}};
        const int frameOf[] = {0, 1, 2, 2, 3, 3, 0};
        for (int i = 0; i < 7; ++i) {
            if (i == 0 || frameOf[i] != frameOf[i - 1])
                QVERIFY(whole.next());
            QCOMPARE(whole.index(), frameOf[i]);
            QCOMPARE(whole.delayMs(), steps[i].delay);
            QCOMPARE(whole.frame().pixel(steps[i].at), steps[i].colour);
        }
        // Half the size: the green square is a 2 x 2 square, the blue corner
        // one pixel.
        GifAnimation half(path, QSize(4, 4));
        QVERIFY(half.next() && half.next());
        QCOMPARE(half.frame().size(), QSize(4, 4));
        QCOMPARE(half.frame().pixel(1, 1), green);
        QCOMPARE(half.frame().pixel(2, 2), red);
        QVERIFY(half.next());
        QCOMPARE(half.frame().pixel(1, 1), none);
        QCOMPARE(half.frame().pixel(3, 3), blue);
    }

    // A loop composed once is replayed from its frames at the shown size:
    // 20 frames of 2.4 MB each are composed in the first loop and not again
    // in the second, and the pool of kept frames holds them while the
    // animation lives. A loop beyond what one animation may keep is
    // composed anew each time.
    void loopKeptAfterTheFirst_data()
    {
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("kept");
        QTest::addRow("800 x 800, 49 MB a loop") << QSize(800, 800) << true;
        QTest::addRow("2048 x 2048, 320 MB a loop") << QSize(2048, 2048) << false;
    }
    void loopKeptAfterTheFirst()
    {
        QFETCH(QSize, shown);
        QFETCH(bool, kept);
        const QString path = m_dir.filePath(QStringLiteral("loop.gif"));
        QVERIFY(WriteWholeFile(path, testpictures::walkingGif(QSize(4096, 4096), 20, QSize(8, 8))));
        const qint64 loopBytes = 20ll * shown.width() * shown.height() * 4;
        const qint64 poolBefore = GifKeptPoolInUse();
        {
            GifAnimation animation(path, shown);
            const qint64 before = GifFramesComposed().frames;
            for (int i = 0; i < 40; ++i) {
                QVERIFY(animation.next());
                QCOMPARE(animation.index(), i % 20);
            }
            QCOMPARE(GifFramesComposed().frames - before, kept ? 20 : 40);
            QCOMPARE(GifKeptPoolInUse() - poolBefore, kept ? loopBytes : 0);
            // Replayed frames are the frames composed: the third frame's
            // green square at its place.
            for (int i = 0; i < 2; ++i)
                QVERIFY(animation.next());
            QCOMPARE(animation.index(), 1);
            QVERIFY(qGreen(animation.frame().pixel(animation.frame().width() * 8 / 4096, 0)) > 0);
        }
        QCOMPARE(GifKeptPoolInUse(), poolBefore);
    }

    // A frame whose data breaks off (an end code before its pixels are all
    // there) and goes on with blocks that, read from where the decoder
    // stopped, are image records: the facts count the frames by their
    // blocks, and the player draws those frames and no others.
    void playerDrawsTheFramesTheFactsCount()
    {
        auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
        QByteArray gif = testpictures::makeGif(QSize(64, 64), {testpictures::GifFrame{QRect(0, 0, 64, 64), 1}});
        gif.chop(1);   // the trailer, put back at the end
        // The second frame: 64 x 64, its data a clear code, one pixel and
        // the end code (3-bit codes 4, 2, 5) in a block of two bytes.
        gif += char(0x2C) + le16(0) + le16(0) + le16(64) + le16(64) + char(0);
        gif += QByteArray("\x02\x02\x54\x01", 4);
        // Then blocks of 44 bytes: their length byte is an image separator
        // to a reader that lost its place, and each holds a frame of 1 x 1
        // (a clear code and one blue pixel, then padding).
        for (int i = 0; i < 8; ++i) {
            QByteArray hidden = le16(0) + le16(0) + le16(1) + le16(1) + char(0) + char(2);
            hidden += char(32) + QByteArray("\x5C\x01", 2) + QByteArray(30, '\0') + char(0);
            QCOMPARE(hidden.size(), 44);
            gif += char(44) + hidden;
        }
        gif += char(0);    // the end of the second frame's data
        gif += char(0x3B);
        const GifFacts facts = ReadGifFacts(gif);
        QCOMPARE(facts.frames, 2);
        QVERIFY(GifPlays(facts));
        const QString path = m_dir.filePath(QStringLiteral("hidden.gif"));
        QVERIFY(WriteWholeFile(path, gif));
        GifAnimation animation(path, QSize(64, 64));
        int frames = 0;
        for (int i = 0; i < 30; ++i) {
            QVERIFY(animation.next());
            frames = qMax(frames, animation.index() + 1);
        }
        QCOMPARE(frames, facts.frames);
    }

    // A one-pixel frame on a screen far larger than the canvas is laid over
    // the canvas pixel it falls on by the share it covers.
    void tinyFrameOnALargeScreen()
    {
        using testpictures::GifFrame;
        const QString path =
            gifFile(QSize(800, 800), {GifFrame{QRect(0, 0, 800, 800), 1}, GifFrame{QRect(405, 5, 1, 1), 3}});
        GifAnimation animation(path, QSize(80, 80));
        QVERIFY(animation.next() && animation.next());
        const QRgb mixed = animation.frame().pixel(40, 0);
        QCOMPARE(qAlpha(mixed), 255);
        QVERIFY2(qBlue(mixed) >= 1 && qBlue(mixed) <= 6 && qRed(mixed) >= 249, qPrintable(QColor(mixed).name()));
        QCOMPARE(animation.frame().pixel(41, 0), qRgb(255, 0, 0));
    }
};

// ---- the memory the decodes share

class TestPictureBudget : public QObject {
    Q_OBJECT

    // Whether `granted` becomes true within a while (it never becomes true
    // while the rule keeps it waiting).
    static bool soon(const std::atomic_bool &granted, int ms) { return QTest::qWaitFor([&] { return granted.load(); }, ms); }

private Q_SLOTS:
    void rule()
    {
        const qint64 half = kPictureMemoryBudget / 2 + 1;
        // Work beyond the whole budget (a large photo fitted into a pane):
        // granted while nothing else holds memory, never refused.
        {
            PictureMemoryShare beyond(kPictureMemoryBudget + 1);
            QVERIFY(beyond.granted());
            QCOMPARE(beyond.fault(), PictureFault::None);
        }
        // Two shares of more than half never together.
        auto first = std::make_unique<PictureMemoryShare>(half);
        QVERIFY(first->granted());
        std::atomic_bool secondGranted{false}, release{false};
        std::atomic_bool wholeGranted{false}, smallGranted{false}, wholeDone{false};
        // On a failure: every share and wait given up, so each thread ends.
        auto letGo = [&] {
            first.reset();
            release = true;
            wholeDone = true;
        };
        JoinedThread second([&] {
            PictureMemoryShare share(half);
            secondGranted = share.granted();
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }, letGo);
        QVERIFY(!soon(secondGranted, 300));
        first.reset();
        QVERIFY(soon(secondGranted, 10000));
        // Work beyond the budget waits for it to be free, then holds off
        // even the smallest share.
        JoinedThread whole([&] {
            PictureMemoryShare share(kPictureMemoryBudget * 2);
            wholeGranted = share.granted();
            while (!wholeDone.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }, letGo);
        QVERIFY(!soon(wholeGranted, 300));
        release = true;
        second.join();
        QVERIFY(soon(wholeGranted, 10000));
        JoinedThread small([&] { smallGranted = PictureMemoryShare(1).granted(); }, letGo);
        QVERIFY(!soon(smallGranted, 300));
        wholeDone = true;
        whole.join();
        small.join();
        QVERIFY(smallGranted);
        QCOMPARE(PictureMemoryInUse(), 0);
    }

    void cancelledWhileWaiting()
    {
        PictureMemoryShare holder(kPictureMemoryBudget);
        auto cancel = std::make_shared<std::atomic_bool>(false);
        PictureFault fault = PictureFault::None;
        JoinedThread waiter([&] { fault = PictureMemoryShare(1, cancel).fault(); }, [&] { cancel->store(true); });
        cancel->store(true);
        waiter.join();
        QCOMPARE(fault, PictureFault::Cancelled);
    }

    // Two progressive pictures decoded on the picture threads at once, each
    // fitted into a pane: both shown, one after the other (never two shares
    // together). Their coefficients take more than half the budget each, or
    // more than the whole budget (108 megapixels: 324 MB), which is shown
    // all the same, never refused.
    void decodesShareTheBudget_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("more than half the budget") << QSize(9000, 5000);
        QTest::addRow("more than the whole budget") << QSize(12000, 9000);
    }
    void decodesShareTheBudget()
    {
        QFETCH(QSize, size);
        const QByteArray big = progressiveClaiming(size.width(), size.height());
        const qint64 coefficients = ReadJpegFacts(big).coefficientBytes;
        QVERIFY(coefficients > kPictureMemoryBudget / 2);
        ResetPictureMemoryPeak();
        PictureWork work;
        int shown = 0;
        for (int i = 0; i < 2; ++i) {
            PictureRequest request;
            request.bytes = big;
            request.box = QSize(640, 480);
            work.decode(request, [&](const DecodedPicture &d) { shown += d.ok() && d.fullSize == size ? 1 : 0; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(work.pending(), 0, 60000);
        QCOMPARE(shown, 2);
        QVERIFY(PictureMemoryPeak() >= coefficients);
        QVERIFY2(PictureMemoryPeak() < 2 * coefficients, qPrintable(QString::number(PictureMemoryPeak() >> 20)));
    }

    // A board of large progressive tiles queued behind a decode that holds
    // the budget, then a received picture, decoded as the receiver does
    // (DecodePictureWaiting): it comes first once the budget is free, before
    // every tile that was queued before it.
    void receivedPictureBeforeQueuedTiles()
    {
        const QByteArray big = progressiveClaiming(12000, 9000);
        QVERIFY(ReadJpegFacts(big).coefficientBytes > kPictureMemoryBudget);
        auto holder = std::make_unique<PictureMemoryShare>(kPictureMemoryBudget + 1);
        PictureWork board;
        QStringList finished;
        const int tiles = 4;
        for (int i = 1; i <= tiles; ++i) {
            PictureRequest request;
            request.bytes = big;
            request.box = QSize(160, 120);
            board.decode(request, [&finished, i](const DecodedPicture &) { finished << QStringLiteral("tile %1").arg(i); },
                         kBoardPicturePriority);
        }
        // Two tiles hold the board's picture threads, waiting for the budget.
        QTRY_COMPARE_WITH_TIMEOUT(PictureMemoryWaiting(), 2, 10000);
        // The holder lets go once the received picture waits for the budget
        // too; one that never gets that far (no thread free for it) is let
        // go of after a while, and the order below tells.
        QElapsedTimer since;
        since.start();
        QTimer release;
        connect(&release, &QTimer::timeout, this, [&] {
            if (holder && (PictureMemoryWaiting() > 2 || since.elapsed() > 5000))
                holder.reset();
        });
        release.start(10);
        PictureRequest received;
        received.bytes = big;
        received.box = QSize(640, 480);
        const DecodedPicture shown = flow::WaitFor(DecodePictureAsync(received));
        finished << QStringLiteral("received");
        QVERIFY(shown.ok());
        QTRY_COMPARE_WITH_TIMEOUT(board.pending(), 0, 120000);
        QCOMPARE(finished.size(), tiles + 1);
        QVERIFY2(finished.first() == QLatin1String("received"), qPrintable(finished.join(QStringLiteral(", "))));
        QCOMPARE(PictureMemoryInUse(), 0);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    {
        TestPictureDecode decodeTests;
        failed |= QTest::qExec(&decodeTests, argc, argv);
    }
    {
        TestGifDecode gifTests;
        failed |= QTest::qExec(&gifTests, argc, argv);
    }
    {
        TestPictureBudget budgetTests;
        failed |= QTest::qExec(&budgetTests, argc, argv);
    }
    return failed;
}
#include "test_picturedecode.moc"
