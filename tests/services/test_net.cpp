// The network layer against real servers.
#include "services/flowwait.h"
#include "filesizelimit.h"
#include "services/filesave.h"
#include "services/net.h"
#include "services/transferdriver.h"
#include "testservers.h"

#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <thread>

// Calls into libcurl, counted by thread: these stand in front of libcurl's
// own functions (the program's libraries are linked into this test) and
// pass every call on.
namespace {
// Off except during libcurlNeverOnTheCallersThread, so the transfers of the other tests are not
// counted. Atomic because countCurlCall reads it on whichever thread calls libcurl.
std::atomic<bool> g_counting{false};
std::atomic<int> g_curlOnMain{0}, g_curlElsewhere{0};
// Taken while the program's statics are initialised, thus on the thread that later runs main() and
// the test functions.
const std::thread::id g_mainThread = std::this_thread::get_id();
// Both arms of the conditional are the counters themselves, not copies, so the ++ acts on the one
// chosen.
void countCurlCall()
{
    if (g_counting)
        ++(std::this_thread::get_id() == g_mainThread ? g_curlOnMain : g_curlElsewhere);
}
} // namespace

// Defines a function with libcurl's own name and C linkage, so calls made by the program's
// libraries land here first. RTLD_NEXT looks the name up after this definition; a plain lookup
// could find this function again and call it without end. The result is kept in a static, looked
// up once and initialised safely when two threads arrive together. `params` and `args` are passed
// with their parentheses, and `return real args` is valid for a void function too.
#define TALVO_COUNTED(ret, name, params, args)                                                      \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        countCurlCall();                                                                           \
        static const auto real = reinterpret_cast<ret(*) params>(dlsym(RTLD_NEXT, #name));         \
        return real args;                                                                          \
    }
// The counts cover just the functions listed here. Another libcurl function needs its own line,
// and one with variable arguments, such as curl_easy_setopt, does not fit the macro because it
// cannot hand them on by name.
TALVO_COUNTED(CURL *, curl_easy_init, (void), ())
TALVO_COUNTED(void, curl_easy_cleanup, (CURL * e), (e))
TALVO_COUNTED(void, curl_easy_reset, (CURL * e), (e))
TALVO_COUNTED(const char *, curl_easy_strerror, (CURLcode c), (c))
TALVO_COUNTED(CURLM *, curl_multi_init, (void), ())
TALVO_COUNTED(CURLMcode, curl_multi_cleanup, (CURLM * m), (m))
TALVO_COUNTED(CURLMcode, curl_multi_add_handle, (CURLM * m, CURL *e), (m, e))
TALVO_COUNTED(CURLMcode, curl_multi_remove_handle, (CURLM * m, CURL *e), (m, e))
TALVO_COUNTED(CURLMcode, curl_multi_perform, (CURLM * m, int *running), (m, running))
TALVO_COUNTED(CURLMcode, curl_multi_socket_action, (CURLM * m, curl_socket_t s, int ev, int *running),
              (m, s, ev, running))
TALVO_COUNTED(curl_slist *, curl_slist_append, (curl_slist * l, const char *d), (l, d))

class TestNet : public QObject {
    Q_OBJECT
    TestServers srv;

    // An empty `pass` means the server's real password, so a login with an empty password cannot
    // be asked for through this helper.
    net::FtpLogin login(const QString &pass = {}) const
    {
        return {srv.ftpHost(), srv.ftpUser(), pass.isEmpty() ? srv.ftpPassword() : pass};
    }

private Q_SLOTS:
    // Qt Test runs this slot once before the first test; if it fails or skips, none of the tests
    // run.
    void initTestCase() { TALVO_START_SERVERS(srv); }

    // `host` and `port` are read just for rows where `ok` is true, so the "" and 0 of the refused
    // rows are fillers and say nothing about what splitHostPort leaves behind. The "plain" row
    // fixes the default: no port in the field gives 21.
    void hostField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "ftp.example.com" << true << "ftp.example.com" << 21;
        QTest::newRow("port") << "127.0.0.1:2121" << true << "127.0.0.1" << 2121;
        QTest::newRow("bad port") << "host:abc" << false << "" << 0;
        QTest::newRow("port zero") << "host:0" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("url") << "ftp://host/x" << false << "" << 0;
    }
    void hostField()
    {
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QString h;
        int p = 0;
        QCOMPARE(net::splitHostPort(field, &h, &p), ok);
        if (ok) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(h, host);
            QCOMPARE(p, port);
        }
    }

    // One session carried through a chain of steps, each building on the one before: "Talvo" is
    // made and entered, "image1" is put, renamed to "image2" and removed. "empty" stays to the
    // end, because the line break and time checks need it.
    void ftpOperations()
    {
        net::FtpSession s(login(), QStringLiteral("Talvo"));
        QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
        QVERIFY(flow::WaitFor(s.makeDir(QStringLiteral("Talvo"))));
        QVERIFY(!flow::WaitFor(s.makeDir(QStringLiteral("Talvo")))); // exists already
        QVERIFY(flow::WaitFor(s.changeDir(QStringLiteral("Talvo"))));
        QCOMPARE(s.currentDir(), QStringLiteral("/Talvo"));
        QByteArray data(2500, 'x');
        // -1 stands for no progress reported yet. The check after the put bounds this from above
        // only, so it makes no demand on how many reports come.
        qint64 last = -1;
        QVERIFY(flow::WaitFor(s.put(QStringLiteral("image1"), data, [&](qint64 done, qint64 total) {
            // On a mismatch QCOMPARE leaves this lambda, not the test function; the failure is
            // recorded all the same.
            QCOMPARE(total, qint64(2500));
            last = done;
        })));
        // Asked of the server side and not of the session, so the upload is not judged by the code
        // that made it.
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), data);
        QVERIFY(last <= 2500);
        // No bytes at all must still create the file.
        QVERIFY(flow::WaitFor(s.put(QStringLiteral("empty"), QByteArray())));
        QVERIFY(srv.exists(QStringLiteral("Talvo/empty")));
        QVERIFY(flow::WaitFor(s.rename(QStringLiteral("image1"), QStringLiteral("image2"))));
        QVERIFY(srv.exists(QStringLiteral("Talvo/image2")));
        QStringList names;
        QVERIFY(flow::WaitFor(s.list(&names)));
        QVERIFY(names.contains(QStringLiteral("image2")));
        QVERIFY(flow::WaitFor(s.remove(QStringLiteral("image2"))));
        QVERIFY(!srv.exists(QStringLiteral("Talvo/image2")));
        QVERIFY(!flow::WaitFor(s.remove(QStringLiteral("image2"))));
        QVERIFY(!flow::WaitFor(s.changeDir(QStringLiteral("/nothere"))));
        // The refused changeDir must leave the session where it was, since later relative names
        // are resolved from there.
        QCOMPARE(s.currentDir(), QStringLiteral("/Talvo"));
        // A name with a line break could smuggle a second command.
        QVERIFY(!flow::WaitFor(s.remove(QStringLiteral("x\r\nDELE empty"))));
        // The session is in "Talvo", so a DELE that got through as a command of its own would have
        // removed exactly this file.
        QVERIFY(srv.exists(QStringLiteral("Talvo/empty")));
        // The time is written as year, month, day, hour, minute, second in UTC: 20200102030405 is
        // 2 January 2020, 03:04:05. QFileInfo answers in local time, hence toUTC() before the
        // comparison.
        QVERIFY(flow::WaitFor(s.setModTime(QStringLiteral("empty"), QStringLiteral("20200102030405"))));
        QCOMPARE(QFileInfo(srv.root() + QStringLiteral("/Talvo/empty")).lastModified().toUTC(),
                 QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    }

    // Every command refuses to run before the login, and refuses a name with a
    // control character without reaching the server.
    void ftpRefusals()
    {
        using Op = std::function<bool(net::FtpSession &, const QString &)>;
        // Each entry runs one command with the name it is given and returns whether it succeeded,
        // so the same table serves both rounds below. rename takes the name as its target and an
        // existing file as its source: a refusal then cannot come from a missing source. list has
        // no name to pass and ignores it.
        const QList<std::pair<QString, Op>> ops = {
            {"put", [](net::FtpSession &s, const QString &n) { return flow::WaitFor(s.put(n, "abc")); }},
            {"changeDir", [](net::FtpSession &s, const QString &n) { return flow::WaitFor(s.changeDir(n)); }},
            {"makeDir", [](net::FtpSession &s, const QString &n) { return flow::WaitFor(s.makeDir(n)); }},
            {"rename", [](net::FtpSession &s, const QString &n) { return flow::WaitFor(s.rename(QStringLiteral("keep"), n)); }},
            {"list", [](net::FtpSession &s, const QString &) { QStringList l; return flow::WaitFor(s.list(&l)); }},
        };
        const QString folder = QStringLiteral("refusals");
        QVERIFY(QDir(srv.root()).mkpath(folder));
        // The file that the "DELE keep" in the second round would remove. It is made directly on
        // disk, so the test needs no FTP command before its first round.
        QFile keep(srv.root() + u'/' + folder + QStringLiteral("/keep"));
        QVERIFY(keep.open(QIODevice::WriteOnly) && keep.write("k") == 1);
        keep.close();

        net::FtpSession s(login(), QStringLiteral("Talvo"));
        // First round: the session exists but connect() has not been called, and the name is
        // harmless, so the missing login is the one reason to refuse.
        for (const auto &[name, op] : ops) {
            QVERIFY2(!op(s, QStringLiteral("plain")), qPrintable(name));
            QCOMPARE(s.lastError(), QStringLiteral("not connected"));
        }
        QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
        QVERIFY(flow::WaitFor(s.changeDir(folder)));
        for (const auto &[name, op] : ops) {
            if (name == QLatin1String("list"))
                continue;   // names nothing
            QVERIFY2(!op(s, QStringLiteral("x\r\nDELE keep")), qPrintable(name));
            // The error must differ from the first round's: the session is logged in now, and the
            // refusal has to be about the name.
            QVERIFY2(!s.lastError().isEmpty() && s.lastError() != QLatin1String("not connected"), qPrintable(name));
        }
        // The exact list catches both kinds of leak: "keep" gone through the DELE or the rename,
        // and a new entry made by put, makeDir or rename.
        QCOMPARE(QDir(srv.root() + u'/' + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep")});
        QCOMPARE(s.currentDir(), QStringLiteral("/") + folder);
    }

    void ftpWrongPassword()
    {
        net::FtpSession s(login(QStringLiteral("wrong")), QStringLiteral("Talvo"));
        QVERIFY(!flow::WaitFor(s.connect()));
        // The error text may be shown or logged, so the password must not appear in it.
        QVERIFY(!s.lastError().contains(QStringLiteral("wrong")));
        // A session whose connect() failed must refuse commands just like one that never tried.
        QVERIFY(!flow::WaitFor(s.put(QStringLiteral("x"), "abc")));
        // The server said no to the login: told apart from one not reached.
        net::FtpSession wrong(login(QStringLiteral("wrong")), QStringLiteral("Talvo"));
        QVERIFY(!flow::WaitFor(wrong.connect()));
        QVERIFY(wrong.loginRefused());
        // The user and password are the right ones and just the address differs, a local port
        // where no server is expected. What fails is therefore reaching the server, not the login.
        net::FtpSession none({QStringLiteral("127.0.0.1:1"), srv.ftpUser(), srv.ftpPassword()}, QStringLiteral("Talvo"));
        QVERIFY(!flow::WaitFor(none.connect()));
        QVERIFY(!none.loginRefused());
    }

    // An address that sends the read on to itself, again and again: the read
    // ends as a loop of redirects, not as a connection that broke off.
    void redirectLoop()
    {
        QTcpServer loop;
        QVERIFY(loop.listen(QHostAddress::LocalHost));
        // Counts requests, not connections: the answer below has a length of 0 and leaves the
        // connection open, so the client may send its next request over the same one.
        int answered = 0;
        connect(&loop, &QTcpServer::newConnection, &loop, [&] {
            while (QTcpSocket *c = loop.nextPendingConnection()) {
                connect(c, &QTcpSocket::readyRead, c, [c, &answered] {
                    if (!c->readAll().contains("\r\n\r\n"))
                        return;
                    ++answered;
                    // The path alone as Location resolves against the same host and port, which
                    // leads the client back here each time. The zero length tells it that the
                    // answer is complete without the connection closing.
                    c->write("HTTP/1.1 302 Found\r\nLocation: /item\r\nContent-Length: 0\r\n\r\n");
                });
                // Frees each socket once its client has gone; otherwise it would live as long as
                // its parent, the server.
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            }
        });
        // The server above lives on this thread, so it can answer only because the wait lets this
        // thread's events run.
        const auto r = flow::WaitFor(net::httpGet(QStringLiteral("http://127.0.0.1:%1/item").arg(loop.serverPort()), QStringLiteral("Talvo")));
        QVERIFY(!r.ok);
        // More than one request proves that the redirect was followed, and that the read did not
        // simply give up at the first 302.
        QVERIFY(answered > 1);
        QCOMPARE(int(r.failure), int(net::HttpResult::Failure::Redirects));
    }

    // Also prepares "web/a.bin" for later tests: httpToFileKeepsOldOnFailure,
    // endingTheNetworkThread and httpAsync fetch it without writing it, and two of them expect its
    // 1200 bytes. Qt Test runs the slots in the order they are declared, so this one has to stay
    // ahead of them.
    void httpGet()
    {
        srv.writeFile(QStringLiteral("web/a.bin"), QByteArray(1200, 'a'));
        auto r = flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/a.bin?d=1"), QStringLiteral("Talvo")));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.body.size(), 1200);
        net::Limits small;
        // Below the file's 1200 bytes, so the same file that was just read whole now has to end as
        // truncated.
        small.maxBytes = 1000;
        r = flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"), small));
        QVERIFY(!r.ok);
        QVERIFY(r.truncated);
        r = flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/missing"), QStringLiteral("Talvo")));
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 404L);
        // libcurl itself can read file: addresses, so the refusal has to come from how it is used
        // here. The file named exists on a usual Linux system; an empty body shows that nothing of
        // it was read.
        r = flow::WaitFor(net::httpGet(QStringLiteral("file:///etc/passwd"), QStringLiteral("Talvo")));
        QVERIFY(!r.ok);
        QVERIFY(r.body.isEmpty());
    }

    void httpToFileKeepsOldOnFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        auto r = flow::WaitFor(net::httpGetToFile(srv.webBase() + QStringLiteral("web/missing"), path, QStringLiteral("Talvo")));
        QVERIFY(!r.ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        f.close();
        // The same path again, this time with an address that exists: the 3 old bytes give way to
        // the 1200 new ones.
        r = flow::WaitFor(net::httpGetToFile(srv.webBase() + QStringLiteral("web/a.bin"), path, QStringLiteral("Talvo")));
        QVERIFY(r.ok);
        QCOMPARE(QFileInfo(path).size(), qint64(1200));
    }

    // A file that cannot be written whole (a full disk) keeps what it held.
    void httpToFileFullDisk()
    {
        // Twice the limit of 100000 set below, so the write fails partway through and not at its
        // first byte.
        srv.writeFile(QStringLiteral("web/big.bin"), QByteArray(200000, 'b'));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QVERIFY(WriteWholeFile(path, "old"));
        net::HttpResult r;
        {
            FileSizeLimit full(100000);
            QVERIFY(full.active());
            r = flow::WaitFor(net::httpGetToFile(srv.webBase() + QStringLiteral("web/big.bin"), path, QStringLiteral("Talvo")));
        }
        QVERIFY(!r.ok);
        // Tells a failure to store the data from a failure of the transfer, which would leave `ok`
        // false as well.
        QVERIFY(r.storeFailed);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        // Hidden files are listed too, so a partly written temporary file left beside "out" would
        // be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out")});
    }

    // Every libcurl call runs on the network thread, for every kind of
    // transfer, its progress, its end and its cancelling; what the caller
    // is given (progress, the end, the file) reaches it on its own thread.
    void libcurlNeverOnTheCallersThread()
    {
        srv.writeFile(QStringLiteral("web/c.bin"), QByteArray(300000, 'c'));
        // Both counters are cleared before counting starts, so no call is counted and then wiped.
        g_curlOnMain = 0;
        g_curlElsewhere = 0;
        g_counting = true;
        QSet<QThread *> progressThreads;
        {
            // The session lives in a block of its own so that its destruction, and the libcurl
            // cleanup that goes with it, falls within the counted stretch.
            net::FtpSession s(login(), QStringLiteral("Talvo"));
            QVERIFY2(flow::WaitFor(s.connect()), qPrintable(s.lastError()));
            QVERIFY(flow::WaitFor(s.makeDir(QStringLiteral("threads"))));
            QVERIFY(flow::WaitFor(s.changeDir(QStringLiteral("threads"))));
            QVERIFY(flow::WaitFor(s.putReplacing(QStringLiteral("image1"), QByteArray(300000, 'p'), [&](qint64, qint64) {
                // The set has no lock; that is sound only while progress arrives on the test's own
                // thread, which is the very thing checked at the end.
                progressThreads << QThread::currentThread();
            })));
            QStringList names;
            QVERIFY(flow::WaitFor(s.list(&names)));
            QCOMPARE(names, QStringList{QStringLiteral("image1")});
            QVERIFY(!flow::WaitFor(s.changeDir(QStringLiteral("/nothere"))));   // an error's text comes from libcurl too
        }
        QVERIFY(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/c.bin"), QStringLiteral("Talvo"))).ok);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("c"));
        QVERIFY(flow::WaitFor(net::httpGetToFile(srv.webBase() + QStringLiteral("web/c.bin"), file, QStringLiteral("Talvo"))).ok);
        std::unique_ptr<QSaveFile> taken;
        bool done = false;
        net::HttpRequest toFile(
            srv.webBase() + QStringLiteral("web/c.bin"), QStringLiteral("Talvo"), net::Limits{},
            [&](const net::HttpResult &r) {
                done = true;
                QVERIFY(r.ok);
            },
            [&](qint64, qint64) { progressThreads << QThread::currentThread(); }, file);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        taken = toFile.takeFile();
        QVERIFY(taken);
        // A QSaveFile is a QObject and belongs to a thread; one handed over must belong to the
        // thread that goes on using it.
        QCOMPARE(taken->thread(), QThread::currentThread());
        {
            QTcpServer silent;   // takes the connection, never answers
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            net::HttpRequest dropped(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()),
                                     QStringLiteral("Talvo"), net::Limits{}, [](const net::HttpResult &) {});
            // Gives the request time to get under way before the block ends. `dropped` is
            // destroyed before `silent`, so it is cancelled while its server still listens.
            QTest::qWait(100);
        }
        // The cancel is done on the network thread: wait for it.
        QVERIFY(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/c.bin"), QStringLiteral("Talvo"))).ok);
        g_counting = false;
        // Shows that the counting functions really were called; without this, a count of 0 on the
        // main thread would prove nothing.
        QVERIFY(g_curlElsewhere > 0);
        QCOMPARE(g_curlOnMain.load(), 0);
        // An empty set fails here as well, so this also proves that progress was reported at all.
        QCOMPARE(progressThreads, QSet<QThread *>{QThread::currentThread()});
        QVERIFY(CommitWholeFile(*taken));
        QCOMPARE(QFileInfo(file).size(), qint64(300000));
    }

    // A thread that runs no event loop waits for the network thread without
    // one; its progress runs on it.
    // The program ends while transfers wait on a server that never answers:
    // they end at once as failed, nothing is called after its owner went,
    // and the next transfer starts the thread anew, an open session too.
    void endingTheNetworkThread()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
        net::Limits patient;
        // Keeps the low speed limit out of the test: at 120 seconds it lies well past the 60
        // seconds allowed below, so an end within that time must come from EndNetworkThread.
        patient.lowSpeedTimeSec = 120;
        // Logged in before the network thread ends and used again after it, to show that an open
        // session survives the restart.
        net::FtpSession session(login(), QStringLiteral("Talvo"));
        QVERIFY2(flow::WaitFor(session.connect()), qPrintable(session.lastError()));

        int pendingEnded = 0;
        bool pendingOk = true;
        net::HttpRequest pending(nowhere, QStringLiteral("Talvo"), patient, [&](const net::HttpResult &r) {
            // Counted and not just flagged, so that a second call of the handler would show.
            ++pendingEnded;
            pendingOk = r.ok;
        });
        // Fires on this thread while the wait below runs its events, when both requests to the
        // silent server are open.
        QTimer::singleShot(300, [] { net::EndNetworkThread(); });
        QElapsedTimer clock;
        clock.start();
        const net::HttpResult waited = flow::WaitFor(net::httpGet(nowhere, QStringLiteral("Talvo"), patient));
        QVERIFY(!waited.ok);
        QVERIFY(!waited.error.isEmpty());
        QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
        // The handler of `pending` may run a little after the wait for the other request has
        // returned, so it is given time.
        QTRY_COMPARE(pendingEnded, 1);
        QVERIFY(!pendingOk);

        QVERIFY(flow::WaitFor(net::httpGet(srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"))).ok);
        QVERIFY2(flow::WaitFor(session.put(QStringLiteral("afterwards"), "abc")), qPrintable(session.lastError()));
        // This session never changed its folder, so the file lies at the top of the server's tree.
        QCOMPARE(srv.readFile(QStringLiteral("afterwards")), QByteArray("abc"));
    }

    void httpAsync()
    {
        int done = 0;
        // Holds every request until the test ends, since destroying one cancels it.
        std::vector<std::unique_ptr<net::HttpRequest>> reqs;
        for (int i = 0; i < 10; ++i)
            reqs.push_back(std::make_unique<net::HttpRequest>(
                srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"), net::Limits{},
                [&](const net::HttpResult &r) { done += (r.ok && r.body.size() == 1200); }));
        // Each handler adds 1 only for a good answer of the full 1200 bytes, so reaching 10 means
        // that all ten arrived whole.
        QTRY_COMPARE_WITH_TIMEOUT(done, 10, 10000);
        bool called = false;
        net::HttpRequest cancelled(srv.webBase() + QStringLiteral("web/a.bin"), QStringLiteral("Talvo"),
                                   net::Limits{}, [&](const net::HttpResult &) { called = true; });
        cancelled.cancel();
        // Waits long enough for a small local transfer to have ended, so a handler still called
        // after cancel() would be noticed.
        QTest::qWait(200);
        QVERIFY(!called);
    }
};

// Supplies main() with an application object, which the timers, sockets and waits above need for
// their events.
QTEST_MAIN(TestNet)
#include "test_net.moc"
