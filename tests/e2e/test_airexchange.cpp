// Two stations on one machine, each its own `talvo` process with its own data
// folder: QQ9QQ (A) loads a 640 x 480 JPEG and presses Tx; its modem plays the
// announcement into the PulseAudio null sink "air", QB2BB (B) hears it on the
// sink's monitor, fetches the picture from A's web space, keeps, shows,
// archives and publishes it, and confirms it on the shared server, where A's
// RX-OK poll finds the report. Real FTP and web servers throughout: one for
// the shared server (with B's Digi-Site) and one web space per station.
#include "stations.h"

#include "panes/panetext.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "services/itemhistory.h"
#include "services/rxarchive.h"
#include "testservers.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using namespace e2e;

namespace {

// From pressing Tx to the last check. An exchange takes about ten seconds;
// the rest is room for a busy machine, not a goal.
constexpr int kExchangeMs = 120000;
// For a station to come up, or its sound devices to open.
constexpr int kStartMs = 60000;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 640 x 480 JPEG with some detail in it, as a camera might give.
QByteArray testPicture()
{
    QImage img(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, (x ^ y) & 0xff));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return b;
}

// The trailer a reception appends: "***QQ9QQ-TALVO-*S/N=<n>dB*<MM/dd/yyyy  h:nn am/pm>" CR LF.
// Captures the report and the date.
const QRegularExpression kTrailer(QStringLiteral(
    "^\\*\\*\\*QQ9QQ-TALVO-\\*(S/N=-?\\d+dB)\\*(\\d\\d/\\d\\d/\\d{4}  \\d{1,2}:\\d\\d [ap]m)\\r\\n$"));

// The servers and the two stations of one exchange.
struct Exchange {
    TestServers shared, webA, webB;
    Station a{QStringLiteral("A (QQ9QQ)")}, b{QStringLiteral("B (QB2BB)")};
    SettingsRecord settingsA, settingsB;
    QString pulse, archiveB, picturePath;
    QByteArray picture;

    // Starts the servers, writes both stations' files and starts A, then B,
    // and waits until B lists A as on the air. Empty on success, else why not.
    QString setUp(const QString &frequency, const QStringList &blockedByB = {})
    {
        QString why;
        pulse = pulseServer(&why);
        if (pulse.isEmpty())
            return why;
        for (TestServers *s : {&shared, &webA, &webB})
            if (!s->start())
                return QStringLiteral("test servers: ") + s->error();
        shared.makeDir(QStringLiteral("TalvoOnAir"));
        shared.makeDir(QStringLiteral("TalvoRxOk"));
        shared.makeDir(QStringLiteral("QB2BB"));
        webA.makeDir(QStringLiteral("Talvo"));
        webB.makeDir(QStringLiteral("Talvo"));

        settingsA = stationSettings(QStringLiteral("QQ9QQ"), QStringLiteral("Jan Doe"), frequency);
        useWebSpace(settingsA, webA);
        settingsA.Latitude = QStringLiteral("60.17");
        settingsA.Longitude = QStringLiteral("24.94");
        settingsB = stationSettings(QStringLiteral("QB2BB"), QStringLiteral("Bob Roe"), frequency);
        useWebSpace(settingsB, webB);
        useDigiSites(settingsB, shared, QStringLiteral("QB2BB"));
        settingsB.Latitude = QStringLiteral("40.7");
        settingsB.Longitude = QStringLiteral("-74.0");
        archiveB = b.path(QStringLiteral("Archive"));
        QDir().mkpath(archiveB);
        settingsB.RxArchiveOn = 1;
        settingsB.RxArchiveFolder = archiveB + QLatin1Char('/');
        settingsB.RxArchiveLimit = QStringLiteral("100mb");
        if (!a.writeFiles(shared, settingsA, &why) || !b.writeFiles(shared, settingsB, &why))
            return why;
        if (!blockedByB.isEmpty() && !b.writeBlockList(blockedByB))
            return QStringLiteral("cannot write B's Block.txt");

        picture = testPicture();
        picturePath = a.path(QStringLiteral("sunset.jpg"));
        QFile f(picturePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(picture) != picture.size())
            return QStringLiteral("cannot write the picture to send");
        f.close();

        // A first, so that B finds A's on-air entry when it starts.
        if (!a.start(pulse, picturePath))
            return QStringLiteral("station A does not start: ") + QStringLiteral(TALVO_EXE);
        if (!waitFor([&] { return a.hasState() || !a.running(); }, kStartMs) || !a.running())
            return QStringLiteral("station A did not come up\n") + a.log();
        if (!b.start(pulse))
            return QStringLiteral("station B does not start");
        if (!waitFor([&] { return bListsA() || !b.running(); }, kStartMs) || !b.running())
            return QStringLiteral("station B did not come up with QQ9QQ in its on-air list\n") + b.log();
        // Both stations' sound devices open (the modem retries each second
        // until they are).
        for (const Station *s : {&a, &b})
            if (!waitFor([&] { return s->state().value(QStringLiteral("sound")) == QLatin1String("open") || !s->running(); },
                         kStartMs)
                || !s->running())
                return s->name() + QStringLiteral(" did not open its sound devices\n") + s->log();
        return {};
    }

    bool bListsA() const
    {
        for (const QString &row : b.state().values(QStringLiteral("onair")))
            if (row.startsWith(QLatin1String("QQ9QQ")))
                return true;
        return false;
    }

    template <typename F>
    static bool waitFor(F done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    QString logs() const { return a.log() + QLatin1Char('\n') + b.log(); }
};

// Every check of a completed exchange; returns what is still missing (empty
// when all hold). `reportSeen` keeps whether B's RX-OK report was on the
// shared server at some point (A's poll removes it again), `listSeen` whether
// A showed it.
QStringList missingAfterExchange(Exchange &x, bool &reportSeen, bool &listSeen)
{
    QStringList missing;
    const QString reportName = RxOkReportName(x.settingsB, QStringLiteral("QQ9QQ"));
    reportSeen = reportSeen || x.shared.exists(QStringLiteral("TalvoRxOk/") + reportName);

    const QByteArray got = readBytes(stationlink::HistoryFile(x.b.path(QStringLiteral("Last30Rx")), 1));
    const QString trailer = QString::fromLatin1(got.mid(x.picture.size()));
    const QRegularExpressionMatch m = kTrailer.match(trailer);
    if (!got.startsWith(x.picture))
        missing << QStringLiteral("B's Last30Rx/image1 does not start with the picture's bytes");
    else if (!m.hasMatch())
        missing << QStringLiteral("B's Last30Rx/image1 trailer is \"%1\"").arg(trailer);
    else {
        // The pane after a reception: "de" and the sender, then the report
        // and time of the trailer, the size in pixels and the file's size.
        const QString caption = QStringLiteral("  ") + m.captured(1) + QStringLiteral("    ") + m.captured(2)
                                + QStringLiteral("    640 x 480 pixels    ") + panes::fileSize(got.size());
        const WindowState st = x.b.state();
        if (st.value(QStringLiteral("rxde")) != QStringLiteral("de QQ9QQ"))
            missing << QStringLiteral("B's pane shows \"%1\", not \"de QQ9QQ\"").arg(st.value(QStringLiteral("rxde")));
        if (st.value(QStringLiteral("rxname")) != caption)
            missing << QStringLiteral("B's caption is \"%1\", expected \"%2\"").arg(st.value(QStringLiteral("rxname")), caption);
    }

    const QStringList archived = QDir(x.archiveB).entryList(QDir::Files);
    if (archived.size() != 1 || !stationlink::IsArchiveName(archived.value(0))
        || !archived.value(0).contains(QStringLiteral("_QQ9QQ_Jan--5Doe_"))
        || !readBytes(QDir(x.archiveB).filePath(archived.value(0))).startsWith(x.picture))
        missing << QStringLiteral("B's archive holds %1").arg(archived.join(QStringLiteral(", ")));

    if (!reportSeen)
        missing << QStringLiteral("no RX-OK report %1 in TalvoRxOk").arg(reportName);

    if (got.isEmpty() || x.shared.readFile(QStringLiteral("QB2BB/image1")) != got)
        missing << QStringLiteral("B's Digi-Sites folder holds no copy of the received picture as image1");
    if (!x.shared.exists(QStringLiteral("QB2BB/checknew.jpg")))
        missing << QStringLiteral("B's Digi-Sites folder holds no checknew.jpg");

    // Each poll round shows "Downloading" for a moment: what counts is that
    // the list of B alone and "Rx Ok (1)" were shown together.
    const WindowState st = x.a.state();
    const QStringList rows = st.values(QStringLiteral("rxokrow"));
    const QString label = st.value(QStringLiteral("rxok"));
    listSeen = listSeen
               || (rows.size() == 1 && rows.value(0).startsWith(QLatin1String("QB2BB\t")) && label == QStringLiteral("Rx Ok (1)"));
    if (!listSeen)
        missing << QStringLiteral("A's RX-OK list holds [%1] under \"%2\"").arg(rows.join(QStringLiteral(" | ")), label);

    // A's map (the world map) labels B left of B's projected point, 40.7 N
    // 74.0 W at (805, 360).
    const QStringList labels = st.values(QStringLiteral("maplabel"));
    bool placed = false;
    for (const QString &l : labels) {
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.size() == 5 && f[0] == QStringLiteral(" QB2BB  ") && f[1].toInt() + f[3].toInt() == 805 - 7
            && std::abs(f[2].toInt() + f[4].toInt() / 2 - 360) <= 1)
            placed = true;
    }
    if (!placed)
        missing << QStringLiteral("A's map \"%1\" shows the labels [%2]")
                       .arg(st.value(QStringLiteral("mapname")), labels.join(QStringLiteral(" | ")));
    return missing;
}

void exchangePicture(const QString &frequency, const QString &mode)
{
    Exchange x;
    const QString why = x.setUp(frequency);
    if (!why.isEmpty())
        QFAIL(qPrintable(why));
    // Both stations work the frequency's mode, label and modem alike.
    QCOMPARE(x.a.state().value(QStringLiteral("mode")), QStringLiteral("Mode ") + mode);
    QCOMPARE(x.b.state().value(QStringLiteral("mode")), QStringLiteral("Mode ") + mode);
    QCOMPARE(x.a.state().value(QStringLiteral("modemmode")), mode);
    QCOMPARE(x.b.state().value(QStringLiteral("modemmode")), mode);

    x.a.pullTrigger();
    QElapsedTimer t;
    t.start();
    bool reportSeen = false, listSeen = false;
    QStringList missing;
    do {
        QTest::qWait(100);
        missing = missingAfterExchange(x, reportSeen, listSeen);
    } while (!missing.isEmpty() && t.elapsed() < kExchangeMs && x.a.running() && x.b.running());
    if (!missing.isEmpty())
        QFAIL(qPrintable(QStringLiteral("after %1 s:\n  ").arg(t.elapsed() / 1000.0)
                         + missing.join(QStringLiteral("\n  ")) + QLatin1Char('\n') + x.logs()));
}

} // namespace

class TestAirExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictureOnHf() { exchangePicture(QStringLiteral("14.230"), QStringLiteral("GMSK")); }
    void pictureOnVhf() { exchangePicture(QStringLiteral("145.500"), QStringLiteral("FSK-W")); }

    // B has QQ9QQ on its block list: it says so and never asks A's web space
    // for the item.
    void blockedSenderIsNotFetched()
    {
        Exchange x;
        const QString why = x.setUp(QStringLiteral("14.230"), {QStringLiteral("QQ9QQ")});
        if (!why.isEmpty())
            QFAIL(qPrintable(why));
        const QString notice =
            QStringLiteral("QQ9QQ ") + QString::fromUtf8(kEnglishLines[132 - 1].text);
        x.a.pullTrigger();
        const bool told = Exchange::waitFor(
            [&] { return x.b.state().value(QStringLiteral("call")) == notice || !x.b.running(); }, kExchangeMs);
        QVERIFY2(told && x.b.running(),
                 qPrintable(QStringLiteral("B's call label reads \"%1\", not \"%2\"\n")
                                .arg(x.b.state().value(QStringLiteral("call")), notice)
                            + x.logs()));
        // The rest of the announcement passes, and B still asks for nothing.
        QVERIFY2(Exchange::waitFor([&] { return x.a.state().value(QStringLiteral("ptt")) == QLatin1String("off"); },
                                   kExchangeMs),
                 qPrintable(x.logs()));
        QTest::qWait(2000);  // what B heard last reaches its decoder
        const QByteArray log = readBytes(x.webA.accessLog());
        QVERIFY2(!log.contains("Talvo/image1"), log.constData());
        QVERIFY(!QFile::exists(stationlink::HistoryFile(x.b.path(QStringLiteral("Last30Rx")), 1)));
    }
};

QTEST_MAIN(TestAirExchange)
#include "test_airexchange.moc"
