// The log window with a recording host over a fixture archive: listing,
// filters, statistics, position, preview, menu 16 and the log book.
#include "fakehost.h"
#include "fixtures.h"
#include "pagewaits.h"
#include "history/loglist.h"
#include "services/filekind.h"
#include "services/language.h"
#include "testservers.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace history;
using namespace fixtures;

namespace {
const QString kJan = QStringLiteral("20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg");
}

class TestLogWindow : public QObject {
    Q_OBJECT
    TestServers srv;
    QTemporaryDir data;
    AppState app;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<History> pages;
    QString archive;

    QString arch(const QString &name) const { return archive + name; }
    // The log opened, its listing and first preview done.
    LogWindow *openLog()
    {
        pages->showLog();
        return pagewaits::settled(pages->log()) ? pages->log() : nullptr;
    }
    // A listing or a preview asked for, and done.
    static bool listed(LogWindow *w, int index)
    {
        w->optSort_MouseDown(index);
        return pagewaits::settled(w);
    }
    static bool previewed(LogWindow *w, int row)
    {
        w->ShowLogPreview(row);
        return pagewaits::settled(w);
    }
    void closeLog()
    {
        pages->closeLog();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        QDir().mkpath(data.filePath("xdg"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.filePath("xdg")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(data.filePath("config")));
        app.DataFolder = data.filePath("Talvo");
        QDir().mkpath(app.DataFolder);
        archive = data.filePath("archive") + u'/';
        QDir().mkpath(archive);
        app.settings.RxArchiveFolder = archive;
        app.settings.OwnCallsign = QStringLiteral("DL1ABC");
        app.settings.TxServerAddress = srv.ftpHost();
        app.settings.TxServerUser = srv.ftpUser();
        app.settings.TxServerPassword = srv.ftpPassword();
        app.LangText = QStringList(179, QString());
        for (int k : {90, 108, 109, 144, 145, 147, 148, 149, 150})
            app.LangText[k] = QStringLiteral("text%1").arg(k);
        app.MenuItems.resize(18);
        app.MenuItems[16] = QStringList{"Copy", "Save as", "Delete=", "Digi-Sites", "To TX", "Log book"};

        QVERIFY(write(arch(kJan), itemBytes("jpg", 640, 480) + QByteArray(100, 'x')));
        QVERIFY(write(arch("20240615154531_QQ9QQ_Jan--5Doe_14--1230_S--4N--69dB_.png"), itemBytes("png", 480, 640)));
        QVERIFY(write(arch("20240506123456_DL2XYZ_Max_7--1040_S--4N--63dB_.gif"), itemBytes("gif", 320, 240)));
        QVERIFY(write(arch("20240507080000_DL2XYZ_Max_7--1040_S--4N--63dB_.mp4"), itemBytes("mp4")));
        QVERIFY(write(arch("20240101000000_TINY_x_1_r_.jpg"), QByteArray(99, 'p')));
        QVERIFY(write(arch("x_LOCKED_y"), QByteArray(500, 'p')));
        host = std::make_unique<FakeHost>(app);
        pages = std::make_unique<History>(*host);
        host->pages = pages.get();
    }

    void listingAndPosition()
    {
        LogWindow *w = openLog();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Talvo Log"));
        QVERIFY(w->optSort[0]->isChecked());
        QCOMPARE(w->lblSort->text(), QStringLiteral("text144"));
        QCOMPARE(w->cboFreq->count(), 2);
        QCOMPARE(w->cboFreq->currentText(), QStringLiteral("14.230"));
        QCOMPARE(w->lstLog->count(), 4);
        QVERIFY(w->lstLog->item(0)->text().startsWith(QStringLiteral(" 2024 06/15 15:45:31\tQQ9QQ")));
        QVERIFY(w->lstLog->item(1)->text().startsWith(QStringLiteral(" 2024 06/15 15:45:30\tQQ9QQ\tJan Doe\t14.230\tS/N=12dB\t.jpg\t")));
        // The folder's line is shortened when the folder is long; the tooltip holds it whole.
        QVERIFY(w->lblImages->text().startsWith(QStringLiteral("text147  4    05/06/24 - 06/15/24\r\n")));
        QCOMPARE(w->lblImages->toolTip(), archive);
        if (qEnvironmentVariableIsSet("TALVO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("TALVO_SHOTS")).filePath("log.png"));

        w->move(123, 77);
        const QPoint placed = w->pos();
        closeLog();
        QSettings st(QStringLiteral("Talvo"), QStringLiteral("Talvo"));
        QCOMPARE(st.value("Log/Left").toString(), QString::number(placed.x()));
        QCOMPARE(st.value("Log/Top").toString(), QString::number(placed.y()));
        w = openLog();
        QCOMPARE(w->pos(), placed);

        // A station started with its own data folder (--data-dir) keeps the
        // place there; the per-user store, which a second station on the
        // machine shares, is left alone.
        app.DataFolderChosen = true;
        w->move(placed + QPoint(40, 30));
        const QPoint own = w->pos();
        closeLog();
        app.DataFolderChosen = false;
        QSettings chosen(app.dataPath(QStringLiteral("Talvo.conf")), QSettings::IniFormat);
        QCOMPARE(chosen.value("Log/Left").toString(), QString::number(own.x()));
        QCOMPARE(chosen.value("Log/Top").toString(), QString::number(own.y()));
        st.sync();
        QCOMPARE(st.value("Log/Left").toString(), QString::number(placed.x()));
        w = openLog();
        QCOMPARE(w->pos(), placed);
        closeLog();
        app.DataFolderChosen = true;
        w = openLog();
        QCOMPARE(w->pos(), own);
        closeLog();
        app.DataFolderChosen = false;
        w = openLog();

        // "Open Log folder" opens the archive folder; without one, nothing.
        QCOMPARE(w->cmdOpen->text(), QStringLiteral("Open Log folder"));
        w->cmdOpen->click();
        QCOMPARE(host->foldersOpened, QStringList{archive});
        app.settings.RxArchiveFolder.clear();
        w->cmdOpen->click();
        app.settings.RxArchiveFolder = archive;
        QCOMPARE(host->foldersOpened.size(), 1);
    }

    void filters()
    {
        LogWindow *w = openLog();
        w->txtCall->setText(QStringLiteral("qq9qq"));
        QVERIFY(listed(w, 1));
        QCOMPARE(w->lstLog->count(), 2);
        w->txtCall->setText(QStringLiteral(" QQ9QQ"));
        QVERIFY(listed(w, 1));
        QCOMPARE(w->lstLog->count(), 0);
        QCOMPARE(host->infoBoxes.last(), QStringLiteral("text109"));
        w->cboFreq->setCurrentText(QStringLiteral(" 7.040 "));
        QVERIFY(listed(w, 2));
        QCOMPARE(w->lstLog->count(), 2);
        QVERIFY(w->optSort[2]->isChecked());
        // An archived arrival: option 0 again, every file.
        pages->archiveChanged();
        QVERIFY(pagewaits::settled(w));
        QVERIFY(w->optSort[0]->isChecked());
        QCOMPARE(w->lstLog->count(), 4);
    }

    // A press that arrives during a listing runs one more listing after it.
    void oneListingAtATime()
    {
        LogWindow *w = openLog();
        const int before = w->listings();
        w->txtCall->setText(QStringLiteral("DL2XYZ"));
        w->optSort_MouseDown(0);
        QVERIFY(w->isListing());   // the folder is read away from the window's thread
        w->optSort_MouseDown(1);
        QCOMPARE(w->listings(), before + 1);
        QVERIFY(pagewaits::settled(w));
        QCOMPARE(w->listings(), before + 2);
        QVERIFY(w->optSort[1]->isChecked());
        QCOMPARE(w->lstLog->count(), 2);
        QVERIFY(listed(w, 0));
    }

    void preview()
    {
        LogWindow *w = openLog();
        // Row 1: the 640 x 480 JPEG fills the box; its name holds a blank.
        QVERIFY(previewed(w, 1));
        QCOMPARE(app.SelectedFile, arch(kJan));
        QCOMPARE(w->txtCall->text(), QStringLiteral("QQ9QQ"));
        QCOMPARE(w->imgLog->geometry(), QRect(0, 0, 168, 126));
        QVERIFY(previewed(w, 0));   // 480 x 640
        QCOMPARE(w->imgLog->geometry(), PreviewRect(480, 640).toAlignedRect());
        // The GIF animates; its menu has copy disabled.
        QVERIFY(previewed(w, 3));
        QVERIFY(w->aniLog->isVisibleTo(w) && !w->imgLog->isVisibleTo(w));
        emit w->aniLog->MouseDown(Qt::RightButton, {}, QPointF(2, 2));
        QCOMPARE(host->lastMenu, 16);
        QCOMPARE(app.MenuItems[16][0], QStringLiteral("Copy<"));
        QCOMPARE(app.MenuItems[16][3], QStringLiteral("Digi-Sites<"));
        // The video shows the placeholder and plays with source 4.
        QVERIFY(previewed(w, 2));
        QVERIFY(w->imgLog->isVisibleTo(w));
        emit w->imgLog->MouseDown(Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(host->videoSource, 4);
        QVERIFY(host->videoPath.endsWith(QStringLiteral(".mp4")));
        // A still picture is viewed from the archive file itself.
        QVERIFY(previewed(w, 0));
        emit w->imgLog->MouseDown(Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(app.SelectedFile.endsWith(QStringLiteral(".png")));
        QVERIFY(!QFile::exists(app.dataPath("Temp.bmp")));
    }

    // A row chosen while the previous row's picture is still being decoded
    // keeps the preview: the late picture is dropped.
    void aLatePictureGivesWayToTheRowChosenSince()
    {
        LogWindow *w = openLog();
        w->ShowLogPreview(1);   // the JPEG, decoded on a picture thread
        QVERIFY(w->isPreviewing());
        QVERIFY(previewed(w, 2));   // the video's still, at once
        QVERIFY(pagewaits::flowsEnded());
        QVERIFY(app.SelectedFile.endsWith(QStringLiteral(".mp4")));
        QCOMPARE(w->imgLog->geometry(), PreviewRect(92, 84).toAlignedRect());
        w->mnuCopyLogClick();
        QVERIFY(pagewaits::flowsEnded());
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(92, 84));
    }

    void saveAndDelete()
    {
        LogWindow *w = openLog();
        QVERIFY(previewed(w, 1));
        const QString target = data.filePath("copy.jpg");
        write(target, "old");
        host->saveAnswer = target;
        w->mnuSaveLogClick();
        QCOMPARE(host->proposal, kJan);
        QCOMPARE(read(target), read(arch(kJan)));

        // Declined: nothing changes. The question names the row by its
        // fields, without the list's Tabs.
        const QByteArray original = read(arch(kJan));
        host->confirmAnswer = false;
        w->mnuLogDeleteImageClick();
        QCOMPARE(read(arch(kJan)), original);
        QCOMPARE(host->confirmName, QStringLiteral("2024 06/15 15:45:30  QQ9QQ  Jan Doe  14.230  S/N=12dB  .jpg  ")
                                        + w->lstLog->item(1)->text().section(u'\t', 6).trimmed());
        // Accepted: the file goes to the trash and its place shows the
        // language's words for it.
        app.LangText.resize(kLanguageTexts + 1);
        app.LangText[kTextImageDeleted] = QStringLiteral("Bild gel\u00f6scht");
        host->confirmAnswer = true;
        w->mnuLogDeleteImageClick();
        QVERIFY(pagewaits::flowsEnded());
        QCOMPARE(read(data.filePath("xdg/Trash/files/") + kJan), original);
        QCOMPARE(FileKindOfBytes(read(arch(kJan))), QStringLiteral("bmp"));
        const QImage shown = QImage(arch(kJan), "BMP").convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, DeletedPicture(QStringLiteral("Bild gel\u00f6scht")).convertToFormat(QImage::Format_RGB32));
        QVERIFY(shown != DeletedPicture(QStringLiteral("Image deleted")).convertToFormat(QImage::Format_RGB32));
        app.LangText[kTextImageDeleted].clear();
        QCOMPARE(w->lstLog->count(), 4);   // the row stays
    }

    // The statistics write their numbers as the language does (below one
    // megabyte with no digit before the separator).
    void statisticsInTheLanguage()
    {
        closeLog();
        app.settings.LanguageName = QStringLiteral("German");
        LogWindow *w = openLog();
        const QStringList lines = w->lblImages->text().split(QStringLiteral("\r\n"));
        app.settings.LanguageName.clear();
        static const QRegularExpression german(QStringLiteral("^text148 \\d*,\\d MB$"));
        QVERIFY2(german.match(lines.value(2)).hasMatch(), qPrintable(lines.value(2)));
        closeLog();
    }

    void logBook()
    {
        LogWindow *w = openLog();
        QVERIFY(previewed(w, 0));
        w->mnuLogBookToTxClick();
        QVERIFY(pagewaits::itemFree(app));
        const QString temp = app.dataPath("Temp.bmp");
        const QByteArray bmp = read(temp);
        QVERIFY(bmp.startsWith("BM"));
        const QImage img = QImage::fromData(bmp, "BMP");
        QCOMPARE(img.size(), w->size());
        QCOMPARE(srv.readFile("Talvo/image1"), bmp);
        QCOMPARE(host->txLine, QStringLiteral("Temp.bmp  %1 x %2  ").arg(img.width()).arg(img.height()));
        QCOMPARE(host->txSender, QStringLiteral("de QQ9QQ"));
        QVERIFY(pages->log());   // the log stays open

        // The log closed while its picture is handed over: the hand-over
        // goes on to its end.
        host->txLine.clear();
        w->mnuLogBookToTxClick();
        QVERIFY(app.itemBusy());
        closeLog();
        QVERIFY(pagewaits::itemFree(app));
        QCOMPARE(host->txLine, QStringLiteral("Temp.bmp  %1 x %2  ").arg(img.width()).arg(img.height()));
        w = openLog();

        // A row handed over: its own file, with size; a text file fails.
        QVERIFY(previewed(w, 1));
        w->mnuLogToTxClick();
        QVERIFY(pagewaits::itemFree(app));
        QCOMPARE(host->txItem, app.SelectedFile);
        QVERIFY(host->txLine.endsWith(QStringLiteral(" KB")));
    }

    // No archive yet: an empty list, no preview error, and the statistics
    // tell how items come to be archived. The filter options carry captions
    // that their boxes leave readable.
    void emptyArchive()
    {
        QTemporaryDir none;
        app.settings.RxArchiveFolder = none.path() + u'/';
        app.LangText.resize(kLanguageTexts + 1);
        app.LangText[146] = QStringLiteral("Callsign");
        app.LangText[180] = QStringLiteral("Frequency");
        app.LangText[181] = QStringLiteral("Nothing is archived yet.");
        closeLog();
        const int boxes = host->infoBoxes.size();
        LogWindow *w = openLog();
        QCOMPARE(w->lstLog->count(), 0);
        QCOMPARE(host->infoBoxes.size(), boxes);
        QCOMPARE(w->lblImages->text(), QStringLiteral("Nothing is archived yet."));
        QCOMPARE(w->optSort[1]->text(), QStringLiteral("Callsign"));
        QCOMPARE(w->optSort[2]->text(), QStringLiteral("Frequency"));
        for (QWidget *box : {static_cast<QWidget *>(w->txtCall), static_cast<QWidget *>(w->cboFreq)}) {
            for (int i = 1; i < 3; ++i)
                QVERIFY(!w->optSort[i]->geometry().intersects(box->geometry()));
            QVERIFY(!w->lblImages->geometry().intersects(box->geometry()));
        }
        closeLog();
        app.settings.RxArchiveFolder = archive;
    }

    // A folder too long for the statistics keeps both its ends on the label,
    // shortened in the middle; the tooltip holds it whole. Every line fits.
    void longArchiveFolder()
    {
        QTemporaryDir deep;
        const QString folder = deep.filePath(QStringLiteral("a-rather-long-folder-name-for-the-archive/")
                                             + QString(60, u'x') + QStringLiteral("/end-of-it/"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write(folder + kJan, itemBytes("jpg", 640, 480)));
        app.settings.RxArchiveFolder = folder;
        closeLog();
        LogWindow *w = openLog();
        const QStringList lines = w->lblImages->text().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 5);
        const QFontMetrics fm(w->lblImages->font());
        const int room = w->lblImages->contentsRect().width();
        for (const QString &line : lines)
            QVERIFY2(fm.horizontalAdvance(line) <= room,
                     qPrintable(QStringLiteral("%1 px of \"%2\" in %3").arg(fm.horizontalAdvance(line)).arg(line).arg(room)));
        QVERIFY2(lines.at(1).startsWith(folder.left(4)) && lines.at(1).endsWith(QStringLiteral("end-of-it/"))
                     && lines.at(1).contains(QChar(0x2026)),
                 qPrintable(lines.at(1)));
        QCOMPARE(w->lblImages->toolTip(), folder);
        closeLog();
        app.settings.RxArchiveFolder = archive;
    }
};

QTEST_MAIN(TestLogWindow)
#include "test_logwindow.moc"
