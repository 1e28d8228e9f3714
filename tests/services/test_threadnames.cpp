// Every thread the program starts carries a name of its own, as the system
// shows it (/proc/<pid>/task/<tid>/comm, a debugger, top -H): each probe runs
// on the thread it stands for and reads that thread's name there. A thread
// left unnamed carries the name of the thread that made it (a std::thread)
// or of its Qt class (a QThread), and fails here.
#include "services/flowwait.h"
#include "curlthreads.h"
#include "modem/air.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/picturework.h"
#include "testservers.h"
#include "widgets/mediabackend.h"

#include <QThread>
#include <QtTest>

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace {

QString currentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QString::fromLatin1(name);
}

QString names(const std::set<std::string> &set)
{
    QStringList out;
    for (const std::string &n : set)
        out << QString::fromStdString(n);
    return out.join(QStringLiteral(", "));
}

} // namespace

class TestThreadNames : public QObject {
    Q_OBJECT

private slots:
    // The threads that run transfers, known by their calls into libcurl:
    // an FTP session's thread and the network thread of the HTTP reads.
    void transferThreads()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.writeFile(QStringLiteral("page.txt"), "a page");
        curlthreads::markWindowThread();
        {
            net::FtpSession s({srv.ftpHost(), srv.ftpUser(), srv.ftpPassword()}, QStringLiteral("Talvo"));
            QStringList listed;
            QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
            QVERIFY2(flow::WaitFor(s.list(&listed)), qPrintable(s.lastError()));
        }
        QVERIFY(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("page.txt"), QStringLiteral("Talvo"))).ok);
        const std::set<std::string> seen = curlthreads::threadNamesElsewhere();
        QCOMPARE(curlthreads::onWindowThread.load(), 0);
        QCOMPARE(names(seen), QStringLiteral("ftp-session, network"));
    }

    // The other threads, each asked for its name by work it runs.
    void workThreads()
    {
        QString fileWork;
        flow::WaitFor(RunFileWork([&] { fileWork = currentThreadName(); }));
        QCOMPARE(fileWork, QStringLiteral("file-work"));

        QString picture;
        flow::WaitFor(RunPictureWork([&] { picture = currentThreadName(); }));
        QCOMPARE(picture, QStringLiteral("picture"));

        QString media;
        auto *onMedia = new QObject;
        onMedia->moveToThread(MediaThread());
        QMetaObject::invokeMethod(
            onMedia,
            [&, onMedia] {
                media = currentThreadName();
                onMedia->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        QCOMPARE(media, QStringLiteral("media"));

        // The in-memory radio path of the test stations.
        std::mutex lock;
        QString air;
        {
            auto path = ModemAir::create();
            path->attach(
                [&](float *out, size_t n) {
                    std::fill(out, out + n, 0.0f);
                    std::lock_guard hold(lock);
                    air = currentThreadName();
                },
                {});
            const auto named = [&] {
                std::lock_guard hold(lock);
                return !air.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(named(), 10000);
        }
        QCOMPARE(air, QStringLiteral("modem-air"));
    }
};

QTEST_MAIN(TestThreadNames)
#include "test_threadnames.moc"
