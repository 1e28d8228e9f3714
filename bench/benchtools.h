#pragma once
// What the benchmarks share: the median of the rounds, a timer's reading in
// milliseconds, and the "--name 1,2,3" lists of sizes to run.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// "--<name> 1,2,3" among the arguments gives the sizes, else `sizes` stays;
// "--rounds R" gives the rounds.
inline void readSizes(int argc, char **argv, const char *name, QList<int> &sizes, int &rounds)
{
    const QByteArray flag = QByteArray("--") + name;
    for (int i = 1; i + 1 < argc; ++i) {
        if (flag == argv[i]) {
            sizes.clear();
            for (const QByteArray &c : QByteArray(argv[++i]).split(','))
                sizes << c.toInt();
        } else if (qstrcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, atoi(argv[++i]));
        }
    }
}

} // namespace bench
