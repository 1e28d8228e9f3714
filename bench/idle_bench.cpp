// Idle cost of a running station: a modem on the sound card hearing no
// signal, with its spectrum view in a window, against a plain Qt window,
// both run side by side for the same time. Each runs in its own process;
// the CPU time of each process (all its threads) is compared.
//
//   idle_bench [--seconds N] [--rounds R] [--other-recorder MS]
//
// --other-recorder MS: another sound program records the same (default)
// sound source meanwhile (parec asking for MS milliseconds of latency, as a
// sound program of its own would), as operators often run one. With several
// rounds the medians are given as well. IDLE_BENCH_THREADS=1 lists the
// station's CPU per thread.
//
// IDLE_BENCH_ALONE=plain|modem|station runs one kind alone and prints its
// CPU seconds (modem: without the view), to see where the cost lies.
//
// Needs a sound server (PULSE_SERVER, e.g. the one of scripts/test-env.sh);
// without one the modem runs on its clock alone and says so.

#include "modem/modem.h"
#include "modem/modemview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU seconds of each thread of this process, by thread name.
QList<QPair<QString, double>> threadCpu()
{
    QList<QPair<QString, double>> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        // utime and stime are fields 14 and 15 of the line (11 and 12 after the name).
        out.append({QString::fromUtf8(stat.mid(open + 1, close - open - 1)) + u'/' + tid,
                    (fields[11].toDouble() + fields[12].toDouble()) / tick});
    }
    return out;
}

int child(const QString &kind, int seconds)
{
    QWidget window;
    window.resize(640, 200);
    Modem *modem = nullptr;
    ModemView *view = nullptr;
    int handle = 0;
    if (kind == QLatin1String("station") || kind == QLatin1String("modem")) {
        modem = new Modem(&window);
    }
    if (kind == QLatin1String("station")) {
        view = new ModemView(&window);
        view->setGeometry(10, 10, 516, 124);
        handle = modem->DisplayHandle();
        QObject::connect(modem, &Modem::DisplayUpdate, view, [&] { view->DrawDisplay(handle); });
        QObject::connect(modem, &Modem::LevelUpdate, view, [&] { view->DrawLevel(handle); });
    }
    window.show();
    double start = 0;
    long long lines = 0;
    QList<QPair<QString, double>> threadsAtStart;
    if (modem)
        QObject::connect(modem, &Modem::DisplayUpdate, modem, [&] { ++lines; });
    // Measure from one second after start-up (devices opened) for `seconds`.
    QTimer::singleShot(1000, [&] {
        start = processCpuSeconds();
        lines = 0;
        threadsAtStart = threadCpu();
    });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        const double cpu = processCpuSeconds() - start;
        if (qEnvironmentVariableIsSet("IDLE_BENCH_THREADS")) {
            const auto now = threadCpu();
            for (const auto &[name, cpuNow] : now) {
                double before = 0;
                for (const auto &[n, c] : threadsAtStart)
                    if (n == name)
                        before = c;
                std::fprintf(stderr, "  %s thread %-22s %.2f %% of one core\n", qPrintable(kind), qPrintable(name),
                             100 * (cpuNow - before) / seconds);
            }
        }
        std::printf("%s %.3f %lld %d\n", qPrintable(kind), cpu, lines,
                    modem ? int(modem->soundInputOpen() && modem->soundOutputOpen()) : 1);
        std::fflush(stdout);
        QApplication::quit();
    });
    const int rc = QApplication::exec();
    delete modem;
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 60;
    QString childKind;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--child") == 0 && i + 1 < argc)
            childKind = QString::fromLatin1(argv[++i]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!childKind.isEmpty())
        return child(childKind, seconds);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        std::fprintf(stderr, "idle_bench: PULSE_SERVER is not set; the default sound server is used\n");
    if (qEnvironmentVariableIsSet("IDLE_BENCH_ALONE")) {
        // One kind alone, for finding where the cost lies.
        return child(qEnvironmentVariable("IDLE_BENCH_ALONE"), seconds);
    }
    QString recorderMs;
    int rounds = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--other-recorder") == 0)
            recorderMs = QString::fromLatin1(argv[i + 1]);
        else if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, atoi(argv[i + 1]));
    }
    std::vector<double> plainPct, stationPct, ownPct;
    bool allOpen = true;
    for (int round = 0; round < rounds; ++round) {
        QProcess recorder;
        if (!recorderMs.isEmpty()) {
            recorder.setStandardOutputFile(QProcess::nullDevice());
            recorder.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=") + recorderMs});
            if (!recorder.waitForStarted(5000)) {
                std::fprintf(stderr, "idle_bench: parec (pulseaudio-utils) does not start\n");
                return 1;
            }
        }
        QProcess plain, station;
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList common = {QStringLiteral("--seconds"), QString::number(seconds)};
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        plain.start(self, common + QStringList{QStringLiteral("--child"), QStringLiteral("plain")});
        station.start(self, common + QStringList{QStringLiteral("--child"), QStringLiteral("station")});
        plain.waitForFinished(seconds * 1000 + 30000);
        station.waitForFinished(seconds * 1000 + 30000);
        if (recorder.state() != QProcess::NotRunning) {
            recorder.terminate();
            recorder.waitForFinished(5000);
        }
        const QList<QByteArray> p = plain.readAllStandardOutput().trimmed().split(' ');
        const QList<QByteArray> s = station.readAllStandardOutput().trimmed().split(' ');
        if (p.size() < 4 || s.size() < 4) {
            std::fprintf(stderr, "idle_bench: a child failed\n%s", plain.readAllStandardError().constData());
            return 1;
        }
        const double pc = p[1].toDouble(), sc = s[1].toDouble();
        plainPct.push_back(100 * pc / seconds);
        stationPct.push_back(100 * sc / seconds);
        ownPct.push_back(100 * (sc - pc) / seconds);
        allOpen = allOpen && s[3] == "1";
        std::printf("over %d s%s: plain window %.2f s CPU (%.2f %% of one core), station %.2f s CPU (%.2f %%), "
                    "station's own cost %.2f %% of one core; %s spectrum lines; sound devices %s\n",
                    seconds, recorderMs.isEmpty() ? "" : qPrintable(QStringLiteral(", another program recording the source (") + recorderMs + QStringLiteral(" ms)")),
                    pc, plainPct.back(), sc, stationPct.back(), ownPct.back(), s[2].constData(),
                    s[3] == "1" ? "open" : "NOT open");
        std::fflush(stdout);
    }
    if (rounds > 1)
        std::printf("medians of %d rounds: plain window %.2f %%, station %.2f %%, station's own cost %.2f %% of one core\n",
                    rounds, median(plainPct), median(stationPct), median(ownPct));
    return allOpen ? 0 : 1;
}
