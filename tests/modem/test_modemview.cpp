// The spectrum view: scale arithmetic (tone, dial frequency, lower-sideband
// mirror), its spectrum line against an FFT of the same samples, and a real
// waterfall fed by a modem hearing a tone.

#include "modem/air.h"
#include "modem/modem.h"
#include "modem/modemview.h"
#include "modem/modulator.h"
#include "modem/spectrum.h"
#include "modem/viewscale.h"

#include <complex>
#include <liquid/liquid.h>
#include <random>

#include <QSignalSpy>
#include <QtTest>

class TestModemView : public QObject {
    Q_OBJECT
private slots:
    void scale_data();
    void scale();
    void scaleLabelsNeverOverlap_data();
    void scaleLabelsNeverOverlap();
    void lineMatchesFft_data();
    void lineMatchesFft();
    void waterfallShowsTone_data();
    void waterfallShowsTone();
};

void TestModemView::scale_data()
{
    QTest::addColumn<double>("tone");
    QTest::addColumn<qlonglong>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("fraction");
    QTest::newRow("tone scale") << 1500.0 << 0LL << false << "1500" << 0.5;
    QTest::newRow("tone scale ignores sideband") << 500.0 << 0LL << true << "500" << 500.0 / 3000;
    QTest::newRow("upper sideband 14.233") << 1500.0 << 14233000LL << false << "14234.5" << 0.5;
    QTest::newRow("lower sideband 7.171, mirrored") << 500.0 << 7171000LL << true << "7170.5"
                                                     << 1.0 - 500.0 / 3000;
}

void TestModemView::scale()
{
    QFETCH(double, tone);
    QFETCH(qlonglong, rf);
    QFETCH(bool, lsb);
    QFETCH(QString, label);
    QFETCH(double, fraction);
    QCOMPARE(viewscale::label(tone, rf, lsb), label);
    QVERIFY(std::fabs(viewscale::fractionOf(tone, rf, lsb) - fraction) < 1e-9);
    QVERIFY(std::fabs(viewscale::toneAt(fraction, rf, lsb) - tone) < 1e-6);
}

void TestModemView::scaleLabelsNeverOverlap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qlonglong>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<QStringList>("texts");
    // Texts are measured at 6 pixels a character; the gap between two is 6.
    QTest::newRow("tone scale, all") << 300 << 0LL << false
                                     << QStringList{"500", "1000", "1500", "2000", "2500"};
    QTest::newRow("14 MHz, all fit") << 300 << 14233000LL << false
                                     << QStringList{"14233.5", "14234.0", "14234.5", "14235.0", "14235.5"};
    QTest::newRow("145 MHz, every other") << 300 << 145500000LL << false
                                          << QStringList{"145500.5", "145501.5", "145502.5"};
    QTest::newRow("145 MHz narrow, short texts") << 150 << 145500000LL << false
                                                 << QStringList{"500.5", "501.5", "502.5"};
    QTest::newRow("narrower, the middle alone") << 40 << 145500000LL << false << QStringList{"501.5"};
    QTest::newRow("too narrow for any") << 20 << 145500000LL << false << QStringList{};
    QTest::newRow("lower sideband runs left to right") << 300 << 7040000LL << true
                                                       << QStringList{"7037.5", "7038.0", "7038.5", "7039.0", "7039.5"};
    QTest::newRow("short text across a MHz") << 150 << 144999000LL << false
                                             << QStringList{"999.5", "0.5", "1.5"};
}

void TestModemView::scaleLabelsNeverOverlap()
{
    QFETCH(int, width);
    QFETCH(qlonglong, rf);
    QFETCH(bool, lsb);
    QFETCH(QStringList, texts);
    auto measure = [](const QString &t) { return 6 * int(t.size()); };
    const std::vector<viewscale::ScaleLabel> labels = viewscale::scaleLabels(width, rf, lsb, measure);
    QStringList got;
    int lastRight = -1000;
    for (const viewscale::ScaleLabel &l : labels) {
        got << l.text;
        const int left = l.x - measure(l.text) / 2;
        QVERIFY(left >= 0 && left + measure(l.text) <= width);
        QVERIFY2(left >= lastRight + 6, qPrintable(l.text));
        lastRight = left + measure(l.text);
    }
    QCOMPARE(got, texts);
}

namespace {

// Peaks of a power spectrum (dB per step of `width` Hz) as frequencies: the
// local maxima within `withinDb` of the highest, or, with `strongest` set,
// only that many of the highest, at least 100 Hz apart.
std::vector<double> peaksOf(const std::vector<float> &db, double width, float withinDb, int strongest = 0)
{
    const float top = *std::max_element(db.begin(), db.end());
    std::vector<std::pair<float, double>> found;
    for (size_t i = 1; i + 1 < db.size(); ++i)
        if (db[i] >= top - withinDb && db[i] > db[i - 1] && db[i] >= db[i + 1])
            found.push_back({db[i], double(i) * width});
    std::sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first > b.first; });
    std::vector<double> out;
    for (const auto &[value, hz] : found) {
        if (strongest && int(out.size()) == strongest)
            break;
        if (std::none_of(out.begin(), out.end(), [&](double o) { return std::fabs(o - hz) < 100; }))
            out.push_back(hz);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Samples: a clean tone, or an FSK-W signal of random bits.
std::vector<float> signalSamples(double toneHz, bool fskW)
{
    std::vector<float> x;
    if (fskW) {
        mdsp::Modulator mod(mdsp::Mode::FskW, 1500.0f);
        std::mt19937 rng(5);
        while (x.size() < 4096)
            mod.pushBit(int(rng() & 1), x);
    } else {
        x.resize(4096);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * float(std::sin(2 * M_PI * toneHz * double(i) / mdsp::SampleRate));
    }
    return x;
}

} // namespace

void TestModemView::lineMatchesFft_data()
{
    QTest::addColumn<double>("tone");
    QTest::addColumn<bool>("fskW");
    QTest::addColumn<qlonglong>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::newRow("1500 Hz tone, tone scale") << 1500.0 << false << 0LL << false;
    QTest::newRow("1503 Hz tone, dial scale") << 1503.0 << false << 14233000LL << false;
    QTest::newRow("987 Hz tone, lower sideband") << 987.0 << false << 7171000LL << true;
    QTest::newRow("FSK-W, tone scale") << 0.0 << true << 0LL << false;
    QTest::newRow("FSK-W, lower sideband") << 0.0 << true << 7171000LL << true;
}

void TestModemView::lineMatchesFft()
{
    QFETCH(double, tone);
    QFETCH(bool, fskW);
    QFETCH(qlonglong, rf);
    QFETCH(bool, lsb);
    const std::vector<float> x = signalSamples(tone, fskW);
    // The modem's spectrum of the samples, as the view gets it.
    mdsp::SpectrumAnalyzer analyzer;
    analyzer.process(x.data(), x.size());
    const std::vector<float> line = viewscale::spectrumLine(analyzer.lastFrame(), mdsp::SpectrumAnalyzer::BinHz);
    QCOMPARE(int(line.size()), viewscale::Columns);
    // An independent FFT of the same last 1024 samples.
    const int n = mdsp::SpectrumAnalyzer::FrameSize;
    std::vector<std::complex<float>> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = x[x.size() - size_t(n) + size_t(i)] * float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n));
    fftplan plan = fft_create_plan(unsigned(n), in.data(), out.data(), LIQUID_FFT_FORWARD, 0);
    fft_execute(plan);
    fft_destroy_plan(plan);
    std::vector<float> fftDb(size_t(n / 2));
    for (int k = 0; k < n / 2; ++k)
        fftDb[size_t(k)] = 10.0f * std::log10(std::norm(out[size_t(k)]) + 1e-12f);
    const double bin = double(mdsp::SampleRate) / n;
    // A clean tone: one peak, nothing else within 15 dB. FSK-W over one
    // frame of data: its two strongest peaks are the tones.
    const int strongest = fskW ? 2 : 0;
    const std::vector<double> expected = peaksOf(fftDb, bin, 15.0f, strongest);
    QCOMPARE(int(expected.size()), fskW ? 2 : 1);
    if (fskW) {
        QVERIFY(std::fabs(expected[0] - 1000.0) <= bin);
        QVERIFY(std::fabs(expected[1] - 2000.0) <= bin);
    }
    // The view's line: the same peaks, and nothing else, each within a bin.
    std::vector<double> drawn = peaksOf(line, viewscale::ColumnHz, 15.0f, strongest);
    for (double &hz : drawn)
        hz += viewscale::ColumnHz / 2;
    QCOMPARE(drawn.size(), expected.size());
    // As drawn from the floor the view starts at (the first line's own): a
    // clean tone rises alone; no trace of rounding elsewhere in the band
    // reaches even a third of the height.
    if (!fskW) {
        const float floor = viewscale::shownFloor(line, viewscale::lineFloor(line));
        int raised = 0;
        for (int c = 0; c < viewscale::Columns; ++c)
            if (viewscale::lineHeight(line[size_t(c)], floor) > 0.33
                && std::fabs(viewscale::columnTone(c) - expected[0]) > 60)
                ++raised;
        QCOMPARE(raised, 0);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        QVERIFY2(std::fabs(drawn[i] - expected[i]) <= bin,
                 qPrintable(QStringLiteral("%1 Hz drawn for %2 Hz").arg(drawn[i]).arg(expected[i])));
        // Where the view draws it, the scale reads the dial frequency of the
        // tone (mirrored on lower sideband).
        const double at = viewscale::fractionOf(drawn[i], rf, lsb);
        const double dial = double(viewscale::dialHz(viewscale::toneAt(at, rf, lsb), rf, lsb));
        const double wanted = double(rf == 0 ? 0 : rf) + (lsb && rf ? -expected[i] : expected[i]);
        QVERIFY(std::fabs(dial - wanted) <= bin + 1);
        if (rf && lsb)
            QVERIFY(std::fabs(at - (1.0 - expected[i] / viewscale::MaxToneHz)) <= bin / viewscale::MaxToneHz);
    }
}

void TestModemView::waterfallShowsTone_data()
{
    QTest::addColumn<int>("rf");
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<double>("expectedFraction");
    QTest::newRow("tone scale") << 0 << false << 1000.0 / 3000;
    QTest::newRow("dial scale, lower sideband") << 7171000 << true << 1.0 - 1000.0 / 3000;
}

void TestModemView::waterfallShowsTone()
{
    QFETCH(int, rf);
    QFETCH(bool, lsb);
    QFETCH(double, expectedFraction);
    ModemAir::Settings s;
    s.snrDb = 20;
    s.speed = 4;
    auto air = ModemAir::create(s);
    Modem tx(air), rx(air);
    ModemView view;
    view.resize(600, 160);
    view.setRfFrequency(rf);
    view.setLowerSideband(lsb);
    int handle = rx.DisplayHandle();
    int drawn = 0;
    connect(&rx, &Modem::DisplayUpdate, &view, [&] {
        view.DrawDisplay(handle);
        ++drawn;
    });
    connect(&rx, &Modem::LevelUpdate, &view, [&] { view.DrawLevel(handle); });
    tx.setTxCarrier(QStringLiteral("1000"));
    tx.SetTxState(4);
    // Six seconds of the tone on the air, and the lines drawn from them.
    const double t0 = air->elapsedSeconds();
    QVERIFY(QTest::qWaitFor([&] { return air->elapsedSeconds() >= t0 + 6 && drawn >= 10; }, 120000));
    tx.SetTxState(0);
    const QImage img = view.grab().toImage();
    if (qEnvironmentVariableIsSet("TALVO_SHOT"))
        img.save(qEnvironmentVariable("TALVO_SHOT") + QTest::currentDataTag() + ".png");
    // The brightest column of the newest waterfall line is the tone's.
    const int y = 4;
    int best = 0, bestValue = -1;
    for (int x = 8; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        const int v = c.red() + c.green() + c.blue();
        if (v > bestValue) {
            bestValue = v;
            best = x;
        }
    }
    const double fraction = double(best - 7) / (img.width() - 7);
    QVERIFY2(std::fabs(fraction - expectedFraction) < 0.02, qPrintable(QString::number(fraction)));
    QVERIFY(bestValue > 300);
    // A click reports the tone under the pointer.
    QSignalSpy notify(&view, &ModemView::ViewNotify);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(best, 50));
    QCOMPARE(notify.count(), 1);
    QVERIFY(std::abs(notify.at(0).at(0).toInt() - 1000) < 40);
}

QTEST_MAIN(TestModemView)
#include "test_modemview.moc"
