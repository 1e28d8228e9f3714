// Block.txt of N entries at start-up: the block list read from the file into
// its sorted list, the checks of a fetch and the masking of an on-air list of
// 300 rows, side by side with a plain reference (the file read and its lines
// sorted by Qt without regard to case). Wall time of each, medians of several
// rounds.
//
//   block_bench [--entries 5000,50000] [--rounds R]

#include "stationlink/blocklist.h"
#include "stationlink/onairlist.h"

#include "benchtools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString callsign(QRandomGenerator &rng)
{
    QString c;
    for (int k = 0; k < 2; ++k)
        c += QChar(u'A' + int(rng.bounded(26)));
    c += QChar(u'0' + int(rng.bounded(10)));
    for (int k = 0, n = 1 + int(rng.bounded(3)); k < n; ++k)
        c += QChar((rng.bounded(2) ? u'a' : u'A') + int(rng.bounded(26)));
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QList<int> counts = {5000, 50000};
    int rounds = 5;
    bench::readSizes(argc, argv, "entries", counts, rounds);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Block.txt"));
    int failed = 0;
    for (const int n : counts) {
        QRandomGenerator rng(99);
        QStringList entries;
        for (int i = 0; i < n; ++i)
            entries << callsign(rng);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(stationlink::BlockList::serialize(entries));
        out.close();
        QStringList calls, rows;
        for (int i = 0; i < 300; ++i) {
            calls << (i % 3 ? callsign(rng) : entries.at(int(rng.bounded(n))).toLower());
            rows << calls.last() + QStringLiteral("\t14.230\tOp\tx");
        }
        std::vector<double> ref, load, check;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            QStringList lines = QString::fromLatin1(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            std::stable_sort(lines.begin(), lines.end(),
                             [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
            ref.push_back(bench::msSince(t));

            t.start();
            stationlink::BlockList list;
            list.load(path);
            load.push_back(bench::msSince(t));
            if (list.entries().size() != n)
                ++failed;

            t.start();
            int blocked = 0;
            for (const QString &c : calls)
                blocked += list.blocks(c) ? 1 : 0;
            QStringList masked = rows;
            stationlink::MarkBlockedRows(masked, calls, list.entries());
            check.push_back(bench::msSince(t));
            if (blocked < 100)
                ++failed;
        }
        const double rf = bench::median(ref), ld = bench::median(load), ck = bench::median(check);
        std::printf("%6d entries: reference (read and sort) %7.1f ms, block list loaded %8.1f ms (%.2f x); "
                    "300 fetch checks and an on-air list of 300 rows masked %7.1f ms; medians of %d\n",
                    n, rf, ld, rf > 0 ? ld / rf : 0.0, ck, rounds);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
