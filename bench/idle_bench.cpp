// Idle cost of a running station: a modem on the sound card hearing no
// signal, with its spectrum view in a window, against a plain Qt window,
// both run side by side for the same time. Each runs in its own process;
// the CPU time of each process (all its threads) is compared.
//
//   idle_bench [--seconds N] [--rounds R] [--alone | --other-recorder MS]
//
// Runs both situations: the sound source to itself, then while another
// sound program records the same (default) source (parec asking for 2 ms of
// latency, as a sound program of its own would; operators often run one).
// --alone runs only the first, --other-recorder MS only the second at that
// latency. With several rounds the medians are given as well.
// IDLE_BENCH_THREADS=1 lists the station's CPU per thread.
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

// CPU seconds of each thread of this process, by thread name (the
// scheduler's own count in nanoseconds, not the clock ticks of stat).
QList<QPair<QString, double>> threadCpu()
{
    QList<QPair<QString, double>> out;
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        QFile sched(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (!name.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = sched.readAll().split(' ');
        if (fields.isEmpty())
            continue;
        out.append({QString::fromUtf8(name.readAll().trimmed()) + u'/' + tid, fields[0].toDouble() * 1e-9});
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
    // Both situations by default: the source to ourselves, then beside
    // another recorder at a short latency.
    QString recorderMs = QStringLiteral("2");
    bool alone = true, beside = true;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--other-recorder") == 0 && i + 1 < argc) {
            recorderMs = QString::fromLatin1(argv[i + 1]);
            alone = false;
        } else if (qstrcmp(argv[i], "--alone") == 0) {
            beside = false;
        } else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, atoi(argv[i + 1]));
        }
    }
    bool allOpen = true;
    QStringList summary;
    for (const QString &other : {QString(), recorderMs}) {
        if ((other.isEmpty() && !alone) || (!other.isEmpty() && !beside))
            continue;
        const QString situation = other.isEmpty() ? QStringLiteral("the source to itself")
                                                  : QStringLiteral("beside another program recording the source (")
                                                        + other + QStringLiteral(" ms)");
        std::vector<double> plainPct, stationPct, ownPct;
        for (int round = 0; round < rounds; ++round) {
            QProcess recorder;
            if (!other.isEmpty()) {
                recorder.setStandardOutputFile(QProcess::nullDevice());
                recorder.start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=") + other});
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
            std::printf("over %d s, %s: plain window %.2f s CPU (%.2f %% of one core), station %.2f s CPU (%.2f %%), "
                        "station's own cost %.2f %% of one core; %s spectrum lines; sound devices %s\n",
                        seconds, qPrintable(situation), pc, plainPct.back(), sc, stationPct.back(), ownPct.back(),
                        s[2].constData(), s[3] == "1" ? "open" : "NOT open");
            std::fflush(stdout);
        }
        if (rounds > 1)
            std::printf("medians of %d rounds, %s: plain window %.2f %%, station %.2f %%, station's own cost %.2f %% of one core\n",
                        rounds, qPrintable(situation), median(plainPct), median(stationPct), median(ownPct));
        summary << QStringLiteral("%1 %2 %").arg(situation).arg(median(ownPct), 0, 'f', 2);
    }
    std::printf("station's own cost (median): %s\n", qPrintable(summary.join(QStringLiteral("; "))));
    return allOpen ? 0 : 1;
}
