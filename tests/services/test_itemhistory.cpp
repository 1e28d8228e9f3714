// The received history across a crash: an arrival cut off at any of its steps
// (a child process running the real AcceptArrival, killed there) is finished
// or put back at the next start, never leaving a gap or losing the item; and
// the worker thread that the window hands such writes to.
#include "services/filesave.h"
#include "services/itemhistory.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace stationlink;

namespace {
const QByteArray kTrailer = "***QA1ABC-TALVO-*S/N=12dB*06/15/2024  3:45 pm\r\n";
const QByteArray kArrival = QByteArray("\xff\xd8 the new item ") + QByteArray(5000, 'n');

QByteArray oldItem(int i)
{
    return "old item " + QByteArray::number(i) + "***QB2BB-TALVO-*S/N=1dB*01/01/2024  1:00 pm\r\n";
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray get(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The child: runs the arrival in `folder` and kills itself, as a crash
// would, once step `step` (and for the shift, the move of file `index`) is done.
int runChild(const QString &folder, int step, int index)
{
    AcceptArrival(folder, kTrailer, [&](ArrivalStep s, int i) {
        if (int(s) == step && (s != ArrivalStep::Shifting || i == index))
            ::kill(::getpid(), SIGKILL);
    });
    return 0;
}
} // namespace

class TestItemHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Killed at each step, then started again: the history holds the old
    // items as they were (the arrival back in its slot, as it came) or the
    // old items one place up under the new one with its trailer; never a gap
    // the arrival made, never the arrival lost. Histories full and with a gap
    // of their own (which moves up one place with the rest).
    void crashAtEveryStepLeavesAWholeHistory_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("takesImage1");
        QTest::addColumn<QList<int>>("history");
        const QList<int> full = [] {
            QList<int> all;
            for (int i = 1; i <= kHistorySize; ++i)
                all << i;
            return all;
        }();
        const QList<int> gapped{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 29};
        const struct {
            const char *name;
            ArrivalStep step;
            int index;
            bool takes;
        } steps[] = {
            {"before it leaves the slot", ArrivalStep::Ready, 0, false},
            {"out of the slot", ArrivalStep::MovedOut, 0, false},
            {"trailer written", ArrivalStep::TrailerWritten, 0, false},
            {"named whole", ArrivalStep::Whole, 0, true},
            {"mid-shift, top moved", ArrivalStep::Shifting, 29, true},
            {"mid-shift", ArrivalStep::Shifting, 9, true},
            {"mid-shift, last move", ArrivalStep::Shifting, 1, true},
            {"before the final rename", ArrivalStep::Shifted, 0, true},
            {"not killed", ArrivalStep(-1), 0, true},
        };
        for (const auto &s : steps) {
            QTest::addRow("full, %s", s.name) << int(s.step) << s.index << s.takes << full;
            if (s.step != ArrivalStep::Shifting || gapped.contains(s.index))
                QTest::addRow("with a gap, %s", s.name) << int(s.step) << s.index << s.takes << gapped;
        }
        QTest::addRow("empty history, before the final rename")
            << int(ArrivalStep::Shifted) << 0 << true << QList<int>{};
    }
    void crashAtEveryStepLeavesAWholeHistory()
    {
        QFETCH(int, step);
        QFETCH(int, index);
        QFETCH(bool, takesImage1);
        QFETCH(QList<int>, history);
        QTemporaryDir dir;
        const QString h = dir.path();
        for (int i : history)
            put(HistoryFile(h, i), oldItem(i));
        put(HistoryFile(h, kHistorySize + 1), kArrival);

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--arrival-child"), h, QString::number(step), QString::number(index)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), step < 0 ? QProcess::NormalExit : QProcess::CrashExit);

        // The next start.
        RecoverArrival(h);
        QStringList want;
        if (takesImage1) {
            QCOMPARE(get(HistoryFile(h, 1)), kArrival + kTrailer);
            want << QStringLiteral("image1");
            for (int i : history) {
                if (i < kHistorySize) {
                    QCOMPARE(get(HistoryFile(h, i + 1)), oldItem(i));
                    want << QStringLiteral("image%1").arg(i + 1);
                }
            }
        } else {
            for (int i : history) {
                QCOMPARE(get(HistoryFile(h, i)), oldItem(i));
                want << QStringLiteral("image%1").arg(i);
            }
            QCOMPARE(get(HistoryFile(h, kHistorySize + 1)), kArrival);
            want << QStringLiteral("image31");
        }
        const auto names = [&] {
            QStringList n = QDir(h).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
            n.sort();
            return n;
        };
        want.sort();
        QCOMPARE(names(), want);

        // The next reception goes as ever.
        put(HistoryFile(h, kHistorySize + 1), "next");
        QVERIFY(AcceptArrival(h, "T"));
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("nextT"));
        QCOMPARE(get(HistoryFile(h, 2)), takesImage1 ? kArrival + kTrailer : oldItem(1));
        QVERIFY(!names().contains(QStringLiteral("image31")));
        QVERIFY(!names().join(u' ').contains(u'.'));
    }

    // The item files' worker: the window's events run while it writes (a timer
    // of the window's thread is what lets the work finish), and writes handed
    // over while another waits are done after it, in order.
    void fileWorkLeavesTheWindowFree()
    {
        QSemaphore released;
        bool windowRan = false;
        QTimer::singleShot(0, [&] {
            windowRan = true;
            released.release();
        });
        bool workSawIt = false;
        bool elsewhere = false;
        QStringList order;
        RunFileWork([&] {
            elsewhere = QThread::currentThread() != qApp->thread();
            // Held until the window's thread has run its timer.
            workSawIt = released.tryAcquire(1, 60000);
            order << QStringLiteral("first");
            // A second write handed over from the window meanwhile.
            QMetaObject::invokeMethod(qApp, [&] { RunFileWork([&] { order << QStringLiteral("second"); }); },
                                      Qt::QueuedConnection);
        });
        QVERIFY(elsewhere);
        QVERIFY(windowRan);
        QVERIFY(workSawIt);
        QTRY_COMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--arrival-child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    QCoreApplication app(argc, argv);
    TestItemHistory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_itemhistory.moc"
