// The overlay editor offscreen: opening and the canvas, the menus' places,
// overlays, the card, texts and translations, and the closing hand-over.
#include "services/flowwait.h"
#include "imageprep/overlayeditor.h"
#include "imageprep/overlayhost.h"
#include "imageprep/overlaywidgets.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/currentitem.h"
#include "services/unicodefile.h"
#include "testservers.h"
#include "widgets/popupmenu.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QtTest>

#include "services/flow.h"

using namespace imageprep;

namespace {

// Plays the main window's part for the editor: it answers from plain fields the tests set, and
// records what the editor asks of it. Uploads are real and go to the test servers.
class FakeOverlayHost : public OverlayHost {
public:
    // Null until initTestCase sets it; selectedFile and handOver use it unchecked, so no editor
    // may be opened before that.
    AppState *app = nullptr;
    std::unique_ptr<PopupMenus> menus;
    ServerItem server;
    QImage txPicture, lastRx;
    ReceptionInfo rx{QStringLiteral("de QA9XYZ"), QStringLiteral("01/15/2024  3:45 pm"), QStringLiteral("S/N=7dB")};
    bool available = true;
    QStringList handed, messages;
    QImage handedPicture;
    int uploadFailures = 0, videoCloses = 0;

    QString selectedFile() const override { return app->SelectedFile; }
    QImage txPanePicture() const override { return txPicture; }
    // Ends at once with the picture, but still as a task, so the editor awaits it. A test has to
    // settle before it looks at the overlay.
    flow::Task<QImage> lastRxPicture() const override { co_return lastRx; }
    ReceptionInfo reception() const override { return rx; }
    QRect mainWindowFrame() const override { return QRect(50, 40, 995, 600); }
    void setMainWindowAvailable(bool on) override { available = on; }
    PopupMenus *popupMenus() const override { return menus.get(); }
    // Returns when the upload has ended, well or badly, so a test can read the server right after
    // closing the editor. A failed upload is counted and the path stays in handed.
    void handOver(const QString &path, const QImage &picture) override
    {
        handed << path;
        handedPicture = picture;
        if (!flow::WaitFor(panes::UploadTxItemAsync(*app, server, path)))
            ++uploadFailures;
    }
    void closeVideoPlayer() override { ++videoCloses; }
    void openDocument(const QUrl &) override {}
    void info(const QString &m) override { messages << m; }
};

// The factors make neighbouring pixels differ clearly, and both wrap at 256: pixel (100, 60) has
// 300 % 256 = 44 for red and for green.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 3) % 256, (y * 5) % 256, 128));
    return img;
}
// An unreadable path gives an empty array, which no encoded picture equals.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One AppState, one host and one data folder serve the whole run. A test that changes a setting
// which cleanup does not reset has to put it back itself, or later tests start from the changed
// value.
class TestOverlayEditor : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    FakeOverlayHost host;
    // Does not own the window. It turns null when the window is deleted, which is how closeEditor
    // knows that the closing is over.
    QPointer<Form3> editor;

    // The base picture reaches the editor through the host; tx.jpg is just a name, and no test
    // writes such a file. A null base is allowed and opens an editor without a picture.
    Form3 *open(const QImage &base)
    {
        host.txPicture = base;
        app.SelectedFile = data.filePath("tx.jpg");
        Form3 *f = Form3::open(editor, app, host);
        settle();
        // Answers like a cancelled dialog, so that no modal box can hold up an unattended run. A
        // test that wants a colour sets its own function after this call.
        f->colorDialog = [](const QColor &, QColor *) { return false; };
        return f;
    }
    // The editor's flows (its picture, the overlays' pictures) have ended.
    static void settle() { QTRY_COMPARE_WITH_TIMEOUT(flow::RunningFlows(), 0, 20000); }
    // close() need not finish the work before it returns. Waiting for the pointer to clear lets
    // the callers read files and the host's records straight away.
    void closeEditor()
    {
        editor->close();
        QTRY_VERIFY(!editor);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        app.DataFolder = data.path();
        // Filler for the texts the tests do not look at; the three set below are distinct so that
        // menuPlaces can find labels by their text.
        app.LangText = QStringList(179, QStringLiteral("x"));
        app.LangText[113] = QStringLiteral("Add overlays");
        app.LangText[121] = QStringLiteral("Undo");
        app.LangText[131] = QStringLiteral("Background image");
        app.settings.OwnCallsign = QStringLiteral("QA1ABC");
        // Fields joined by "_": family, size, two style flags, the text colour and a last number
        // that the tests expect unchanged. The colour has red in its lowest byte, so 65535 is red
        // and green in full, which is yellow.
        app.settings.OverlayFont = QStringLiteral("Arial_20_True_True_65535_-2147483630");
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        host.app = &app;
        host.menus = std::make_unique<PopupMenus>(app);
    }

    // Runs after a failed test too, when the editor may still be open. Closing it can add to the
    // host's records, so it comes before they are cleared.
    void cleanup()
    {
        if (editor)
            closeEditor();
        host.handed.clear();
        host.messages.clear();
        host.uploadFailures = 0;
        // menuPlaces raises the scale and leaves the reset to this line.
        app.settings.GuiScale = 1.0f;
    }

    // Each picture is fitted into 800 x 600 units with its aspect kept: 1000 x 300 shrinks by 0.8
    // to 800 x 240, and 600 x 900 by 2/3 to 400 x 600. The centre stays the same, as the room runs
    // from (10, 10) to (810, 610).
    void canvasAndMainWindow_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("4:3") << QSize(640, 480) << QSizeF(800, 600) << QPointF(410, 310);
        QTest::newRow("wide") << QSize(1000, 300) << QSizeF(800, 240) << QPointF(410, 310);
        QTest::newRow("portrait") << QSize(600, 900) << QSizeF(400, 600) << QPointF(410, 310);
    }
    void canvasAndMainWindow()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, canvas);
        QFETCH(QPointF, centre);
        Form3 *f = open(pattern(picture.width(), picture.height()));
        QVERIFY(!host.available);
        QCOMPARE(f->canvasUnits().size(), canvas);
        // The canvas lies below the menu bar, so its centre moves down by the bar's height.
        QCOMPARE(f->canvasUnits().center(), centre + QPointF(0, f->menuBarHeight()));
        // With the host's main window 600 high, the editor is 732 x 600.
        QCOMPARE(f->size(), QSize(int(std::lround(600 * 1.22)), 600));
        QVERIFY(host.menus->tables().press(12, 3, QString(), 0)); // menus 11 to 15 are the editor's
        // The title bar's close and a close from code alike give the main
        // window back.
        if (QTest::currentDataTag() == QByteArray("4:3")) {
            // Sends the bare event to try the handler by itself. This is not QWidget::close(), so
            // delete-on-close does not act and the window is deleted by hand below.
            QCloseEvent e;
            QApplication::sendEvent(f, &e);
            QVERIFY(host.available);
            delete f;
        } else {
            closeEditor();
        }
        QVERIFY(host.available);
        // The editor's menu rows must no longer answer once it is gone, or a press would reach a
        // deleted window.
        QVERIFY(!host.menus->tables().press(12, 3, QString(), 0));
    }

    void menuPlaces()
    {
        app.settings.GuiScale = 1.5f;
        Form3 *f = open(pattern(640, 480));
        // Pixels for one design unit, the editor being 820 units wide. Dividing a label's x by it
        // gives the place in units.
        const double unitX = f->width() / 820.0;
        // Gives null when no label has the text. The cast gives both returns the same type, which
        // the deduced return type requires.
        auto label = [f](const QString &text) {
            for (QLabel *l : f->findChildren<QLabel *>())
                if (l->text() == text)
                    return l;
            return static_cast<QLabel *>(nullptr);
        };
        const QLabel *undo = label("Undo");
        QVERIFY(undo);
        // The Undo menu's place is multiplied by the scale, the overlays menu's is not: a label at
        // unit 110 gives 1.5 * (110 - 10) = 150 here and 100 there. nearbyint rounds halves to the
        // even number by default.
        QCOMPARE(f->undoMenuPoint().x(), int(std::nearbyint(1.5 * (undo->x() / unitX - 10))));
        const QLabel *overlays = label("Add overlays");
        QCOMPARE(f->overlaysMenuPoint().x(), int(std::nearbyint(overlays->x() / unitX - 10)));
    }

    void overlayBoxes()
    {
        Form3 *f = open(pattern(1000, 300));
        host.lastRx = pattern(400, 300);
        app.settings.ShowHelpMessages = true;
        // The index chooses the overlay: 0 the last received picture, 1 the mug shot, 2 a picture
        // file, 3 the text and 4 the card. The received picture is fetched at the click, so
        // setting lastRx after opening is early enough.
        f->mnuOverlaysClick(0);
        settle();
        OverlayBox *box = f->overlay(0);
        QVERIFY(box->isVisible());
        QCOMPARE(box->geometry().topLeft(), QPoint(10, 10));
        // A new overlay takes a fifth of the 800 unit canvas, 160 units, turned into pixels by the
        // canvas width.
        QCOMPARE(box->width(), int(std::lround(800 / 5.0 * (f->canvasUnits().width() / 800.0))));
        // The picture help is off now, and the box says so.
        QVERIFY(!app.settings.ShowHelpMessages);
        QVERIFY(!f->showMessages()->isChecked());

        // Right-drag resizes keeping the aspect; X <= 0 changes nothing.
        box->units = QRectF(0, 0, 160, 120);
        f->overlayMouseDown(0, Qt::RightButton, QPointF(100, 100));
        f->overlayMouseMove(0, Qt::RightButton, QPointF(300, 50));
        // Here X leads: 300 wide at 160:120 gives 225 high. In the next move Y leads: 300 high
        // gives 400 wide.
        QCOMPARE(box->units.size(), QSizeF(300, 225));
        f->overlayMouseMove(0, Qt::RightButton, QPointF(100, 300));
        QCOMPARE(box->units.size(), QSizeF(400, 300));
        f->overlayMouseMove(0, Qt::RightButton, QPointF(-5, 300));
        QCOMPARE(box->units.size(), QSizeF(400, 300));
        // Left drag moves; both buttons do nothing.
        f->overlayMouseDown(0, Qt::LeftButton, QPointF(10, 10));
        f->overlayMouseMove(0, Qt::LeftButton, QPointF(60, 30));
        // A drag moves by the way from the pressed point: (60, 30) less (10, 10) is (50, 20),
        // added to a box that stood at (0, 0).
        QCOMPARE(box->units.topLeft(), QPointF(50, 20));
        f->overlayMouseMove(0, Qt::LeftButton | Qt::RightButton, QPointF(200, 200));
        QCOMPARE(box->units, QRectF(50, 20, 400, 300));

        // A good file, then a corrupt one: the second adds nothing.
        const QString good = data.filePath("good.png");
        QVERIFY(pattern(50, 50).save(good));
        const QString bad = data.filePath("bad.png");
        QFile b(bad);
        // The file begins like a PNG but holds no picture, so it fails at decoding and not at its
        // name. It is closed before use so that the bytes are on the disk.
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write("\x89PNG not really") > 0);
        b.close();
        QString next = good;
        // next is captured by reference, so assigning it changes what the dialog answers without
        // replacing the function.
        f->openFileDialog = [&](const QString &, const QString &) { return next; };
        f->mnuOverlaysClick(2);
        settle();
        const QImage drawn = f->overlay(2)->drawn;
        QVERIFY(!drawn.isNull());
        next = bad;
        host.messages.clear();
        f->mnuOverlaysClick(2);
        settle();
        QCOMPARE(f->overlay(2)->drawn, drawn);
        QCOMPARE(host.messages.size(), 1);
        // No mug shot: nothing added, and said.
        f->mnuOverlaysClick(1);
        settle();
        QVERIFY(!f->overlay(1)->isVisible());
        QCOMPARE(host.messages.size(), 2);
        // Undo hides and clears.
        f->mnuUndoClick(0);
        QVERIFY(!f->overlay(0)->isVisible());
        // The file overlay alone remains: the received picture was undone and the mug shot was
        // never added.
        QCOMPARE(f->scene().pictures.size(), 1);
    }

    // The background picture and the picture overlay pick their file the same
    // way: a video and a file that is no picture are refused with a message
    // and change nothing; only the overlay remembers the folder.
    void pickingAPictureFile_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::newRow("background") << false;
        QTest::newRow("overlay") << true;
    }
    void pickingAPictureFile()
    {
        QFETCH(bool, overlay);
        QDir(data.path()).mkpath(QStringLiteral("pick"));
        const QString folder = data.filePath(QStringLiteral("pick"));
        const QString video = folder + QStringLiteral("/clip.jpg");
        const QString broken = folder + QStringLiteral("/broken.png");
        const QString good = folder + QStringLiteral("/good.bmp");
        QFile v(video), b(broken);
        // The head of an MP4 file under a .jpg name, so the refusal must come from the contents.
        // The length is given because the data starts with zero bytes, and the literal is split
        // because "f" would otherwise be read as part of the \x18 escape.
        QVERIFY(v.open(QIODevice::WriteOnly) && v.write(QByteArray("\x00\x00\x00\x18" "ftypmp42", 12)) == 12);
        QVERIFY(b.open(QIODevice::WriteOnly) && b.write("\x89PNG not really") > 0);
        v.close();
        b.close();
        QVERIFY(pattern(120, 90).save(good));

        // The size differs from that of good.bmp, so a replaced background shows in basePicture().
        Form3 *f = open(pattern(1000, 300));
        app.settings.LastPictureFolder = QStringLiteral("/start/");
        QString next;
        QStringList startFolders;
        f->openFileDialog = [&](const QString &, const QString &start) {
            startFolders << start;
            return next;
        };
        auto pick = [&](const QString &path) {
            next = path;
            if (overlay)
                f->AddPictureOverlay();
            else
                f->lblBkgPic_Click();
            settle();
        };
        // The overlay stores the folder with a closing slash, and does so even when the picked
        // file is then refused: the check after the two bad files already expects it.
        const QString remembered = overlay ? folder + u'/' : QStringLiteral("/start/");

        pick(video);
        QCOMPARE(host.messages, QStringList{overlay ? QStringLiteral("A video cannot be added as a picture.")
                                                    : QStringLiteral("A video cannot be the background image.")});
        pick(broken);
        QCOMPARE(host.messages.size(), 2);
        QVERIFY(host.messages.last().startsWith(QStringLiteral("broken.png ")));
        QCOMPARE(f->basePicture().size(), QSize(1000, 300));
        QVERIFY(!f->overlay(2)->isVisible());
        QCOMPARE(app.settings.LastPictureFolder, remembered);

        pick(good);
        QCOMPARE(host.messages.size(), 2);
        QCOMPARE(f->basePicture().size(), overlay ? QSize(1000, 300) : QSize(120, 90));
        QCOMPARE(f->overlay(2)->isVisible(), overlay);
        QCOMPARE(app.settings.LastPictureFolder, remembered);
        // The first dialog starts in the folder from the settings, the last one in the folder
        // remembered since. For the background both are the same.
        QCOMPARE(startFolders.first(), QStringLiteral("/start/"));
        // An empty path is how the dialog reports a cancel: no message and no change of folder.
        pick(QString());   // cancelled
        QCOMPARE(host.messages.size(), 2);
        QCOMPARE(startFolders.last(), remembered);
    }

    void cardPlacementAndColours()
    {
        // With all three colours at 0 the editor puts its own defaults into the settings, which
        // are checked below.
        app.settings.QslBackColor = app.settings.QslTextColor = app.settings.QslLineColor = 0;
        Form3 *f = open(pattern(640, 480));
        f->mnuOverlaysClick(4);
        QCOMPARE(f->card()->units.size(), QSizeF(320, 64));
        QCOMPARE(f->card()->units.left(), 0.0);
        const double startTop = f->card()->units.top();
        // It starts just below the colour bar, its top rows in sight.
        const QWidget *bar = f->findChild<QWidget *>(QStringLiteral("picQSLcolors"));
        // Mapped to the form's coordinates, so that it can be compared with the bar's geometry.
        // Two pixels of play are allowed.
        const int cardTop = f->card()->mapTo(f, QPoint(0, 0)).y();
        QVERIFY(cardTop >= bar->geometry().bottom() && cardTop <= bar->geometry().bottom() + 2);
        // The editor shows the card as it will be written: the frame in the
        // line colour right at the card's edges.
        const QRectF u = f->card()->units; // written at whole pixels
        // The card's units serve as pixel positions in the composed picture, so its rounded
        // rectangle cuts out just the card.
        const QImage written = ComposeOverlays(f->basePicture(), f->scene())
                                   .copy(qRound(u.left()), qRound(u.top()), qRound(u.width()), qRound(u.height()));
        const QImage shown = f->card()->drawn;
        const QColor yellow(255, 255, 0);
        for (const QImage *card : {&written, &shown}) {
            const int w = card->width(), h = card->height();
            for (const QPoint edge : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 3, 0), QPoint(w / 3, h - 1)})
                QVERIFY2(card->pixelColor(edge) == yellow,
                         qPrintable(QStringLiteral("%1 card, %2,%3 of %4 x %5: %6")
                                        .arg(card == &shown ? "shown" : "written")
                                        .arg(edge.x()).arg(edge.y()).arg(w).arg(h)
                                        .arg(card->pixelColor(edge).name())));
        }
        // With red in the lowest byte, 65280 is green, 16777215 is white and 65535 is yellow, the
        // colour looked for at the edges above.
        QCOMPARE(app.settings.QslBackColor, 65280);
        QCOMPARE(app.settings.QslTextColor, 16777215);
        QCOMPARE(app.settings.QslLineColor, 65535);
        // Guarded for a second.
        QVERIFY(f->cardGuarded());
        f->cardMouseDown(Qt::RightButton, QPointF(10, 10));
        f->cardMouseMove(Qt::RightButton, QPointF(400, 40));
        QCOMPARE(f->card()->units.size(), QSizeF(320, 64));
        QTRY_VERIFY_WITH_TIMEOUT(!f->cardGuarded(), 30000);
        f->cardMouseMove(Qt::RightButton, QPointF(400, 40));
        // The same move that was ignored under the guard now counts: 400 wide at 5:1 gives 80
        // high.
        QCOMPARE(f->card()->units.size(), QSizeF(400, 80));
        f->cardMouseMove(Qt::RightButton, QPointF(100, 60));
        // The side that asks for more wins: 60 high at 5:1 is 300 wide, while X alone would give
        // 100 x 20.
        QCOMPARE(f->card()->units.size(), QSizeF(300, 60));
        // A left drag left of the card takes X as 0.
        f->cardMouseDown(Qt::LeftButton, QPointF(20, 10));
        f->cardMouseMove(Qt::LeftButton, QPointF(-50, 30));
        // X is taken as 0, and less the pressed 20 it gives -20, so the card may stand partly
        // outside the canvas. Y moves by 30 - 10 = 20.
        QCOMPARE(f->card()->units.topLeft(), QPointF(-20, startTop + 20));
        // A chosen colour is kept; a cancelled dialog changes nothing.
        f->colorDialog = [](const QColor &, QColor *c) {
            *c = QColor(255, 0, 0);
            return true;
        };
        f->cmdQSLbkg_Click();
        QCOMPARE(app.settings.QslBackColor, 255);
        f->colorDialog = [](const QColor &, QColor *) { return false; };
        f->cmdQSLline_Click();
        QCOMPARE(app.settings.QslLineColor, 65535);
        // Back to 0, so that a later card starts from the defaults again.
        app.settings.QslBackColor = app.settings.QslTextColor = app.settings.QslLineColor = 0;
    }

    void textFontAndColours()
    {
        Form3 *f = open(pattern(640, 480));
        f->mnuOverlaysClick(3);
        f->txtText->setPlainText(QStringLiteral("Hello"));
        QVERIFY(f->scene().text.visible);
        QCOMPARE(f->scene().text.text, QStringLiteral("Hello"));
        QCOMPARE(f->scene().text.textColor, QColor(255, 255, 0));
        f->colorDialog = [](const QColor &, QColor *c) {
            *c = QColor(255, 0, 0);
            return true;
        };
        f->cmdFcolor_Click();
        // Of the stored fields only the colour changes: pure red is 255.
        QCOMPARE(app.settings.OverlayFont, QStringLiteral("Arial_20_True_True_255_-2147483630"));
        // A cancelled font dialog keeps the font; a face with "_" is refused.
        f->fontDialog = [](const QFont &, QFont *) { return false; };
        f->cmdFont_Click();
        QCOMPARE(app.settings.OverlayFont, QStringLiteral("Arial_20_True_True_255_-2147483630"));
        // An underscore inside the family would shift the fields after it, because "_" is what
        // separates them.
        f->fontDialog = [](const QFont &, QFont *c) {
            *c = QFont(QStringLiteral("My_Face"));
            c->setPointSize(30);
            return true;
        };
        f->cmdFont_Click();
        QCOMPARE(app.settings.OverlayFont, QStringLiteral("Arial_20_True_True_255_-2147483630"));
        QVERIFY(!host.messages.isEmpty());
        f->fontDialog = [](const QFont &, QFont *c) {
            *c = QFont(QStringLiteral("Liberation Serif"));
            c->setPointSize(100);
            c->setBold(false);
            return true;
        };
        f->cmdFont_Click();
        // The size is capped, 100 being stored as 72. The colour chosen earlier and the last
        // number stay as they were.
        QCOMPARE(app.settings.OverlayFont, QStringLiteral("Liberation Serif_72_False_False_255_-2147483630"));
        // A malformed specification: the dialog starts from Arial 20.
        app.settings.OverlayFont = QStringLiteral("Courier_big");
        QFont started;
        f->fontDialog = [&](const QFont &initial, QFont *) {
            started = initial;
            return false;
        };
        f->cmdFont_Click();
        QCOMPARE(started.family(), QStringLiteral("Arial"));
        QCOMPARE(started.pointSize(), 20);
        // The fallback serves the dialog alone; a cancel leaves even a malformed setting
        // untouched.
        QCOMPARE(app.settings.OverlayFont, QStringLiteral("Courier_big"));
        // The shadow slider sets the factor and moves the shadow.
        f->sliShadow->setValue(10);
        // The slider counts hundredths, so 10 gives a factor of 0.1.
        QCOMPARE(app.settings.OverlayShadowFactor, 0.1f);
        const OverlayScene s = f->scene();
        QVERIFY(s.text.shadowPos.x() > s.text.textPos.x());
        f->sliShadow->setValue(0);
        // Restored for the later tests, which share these settings.
        app.settings.OverlayFont = QStringLiteral("Arial_20_True_True_65535_-2147483630");
    }

    void savedTextReachesTheFileWithoutHover()
    {
        QFile::remove(app.dataPath("Translations.txt"));
        Form3 *f = open(pattern(640, 480));
        f->mnuOverlaysClick(3);
        f->cmdTranslate_Click();
        QVERIFY(f->savedTextList()->isVisible());
        f->dropOnRow(5, QStringLiteral("line1\r\nline2"));
        // A line break is kept as "_", because a text has to fit on one line of the file.
        QCOMPARE(f->row(5)->text(), QStringLiteral("line1_line2"));
        QCOMPARE(f->translations().at(5, 0), QStringLiteral("line1_line2"));
        // Applying a row: "_" becomes a line break, blanks trimmed.
        f->dropOnRow(6, QStringLiteral("  two_words  "));
        f->rowPressed(6, Qt::LeftButton);
        QCOMPARE(f->scene().text.text, QStringLiteral("two\nwords"));
        QVERIFY(!f->savedTextList()->isVisible());
        closeEditor();
        const QByteArray file = readAll(app.dataPath("Translations.txt"));
        QVERIFY(file.startsWith("\xFF\xFE"));
        // Skips the two bytes of the byte order mark; the rest is counted in 16-bit units, hence
        // the halving.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + 2),
                                                (file.size() - 2) / 2);
        QCOMPARE(text.split("\r\n").value(30), QStringLiteral("line1_line2"));
        // The last text ends with a line break as well, so the breaks equal the 120 texts.
        QCOMPARE(text.count("\r\n"), 120);
    }

    void translationsAreWrittenAtEveryClosing()
    {
        // Unchanged texts are written too: a missing file comes back as 120
        // empty texts, a longer one loses the lines beyond the 120th.
        const QString path = app.dataPath("Translations.txt");
        QFile::remove(path);
        open(pattern(64, 48));
        closeEditor();
        // An empty text is just its line break, in UTF-16 with the low byte first. The length 4 is
        // given because the literal contains zero bytes.
        QCOMPARE(readAll(path), QByteArray("\xFF\xFE") + QByteArray("\r\0\n\0", 4).repeated(120));

        QStringList lines;
        for (int k = 0; k < 130; ++k)
            lines << QStringLiteral("text %1").arg(k);
        QVERIFY(WriteUnicodeFile(path, lines.join("\r\n") + "\r\n"));
        open(pattern(64, 48));
        closeEditor();
        QVERIFY(WriteUnicodeFile(data.filePath("expected.txt"), lines.mid(0, 120).join("\r\n") + "\r\n"));
        QCOMPARE(readAll(path), readAll(data.filePath("expected.txt")));
    }

    void closingHandsOverTheComposedPicture()
    {
        const QImage base = pattern(640, 480);
        Form3 *f = open(base);
        f->mnuOverlaysClick(3);
        f->txtText->setPlainText(QStringLiteral("CQ DX"));
        f->mnuOverlaysClick(4);
        const QImage expected = ComposeOverlays(base, f->scene());
        closeEditor();
        const QString path = app.dataPath("QA1ABC.jpg");
        // Handed over exactly once, under the name made from the station's own call.
        QCOMPARE(host.handed, QStringList{path});
        QByteArray bytes;
        QVERIFY(EncodePicture(expected, PicSave::Jpeg, 70, &bytes));
        QCOMPARE(readAll(path), bytes);
        // Needs no waiting, as the host's handOver returns after the upload.
        QCOMPARE(srv.readFile("Talvo/image1"), bytes);
        QCOMPARE(host.uploadFailures, 0);
        // cleanup does not reset this count, so it may include closings from earlier tests.
        QVERIFY(host.videoCloses > 0);
        QVERIFY(host.available);
    }

    void saveImageThenUndoLeavesNoText()
    {
        const QImage base = pattern(320, 240);
        Form3 *f = open(base);
        f->mnuOverlaysClick(3);
        f->txtText->setPlainText(QStringLiteral("gone"));
        const QString saved = data.filePath("Overlays.jpg");
        // Answers just the proposal expected for the picture with its overlays; any other name
        // gets an empty path, which cancels.
        f->saveFileDialog = [&](const QString &, const QString &name, const QString &) {
            return name == "Overlays.jpg" ? saved : QString();
        };
        f->lblSave_Click();
        QVERIFY(QFileInfo::exists(saved));
        // Saving must not draw the overlays into the base picture, or the undo below could not
        // take the text away again.
        QCOMPARE(f->basePicture(), base);
        f->mnuUndoClick(3);
        closeEditor();
        QByteArray bytes;
        QVERIFY(EncodePicture(base, PicSave::Jpeg, 70, &bytes));
        QCOMPARE(readAll(app.dataPath("QA1ABC.jpg")), bytes);
    }

    void ownCallPictureNameAndFailures()
    {
        app.settings.OwnCallsign = QStringLiteral("QA1AB/P");
        open(pattern(64, 48));
        closeEditor();
        QCOMPARE(host.handed, QStringList{app.dataPath("QA1AB--4P.jpg")});

        // Cannot be written (a folder holds the name): nothing handed over.
        host.handed.clear();
        app.settings.OwnCallsign = QStringLiteral("QA1XX");
        // A folder of that name makes the write fail. The user gets one message, and the host must
        // not receive a path with no picture behind it.
        QDir().mkpath(app.dataPath("QA1XX.jpg"));
        open(pattern(64, 48));
        closeEditor();
        QVERIFY(host.handed.isEmpty());
        QCOMPARE(host.messages.size(), 1);

        // No base picture: nothing composed, saved or sent.
        host.messages.clear();
        // A null base also leaves the closing nothing to compose, yet the main window has to be
        // given back.
        open(QImage());
        closeEditor();
        QVERIFY(host.handed.isEmpty());
        QVERIFY(host.available);
        app.settings.OwnCallsign = QStringLiteral("QA1ABC");
    }

    void wrongPasswordIsAFailure()
    {
        // Set before the close, because the upload happens then and not at opening.
        app.settings.TxServerPassword = QStringLiteral("wrong");
        open(pattern(64, 48));
        closeEditor();
        // Put back before the check, since a failed QCOMPARE leaves the function at once and would
        // keep the wrong password for later tests.
        app.settings.TxServerPassword = srv.ftpPassword();
        QCOMPARE(host.uploadFailures, 1);
    }
};

// The application has to exist before any widget is made. Declared first, it also outlives the
// test object with its menus. The result is 0 when no test failed.
int main(int argc, char **argv)
{
    QApplication a(argc, argv);
    TestOverlayEditor t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_overlayeditor.moc"
