// The crop and colour editor offscreen: its layout, the crop and the colour
// preview, and Done against real FTP and web servers.
#include "services/flowwait.h"
#include "imageprep/cropeditor.h"
#include "imageprep/edithost.h"
#include "imageprep/editsave.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/language.h"
#include "services/pictures.h"
#include "services/currentitem.h"
#include "testservers.h"
#include "widgets/slider.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace imageprep;

namespace {

// Stands in for the main window. It records what the editor asks for, but its uploads are real
// transfers, so a test can compare the server's file with the local one.
class FakeHost : public EditHost {
public:
    // Must be set before the editor runs, because showInTxPane and uploadItem dereference it
    // without a check.
    AppState *app = nullptr;
    ServerItem server;
    QString picTxTag;
    QImage panePicture;
    QImage shown;
    // The host lives as long as the test object, and cleanup does not reset this flag, the tooltip
    // count or the pane picture.
    bool available = true;
    int tooltipCloses = 0;
    QStringList uploads, messages;
    int failures = 0;

    QString txItemPath() const override { return picTxTag; }
    QImage txPanePicture() const override { return panePicture; }
    // The frame's left, top and width feed the expected editor position in layoutAtEveryGuiScale.
    QRect mainWindowFrame() const override { return QRect(100, 50, 995, 600); }
    void setMainWindowAvailable(bool on) override { available = on; }
    void closeTooltip() override { ++tooltipCloses; }
    // Updates the tag and SelectedFile together, so that txItemPath afterwards names the file the
    // editor has just shown.
    void showInTxPane(const QString &path, const QImage &picture) override
    {
        picTxTag = path;
        app->SelectedFile = path;
        shown = picture;
    }
    void uploadItem(const QString &path) override
    {
        // The path is noted before the transfer starts, so a failed upload is in the list too.
        // WaitFor holds this call until the flow has ended, and a false result counts as a
        // failure.
        uploads << path;
        if (!flow::WaitFor(panes::UploadTxItemAsync(*app, server, path)))
            ++failures;
    }
    void info(const QString &m) override { messages << m; }
};

// The colours depend on the position, so a cut that is off by one pixel no longer matches. Red and
// green repeat after 256 pixels, but blue has then moved on by 64.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 4 + y / 4) % 256));
    return img;
}
// A file that cannot be opened reads as empty bytes.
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
// A move carries no changed button, only the buttons held down, as Qt reports a real drag.
// sendEvent delivers directly, so the widget has handled the event when this returns.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
QByteArray jpeg(const QImage &img)
{
    QByteArray b;
    EncodePicture(img, PicSave::Jpeg, 95, &b);
    return b;
}

} // namespace

class TestCropEditor : public QObject {
    Q_OBJECT
    TestServers srv;
    // The folders and settings are shared by the tests, so files written by one test are still
    // there for the next.
    QTemporaryDir data;
    QTemporaryDir pics;
    AppState app;
    FakeHost host;
    QPointer<frmEdit> editor;

    // The path goes into the host before loadPic, which receives the host to open from. A null
    // return means that the opening ended without an editor.
    frmEdit *open(const QString &file, bool crop)
    {
        host.picTxTag = file;
        frmEdit::loadPic(editor, app, host, crop);
        // The opening shows the editor once its picture has come, or ends it.
        QTest::qWaitFor([this] { return !editor || editor->isVisible(); }, 20000);
        return editor;
    }
    // Crop x.jpg with the start rectangle and press Done.
    void cropAndDone(const QString &file)
    {
        // A QVERIFY that fails in here leaves this helper only, and the calling test carries on.
        frmEdit *e = open(file, true);
        QVERIFY(e);
        // The start rectangle spans half the width and half the height, so 640 x 480 becomes 320 x
        // 240.
        e->cmdCrop->click();
        e->cmdDone->click();
        // Saving and uploading may go on after the click. The QPointer turns null once the editor
        // is deleted, which marks the end.
        QTRY_VERIFY(!editor);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        app.DataFolder = data.path();
        // The list gets 179 entries, so indexes 0 to 178 exist. Those from 133 to 143 get a text
        // that shows their own index.
        app.LangText = QStringList(179, QString());
        for (int k = 133; k <= 143; ++k)
            app.LangText[k] = QStringLiteral("T%1").arg(k);
        app.settings.OwnCallsign = QStringLiteral("QA1ABC");
        // Address, user and password come from the test server, so Done uploads there.
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        host.app = &app;
    }

    void cleanup()
    {
        // Qt Test calls this after each test function and data row, also after a failed one.
        // Deleting is harmless when the editor has already closed, since the pointer is then null.
        delete editor;
        host.messages.clear();
        host.uploads.clear();
        host.failures = 0;
    }

    void layoutAtEveryGuiScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1.0") << 1.0;
        QTest::newRow("2.0") << 2.0;
    }
    void layoutAtEveryGuiScale()
    {
        QFETCH(double, scale);
        // Both rows expect the same numbers below: the editor's size and places do not follow the
        // GUI scale.
        app.settings.GuiScale = float(scale);
        const QString file = pics.filePath("layout.jpg");
        QVERIFY(writeAll(file, jpeg(pattern(640, 480))));
        frmEdit *e = open(file, true);
        QVERIFY(e);
        QCOMPARE(e->size(), QSize(1046, 590));
        QCOMPARE(e->layout().shape2, QRectF(15, 10, 493, 369.75));
        QCOMPARE(e->layout().shape3.topLeft(), QPointF(528, 10));
        // The original picture starts at 20, five pixels to the right of its frame shape2, while
        // the working copy sits exactly on shape3.
        QCOMPARE(e->originalPlace(), QRectF(20, 10, 493, 369.75));
        QCOMPARE(e->editPlace(), QRectF(528, 10, 493, 369.75));
        // A quarter of the box is left free on each side: 493 / 4 = 123.25 and 369.75 / 4 =
        // 92.4375.
        QCOMPARE(e->cropRect(), QRectF(123.25, 92.4375, 246.5, 184.875));
        QVERIFY(e->cropPending() && e->cmdCrop->isEnabled());
        // Centred over the main window with whole-number halves: 100 + 497 - 523 = 74. The top
        // stays that of the main window.
        QCOMPARE(e->pos(), QPoint(100 + 995 / 2 - 1046 / 2, 50));
        QVERIFY(!host.available);
        QVERIFY(host.tooltipCloses > 0);
        // The title-bar close saves and uploads nothing; the main window is back.
        e->close();
        QTRY_VERIFY(!editor);
        QVERIFY(host.available);
        QVERIFY(host.uploads.isEmpty());
        // Later tests share these settings, so the scale goes back to 1.
        app.settings.GuiScale = 1.0f;
    }

    void widePictureAndNoPicture()
    {
        const QString file = pics.filePath("wide.png");
        QVERIFY(pattern(1000, 500).save(file));
        frmEdit *e = open(file, false);
        QVERIFY(e);
        // The width limits a 2:1 picture: 493 wide gives 246.5 high, and half of the free 123.25
        // moves the top from 10 to 71.625.
        QCOMPARE(e->editPlace(), QRectF(528, 71.625, 493, 246.5));
        QVERIFY(!e->cropRect().isValid() || !e->cropPending());
        // Deleting the editor without closing it must also give the main window back.
        delete e;
        QVERIFY(host.available);

        // Nothing in the TX pane: the editor does not open and says so.
        host.panePicture = QImage();
        // With no path and a null pane picture there is nothing to edit.
        QVERIFY(!open(QString(), true));
        QVERIFY(!editor);
        QCOMPARE(host.messages.size(), 1);
        QVERIFY(host.available);
    }

    void applyUndoApplyCutsTheSameRegion()
    {
        const QImage full = pattern(640, 480);
        // PNG keeps the pixels exactly, so the cut can be compared with a plain copy of the
        // source.
        const QString file = pics.filePath("cut.png");
        QVERIFY(full.save(file));
        frmEdit *e = open(file, true);
        e->cmdCrop->click();
        QVERIFY(!e->cropPending() && !e->cmdCrop->isEnabled());
        // The rectangle starts at a quarter of the box, so the cut starts at 640 / 4 = 160 and 480
        // / 4 = 120. Both sides are converted to one format because QImage comparison also looks
        // at the format.
        const QImage expected = full.copy(160, 120, 320, 240).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(e->editedPicture().convertToFormat(QImage::Format_RGB32), expected);
        // The cut is 4:3 again and so fills the same box as before.
        QCOMPARE(e->editPlace(), QRectF(528, 10, 493, 369.75));
        e->cmdUndo->click();
        QVERIFY(e->cropPending() && e->cmdCrop->isEnabled());
        QCOMPARE(e->cropRect(), QRectF(123.25, 92.4375, 246.5, 184.875));
        // The second Apply must start from the full picture. Cutting the earlier result again
        // would give 160 x 120.
        e->cmdCrop->click();
        QCOMPARE(e->editedPicture().convertToFormat(QImage::Format_RGB32), expected);
    }

    void pointerAndEmptyRectangleOverTheWorkingCopy()
    {
        // Uses the cut.png written by applyUndoApplyCutsTheSameRegion. Qt Test runs the slots in
        // declaration order, so that test has to stay above this one.
        const QString file = pics.filePath("cut.png");
        frmEdit *e = open(file, true);
        EditPictureBox *box = e->editBox();
        // Widget pixels equal model pixels here (493 x 370 for 493 x 369.75).
        mouse(box, QEvent::MouseMove, QPoint(240, 180));
        QCOMPARE(box->cursor().shape(), Qt::SizeAllCursor);
        mouse(box, QEvent::MouseMove, QPoint(10, 10));
        QCOMPARE(box->cursor().shape(), Qt::CrossCursor);
        // The left edge lies at 123.25, so 126 is under three pixels away and counts as on it.
        mouse(box, QEvent::MouseMove, QPoint(126, 180));
        QCOMPARE(box->cursor().shape(), Qt::SizeHorCursor);
        // Drag the left edge onto the right edge: width 0, Apply disabled
        // until the rectangle has a width again.
        e->crop().place(QRectF(100, 100, 200, 100));
        // The hover before the press matters: moving without a button decides which edge the press
        // will take hold of.
        mouse(box, QEvent::MouseMove, QPoint(105, 150));
        mouse(box, QEvent::MouseButtonPress, QPoint(105, 150), Qt::LeftButton);
        mouse(box, QEvent::MouseMove, QPoint(300, 150), Qt::LeftButton);
        QCOMPARE(e->cropRect(), QRectF(300, 100, 0, 100));
        QVERIFY(!e->cmdCrop->isEnabled());
        mouse(box, QEvent::MouseMove, QPoint(340, 150), Qt::LeftButton);
        mouse(box, QEvent::MouseButtonRelease, QPoint(340, 150));
        // Past the fixed right edge at 300 the rectangle opens on the other side, from 300 to 340.
        QCOMPARE(e->cropRect(), QRectF(300, 100, 40, 100));
        QVERIFY(e->cmdCrop->isEnabled());
        e->crop().place(QRectF(100, 100, 0, 50));
        // Calls the slot itself, because click() does nothing on a disabled button.
        e->cmdCrop_Click();   // empty: nothing cut, nothing divides by zero
        QVERIFY(e->cropPending());
        // A null edited picture means that no cut has been made.
        QVERIFY(e->editedPicture().isNull());
    }

    void slidersPreviewAndReset()
    {
        // This file also comes from applyUndoApplyCutsTheSameRegion.
        const QString file = pics.filePath("cut.png");
        frmEdit *e = open(file, false);
        QVERIFY(!e->cropPending());
        for (QLabel *l : {e->lblBvalue, e->lblCvalue, e->lblColorValue, e->lblHueValue})
            QCOMPARE(l->text(), QStringLiteral("0"));
        // Kept as the reference for both the change and the reset below.
        const QImage neutral = e->previewPicture();
        QVERIFY(!neutral.isNull());
        e->hscBrightness->setValue(40);
        QCOMPARE(e->lblBvalue->text(), QStringLiteral("40"));
        // Checked without waiting, so the preview has to be redrawn within setValue.
        QVERIFY(e->previewPicture() != neutral);
        QCOMPARE(e->hscBrightness->Min(), -100);
        QCOMPARE(e->hscBrightness->Max(), 100);
        e->cmdUndoChange_Click();
        QCOMPARE(e->lblBvalue->text(), QStringLiteral("0"));
        QCOMPARE(e->previewPicture(), neutral);
    }

    void doneAgainstTheServers()
    {
        // wrongPasswordReportsTheFailure also writes into this folder.
        QDir().mkpath(pics.filePath("p"));
        const QString x = pics.filePath("p/x.jpg");
        const QByteArray original = jpeg(pattern(640, 480));
        QVERIFY(writeAll(x, original));

        cropAndDone(x);
        QVERIFY(host.available);
        QCOMPARE(QImage(x).size(), QSize(320, 240));
        // The copy is compared byte for byte: it must be the old file itself, not a newly encoded
        // picture.
        QCOMPARE(readAll(OriginalCopyPath(x)), original);
        QCOMPARE(host.uploads, QStringList{x});
        QCOMPARE(host.failures, 0);
        // The server holds the same bytes as the saved file, so the upload ran after the save.
        QCOMPARE(srv.readFile("Talvo/image1"), readAll(x));
        QCOMPARE(host.picTxTag, x);
        QCOMPARE(app.SelectedFile, x);

        // A second crop keeps the first copy.
        cropAndDone(x);
        // Half of the 320 x 240 left by the first crop.
        QCOMPARE(QImage(x).size(), QSize(160, 120));
        QCOMPARE(readAll(OriginalCopyPath(x)), original);

        // A different picture saved as x.jpg later: its own copy.
        const QByteArray other = jpeg(pattern(400, 300));
        QVERIFY(writeAll(x, other));
        cropAndDone(x);
        QCOMPARE(readAll(OriginalCopyPath(x)), other);

        // Colour mode with every slider at 0 still rewrites the file.
        const QByteArray before = readAll(x);
        frmEdit *e = open(x, false);
        e->cmdBCdone->click();
        QTRY_VERIFY(!editor);
        QVERIFY(readAll(x) != before);
        QCOMPARE(readAll(OriginalCopyPath(x)), other);
        QCOMPARE(srv.readFile("Talvo/image1"), readAll(x));

        // Crop mode, Done without Apply: untouched, no copy, uploaded again.
        const QString y = pics.filePath("p/y.jpg");
        QVERIFY(writeAll(y, original));
        // Earlier uploads in this same test are still listed, since cleanup runs only between
        // tests.
        host.uploads.clear();
        e = open(y, true);
        e->cmdDone->click();
        QTRY_VERIFY(!editor);
        QCOMPARE(readAll(y), original);
        QVERIFY(!QFileInfo::exists(OriginalCopyPath(y)));
        QCOMPARE(host.uploads, QStringList{y});
        QCOMPARE(srv.readFile("Talvo/image1"), original);
    }

    void receivedPictureIsEditedThroughACopy()
    {
        QDir().mkpath(data.filePath("Last30Rx"));
        const QString image1 = data.filePath("Last30Rx/image1");
        // A JPEG followed by a text trailer. Saving over it would lose the trailer, so the edit
        // goes to Edited.jpg in the data folder and the received file keeps its bytes.
        const QByteArray item = jpeg(pattern(640, 480)) + "***QA1AB-TALVO-*-7*01/15/2024  3:45 pm\r\n";
        QVERIFY(writeAll(image1, item));
        cropAndDone(image1);
        QCOMPARE(readAll(image1), item);
        const QString edited = app.dataPath("Edited.jpg");
        QCOMPARE(QImage(edited).size(), QSize(320, 240));
        QCOMPARE(host.uploads, QStringList{edited});
        // The pane now points at the edited copy, no longer at the received item.
        QCOMPARE(host.picTxTag, edited);
        QCOMPARE(srv.readFile("Talvo/image1"), readAll(edited));
    }

    void failuresWriteAndUploadNothing()
    {
        // "[Originals]" cannot be made: the file stays, a message, no upload.
        QDir().mkpath(pics.filePath("blocked"));
        const QString z = pics.filePath("blocked/z.jpg");
        const QByteArray original = jpeg(pattern(64, 48));
        QVERIFY(writeAll(z, original));
        // A plain file takes the name that the folder needs. This blocks the copy without relying
        // on permissions, which would not stop root.
        QVERIFY(writeAll(pics.filePath("blocked/[Originals]"), "file"));
        frmEdit *e = open(z, true);
        e->cmdCrop->click();
        e->cmdDone->click();
        // Checked directly after the click, so this failure has to be reported before the click
        // returns.
        QCOMPARE(readAll(z), original);
        QCOMPARE(host.messages.size(), 1);
        QVERIFY(host.uploads.isEmpty());
        QVERIFY(editor); // still open: the operator can close it
        delete e;

        // A text message in the TX pane, the pane still showing a picture.
        const QString t = pics.filePath("message");
        // The length is given because the text holds zero bytes, at which a plain literal would
        // end. It is a UTF-16 little-endian mark followed by "txt_".
        const QByteArray text = QByteArray("\xff\xfet\0x\0t\0_\0", 10);
        QVERIFY(writeAll(t, text));
        // The file is no picture, so the pane's picture is what lets the editor open.
        host.panePicture = pattern(64, 48);
        e = open(t, false);
        QVERIFY(e);
        e->cmdBCdone->click();
        QCOMPARE(readAll(t), text);
        // One message from the blocked folder above and one from this attempt.
        QCOMPARE(host.messages.size(), 2);
        QVERIFY(host.uploads.isEmpty());
        // cleanup leaves the pane picture alone, so it is emptied here.
        host.panePicture = QImage();
    }

    void wrongPasswordReportsTheFailure()
    {
        const QString x = pics.filePath("p/w.jpg");
        QVERIFY(writeAll(x, jpeg(pattern(64, 48))));
        app.settings.TxServerPassword = QStringLiteral("wrong");
        // The editor still closes although the upload fails, as cropAndDone waits for that.
        cropAndDone(x);
        // Put back before the checks, because a failing check would leave the function at once.
        app.settings.TxServerPassword = srv.ftpPassword();
        QCOMPARE(host.failures, 1);
        QVERIFY(!app.uploadFailed());
    }
};

int main(int argc, char **argv)
{
    // The data home is set before the application starts, so files placed under it, such as the
    // trash, land in a temporary folder. That folder is declared first and so outlives the
    // application and the tests.
    QTemporaryDir xdg;
    qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
    QApplication a(argc, argv);
    TestCropEditor t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_cropeditor.moc"
