// Saving an edit over its file: the "[Originals]" copy and its fingerprint,
// history and archive items edited through a copy, the kinds written, and
// failures that leave the file as it was.
#include "imageprep/editsave.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "filesizelimit.h"

#include <QtTest>

using namespace imageprep;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QByteArray jpegBytes(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    EncodePicture(img, PicSave::Jpeg, 90, &b);
    return b;
}
QImage cut(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}
int trashCount(const QString &name)
{
    const QString files = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    return int(QDir(files).entryList({name + "*"}, QDir::Files).size());
}
} // namespace

class TestEditSave : public QObject {
    Q_OBJECT
    QTemporaryDir data;
    AppState app;

private Q_SLOTS:
    void initTestCase()
    {
        app.DataFolder = data.path();
    }

    void firstCopyKeptAcrossEditsAndNewPictures()
    {
        const QString dir = data.filePath("pics");
        QDir().mkpath(dir);
        const QString file = dir + "/x.jpg";
        const QByteArray original = jpegBytes(640, 480, Qt::red);
        QVERIFY(writeAll(file, original));

        EditSave r = SaveEditedPicture(app, file, cut(320, 240));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.path, file);
        QCOMPARE(QImage(file).size(), QSize(320, 240));
        QCOMPARE(GetFileKind(file), QStringLiteral("jpg"));
        QCOMPARE(readAll(OriginalCopyPath(file)), original);

        // A second edit of the result keeps the first copy.
        r = SaveEditedPicture(app, file, cut(100, 50));
        QVERIFY(r.ok);
        QCOMPARE(readAll(OriginalCopyPath(file)), original);

        // The restore row copies the original back: equal to its copy, kept.
        QVERIFY(writeAll(file, original));
        QVERIFY(SaveEditedPicture(app, file, cut(10, 10)).ok);
        QCOMPARE(readAll(OriginalCopyPath(file)), original);

        // A different picture later saved under the same name: its own copy,
        // the earlier one in the trash.
        const QByteArray other = jpegBytes(200, 100, Qt::blue);
        QVERIFY(writeAll(file, other));
        const int trashed = trashCount("x.jpg");
        QVERIFY(SaveEditedPicture(app, file, cut(20, 20)).ok);
        QCOMPARE(readAll(OriginalCopyPath(file)), other);
        QCOMPARE(trashCount("x.jpg"), trashed + 1);
    }

    void kindsWrittenInTheirOwnFormat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("png") << "png";
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("jp2") << "jp2";
    }
    void kindsWrittenInTheirOwnFormat()
    {
        QFETCH(QString, kind);
        QByteArray bytes;
        QVERIFY(EncodeInKind(cut(64, 48), kind, &bytes));
        // A name without an extension still gets its own format.
        const QString file = data.filePath("plain-" + kind);
        QVERIFY(writeAll(file, bytes));
        const EditSave r = SaveEditedPicture(app, file, cut(32, 16));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(GetFileKind(file), kind);
        QCOMPARE(LoadPictureAnyFormat(file).size(), QSize(32, 16));
    }

    void otherKindsWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("gif") << QByteArray("GIF89a.......");
        QTest::newRow("text message") << QByteArray("txt_Arial_20_True_True\r\nhello");
        QTest::newRow("no picture") << QByteArray("garbage bytes");
    }
    void otherKindsWriteNothing()
    {
        QFETCH(QByteArray, content);
        const QString file = data.filePath("item-%1").arg(QTest::currentDataTag());
        QVERIFY(writeAll(file, content));
        const EditSave r = SaveEditedPicture(app, file, cut(10, 10));
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(readAll(file), content);
        QVERIFY(!QFileInfo::exists(OriginalCopyPath(file)));
    }

    void historyAndArchiveFilesStayByteForByte()
    {
        QDir().mkpath(data.filePath("Last30Rx"));
        const QString image1 = data.filePath("Last30Rx/image1");
        const QByteArray withTrailer = jpegBytes(640, 480, Qt::green) + "***QA1AB-TALVO-*-5*01/15/2024  3:45 pm\r\n";
        QVERIFY(writeAll(image1, withTrailer));
        EditSave r = SaveEditedPicture(app, image1, cut(320, 240));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.path, app.dataPath("Edited.jpg"));
        QCOMPARE(readAll(image1), withTrailer);
        QCOMPARE(QImage(r.path).size(), QSize(320, 240));
        QVERIFY(!QFileInfo::exists(data.filePath("Last30Rx/[Originals]")));

        QTemporaryDir archive;
        app.settings.RxArchiveFolder = archive.path() + "/";
        const QString archived = archive.filePath("QA1AB_2024.jpg");
        QVERIFY(writeAll(archived, jpegBytes(100, 100, Qt::gray)));
        QVERIFY(IsKeptFile(app, archived));
        QVERIFY(!IsKeptFile(app, data.filePath("Last30RxOther/image1")));
        r = SaveEditedPicture(app, archived, cut(50, 50));
        QVERIFY(r.ok);
        QCOMPARE(r.path, app.dataPath("Edited.jpg"));
        QCOMPARE(QImage(archived).size(), QSize(100, 100));
        app.settings.RxArchiveFolder.clear();
    }

    void unwritableFolderLeavesTheFile()
    {
        // "[Originals]" cannot be made (a file holds its name): nothing written.
        const QString dir = data.filePath("blocked");
        QDir().mkpath(dir);
        const QString file = dir + "/x.jpg";
        const QByteArray original = jpegBytes(64, 48, Qt::red);
        QVERIFY(writeAll(file, original));
        QVERIFY(writeAll(dir + "/[Originals]", "not a folder"));
        const EditSave r = SaveEditedPicture(app, file, cut(10, 10));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains("[Originals]"));
        QCOMPARE(readAll(file), original);
    }

    void fullDiskLeavesTheFile()
    {
        // The copy and its fingerprint fit, the edited picture does not: the
        // write fails (for root too) and the file stays as it was, its copy
        // kept for the next try, no half-written file beside it.
        const QString dir = data.filePath("full");
        QDir().mkpath(dir);
        const QString file = dir + "/x.jpg";
        const QByteArray original = jpegBytes(64, 48, Qt::red);
        QVERIFY(writeAll(file, original));
        QImage noisy(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) & 0xff));
        constexpr int kLimit = 8192;
        QVERIFY(original.size() < kLimit);
        QByteArray encoded;
        QVERIFY(EncodeInKind(noisy, QStringLiteral("jpg"), &encoded));
        QVERIFY(encoded.size() > kLimit);
        EditSave r;
        {
            FileSizeLimit full(kLimit);
            QVERIFY(full.active());
            r = SaveEditedPicture(app, file, noisy);
        }
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains("x.jpg"), qPrintable(r.message));
        QCOMPARE(readAll(file), original);
        QCOMPARE(readAll(OriginalCopyPath(file)), original);
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"x.jpg"});
        // With room again the same edit goes through.
        QVERIFY(SaveEditedPicture(app, file, noisy).ok);
        QCOMPARE(QImage(file).size(), QSize(400, 300));
        QCOMPARE(readAll(OriginalCopyPath(file)), original);
    }
};

int main(int argc, char **argv)
{
    // The trash lives under the test's own data home.
    QTemporaryDir xdg;
    qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
    QGuiApplication a(argc, argv);
    TestEditSave t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_editsave.moc"
