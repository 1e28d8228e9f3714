// The Digi-Sites board of 30 sites against hostile sites served by the test
// Apache: the board is built, every read is waited for, the animations play
// for a while; then the peak memory of the process and the peak disk taken
// by the board's tile files are printed.
//
//   dsboard_bench [--sites SET] [--play SECONDS] [--wait SECONDS]
//
//   gif       every site's image1 is a GIF of 20,000 frames (about 25 MB)
//   smallgif  the same with smaller frames, within a tile's file cap
//   huge      every site's image1 is a file of 1 GB (sparse on the server's disk)
//   real      every site's image1 is a 1600 x 1200 JPEG photo
//   camera    30 camera JPEGs of 3 to 12 MB, 12 to 48 megapixels
//   scan136k  every site's image1 is a progressive JPEG of 6000 x 4000 whose
//             last scan is repeated 1000 times (170 KB here)
//   scan8m    the same, repeated until the file is 8,494,156 bytes
//   screen8191  every site's image1 is a GIF of 1,000 frames of 1 x 1 pixel
//             on a logical screen of 8191 x 8191 (23 KB)
//   screen4096  the same on a screen of 4096 x 4096
//   progressive108  every site's image1 is a progressive 12000 x 9000 JPEG
//             of one grey (tiny scans: about 270 KB)
//   slowhead  the 1600 x 1200 photo, but the first four sites send theirs
//             2.5 bytes a second: how long until the 26 others are shown
//   progressive99  eight sites, each a progressive 11500 x 8600 JPEG (99
//             megapixels); once the first tile's decode holds the picture
//             memory, a received item (a progressive 6000 x 4000 photo) is
//             decoded as the receiver does: its time behind the tiles
//             against its time alone
//   hostile   a mix: 20,000-frame GIFs (large and small frames), 1 GB tiles,
//             JPEGs claiming 60000 x 60000, both scan-repeating JPEGs, slow
//             tiles (a few bytes a second) and stalled ones (headers, then
//             silence), served partly by a loopback server of the bench
//
// --wait ends the wait for the reads (default 600 s); reads still running
// then are counted. The longest stall of the event loop (a 10 ms timer's
// longest gap) is printed with the rest.
//
// Run from the build tree with TALVO_TEST_SUPPORT pointing at tests/support
// (as the tests do); needs Apache and pyftpdlib like the tests. For the
// figure of the whole process run it under /usr/bin/time -v as well.

#include "services/flowwait.h"
#include "digisites/boardhost.h"
#include "digisites/boardlogic.h"
#include "digisites/dsboard.h"
#include "digisites/tilegrid.h"
#include "services/appstate.h"
#include "services/picturebudget.h"
#include "services/pictures.h"
#include "services/picturework.h"
#include "testpictures.h"
#include "testservers.h"
#include "widgets/anipicture.h"
#include "widgets/downloader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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

// Serves `total` bytes of a picture's length slowly (`bytesPerTick` every
// 500 ms) or, with 0, sends the headers and then nothing.
class SlowServer : public QObject {
public:
    SlowServer(qint64 total, int bytesPerTick) : m_total(total), m_step(bytesPerTick)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                             + QByteArray::number(m_total) + "\r\n\r\n");
                    if (m_step <= 0)
                        return;
                    auto *t = new QTimer(s);
                    QObject::connect(t, &QTimer::timeout, s, [this, s] { s->write(QByteArray(m_step, '\x55')); });
                    t->start(500);
                });
            }
        });
    }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/image1").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    qint64 m_total;
    int m_step;
};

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
    int wait = 600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--sites") == 0)
            sites = QString::fromLatin1(argv[++i]);
        else if (qstrcmp(argv[i], "--play") == 0)
            play = atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--wait") == 0)
            wait = atoi(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestServers srv;
    srv.setWebTrickle(sites == QLatin1String("slowhead"));
    if (!srv.start()) {
        std::fprintf(stderr, "dsboard_bench: test servers: %s\n", qPrintable(srv.error()));
        return 1;
    }
    // The files on the server; each site's row points at one of them
    // (addresses[k - 1] for tile k). They are made in a child process, so
    // that making them does not count in this process's peak memory.
    std::vector<std::unique_ptr<SlowServer>> slow;
    auto plan = [&](bool make) {
        QStringList addresses;
        auto serve = [&](const QString &name, const std::function<QByteArray()> &bytes) {
            if (make) {
                const QByteArray b = bytes();
                srv.writeFile(name + QStringLiteral("/image1"), b);
                std::printf("served %s: %.2f MB\n", qPrintable(name), b.size() / 1048576.0);
            }
            return srv.webBase() + name + QStringLiteral("/image1");
        };
        auto serveHuge = [&](const QString &name) {
            if (make) {
                srv.writeFile(name + QStringLiteral("/image1"), QByteArray());
                QFile f(srv.root() + QLatin1Char('/') + name + QStringLiteral("/image1"));
                if (!f.open(QIODevice::ReadWrite) || !f.resize(1024ll * 1024 * 1024)) {
                    std::fprintf(stderr, "dsboard_bench: cannot make the 1 GB file\n");
                    std::exit(1);
                }
                std::printf("served %s: 1 GB (sparse)\n", qPrintable(name));
            }
            return srv.webBase() + name + QStringLiteral("/image1");
        };
        if (sites == QLatin1String("gif") || sites == QLatin1String("smallgif")) {
            const bool large = sites == QLatin1String("gif");
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [large] {
                                        return large ? longGif(20000, 40, 30) : longGif(20000, 24, 18);
                                    }));
        } else if (sites == QLatin1String("huge")) {
            addresses = QStringList(digisites::kTiles, serveHuge(QStringLiteral("site")));
        } else if (sites == QLatin1String("camera")) {
            // Six photos from 12 to 48 megapixels, each served to five sites.
            const struct { int w, h, q; } shots[] = {{4000, 3000, 85}, {4000, 3000, 97}, {6000, 4000, 90},
                                                     {6000, 4000, 95}, {8000, 6000, 75}, {8000, 6000, 84}};
            QStringList six;
            for (int i = 0; i < 6; ++i) {
                const auto shot = shots[i];
                six << serve(QStringLiteral("photo%1").arg(i + 1),
                             [shot, i] { return testpictures::cameraJpeg(shot.w, shot.h, shot.q, quint32(i + 1)); });
            }
            for (int k = 0; k < digisites::kTiles; ++k)
                addresses << six.at(k % 6);
        } else if (sites == QLatin1String("scan136k")) {
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [] {
                                        return testpictures::scanRepeatingJpeg(6000, 4000, 1000);
                                    }));
        } else if (sites == QLatin1String("scan8m")) {
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [] {
                                        return testpictures::scanRepeatingJpeg(6000, 4000, 0, 8494156);
                                    }));
        } else if (sites == QLatin1String("screen8191") || sites == QLatin1String("screen4096")) {
            const int side = sites == QLatin1String("screen8191") ? 8191 : 4096;
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [side] {
                                        return testpictures::walkingGif(QSize(side, side), 1000, QSize(1, 1), 2);
                                    }));
        } else if (sites == QLatin1String("progressive108")) {
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [] {
                                        return testpictures::progressiveJpeg(12000, 9000);
                                    }));
        } else if (sites == QLatin1String("slowhead")) {
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [] { return photo(); }));
            for (int k = 1; k <= 4; ++k)
                addresses[k - 1] = srv.trickleAddress(5, 2, QStringLiteral("slow%1/image1").arg(k));
        } else if (sites == QLatin1String("progressive99")) {
            addresses = QStringList(digisites::kTiles, QString());
            const QString big = serve(QStringLiteral("site"), [] { return testpictures::progressiveJpeg(11500, 8600); });
            for (int k = 1; k <= 8; ++k)
                addresses[k - 1] = big;
        } else if (sites == QLatin1String("hostile")) {
            const QString gif = serve(QStringLiteral("gif"), [] { return longGif(20000, 40, 30); });
            const QString smallGif = serve(QStringLiteral("smallgif"), [] { return longGif(20000, 24, 18); });
            const QString huge = serveHuge(QStringLiteral("huge"));
            const QString claim = serve(QStringLiteral("claim"), [] { return testpictures::jpegClaiming(60000, 60000); });
            const QString scanSmall = serve(QStringLiteral("scan136k"),
                                            [] { return testpictures::scanRepeatingJpeg(6000, 4000, 1000); });
            const QString scanLarge = serve(QStringLiteral("scan8m"),
                                            [] { return testpictures::scanRepeatingJpeg(6000, 4000, 0, 8494156); });
            QString trickle, stalled;
            if (!make) {
                slow.push_back(std::make_unique<SlowServer>(5000000, 8));
                slow.push_back(std::make_unique<SlowServer>(5000000, 0));
                trickle = slow[0]->address();
                stalled = slow[1]->address();
            }
            addresses = {gif,       gif,       gif,       gif,       smallGif,  smallGif,  huge,      huge,
                         huge,      huge,      huge,      claim,     claim,     claim,     claim,     claim,
                         scanSmall, scanSmall, scanSmall, scanSmall, scanLarge, scanLarge, scanLarge, scanLarge,
                         trickle,   trickle,   trickle,   stalled,   stalled,   stalled};
        } else {
            addresses = QStringList(digisites::kTiles, serve(QStringLiteral("site"), [] { return photo(); }));
        }
        return addresses;
    };
    std::fflush(stdout);
    const pid_t maker = fork();
    if (maker == 0) {
        plan(true);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (maker < 0 || waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dsboard_bench: the served files could not be made\n");
        return 1;
    }
    const QStringList addresses = plan(false);
    // The received item of progressive99, and its decode alone.
    const bool received = sites == QLatin1String("progressive99");
    PictureRequest item;
    item.bytes = received ? testpictures::photoJpeg(6000, 4000, 85, true) : QByteArray();
    item.box = QSize(1600, 1200);
    double aloneMs = 0, behindMs = -1;
    if (received) {
        QElapsedTimer alone;
        alone.start();
        const bool ok = flow::WaitFor(DecodePictureAsync(item)).ok();
        aloneMs = alone.nsecsElapsed() / 1e6;
        std::printf("received item alone: %.1f s (%s)\n", aloneMs / 1000.0, ok ? "shown" : "not shown");
    }
    std::printf("sites: %s; peak RSS before the board %.1f MB\n", qPrintable(sites), peakRssKb() / 1024.0);

    QTemporaryDir data;
    AppState state;
    state.DataFolder = data.path();
    state.LangText = QStringList(179, QString());
    digisites::BoardHost host;
    QStringList boxes, rows;
    for (int k = 1; k <= digisites::kTiles; ++k) {
        const QString name = QStringLiteral("QH%1OST").arg(k, 2, 10, QLatin1Char('0'));
        boxes << name;
        rows << name + QString(20, u' ') + QStringLiteral("Op") + QString(20, u' ') + addresses.at(k - 1);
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

    // The event loop's longest stall: the longest gap between ticks of a 10 ms timer.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, tick.restart());
    });
    tick.start();
    ticker.start(10);

    qint64 healthyMs = -1;
    bool itemAsked = false;
    QElapsedTimer clock;
    clock.start();
    digisites::DSBoard board(state, host, &pane);
    board.Form_Load();
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if ((board.downloader().PendingKeys().isEmpty() && board.tiles().decodesPending() == 0
             && (!itemAsked || behindMs >= 0))
            || clock.elapsed() > wait * 1000)
            loop.quit();
    });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sites == QLatin1String("slowhead") && healthyMs < 0) {
            bool all = true;
            for (int k = 5; k <= digisites::kTiles; ++k)
                all = all && board.tiles().tile(k).image->hasPicture();
            if (all)
                healthyMs = clock.elapsed();
        }
        if (received && !itemAsked && PictureMemoryInUse() > 0) {
            // A tile's decode holds the picture memory: the item arrives.
            itemAsked = true;
            QTimer::singleShot(0, [&] {
                QElapsedTimer behind;
                behind.start();
                flow::WaitFor(DecodePictureAsync(item));
                behindMs = behind.nsecsElapsed() / 1e6;
            });
        }
    });
    watch.start(50);
    loop.exec();
    const qint64 readMs = clock.elapsed();
    const int running = board.downloader().PendingKeys().size();
    // Let the animations play.
    QElapsedTimer playing;
    playing.start();
    QTimer::singleShot(play * 1000, &loop, &QEventLoop::quit);
    loop.exec();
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
    std::printf("reads done in %.1f s (%d still running); tiles: %d not found, %d animated, %d still\n",
                readMs / 1000.0, running, notFound, animated, stills);
    if (sites == QLatin1String("slowhead"))
        std::printf("the 26 healthy tiles behind four sites of 2.5 bytes a second: %s\n",
                    healthyMs < 0 ? "not all shown"
                                  : qPrintable(QStringLiteral("all shown after %1 s").arg(healthyMs / 1000.0, 0, 'f', 1)));
    if (received)
        std::printf("a received item behind eight 99 MP tiles: %s (alone %.1f s)\n",
                    behindMs < 0 ? "never decoded"
                                 : qPrintable(QStringLiteral("decoded %1 s after it arrived").arg(behindMs / 1000.0, 0, 'f', 1)),
                    aloneMs / 1000.0);
    std::printf("longest event-loop stall %lld ms\n", (long long)longestGap);
    std::printf("peak RSS %.1f MB; peak disk of the tile files %.1f MB (at the end %.1f MB)\n",
                peakRssKb() / 1024.0, peakDisk / 1048576.0, folderBytes(tiles) / 1048576.0);
    return 0;
}
