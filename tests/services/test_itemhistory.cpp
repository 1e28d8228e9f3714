// The histories across a crash: an arrival or a sent item cut off at any of
// its steps (a child process running the real AcceptArrival or AddSentItem,
// killed there) is finished or undone at the next start, never leaving a gap
// or losing the item; and the worker thread that the window hands such writes
// to.
#include "services/flowwait.h"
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

const QByteArray kSent = QByteArray("\xff\xd8 the sent item ") + QByteArray(70000, 's');
const QDateTime kSentAt(QDate(2024, 6, 15), QTime(15, 45, 10));

// Kills the process, as a crash would, once step `step` (and for the shift,
// the move of file `index`) is done.
HistoryWatch killAt(int step, int index)
{
    return [=](HistoryStep s, int i) {
        if (int(s) == step && (s != HistoryStep::Shifting || i == index))
            ::kill(::getpid(), SIGKILL);
    };
}

// The child: runs the arrival or the sent item's copy in `folder`, killed at
// the step given.
int runChild(const QString &kind, const QString &folder, const QString &item, int step, int index)
{
    if (kind == QLatin1String("sent"))
        AddSentItem(folder, item, kSentAt, killAt(step, index));
    else
        AcceptArrival(folder, kTrailer, killAt(step, index));
    return 0;
}

void runAndKill(const QString &kind, const QString &folder, const QString &item, int step, int index)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--history-child"), kind, folder, item,
                                                          QString::number(step), QString::number(index)});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), step < 0 ? QProcess::NormalExit : QProcess::CrashExit);
}

QStringList fileNames(const QString &folder)
{
    QStringList n = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    n.sort();
    return n;
}

// A step to kill at; `takes`: the new item is image1 after the restart.
struct StepCase {
    const char *name;
    HistoryStep step;
    int index;
    bool takes;
};
// The steps from the item named whole on, the same for arrivals and sent items.
const StepCase kNamedWhole{"named whole", HistoryStep::Whole, 0, true};
const StepCase kTopMoved{"mid-shift, top moved", HistoryStep::Shifting, 29, true};
const StepCase kMidShift{"mid-shift", HistoryStep::Shifting, 9, true};
const StepCase kLastMove{"mid-shift, last move", HistoryStep::Shifting, 1, true};
const StepCase kBeforeFinalRename{"before the final rename", HistoryStep::Shifted, 0, true};
const StepCase kNotKilled{"not killed", HistoryStep(-1), 0, true};

QList<int> fullHistory()
{
    QList<int> all;
    for (int i = 1; i <= kHistorySize; ++i)
        all << i;
    return all;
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
        const QList<int> full = fullHistory();
        const QList<int> gapped{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 29};
        const StepCase steps[] = {
            {"before it leaves the slot", HistoryStep::Ready, 0, false},
            {"out of the slot", HistoryStep::MovedOut, 0, false},
            {"trailer written", HistoryStep::Written, 0, false},
            kNamedWhole, kTopMoved, kMidShift, kLastMove, kBeforeFinalRename, kNotKilled,
        };
        for (const auto &s : steps) {
            QTest::addRow("full, %s", s.name) << int(s.step) << s.index << s.takes << full;
            if (s.step != HistoryStep::Shifting || gapped.contains(s.index))
                QTest::addRow("with a gap, %s", s.name) << int(s.step) << s.index << s.takes << gapped;
        }
        QTest::addRow("empty history, before the final rename")
            << int(HistoryStep::Shifted) << 0 << true << QList<int>{};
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

        runAndKill(QStringLiteral("arrival"), h, {}, step, index);
        if (QTest::currentTestFailed())
            return;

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
        const auto names = [&] { return fileNames(h); };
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

    // An arrival cut off before its trailer was whole, found when a newer one
    // already fills the slot (at the start, or before the next arrival): it
    // cannot go back to the slot, so it is set aside byte for byte under a
    // name the history ignores, and the newer arrival and the ones after it
    // are taken as ever. One set aside earlier keeps its own file.
    void leftoverWithTheSlotTakenIsSetAside_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("earlierAside");
        QTest::addRow("before the next arrival") << false << false;
        QTest::addRow("at the start") << true << false;
        QTest::addRow("one set aside before") << false << true;
    }
    void leftoverWithTheSlotTakenIsSetAside()
    {
        QFETCH(bool, atStart);
        QFETCH(bool, earlierAside);
        QTemporaryDir dir;
        const QString h = dir.path();
        const QList<int> history{1, 2, 3};
        for (int i : history)
            put(HistoryFile(h, i), oldItem(i));
        const QByteArray came = QByteArray("\xff\xd8 the cut-off item ") + QByteArray(300, 'c');
        const QByteArray leftover = came + kTrailer.left(10);
        const QString stage = QStringLiteral(".image1.arriving-%1-%2").arg(came.size()).arg(HistoryMask(history), 0, 16);
        put(QDir(h).filePath(stage), leftover);
        const QByteArray earlier = "an arrival set aside before";
        if (earlierAside)
            put(QDir(h).filePath(QStringLiteral(".image1.kept-%1-%2").arg(came.size()).arg(HistoryMask(history), 0, 16)),
                earlier);
        put(HistoryFile(h, kHistorySize + 1), kArrival);

        if (atStart)
            QCOMPARE(RecoverArrival(h), HistoryRecovery::SetAside);
        QVERIFY(AcceptArrival(h, kTrailer));
        QCOMPARE(get(HistoryFile(h, 1)), kArrival + kTrailer);
        for (int i : history)
            QCOMPARE(get(HistoryFile(h, i + 1)), oldItem(i));
        put(HistoryFile(h, kHistorySize + 1), "next");
        QVERIFY(AcceptArrival(h, "T"));
        QCOMPARE(get(HistoryFile(h, 1)), QByteArray("nextT"));
        QCOMPARE(get(HistoryFile(h, 2)), kArrival + kTrailer);

        // Besides the history only what was set aside, each as it was.
        QStringList aside = fileNames(h).filter(QRegularExpression(QStringLiteral("^(?!image\\d+$)")));
        QCOMPARE(aside.size(), earlierAside ? 2 : 1);
        QList<QByteArray> bytes;
        for (const QString &n : aside) {
            QVERIFY2(n.startsWith(QLatin1String(".image1.kept-")), qPrintable(n));
            bytes << get(QDir(h).filePath(n));
        }
        QVERIFY(bytes.contains(leftover));
        if (earlierAside)
            QVERIFY(bytes.contains(earlier));
        QCOMPARE(RecoverArrival(h), HistoryRecovery::Nothing);
    }

    // The same for a sent item (Transmit pressed): killed at each step, then
    // started again (the recovery at start-up) or sent once more at once (the
    // recovery before the next shift). The history holds the old items, or
    // the old items one place up under the sent item with its time of
    // sending; never a gap, never TX30 dropped without the new item in front.
    void sentItemCutOffLeavesAWholeHistory_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("takesImage1");
        QTest::addColumn<QList<int>>("history");
        QTest::addColumn<bool>("restarted");
        const QList<QPair<const char *, QList<int>>> histories{
            {"full", fullHistory()}, {"with a gap", {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 29}}, {"empty", {}}};
        const StepCase steps[] = {
            {"before the copy", HistoryStep::Ready, 0, false},
            {"copy written, not named", HistoryStep::Written, 0, false},
            kNamedWhole, kTopMoved, kMidShift, kLastMove, kBeforeFinalRename, kNotKilled,
        };
        for (const auto &[hname, history] : histories) {
            for (const auto &s : steps) {
                if (s.step == HistoryStep::Shifting && !history.contains(s.index))
                    continue;
                for (const bool restarted : {true, false})
                    QTest::addRow("%s, %s, %s", hname, s.name, restarted ? "restarted" : "sent again")
                        << int(s.step) << s.index << s.takes << history << restarted;
            }
        }
    }
    void sentItemCutOffLeavesAWholeHistory()
    {
        QFETCH(int, step);
        QFETCH(int, index);
        QFETCH(bool, takesImage1);
        QFETCH(QList<int>, history);
        QFETCH(bool, restarted);
        QTemporaryDir dir;
        const QString h = dir.filePath(QStringLiteral("Last30Tx"));
        QVERIFY(QDir().mkpath(h));
        for (int i : history)
            put(HistoryFile(h, i), oldItem(i));
        const QString item = dir.filePath(QStringLiteral("imgTxTemp"));
        put(item, kSent);

        runAndKill(QStringLiteral("sent"), h, item, step, index);
        if (QTest::currentTestFailed())
            return;

        // The items in front of the old ones, newest first.
        QList<QByteArray> front;
        if (restarted) {
            QCOMPARE(RecoverSentItem(h), takesImage1 && step >= 0 ? HistoryRecovery::Finished
                                                                  : HistoryRecovery::Nothing);
        } else {
            put(item, "next");
            QVERIFY(AddSentItem(h, item, QDateTime::currentDateTime()));
            front << "next";
        }
        if (takesImage1)
            front << kSent;
        QStringList want;
        for (int k = 0; k < front.size(); ++k) {
            QCOMPARE(get(HistoryFile(h, k + 1)), front[k]);
            want << QStringLiteral("image%1").arg(k + 1);
        }
        for (int i : history) {
            const int at = i + int(front.size());
            if (at <= kHistorySize) {
                QCOMPARE(get(HistoryFile(h, at)), oldItem(i));
                want << QStringLiteral("image%1").arg(at);
            }
        }
        want.sort();
        QCOMPARE(fileNames(h), want);
        if (takesImage1)
            QCOMPARE(QFileInfo(HistoryFile(h, front.size())).lastModified(), kSentAt);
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
        bool secondHanded = false;
        flow::WaitFor(RunFileWork([&] {
            elsewhere = QThread::currentThread() != QCoreApplication::instance()->thread();
            // Held until the window's thread has run its timer.
            workSawIt = released.tryAcquire(1, 60000);
            order << QStringLiteral("first");
            // A second write handed over from the window meanwhile, as a
            // flow of its own.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    secondHanded = true;
                    flow::Start(nullptr, RunFileWork([&] { order << QStringLiteral("second"); }));
                },
                Qt::QueuedConnection);
        }));
        QVERIFY(elsewhere);
        QVERIFY(windowRan);
        QVERIFY(workSawIt);
        // The second write's flow has ended: its work is done.
        QTRY_VERIFY_WITH_TIMEOUT(secondHanded && flow::RunningFlows() == 0, 30000);
        QCOMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }
};

int main(int argc, char **argv)
{
    if (argc == 7 && qstrcmp(argv[1], "--history-child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        QString::fromLocal8Bit(argv[4]), atoi(argv[5]), atoi(argv[6]));
    QCoreApplication app(argc, argv);
    TestItemHistory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_itemhistory.moc"
