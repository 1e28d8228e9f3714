// Idle cost of a running station: a modem on the sound card hearing no
// signal, with its spectrum view in a window, against a plain Qt window,
// both run side by side for the same time. Each runs in its own process;
// the CPU time of each process (all its threads) is compared.
//
//   idle_bench [--seconds N]
//
// IDLE_BENCH_ALONE=plain|modem|station runs one kind alone and prints its
// CPU seconds (modem: without the view), to see where the cost lies.
//
// Needs a sound server (PULSE_SERVER, e.g. the one of scripts/test-env.sh);
// without one the modem runs on its clock alone and says so.

#include "modem/modem.h"
#include "modem/modemview.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>

namespace {

double processCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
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
    if (modem)
        QObject::connect(modem, &Modem::DisplayUpdate, modem, [&] { ++lines; });
    // Measure from one second after start-up (devices opened) for `seconds`.
    QTimer::singleShot(1000, [&] { start = processCpuSeconds(); lines = 0; });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        const double cpu = processCpuSeconds() - start;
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
    QProcess plain, station;
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList common = {QStringLiteral("--seconds"), QString::number(seconds)};
    plain.start(self, common + QStringList{QStringLiteral("--child"), QStringLiteral("plain")});
    station.start(self, common + QStringList{QStringLiteral("--child"), QStringLiteral("station")});
    plain.waitForFinished(seconds * 1000 + 30000);
    station.waitForFinished(seconds * 1000 + 30000);
    const QList<QByteArray> p = plain.readAllStandardOutput().trimmed().split(' ');
    const QList<QByteArray> s = station.readAllStandardOutput().trimmed().split(' ');
    if (p.size() < 4 || s.size() < 4) {
        std::fprintf(stderr, "idle_bench: a child failed\n%s%s", plain.readAllStandardError().constData(),
                     station.readAllStandardError().constData());
        return 1;
    }
    const double pc = p[1].toDouble(), sc = s[1].toDouble();
    std::printf("over %d s: plain window %.2f s CPU (%.2f %% of one core), station %.2f s CPU (%.2f %%), "
                "station's own cost %.2f %% of one core; %s spectrum lines; sound devices %s\n",
                seconds, pc, 100 * pc / seconds, sc, 100 * sc / seconds, 100 * (sc - pc) / seconds,
                s[2].constData(), s[3] == "1" ? "open" : "NOT open");
    return 0;
}
