// Every picture path against four pictures: the stray-byte scan bomb (a
// progressive 6000 x 4000 JPEG whose last scan is repeated 1000 times, with
// one stray 0x00 byte before its first scan), a progressive 6000 x 4000
// photo, baseline photos of 8000 x 6000 and 12000 x 9000, and two GIFs: 1,000
// frames of 1 x 1 on a logical screen of 8191 x 8191, and 1,001 frames of
// 64 x 48 (one past the frame limit: its first frame shows). For each path
// and picture, in a process of its own: the longest stall of the window's
// event loop (a 10 ms timer's longest gap), the memory the path added (peak
// resident size), and the time until the path had shown the picture (or
// refused it; a path that goes on after showing, as the TX item's upload
// does, is timed to the moment it showed; an animation's figures include 3 s
// of its playing); against a plain QImageReader
// decode of the same file scaled to the pane's 1600 x 1200 box, on the
// calling thread. A progressive photo of 10000 x 7500 (75 megapixels) needs
// more than the picture memory budget alone: it runs alone and is shown.
//
// Then the cost of a shown animation after its first loop: a GIF of 20
// frames of 4096 x 4096 (every frame the whole screen) in the RX pane; once
// its first loop has been composed, the process's processor time per second
// of playing (100 % is one core) and the frames composed meanwhile.
//
//   picturepaths_bench [--folder DIR] [--timeout SECONDS] [--paths a,b]
//
// The pictures are made once into DIR (default /tmp/talvo-picture-bench).
// Run from the build tree with TALVO_ASSETS pointing at the assets, under
// QT_QPA_PLATFORM=offscreen. With TALVO_BENCH_SHOTS naming a folder, each
// cell also saves a picture of every window it shows there.

#include "picturepaths.h"
#include "testpictures.h"
#include "services/gifdecode.h"
#include "services/picturework.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <vector>

#include <gif_lib.h>

using namespace picturepaths;

namespace {

bool writePhoto(const QString &path, int w, int h, bool progressive)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(testpictures::cameraPhoto(w, h));
}

// `frames` frames that each cover the whole screen of side x side, bands
// that move from frame to frame (giflib's encoder: a few hundred KB a frame,
// every pixel decoded each time).
bool writeFullFrameGif(const QString &path, int side, int frames)
{
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject *map = GifMakeMapObject(4, colours);
    int error = 0;
    GifFileType *gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    bool ok = gif && map;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, side, side, 2, 0, map) == GIF_OK;
        const unsigned char name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const unsigned char always[] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
            && EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK
            && EGifPutExtensionBlock(gif, sizeof always, always) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    std::vector<GifPixelType> line(static_cast<size_t>(side), 0);
    for (int f = 0; ok && f < frames; ++f) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK
            && EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < side; ++y) {
            for (int x = 0; x < side; ++x)
                line[size_t(x)] = GifPixelType(((x + y + f * 64) / 256) % 4);
            ok = EGifPutLine(gif, line.data(), side) == GIF_OK;
        }
    }
    if (gif && EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    if (map)
        GifFreeMapObject(map);
    return ok;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The animation's cell: prints "cpu% composed seconds" for `seconds` of
// playing after the first loop, or "- - timeout".
int runAnimationCell(const QString &file, double seconds)
{
    Station st;
    writeFile(st.data(QStringLiteral("Last30Rx/image1")), readAll(file));
    st.w->show();
    QTest::qWait(200);
    const qint64 start = GifFramesComposed().frames;
    st.link->loadLastRx();
    if (!QTest::qWaitFor([&] { return GifFramesComposed().frames - start >= 20; }, 120000)) {
        std::printf("- - timeout\n");
        return 0;
    }
    // One frame more: the second loop has begun.
    QTest::qWait(300);
    const qint64 composed = GifFramesComposed().frames;
    const double cpu = processCpuSeconds();
    QElapsedTimer t;
    t.start();
    QTest::qWait(int(seconds * 1000));
    const double wall = double(t.nsecsElapsed()) / 1e9;
    std::printf("%.1f %lld %.1f\n", 100.0 * (processCpuSeconds() - cpu) / wall, GifFramesComposed().frames - composed, wall);
    std::fflush(stdout);
    std::_Exit(0);
}

struct Picture {
    const char *name;
    const char *file;
};
const Picture kPictures[] = {{"stray-byte bomb", "bomb.jpg"},
                             {"6000x4000 progressive", "p6000.jpg"},
                             {"10000x7500 progressive", "p10000.jpg"},
                             {"8000x6000", "b8000.jpg"},
                             {"12000x9000", "b12000.jpg"},
                             {"GIF 8191 screen", "screen8191.gif"},
                             {"GIF 1001 frames", "frames1001.gif"}};

void makePictures(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    if (!QFile::exists(dir.filePath("bomb.jpg")))
        writeFile(dir.filePath("bomb.jpg"), withStrayByte(testpictures::scanRepeatingJpeg(6000, 4000, 1000)));
    if (!QFile::exists(dir.filePath("p6000.jpg")))
        writePhoto(dir.filePath("p6000.jpg"), 6000, 4000, true);
    if (!QFile::exists(dir.filePath("p10000.jpg")))
        writePhoto(dir.filePath("p10000.jpg"), 10000, 7500, true);
    if (!QFile::exists(dir.filePath("ani4096.gif")))
        writeFullFrameGif(dir.filePath("ani4096.gif"), 4096, 20);
    if (!QFile::exists(dir.filePath("b8000.jpg")))
        writePhoto(dir.filePath("b8000.jpg"), 8000, 6000, false);
    if (!QFile::exists(dir.filePath("b12000.jpg")))
        writePhoto(dir.filePath("b12000.jpg"), 12000, 9000, false);
    // 1,000 frames of 1 x 1 on a logical screen of 8191 x 8191 (23 KB), and
    // one frame more than an animation may have.
    if (!QFile::exists(dir.filePath("screen8191.gif")))
        writeFile(dir.filePath("screen8191.gif"), testpictures::walkingGif(QSize(8191, 8191), 1000, QSize(1, 1), 2));
    if (!QFile::exists(dir.filePath("frames1001.gif")))
        writeFile(dir.filePath("frames1001.gif"), testpictures::walkingGif(QSize(640, 480), 1001, QSize(64, 48), 4));
}

// One cell, in this process: prints "stall memory time shown".
int runCell(const QString &pathName, const QString &file)
{
    const QByteArray bytes = readAll(file);
    if (pathName == QLatin1String("QImageReader")) {
        const double before = peakMemoryMB();
        StallMeter meter;
        QElapsedTimer t;
        t.start();
        QImageReader reader(file);
        reader.setAllocationLimit(1024);
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(QSize(1600, 1200), Qt::KeepAspectRatio));
        const QImage img = reader.read();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("%lld %.0f %.0f %d\n", meter.longestMs(), peakMemoryMB() - before, ms, img.isNull() ? 0 : 1);
        return 0;
    }
    Station st;
    std::vector<PathCase> paths = picturePaths(st, file, bytes);
    for (PathCase &p : paths) {
        if (pathName != QLatin1String(p.name))
            continue;
        p.prepare();
        QTest::qWait(200);
        const double before = peakMemoryMB();
        StallMeter meter;
        QElapsedTimer t;
        t.start();
        // A path may go on after showing the picture (the TX item's upload,
        // here to no server): the time is taken when the picture is shown,
        // looked at every 5 ms while the path's own loops run.
        double shownMs = -1;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (shownMs < 0 && p.shown())
                shownMs = double(t.nsecsElapsed()) / 1e6;
        });
        look.start();
        p.run();
        // The bomb is refused and never shows: its time is the time until the
        // picture threads have given it up.
        const bool bomb = file.endsWith(QLatin1String("bomb.jpg"));
        if (!p.shown())
            (void)QTest::qWaitFor([&] { return p.shown() || (bomb && PictureJobsInFlight() == 0); }, 30000);
        const double ms = shownMs >= 0 ? shownMs : double(t.nsecsElapsed()) / 1e6;
        // An animation's stall and memory are those of its playing too.
        if (file.endsWith(QLatin1String(".gif")))
            QTest::qWait(3000);
        // To look at what the path shows: every window, into the folder
        // TALVO_BENCH_SHOTS names.
        const QString shots = qEnvironmentVariable("TALVO_BENCH_SHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(300);
            QDir().mkpath(shots);
            int n = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->grab().save(QDir(shots).filePath(QStringLiteral("%1-%2-%3.png")
                                                            .arg(pathName, QFileInfo(file).baseName())
                                                            .arg(++n)
                                                            .replace(u' ', u'_')
                                                            .replace(u'/', u'_')));
        }
        std::printf("%lld %.0f %.0f %d\n", meter.longestMs(), peakMemoryMB() - before, ms, p.shown() ? 1 : 0);
        std::fflush(stdout);
        st.dir.remove();
        std::_Exit(0);   // no other teardown: the figures are taken
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder = QStringLiteral("/tmp/talvo-picture-bench");
    int timeout = 120;
    QStringList only;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cell") && i + 2 < args.size())
            return runCell(args[i + 1], args[i + 2]);
        if (args[i] == QLatin1String("--animation-cell"))
            return runAnimationCell(args[i + 1], 10.0);
        if (args[i] == QLatin1String("--folder"))
            folder = args[++i];
        else if (args[i] == QLatin1String("--timeout"))
            timeout = args[++i].toInt();
        else if (args[i] == QLatin1String("--paths"))
            only = args[++i].split(u',');
    }
    makePictures(folder);

    QStringList names{QStringLiteral("QImageReader")};
    {
        Station probe;
        for (const PathCase &p : picturePaths(probe, QString(), QByteArray()))
            names << QString::fromLatin1(p.name);
    }
    std::printf("%-18s %-22s %9s %9s %10s %s\n", "path", "picture", "stall ms", "+MB", "shown ms", "");
    for (const QString &name : names) {
        if (!only.isEmpty() && name != QLatin1String("QImageReader") && !only.contains(name))
            continue;
        for (const Picture &pic : kPictures) {
            QProcess cell;
            cell.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--cell"), name, QDir(folder).filePath(QLatin1String(pic.file))});
            QString line;
            if (!cell.waitForFinished(timeout * 1000)) {
                cell.kill();
                cell.waitForFinished();
                line = QStringLiteral("- - >%1 timeout").arg(timeout * 1000);
            } else {
                line = QString::fromLatin1(cell.readAllStandardOutput()).trimmed().split(u'\n').last();
            }
            const QStringList f = line.split(u' ');
            const bool isBomb = pic.file == QLatin1String("bomb.jpg");
            const bool shown = f.value(3) == QLatin1String("1");
            const char *outcome = f.value(3) == QLatin1String("timeout") ? "still decoding, killed"
                                  : isBomb ? (shown ? "SHOWN" : "refused")
                                           : (shown ? "shown" : "NOT SHOWN");
            std::printf("%-18s %-22s %9s %9s %10s %s\n", qPrintable(name), pic.name, qPrintable(f.value(0)),
                        qPrintable(f.value(1)), qPrintable(f.value(2)), outcome);
            std::fflush(stdout);
        }
    }

    // A shown 4096 x 4096 animation of 20 frames, after its first loop.
    QProcess cell;
    cell.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--animation-cell"), QDir(folder).filePath(QStringLiteral("ani4096.gif"))});
    const bool done = cell.waitForFinished(timeout * 1000);
    if (!done) {
        cell.kill();
        cell.waitForFinished();
    }
    const QStringList f = done ? QString::fromLatin1(cell.readAllStandardOutput()).trimmed().split(u'\n').last().split(u' ')
                               : QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("timeout")};
    std::printf("\nGIF 4096x4096, 20 frames, in the RX pane after its first loop: %s %% of a core, %s frames composed "
                "in %s s\n",
                qPrintable(f.value(0)), qPrintable(f.value(1)), qPrintable(f.value(2)));
    return 0;
}
