// The Modem as the windows drive it, over the in-memory air: event order of
// a transmission (with and without Morse identification), stopping in the
// middle, the tune tone and its level, levels from the start.

#include "modem/air.h"
#include "modem/modem.h"
#include "modem/spectrum.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <complex>
#include <liquid/liquid.h>

#include <mutex>

namespace {

QString announcement(const QString &call)
{
    QString a = QStringLiteral("<><><><><>**");
    for (int i = 0; i < 12; ++i)
        a += call + QStringLiteral("**");
    return a;
}

// Records a modem's events as short words: S1 (TxState 1), N3 (TxNotify 3),
// and the received characters separately.
struct EventLog {
    QStringList events;
    QString chars;
    explicit EventLog(Modem *m)
    {
        QObject::connect(m, &Modem::TxState, m, [this](int s) { events << QStringLiteral("S%1").arg(s); });
        QObject::connect(m, &Modem::TxNotify, m, [this](int c) { events << QStringLiteral("N%1").arg(c); });
        QObject::connect(m, &Modem::RxChar, m, [this](int, const QString &c, int) {
            chars += c;
            if (events.isEmpty() || events.last() != QLatin1String("C"))
                events << QStringLiteral("C");
        });
    }
};

// A test endpoint on the air that records what it hears.
struct Recorder {
    std::mutex mu;
    std::vector<float> samples;
    bool on = false;
    int id;
    std::shared_ptr<ModemAir> air;
    explicit Recorder(std::shared_ptr<ModemAir> a) : air(std::move(a))
    {
        id = air->attach({}, [this](const float *x, size_t n) {
            std::lock_guard lock(mu);
            if (on)
                samples.insert(samples.end(), x, x + n);
        });
    }
    ~Recorder() { air->detach(id); }
    size_t size()
    {
        std::lock_guard lock(mu);
        return samples.size();
    }
    void start()
    {
        std::lock_guard lock(mu);
        samples.clear();
        on = true;
    }
    std::vector<float> take()
    {
        std::lock_guard lock(mu);
        on = false;
        return samples;
    }
};

// Frequency of the strongest component (parabolic peak of a long FFT).
double peakHz(const std::vector<float> &x, double &rms)
{
    const int n = 1 << 15;
    std::vector<std::complex<float>> in(n), out(n);
    double sum = 0;
    for (int i = 0; i < n && i < int(x.size()); ++i) {
        const float w = 0.5f - 0.5f * std::cos(2 * float(M_PI) * i / n);
        in[i] = x[size_t(i)] * w;
        sum += double(x[size_t(i)]) * x[size_t(i)];
    }
    rms = std::sqrt(sum / std::min<size_t>(x.size(), n));
    fftplan p = fft_create_plan(n, in.data(), out.data(), LIQUID_FFT_FORWARD, 0);
    fft_execute(p);
    fft_destroy_plan(p);
    int best = 1;
    for (int k = 1; k < n / 2 - 1; ++k)
        if (std::norm(out[k]) > std::norm(out[best]))
            best = k;
    const double l = std::abs(out[best - 1]), c = std::abs(out[best]), r = std::abs(out[best + 1]);
    const double frac = 0.5 * (l - r) / (l - 2 * c + r);
    return (best + frac) * 8000.0 / n;
}

// True once the air has run `seconds` past `from` (its own clock, which
// falls behind the wall clock on a busy machine); events are handled meanwhile.
bool airPassed(const ModemAir &air, double from, double seconds)
{
    return QTest::qWaitFor([&] { return air.elapsedSeconds() >= from + seconds; }, 120000);
}

ModemAir::Settings fastAir(float snr = 20)
{
    ModemAir::Settings s;
    s.snrDb = snr;
    s.offsetHz = 10;
    s.speed = 20;
    return s;
}

} // namespace

class TestModemEvents : public QObject {
    Q_OBJECT
private slots:
    void transmission_data();
    void transmission();
    void stopInTheMiddle();
    void runsWhileUserInterfaceBusy();
    void tone_data();
    void tone();
    void levelsFromStart();
    void members_data();
    void members();
};

void TestModemEvents::transmission_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("cwId");
    QTest::newRow("GMSK") << "GMSK" << false;
    QTest::newRow("GMSK with CW") << "GMSK" << true;
    QTest::newRow("FSK-W with CW") << "FSK-W" << true;
}

void TestModemEvents::transmission()
{
    QFETCH(QString, mode);
    QFETCH(bool, cwId);
    auto air = ModemAir::create(fastAir());
    Modem a(air), b(air);
    for (Modem *m : {&a, &b}) {
        m->setMode(mode);
        m->setCarrier(1500);
        m->setTxCarrier(QStringLiteral("1500"));
        m->setChannelSetting82(250.0);
    }
    EventLog la(&a), lb(&b);
    Recorder rec(air);
    bool keyedDuringCw = false;
    connect(&a, &Modem::TxNotify, &a, [&](int code) {
        if (code == 3 && cwId) {
            a.setCwSpeed(20);
            a.setModemSetting35(0);
            a.SendCwId(QStringLiteral("de QQ9QQ"));
            a.SetTxState(2);
            a.SetTxState(3);
            rec.start();
            keyedDuringCw = a.pttKeyed();
        }
    });
    const QString text = announcement(QStringLiteral("QQ9QQ"));
    a.SetTxState(1);
    a.SendText(text);
    QTRY_VERIFY_WITH_TIMEOUT(la.events.contains(QLatin1String("N0")), 120000);
    QVERIFY(!a.pttKeyed());
    // Events in order; the echo holds every character once.
    QCOMPARE(la.events, (QStringList{"S1", "C", "N3", "S0", "N0"}));
    QCOMPARE(la.chars, text);
    QVERIFY(!cwId || keyedDuringCw);
    // The other station decoded the announcement; the sender nothing of its own.
    QTRY_COMPARE_WITH_TIMEOUT(lb.chars, text, 60000);
    // Five more seconds of air add nothing.
    QVERIFY(airPassed(*air, air->elapsedSeconds(), 5));
    QCOMPARE(la.chars, text);
    QCOMPARE(la.events.count(QLatin1String("N3")), 1);
    if (cwId) {
        // The identification went out after the data: Morse on 1500 Hz.
        const auto cw = rec.take();
        double rms = 0;
        QVERIFY(cw.size() > 8000);
        QVERIFY(std::fabs(peakHz(cw, rms) - 1500.0 - air->settings().offsetHz) < 5.0);
        QVERIFY(rms > 0.05);
    }
}

void TestModemEvents::stopInTheMiddle()
{
    ModemAir::Settings s = fastAir();
    s.speed = 4;
    auto air = ModemAir::create(s);
    Modem a(air), b(air);
    EventLog la(&a), lb(&b);
    a.SetTxState(1);
    a.SendText(announcement(QStringLiteral("QQ9QQ")));
    QTRY_VERIFY_WITH_TIMEOUT(la.chars.size() >= 20, 60000);
    QVERIFY(a.pttKeyed());
    a.SetTxState(0);
    QVERIFY(!a.pttKeyed());
    QTRY_VERIFY_WITH_TIMEOUT(la.events.contains(QLatin1String("S0")), 60000);
    const int echoed = la.chars.size();
    QVERIFY(airPassed(*air, air->elapsedSeconds(), 6));
    QCOMPARE(la.events, (QStringList{"S1", "C", "S0"}));
    QVERIFY(la.chars.size() <= echoed + 1);
    QVERIFY(!a.pttKeyed());
    // Nothing more went on the air: the other station heard the part that
    // was sent, and no more.
    const QString text = announcement(QStringLiteral("QQ9QQ"));
    QVERIFY(lb.chars.size() <= echoed);
    QVERIFY(text.startsWith(lb.chars));
}

void TestModemEvents::runsWhileUserInterfaceBusy()
{
    ModemAir::Settings s = fastAir();
    s.speed = 8;
    auto air = ModemAir::create(s);
    Modem a(air), b(air);
    EventLog la(&a), lb(&b);
    const QString text = announcement(QStringLiteral("QQ9QQ"));
    a.SetTxState(1);
    a.SendText(text);
    // The user-interface thread looks at no events until push-to-talk is
    // released: the transmission ends without it.
    QVERIFY(a.pttKeyed());
    QElapsedTimer t;
    t.start();
    while (a.pttKeyed() && t.elapsed() < 120000)
        QThread::msleep(20);
    QVERIFY2(!a.pttKeyed(), "still keyed after two minutes without events");
    QTRY_VERIFY_WITH_TIMEOUT(la.events.contains(QLatin1String("N0")), 60000);
    QCOMPARE(la.events, (QStringList{"S1", "C", "N3", "S0", "N0"}));
    QCOMPARE(la.chars, text);
    QTRY_COMPARE_WITH_TIMEOUT(lb.chars, text, 60000);
}

void TestModemEvents::tone_data()
{
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<int>("level");
    QTest::newRow("1500") << "1500" << 16000;
    QTest::newRow("1750 repeater burst") << "1750" << 32000;
    QTest::newRow("level 0 keeps the key down") << "1500" << 0;
}

void TestModemEvents::tone()
{
    QFETCH(QString, carrier);
    QFETCH(int, level);
    ModemAir::Settings s;
    s.speed = 10;
    auto air = ModemAir::create(s);
    Modem a(air);
    EventLog la(&a);
    Recorder rec(air);
    a.setTxLevel(level);
    a.setTxCarrier(carrier);
    a.SetTxState(4);
    QVERIFY(a.pttKeyed());
    // Past the tone's start, then enough of it for the analysis.
    QVERIFY(airPassed(*air, air->elapsedSeconds(), 1));
    rec.start();
    QVERIFY(QTest::qWaitFor([&] { return rec.size() > 40000; }, 120000));
    const auto x = rec.take();
    a.SetTxState(0);
    QVERIFY(!a.pttKeyed());
    QVERIFY(x.size() > 32768);
    double rms = 0;
    const double hz = peakHz(x, rms);
    if (level == 0) {
        QVERIFY(rms < 1e-4);
    } else {
        QVERIFY2(std::fabs(hz - carrier.toDouble()) <= 5.0, qPrintable(QString::number(hz)));
        QVERIFY(std::fabs(rms - level / 32768.0 / std::sqrt(2.0)) < 0.02);
    }
    QTRY_COMPARE_WITH_TIMEOUT(la.events, (QStringList{"S4", "S0"}), 30000);
}

void TestModemEvents::levelsFromStart()
{
    ModemAir::Settings s;
    s.snrDb = 0;
    s.speed = 1;
    auto air = ModemAir::create(s);
    Modem a(air);
    QSignalSpy levels(&a, &Modem::LevelUpdate);
    QSignalSpy display(&a, &Modem::DisplayUpdate);
    const double t0 = air->elapsedSeconds();
    QVERIFY(airPassed(*air, t0, 3));
    QTest::qWait(0);  // the updates of the last moment
    const double seconds = air->elapsedSeconds() - t0;
    const double rate = levels.count() / seconds;
    QVERIFY2(rate >= 5 && rate <= 10, qPrintable(QString::number(rate)));
    QVERIFY(display.count() >= 5);
    QVERIFY(a.inputLevel() > 0);
    QCOMPARE(a.spectrumFrame().size(), size_t(mdsp::SpectrumAnalyzer::FrameSize / 2));
}

void TestModemEvents::members_data()
{
    QTest::addColumn<QString>("soundDevice");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << "-1" << "-1";
    QTest::newRow("one device both ways") << "2" << "2";
    QTest::newRow("pair") << "1,0" << "1,0";
    QTest::newRow("equal pair") << "3,3" << "3";
    QTest::newRow("default in, device out") << "-1,2" << "-1,2";
    QTest::newRow("not a device") << "x" << "-1";
    QTest::newRow("below -1") << "-2" << "-1";
}

void TestModemEvents::members()
{
    QFETCH(QString, soundDevice);
    QFETCH(QString, expected);
    auto air = ModemAir::create();
    Modem m(air);
    m.setSoundDevice(soundDevice);
    QCOMPARE(m.SoundDevice(), expected);
    // "VOX" in the settings keys no serial line and is kept as it is.
    m.setPttPort(QStringLiteral("VOX"));
    QCOMPARE(m.PttPort(), QStringLiteral("VOX"));
    QVERIFY(Modem::serialDeviceForPtt(QStringLiteral("VOX")).isEmpty());
    QVERIFY(Modem::serialDeviceForPtt(QStringLiteral("NONE")).isEmpty());
    QVERIFY(Modem::serialDeviceForPtt(QStringLiteral("Com99")).isEmpty());
    // An unusable transmit carrier leaves the old one.
    m.setTxCarrier(QStringLiteral("1750"));
    m.setTxCarrier(QStringLiteral("abc"));
    QCOMPARE(m.TxCarrier(), QStringLiteral("1750"));
    m.setMode(QStringLiteral("fsk-w"));
    QCOMPARE(m.Mode(), QStringLiteral("FSK-W"));
    m.setTxLevel(40000);
    QCOMPARE(m.TxLevel(), 32000);
    QCOMPARE(Modem::fromDisplayHandle(m.DisplayHandle()), &m);
}

QTEST_MAIN(TestModemEvents)
#include "test_modemevents.moc"
