// Opening the log window over a received archive of N items, and the listing
// again after a reception while it is open, side by side with a plain
// reference over the same folder: the directory read, a list widget of the
// same size filled with the file names, the first picture loaded and the
// window shown. Wall time of each, several rounds, medians and their ratio.
//
//   log_bench [--items 500,5000,20000,50000] [--rounds R]

#include "fakehost.h"
#include "history/loglist.h"
#include "history/logwindow.h"
#include "services/pictures.h"

#include "benchtools.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Archive names as receptions make them; every fifth pair shares a stamp.
void fillArchive(const QString &folder, int items)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(40, 110, 160));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    const QDateTime base(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < items; ++i) {
        const QString stamp = base.addSecs(qint64(i - (i % 10 == 1 ? 1 : 0)) * 37).toString(QStringLiteral("yyyyMMddhhmmss"));
        const QString name = QStringLiteral("%1_Q%2%3Q_Op%4_14--1230_S--4N--6%5dB_.jpg")
                                 .arg(stamp)
                                 .arg(QChar(u'A' + i % 26))
                                 .arg(i % 10)
                                 .arg(i)
                                 .arg(i % 20);
        QFile f(folder + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(jpeg);
    }
}

// What Qt does with the same data: read the folder, fill a list, show the
// first picture.
double reference(const QString &folder)
{
    QElapsedTimer t;
    t.start();
    QWidget window(nullptr, Qt::Window);
    window.setFixedSize(850, 545);
    auto *list = new QListWidget(&window);
    list->setGeometry(16, 144, 817, 384);
    list->setUniformItemSizes(true);
    auto *preview = new QLabel(&window);
    preview->setGeometry(520, 9, 168, 126);
    preview->setScaledContents(true);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Unsorted);
    QStringList names;
    names.reserve(files.size());
    for (const QFileInfo &fi : files)
        names << fi.fileName() + u'\t' + QString::number(fi.size());
    list->addItems(names);
    list->setCurrentRow(0);
    preview->setPixmap(QPixmap::fromImage(QImage(folder + files.first().fileName())));
    window.show();
    QCoreApplication::processEvents();
    return bench::msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    QList<int> counts = {500, 5000, 20000, 50000};
    int rounds = 5;
    bench::readSizes(argc, argv, "items", counts, rounds);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(data.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    AppState state;
    state.DataFolder = data.filePath(QStringLiteral("Talvo"));
    QDir().mkpath(state.DataFolder);
    state.LangText = QStringList(179, QString());
    state.MenuItems.resize(18);
    FakeHost host(state);
    history::History pages(host);
    host.pages = &pages;
    int failed = 0;
    for (const int n : counts) {
        const QString folder = data.filePath(QStringLiteral("archive%1").arg(n)) + u'/';
        QDir().mkpath(folder);
        fillArchive(folder, n);
        state.settings.RxArchiveFolder = folder;
        std::vector<double> ref, open, again;
        for (int r = 0; r < rounds; ++r) {
            ref.push_back(reference(folder));
            QElapsedTimer t;
            t.start();
            pages.showLog();
            QCoreApplication::processEvents();
            open.push_back(bench::msSince(t));
            history::LogWindow *log = pages.log();
            if (!log || log->lstLog->count() != n)
                ++failed;
            t.start();
            pages.archiveChanged();
            QCoreApplication::processEvents();
            again.push_back(bench::msSince(t));
            pages.closeLog();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (qEnvironmentVariableIsSet("LOG_BENCH_PARTS")) {
            // The listing's steps one by one, as the window takes them.
            QElapsedTimer t;
            t.start();
            qint64 bytes = 0;
            QStringList entries =
                history::CollectArchive(folder, [] { QCoreApplication::processEvents(); }, QLocale(), &bytes);
            const double collect = bench::msSince(t);
            t.start();
            history::SortEntries(entries);
            const double sort = bench::msSince(t);
            t.start();
            history::LogStatistics(entries, folder, {}, QLocale(), bytes);
            const double stats = bench::msSince(t);
            t.start();
            const QStringList rows = history::LogRows(entries, 0, {}, {});
            const double rowsMs = bench::msSince(t);
            t.start();
            QListWidget list;
            list.setUniformItemSizes(true);
            list.addItems(rows);
            const double fill = bench::msSince(t);
            std::printf("  collect %.1f ms, sort %.1f ms, statistics %.1f ms, rows %.1f ms, list filled %.1f ms\n",
                        collect, sort, stats, rowsMs, fill);
        }
        const double rf = bench::median(ref), op = bench::median(open), ag = bench::median(again);
        std::printf("%6d items: reference %8.1f ms, log window opened %8.1f ms (%.2f x), listed again after a "
                    "reception %8.1f ms (%.2f x); medians of %d\n",
                    n, rf, op, rf > 0 ? op / rf : 0.0, ag, rf > 0 ? ag / rf : 0.0, rounds);
        std::fflush(stdout);
        QDir(folder).removeRecursively();
    }
    return failed ? 1 : 0;
}
