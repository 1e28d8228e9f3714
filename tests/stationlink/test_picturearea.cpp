// The picture area and the on-air list under the pointer, with a real main
// window, the drop zone over its picture area and the real FTP and web
// servers: clicks and drops on the zone, the picture menus, rotations, paste,
// the station preview, the new-version check and the Digi-Sites update.
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/statuspanel.h"
#include "statusprobe.h"
#include "captions.h"
#include "mainwindow/serverfile.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "panes/dropzone.h"
#include "panes/panesowner.h"
#include "panes/panetext.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/net.h"
#include "services/language.h"
#include "services/sharedserver.h"
#include "stationlink/preview.h"
#include "stationlink/stationlink.h"
#include "widgets/popupmenu.h"
#include "widgets/tooltip.h"
#include "widgets/unicontrols.h"
#include "widgets/viewer.h"
#include "filesizelimit.h"
#include "linktest.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

using namespace stationlink;

namespace {

struct Who {
    QString call = QStringLiteral("QQ9QQ"), name = QStringLiteral("Jan Doe"), webFolder;
};

void writeStationFiles(const QString &data, const TestServers &srv, const QString &archive, const Who &who)
{
    QVERIFY(serverfile::writeFile(data + QStringLiteral("/Server.txt"),
                                  {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()}));
    QStringList cfg(60);
    auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
    line(1, who.call);
    line(2, QStringLiteral("NONE"));
    line(3, srv.ftpHost());
    line(4, srv.ftpUser());
    line(5, srv.ftpPassword());
    line(6, srv.webBase() + who.webFolder);
    line(7, who.name);
    line(8, srv.ftpHost());
    line(9, srv.ftpUser());
    line(10, srv.ftpPassword());
    line(12, QStringLiteral("50"));
    line(17, QStringLiteral("144.800"));
    line(18, QStringLiteral("0"));
    line(26, QStringLiteral("English"));
    line(35, archive);
    line(36, archive.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    line(40, QStringLiteral("52.5"));
    line(41, QStringLiteral("4.25"));
    QVERIFY(listfiles::writeLines(data + QStringLiteral("/Talvo.cfg"), cfg));
    QVERIFY(listfiles::writeLines(data + QStringLiteral("/Frequencies.txt"), {"14.230", "144.800"}));
}

// One station as main() builds it: the link and the panes' owner plugged in,
// the drop zone's presses and drops wired to the link.
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<Modem> modem;
    std::unique_ptr<StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<panes::PanesOwner> owner;
    QStringList infos;

    explicit Station(const TestServers &srv, const QString &archive = QString(), const Who &who = Who(),
                     std::shared_ptr<ModemAir> air = nullptr)
    {
        writeStationFiles(dir.path(), srv, archive, who);
        state.DataFolder = dir.path();
        modem = air ? std::make_unique<Modem>(air) : nullptr;
        link = std::make_unique<StationLink>(state, modem.get());
        link->speechAllowed = false;
        link->failureBoxMs = 200;
        link->viewerHooks.movePointer = false;
        link->viewerHooks.pointer = QPoint(200, 200);
        w = std::make_unique<MainWindow>(state, modem.get());
        link->attach(*w);
        w->ports().link = link.get();
        owner = std::make_unique<panes::PanesOwner>(state, *w, link->serverItem());
        w->ports().panes = owner.get();
        QObject::connect(zone(), &panes::DropZone::pressed, link.get(), &StationLink::pictureAreaPressed);
        QObject::connect(zone(), &panes::DropZone::dropped, link.get(), &StationLink::DragDrop);
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->popupMenus()->setOpenPause(0);
        w->Form_Load();
        // The start-up is a flow, and so is the new-version check it starts:
        // the station is ready, and its boxes told, when both have ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->startingUp(), 60000);
        QVERIFY(flowsEnded());
        state.showInfoBox = [this](const QString &p) { infos << p; };
    }
    ~Station()
    {
        if (PictureViewer *v = PictureViewer::current())
            delete v;
        w->popupMenus()->closeAll();
        link->Timer5->stop();
        w.reset();
    }
    panes::DropZone *zone() const { return owner->dropZone(); }
    QString path(const QString &rel) const { return state.dataPath(rel); }
    void press(Qt::MouseButton b) { QTest::mouseClick(zone(), b, {}, QPoint(50, 50)); }
    int openMenu() const { return w->popupMenus()->menu() && w->popupMenus()->menu()->isVisible() ? w->popupMenus()->menu()->MenuId() : 0; }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString p = dir.filePath(name);
        writeBytes(p, bytes);
        return p;
    }
};

void dropFiles(QWidget *zone, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
}

QString viewerTitle()
{
    PictureViewer *v = PictureViewer::current();
    return v && v->isVisible() ? v->windowTitle() : QString();
}

QImage solid(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 4; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0)); // a corner to follow through rotations
    return img;
}

QByteArray updateFile(const QString &head, const QStringList &pairs)
{
    QString t = head + QStringLiteral("* file size *\r\n");
    for (int i = 1; i < 6; ++i)
        t += QStringLiteral("/////5\r\nsection %1\r\n").arg(i);
    t += QStringLiteral("/////5\r\n") + pairs.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return t.toLatin1();
}

} // namespace

class TestPictureArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QGuiApplication::clipboard()->clear(); }

    void sortItemAndPreviewAddress()
    {
        QCOMPARE(SortItemWithFrequency(QStringLiteral("145.500 first"), QStringLiteral(" 144.800 ")),
                 QStringLiteral("144.800 first"));
        QCOMPARE(SortItemWithFrequency(QStringLiteral("145.500"), QStringLiteral("144.800")),
                 QStringLiteral("144.800"));
        QCOMPARE(SortItemWithFrequency(QStringLiteral("7 then 7"), QStringLiteral("14")), QStringLiteral("14 then 14"));
        // Built like the fetch's address: one "/" before Talvo/image1, the stamp once.
        QCOMPARE(PreviewAddress(QStringLiteral("http://h/qa/"), QStringLiteral("20240615120000")),
                 QStringLiteral("http://h/qa/Talvo/image1?d=20240615120000"));
        QCOMPARE(PreviewAddress(QStringLiteral("http://h/qa"), QStringLiteral("1")), QStringLiteral("http://h/qa/Talvo/image1?d=1"));
        QVERIFY(PreviewAddress(QStringLiteral("file:///etc/"), QStringLiteral("1")).isEmpty());
        QVERIFY(PreviewAddress(QStringLiteral("ftp://h/"), QStringLiteral("1")).isEmpty());
    }

    // Tooltip, preview by a left click, the sort menu by a right click.
    void onAirListUnderThePointer()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv);
        const QByteArray pic = pictureBytes(320, 240);
        a.link->DragDrop(a.file(QStringLiteral("item.jpg"), pic));
        QVERIFY(flowsEnded());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), pic);
        a.link->ListOnAir();
        QVERIFY(flowsEnded());
        QListWidget *list = a.w->panes().onAirFrame->lstOnAir;
        QCOMPARE(list->count(), 1);
        a.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.w.get(), 20000));

        const QRect row0 = list->visualItemRect(list->item(0));
        auto hover = [&](QPoint p) {
            QMouseEvent move(QEvent::MouseMove, p, list->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &move);
        };
        hover(row0.center());
        QVERIFY(a.w->tooltip()->isVisible());
        QCOMPARE(a.w->tooltip()->text(), QStringLiteral(" QQ9QQ  Jan Doe "));
        const QPoint below(row0.center().x(), row0.bottom() + 20);
        QCOMPARE(OnAirFrame::ItemUnderMouse(list, below), -1);
        hover(below);
        QVERIFY(!a.w->tooltip()->isVisible());

        // A stale preview is gone before the download, so a failure never shows it.
        QVERIFY(writeBytes(a.path(QStringLiteral("image1")), "stale"));
        a.link->PreviewStationPicture(QStringLiteral("http://127.0.0.1:1/x"));
        QVERIFY(!QFile::exists(a.path(QStringLiteral("image1"))));
        QVERIFY(flowsEnded());
        QVERIFY(!QFile::exists(a.path(QStringLiteral("image1"))));
        QVERIFY(a.infos.join(u' ').contains(QStringLiteral("404")));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0.center());
        QVERIFY(flowsEnded());
        QCOMPARE(readBytes(a.path(QStringLiteral("image1"))), pic);
        QVERIFY(!viewerTitle().isEmpty());
        QCOMPARE(a.state.SelectedFile, a.path(QStringLiteral("image1")));
        QFile log(srv.accessLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString lines = QString::fromLatin1(log.readAll());
        QCOMPARE(lines.count(QRegularExpression(QStringLiteral("GET /Talvo/image1\\?d=\\d{14} "))), 1);

        // Right click on an empty list: menu 8 with the frequency in item 1.
        list->clear();
        a.state.MenuItems[8][1] = QStringLiteral("145.500 first");
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(a.openMenu(), 8);
        QCOMPARE(a.state.MenuItems[8][1], QStringLiteral("144.800 first"));
        QVERIFY(a.w->popupMenus()->tables().press(8, 1, QString(), 0));
        QCOMPARE(a.state.settings.OnAirOrder, qint16(1));
        QVERIFY(flowsEnded());
        QCOMPARE(list->count(), 1); // refreshed
    }

    // Drops hand over the last local file; a drop without one fails visibly.
    void dropsOnTheZone()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        QVERIFY(a.zone()->parentWidget() == a.w->picPics);
        QVERIFY(a.zone()->isVisible() || !a.w->isVisible());
        const QString f1 = a.file(QStringLiteral("one.jpg"), pictureBytes(100, 80));
        const QString f2 = a.file(QStringLiteral("two.jpg"), pictureBytes(120, 80));
        const QByteArray third = pictureBytes(140, 80);
        const QString f3 = a.file(QStringLiteral("three.jpg"), third);
        dropFiles(a.zone(), {QUrl::fromLocalFile(f1), QUrl::fromLocalFile(f2), QUrl::fromLocalFile(f3),
                             QUrl(QStringLiteral("http://example.invalid/x.jpg"))});
        QVERIFY(flowsEnded());
        QCOMPARE(a.link->failureBoxesShown, QStringList());
        QCOMPARE(a.state.txItemPath(), f3);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), third);
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        dropFiles(a.zone(), {QUrl(QStringLiteral("http://example.invalid/x.jpg"))});
        QVERIFY(flowsEnded());
        QCOMPARE(a.link->failureBoxesShown.size(), 1);
    }

    // A file that is no picture, loaded or dropped, is refused before any
    // upload with a message that says so: no login, the item and its
    // "uploaded" notice stay. Before, the upload-failure box blamed the
    // server and the notice still read uploaded for the new file.
    void notAPictureIsRefusedBeforeUpload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("text named .jpg, loaded") << "notes.jpg" << QByteArray("this is text\r\n") << false;
        QTest::newRow("text, dropped") << "notes.txt" << QByteArray("this is text\r\n") << true;
        QTest::newRow("empty file, loaded") << "empty.png" << QByteArray() << false;
    }
    void notAPictureIsRefusedBeforeUpload()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, dropped);
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        const QByteArray picture = pictureBytes(100, 80);
        const QString jpg = a.file(QStringLiteral("one.jpg"), picture);
        a.link->DragDrop(jpg);
        QVERIFY(flowsEnded());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), picture);
        auto *notice = a.w->panes().txFrame->lblUploading;
        QCOMPARE(notice->text(), a.state.LangText.value(108));
        const QStringList passes = srv.ftpPassArrivals();
        const QString caption = a.w->panes().tx->captionLabel()->text();

        const QString bad = a.file(name, bytes);
        a.infos.clear();
        if (dropped) {
            dropFiles(a.zone(), {QUrl::fromLocalFile(bad)});
        } else {
            a.link->openPictureDialog = [&] { return bad; };
            a.w->panes().txFrame->loadPicButton.cmd->click();
        }
        QVERIFY(flowsEnded());
        QCOMPARE(a.infos, QStringList{LanguageText(a.state, kTextNotAPictureRefused, {name})});
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        QCOMPARE(srv.ftpPassArrivals(), passes);   // no login was made
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), picture);
        QCOMPARE(a.state.txItemPath(), jpg);
        QCOMPARE(notice->text(), a.state.LangText.value(108));
        QCOMPARE(a.w->panes().tx->captionLabel()->text(), caption);
    }

    // The TX image server offers no TLS: the upload goes through and the
    // status panel says the login was unencrypted. Once the server is known
    // to have taken TLS (as a TLS login records it), the same login without
    // TLS is refused and the panel names the server.
    void uploadWithoutTls()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        const QString jpg = a.file(QStringLiteral("one.jpg"), pictureBytes(100, 80));
        a.link->DragDrop(jpg);
        QVERIFY(flowsEnded());
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readBytes(jpg));
        QVERIFY(a.link->failureBoxesShown.isEmpty());
        UniLabel *panel = a.w->panes().status->lblMsg;
        QVERIFY2(panel->text().contains(QStringLiteral("Unencrypted FTP login to ") + srv.ftpHost()),
                 qPrintable(panel->text()));

        QVERIFY(writeBytes(a.path(QStringLiteral("FtpTlsServers.lst")), srv.ftpHost().toLatin1() + "\r\n"));
        const QString other = a.file(QStringLiteral("two.jpg"), pictureBytes(120, 80));
        const QStringList passes = srv.ftpPassArrivals();
        a.link->DragDrop(other);
        QVERIFY(flowsEnded());
        QCOMPARE(srv.ftpPassArrivals(), passes);   // no password went out
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readBytes(jpg)); // not replaced
        QCOMPARE(a.link->failureBoxesShown.size(), 1);
        QVERIFY2(panel->text().contains(srv.ftpHost()) && panel->text().contains(QStringLiteral("refused")),
                 qPrintable(panel->text()));
    }

    // Left clicks open the item of the visible pane; right clicks build the menus.
    void clicksAndMenus()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        a.w->show();

        // RX: no received item, no menu.
        a.w->lblTab_Click(1);
        a.press(Qt::RightButton);
        QCOMPARE(a.openMenu(), 0);

        // RX GIF: copy and rotate off; then a JPEG: on again. Uploads off and
        // no archive folder: rows 4 and 5 off, rows 1, 3, 6 as they were.
        const QByteArray gifBytes = QByteArray("GIF89a") + QByteArray(30, 'x');
        const QString image1 = a.path(QStringLiteral("Last30Rx/image1"));
        QVERIFY(writeBytes(image1, gifBytes));
        a.link->loadLastRx();
        QVERIFY(flowsEnded());
        const QStringList before = a.state.MenuItems[2];
        a.press(Qt::RightButton);
        QCOMPARE(a.openMenu(), 2);
        QStringList rows = a.state.MenuItems[2];
        QVERIFY(rows[0].startsWith(u'<'));
        QVERIFY(rows[2].startsWith(u'<'));
        QVERIFY(rows[4].startsWith(u'<'));
        QVERIFY(rows[5].startsWith(u'<'));
        for (int r : {1, 3, 6})
            QCOMPARE(rows[r], before[r]);
        QVERIFY(writeBytes(image1, pictureBytes(64, 48) + "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  9:41 am\r\n"));
        a.link->loadLastRx();
        QVERIFY(flowsEnded());
        a.press(Qt::RightButton);
        rows = a.state.MenuItems[2];
        QVERIFY(!rows[0].contains(u'<') && !rows[2].contains(u'<'));

        // RX left click: the viewer's title is the RX sender and caption.
        a.press(Qt::LeftButton);
        QVERIFY(flowsEnded());
        QCOMPARE(viewerTitle(), QStringLiteral("Talvo    de QQ9QQ   ") + a.w->panes().rx->captionLabel()->text());
        QCOMPARE(a.state.rxItemPath(), image1);

        // TX: an upload that failed leaves nothing to open.
        const QImage sunset = solid(640, 480);
        const QString png = a.dir.filePath(QStringLiteral("sunset.png"));
        QVERIFY(sunset.save(png, "PNG"));
        a.state.settings.TxServerPassword = QStringLiteral("wrong");
        a.link->DragDrop(png);
        QVERIFY(flowsEnded());
        delete PictureViewer::current();
        a.press(Qt::LeftButton);
        QVERIFY(flowsEnded());
        QCOMPARE(a.w->panes().txFrame->lblUploading->text(), LanguageText(a.state, kTextUploadFailed));
        QVERIFY(!PictureViewer::current());
        a.state.settings.TxServerPassword = srv.ftpPassword();
        a.link->DragDrop(png);
        QVERIFY(flowsEnded());
        a.press(Qt::LeftButton);
        QVERIFY(flowsEnded());
        QCOMPARE(viewerTitle(), QStringLiteral("Talvo    de QQ9QQ   sunset.png  640 x 480  ")
                                    + panes::fileSize(QFileInfo(png).size()));
        QCOMPARE(a.state.txItemPath(), png); // the tags still name the PNG

        // TX right click: paste row by the clipboard, restore by [Originals].
        a.state.SelectedFile = image1; // left by someone else: the menu ignores it
        QGuiApplication::clipboard()->setImage(solid(8, 8));
        a.press(Qt::RightButton);
        QCOMPARE(a.openMenu(), 3);
        QCOMPARE(a.state.MenuItems[3][0], a.state.LangText.value(58) + u'=');
        QVERIFY(a.state.MenuItems[3][5].startsWith(u'<'));
        QCOMPARE(a.state.SelectedFile, png);
        QGuiApplication::clipboard()->setText(QStringLiteral("only text"));
        QVERIFY(QDir(a.dir.path()).mkpath(QStringLiteral("[Originals]")));
        QVERIFY(QFile::copy(png, a.dir.filePath(QStringLiteral("[Originals]/sunset.png"))));
        a.press(Qt::RightButton);
        QCOMPARE(a.state.MenuItems[3][0], a.state.LangText.value(59) + u'=');
        QVERIFY(!a.state.MenuItems[3][5].startsWith(u'<'));
        if (const QString shots = qEnvironmentVariable("TALVO_SHOTS"); !shots.isEmpty())
        {
            a.w->grab().save(shots + QStringLiteral("/txpane.png"));
            a.w->popupMenus()->menu()->grab().save(shots + QStringLiteral("/txmenu.png"));
        }
    }

    // TX rotation: picTemp.jpg becomes the TX item and what the server holds,
    // so the Tx press announces it without uploading the original again.
    void txRotationPasteAndRestore()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        Station a(srv);
        const QImage start = solid(640, 480);
        const QString jpg = a.dir.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(start.save(jpg, "JPEG", 100));
        a.link->DragDrop(jpg);
        QVERIFY(flowsEnded());
        QVERIFY(a.w->popupMenus()->tables().pressSubmenu(3, 2, 0));
        QVERIFY(flowsEnded());
        const QString picTemp = a.path(QStringLiteral("picTemp.jpg"));
        const QImage turned(picTemp);
        QCOMPARE(turned.size(), QSize(480, 640));
        QCOMPARE(GetFileKind(picTemp), QStringLiteral("jpg"));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readBytes(picTemp));
        QCOMPARE(a.state.txItemPath(), picTemp);
        QCOMPARE(a.state.txItemName(), QStringLiteral("sunset.jpg"));
        QCOMPARE(a.w->panes().tx->captionLabel()->text(),
                 QStringLiteral("sunset.jpg  480 x 640  ") + panes::fileSize(QFileInfo(picTemp).size()));
        QVERIFY(a.link->serverItem().holds(a.state, picTemp));
        QCOMPARE(a.w->panes().txFrame->lblUploading->text(), a.state.LangText.value(108));
        // 270 more degrees: the starting orientation (the red corner back at the top left).
        a.link->mnuRotateTx(2);
        QVERIFY(flowsEnded());
        const QImage back(picTemp);
        QCOMPARE(back.size(), QSize(640, 480));
        QVERIFY(qRed(back.pixel(5, 5)) > 200 && qGreen(back.pixel(5, 5)) < 60);
        QVERIFY(qRed(back.pixel(635, 475)) < 60);

        // A failed rotation upload is told and leaves no failed flag behind.
        a.state.settings.TxServerPassword = QStringLiteral("wrong");
        a.link->mnuRotateTx(1);
        QVERIFY(flowsEnded());
        QCOMPARE(a.link->failureBoxesShown.size(), 1);
        QVERIFY(!a.state.uploadFailed());
        a.state.settings.TxServerPassword = srv.ftpPassword();

        // Paste: only a picture does something.
        QGuiApplication::clipboard()->setText(QStringLiteral("text"));
        a.link->mnuTxOptionsClick(0);
        QVERIFY(flowsEnded());
        QVERIFY(!QFile::exists(a.path(QStringLiteral("Paste.jpg"))));
        QGuiApplication::clipboard()->setImage(solid(320, 240));
        a.link->mnuTxOptionsClick(0);
        QVERIFY(flowsEnded());
        const QString paste = a.path(QStringLiteral("Paste.jpg"));
        QCOMPARE(QImage(paste).size(), QSize(320, 240));
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), readBytes(paste));
        QCOMPARE(a.w->panes().tx->captionLabel()->text(), QStringLiteral(" Paste.jpg  320 x 240  "));
        QCOMPARE(a.state.txItemName(), QStringLiteral("Paste.jpg"));
        QCOMPARE(a.state.txItemPath(), paste);
        QCOMPARE(a.w->panes().txFrame->lblUploading->text(), a.state.LangText.value(108));

        // Restore: the original goes back over the file and is uploaded itself.
        QVERIFY(QDir(a.dir.path()).mkpath(QStringLiteral("[Originals]")));
        const QByteArray original = pictureBytes(200, 100);
        QVERIFY(writeBytes(a.dir.filePath(QStringLiteral("[Originals]/sunset.jpg")), original));
        a.link->DragDrop(jpg);
        QVERIFY(flowsEnded());
        a.press(Qt::RightButton);
        a.w->popupMenus()->closeAll();
        a.link->mnuTxOptionsClick(5);
        QVERIFY(flowsEnded());
        QCOMPARE(readBytes(jpg), original);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), original);
        QCOMPARE(a.state.txItemPath(), jpg);
    }

    // RX rotation keeps the trailer; GIFs are never rotated; a saved copy
    // is the item byte for byte under the proposed name.
    void rxRotationAndSavedCopy()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        const QString image1 = a.path(QStringLiteral("Last30Rx/image1"));
        const QByteArray trailer = "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  9:41 am\r\n";
        QByteArray jpeg;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            solid(64, 48).save(&b, "JPEG", 100);
        }
        QVERIFY(writeBytes(image1, jpeg + trailer));
        a.link->loadLastRx();
        QVERIFY(flowsEnded());
        a.w->lblTab_Click(1);
        a.link->mnuRotateRx(0);
        QVERIFY(flowsEnded());
        a.link->mnuRotateRx(0);
        QVERIFY(flowsEnded());
        const QByteArray after = readBytes(image1);
        QVERIFY(after.endsWith(trailer));
        QVERIFY(!after.endsWith("***" + trailer)); // the trailer line once, not nested
        QCOMPARE(QImage::fromData(after).size(), QSize(64, 48));
        QCOMPARE(GetFileKind(image1), QStringLiteral("jpg"));

        QString proposed, filter;
        const QString target = a.dir.filePath(QStringLiteral("copy.jpg"));
        a.link->saveCopyDialog = [&](const QString &n, const QString &f) {
            proposed = n;
            filter = f;
            return target;
        };
        a.link->MnuRxMenuClick(1);
        QVERIFY(flowsEnded());
        QCOMPARE(proposed, QStringLiteral("de QQ9QQ 06-15-2024.jpg"));
        QVERIFY(filter.startsWith(QStringLiteral("Image Files (.bmp, .jpg,  .gif, .png, .jp2)")));
        QCOMPARE(readBytes(target), after);
        QCOMPARE(a.state.settings.LastSaveFolder, a.dir.path() + u'/');

        // RX row 4 publishes the picture with the status panel up, as the
        // reception does: the notice, the bar from 0 to full, then gone.
        SettingsRecord &set = a.state.settings;
        set.DigiSitesUploadOn = 1;
        set.DigiSitesAddress = srv.ftpHost();
        set.DigiSitesUser = srv.ftpUser();
        set.DigiSitesPassword = srv.ftpPassword();
        set.DigiSitesFolder = QStringLiteral("DS");
        a.state.SelectedFile = image1;
        {
            StatusProbe probe(a.w->panes().status);
            a.link->MnuRxMenuClick(4);
            QVERIFY(flowsEnded());
            QCOMPARE(srv.readFile(QStringLiteral("DS/image1")), after);
            QCOMPARE(probe.shown, QStringList{QStringLiteral("  ") + a.state.LangText.value(88) + QStringLiteral("  ")});
            QVERIFY(probe.bar.size() >= 2);
            QCOMPARE(probe.bar.first(), 0);
            QCOMPARE(probe.bar.last(), probe.fullBar());
            QVERIFY(!a.w->panes().status->isVisible());
        }
        // With a Digi-Sites login that fails: the panel says so and the
        // transmit side's upload state stays as it was.
        set.DigiSitesPassword = QStringLiteral("wrong");
        a.link->MnuRxMenuClick(4);
        QVERIFY(flowsEnded());
        QVERIFY(!a.state.uploadFailed());
        QVERIFY(a.w->panes().status->lblMsg->text().contains(QStringLiteral("Digi-Sites upload failed")));

        const QByteArray gif = QByteArray("GIF89a") + QByteArray(30, 'x') + trailer;
        QVERIFY(writeBytes(image1, gif));
        a.link->mnuRotateRx(0);
        QVERIFY(flowsEnded());
        QCOMPARE(readBytes(image1), gif);
    }

    // A disk that fills up while the picture area writes a file: the file
    // keeps what it held and the operator is told. Without the check a short
    // (or empty) file replaced it and the action reported success.
    void pictureWritersKeepTheFileOnAFullDisk()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        const QByteArray trailer = "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  9:41 am\r\n";
        const QString image1 = a.path(QStringLiteral("Last30Rx/image1"));
        const QByteArray received = pictureBytes(300, 200) + trailer;
        QVERIFY(writeBytes(image1, received));
        a.link->loadLastRx();
        QVERIFY(flowsEnded());
        const QString copy = a.dir.filePath(QStringLiteral("copy.jpg"));
        a.link->saveCopyDialog = [&](const QString &, const QString &) { return copy; };
        const QString txItem = a.dir.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(writeBytes(a.dir.filePath(QStringLiteral("[Originals]/sunset.jpg")), pictureBytes(640, 480)));

        struct Writer {
            const char *name;
            QString file;
            QString told;   // what the information box names
            std::function<void()> act;
        };
        const Writer writers[] = {
            {"rotate the received picture", image1, QStringLiteral("rotated picture"), [&] {
                 a.w->lblTab_Click(1);
                 a.link->mnuRotateRx(0);
             }},
            {"save a copy over an older file", copy, QStringLiteral("copy.jpg"), [&] {
                 a.w->lblTab_Click(1);
                 a.link->MnuRxMenuClick(1);
             }},
            {"restore the original", txItem, QStringLiteral("sunset.jpg"), [&] {
                 a.state.SelectedFile = txItem;
                 a.link->mnuTxOptionsClick(5);
             }},
        };
        for (const Writer &w : writers) {
            const QByteArray before = w.file == image1 ? received : QByteArray("what the file held before\r\n");
            QVERIFY(writeBytes(w.file, before));
            a.infos.clear();
            {
                FileSizeLimit full(100);
                QVERIFY(full.active());
                w.act();
                QVERIFY2(flowsEnded(), w.name);   // the write runs inside the limit
            }
            QVERIFY2(readBytes(w.file) == before, w.name);
            QVERIFY2(a.infos.size() == 1 && a.infos.first().contains(w.told), w.name);
        }
        // No temporary file is left beside any of them.
        for (const Writer &w : writers)
            QVERIFY2(QFileInfo(w.file).dir().entryList({QFileInfo(w.file).fileName() + QStringLiteral(".*")},
                                                       QDir::Files | QDir::Hidden).isEmpty(), w.name);
    }

    // A picture the picture service refuses (damaged here) is told when the
    // RX or TX rotation or a paste meets it; nothing changes. Without the
    // message the press did nothing, without a word. In German each message
    // is also shown in the real box and must fit it, as must the status
    // panel's texts of a record the full disk cannot take and of an item
    // too large to be received (TALVO_SHOTS=DIR keeps pictures of them).
    void refusedPicturesAreTold_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("English");
        QTest::newRow("German") << QStringLiteral("German");
    }
    void refusedPicturesAreTold()
    {
        QFETCH(QString, language);
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        const bool shown = language != QLatin1String("English");
        const QString shots = qEnvironmentVariable("TALVO_SHOTS");
        QStringList faults;
        auto look = [&](QWidget *window, const QString &name) {
            QCoreApplication::processEvents();
            for (const QString &f : captions::captionFaults(window))
                faults << name + QStringLiteral(": ") + f;
            if (!shots.isEmpty())
                window->grab().save(QDir(shots).filePath(name + QStringLiteral("-") + language + QStringLiteral(".png")));
        };
        if (shown) {
            a.state.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
            a.state.settings.LanguageName = language;
            LoadLanguage(a.state);
            QCOMPARE(a.state.settings.LanguageName, language);
            a.state.showInfoBox = [&a](const QString &p) {
                a.infos << p;
                a.w->infoBox()->info(p, a.w.get());
            };
        }
        // A JFIF header, then no JPEG at all.
        const QByteArray damaged = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20)
                                   + QByteArray(600, '\x5A');
        const QString image1 = a.path(QStringLiteral("Last30Rx/image1"));
        const QByteArray received = damaged + "***QQ9QQ-TALVO-*S/N=12dB*06/15/2024  9:41 am\r\n";
        const QString txItem = a.dir.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(solid(64, 48).save(txItem, "JPEG", 100));
        a.link->DragDrop(txItem);
        QVERIFY(flowsEnded());
        QVERIFY(writeBytes(txItem, damaged));   // spoilt after it was loaded
        QVERIFY(writeBytes(image1, received));
        a.link->loadLastRx();
        QVERIFY(flowsEnded());
        const QString notAPicture = LanguageText(a.state, kTextNotAPicture, {QDir::toNativeSeparators(image1)});
        struct Case {
            const char *name;
            std::function<void()> act;
            QString told;
        };
        const Case cases[] = {
            {"RX rotation", [&] {
                 a.w->lblTab_Click(1);
                 a.link->mnuRotateRx(0);
             }, notAPicture},
            {"TX rotation", [&] {
                 a.w->lblTab_Click(2);
                 a.link->mnuRotateTx(0);
             }, LanguageText(a.state, kTextNotAPicture, {QDir::toNativeSeparators(txItem)})},
            {"paste", [&] {
                 auto *mime = new QMimeData;
                 mime->setData(QStringLiteral("image/png"), damaged);
                 QGuiApplication::clipboard()->setMimeData(mime);
                 a.link->mnuTxOptionsClick(0);
             }, LanguageText(a.state, kTextClipboardNotAPicture)},
        };
        for (const Case &c : cases) {
            a.infos.clear();
            c.act();
            QVERIFY2(flowsEnded(), c.name);
            QVERIFY2(a.infos == QStringList{c.told}, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name),
                                                                                          a.infos.join(u'|'))));
            if (shown)
                look(a.w->infoBox(), QString::fromLatin1(c.name).replace(u' ', u'-'));
        }
        if (shown) {
            StatusPanel *panel = a.w->panes().status;
            {
                FileSizeLimit full(0);
                a.state.ftpTls()->tlsUsed(QStringLiteral("127.0.0.1:21"));
            }
            QVERIFY(panel->lblMsg->text().contains(
                LanguageText(a.state, kTextFtpTlsRecordDiskFull, {QStringLiteral("FtpTlsServers.lst")})));
            look(a.w.get(), QStringLiteral("tls-record-disk-full"));
            // As the reception's failure path shows it.
            a.link->showStatus(QStringLiteral("  ") + LanguageText(a.state, kTextItemTooLarge, {QStringLiteral("100")})
                                   + QStringLiteral("  "),
                               true);
            look(a.w.get(), QStringLiteral("item-too-large"));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(readBytes(image1), received);
        QVERIFY(!QFile::exists(a.path(QStringLiteral("Paste.jpg"))));
        QVERIFY(!QFile::exists(a.path(QStringLiteral("picTemp.jpg"))));
        QGuiApplication::clipboard()->clear();
    }

    // A rotates its picture and sends it; B receives the rotated picture and
    // previews A's current item from the on-air list.
    void rotatedPictureOverTheAir()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        ModemAir::Settings as;
        as.snrDb = 30;
        auto air = ModemAir::create(as);
        Station a(srv, {}, Who(), air);
        Station b(srv, {}, Who{QStringLiteral("QB2BB"), QStringLiteral("Bob"), QStringLiteral("qb/")}, air);
        b.link->ListOnAir();
        QVERIFY(flowsEnded());
        const QString jpg = a.dir.filePath(QStringLiteral("sunset.jpg"));
        QVERIFY(solid(640, 480).save(jpg, "JPEG", 100));
        a.link->DragDrop(jpg);
        QVERIFY(flowsEnded());
        QVERIFY(a.w->popupMenus()->tables().pressSubmenu(3, 2, 0));
        QVERIFY(flowsEnded());
        const QByteArray turned = readBytes(a.path(QStringLiteral("picTemp.jpg")));
        QVERIFY(!turned.isEmpty());
        a.w->panes().txFrame->transmitButton.cmd->click();
        // Keyed (the button says Stop) with what the server held: the
        // original was not uploaded again.
        QTRY_COMPARE_WITH_TIMEOUT(a.w->panes().txFrame->transmitButton.cmd->text(), a.state.LangText.value(11), 30000);
        QCOMPARE(srv.readFile(QStringLiteral("Talvo/image1")), turned);
        const QString bImage1 = b.path(QStringLiteral("Last30Rx/image1"));
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(bImage1).startsWith(turned), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(b.w->panes().rx->captionLabel()->text().contains(QStringLiteral("480 x 640 pixels")), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!a.link->Timer5->isActive(), 120000);

        QListWidget *list = b.w->panes().onAirFrame->lstOnAir;
        const int row = b.link->onAir().find(QStringLiteral("QQ9QQ"));
        QVERIFY(row >= 0);
        b.link->lstOnAir_MouseDown(Qt::LeftButton, QPoint(), row);
        QVERIFY(flowsEnded());
        QCOMPARE(readBytes(b.path(QStringLiteral("image1"))), turned);
        QVERIFY(list->count() >= 1);
    }

    void newVersionAndDigiSitesUpdate()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        Station a(srv);
        a.state.ProgramVersion = QStringLiteral("2.44");
        // No Server.txt: the message that no shared server is set, naming
        // the data folder; nothing else is asked or shown.
        const QString ftpHost = a.state.ServerFtpHost;
        a.state.ServerFtpHost.clear();
        a.infos.clear();
        // Start-up reads the on-air list and asks for a new version: one box.
        a.link->ListOnAir();
        a.link->CheckNewVersion();
        QVERIFY(flowsEnded());
        const QString noServer = NoSharedServerText(a.state);
        QCOMPARE(a.infos, QStringList{noServer});
        QVERIFY2(noServer.contains(QStringLiteral("Server.txt")) && noServer.contains(a.state.DataFolder),
                 qPrintable(noServer));
        a.state.ServerFtpHost = ftpHost;
        a.infos.clear();
        // No NewVersion folder: the box says that the server answered "not
        // found", no list update.
        a.state.setDigiSitesRows({QStringLiteral("OLD1")});
        srv.writeFile(QStringLiteral("updates/updates.txt"), updateFile(QStringLiteral("1*") + QDate::currentDate().toString(Qt::ISODate), {"QQ9QQ*", "http://x/"}));
        a.link->CheckNewVersion();
        QVERIFY(flowsEnded());
        QCOMPARE(a.infos, QStringList{LanguageText(a.state, kTextServerListNotFound, {QStringLiteral("404")})});
        QCOMPARE(a.state.digiSitesRows(), QStringList{QStringLiteral("OLD1")});

        const struct {
            const char *file;
            bool newer;
        } listings[] = {{"Talvo 245.zip", true}, {"Talvo 244.zip", false}, {"Talvo 099.zip", false}};
        srv.makeDir(QStringLiteral("NewVersion"));
        for (const auto &l : listings) {
            QDir(srv.root() + QStringLiteral("/NewVersion")).removeRecursively();
            srv.makeDir(QStringLiteral("NewVersion"));
            srv.writeFile(QStringLiteral("NewVersion/") + QString::fromLatin1(l.file), "x");
            a.infos.clear();
            a.link->CheckNewVersion();
            QVERIFY(flowsEnded());
            const QStringList expected = l.newer ? QStringList{a.state.LangText.value(99) + "\r\n" + srv.webBase() + "NewVersion/"} : QStringList{};
            QCOMPARE(a.infos, expected);
        }

        // The update: a known identical row stays first, a changed row
        // replaces the known one, an unnamed row goes.
        const QString blanks(20, u' ');
        const QString same = QStringLiteral("QA1AA") + blanks + QStringLiteral("Club") + blanks + QStringLiteral("http://a.example/image1");
        const QString oldQ = QStringLiteral("QQ9QQ") + blanks + QStringLiteral("Jan") + blanks + QStringLiteral("http://old.example/image1");
        const QString newQ = QStringLiteral("QQ9QQ") + blanks + QStringLiteral("Jan") + blanks + QStringLiteral("http://new.example/image1");
        a.state.setDigiSitesRows({oldQ, QStringLiteral("QZ7ZZ") + blanks + QStringLiteral("http://z/image1"), same});
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QStringList pairs{"QQ9QQ*", newQ.mid(5 + 20), "QA1AA*x", same.mid(5 + 20)};
        for (const QString &head : {QStringLiteral("3*") + today,
                                    QStringLiteral("2*") + QDate::currentDate().addDays(-31).toString(Qt::ISODate)}) {
            srv.writeFile(QStringLiteral("updates/updates.txt"), updateFile(head, pairs));
            a.link->UpdateDigiSitesList();
            QVERIFY(flowsEnded());
            QCOMPARE(a.state.digiSitesRows().size(), 3);
        }
        srv.writeFile(QStringLiteral("updates/updates.txt"), updateFile(QStringLiteral("2*") + today, pairs));
        a.link->UpdateDigiSitesList();
        QVERIFY(flowsEnded());
        QCOMPARE(a.state.digiSitesRows(), (QStringList{same, newQ}));
    }
};

QTEST_MAIN(TestPictureArea)
#include "test_picturearea.moc"
