// The real audio path once: two modems in two processes share a PulseAudio
// null sink "air" (started by scripts/test-env.sh). One plays the
// announcement into "air" twice (the second time after its output has been
// held while receiving), the other records "air.monitor" and must decode
// both. Fails, with the reason, when that sound server is not running.

#include "modem/modem.h"
#include "modem/pulseinput.h"
#include "testsound.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

QString announcement()
{
    QString a = QStringLiteral("<><><><><>**");
    for (int i = 0; i < 12; ++i)
        a += QStringLiteral("QQ9QQ**");
    return a;
}

// One station in its own process: "tx" sends the announcement twice, 1.5 s
// apart, "rx" prints what it decodes and ends when it has both whole
// announcements or after two minutes (room for a busy machine).
int station(const QString &role)
{
    Modem modem;
    modem.setMode(QStringLiteral("GMSK"));
    modem.setCarrier(1500);
    modem.setTxCarrier(QStringLiteral("1500"));
    modem.setTxLevel(16000);
    modem.setSoundDevice(-1);
    QString got;
    QTimer::singleShot(120000, QCoreApplication::instance(), [] { QCoreApplication::exit(3); });
    if (role == QLatin1String("switch")) {
        // Changing the sound device closes the open streams while the audio
        // thread keeps pumping; it must survive and open them again.
        int switches = 0;
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, QCoreApplication::instance(), [&] {
            if (!modem.soundInputOpen() || !modem.soundOutputOpen())
                return;
            if (++switches > 6)
                QCoreApplication::exit(0);
            else
                modem.setSoundDevice(switches % 2 ? QStringLiteral("0") : QStringLiteral("-1"));
        });
        step.start(150);
        return QCoreApplication::exec();
    }
    // Start once the sound device is open (the server may list it late).
    QTimer poll;
    poll.start(50);
    if (role == QLatin1String("rx")) {
        QObject::connect(&modem, &Modem::RxChar, QCoreApplication::instance(), [&](int, const QString &c, int) {
            got += c;
            std::printf("%s", qPrintable(c));
            std::fflush(stdout);
            if (got.count(announcement()) >= 2)
                QCoreApplication::exit(0);
        });
        QObject::connect(&poll, &QTimer::timeout, QCoreApplication::instance(), [&] {
            if (!modem.soundInputOpen())
                return;
            poll.stop();
            QTimer::singleShot(500, QCoreApplication::instance(), [] {
                std::printf("READY\n");
                std::fflush(stdout);
            });
        });
    } else {
        int sent = 0;
        QObject::connect(&modem, &Modem::TxNotify, QCoreApplication::instance(), [&](int code) {
            if (code != 0)
                return;
            if (++sent == 2)
                QCoreApplication::exit(0);
            QTimer::singleShot(1500, QCoreApplication::instance(), [&] {
                modem.SetTxState(1);
                modem.SendText(announcement());
            });
        });
        QObject::connect(&poll, &QTimer::timeout, QCoreApplication::instance(), [&] {
            if (!modem.soundOutputOpen())
                return;
            poll.stop();
            modem.SetTxState(1);
            modem.SendText(announcement());
        });
    }
    return QCoreApplication::exec();
}

} // namespace

class TestModemAudio : public QObject {
    Q_OBJECT
private slots:
    void announcementThroughPulseAudio();
    void deviceChangeWhileRunning();
    void directInputWaitsForItsReader();
};

void TestModemAudio::directInputWaitsForItsReader()
{
    const QString server = testPulseServer();
    if (server.isEmpty())
        QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
    qputenv("PULSE_SERVER", server.toUtf8());
    PulseInput missing;
    QVERIFY(!missing.open("no_such_source", 8000, 2000));
    QByteArray none;
    QVERIFY(!missing.readAll(none));
    // What comes while nobody reads waits, and is taken in one go: half a
    // second of 8,000 two-byte samples, the server keeping up to two seconds.
    // (The sink's own monitor: it runs while nothing plays into the sink.)
    PulseInput in;
    QVERIFY(in.open("air.monitor", 8000, 2000));
    QByteArray got;
    // The server takes a moment before the first piece.
    QTRY_VERIFY_WITH_TIMEOUT(in.readAll(got) && !got.isEmpty(), 10000);
    got.clear();
    QThread::msleep(500);
    QVERIFY(in.readAll(got));
    QVERIFY2(got.size() >= 4000 && got.size() <= 2000 * 16 && got.size() % 2 == 0, QByteArray::number(got.size()));
}

void TestModemAudio::deviceChangeWhileRunning()
{
    const QString server = testPulseServer();
    if (server.isEmpty())
        QFAIL("No PulseAudio test server: run scripts/test-env.sh start first");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--station"), QStringLiteral("switch")});
    QVERIFY(p.waitForFinished(150000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

void TestModemAudio::announcementThroughPulseAudio()
{
    const QString server = testPulseServer();
    if (server.isEmpty())
        QFAIL("No PulseAudio test server: run scripts/test-env.sh start first "
              "(it needs the Debian package pulseaudio)");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server);
    env.insert(QStringLiteral("PULSE_SINK"), QStringLiteral("air"));
    env.insert(QStringLiteral("PULSE_SOURCE"), QStringLiteral("air_in"));
    const QString self = QCoreApplication::applicationFilePath();
    QProcess rx, tx;
    rx.setProcessEnvironment(env);
    tx.setProcessEnvironment(env);
    rx.setProcessChannelMode(QProcess::SeparateChannels);
    rx.start(self, {QStringLiteral("--station"), QStringLiteral("rx")});
    QVERIFY(rx.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += rx.readAllStandardOutput()).contains("READY")
                                 || rx.state() != QProcess::Running,
                             60000);
    QVERIFY2(rx.state() == QProcess::Running, rx.readAllStandardError().constData());
    tx.start(self, {QStringLiteral("--station"), QStringLiteral("tx")});
    QVERIFY(tx.waitForFinished(150000));
    QVERIFY2(tx.exitCode() == 0, tx.readAllStandardError().constData());
    rx.waitForFinished(150000);
    const QByteArray heard = out + rx.readAllStandardOutput();
    QVERIFY2(rx.exitCode() == 0, (heard + "\n" + rx.readAllStandardError()).constData());
    QVERIFY2(QString::fromLatin1(heard).count(announcement()) >= 2, heard.constData());
}

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--station") == 0) {
            QCoreApplication app(argc, argv);
            return station(QString::fromLatin1(argv[i + 1]));
        }
    QCoreApplication app(argc, argv);
    TestModemAudio t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_modemaudio.moc"
