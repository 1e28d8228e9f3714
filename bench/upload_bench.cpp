// The current item's upload through a slow line: how long the window's
// thread was held. The upload runs as Tx runs it (UploadCurrentItem) against
// the test FTP server, whose data connections move no more than the given
// bytes a second; a 10 ms timer on the window's thread notes the longest
// gap between its ticks, from the call to its return. A thread beside it,
// with a timer of its own and nothing else to do, shows what the machine
// itself held back meanwhile (a loaded machine, a CPU quota). When the
// progress bar is full (the last byte handed to the line, the server's
// "226" still to come) an on-air refresh is read from the web server, as
// the station's timer reads it: its time shows whether the upload holds it.
//
//   upload_bench [--sizes 300,3000,20000] [--speeds 30,1000]
//
// Sizes in KB (1000 bytes), speeds in kB/s. Every cell runs to its end
// (20 MB at 30 kB/s takes about 11 minutes); "whole" means the server holds
// the item byte for byte. Run from the build tree with TALVO_TEST_SUPPORT
// pointing at tests/support (as the tests do); needs pyftpdlib and Apache
// like the tests.

#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/sharedserver.h"
#include "services/upload.h"
#include "testservers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

QList<int> readList(int argc, char **argv, const char *flag, QList<int> fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], flag) == 0) {
            QList<int> v;
            for (const QByteArray &c : QByteArray(argv[i + 1]).split(','))
                v << c.toInt();
            return v;
        }
    }
    return fallback;
}

struct Row {
    double seconds = 0;
    qint64 longestGap = 0;
    int gapsOver100 = 0;
    qint64 besideGap = 0;   // the idle thread's longest gap
    qint64 refreshMs = -1;  // the on-air refresh started when the bar was full
    double barFullSeconds = 0;
    bool ok = false;
};

// The bar's end starts one on-air refresh, from the event loop.
class BarWatch : public UploadProgressView {
public:
    std::function<void()> full;
    qint64 total = 0;
    void setUploadScale(qint64 bytes) override { total = bytes; }
    void setUploadFilled(qint64 bytes) override
    {
        if (bytes > 0 && bytes >= total && full)
            QTimer::singleShot(0, std::exchange(full, nullptr));
    }
    void enableTx() override {}
};

Row uploadOnce(int kiloBytes, int kiloBytesPerSecond)
{
    Row row;
    TestServers srv;
    srv.setFtpSlow(kiloBytesPerSecond * 1000, 0);
    if (!srv.start()) {
        std::fprintf(stderr, "upload_bench: test servers: %s\n", qPrintable(srv.error()));
        return row;
    }
    QTemporaryDir data;
    AppState app;
    app.DataFolder = data.path();
    app.settings.TxServerAddress = srv.ftpHost();
    app.settings.TxServerUser = srv.ftpUser();
    app.settings.TxServerPassword = srv.ftpPassword();
    app.ServerUrl = srv.webBase();
    srv.makeDir(QStringLiteral("TalvoOnAir"));
    BarWatch bar;
    app.TxProgress = &bar;
    QByteArray bytes(kiloBytes * 1000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) >> 3);
    const QString source = data.filePath(QStringLiteral("item.jpg"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return row;
    }

    QElapsedTimer clock;
    qint64 lastTick = 0;
    bool inside = false;
    auto gap = [&](qint64 now) {
        const qint64 g = now - lastTick;
        row.longestGap = std::max(row.longestGap, g);
        row.gapsOver100 += g > 100;
        lastTick = now;
    };
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (inside)
            gap(clock.elapsed());
    });
    bar.full = [&] {
        row.barFullSeconds = double(clock.elapsed()) / 1000;
        QElapsedTimer refresh;
        refresh.start();
        const QString listing = flow::WaitFor(ReadFolderListing(app, QStringLiteral("TalvoOnAir")));
        row.refreshMs = ListingIsValid(listing, QStringLiteral("TalvoOnAir")) ? refresh.elapsed() : -2;
    };
    std::atomic<qint64> besideLast{-1}, besideGap{0};
    QThread beside;
    auto *besideTimer = new QTimer;
    besideTimer->setInterval(10);
    besideTimer->moveToThread(&beside);
    QObject::connect(besideTimer, &QTimer::timeout, besideTimer, [&] {
        const qint64 now = clock.elapsed();
        if (besideLast >= 0)
            besideGap = std::max<qint64>(besideGap, now - besideLast);
        besideLast = now;
    });
    QObject::connect(&beside, &QThread::started, besideTimer, [besideTimer] { besideTimer->start(); });
    QObject::connect(&beside, &QThread::finished, besideTimer, &QObject::deleteLater);
    clock.start();
    beside.start();
    watch.start();
    inside = true;
    lastTick = clock.elapsed();
    flow::WaitFor(UploadCurrentItem(app, source));
    gap(clock.elapsed());
    inside = false;
    row.seconds = double(clock.elapsed()) / 1000;
    beside.quit();
    beside.wait();
    row.besideGap = besideGap;
    row.ok = !app.uploadFailed() && srv.readFile(QStringLiteral("Talvo/image1")) == bytes;
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    const QList<int> sizes = readList(argc, argv, "--sizes", {300, 3000, 20000});
    const QList<int> speeds = readList(argc, argv, "--speeds", {30, 1000});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("%8s %8s %9s %9s %14s %12s %15s %11s  %s\n", "KB", "kB/s", "seconds", "bar full", "longest gap ms",
                "gaps >100ms", "idle thread ms", "refresh ms", "result");
    for (int speed : speeds) {
        for (int size : sizes) {
            const Row r = uploadOnce(size, speed);
            std::printf("%8d %8d %9.1f %9.1f %14lld %12d %15lld %11lld  %s\n", size, speed, r.seconds,
                        r.barFullSeconds, static_cast<long long>(r.longestGap), r.gapsOver100,
                        static_cast<long long>(r.besideGap), static_cast<long long>(r.refreshMs),
                        r.ok ? "whole" : "failed");
            std::fflush(stdout);
        }
    }
    return 0;
}
