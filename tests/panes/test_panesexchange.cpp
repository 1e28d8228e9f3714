// Two stations in one process with the panes plugged in, against the real
// FTP and web servers: A makes a CQ picture in the editor and sends it, then
// sends a saved message; B receives both and recalls the message from its
// history.
#include "mainwindow/cq73page.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/serverfile.h"
#include "panes/cqgallery.h"
#include "panes/messagepage.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/pictures.h"
#include "services/unicodefile.h"
#include "stationlink/announcement.h"
#include "stationlink/rxdecoder.h"
#include "stationlink/stationlink.h"
#include "testservers.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A speech that ends at once, noted.
flow::Task<bool> record(QStringList *spoken, QString text)
{
    // Completes at once, so the page is soon free for the next speech.
    spoken->append(text);
    co_return true;
}

// Gives an empty array when the file cannot be opened, so the waits below can poll for a file that
// has yet to arrive.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the server and station settings a Station reads at its start, so it must run before the
// main window loads. Both stations use the same FTP account and differ in the call and the web
// folder.
void writeStationFiles(const QString &data, const TestServers &srv, const QString &call, const QString &web)
{
    QVERIFY(serverfile::writeFile(data + QStringLiteral("/Server.txt"),
                                  {srv.ftpHost(), srv.ftpUser(), srv.ftpPassword(), srv.webBase()}));
    QStringList cfg(60);
    auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
    line(1, call);
    line(2, QStringLiteral("NONE"));
    line(3, srv.ftpHost());
    line(4, srv.ftpUser());
    line(5, srv.ftpPassword());
    // A has its pages at the web base itself and B in "qb/" below it.
    line(6, srv.webBase() + web);
    line(7, QStringLiteral("Op ") + call);
    line(12, QStringLiteral("50"));
    line(17, QStringLiteral("14.230"));
    line(26, QStringLiteral("English"));
    QVERIFY(listfiles::writeLines(data + QStringLiteral("/Talvo.cfg"), cfg));
}

// One complete station: its folder, state, link to the servers, main window and panes. The link
// and the panes are plugged into the window's ports as raw pointers, while ownership stays here.
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<panes::PanesOwner> panesOwner;
    QStringList spoken;

    // The order counts: files first, then the folder, the link, the window attached to it and the
    // panes, which need both. Form_Load comes last, when the ports are filled.
    Station(const TestServers &srv, const QString &call, const QString &web)
    {
        writeStationFiles(dir.path(), srv, call, web);
        state.DataFolder = dir.path();
        link = std::make_unique<stationlink::StationLink>(state, nullptr);
        // No speech and short box times, so that the run neither talks nor stands still at a
        // message.
        link->speechAllowed = false;
        link->failureBoxMs = 300;
        w = std::make_unique<MainWindow>(state, nullptr);
        link->attach(*w);
        w->ports().link = link.get();
        panesOwner = std::make_unique<panes::PanesOwner>(state, *w, link->serverItem());
        w->ports().panes = panesOwner.get();
        // The page's own speech is noted here, apart from the two speechAllowed switches.
        panesOwner->messages()->speaker = [this](const QString &t) { return record(&spoken, t); };
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
    }
    ~Station()
    {
        // The timer is stopped first so that no tick finds the window gone. The window is then
        // destroyed by hand, while the panes and the link its ports point to still exist; member
        // order alone would destroy the panes before it.
        link->Timer5->stop();
        w.reset();
    }
    QString path(const QString &rel) const { return state.dataPath(rel); }
    // Plays a call heard on the air: the announcement goes into the receiver one character at a
    // time, as decoded text would.
    void hear(const QString &callsign)
    {
        for (QChar c : stationlink::BuildAnnouncement(callsign))
            link->receiver().rxChar(QString(c), false);
    }
};

} // namespace

class TestPanesExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The path of an item: the sender uploads it, the receiver hears the call, fetches the item
    // and files it in its history. It is run first for a picture and then for a text.
    void cqPictureThenSavedMessage()
    {
        TestServers srv;
        TALVO_START_SERVERS(srv);
        // The folders are made before the stations start and begin to use the server.
        srv.makeDir(QStringLiteral("TalvoOnAir"));
        srv.makeDir(QStringLiteral("TalvoRxOk"));
        Station a(srv, QStringLiteral("QQ9QQ"), QString());
        Station b(srv, QStringLiteral("QB2BB"), QStringLiteral("qb/"));
        b.link->ListOnAir();
        // The station pictures built at the start are on their servers.
        QTRY_COMPARE_WITH_TIMEOUT(a.panesOwner->gallery()->pendingWork(), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(b.panesOwner->gallery()->pendingWork(), 0, 60000);

        // A: slot 3 from an 800 x 600 background, selected for transmit.
        panes::CQGallery *g = a.panesOwner->gallery();
        a.w->lblTab_Click(3);
        QImage bg(800, 600, QImage::Format_RGB32);
        bg.fill(QColor(20, 60, 120));
        const QString bgFile = a.dir.filePath(QStringLiteral("bg.jpg"));
        QVERIFY(PicSave::SavePicture(bg, bgFile, PicSave::Jpeg, 95));
        // The right click tells the gallery which slot the menu is for. The menu itself is closed,
        // and its handler is called directly.
        g->imgCQ73_MouseDown(3, Qt::RightButton);
        a.w->popupMenus()->closeAll();
        g->mnuCreateNewCQClick(1);
        // Answers the file dialog with the background made above.
        g->openFile = [&](const QString &, const QString &) { return bgFile; };
        g->cmdImage_Click();
        // The image is loaded in the background, so Done must wait for it, and the selection below
        // must likewise wait for Done.
        QTRY_COMPARE_WITH_TIMEOUT(g->pendingWork(), 0, 30000);
        g->cmdDone_Click();
        QTRY_COMPARE_WITH_TIMEOUT(g->pendingWork(), 0, 30000);
        g->mnuSelToTXClick(3);
        const QByteArray slot = readBytes(a.path(QStringLiteral("CQimages/CQ3.jpg")));
        // An empty slot would make the startsWith check on B's copy true for any file.
        QVERIFY(!slot.isEmpty());

        // The CQ half of the CQ/73 button.
        emit a.w->panes().txFrame->cqPressed(10, 200);
        // Compared byte for byte, so the wait ends when the upload is complete. B hears the call
        // only after that.
        QTRY_COMPARE_WITH_TIMEOUT(srv.readFile(QStringLiteral("Talvo/image1")), slot, 120000);
        b.hear(QStringLiteral("QQ9QQ"));
        // B's copy is the sent file with a trailer added at the end, hence startsWith here and the
        // larger size in the next check.
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(b.path(QStringLiteral("Last30Rx/image1"))).startsWith(slot), 120000);
        QVERIFY(readBytes(b.path(QStringLiteral("Last30Rx/image1"))).size() > slot.size());
        a.link->Timer5->stop();

        // A takes a saved message from the picker and sends it.
        TextPage *text = a.w->panes().text;
        // A single entry needs no separator.
        QVERIFY(WriteUnicodeFile(a.path(QStringLiteral("SavedMsg/SavedMessages.txt")), QStringLiteral("Hello 73")));
        a.w->lblTab_Click(4);
        emit text->lblSavedMsg->Click();
        emit text->lblMenu.at(0)->Click();
        QCOMPARE(text->txtTxText->toPlainText(), QStringLiteral("Hello 73"));
        // The font of the box travels with the text: Arial, 20, bold and italic come back in B's
        // history as "Arial_20_True_True".
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(20);
        font.setBold(true);
        font.setItalic(true);
        text->txtTxText->setFont(font);
        text->txTextButton.cmd->click();
        // The text is uploaded and its call keyed (it waits for the
        // receivers of the CQ call) before B hears it.
        QTRY_VERIFY_WITH_TIMEOUT(!a.state.itemBusy(), 60000);
        // B's receive busy state of the picture ends (Timer1) before A is
        // heard again.
        b.link->Timer1->stop();
        // The handler is run by hand in place of waiting for its tick.
        b.link->Timer1_Timer();
        QVERIFY(!b.link->receiver().decoder().busy());
        b.hear(QStringLiteral("QQ9QQ"));
        QTRY_COMPARE_WITH_TIMEOUT(b.w->panes().text->txtRxText->toPlainText(), QStringLiteral("Hello 73"), 120000);

        // B's history holds the item as it came and lists it by its stamp.
        const QStringList history = QDir(b.path(QStringLiteral("Last30Msg"))).entryList(QDir::Files);
        QCOMPARE(history.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{14} de QQ9QQ\\.txt$")).match(history.first()).hasMatch());
        // The stored file has the font line, CR LF and the message, in UTF-16 with its mark.
        QCOMPARE(readBytes(b.path(QStringLiteral("Last30Msg/")) + history.first()),
                 Utf16LeWithBom(QStringLiteral("txt_Arial_20_True_True\r\nHello 73")));
        TextPage *btext = b.w->panes().text;
        // Emptied so that the text found below can come only from the history.
        btext->txtRxText->clear();
        emit btext->lblMsg30->Click();
        // The 14 digits are cut into date and time, so 20240615154512 would read 2024/06/15
        // 15:45:12.
        const QString stamp = history.first().left(14);
        QCOMPARE(btext->lblMenu.at(0)->text(),
                 stamp.left(4) + '/' + stamp.mid(4, 2) + '/' + stamp.mid(6, 2) + ' ' + stamp.mid(8, 2) + ':'
                     + stamp.mid(10, 2) + ':' + stamp.mid(12, 2) + QStringLiteral(" de QQ9QQ"));
        emit btext->lblMenu.at(0)->Click();
        QCOMPARE(btext->txtRxText->toPlainText(), QStringLiteral("Hello 73"));
        QCOMPARE(btext->lblDe->text(), QStringLiteral("QQ9QQ"));
        b.link->Timer5->stop();
    }
};

QTEST_MAIN(TestPanesExchange)
#include "test_panesexchange.moc"
