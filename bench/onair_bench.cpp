// On-air list refresh of a large list against the test Apache, side by side
// with a plain fetch of the same listing page: wall time of each, several
// rounds, and the ratio of the medians.
//
//   onair_bench [--entries N] [--rounds R]
//
// Run from the build tree with TALVO_TEST_SUPPORT pointing at tests/support
// (as the tests do); needs Apache and pyftpdlib like the tests.

#include "services/flowwait.h"
#include "services/appstate.h"
#include "services/htmltext.h"
#include "services/net.h"
#include "services/sharedserver.h"
#include "stationlink/onairlist.h"
#include "testservers.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy because it sorts, so the caller's figures stay in round order. An even count
// gives the upper of the two middle values: of four, the third smallest. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int entries = 10000, rounds = 7;
    // The loop ends before the last argument, so argv[++i] always exists; an option given last
    // without its value is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--entries") == 0)
            entries = atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = atoi(argv[++i]);
    }
    // Only a platform the caller has not chosen is replaced, and this has to happen before
    // QGuiApplication reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestServers srv;
    if (!srv.start()) {
        std::fprintf(stderr, "onair_bench: test servers: %s\n", qPrintable(srv.error()));
        return 1;
    }
    srv.makeDir(QStringLiteral("TalvoOnAir"));
    for (int i = 0; i < entries; ++i) {
        // Callsign, frequency, name, web folder: as stations publish them.
        const QString call = QStringLiteral("Q%1%2%3")
                                 .arg(QChar(u'A' + i % 26))
                                 .arg(i % 10)
                                 .arg(QString::number(i, 36).toUpper());
        // Both places marked %1 take the callsign. For i = 37 the name is
        // QL711_14--1230_Op37_http--3--4--4www.example.org--4QL711--4_.txt; when i is a multiple
        // of 3, 145 and 500 stand in place of 14 and 230.
        const QString name = QStringLiteral("%1_%2--1%3_Op%4_http--3--4--4www.example.org--4%1--4_.txt")
                                 .arg(call)
                                 .arg(i % 3 ? 14 : 145)
                                 .arg(i % 3 ? 230 : 500)
                                 .arg(i);
        srv.writeFile(QStringLiteral("TalvoOnAir/") + name, QByteArray("x"));
    }
    QTemporaryDir data;
    AppState state;
    state.DataFolder = data.path();
    // A shared server with its web address and FTP login, as a station has
    // it: without the FTP fields the list is never read.
    state.ServerUrl = srv.webBase();
    state.ServerFtpHost = srv.ftpHost();
    state.ServerFtpUser = srv.ftpUser();
    state.ServerFtpPassword = srv.ftpPassword();
    // Checked before any timing, so that incomplete settings end the run with a clear message
    // instead of a figure for a refresh that did no work.
    if (!SharedServerSet(state)) {
        std::fprintf(stderr, "onair_bench: the shared server's fields are incomplete: nothing would be read\n");
        return 1;
    }
    const QString url = srv.webBase() + QStringLiteral("TalvoOnAir/");
    stationlink::OnAirList list;
    // refresh() is handed this callable itself, while applyListing() below gets the result of
    // calling it. It captures the data folder by reference, so that folder must outlive every use.
    const auto inputs = [&] {
        stationlink::OnAirList::Inputs in;
        in.usersFile = data.filePath(QStringLiteral("TalvoUsers.lst"));
        in.ownFrequency = QStringLiteral("14.230");
        in.onAirOrder = 1;
        in.digiSitesRows = {QStringLiteral("QB2BB                    http://ds/b/image1")};
        in.blockEntries = {QStringLiteral("QC2C")};
        return in;
    };
    std::vector<double> fetchMs, refreshMs;
    qint64 pageBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // The plain fetch is the yardstick: the refresh must read the same listing too, so what it
        // takes beyond this is the cost of its own work.
        const net::HttpResult page = flow::WaitFor(net::httpGet(url, QStringLiteral("QZ0QZ")));
        fetchMs.push_back(double(t.nsecsElapsed()) / 1e6);
        pageBytes = page.body.size();
        // start() sets the timer back to zero, so the fetch is not counted in the refresh. The
        // same list object serves all rounds, so from the second round on the refresh meets a list
        // that is already filled.
        t.start();
        flow::WaitFor(list.refresh(state, inputs));
        refreshMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // A refresh that read nothing measured nothing: stop at once.
        if (page.body.isEmpty() || list.rows().size() < entries) {
            std::fprintf(stderr,
                         "onair_bench: round %d measured nothing: the page has %lld bytes and the list %d of %d "
                         "rows\n",
                         r + 1, qlonglong(page.body.size()), int(list.rows().size()), entries);
            return 1;
        }
        // The breakdown runs after both timings of the round are taken, so it adds nothing to
        // them. It skips the first round, which means that --rounds 1 never prints it.
        if (r > 0 && qEnvironmentVariableIsSet("ONAIR_BENCH_PARTS")) {
            QElapsedTimer p;
            p.start();
            const QString body = QString::fromUtf8(page.body);
            const double decode = double(p.nsecsElapsed()) / 1e6;
            p.start();
            const QString text = PageToText(body, QStringLiteral("text/html"));
            const double toText = double(p.nsecsElapsed()) / 1e6;
            p.start();
            // A new list, so this build starts from nothing and leaves the rows of the measured
            // list alone.
            stationlink::OnAirList other;
            other.applyListing(text, inputs());
            const double build = double(p.nsecsElapsed()) / 1e6;
            p.start();
            // Goes to the server again, whereas the steps above worked on the page already in
            // memory. Its time is therefore to be compared with the plain fetch plus the
            // page-to-text step.
            const QString read = flow::WaitFor(ReadFolderListing(state, QStringLiteral("TalvoOnAir")));
            const double readMs = double(p.nsecsElapsed()) / 1e6;
            p.start();
            // Fills the same list a second time, so this figure is for replacing rows that are
            // already there. Its time is read inside the printf call that follows.
            other.applyListing(read, inputs());
            std::printf("  UTF-8 %.0f ms, page to text %.0f ms, list building %.0f ms; shared-server read (fetch and "
                        "text) %.0f ms, list building again %.0f ms\n", decode, toText, build, readMs,
                        double(p.nsecsElapsed()) / 1e6);
        }
        std::printf("round %d: plain fetch %.0f ms, on-air refresh %.0f ms (%d rows)\n", r + 1, fetchMs.back(),
                    refreshMs.back(), int(list.rows().size()));
    }
    // The medians keep one slow round from swaying the result; the best times below show the round
    // least disturbed by other work on the machine.
    const double f = median(fetchMs), rf = median(refreshMs);
    const double bf = *std::min_element(fetchMs.begin(), fetchMs.end());
    const double brf = *std::min_element(refreshMs.begin(), refreshMs.end());
    std::printf("%d entries, page %.2f MB: plain fetch %.0f ms, on-air refresh %.0f ms (medians of %d), "
                "refresh / fetch = %.2f; best of each: %.0f and %.0f ms, %.2f\n",
                entries, double(pageBytes) / 1e6, f, rf, rounds, f > 0 ? rf / f : 0.0, bf, brf,
                bf > 0 ? brf / bf : 0.0);
    return 0;
}
