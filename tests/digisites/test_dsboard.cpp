#include "testpictures.h"
#include "testservers.h"

#include "digisites/boardlogic.h"
#include "digisites/dsboard.h"
#include "digisites/dslast30.h"
#include "digisites/tilegrid.h"
#include "mainwindow/listfiles.h"
#include "services/filesave.h"
#include "services/appstate.h"
#include "services/gifdecode.h"
#include "services/picturedecode.h"
#include "services/pictures.h"
#include "widgets/anipicture.h"
#include "widgets/downloader.h"
#include "widgets/unicontrols.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace digisites;

namespace {

QImage noisy(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    // Noise keeps the files above the downloader's 1200 bytes.
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3)
            img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    return img;
}

QByteArray jpeg(int w, int h, QColor c)
{
    const QImage img = noisy(w, h, c);
    QByteArray out;
    EncodePicture(img, 1, 90, &out);
    return out;
}

QByteArray png(int w, int h, QColor c)
{
    const QImage img = noisy(w, h, c);
    QByteArray out;
    EncodePicture(img, 2, 100, &out);
    return out;
}

// A small PNG whose header claims w x h pixels.
QByteArray pngClaiming(int w, int h)
{
    QByteArray bytes = png(64, 48, Qt::darkBlue);
    // IHDR's width and height follow the signature and the chunk's length
    // and type; its CRC (over type and data) follows its 13 bytes of data.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char(quint32(w) >> (24 - 8 * i));
        bytes[20 + i] = char(quint32(h) >> (24 - 8 * i));
    }
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

// A GIF of `frames` copies of one w x h frame.
QByteArray animatedGif(int w, int h, int frames)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    img.setPixel(0, 0, qRgb(255, 255, 0));
    const QByteArray one = EncodeGif(img);
    // Header and logical screen, then the colour table the screen declares.
    const int packed = quint8(one.at(10));
    const int head = 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0);
    const QByteArray frame = one.mid(head, one.size() - head - 1);  // without the trailer 0x3B
    QByteArray out = one.left(head);
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out + char(0x3B);
}

const QByteArray kTrailer = "***QQ9QQ-TALVO-*S/N=12dB*07/25/2024  3:45 pm\r\n";
const QString kGap(20, QLatin1Char(' '));

struct Recorder {
    QStringList boxes, sites, users;
    int rebuilds = 0;
    QStringList menus, videos, viewers, dialogs;
    QString saveAnswer;
    QString lastOpened;

    BoardHost host(AppState &st)
    {
        BoardHost h;
        h.boxes = [this] { return boxes; };
        h.sites = [this] { return sites; };
        h.users = [this] { return users; };
        h.setBoxes = [this](const QStringList &b) { boxes = b; };
        h.rebuildPage = [this] { ++rebuilds; };
        h.startVideo = [this](const QString &p, int s) { videos << p + QStringLiteral(" ") + QString::number(s); };
        h.openMenu = [this](int m, int opt, QPoint) { menus << QStringLiteral("%1/%2").arg(m).arg(opt); };
        h.closeMenus = [] {};
        h.openViewer = [this, &st] { viewers << st.SelectedFile; };
        h.saveDialog = [this](const QString &, const QString &name, const QString &, QWidget *) {
            dialogs << name;
            return saveAnswer;
        };
        h.openLast30 = [this](const QString &site) { lastOpened = site; };
        return h;
    }
};

} // namespace

class TestDSBoard : public QObject {
    Q_OBJECT

    TestServers srv;

    QString row(const QString &site, const QString &folder)
    {
        return site + kGap + QStringLiteral("Op") + kGap + srv.webBase() + folder + QStringLiteral("/image1");
    }
    // Paths asked for since the log had `from` lines.
    QStringList requests(int from = 0)
    {
        QFile f(srv.accessLog());
        f.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList out;
        static const QRegularExpression re(QStringLiteral("\"GET (\\S+) HTTP"));
        for (int i = from; i < lines.size(); ++i) {
            const auto m = re.match(lines[i]);
            if (m.hasMatch())
                out << m.captured(1);
        }
        return out;
    }
    int logLines()
    {
        QFile f(srv.accessLog());
        f.open(QIODevice::ReadOnly);
        return f.readAll().count('\n');
    }
    // Sites S01 to S30 on `server`, in board order, each a picture and
    // `padding` bytes more.
    void thirtySites(TestServers &server, Recorder &r, int padding)
    {
        for (int k = 1; k <= kTiles; ++k) {
            const QString name = QStringLiteral("S%1").arg(k, 2, 10, QLatin1Char('0'));
            server.writeFile(name + QStringLiteral("/image1"), jpeg(160, 120, QColor::fromHsv(k * 11, 200, 200)) +
                                                                  QByteArray(padding, 'x') + kTrailer);
            r.boxes << name;
            r.sites << name + kGap + QStringLiteral("Op") + kGap + server.webBase() + name + QStringLiteral("/image1");
        }
    }
    // Every read done and every picture read on the picture thread shown.
    void settle(KeyedDownloader &dl, const TileGrid &tiles)
    {
        QTRY_VERIFY_WITH_TIMEOUT(dl.PendingKeys().isEmpty(), 20000);
        decoded(tiles);
    }
    void decoded(const TileGrid &tiles)
    {
        QTRY_VERIFY_WITH_TIMEOUT(tiles.decodesPending() == 0, 60000);
        QTest::qWait(50);
    }

private slots:
    void initTestCase()
    {
        TALVO_START_SERVERS(srv);
        srv.writeFile(QStringLiteral("QA1AA/image1"), jpeg(640, 480, Qt::red) + kTrailer);
        srv.writeFile(QStringLiteral("QB2BB/image1"), png(500, 500, Qt::blue));
        srv.writeFile(QStringLiteral("QC3CC/image1"), "<html><body>404 Not Found</body></html>" + QByteArray(1500, ' '));
        srv.writeFile(QStringLiteral("QD4DD/image1"), QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(3000, 'v'));
        srv.writeFile(QStringLiteral("QE5EE/image1"), EncodeGif(QImage::fromData(png(200, 100, Qt::green))) + kTrailer);
        srv.writeFile(QStringLiteral("QF6FF/image1"), EncodeJpeg2000(QImage::fromData(png(300, 100, Qt::yellow))));
        srv.writeFile(QStringLiteral("QZ1ABC/image1"), jpeg(400, 300, Qt::cyan));
        srv.writeFile(QStringLiteral("QZ1AB/image1"), jpeg(400, 300, Qt::magenta));
        srv.writeFile(QStringLiteral("big/image1"), jpeg(1000, 750, Qt::gray) + QByteArray(4000, 'x'));
    }

    void boardBuildsTilesAndAsksOncePerListedName()
    {
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        st.LangText = QStringList(179, QString());
        st.LangText[7] = QStringLiteral("Remove site");
        st.LangText[8] = QStringLiteral("Users");
        Recorder r;
        // Twelve names stored in any order, some without a row.
        r.boxes = {"qz9zz", "QA1AA", "QZ1AB", "QB2BB", "QX0XX", "QC3CC", "QD4DD", "qa0zz", "QE5EE", "QF6FF", "QW1WW", "QV1VV"};
        listfiles::sortCaseless(r.boxes);
        r.sites = {row("QZ1ABC", "QZ1ABC"), row("QZ1AB", "QZ1AB"), row("QA1AA", "QA1AA"), row("QB2BB", "QB2BB"),
                   row("QC3CC", "QC3CC"),   row("QD4DD", "QD4DD"), row("qe5ee", "QE5EE"), row("QF6FF", "QF6FF"),
                   row("QV1VV", "missing")};
        QWidget pane;
        pane.resize(685, 560);
        const int before = logLines();
        DSBoard board(st, r.host(st), &pane);
        board.Form_Load();
        pane.show();
        settle(board.downloader(), board.tiles());

        QCOMPARE(board.size(), QSize(685, 560));
        for (int k = 1; k <= 30; ++k)
            QCOMPARE(board.tiles().tile(k).caption->text(), r.boxes.value(k - 1));
        QCOMPARE(board.tiles().tile(1).caption->text(), QStringLiteral("qa0zz"));
        QCOMPARE(board.tiles().tile(13).caption->text(), QString());

        // One request per name that begins a row, all with the build's one stamp.
        const QStringList asked = requests(before);
        QVERIFY2(asked.size() == 8, qPrintable(asked.join(QLatin1Char(' '))));
        QSet<QString> stamps;
        static const QRegularExpression re(QStringLiteral("^/([A-Za-z0-9]+)/image1\\?d=(\\d{14})$"));
        QStringList folders;
        for (const QString &a : asked) {
            const auto m = re.match(a);
            QVERIFY2(m.hasMatch(), qPrintable(a));
            folders << m.captured(1);
            stamps << m.captured(2);
        }
        QCOMPARE(stamps.size(), 1);
        folders.sort();
        // QZ1AB takes the row of QZ1ABC, which stands above its own.
        QCOMPARE(folders, (QStringList{"QA1AA", "QB2BB", "QC3CC", "QD4DD", "QE5EE", "QF6FF", "QZ1ABC", "missing"}));

        auto tileOf = [&](const QString &name) -> const Tile & { return board.tiles().tile(r.boxes.indexOf(name) + 1); };
        const int kA = r.boxes.indexOf("QA1AA") + 1;
        // A 640 x 480 picture fills its frame; the trailer makes the tooltip.
        const Tile &a = tileOf("QA1AA");
        QVERIFY(a.image->isVisible());
        QCOMPARE(a.image->geometry(), board.tiles().toPixels(frameRect(kA, kBoardTop)));
        QCOMPARE(a.summary, QStringLiteral("  de QQ9QQ  TVO  07/25/2024  3:45 pm"));
        QCOMPARE(a.file, QDir(data.path()).filePath(QStringLiteral("DS30/image%1").arg(kA)));
        QVERIFY(a.image->toolTip().contains(QStringLiteral("de QQ9QQ")));
        // A square PNG, decoded here: 84 x 84, 14 units in.
        const int kB = r.boxes.indexOf("QB2BB") + 1;
        const Tile &b = tileOf("QB2BB");
        QCOMPARE(b.image->geometry(), board.tiles().toPixels(frameRect(kB, kBoardTop).adjusted(14, 0, -14, 0)));
        QVERIFY(b.image->hasPicture());
        QCOMPARE(b.image->picture().toImage().pixelColor(40, 40).blue() > 200, true);
        QCOMPARE(b.summary, QStringLiteral("     "));
        // An error page: the placeholder, its file kept and named.
        const Tile &c = tileOf("QC3CC");
        QCOMPARE(c.frameTag, QStringLiteral("404"));
        QVERIFY(QFile::exists(c.file));
        // A video: the film placeholder.
        QCOMPARE(tileOf("QD4DD").frameTag, QStringLiteral("video"));
        // A GIF plays in the animated picture, the still one stays hidden.
        const Tile &e = tileOf("QE5EE");
        QVERIFY(e.ani->isVisible());
        QVERIFY(!e.image->isVisible());
        // JPEG 2000, decoded in-process.
        QVERIFY(tileOf("QF6FF").image->hasPicture());
        // A row whose address is missing on the server: not found, no file.
        const Tile &v = tileOf("QV1VV");
        QCOMPARE(v.frameTag, QStringLiteral("404"));
        QVERIFY(v.file.isEmpty());
        QVERIFY(v.image->isVisible());
        // A name without a row: an empty tile, nothing asked.
        const Tile &w = tileOf("QW1WW");
        QVERIFY(w.image->isVisible());
        QVERIFY(!w.image->hasPicture());
        QVERIFY(w.frameTag.isEmpty());
        QVERIFY(!QDir(data.path()).exists(QStringLiteral("DS30/image%1").arg(r.boxes.indexOf("QW1WW") + 1)));

        // Tile actions.
        r.saveAnswer = data.filePath(QStringLiteral("saved/copy.jpg"));
        QDir().mkpath(data.filePath(QStringLiteral("saved")));
        board.imgDS30_MouseDown(kA, Qt::RightButton);
        QCOMPARE(r.menus, QStringList{QStringLiteral("7/%1").arg(kA)});
        board.mnuSaveDS30();
        QCOMPARE(r.dialogs.last(), QStringLiteral("  de QQ9QQ  TVO  07_25_2024  3_45 pm.jpg"));
        QCOMPARE(srv.readFile(QStringLiteral("QA1AA/image1")), [&] {
            QFile f(r.saveAnswer);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        QCOMPARE(st.settings.LastPictureFolder, data.filePath(QStringLiteral("saved")) + QLatin1Char('/'));
        QCOMPARE(st.settings.LastSaveFolder, st.settings.LastPictureFolder);
        // No trailer: five blanks and the kind.
        board.imgDS30_MouseDown(kB, Qt::MiddleButton);
        QCOMPARE(board.SelectedTile(), kB);
        QVERIFY(r.viewers.isEmpty() && r.menus.size() == 1);  // the middle button only selects
        board.mnuSaveDS30();
        QCOMPARE(r.dialogs.last(), QStringLiteral("     .png"));
        // A left press on a PNG hands the viewer the tile file itself.
        board.imgDS30_MouseDown(kB, Qt::LeftButton);
        QCOMPARE(r.viewers, QStringList{b.file});
        // A not-found tile opens no menu; a video tile plays.
        board.imgDS30_MouseDown(r.boxes.indexOf("QC3CC") + 1, Qt::RightButton);
        QCOMPARE(r.menus.size(), 1);
        board.imgDS30_MouseDown(r.boxes.indexOf("QD4DD") + 1, Qt::LeftButton);
        QCOMPARE(r.videos.size(), 1);
        QVERIFY(r.videos.first().endsWith(QStringLiteral(" 2")));
        // A tile that got no download: nothing opens.
        board.imgDS30_MouseDown(r.boxes.indexOf("QV1VV") + 1, Qt::LeftButton);
        QCOMPARE(r.viewers.size(), 1);
        QVERIFY(st.SelectedFile.isEmpty());
        board.mnuDSlast30Click(kA);
        QCOMPARE(r.lastOpened, QStringLiteral("QA1AA"));
    }

    void completionsAreMatchedAndBounded()
    {
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        Recorder r;
        QWidget pane;
        DSBoard board(st, r.host(st), &pane);
        board.Form_Load();
        // A shorter download over an older, longer tile file.
        QDir().mkpath(data.filePath(QStringLiteral("DS30")));
        WriteWholeFile(data.filePath(QStringLiteral("DS30/image3")), QByteArray(50000, 'o'));
        st.DownloadData = jpeg(64, 48, Qt::red) + QByteArray(5000 - jpeg(64, 48, Qt::red).size(), 'z');
        QCOMPARE(st.DownloadData.size(), 5000);
        board.ucDsDnLoad_PictureReady(QStringLiteral("3"));
        QCOMPARE(QFileInfo(data.filePath(QStringLiteral("DS30/image3"))).size(), 5000);
        QVERIFY(st.DownloadData.isEmpty());
        // Keys outside 1..30 are dropped, and write nothing.
        for (const QString &key : {QStringLiteral("0"), QStringLiteral("31"), QStringLiteral("x"), QStringLiteral("../1")}) {
            st.DownloadData = QByteArray(2000, 'q');
            board.ucDsDnLoad_PictureReady(key);
            board.ucDsDnLoad_noImage(key);
        }
        QCOMPARE(QDir(data.filePath(QStringLiteral("DS30"))).entryList(QDir::Files), QStringList{"image3"});
        // Two PNG tiles arriving together each show their own picture.
        const QByteArray red = png(80, 60, Qt::red), blue = png(80, 60, Qt::blue);
        st.DownloadData = red;
        board.ucDsDnLoad_PictureReady(QStringLiteral("1"));
        st.DownloadData = blue;
        board.ucDsDnLoad_PictureReady(QStringLiteral("2"));
        decoded(board.tiles());
        const QImage one = board.tiles().tile(1).image->picture().toImage();
        const QImage two = board.tiles().tile(2).image->picture().toImage();
        QVERIFY(one.pixelColor(one.width() / 2 + 1, one.height() / 2 + 1).red() > 150);
        QVERIFY(two.pixelColor(two.width() / 2 + 1, two.height() / 2 + 1).blue() > 150);
        // noImage: the placeholder over the whole frame, no file named.
        board.ucDsDnLoad_noImage(QStringLiteral("5"));
        QCOMPARE(board.tiles().tile(5).frameTag, QStringLiteral("404"));
        QCOMPARE(board.tiles().tile(5).image->geometry(), board.tiles().toPixels(frameRect(5, kBoardTop)));
        QVERIFY(board.tiles().tile(5).file.isEmpty());
    }

    void badAddressesAndPictures()
    {
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        Recorder r;
        r.boxes = {"QF1LE", "QF2TP", "QN0BL"};
        r.sites = {QStringLiteral("QF1LE") + kGap + QStringLiteral("file:///etc/passwd"),
                   QStringLiteral("QF2TP") + kGap + QStringLiteral("ftp://127.0.0.1/x/image1"),
                   QStringLiteral("QN0BL") + srv.webBase()};  // no blank: the whole row is the address
        QWidget pane;
        DSBoard board(st, r.host(st), &pane);
        board.Form_Load();
        // Only web addresses are read: the others are not found at once.
        QCOMPARE(board.tiles().tile(1).frameTag, QStringLiteral("404"));
        QCOMPARE(board.tiles().tile(2).frameTag, QStringLiteral("404"));
        QVERIFY(board.tiles().tile(1).file.isEmpty());
        settle(board.downloader(), board.tiles());
        QVERIFY(!QDir(data.filePath(QStringLiteral("DS30"))).exists(QStringLiteral("image1")));

        // An undecodable picture: the file is kept, the tile shows no picture.
        st.DownloadData = QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 11) + QByteArray(3000, '\x55');
        board.ucDsDnLoad_PictureReady(QStringLiteral("4"));
        decoded(board.tiles());
        QVERIFY(board.tiles().tile(4).image->isVisibleTo(&board));
        QVERIFY(!board.tiles().tile(4).image->hasPicture());
        QCOMPARE(QFileInfo(board.tiles().tile(4).file).size(), 3011);
    }

    // What a board shows and refuses: camera photos up to 48 megapixels
    // show, scaled to their tiles; what no camera makes shows the not-found
    // picture and leaves no file; the other tiles go on. Served by the test
    // web server, read as the board reads them.
    void tilesShownAndRefused()
    {
        struct Case {
            const char *what;
            QByteArray bytes;
            bool shown;
        };
        Case cases[] = {
            {"a 48-megapixel camera JPEG", testpictures::cameraJpeg(8000, 6000, 75), true},
            {"an ordinary progressive JPEG", testpictures::progressiveJpeg(1600, 1200), true},
            {"a JPEG claiming 60000 x 60000 pixels", testpictures::jpegClaiming(60000, 60000), false},
            {"a JPEG whose last scan is repeated 1000 times", testpictures::scanRepeatingJpeg(6000, 4000, 1000), false},
            {"a PNG claiming 9000 x 8000 pixels", pngClaiming(9000, 8000), false},
            {"a GIF of as many frames as allowed", animatedGif(8, 8, kPictureMaxFrames), true},
            // Past the frame limit: its first frame, as a still.
            {"a GIF of one frame more", animatedGif(8, 8, kPictureMaxFrames + 1), true},
            // 2000 x 2000 frames are composed at the tile's size: a board
            // plays both.
            {"a large animation", animatedGif(2000, 2000, 2), true},
            {"a second large animation", animatedGif(2000, 2000, 2), true},
            {"a picture after them", png(80, 60, Qt::green), true},
            // Beyond the 16 MB a board once took, within 64 MB.
            {"a 48-megapixel camera JPEG of more than 16 MB", testpictures::cameraJpeg(8000, 6000, 98, 2), true},
        };
        QVERIFY(std::size(cases) > 0 && std::end(cases)[-1].bytes.size() > 16ll * 1024 * 1024);
        Recorder r;
        int k = 0;
        for (const Case &c : cases) {
            ++k;
            const QString name = QStringLiteral("QT%1AB").arg(k, 2, 10, QLatin1Char('0'));
            QVERIFY2(c.bytes.size() > 1200, c.what);  // above the downloader's minimum
            srv.writeFile(name + QStringLiteral("/image1"), c.bytes);
            r.boxes << name;
            r.sites << row(name, name);
        }
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        QWidget pane;
        pane.resize(685, 560);
        DSBoard board(st, r.host(st), &pane);
        board.Form_Load();
        QCOMPARE(board.downloader().limits().maxBytes, kTileMaxBytes);
        settle(board.downloader(), board.tiles());
        k = 0;
        for (const Case &c : cases) {
            ++k;
            const Tile &t = board.tiles().tile(k);
            const QString file = data.filePath(QStringLiteral("DS30/image%1").arg(k));
            QVERIFY2((t.frameTag == QStringLiteral("404")) != c.shown, c.what);
            QVERIFY2(QFile::exists(file) == c.shown, c.what);
            QVERIFY2(t.file.isEmpty() != c.shown, c.what);
            if (c.shown)
                QVERIFY2(t.ani->isVisibleTo(&board) || t.image->hasPicture(), c.what);
        }
        // The photo is kept at its tile's size, not at its own.
        QVERIFY(board.tiles().tile(1).image->picture().width() <= board.tiles().tile(1).image->width() * 2);
        QVERIFY(board.tiles().tile(6).ani->isVisibleTo(&board));
        // Three animations play, each keeping frames of its tile's size.
        const qint64 playing = board.tiles().animationBytes();
        QVERIFY2(playing >= 3 * kAnimationKeptBytes && playing < 3 * (kAnimationKeptBytes + 1024 * 1024),
                 qPrintable(QString::number(playing)));

        // A site that does not answer the next time keeps the file an earlier
        // board stored; its tile shows the not-found picture.
        const QByteArray photo = srv.readFile(QStringLiteral("QT02AB/image1"));
        r.sites[1] = row(QStringLiteral("QT02AB"), QStringLiteral("gone"));
        DSBoard next(st, r.host(st), &pane);
        next.Form_Load();
        settle(next.downloader(), next.tiles());
        QCOMPARE(next.tiles().tile(2).frameTag, QStringLiteral("404"));
        QFile kept(data.filePath(QStringLiteral("DS30/image2")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), photo);

        // A tile beyond a cap keeps the file an earlier opening stored too:
        // tile 1's photo replaced on its site by a scan bomb with a stray
        // byte before its first scan, which the decoder refuses.
        const QByteArray earlier = srv.readFile(QStringLiteral("QT01AB/image1"));
        const QByteArray bomb = testpictures::scanRepeatingJpeg(6000, 4000, 1000);
        srv.writeFile(QStringLiteral("QT01AB/image1"),
                      testpictures::withStrayByte(bomb, testpictures::segmentEnds(bomb).value(2)));
        DSBoard third(st, r.host(st), &pane);
        third.Form_Load();
        settle(third.downloader(), third.tiles());
        QCOMPARE(third.tiles().tile(1).frameTag, QStringLiteral("404"));
        QVERIFY(third.tiles().tile(1).file.isEmpty());
        QFile first(data.filePath(QStringLiteral("DS30/image1")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), earlier);
        QVERIFY(QDir(data.filePath(QStringLiteral("DS30"))).entryList({QStringLiteral("*.earlier")}).isEmpty());
    }

    void siteChoiceWritesTheBoxFile()
    {
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        st.LangText = QStringList(179, QString());
        st.LangText[6] = QStringLiteral("Add site");
        Recorder r;
        r.sites = {QStringLiteral("  QM1MM  ") + kGap + QStringLiteral("http://h/m/image1"), QStringLiteral("QA1AA")};
        QWidget pane;
        pane.show();
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            // A click while the chooser is hidden adds nothing.
            board.lstDigiSites_Click(0);
            QCOMPARE(r.rebuilds, 0);
            board.cmdAddSite_Click();
            QVERIFY(board.lstDigiSites()->isVisible());
            QCOMPARE(board.cmdAddSite()->text(), QStringLiteral("Add site (2)"));
            board.lstDigiSites_Click(0);
            QVERIFY(!board.lstDigiSites()->isVisible());
            QCOMPARE(r.boxes, QStringList{"QM1MM"});
            QCOMPARE(r.rebuilds, 0);  // rebuilt after the handler returned
            QTRY_COMPARE(r.rebuilds, 1);
        }
        QFile f(data.filePath(QStringLiteral("DigiSitesBoxes.lst")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("QM1MM\r\n") + QByteArray("\r\n").repeated(29));
        f.close();

        // A name that sorts first becomes box 1; a 31st name falls out of the file.
        r.boxes.clear();
        for (int i = 1; i <= 30; ++i)
            r.boxes << QStringLiteral("QN%1").arg(i, 2, 10, QLatin1Char('0'));
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            board.cmdAddSite_Click();
            board.lstDigiSites_Click(1);
            QCOMPARE(r.boxes.size(), 31);
            QCOMPARE(r.boxes.first(), QStringLiteral("QA1AA"));
            QTRY_COMPARE(r.rebuilds, 2);
        }
        QStringList lines = listfiles::readLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")));
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.first(), QStringLiteral("QA1AA"));
        QCOMPARE(lines.last(), QStringLiteral("QN29"));

        // Removing by name: the main list loses the clicked name even when it
        // differs from the file the removal list was read from.
        listfiles::writeLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")), boxFileLines({"QB1", "QC1"}));
        r.boxes = {"QA0", "QB1", "QC1"};
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            board.cmdRemoveSite_Click();
            QVERIFY(board.lstDSBoxes()->isVisible());
            QCOMPARE(board.lstDSBoxes()->count(), 2);
            board.lstDSBoxes_Click(0);
            QTRY_COMPARE(r.rebuilds, 3);
        }
        QCOMPARE(r.boxes, (QStringList{"QA0", "QC1"}));
        lines = listfiles::readLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")));
        QCOMPARE(lines.first(), QStringLiteral("QC1"));
        // A box file with blank lines, duplicates and 40 names in any order:
        // the removal list shows them sorted; the file is written back sorted,
        // 30 lines.
        QStringList messy = {"", "qz1", "  ", "QA1", "QA1"};
        for (int i = 39; i >= 3; --i)
            messy << QStringLiteral("QM%1").arg(i);
        listfiles::writeLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")), messy);
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            board.cmdRemoveSite_Click();
            QCOMPARE(board.lstDSBoxes()->count(), 40);
            QCOMPARE(board.lstDSBoxes()->item(0)->text(), QStringLiteral("QA1"));
            QCOMPARE(board.lstDSBoxes()->item(39)->text(), QStringLiteral("qz1"));
            board.lstDSBoxes_Click(0);
            QTRY_COMPARE(r.rebuilds, 4);
        }
        lines = listfiles::readLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")));
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.first(), QStringLiteral("QA1"));
        QCOMPARE(lines.at(1), QStringLiteral("QM10"));

        // Removing the only box: 30 empty lines.
        listfiles::writeLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst")), boxFileLines({"QC1"}));
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            board.cmdRemoveSite_Click();
            board.lstDSBoxes_Click(0);
            QTRY_COMPARE(r.rebuilds, 5);
        }
        QCOMPARE(listfiles::readLines(data.filePath(QStringLiteral("DigiSitesBoxes.lst"))), QStringList(30, QString()));

        // A board closed before its rebuild ran is not rebuilt: the page it
        // would bring back is gone.
        const qsizetype boxes = r.boxes.size();
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            board.cmdAddSite_Click();
            board.lstDigiSites_Click(0);
            QCOMPARE(r.boxes.size(), boxes + 1);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(r.rebuilds, 5);
    }

    void usersBoxAndScale()
    {
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        st.LangText = QStringList(179, QString());
        st.LangText[6] = QStringLiteral("Add site");
        st.settings.GuiScale = 2.0f;
        Recorder r;
        for (int i = 0; i < 7; ++i)
            r.users << QStringLiteral("QU%1").arg(i);
        for (int i = 0; i < 50; ++i)
            r.sites << QStringLiteral("QS%1").arg(i);
        QWidget pane;
        DSBoard board(st, r.host(st), &pane);
        board.Form_Load();
        QCOMPARE(board.size(), QSize(1370, 1120));
        QCOMPARE(board.cmdAddSite()->font().pointSizeF(), 20.0);
        QCOMPARE(board.cmdAddSite()->geometry(), board.tiles().toPixels(topRow().addSite));
        QCOMPARE(board.tiles().tile(25).frame->geometry().left(), qRound(4 * 1370 / 687.0));
        board.ckUsers()->setChecked(true);
        board.ckUsers_Click();
        QCOMPARE(board.cmdAddSite()->text(), QStringLiteral("Add site (7)"));
        QVERIFY(st.settings.DigiSitesUsersList);
        board.ckUsers()->setChecked(false);
        board.ckUsers_Click();
        QCOMPARE(board.cmdAddSite()->text(), QStringLiteral("Add site (50)"));
        QVERIFY(!st.settings.DigiSitesUsersList);
    }

    void oneSiteLastThirty()
    {
        for (int n = 1; n <= 30; ++n) {
            QByteArray bytes = jpeg(160, 120, QColor::fromHsv(n * 11, 200, 200)) + kTrailer;
            if (n == 3)
                bytes = jpeg(160, 120, Qt::red) + "comment 404 here" + kTrailer;  // "404" after the first 100 bytes
            if (n == 5)
                bytes = "<html>404 Not Found</html>" + QByteArray(2000, ' ');
            if (n == 7)
                bytes = QByteArray(1200, 'j');
            if (n == 9)
                continue;
            srv.writeFile(QStringLiteral("sites/image1/QA1AB/image%1").arg(n), bytes);
        }
        srv.writeFile(QStringLiteral("sites/B/QB1AB/image5"), jpeg(160, 120, Qt::green));
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        Recorder r;
        r.sites = {QStringLiteral("QA1ABC") + kGap + QStringLiteral("http://127.0.0.1:1/none/image1"),
                   QStringLiteral("qa1ab") + kGap + srv.webBase() + QStringLiteral("sites/image1/QA1AB/image1"),
                   QStringLiteral("QB1AB") + kGap + srv.webBase() + QStringLiteral("sites/B/QB1AB/image1")};
        QWidget pane;
        pane.resize(685, 560);
        pane.show();
        DSLast30 board(st, r.host(st), &pane);

        // An unlisted site: 30 empty frames, nothing asked.
        int before = logLines();
        board.Start(QStringLiteral("QZ9ZZ"));
        QCOMPARE(board.SiteRow(), -1);
        QCOMPARE(board.tiles().tile(30).caption->text(), QStringLiteral("image30"));
        QVERIFY(board.downloader().PendingKeys().isEmpty());
        QCOMPARE(requests(before).size(), 0);

        // The first row that begins with the name wins (QA1ABC's here).
        board.Start(QStringLiteral("QA1AB"));
        QCOMPARE(board.SiteRow(), 0);
        settle(board.downloader(), board.tiles());
        // A lower-case row is found too.
        before = logLines();
        r.sites.removeFirst();
        board.Start(QStringLiteral("QA1AB"));
        QCOMPARE(board.SiteRow(), 0);
        settle(board.downloader(), board.tiles());
        const QStringList asked = requests(before);
        QCOMPARE(asked.size(), 30);
        static const QRegularExpression re(QStringLiteral("^/sites/image1/QA1AB/image(\\d+)\\?d=\\d{14}$"));
        QSet<int> numbers;
        for (const QString &a : asked) {
            const auto m = re.match(a);
            QVERIFY2(m.hasMatch(), qPrintable(a));
            numbers << m.captured(1).toInt();
        }
        QCOMPARE(numbers.size(), 30);
        // Layout of the one-site board.
        QCOMPARE(board.tiles().tile(24).frame->geometry(), board.tiles().toPixels(QRectF(570, 300, 112, 84)));
        QCOMPARE(board.tiles().tile(25).frame->geometry(), board.tiles().toPixels(QRectF(4, 400, 112, 84)));
        // "404" past the first 100 bytes is a picture; an error page is not.
        QVERIFY(board.tiles().tile(3).frameTag.isEmpty());
        QVERIFY(board.tiles().tile(3).image->hasPicture());
        QCOMPARE(board.tiles().tile(5).frameTag, QStringLiteral("404"));
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("Last30DS/image5"))));
        // 1200 bytes: the tile stays empty and no file is written.
        QVERIFY(!QFile::exists(data.filePath(QStringLiteral("Last30DS/image7"))));
        QVERIFY(board.tiles().tile(7).frameTag.isEmpty());
        QVERIFY(!board.tiles().tile(7).image->isVisible());
        QCOMPARE(board.tiles().tile(9).frameTag, QStringLiteral("404"));
        // Presses on a "404" tile do nothing at all.
        board.imgDS30_MouseDown(1, Qt::RightButton);
        QCOMPARE(board.SelectedTile(), 1);
        board.imgDS30_MouseDown(5, Qt::LeftButton);
        QCOMPARE(board.SelectedTile(), 1);
        QCOMPARE(r.menus, QStringList{"10/0"});
        // Save copies the selected tile's file under its trailer summary.
        r.saveAnswer = data.filePath(QStringLiteral("one.jpg"));
        board.mnuSaveDSlast30();
        QCOMPARE(r.dialogs.last(), QStringLiteral("  de QQ9QQ  TVO  07_25_2024  3_45 pm.jpg"));
        QCOMPARE(QFileInfo(r.saveAnswer).size(), QFileInfo(data.filePath(QStringLiteral("Last30DS/image1"))).size());

        // Site B after site A: tile 5's old mark no longer blocks its picture.
        // A picture that does not arrive leaves the file site A stored.
        const qint64 stored = QFileInfo(data.filePath(QStringLiteral("Last30DS/image1"))).size();
        board.Start(QStringLiteral("QB1AB"));
        settle(board.downloader(), board.tiles());
        QVERIFY(board.tiles().tile(5).frameTag.isEmpty());
        QCOMPARE(board.tiles().tile(1).frameTag, QStringLiteral("404"));
        QCOMPARE(QFileInfo(data.filePath(QStringLiteral("Last30DS/image1"))).size(), stored);
        board.imgDS30_MouseDown(5, Qt::LeftButton);
        QCOMPARE(r.viewers.last(), data.filePath(QStringLiteral("Last30DS/image5")));
    }

    // A slow site: the board reads a few tiles at a time, in board order,
    // so the first tile shows while the last has not even been asked for.
    void slowSiteFillsTheBoardInOrder()
    {
        TestServers slow;
        slow.setWebSlow(10);   // KiB a second, each answer
        TALVO_START_SERVERS(slow);
        Recorder r;
        thirtySites(slow, r, 8000);
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        QWidget pane;
        pane.resize(685, 560);
        DSBoard board(st, r.host(st), &pane);
        const KeyedDownloader &dl = board.downloader();

        // Looked at on every pass of the event loop while the board fills.
        int most = 0;
        QStringList started;
        QStringList arrivedWhenFirstShown, pendingWhenFirstShown;
        bool firstShown = false;
        QTimer look;
        look.setInterval(0);
        connect(&look, &QTimer::timeout, this, [&] {
            const QStringList running = dl.RunningKeys();
            most = qMax(most, int(running.size()));
            for (const QString &key : running)
                if (!started.contains(key))
                    started << key;
            if (!firstShown && board.tiles().tile(1).image->hasPicture()) {
                firstShown = true;
                arrivedWhenFirstShown = slow.webArrivals();
                pendingWhenFirstShown = dl.PendingKeys();
            }
        });
        look.start();
        board.Form_Load();
        pane.show();
        QTRY_VERIFY_WITH_TIMEOUT(dl.PendingKeys().isEmpty(), 120000);
        decoded(board.tiles());
        look.stop();

        QCOMPARE(most, kBoardReadsAtOnce);
        QStringList order;
        for (int k = 1; k <= kTiles; ++k)
            order << QString::number(k);
        QCOMPARE(started, order);
        QVERIFY(firstShown);
        const QString last = QStringLiteral("/S30/image1");
        QVERIFY2(!arrivedWhenFirstShown.join(u' ').contains(last), qPrintable(arrivedWhenFirstShown.join(u' ')));
        QVERIFY(pendingWhenFirstShown.contains(QStringLiteral("30")));
        // The server saw them in board order: a tile's read never came
        // after the read of a tile a full turn of reads behind it.
        const QStringList arrived = slow.webArrivals();
        QCOMPARE(arrived.size(), kTiles);
        const auto at = [&](int k) {
            const QString path = QStringLiteral("/S%1/image1?").arg(k, 2, 10, QLatin1Char('0'));
            for (int i = 0; i < arrived.size(); ++i)
                if (arrived[i].startsWith(path))
                    return i;
            return -1;
        };
        for (int k = 1; k + kBoardReadsAtOnce <= kTiles; ++k)
            QVERIFY2(at(k) >= 0 && at(k) < at(k + kBoardReadsAtOnce), qPrintable(arrived.join(u' ')));
        for (int k = 1; k <= kTiles; ++k)
            QVERIFY2(board.tiles().tile(k).image->hasPicture(), qPrintable(QString::number(k)));
    }

    // Four sites at the head of the board that send their pictures a few
    // bytes a second (ended by the low-speed guard in the end) or slowly but
    // steadily (never ended): the 26 other tiles are shown while the four
    // still run, and every tile was asked for in board order.
    void slowSitesNeverHoldTheBoard_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("seconds");
        QTest::addRow("2.5 bytes a second") << 5 << 2;
        QTest::addRow("300 bytes a second") << 300 << 1;
    }
    void slowSitesNeverHoldTheBoard()
    {
        QFETCH(int, bytes);
        QFETCH(int, seconds);
        TestServers servers;
        servers.setWebTrickle(true);
        TALVO_START_SERVERS(servers);
        Recorder r;
        thirtySites(servers, r, 2000);
        const int slowSites = 4;
        for (int k = 1; k <= slowSites; ++k)
            r.sites[k - 1] = r.boxes[k - 1] + kGap + QStringLiteral("Op") + kGap
                             + servers.trickleAddress(bytes, seconds, r.boxes[k - 1] + QStringLiteral("/image1"));
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        QWidget pane;
        pane.resize(685, 560);
        DSBoard board(st, r.host(st), &pane);
        const KeyedDownloader &dl = board.downloader();
        board.Form_Load();
        pane.show();

        const auto healthyShown = [&] {
            int shown = 0;
            for (int k = slowSites + 1; k <= kTiles; ++k)
                shown += board.tiles().tile(k).image->hasPicture() ? 1 : 0;
            return shown;
        };
        QTRY_COMPARE_WITH_TIMEOUT(healthyShown(), kTiles - slowSites, 60000);
        // The slow reads still run: none was ended to make room for the
        // others. A read slower than the low-speed guard takes is ended by
        // the guard after its time, however busy the machine: only the
        // faster row holds it to running (and there the healthy tiles could
        // never be shown if the slow reads held them).
        if (bytes / seconds >= 100)
            for (int k = 1; k <= slowSites; ++k)
                QVERIFY2(dl.isPending(QString::number(k)), qPrintable(dl.PendingKeys().join(u' ')));
        const QStringList arrived = servers.webArrivals();
        const auto at = [&](int k) {
            const QString path = QStringLiteral("/S%1/image1?").arg(k, 2, 10, QLatin1Char('0'));
            for (int i = 0; i < arrived.size(); ++i)
                if (arrived[i].contains(path))
                    return i;
            return -1;
        };
        for (int k = 1; k + kBoardReadsAtOnce <= kTiles; ++k)
            QVERIFY2(at(k) >= 0 && at(k) < at(k + kBoardReadsAtOnce), qPrintable(arrived.join(u' ')));
    }

    // Going away with reads waiting: none of them is ever asked for.
    void waitingReadsGoWithTheBoard()
    {
        TestServers slow;
        slow.setWebSlow(10);
        TALVO_START_SERVERS(slow);
        Recorder r;
        thirtySites(slow, r, 20000);
        QTemporaryDir data;
        AppState st;
        st.DataFolder = data.path();
        QWidget pane;
        {
            DSBoard board(st, r.host(st), &pane);
            board.Form_Load();
            QCOMPARE(board.downloader().PendingKeys().size(), kTiles);
            QTRY_COMPARE_WITH_TIMEOUT(slow.webArrivals().size(), kBoardReadsAtOnce, 20000);
        }
        // The running reads were cancelled, the waiting ones never start.
        QTest::qWait(1000);
        QCOMPARE(slow.webArrivals().size(), kBoardReadsAtOnce);
    }
};

QTEST_MAIN(TestDSBoard)
#include "test_dsboard.moc"
