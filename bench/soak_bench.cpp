// Hours on the air: two stations, each the real program as its own process,
// through the try-out's servers (scripts/tryout.sh), A sending every 20 s in
// turn a 640 x 480 JPEG, a 12 MP JPEG, a text message, a CQ picture and a
// 5 s video, B receiving, reporting and opening a gallery or the board now
// and then. Every 15 s it prints both stations' resident memory, open file
// descriptors and threads; at the end, the growth per hour fitted to the
// samples after the warm-up, and how many items A saw confirmed (a text
// message cannot be seen so: four in five at most).
//
//   soak_bench [--minutes 120] [--warmup 10] [--every 20] [--sample 15]
//              [--root DIR] [--port 8080] [--program PATH]
//
// --program runs another build of the program (a copy kept from before a
// change, say) in place of this tree's.
//
// Needs Xvfb, pulseaudio, pulseaudio-utils, apache2, python3-pyftpdlib and
// ffmpeg, and a built tree (the program and tools/talvo-serverfile). It starts
// a PulseAudio server of its own (never exiting when idle) and an Xvfb
// display, and stops them, the stations and the servers by their process ids
// at the end. The try-out's FTP ports (2121-2123, or three from
// TALVO_TRYOUT_FTP_PORT on) must be free, so two runs side by side need a
// --port, a --root and TALVO_TRYOUT_FTP_PORT of their own.
#include "mainwindow/listfiles.h"
#include "mainwindow/secretstore.h"
#include "mainwindow/settingsfile.h"
#include "services/filesave.h"
#include "services/settingsrecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

struct Options {
    double minutes = 120;
    double warmup = 10;
    int every = 20;
    int sample = 15;
    QString root;
    int port = 8080;
    QString program;
};

Options readOptions(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        const QString &a = args[i];
        const QString v = args[i + 1];
        if (a == QLatin1String("--minutes")) o.minutes = v.toDouble();
        else if (a == QLatin1String("--warmup")) o.warmup = v.toDouble();
        else if (a == QLatin1String("--every")) o.every = std::max(5, v.toInt());
        else if (a == QLatin1String("--sample")) o.sample = std::max(1, v.toInt());
        else if (a == QLatin1String("--root")) o.root = v;
        else if (a == QLatin1String("--port")) o.port = v.toInt();
        else if (a == QLatin1String("--program")) o.program = v;
        else continue;
        ++i;
    }
    return o;
}

// Runs a program to its end; its output goes to `log`. The exit code, or -1.
int runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QString &log)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(log, QIODevice::Append);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A process that runs for the whole soak, ended by its id.
struct Background {
    std::unique_ptr<QProcess> proc;
    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QString &log)
    {
        proc = std::make_unique<QProcess>();
        proc->setProcessEnvironment(env);
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->setStandardOutputFile(log, QIODevice::Append);
        proc->setStandardInputFile(QProcess::nullDevice());
        proc->start(program, args);
        return proc->waitForStarted(10000);
    }
    qint64 pid() const { return proc && proc->state() == QProcess::Running ? proc->processId() : 0; }
    void stop()
    {
        if (!proc || proc->state() == QProcess::NotRunning)
            return;
        proc->terminate();
        if (!proc->waitForFinished(5000)) {
            proc->kill();
            proc->waitForFinished(3000);
        }
    }
    ~Background() { stop(); }
};

// What /proc tells of a process: resident memory (MB), descriptors, threads.
struct Sample {
    double rssMb = 0;
    int fds = 0;
    int threads = 0;
};

Sample sampleOf(qint64 pid)
{
    Sample s;
    if (pid <= 0)
        return s;
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.simplified().split(' ');
            if (w.size() >= 2 && w[0] == "VmRSS:")
                s.rssMb = w[1].toDouble() / 1024.0;
            else if (w.size() >= 2 && w[0] == "Threads:")
                s.threads = w[1].toInt();
        }
    }
    s.fds = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return s;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// Least-squares slope of y over x.
double slope(const std::vector<double> &x, const std::vector<double> &y)
{
    const size_t n = x.size();
    if (n < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = double(n) * sxx - sx * sx;
    return d == 0 ? 0 : (double(n) * sxy - sx * sy) / d;
}

// The lines "name<TAB>value" of a station's state file under `name`.
QStringList stateValues(const QString &file, const QString &name)
{
    QFile f(file);
    QStringList values;
    if (!f.open(QIODevice::ReadOnly))
        return values;
    const QString prefix = name + QLatin1Char('\t');
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            values << line.mid(prefix.size());
    return values;
}

// A station's command file, written anew (whole) with each new line.
struct Commands {
    QString file;
    QByteArray lines;
    void add(const QString &line)
    {
        lines += line.toUtf8() + '\n';
        WriteWholeFile(file, lines);
    }
};

struct Station {
    QString name, call, op, web, lat, lon, digiSites;
    QString dir, state, log;
    Commands commands;
    Background proc;
};

SettingsRecord stationSettings(const Station &st)
{
    SettingsRecord s;
    s.OwnCallsign = st.call;
    s.OperatorName = st.op;
    s.CurrentFrequency = QStringLiteral("14.230");
    s.PttPort = QStringLiteral("NONE");
    s.LanguageName = QStringLiteral("English");
    s.PanelSide = QStringLiteral("Left");
    s.GuiScale = 1.0f;
    s.SpeechOn = 0;
    s.GreetingOn = 0;
    s.SoundOkOn = 0;
    s.SoundFailedOn = 0;
    s.ShowHelpMessages = false;
    s.SelectedCQSlot = 1;
    return s;
}

struct Fit {
    std::vector<double> t, a, b;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const Options o = readOptions(QCoreApplication::arguments());
    const QString source = QStringLiteral(TALVO_SOURCE_DIR);
    const QString build = QStringLiteral(TALVO_BUILD_DIR);
    const QString root = o.root.isEmpty() ? QDir::tempPath() + QStringLiteral("/talvo-soak") : o.root;
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QString logs = root + QStringLiteral("/logs");
    QDir().mkpath(logs);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALVO_TRYOUT"), root + QStringLiteral("/tryout"));
    env.insert(QStringLiteral("TALVO_TRYOUT_PORT"), QString::number(o.port));
    env.insert(QStringLiteral("TALVO_BUILD_DIR"), build);
    env.remove(QStringLiteral("TALVO_DATA_DIR"));

    // A sound server of our own that never ends when idle; the try-out's
    // "air" adds the sinks and the source.
    const QString pulseDir = root + QStringLiteral("/pulse");
    QDir().mkpath(pulseDir + QStringLiteral("/runtime"));
    QDir().mkpath(pulseDir + QStringLiteral("/state"));
    QFile::setPermissions(pulseDir + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = pulseDir + QStringLiteral("/native");
    QProcessEnvironment penv = env;
    penv.insert(QStringLiteral("XDG_RUNTIME_DIR"), pulseDir + QStringLiteral("/runtime"));
    penv.insert(QStringLiteral("PULSE_RUNTIME_PATH"), pulseDir + QStringLiteral("/runtime"));
    penv.insert(QStringLiteral("PULSE_STATE_PATH"), pulseDir + QStringLiteral("/state"));
    penv.insert(QStringLiteral("HOME"), pulseDir + QStringLiteral("/state"));
    Background pulse;
    if (!pulse.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--disallow-exit=yes"), QStringLiteral("--use-pid-file=no"),
                      QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
                      QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket},
                     penv, logs + QStringLiteral("/pulse.log"))) {
        out << "cannot start pulseaudio\n";
        return 1;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
        QThread::msleep(100);
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);

    // A display of our own.
    int display = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    Background xvfb;
    if (!xvfb.start(QStringLiteral("Xvfb"),
                    {QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1920x1200x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
                    env, logs + QStringLiteral("/xvfb.log"))) {
        out << "cannot start Xvfb\n";
        return 1;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); ++i)
        QThread::msleep(100);
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    const QString tryout = source + QStringLiteral("/scripts/tryout.sh");
    const QString toolLog = logs + QStringLiteral("/tryout.log");
    struct ServersDown {
        QString tryout, log;
        QProcessEnvironment env;
        ~ServersDown() { runTool(QStringLiteral("bash"), {tryout, QStringLiteral("stop")}, env, log); }
    } serversDown{tryout, toolLog, env};
    if (runTool(QStringLiteral("bash"), {tryout, QStringLiteral("servers")}, env, toolLog) != 0 ||
        runTool(QStringLiteral("bash"), {tryout, QStringLiteral("air")}, env, toolLog) != 0) {
        out << "the try-out's servers or air did not start: see " << toolLog << "\n";
        return 1;
    }

    // The items A sends.
    const QString items = root + QStringLiteral("/items");
    QDir().mkpath(items);
    const QString ffLog = logs + QStringLiteral("/ffmpeg.log");
    auto ffmpeg = [&](const QStringList &args) {
        return runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + args, env, ffLog) == 0;
    };
    const QString small = items + QStringLiteral("/small.jpg"), large = items + QStringLiteral("/large.jpg"),
                  cq = items + QStringLiteral("/cq.jpg"), video = items + QStringLiteral("/clip.mp4");
    if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x480"),
                 QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3"), small}) ||
        !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=4000x3000"),
                 QStringLiteral("-vf"), QStringLiteral("noise=alls=30"), QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("3"), large}) ||
        !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240"),
                 QStringLiteral("-frames:v"), QStringLiteral("1"), cq}) ||
        !ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x360:rate=25"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                 QStringLiteral("-t"), QStringLiteral("5"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                 QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), video})) {
        out << "ffmpeg could not make the items: see " << ffLog << "\n";
        return 1;
    }

    Station a{QStringLiteral("A"), QStringLiteral("QQ9QQ"), QStringLiteral("Anna"), QStringLiteral("qq9qq"),
              QStringLiteral("60.17"), QStringLiteral("24.94"), QString(), {}, {}, {}, {}, {}};
    Station b{QStringLiteral("B"), QStringLiteral("QB2BB"), QStringLiteral("Bert"), QStringLiteral("qb2bb"),
              QStringLiteral("48.85"), QStringLiteral("2.35"), QStringLiteral("QB2BB"), {}, {}, {}, {}, {}};
    for (Station *st : {&a, &b}) {
        st->dir = root + QLatin1Char('/') + st->name;
        st->state = st->dir + QStringLiteral("-state.txt");
        st->commands.file = st->dir + QStringLiteral("-commands.txt");
        st->log = logs + QLatin1Char('/') + st->name + QStringLiteral(".log");
        QDir().mkpath(st->dir + QStringLiteral("/CQimages"));
        SecretStore secrets(st->dir);
        if (!settingsfile::saveFile(st->dir + QStringLiteral("/Talvo.cfg"), stationSettings(*st), &secrets)) {
            out << "cannot write " << st->dir << "/Talvo.cfg\n";
            return 1;
        }
        listfiles::writeLines(st->dir + QStringLiteral("/Frequencies.txt"), {QStringLiteral("7.171")});
        CopyWholeFile(cq, st->dir + QStringLiteral("/CQimages/CQ1.jpg"));
        QStringList args{tryout, QStringLiteral("station"), st->dir, st->call, st->op, st->web,
                         QStringLiteral("14.230"), st->lat, st->lon};
        if (!st->digiSites.isEmpty())
            args << st->digiSites;
        if (runTool(QStringLiteral("bash"), args, env, toolLog) != 0) {
            out << "tryout.sh station failed: see " << toolLog << "\n";
            return 1;
        }
        WriteWholeFile(st->commands.file, QByteArray());
    }
    // A first, so that B finds A's on-air entry when it starts; then both
    // sound devices open.
    auto waitFor = [](const std::function<bool()> &done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms && !g_stop)
            QThread::msleep(200);
        return done();
    };
    for (Station *st : {&a, &b}) {
        QProcessEnvironment senv = env;
        senv.insert(QStringLiteral("TALVO_TEST_STATE"), st->state);
        senv.insert(QStringLiteral("TALVO_TEST_COMMANDS"), st->commands.file);
        senv.insert(QStringLiteral("XDG_CONFIG_HOME"), st->dir + QStringLiteral("/config"));
        const QString program = o.program.isEmpty() ? build + QStringLiteral("/src/app/talvo") : o.program;
        if (!st->proc.start(program, {QStringLiteral("--data-dir"), st->dir}, senv, st->log)) {
            out << "cannot start station " << st->name << "\n";
            return 1;
        }
        if (!waitFor([&] { return QFileInfo::exists(st->state) || !st->proc.pid(); }, 120000) || !st->proc.pid()) {
            out << "station " << st->name << " did not come up: see " << st->log << "\n";
            return 1;
        }
    }
    const bool ready = waitFor(
        [&] {
            return stateValues(b.state, QStringLiteral("onair")).join(QLatin1Char('\n')).contains(a.call) &&
                   stateValues(a.state, QStringLiteral("sound")).value(0) == QLatin1String("open") &&
                   stateValues(b.state, QStringLiteral("sound")).value(0) == QLatin1String("open");
        },
        120000);
    if (!ready) {
        out << "the stations did not come up on the air (B lists A, both sound devices open): see " << logs << "\n";
        return 1;
    }

    // A's turns and B's looks at its pages.
    const QStringList turns{QStringLiteral("send ") + small, QStringLiteral("send ") + large,
                            QStringLiteral("text Soak test message, the quick brown fox jumps over the lazy dog."),
                            QStringLiteral("cq"), QStringLiteral("send ") + video};
    const QStringList looks{QStringLiteral("page 5"), QStringLiteral("page 2"), QStringLiteral("page 6"),
                            QStringLiteral("page 2"), QStringLiteral("page 7"), QStringLiteral("page 2")};

    out << "soak: " << o.minutes << " min, an item every " << o.every << " s, samples every " << o.sample
        << " s, warm-up " << o.warmup << " min; root " << root << "\n";
    out << "  min    A MB  fds thr    B MB  fds thr   sent conf  load\n";
    out.flush();

    QElapsedTimer clock;
    clock.start();
    qint64 nextTurn = 5000, nextLook = 5000 + o.every * 500, nextSample = 0;
    int sent = 0, looked = 0, confirmed = 0;
    bool confirmedShown = false;
    Fit fit;
    double maxA = 0, maxB = 0, loadSum = 0;
    int loadN = 0;
    while (!g_stop && clock.elapsed() < qint64(o.minutes * 60000)) {
        const qint64 now = clock.elapsed();
        if (!a.proc.pid() || !b.proc.pid()) {
            out << "a station has ended: see " << logs << "\n";
            break;
        }
        if (now >= nextTurn) {
            a.commands.add(turns[sent % turns.size()]);
            ++sent;
            nextTurn += o.every * 1000;
        }
        if (now >= nextLook) {
            b.commands.add(looks[looked % looks.size()]);
            ++looked;
            nextLook += o.every * 1000;
        }
        // A's RX-OK list is emptied at each Tx and CQ/73 press and gains B
        // when B's report is found. The text's Transmit leaves the list as
        // it is, so a text message is never counted: all confirmed is four
        // items in five.
        const bool shown = stateValues(a.state, QStringLiteral("rxokrow")).join(QLatin1Char(' ')).contains(b.call);
        if (shown && !confirmedShown)
            ++confirmed;
        confirmedShown = shown;
        if (now >= nextSample) {
            const Sample sa = sampleOf(a.proc.pid()), sb = sampleOf(b.proc.pid());
            const double minutes = now / 60000.0, load = loadAverage();
            out << QString::asprintf("%5.1f  %6.1f %4d %3d  %6.1f %4d %3d  %5d %4d %5.2f\n", minutes, sa.rssMb, sa.fds,
                                     sa.threads, sb.rssMb, sb.fds, sb.threads, sent, confirmed, load);
            out.flush();
            maxA = std::max(maxA, sa.rssMb);
            maxB = std::max(maxB, sb.rssMb);
            loadSum += load;
            ++loadN;
            if (minutes >= o.warmup) {
                fit.t.push_back(minutes / 60.0);
                fit.a.push_back(sa.rssMb);
                fit.b.push_back(sb.rssMb);
            }
            nextSample += o.sample * 1000;
        }
        QThread::msleep(500);
    }
    const double ran = clock.elapsed() / 60000.0;
    out << QString::asprintf("ran %.1f min; %d items sent, %d confirmed at A; mean load %.2f\n", ran, sent, confirmed,
                             loadN ? loadSum / loadN : 0.0);
    if (fit.t.size() >= 2)
        out << QString::asprintf("after %.0f min (%d samples): A %+.1f MB/h (max %.1f MB), B %+.1f MB/h (max %.1f MB)\n",
                                 o.warmup, int(fit.t.size()), slope(fit.t, fit.a), maxA, slope(fit.t, fit.b), maxB);
    else
        out << "too short for a fit after the warm-up\n";
    out.flush();
    a.proc.stop();
    b.proc.stop();
    return 0;
}
