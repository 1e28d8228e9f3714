// Memory given back after large picture work, as over hours on the air: a
// camera's photo decoded on the picture threads again and again, whole and
// fitted, each fitted copy kept as a pane keeps the picture it shows until
// the next replaces it. Once the release after such work has run, the
// process's resident memory is back near where it was, beside the one
// picture still shown. Run with the program's own allocator settings
// (BoundAllocatorHeaps in main, below): without them and without the
// release, the freed copies stay in the heaps under the one shown.
#include "services/heap.h"
#include "services/picturework.h"
#include "testpictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include <unistd.h>

namespace {

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

class TestMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pictureMemoryComesBack_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::newRow("baseline") << false;
        QTest::newRow("progressive") << true;
    }

    void pictureMemoryComesBack()
    {
        QFETCH(bool, progressive);
        // 6000 x 4000: 96 MB decoded whole.
        const QByteArray photo = testpictures::photoJpeg(6000, 4000, 90, progressive);
        PictureRequest small;
        small.bytes = testpictures::cameraJpeg(320, 240, 85);
        QVERIFY(DecodePictureWaiting(small).ok());   // the threads and their heaps exist
        const qint64 before = residentBytes();
        QVERIFY(before > 0);
        qint64 peak = before;
        // As a pane shows them: each new picture replaces the one shown,
        // which stays until then; whole copies come and go between.
        DecodedPicture shown;
        for (int i = 0; i < 4; ++i) {
            for (const QSize box : {QSize(), QSize(685, 514), QSize(2000, 1500)}) {
                PictureRequest request;
                request.bytes = photo;
                request.box = box;
                DecodedPicture picture = DecodePictureWaiting(request);
                QVERIFY(picture.ok());
                peak = std::max(peak, residentBytes());
                if (!box.isEmpty())
                    shown = picture;
            }
        }
        const qint64 kept = shown.image.sizeInBytes();
        ReleaseFreeMemorySoon();
        // Wide margins: the release comes seconds after the work, and a
        // quarter of a whole picture may stay beside the one shown.
        const qint64 slack = 24 * kMiB;
        QTRY_VERIFY2_WITH_TIMEOUT(residentBytes() - before - kept < slack,
                                  qPrintable(QStringLiteral("resident %1 MiB before, %2 MiB at the peak, %3 MiB now "
                                                            "with %4 MiB shown")
                                                 .arg(before / kMiB)
                                                 .arg(peak / kMiB)
                                                 .arg(residentBytes() / kMiB)
                                                 .arg(kept / kMiB)),
                                  30000);
    }
};

int main(int argc, char *argv[])
{
    BoundAllocatorHeaps();   // as the program's main() does, before any thread
    QGuiApplication app(argc, argv);
    TestMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_memory.moc"
