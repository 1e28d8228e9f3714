// Rotation of pictures and of a received item in place, and the proposal of
// a saved copy's name.
#include "panes/rotation.h"
#include "services/filekind.h"
#include "services/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace panes;

namespace {
// Marks three corners in different colours and leaves the bottom-right one white, so that any
// wrong turn or mirroring moves a mark to a place the tests notice.
QImage corners(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixelColor(0, 0, Qt::red);            // top-left
    img.setPixelColor(w - 1, 0, Qt::green);      // top-right
    img.setPixelColor(0, h - 1, Qt::blue);       // bottom-left
    return img;
}
QByteArray readAll(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TestRotation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quarterTurns()
    {
        const QImage src = corners(64, 48);
        // A clockwise quarter turn moves pixel (x, y) of a picture of height h to (h - 1 - y, x).
        // With h = 48, the green corner (63, 0) lands on (47, 63) and the blue corner (0, 47) on
        // (0, 0).
        const QImage r = Rotate0to270(src);
        QCOMPARE(r.size(), QSize(48, 64));
        // Clockwise: top-left goes to the top-right corner, top-right to the
        // bottom-right, bottom-left to the top-left.
        QCOMPARE(r.pixelColor(47, 0), QColor(Qt::red));
        QCOMPARE(r.pixelColor(47, 63), QColor(Qt::green));
        QCOMPARE(r.pixelColor(0, 0), QColor(Qt::blue));
        // Turns add up: two equal a double quarter turn, one and then three give the source back,
        // and zero changes nothing.
        QCOMPARE(RotateQuarterTurns(src, 2), Rotate0to270(Rotate0to270(src)));
        QCOMPARE(RotateQuarterTurns(RotateQuarterTurns(src, 1), 3), src);
        QCOMPARE(RotateQuarterTurns(src, 0), src);
    }

    void receivedItemKeepsTrailer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image1"));
        QByteArray jpeg;
        QVERIFY(EncodePicture(corners(64, 48), PicSave::Jpeg, 100, &jpeg));
        const QByteArray trailer("***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  3:45 pm\r\n");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg + trailer);
        // Closing writes out the buffered bytes; the calls below open the file again by its path.
        f.close();
        const QString before = ReadImageTrailer(path);
        QImage rotated;
        QCOMPARE(RotateReceivedItem(path, 1, &rotated), RotateResult::Rotated);
        QCOMPARE(rotated.size(), QSize(48, 64));
        // The second turn starts from the file the first one wrote, so the size goes from 64 x 48
        // to 48 x 64 and back. The trailer has to survive both rewrites. The output picture is
        // optional.
        QCOMPARE(RotateReceivedItem(path, 1), RotateResult::Rotated);
        QVERIFY(readAll(path).endsWith(trailer));
        QCOMPARE(ReadImageTrailer(path), before);
        QCOMPARE(LoadPictureAnyFormat(path).size(), QSize(64, 48));
        QCOMPARE(GetFileKind(path), QStringLiteral("jpg"));
    }

    void gifAndVideoAreNeverRotated()
    {
        QTemporaryDir dir;
        const QString gif = dir.filePath(QStringLiteral("a"));
        QVERIFY(PicSave::SavePicture(corners(8, 8), gif, PicSave::Gif, 100));
        const QByteArray bytes = readAll(gif);
        QCOMPARE(RotateReceivedItem(gif, 1), RotateResult::NotAPicture);
        QCOMPARE(readAll(gif), bytes);
        const QString mp4 = dir.filePath(QStringLiteral("b"));
        QFile f(mp4);
        f.open(QIODevice::WriteOnly);
        // The length is given because the text begins with zero bytes, where a plain C string
        // would end. The literal is split so that the f of ftyp is not read as part of the hex
        // escape.
        f.write(QByteArray("\0\0\0\x20" "ftypmp42", 12) + QByteArray(200, 'x'));
        f.close();
        QCOMPARE(RotateReceivedItem(mp4, 1), RotateResult::NotAPicture);
        const QString junk = dir.filePath(QStringLiteral("c"));
        QFile j(junk);
        j.open(QIODevice::WriteOnly);
        // The JPEG start is enough for the kind check, but the filler cannot be decoded. That
        // gives Unreadable instead of NotAPicture, and the file must keep its bytes.
        j.write(QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + QByteArray(300, 'z'));
        j.close();
        const QByteArray junkBytes = readAll(junk);
        QCOMPARE(RotateReceivedItem(junk, 1), RotateResult::Unreadable);
        QCOMPARE(readAll(junk), junkBytes);
    }

    void saveCopyName()
    {
        // Only the date is taken from the caption, with dashes for its slashes, since a slash
        // cannot stand in a file name.
        const QString caption = QStringLiteral("  S/N=12dB    06/15/2024  3:45 pm   640 x 480 pixels    12 KB");
        QCOMPARE(SaveCopyName(QStringLiteral("de QQ9QQ"), caption, QStringLiteral("jpg")),
                 QStringLiteral("de QQ9QQ 06-15-2024.jpg"));
        QCOMPARE(SaveCopyName(QStringLiteral("de QQ9QQ"), caption, QStringLiteral("mp4")),
                 QStringLiteral("de QQ9QQ 06-15-2024.mp4"));
        QVERIFY(SaveCopyName(QStringLiteral("de QQ9QQ"), QStringLiteral("no date"), QStringLiteral("jpg")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRotation)
#include "test_rotation.moc"
