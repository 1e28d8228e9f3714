// The Digi-Sites board of 30 sites against hostile sites served by the test
// Apache: the board is built, every read is waited for, the animations play
// for a while; then the peak memory of the process and the peak disk taken
// by the board's tile files are printed.
//
//   dsboard_bench [--sites gif|smallgif|huge|real] [--play SECONDS]
//
//   gif       every site's image1 is a GIF of 20,000 frames (about 25 MB)
//   smallgif  the same with smaller frames, within a tile's file cap
//   huge      every site's image1 is a file of 1 GB (sparse on the server's disk)
//   real      every site's image1 is a 1600 x 1200 JPEG photo
//
// Run from the build tree with TALVO_TEST_SUPPORT pointing at tests/support
// (as the tests do); needs Apache and pyftpdlib like the tests. For the
// figure of the whole process run it under /usr/bin/time -v as well.

#include "digisites/boardhost.h"
#include "digisites/boardlogic.h"
#include "digisites/dsboard.h"
#include "digisites/tilegrid.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "testservers.h"
#include "widgets/anipicture.h"
#include "widgets/downloader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

// A GIF of `frames` copies of one small noisy frame of w x h.
QByteArray longGif(int frames, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y * 13) % 256, (x + y * 7) % 256));
    const QByteArray one = EncodeGif(img);
    const int packed = quint8(one.at(10));
    const int head = 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0);
    const QByteArray frame = one.mid(head, one.size() - head - 1);
    QByteArray out = one.left(head);
    out.reserve(head + qsizetype(frame.size()) * frames + 1);
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out + char(0x3B);
}

QByteArray photo()
{
    QImage img(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x ^ y) * 3) % 256));
    QByteArray out;
    EncodePicture(img, 1, 90, &out);
    return out;
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &f : files)
        total += f.size();
    return total;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QString sites = QStringLiteral("gif");
    int play = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--sites") == 0)
            sites = QString::fromLatin1(argv[++i]);
        else if (qstrcmp(argv[i], "--play") == 0)
            play = atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestServers srv;
    if (!srv.start()) {
        std::fprintf(stderr, "dsboard_bench: test servers: %s\n", qPrintable(srv.error()));
        return 1;
    }
    // One file on the server; every site's row points at it.
    qint64 served = 0;
    if (sites == QLatin1String("gif") || sites == QLatin1String("smallgif")) {
        const QByteArray gif = sites == QLatin1String("gif") ? longGif(20000, 40, 30) : longGif(20000, 24, 18);
        served = gif.size();
        srv.writeFile(QStringLiteral("site/image1"), gif);
    } else if (sites == QLatin1String("huge")) {
        srv.writeFile(QStringLiteral("site/image1"), QByteArray());
        QFile f(srv.root() + QStringLiteral("/site/image1"));
        if (!f.open(QIODevice::ReadWrite) || !f.resize(1024ll * 1024 * 1024)) {
            std::fprintf(stderr, "dsboard_bench: cannot make the 1 GB file\n");
            return 1;
        }
        served = f.size();
    } else {
        const QByteArray jpg = photo();
        served = jpg.size();
        srv.writeFile(QStringLiteral("site/image1"), jpg);
    }
    std::printf("sites: %s, each serving %.1f MB; peak RSS before the board %.1f MB\n", qPrintable(sites),
                served / 1048576.0, peakRssKb() / 1024.0);

    QTemporaryDir data;
    AppState state;
    state.DataFolder = data.path();
    state.LangText = QStringList(179, QString());
    digisites::BoardHost host;
    QStringList boxes, rows;
    for (int k = 1; k <= digisites::kTiles; ++k) {
        const QString name = QStringLiteral("QH%1OST").arg(k, 2, 10, QLatin1Char('0'));
        boxes << name;
        rows << name + QString(20, u' ') + QStringLiteral("Op") + QString(20, u' ') + srv.webBase()
                    + QStringLiteral("site/image1");
    }
    host.boxes = [&] { return boxes; };
    host.sites = [&] { return rows; };
    host.users = [] { return QStringList(); };

    QWidget pane;
    pane.resize(685, 560);
    pane.show();
    const QString tiles = data.filePath(QStringLiteral("DS30"));
    qint64 peakDisk = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peakDisk = std::max(peakDisk, folderBytes(tiles)); });
    sampler.start(50);

    QElapsedTimer clock;
    clock.start();
    digisites::DSBoard board(state, host, &pane);
    board.Form_Load();
    while (!board.downloader().PendingKeys().isEmpty() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 readMs = clock.elapsed();
    // Let the animations play.
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < play * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    peakDisk = std::max(peakDisk, folderBytes(tiles));

    int notFound = 0, animated = 0, stills = 0;
    for (int k = 1; k <= digisites::kTiles; ++k) {
        const digisites::Tile &t = board.tiles().tile(k);
        if (t.frameTag == QLatin1String("404"))
            ++notFound;
        else if (t.ani->isVisibleTo(&board))
            ++animated;
        else if (t.image->hasPicture())
            ++stills;
    }
    std::printf("reads done in %.1f s; tiles: %d not found, %d animated, %d still\n", readMs / 1000.0, notFound,
                animated, stills);
    std::printf("peak RSS %.1f MB; peak disk of the tile files %.1f MB (at the end %.1f MB)\n",
                peakRssKb() / 1024.0, peakDisk / 1048576.0, folderBytes(tiles) / 1048576.0);
    return 0;
}
