// The CQ/73 page in the main window, offscreen: the galleries, the slot menu,
// the editor with its dialogs, and the station picture against real servers.
#include "mainwindow/cq73page.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "panes/cqgallery.h"
#include "panes/cqpictures.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/currentitem.h"
#include "services/language.h"
#include "services/pictures.h"
#include "testservers.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"
#include "widgets/viewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// Until every picture, canvas and save the gallery started has ended.
#define SETTLE(st) QTRY_COMPARE_WITH_TIMEOUT((st).g()->pendingWork(), 0, 30000)

namespace {
QImage picture(int w, int h, QColor c = QColor(0, 128, 0))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

struct Station {
    QTemporaryDir data;
    AppState app;
    ServerItem server;
    QStringList shown;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<panes::PanesOwner> owner;
    Station()
    {
        app.DataFolder = data.path();
        app.settings.LanguageName = QStringLiteral("English");
        app.settings.OwnCallsign = QStringLiteral("QQ9QQ");
        app.settings.CQTextColor = 0xFFFFFF;
        app.settings.CQTextEffect = 0;
        window = std::make_unique<MainWindow>(app);
        app.showInfoBox = [this](const QString &p) { shown << p; };
        LoadLanguage(app);
        window->FormLayout();
        owner = std::make_unique<panes::PanesOwner>(app, *window, server);
        window->lblTab_Click(3);
    }
    panes::CQGallery *g() { return owner->gallery(); }
    Cq73Page *page() { return window->panes().cq73; }
    QString file(const QString &rel) { return data.filePath(rel); }
};

// Answers every question box that opens with `answer` (NoButton: the
// Escape key, as the operator presses it), counting them.
struct BoxAnswerer : QObject {
    QMessageBox::StandardButton answer;
    QStringList asked;
    explicit BoxAnswerer(QMessageBox::StandardButton a) : answer(a) { startTimer(20); }
    void timerEvent(QTimerEvent *) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked << box->text();
            if (answer == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(answer)->click();
        }
    }
};

int trashed(const QString &name)
{
    const QString files = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    return int(QDir(files).entryList({name + "*"}, QDir::Files).size());
}
} // namespace

class TestCQGallery : public QObject {
    Q_OBJECT
    QTemporaryDir dataHome;

private Q_SLOTS:
    void initTestCase()
    {
        // Deleted slot pictures go to a trash of the test's own.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }

    void galleriesAndSlotMenu()
    {
        Station st;
        QDir(st.data.path()).mkpath(QStringLiteral("73images"));
        QVERIFY(PicSave::SavePicture(picture(800, 400), st.file(QStringLiteral("73images/7316.jpg")), 1, 90));
        st.app.settings.SelectedCQSlot = 2;
        st.app.settings.Selected73Slot = 16;
        st.g()->cmdCQs_Click(1);
        SETTLE(st);
        QVERIFY(!st.app.cqMode());
        QCOMPARE(st.app.cqCaption(), QStringLiteral("73's"));
        QCOMPARE(st.g()->slotTag(16), st.file(QStringLiteral("73images/7316.jpg")));
        // 800 x 400 is 168 x 84 units in its 168 x 126 frame, 21 units down.
        Cq73Page *p = st.page();
        const QRect frame = p->shpCQ73[16]->geometry(), img = p->imgCQ73[16]->geometry();
        QCOMPARE(img.width(), frame.width());
        QVERIFY(qAbs(img.height() - frame.height() * 84 / 126) <= 1);
        QVERIFY(qAbs(img.top() - frame.top() - frame.height() * 21 / 126) <= 1);
        QCOMPARE(p->shpSelect->geometry(), img);
        // The 73 tab is the large one.
        QVERIFY(p->cqsButtons[1].holder->height() > p->cqsButtons[0].holder->height());

        // Slot menu on slot 5: its rows, and selecting in the 73 gallery.
        st.g()->imgCQ73_MouseDown(5, Qt::RightButton);
        QCOMPARE(st.app.MenuItems[17],
                 (QStringList{"Use for transmit", "Create new 73 image", "Delete"}));
        QCOMPARE(st.g()->CQMenuSlot, 5);
        st.window->popupMenus()->closeAll();
        st.g()->mnuSelToTXClick(5);
        QCOMPARE(st.app.settings.Selected73Slot, qint16(5));
        QCOMPARE(st.app.settings.SelectedCQSlot, qint16(2));
        QCOMPARE(p->shpSelect->geometry(), p->imgCQ73[5]->geometry());

        // An empty slot opens nothing; a full one the viewer.
        st.g()->imgCQ73_MouseDown(5, Qt::LeftButton);
        QVERIFY(!PictureViewer::current());
        st.g()->cmdCQs_Click(0);
        SETTLE(st);
        QVERIFY(st.g()->slotTag(16).isEmpty());
        QCOMPARE(st.app.cqCaption(), QStringLiteral("CQ Talvo"));
    }

    // The slot menu's Delete, as the operator reaches it: a right press on the
    // slot, a click on the menu's row, the question; the picture goes to the
    // trash only when agreed, and the selection and the other slots stay.
    // Answered No or with Escape, the slot keeps its picture, and its menu
    // opens and acts again (it once went blank, and the next right press on it
    // ended the program: the menu was taken down inside its own row's press).
    // A gallery shown again before its pictures arrived keeps none of the
    // gallery shown before: 73's slot 16 never lands in the CQ gallery.
    void olderGalleryDropped()
    {
        Station st;
        QDir(st.data.path()).mkpath(QStringLiteral("73images"));
        QVERIFY(PicSave::SavePicture(picture(800, 400), st.file(QStringLiteral("73images/7316.jpg")), 1, 90));
        st.g()->cmdCQs_Click(1);
        st.g()->cmdCQs_Click(0);
        SETTLE(st);
        QVERIFY(st.g()->slotTag(16).isEmpty());
        QVERIFY(st.page()->imgCQ73[16]->pixmap().isNull());
        st.g()->cmdCQs_Click(1);
        SETTLE(st);
        QVERIFY(!st.page()->imgCQ73[16]->pixmap().isNull());
    }

    void deletingASlotPicture()
    {
        Station st;
        st.window->popupMenus()->setOpenPause(0);
        QDir(st.data.path()).mkpath(QStringLiteral("CQimages"));
        const QString three = st.file(QStringLiteral("CQimages/CQ3.jpg"));
        const QString four = st.file(QStringLiteral("CQimages/CQ4.jpg"));
        QVERIFY(PicSave::SavePicture(picture(400, 300, Qt::red), three, 1, 90));
        QVERIFY(PicSave::SavePicture(picture(400, 300, Qt::blue), four, 1, 90));
        st.app.settings.SelectedCQSlot = 4;
        st.g()->cmdCQs_Click(0);
        SETTLE(st);
        Cq73Page *p = st.page();
        QVERIFY(!p->imgCQ73[3]->pixmap().isNull());
        const QRect marker = p->shpSelect->geometry();

        // A right press on the slot and a click on the menu's row; false when
        // the menu did not open with that row.
        const auto chooseRow = [&](int slot, int row, const QString &caption) {
            QTest::mouseClick(p->imgCQ73[slot], Qt::RightButton);
            PopupMenu *menu = st.window->popupMenus()->menu();
            if (!menu || !menu->isVisible() || !menu->row(row) || menu->row(row)->text().trimmed() != caption)
                return false;
            QTest::mouseClick(menu->row(row), Qt::LeftButton);
            return true;
        };
        const auto deleteSlot = [&](int slot) { return chooseRow(slot, 2, QStringLiteral("Delete")); };

        // Not agreed, by No and by Escape: the slot and its file stay as they
        // were, and the slot's menu works on.
        const QImage shown = p->imgCQ73[3]->pixmap().toImage();
        for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::NoButton}) {
            {
                BoxAnswerer no(answer);
                QVERIFY(deleteSlot(3));
                QTRY_COMPARE(no.asked.size(), 1);
                QVERIFY2(no.asked[0].contains(QStringLiteral("CQ3.jpg")), qPrintable(no.asked[0]));
                QTRY_VERIFY(!QApplication::activeModalWidget());
            }
            QVERIFY(!st.window->popupMenus()->menu());
            QCOMPARE(p->imgCQ73[3]->pixmap().toImage(), shown);
            QCOMPARE(st.g()->slotTag(3), three);
            QVERIFY(QFile::exists(three));
            QCOMPARE(trashed(QStringLiteral("CQ3.jpg")), 0);
        }
        QVERIFY(chooseRow(3, 0, QStringLiteral("Use for transmit")));
        QTRY_COMPARE(st.app.settings.SelectedCQSlot, qint16(3));
        QCOMPARE(p->shpSelect->geometry(), p->imgCQ73[3]->geometry());
        QVERIFY(chooseRow(4, 0, QStringLiteral("Use for transmit")));
        QTRY_COMPARE(st.app.settings.SelectedCQSlot, qint16(4));

        // Shown again, then agreed: into the trash.
        st.g()->cmdCQs_Click(0);
        SETTLE(st);
        QVERIFY(!p->imgCQ73[3]->pixmap().isNull());
        {
            BoxAnswerer yes(QMessageBox::Yes);
            QVERIFY(deleteSlot(3));
            QTRY_COMPARE(yes.asked.size(), 1);
        }
        QTRY_VERIFY(!QFile::exists(three));
        QCOMPARE(trashed(QStringLiteral("CQ3.jpg")), 1);
        QVERIFY(p->imgCQ73[3]->pixmap().isNull());
        QVERIFY(QFile::exists(four));
        QVERIFY(!p->imgCQ73[4]->pixmap().isNull());
        QCOMPARE(st.app.settings.SelectedCQSlot, qint16(4));
        QCOMPARE(p->shpSelect->geometry(), marker);

        // A slot without a file asks nothing; the 73 gallery's own file of
        // the same number is not touched.
        QDir(st.data.path()).mkpath(QStringLiteral("73images"));
        const QString seventyThree = st.file(QStringLiteral("73images/733.jpg"));
        QVERIFY(PicSave::SavePicture(picture(400, 300), seventyThree, 1, 90));
        {
            BoxAnswerer yes(QMessageBox::Yes);
            QVERIFY(deleteSlot(3));
            QTest::qWait(200);
            QVERIFY(yes.asked.isEmpty());
        }
        QVERIFY(QFile::exists(seventyThree));
    }

    void editorMakesASlotPicture()
    {
        Station st;
        st.g()->cmdCQs_Click(0);
        SETTLE(st);
        st.g()->imgCQ73_MouseDown(5, Qt::RightButton);
        st.window->popupMenus()->closeAll();
        st.g()->mnuCreateNewCQClick(1);
        SETTLE(st);
        Cq73Page *p = st.page();
        QVERIFY(!p->picCQ73->isVisibleTo(st.window.get()));
        QVERIFY(p->picOptions->isVisibleTo(st.window.get()));

        // Cancelled dialogs change nothing.
        const QImage before = st.g()->canvas();
        st.g()->pickColour = [](const QColor &) { return QColor(); };
        st.g()->pickFont = [](const QString &, bool *, bool *) { return QString(); };
        st.g()->openFile = [](const QString &, const QString &) { return QString(); };
        st.g()->cmdFcolor_Click();
        SETTLE(st);
        st.g()->cmdShColor_Click();
        SETTLE(st);
        st.g()->cmdBkColor_Click();
        SETTLE(st);
        st.g()->cmdFont_Click();
        SETTLE(st);
        st.g()->cmdImage_Click();
        SETTLE(st);
        QCOMPARE(st.g()->canvas(), before);
        QCOMPARE(st.app.settings.CQTextColor, 0xFFFFFF);

        // Effects: 2 disables the second colour, 0 and 1 name it.
        st.g()->optText_Click(2);
        SETTLE(st);
        QVERIFY(!p->shColorButton.cmd->isEnabled());
        st.g()->optText_Click(1);
        SETTLE(st);
        QVERIFY(p->shColorButton.cmd->isEnabled());
        QCOMPARE(p->shColorButton.cmd->text().simplified(), QStringLiteral("Outline color"));
        st.g()->optText_Click(0);
        SETTLE(st);
        QCOMPARE(p->shColorButton.cmd->text().simplified(), QStringLiteral("Shadow color"));

        // A PNG background, then Done into the slot the menu was opened on.
        const QString png = st.file(QStringLiteral("sunset.png"));
        QVERIFY(picture(800, 600, Qt::blue).save(png));
        st.g()->openFile = [&](const QString &, const QString &) { return png; };
        st.g()->cmdImage_Click();
        SETTLE(st);
        QVERIFY(st.g()->CQBackgroundChosen);
        QVERIFY(QFile::exists(st.file(QStringLiteral("CQ.jpg"))));
        QCOMPARE(st.app.settings.LastCQImageFolder, st.data.path() + QLatin1Char('/'));
        const QSize canvas = st.g()->canvas().size();
        st.g()->cmdDone_Click();
        SETTLE(st);
        QVERIFY(p->picCQ73->isVisibleTo(st.window.get()));
        const QString slot = st.file(QStringLiteral("CQimages/CQ5.jpg"));
        QCOMPARE(QImageReader(slot).format(), QByteArray("jpeg"));
        QCOMPARE(QImageReader(slot).size(), canvas);
        QCOMPARE(st.g()->slotTag(5), slot);
    }

    void backgroundsByGalleryAndBadPictures()
    {
        Station st;
        st.g()->cmdCQs_Click(1);
        SETTLE(st);
        st.g()->mnuCreateNewCQClick(1);
        SETTLE(st);
        const QString cq = st.file(QStringLiteral("CQ.jpg"));
        QVERIFY(PicSave::SavePicture(picture(80, 60, Qt::red), cq, 1, 90));
        QFile f(cq);
        f.open(QIODevice::ReadOnly);
        const QByteArray cqBytes = f.readAll();
        f.close();
        const QString jpg = st.file(QStringLiteral("bg.jpg"));
        QVERIFY(PicSave::SavePicture(picture(640, 480), jpg, 1, 90));
        st.g()->openFile = [&](const QString &, const QString &) { return jpg; };
        st.g()->cmdImage_Click();
        SETTLE(st);
        QVERIFY(QFile::exists(st.file(QStringLiteral("73s.jpg"))));
        QFile g(cq);
        g.open(QIODevice::ReadOnly);
        QCOMPARE(g.readAll(), cqBytes);

        // A file that is no picture changes nothing and says so.
        Station fresh;
        fresh.g()->cmdCQs_Click(0);
        SETTLE(fresh);
        fresh.g()->mnuCreateNewCQClick(1);
        SETTLE(fresh);
        const QString bad = fresh.file(QStringLiteral("bad.jpg"));
        QFile b(bad);
        b.open(QIODevice::WriteOnly);
        b.write("this is text");
        b.close();
        fresh.g()->openFile = [&](const QString &, const QString &) { return bad; };
        fresh.g()->cmdImage_Click();
        SETTLE(fresh);
        QVERIFY(!fresh.g()->CQBackgroundChosen);
        QVERIFY(!QFile::exists(fresh.file(QStringLiteral("CQ.jpg"))));
        QCOMPARE(fresh.shown.size(), 1);

        // A background that cannot be written (a folder in its place) is
        // told, and the choice stays as it was.
        QVERIFY(QDir().mkpath(fresh.file(QStringLiteral("CQ.jpg"))));
        fresh.g()->openFile = [&](const QString &, const QString &) { return jpg; };
        fresh.g()->cmdImage_Click();
        SETTLE(fresh);
        QVERIFY(!fresh.g()->CQBackgroundChosen);
        QCOMPARE(fresh.shown.size(), 2);
        QCOMPARE(fresh.shown.last(), LanguageText(fresh.app, kTextPictureNotSavedAs,
                                                  {QDir::toNativeSeparators(fresh.file(QStringLiteral("CQ.jpg")))}));
    }

    void stationPicture()
    {
        Station st;
        // Incomplete settings: nothing built, nothing uploaded.
        st.g()->BuildStationIdPicture();
        SETTLE(st);
        QVERIFY(!QFile::exists(st.file(QStringLiteral("QQ9QQ.jpg"))));

        TestServers srv;
        TALVO_START_SERVERS(srv);
        st.app.settings.OperatorName = QStringLiteral("Jan");
        st.app.settings.TxServerAddress = srv.ftpHost();
        st.app.settings.TxServerUser = srv.ftpUser();
        st.app.settings.TxServerPassword = srv.ftpPassword();
        st.app.settings.TxServerUrl = srv.webBase();
        QVERIFY(PicSave::SavePicture(picture(800, 600, Qt::darkBlue), st.file(QStringLiteral("CQ.jpg")), 1, 90));
        // From its start to its upload's end the station picture is the item
        // being prepared: a load pressed meanwhile is refused.
        QList<bool> busy;
        QObject::connect(&st.app, &AppState::itemBusyChanged, [&](bool b) { busy << b; });
        st.g()->BuildStationIdPicture();
        QVERIFY(st.app.itemBusy());
        QVERIFY(st.app.refuseWhileItemBusy());
        SETTLE(st);
        QCOMPARE(busy, (QList<bool>{true, false}));
        QCOMPARE(st.shown, QStringList{LanguageText(st.app, kTextItemStillPreparing)});
        st.shown.clear();
        const QString own = st.file(QStringLiteral("QQ9QQ.jpg"));
        QVERIFY(QFile::exists(own));
        const QSize size = QImageReader(own).size();
        QCOMPARE(size.width() * 3, size.height() * 4);
        QFile f(own);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), f.readAll());
        QCOMPARE(st.app.txItemPath(), own);
        QVERIFY(st.shown.isEmpty());

        // A station picture that cannot be written is told and not uploaded.
        QVERIFY(QFile::remove(own));
        QVERIFY(QDir().mkpath(own));
        srv.writeFile(QStringLiteral("Talvo/image1"), "before");
        st.g()->BuildStationIdPicture();
        SETTLE(st);
        QCOMPARE(st.shown, QStringList{LanguageText(st.app, kTextPictureNotSavedAs, {QDir::toNativeSeparators(own)})});
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), QByteArray("before"));
    }
};

QTEST_MAIN(TestCQGallery)
#include "test_cqgallery.moc"
