// The received-picture pane's refresh from the history file alone.
#include "panes/lastrx.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "testpictures.h"
#include "services/flowwait.h"

#include <QtTest>

using namespace panes;

namespace {
// Puts the bytes into the history as image1. WriteOnly truncates, so nothing of an earlier test's
// longer item stays behind the new one, and the file is closed on return, before the pane loads
// it.
void writeItem(const AppState &app, const QByteArray &bytes)
{
    QDir().mkpath(app.dataPath(QStringLiteral("Last30Rx")));
    QFile f(app.dataPath(QStringLiteral("Last30Rx/image1")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Encodes a plain blue picture in memory and returns the file's bytes, so that a trailer can be
// appended the way it follows a received item.
QByteArray picture(int w, int h, const char *format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return b;
}
} // namespace

// The tests share one data folder and one history slot: a test writes image1, runs the load to its
// end with flow::WaitFor and compares the fields of the returned pane.
class TestLastRx : public QObject {
    Q_OBJECT
    QTemporaryDir data;
    AppState app;
    const QLocale en{QLocale::English, QLocale::UnitedStates};
    // The bytes that follow the picture in a received item. The asterisks divide the fields: the
    // call is what stands before the first "-", then come the report and the date.
    const QByteArray trailer = "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  3:45 pm\r\n";

private Q_SLOTS:
    // Must run before any path is built, as dataPath is expected to lead into the temporary
    // folder.
    void initTestCase() { app.DataFolder = data.path(); }

    void jpegWithTrailer()
    {
        const QByteArray bytes = picture(640, 480, "JPEG") + trailer;
        writeItem(app, bytes);
        const LastRxPane p = flow::WaitFor(LoadLastRxAsync(app, {}, en));
        QCOMPARE(p.kind, QStringLiteral("jpg"));
        QCOMPARE(p.itemPath, app.dataPath(QStringLiteral("Last30Rx/image1")));
        // The pane is 685 x 514. 640 x 480 fills the width, so the height is 685 * 480 / 640 =
        // 513.75 and the 0.25 left over is halved into a top of 0.125.
        QCOMPARE(p.fit, QRectF(0, 0.125, 685, 513.75));
        // The size in the caption is that of the whole item, trailer included.
        QCOMPARE(p.caption, QStringLiteral("  S/N=12dB    06/15/2024  3:45 pm   640 x 480 pixels    ") +
                                fileSize(bytes.size(), en));
        QCOMPARE(p.senderLine, QStringLiteral("de QQ9QQ"));
        QVERIFY(!p.animated && !p.video);
    }

    // A PNG is decoded as it is, no Temp.jpg made; the picture comes fitted
    // into the box asked for, the caption and the fit keep its own size.
    void pngDecodedFittedIntoTheBox()
    {
        // A Temp.jpg left by an earlier load would spoil the check below that this one makes none.
        QFile::remove(app.dataPath(QStringLiteral("Temp.jpg")));
        writeItem(app, picture(480, 640, "PNG") + trailer);
        const LastRxPane p = flow::WaitFor(LoadLastRxAsync(app, {}, en, QSize(120, 120)));
        QCOMPARE(p.itemPath, app.dataPath(QStringLiteral("Last30Rx/image1")));
        QVERIFY(!QFile::exists(app.dataPath(QStringLiteral("Temp.jpg"))));
        QCOMPARE(p.picture.size(), QSize(90, 120));
        // The height is filled: 514 * 480 / 640 = 385.5 wide, centred at (685 - 385.5) / 2 =
        // 149.75. The 120 x 120 box has no part in it.
        QCOMPARE(p.fit, QRectF(149.75, 0, 385.5, 514));
        QVERIFY(p.caption.contains(QStringLiteral("   480 x 640 pixels    ")));
        QCOMPARE(p.senderLine, QStringLiteral("de QQ9QQ"));
    }

    void videoShowsThePlayersStill()
    {
        // The length 12 is given because the literal begins with zero bytes, and the literal is
        // split because the "f" would otherwise be read as a further hex digit of \x18.
        writeItem(app, QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(100, '\0') + trailer);
        const QString still = data.filePath(QStringLiteral("VideoCapture.bmp"));
        QImage(320, 240, QImage::Format_RGB32).save(still, "BMP");
        QString played;
        // The callback gets the path of the video item and returns the file to show in its place,
        // which then becomes itemPath and gives the caption its 320 x 240.
        const LastRxPane p = flow::WaitFor(LoadLastRxAsync(app, [&](const QString &f) {
            played = f;
            return still;
        }, en));
        QVERIFY(p.video);
        QCOMPARE(played, app.dataPath(QStringLiteral("Last30Rx/image1")));
        QCOMPARE(p.itemPath, still);
        QVERIFY(p.caption.contains(QStringLiteral("   320 x 240 pixels    ")));
    }

    // An item that shows no picture says why, naming its sender (the file
    // without a trailer by its name), with no caption of pixels it has not.
    void refusedItemSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("refusal");
        QTest::addRow("no picture, no trailer") << QByteArray("<html>404 Not Found</html>") << "404" << "de "
            << "image1 cannot be shown: it is of no picture kind the program knows.";
        // The trailer is still read when the picture is refused, so the refusal and the sender
        // line can name the call.
        QTest::addRow("beyond the pixel limit") << testpictures::jpegClaiming(20000, 15000) + trailer << "jpg"
            << "de QQ9QQ" << "The picture from QQ9QQ is too large to be shown: 20000 x 15000 pixels.";
    }
    void refusedItemSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, sender);
        QFETCH(QString, refusal);
        writeItem(app, bytes);
        const LastRxPane p = flow::WaitFor(LoadLastRxAsync(app, {}, en));
        QCOMPARE(p.kind, kind);
        // An empty fit goes with a refusal: there is no picture to place.
        QVERIFY(p.fit.isEmpty());
        QCOMPARE(p.refusalText, refusal);
        QCOMPARE(p.caption, QString());
        QCOMPARE(p.senderLine, sender);
    }
};

QTEST_MAIN(TestLastRx)
#include "test_lastrx.moc"
