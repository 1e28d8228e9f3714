// Window helpers, file dialogs, the clipboard and the message popup, on the
// offscreen platform.
#include "services/appstate.h"
#include "services/clipboard.h"
#include "services/datafolder.h"
#include "services/dialogs.h"
#include "services/filekind.h"
#include "services/language.h"
#include "services/rowfit.h"
#include "services/windowhelpers.h"
#include "services/windowplace.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QClipboard>
#include <QtTest>

namespace {

// Runs `act` on the modal dialog once it is open.
template <typename Dialog>
void whenOpen(std::function<void(Dialog *)> act)
{
    // The timer polls from inside the dialog's own event loop, because the call that opens a modal
    // dialog does not return until it is closed. whenOpen must therefore come before that call.
    // While no dialog of the wanted type is active, the timer simply tries again 20 ms later.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // Stopping first makes sure act runs once, even if it spins an event loop of its own.
            // The timer is the sender of the signal being handled, so it is released with
            // deleteLater instead of being deleted here.
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

} // namespace

// Checks the window, font, folder and dialog helpers through Qt Test, which runs each private slot
// as a test and feeds it the rows of the slot with the same name plus _data. Tests of blocking
// dialogs first arm whenOpen, then make the blocking call; the armed handler reads or fills the
// dialog and closes it, and only then can the result be compared. Clipboard and environment are
// shared by the whole process, while AppState and temporary folders are local to a test.
class TestWindowServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fontPoints_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("points");
        // Points are three quarters of the height without its sign: 12 gives 9, and 13 gives 9.75,
        // so 10. The ties 10.5 and 13.5 go to the even neighbours 10 and 14; rounding half up
        // would make -14 come out as 11.
        QTest::newRow("-12") << -12 << 9.0f;
        QTest::newRow("-13 rounds up") << -13 << 10.0f;
        QTest::newRow("-14 ties to even") << -14 << 10.0f;
        QTest::newRow("-18 ties to even") << -18 << 14.0f;
    }
    void fontPoints()
    {
        QFETCH(int, height);
        QFETCH(float, points);
        QCOMPARE(FontPointsFromHeight(height), points);
    }

    void messageFont()
    {
        // The outputs start with values that cannot pass, so the checks prove that face and size
        // were written. Bold and italic depend on the platform's font and are left unchecked.
        QString face = QStringLiteral("unset");
        bool bold = true, italic = true;
        float size = -1;
        GetMessageFont(face, bold, italic, size);
        QVERIFY(!face.isEmpty() && face != QStringLiteral("unset"));
        QVERIFY(size > 0);
    }

    void monitorsAreNotDoubled()
    {
        AppState app;
        EnumerateMonitors(app);
        const int first = app.MonitorCount();
        QVERIFY(first >= 1);
        // A second call on the same AppState must not append to the list. The count is compared
        // with the first one, not with a fixed number, since the number of screens depends on the
        // platform.
        EnumerateMonitors(app);
        QCOMPARE(app.MonitorCount(), first);
        QVERIFY(!app.Monitors.at(0).isEmpty());
    }

    void openForms()
    {
        // An empty name counts every form, and other top-level widgets may already exist, so that
        // count is checked as a difference. Neither widget below is shown, so hidden ones count
        // too, and FRMLOG finding frmLog shows that case is ignored.
        const int before = CountOpenForms(QString());
        QWidget log;
        log.setObjectName(QStringLiteral("frmLog"));
        QWidget other;
        other.setObjectName(QStringLiteral("frmSetup"));
        QCOMPARE(CountOpenForms(QStringLiteral("FRMLOG")), 1);
        QCOMPARE(CountOpenForms(QStringLiteral("frmCredits")), 0);
        QCOMPARE(CountOpenForms(QString()), before + 2);
    }

    // A box that would cover another goes beside it, on the screen.
    void clearOfOthers_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRect>("other");
        QTest::addColumn<QPoint>("expected");
        const QRect info(710, 440, 400, 200);
        QTest::newRow("already clear") << QRect(0, 0, 300, 150) << info << QPoint(0, 0);
        // A gap of 8 is kept and the tops are aligned: 710 + 400 + 8 = 1118, at y 440.
        QTest::newRow("over it: to its right") << QRect(760, 465, 300, 150) << info << QPoint(1118, 440);
        // To the right the box would start at 1908 and leave the 1920 wide screen, so it goes
        // underneath with left edges aligned: 440 + 200 + 8 = 648.
        QTest::newRow("right edge: below it") << QRect(1550, 465, 300, 150) << QRect(1500, 440, 400, 200)
                                               << QPoint(1500, 648);
        // Below would start at 900 + 180 + 8 = 1088, past the screen's 1080 lines, so the left
        // side is used: 1500 - 8 - 300 = 1192.
        QTest::newRow("right and bottom edges: left of it") << QRect(1560, 900, 300, 150)
                                                            << QRect(1500, 900, 400, 180) << QPoint(1192, 900);
    }
    void clearOfOthers()
    {
        QFETCH(QRect, box);
        QFETCH(QRect, other);
        QFETCH(QPoint, expected);
        const QRect screen(0, 0, 1920, 1080);
        const QPoint at = clearOf(box, {other}, screen);
        QCOMPARE(at, expected);
        // This check and the next state the rule itself, so a row whose expected point breaks it
        // fails too.
        QVERIFY(!QRect(at, box.size()).intersects(other));
        QVERIFY(screen.contains(QRect(at, box.size())));
    }

    // A 1920 x 1080 screen whose panel takes the top 30 lines.
    // The data folder is chosen by --data-dir (either spelling) or
    // TALVO_DATA_DIR; only then is it a station's own (its windows' places
    // are kept in it).
    void dataFolderChoice()
    {
        // The variable belongs to the whole process, so its value is kept and put back at the end.
        // A null array means it was not set at all, which is not the same as set but empty.
        const QByteArray before = qgetenv("TALVO_DATA_DIR");
        qunsetenv("TALVO_DATA_DIR");
        // Before each call whose flag is checked, chosen holds the opposite of the expected
        // answer, so a function that never wrote it would fail.
        bool chosen = true;
        QVERIFY(!ResolveDataFolder({QStringLiteral("talvo")}, &chosen).isEmpty());
        QVERIFY(!chosen);
        QCOMPARE(ResolveDataFolder({QStringLiteral("talvo"), QStringLiteral("--data-dir"), QStringLiteral("/tmp/a")}, &chosen),
                 QStringLiteral("/tmp/a"));
        QVERIFY(chosen);
        chosen = false;
        QCOMPARE(ResolveDataFolder({QStringLiteral("talvo"), QStringLiteral("--data-dir=/tmp/b")}, &chosen),
                 QStringLiteral("/tmp/b"));
        QVERIFY(chosen);
        chosen = false;
        qputenv("TALVO_DATA_DIR", "/tmp/c");
        QCOMPARE(ResolveDataFolder({QStringLiteral("talvo")}, &chosen), QStringLiteral("/tmp/c"));
        QVERIFY(chosen);
        if (before.isNull())
            qunsetenv("TALVO_DATA_DIR");
        else
            qputenv("TALVO_DATA_DIR", before);
    }

    void fitOnArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("fits") << QRect(100, 100, 200, 150) << QRect(100, 100, 200, 150);
        QTest::newRow("left of the screen") << QRect(-24, 200, 800, 600) << QRect(0, 200, 800, 600);
        QTest::newRow("title bar under the panel") << QRect(300, 10, 800, 600) << QRect(300, 30, 800, 600);
        // The area ends at x 1920 and y 1080, so the frame moves to 1920 - 200 = 1720 and 1080 -
        // 150 = 930 and keeps its size.
        QTest::newRow("past the right and bottom") << QRect(1800, 1000, 200, 150) << QRect(1720, 930, 200, 150);
        // Moving alone cannot help here: the height is cut from 1110 to the area's 1050, while x
        // and width already fit and stay.
        QTest::newRow("taller than the area") << QRect(160, -40, 1600, 1110) << QRect(160, 30, 1600, 1050);
        QTest::newRow("larger both ways") << QRect(-5, 500, 2500, 1400) << QRect(0, 30, 1920, 1050);
        QTest::newRow("exactly the area") << QRect(0, 30, 1920, 1050) << QRect(0, 30, 1920, 1050);
    }
    void fitOnArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const QRect area(0, 30, 1920, 1050);
        QCOMPARE(FitOnArea(frame, area), expected);
        QCOMPARE(FitOnArea(frame, QRect()), frame); // no area known: left alone
    }

    // Three controls of 100 x 40 at x 10, 120 and 230 (gaps of 10), the row
    // bounded at x 339 unless a case says more.
    void fitRow_data()
    {
        using Rects = QVector<QRect>;
        using Sizes = QVector<QSize>;
        QTest::addColumn<Sizes>("need");
        QTest::addColumn<int>("right");
        QTest::addColumn<Rects>("expected");
        const Rects designed{{10, 12, 100, 40}, {120, 12, 100, 40}, {230, 12, 100, 40}};
        // A need is a minimum: 90 x 20 does not shrink a 100 x 40 control. An empty entry is
        // QSize's invalid -1 x -1 and asks for nothing.
        QTest::newRow("all fit: as designed") << Sizes{{90, 20}, {100, 40}, {}} << 339 << designed;
        // The second moves to 10 + 130 + 10 = 150 and the third to 150 + 100 + 10 = 260; a bound
        // of 1000 is too far off to matter.
        QTest::newRow("the first wider pushes the rest, gaps kept")
            << Sizes{{130, 20}, {}, {}} << 1000 << Rects{{10, 12, 130, 40}, {150, 12, 100, 40}, {260, 12, 100, 40}};
        QTest::newRow("taller: the top stays")
            << Sizes{{}, {60, 52}, {}} << 339 << Rects{{10, 12, 100, 40}, {120, 12, 100, 52}, {230, 12, 100, 40}};
        // The third would start at 120 + 116 + 10 = 246 and end at column 345. Column 339 is the
        // last allowed, so it starts at 240, which leaves a gap of 4 after the second.
        QTest::newRow("past the bound: pulled back, the gaps shrink")
            << Sizes{{}, {116, 20}, {}} << 339 << Rects{{10, 12, 100, 40}, {120, 12, 116, 40}, {240, 12, 100, 40}};
        // Working back from the bound, the third goes to 240 and the second to 240 - 4 - 100 =
        // 136. The first stays at x 10 with its full width of 300, so here the second starts
        // inside it.
        QTest::newRow("far past it: the first keeps its place")
            << Sizes{{300, 20}, {}, {}} << 339 << Rects{{10, 12, 300, 40}, {136, 12, 100, 40}, {240, 12, 100, 40}};
    }
    void fitRow()
    {
        QFETCH(QVector<QSize>, need);
        QFETCH(int, right);
        QFETCH(QVector<QRect>, expected);
        const QVector<QRect> designed{{10, 12, 100, 40}, {120, 12, 100, 40}, {230, 12, 100, 40}};
        QCOMPARE(FitRow(designed, need, right), expected);
    }

    void placeOnScreenShrinksAFixedWindow()
    {
        QWidget w;
        const QRect area = AvailableAreaOf(&w);
        // A fixed size sets both minimum and maximum, so a plain resize would be held at the old
        // size. The limits have to come down with the window, which the check of maximumSize
        // confirms.
        w.setFixedSize(area.width() + 300, area.height() + 200);
        w.move(area.left() - 50, area.top() - 40);
        PlaceOnScreen(&w, nullptr);
        QCOMPARE(QRect(w.pos(), w.size()), area);
        QCOMPARE(w.maximumSize(), area.size());
    }

    void topmost()
    {
        QWidget w;
        w.setGeometry(100, 120, 200, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 20000));
        SetTopmost(&w, true);
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags are changed, so SetTopmost has to show it again, at the
        // same size.
        QVERIFY(w.isVisible());
        QCOMPARE(w.geometry().size(), QSize(200, 100));
        SetTopmost(&w, false);
        QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());
    }

    void clipboardText()
    {
        const QString text = QStringLiteral("\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439 \u3053\u3093\u306b\u3061\u306f");
        QVERIFY(SetClipboardUnicodeText(text));
        QCOMPARE(GetClipboardUnicodeText(), text);
        // Empty text is reported as a failure, yet the earlier text must be gone afterwards.
        QVERIFY(!SetClipboardUnicodeText(QString()));
        QCOMPARE(GetClipboardUnicodeText(), QString());
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A clipboard that holds only a picture has no text to give and must read as an empty
        // string.
        QGuiApplication::clipboard()->setImage(picture);
        QCOMPARE(GetClipboardUnicodeText(), QString());
    }

    void popupAnswers()
    {
        QCOMPARE(PopupAnswers(0), QList<int>{1});
        QCOMPARE(PopupAnswers(48), QList<int>{1});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(PopupAnswers(4 + 32), (QList<int>{6, 7}));
        QCOMPARE(PopupAnswers(3), (QList<int>{6, 7, 2}));
        // The box shows outside text as it is, never as markup.
        QString seen;
        // Starts as the format that must not be used, so the later check also proves that the
        // handler ran.
        Qt::TextFormat format = Qt::RichText;
        // Text and format are copied while the box is still open. The click on No then ends the
        // blocking call below, which returns 7, one of the two answers listed for 4 + 32.
        whenOpen<QMessageBox>([&](QMessageBox *box) {
            seen = box->text();
            format = box->textFormat();
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(PopupMessage(QStringLiteral("<b>QA1ABC</b>"), 4 + 32, QStringLiteral("Talvo")), 7);
        QCOMPARE(seen, QStringLiteral("<b>QA1ABC</b>"));
        QCOMPARE(format, Qt::PlainText);
    }

    void filters()
    {
        // The bracketed list in each description is replaced by the real patterns, separated by
        // blanks, and the closing bar adds no empty entry.
        QCOMPARE(QtFileFilter(QStringLiteral("Image Files (.bmp, .jpg,  .gif, .png, .jp2)|*.bmp;*.jpg;*.gif;*.png;*.jp2|"
                                             "Video Files (.mp4, .mpg, .avi)|*.mp4;*.mpg;*.avi|")),
                 QStringLiteral("Image Files (*.bmp *.jpg *.gif *.png *.jp2);;Video Files (*.mp4 *.mpg *.avi)"));
        // The length is given because the text contains NUL separators, at which fromLatin1 would
        // otherwise stop: 6 + 1 + 5 + 1 = 13.
        QCOMPARE(QtFileFilter(QString::fromLatin1("Sounds\0*.wav\0", 13)), QStringLiteral("Sounds (*.wav)"));
        QCOMPARE(DefaultSaveSuffix(QStringLiteral("image1.jpg")), QStringLiteral("jpg"));
        QCOMPARE(DefaultSaveSuffix(QStringLiteral("clip.mp4")), QStringLiteral("mp4"));
    }

    void saveDialog()
    {
        QTemporaryDir dir;
        AppState app;
        const QString filter = QStringLiteral("Image Files (.jpg)|*.jpg|");
        whenOpen<QFileDialog>([](QFileDialog *d) { d->reject(); });
        QCOMPARE(SaveFileDialog(app, filter, QStringLiteral("image1.jpg"), dir.path(), nullptr), QString());

        // The proposed name unchanged lands in the chosen folder.
        whenOpen<QFileDialog>([](QFileDialog *d) { static_cast<QDialog *>(d)->accept(); });
        QCOMPARE(SaveFileDialog(app, filter, QStringLiteral("image1.jpg"), dir.path(), nullptr),
                 dir.filePath(QStringLiteral("image1.jpg")));

        // A name typed without extension gets the proposed name's, not "doc".
        whenOpen<QFileDialog>([](QFileDialog *d) {
            // fileNameEdit is the name of the line edit inside Qt's own file dialog; a native
            // dialog would have no such child.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("holiday"));
            static_cast<QDialog *>(d)->accept();
        });
        QCOMPARE(SaveFileDialog(app, filter, QStringLiteral("image1.jpg"), dir.path(), nullptr),
                 dir.filePath(QStringLiteral("holiday.jpg")));
    }

    // The dialogs speak the language: their titles and the kinds of files
    // they offer.
    void openAndFolderDialogs()
    {
        QTemporaryDir dir;
        AppState app;
        app.DataFolder = dir.path();
        app.settings.LanguageName = QStringLiteral("German");
        // The language name must be set before this call, which loads the texts the dialogs then
        // show.
        LoadLanguage(app);
        QString title, kinds;
        whenOpen<QFileDialog>([&](QFileDialog *d) {
            title = d->windowTitle();
            // Joined into one string so that a single comparison covers the number of filters,
            // their order and their wording.
            kinds = d->nameFilters().join(QLatin1Char('|'));
            d->reject();
        });
        QCOMPARE(OpenFileDialog(app, PictureFilesFilter(app) + QLatin1Char('|') + VideoFilesFilter(app), dir.path(),
                                nullptr),
                 QString());
        QCOMPARE(title, QStringLiteral("Datei \u00f6ffnen"));
        QCOMPARE(kinds, QStringLiteral("Bilddateien (*.bmp *.jpg *.gif *.png *.jp2)|Videodateien (*.mp4 *.mpg *.avi)"));
        whenOpen<QFileDialog>([&](QFileDialog *d) {
            title = d->windowTitle();
            kinds = d->nameFilters().join(QLatin1Char('|'));
            d->reject();
        });
        QCOMPARE(SaveFileDialog(app, SoundFilesFilter(app), QStringLiteral("a.wav"), dir.path(), nullptr), QString());
        QCOMPARE(title, QStringLiteral("Datei speichern unter"));
        QCOMPARE(kinds, QStringLiteral("Tondateien (*.wav)"));
        whenOpen<QFileDialog>([](QFileDialog *d) { d->reject(); });
        QCOMPARE(BrowseForFolder(nullptr, QStringLiteral("Select A Directory"), dir.path()), QString());
        // The folder must exist before its name is typed, and the bare name is resolved against
        // the starting folder.
        QDir(dir.path()).mkdir(QStringLiteral("Archive"));
        whenOpen<QFileDialog>([&](QFileDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Archive"));
            static_cast<QDialog *>(d)->accept();
        });
        QCOMPARE(BrowseForFolder(nullptr, QStringLiteral("Select A Directory"), dir.path()),
                 dir.filePath(QStringLiteral("Archive")));
    }
};

// The tests create widgets, so they need the QApplication that this macro sets up.
QTEST_MAIN(TestWindowServices)
#include "test_windowservices.moc"
