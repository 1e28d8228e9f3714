// The picture service's decoder against a plain QImageReader scaled decode
// (setScaledSize) of the same file, fitted into the received-picture pane's
// box: the time and the peak memory each adds, for four pictures made here:
// a scan bomb with a stray byte before its first scan, a progressive
// 6000 x 4000 photo, 8000 x 6000 and 12000 x 9000 photos.
//
//   picture_bench [--rounds R] [--box WxH] [--reader-bomb]
//
// QImageReader decodes every scan of the bomb (minutes for its 40,000):
// unless --reader-bomb is given, it reads a copy with 1,000 repeats, and the
// table says so.
#include "benchtools.h"
#include "services/picturedecode.h"
#include "testpictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

// Returns the number that follows the field name, which must include its colon: "VmRSS:   51200
// kB" gives 51200. A file that cannot be opened and a field that is not found both give 0.
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The resident peak is set back to what is resident now.
void resetPeak()
{
    // Hands freed heap pages back to the system first. Otherwise memory left from an earlier round
    // would count in the baseline, and a decode that reused it would seem to need less.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here resets VmHWM. Without it the peak of the largest decode so far
    // would stand, and a smaller picture after it would be charged with that memory.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The results of several rounds in one: the median time, the largest added peak, and the size and
// fault of the last round.
struct Reading {
    double ms = 0;
    double peakMb = 0;
    QSize shown;
    QString fault;
};

// Runs both decoders under the same conditions. The peak is reset and the baseline read before the
// timer starts, and the time is taken before /proc is read again, so this bookkeeping stays out of
// the milliseconds.
Reading measure(int rounds, const std::function<QImage(QString *)> &decode)
{
    std::vector<double> times;
    Reading r;
    for (int i = 0; i < rounds; ++i) {
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        QString fault;
        QImage img = decode(&fault);
        times.push_back(bench::msSince(t));
        const qint64 peak = statusKb("VmHWM:");
        // Both values are in kB: a baseline of 102400 and a peak of 256000 add 150 MB.
        r.peakMb = std::max(r.peakMb, double(peak - before) / 1024.0);
        r.shown = img.size();
        r.fault = fault;
    }
    r.ms = bench::median(times);
    return r;
}

QString loadAverage()
{
    // Keeps the first three fields, the averages over 1, 5 and 15 minutes, and drops the process
    // counts after them. Empty if the file cannot be read.
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    QSize box(1600, 1200);
    bool readerBomb = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // At least one round is kept, so measure() always has a time to take the median of.
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, atoi(argv[++i]));
        else if (a == "--box" && i + 1 < argc) {
            // "800x600" gives 800 and 600; a missing or unreadable part becomes 0.
            const QList<QByteArray> wh = QByteArray(argv[++i]).split('x');
            box = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        } else if (a == "--reader-bomb")
            readerBomb = true;
    }
    std::printf("Making the pictures...\n");
    std::fflush(stdout);
    const QByteArray bombBase = testpictures::scanRepeatingJpeg(6000, 4000, 40000);
    // The offset is found once, in the long file, and used for the short copy too. That relies on
    // both having the same segments up to that point.
    const qsizetype stray = testpictures::segmentEnds(bombBase).value(2);
    const QByteArray bomb = testpictures::withStrayByte(bombBase, stray);
    const QByteArray smallBomb =
        testpictures::withStrayByte(testpictures::scanRepeatingJpeg(6000, 4000, 1000), stray);
    struct Picture {
        const char *name;
        QByteArray bytes;
        // Left empty when QImageReader is to read the same bytes as DecodePicture; only the bomb's
        // row fills it.
        QByteArray readerBytes;
        const char *readerNote;
    };
    const Picture pictures[] = {
        {"stray-byte scan bomb 6000x4000", bomb, readerBomb ? bomb : smallBomb,
         readerBomb ? "" : " (its 1,000-repeat copy)"},
        {"progressive photo 6000x4000", testpictures::photoJpeg(6000, 4000, 85, true), {}, ""},
        {"photo 8000x6000", testpictures::photoJpeg(8000, 6000, 85, false), {}, ""},
        {"photo 12000x9000", testpictures::photoJpeg(12000, 9000, 85, false), {}, ""},
    };
    std::printf("box %dx%d, %d rounds (median time, largest peak); load average %s\n", box.width(),
                box.height(), rounds, qPrintable(loadAverage()));
    std::printf("%-32s %8s | %-28s | %-28s | %s\n", "picture", "MB", "DecodePicture: ms, +MB, shown",
                "QImageReader scaled: ms, +MB", "ratio");
    for (const Picture &p : pictures) {
        const Reading ours = measure(rounds, [&](QString *fault) {
            PictureRequest request;
            request.bytes = p.bytes;
            request.box = box;
            const DecodedPicture d = DecodePicture(request);
            // Tested before the general case, so that a refusal for its scans can be told from
            // other refusals in the table.
            if (d.fault == PictureFault::TooManyScans)
                *fault = QStringLiteral("refused: scans");
            else if (!d.ok())
                *fault = QStringLiteral("refused");
            return d.image;
        });
        const QByteArray readerBytes = p.readerBytes.isEmpty() ? p.bytes : p.readerBytes;
        const Reading reader = measure(rounds, [&](QString *) {
            QByteArray copy = readerBytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            QImageReader r(&buffer);
            r.setAutoTransform(false);
            // size() comes from the header, before any pixels are decoded, and the scaled size
            // must be set before read(). In the default box 8000x6000 becomes 1600x1200 and
            // 6000x4000 becomes 1600x1066.
            const QSize full = r.size();
            r.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
            return r.read();
        });
        // The size or refusal shown is DecodePicture's alone; what QImageReader returned is not
        // reported.
        const QString shown = ours.fault.isEmpty()
            ? QStringLiteral("%1x%2").arg(ours.shown.width()).arg(ours.shown.height())
            : ours.fault;
        // A ratio below 1 means DecodePicture was faster. In the bomb's row the two read different
        // files unless --reader-bomb is given, and the MB column is the size of the one
        // DecodePicture got.
        std::printf("%-32s %8.1f | %8.0f %7.0f  %-12s | %8.0f %7.0f%s | %.2f\n", p.name,
                    double(p.bytes.size()) / 1e6, ours.ms, ours.peakMb, qPrintable(shown), reader.ms, reader.peakMb,
                    p.readerNote, reader.ms > 0 ? ours.ms / reader.ms : 0.0);
        // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
