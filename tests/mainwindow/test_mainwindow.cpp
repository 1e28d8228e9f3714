// The main window offscreen: layout at several scales and sides, the tab
// strip, page switching and the settings menu.
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/statuspanel.h"
#include "mainwindow/tabstrip.h"
#include "modem/air.h"
#include "modem/modem.h"
#include "services/appstate.h"
#include "widgets/anipicture.h"
#include "widgets/popupmenu.h"
#include "widgets/unicontrols.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Records the calls the window makes through the subsystems' ports.
struct RecordingPorts : LinkPort, PanesPort, SettingsPort, GalleryPort, DigiSitesPort, VideoPort {
    QStringList calls;
    void closeVideoPlayer() override { calls << "closeVideoPlayer"; }
    void closeRx30() override { calls << "closeRx30"; }
    void closeTx30() override { calls << "closeTx30"; }
    void closeDS() override { calls << "closeDS"; }
    void closeRxSmall() override { calls << "closeRxSmall"; }
    void showRx30(QWidget *) override { calls << "showRx30"; }
    void ListOnAir() override { calls << "ListOnAir"; }
    void showTx30(QWidget *) override { calls << "showTx30"; }
    void showDS(QWidget *) override { calls << "showDS"; }
    void cmdCQs_Click(int i) override { calls << QStringLiteral("cmdCQs_Click %1").arg(i); }
    void startVideo(const QString &, int) override { calls << "startVideo"; }
    void showSetup() override { calls << "showSetup"; }
    void ShowBlockList() override { calls << "ShowBlockList"; }
    void showLog() override { calls << "showLog"; }
    void showCredits() override { calls << "showCredits"; }

    Ports ports()
    {
        Ports p;
        p.link = this;
        p.panes = this;
        p.settings = this;
        p.gallery = this;
        p.digiSites = this;
        p.video = this;
        return p;
    }
};

// A page window that shows only a label in the pane it is given, plugged in
// the way a new subsystem plugs in: through its port, nothing else.
class LabelPage : public GalleryPort {
public:
    QPointer<QLabel> label;
    void showRx30(QWidget *pane) override
    {
        label = new QLabel(QStringLiteral("a page of its own"), pane);
        label->show();
    }
    void closeRx30() override { delete label.data(); }
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The received still is painted from a copy made to the label's own
    // size, off the window's thread; the label never scales it at a paint
    // (a 1600 x 1200 still smoothed into the pane at every paint held the
    // window). A later picture replaces a copy still being made.
    void rxStillPaintedAtItsPlace()
    {
        QWidget host;
        host.resize(700, 540);
        RxPane pane(&host);
        pane.setGeometry(host.rect());
        host.show();
        QImage big(1600, 1200, QImage::Format_RGB32);
        big.fill(Qt::red);
        QImage small(800, 600, QImage::Format_RGB32);
        small.fill(Qt::blue);
        pane.showPicture(big, QRectF(0, 0, 685, 514));
        pane.showPicture(small, QRectF(0, 0, 685, 514));
        QLabel *label = pane.picture();
        QVERIFY(!label->hasScaledContents());
        const QSize place = label->size() * label->devicePixelRatioF();
        QVERIFY(place.width() > 600 && place.width() < 800);
        QTRY_VERIFY(!label->pixmap().isNull());
        QCOMPARE(label->pixmap().size(), place);
        QCOMPARE(label->pixmap().toImage().pixelColor(10, 10), QColor(Qt::blue));
        QCOMPARE(pane.lastPicture().size(), QSize(800, 600));
    }

    void layoutAtScales_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("listFont");
        for (float s : {1.0f, 1.5f, 2.0f})
            for (const char *side : {"Left", "Right", "left", ""})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(double(s)).arg(QLatin1String(side))))
                    << s << QString::fromLatin1(side) << (s == 1.0f ? 11 : s == 1.5f ? 17 : 26);
    }
    void layoutAtScales()
    {
        QFETCH(float, scale);
        QFETCH(QString, side);
        QFETCH(int, listFont);
        AppState state;
        state.settings.GuiScale = scale;
        state.settings.PanelSide = side;
        state.settings.BackgroundColor = 0xC0C0C0;
        MainWindow w(state);
        w.FormLayout();
        const int W = qRound(995 * scale), H = qRound(600 * scale);
        QCOMPARE(w.size(), QSize(W, H));
        QCOMPARE(w.LayoutWidth, W);
        const bool left = side == QLatin1String("Left");
        QCOMPARE(w.panes().rxFrame->x(), qRound((left ? 0.008 : 0.716) * W));
        QCOMPARE(w.picPics->x(), qRound((left ? 0.289 : 0.008) * W));
        QCOMPARE(w.panes().txFrame->geometry(), QRect(w.panes().rxFrame->x(), qRound(0.315 * H), qRound(0.273 * W), qRound(0.285 * H)));
        QCOMPARE(w.picPics->size(), QSize(qRound(0.699 * W), qRound(0.976 * H)));
        QCOMPARE(w.cmdLeft->isVisibleTo(&w), !left);
        QCOMPARE(w.cmdRight->isVisibleTo(&w), left);
        QCOMPARE(w.panes().onAirFrame->lstOnAir->font().pointSize(), listFont);
        QCOMPARE(w.panes().onAirFrame->lstRxOk->font().pointSize(), listFont);
        // frame contents: twips times the scale (transmit button 1915 x 390 twips)
        QCOMPARE(w.panes().txFrame->transmitButton.holder->geometry(),
                 QRect(qRound(90 * scale / 15), qRound(1110 * scale / 15), qRound(1915 * scale / 15),
                       qRound(390 * scale / 15)));
        QCOMPARE(w.panes().txFrame->transmitButton.cmd->geometry(), QRect(QPoint(0, 0), w.panes().txFrame->transmitButton.holder->size()));
        QCOMPARE(w.panes().txFrame->lblIDon->width(), qRound((195 * scale - 60) / 15));
        QCOMPARE(w.panes().onAirFrame->lstRxOk->height(), w.panes().onAirFrame->lstOnAir->height());
        // picture area: 685 x 560 units; the panes start at 23 units
        QCOMPARE(w.panes().rx->y(), qRound(23 * w.picPics->height() / 560.0));
        QCOMPARE(w.panes().rx->width(), w.picPics->width());
        QVERIFY(w.panes().rx->isVisibleTo(&w));
        QVERIFY(!w.panes().tx->isVisibleTo(&w));
        // status panel centred over the picture area
        QCOMPARE(w.panes().status->size(), QSize(qRound(250 * scale), qRound(45 * scale)));
        QVERIFY(qAbs(w.panes().status->geometry().center().x() - w.picPics->geometry().center().x()) <= 1);
        // its bar on the panel's own 106 x 45 scale: 100 of 106 units wide
        QVERIFY2(qAbs(w.panes().status->lblUpProg->width() - 100 * w.panes().status->width() / 106.0) <= 1,
                 qPrintable(QString::number(w.panes().status->lblUpProg->width())));
        // the grey line between "de" and the caption, from (110, 530) to (110, 560)
        QVERIFY(w.linCaption->isVisibleTo(&w));
        QCOMPARE(w.linCaption->x(), qRound(110 * w.picPics->width() / 685.0));
        QCOMPARE(w.linCaption->geometry().bottom() + 1, qRound(560 * w.picPics->height() / 560.0));
        QCOMPARE(w.linCaption->palette().color(QPalette::Window), QColor(100, 100, 100));

        // The swap handlers move only horizontal places.
        const int frTop = w.panes().rxFrame->y(), picTop = w.picPics->y();
        w.cmdRight_Click();
        QCOMPARE(w.panes().rxFrame->x(), qRound(0.718 * W));
        QCOMPARE(w.picPics->x(), qRound(0.008 * W));
        QCOMPARE(state.settings.PanelSide, QStringLiteral("Right"));
        w.cmdLeft_Click();
        QCOMPARE(w.panes().rxFrame->x(), qRound(0.008 * W));
        QCOMPARE(w.picPics->x(), qRound(0.29 * W));
        QCOMPARE(w.cmdRight->x(), qRound(0.24 * W));
        QCOMPARE(state.settings.PanelSide, QStringLiteral("Left"));
        QCOMPARE(w.panes().rxFrame->y(), frTop);
        QCOMPARE(w.picPics->y(), picTop);
        QCOMPARE(w.panes().block->geometry(),
                 QRect(w.panes().rxFrame->x(), w.settingsButton.holder->geometry().bottom() + 1, w.panes().rxFrame->width(),
                       w.panes().rxFrame->y() + w.panes().rxFrame->height()));
        // A following layout places the column from PanelSide again.
        w.FormLayout();
        QCOMPARE(w.picPics->x(), qRound(0.289 * W));
    }

    void listFontOffTable()
    {
        AppState state;
        state.settings.GuiScale = 1.5f;
        MainWindow w(state);
        w.FormLayout();
        state.settings.GuiScale = 1.25f;
        w.FormLayout();
        QCOMPARE(w.panes().onAirFrame->lstOnAir->font().pointSize(), 17);
        QCOMPARE(w.width(), qRound(995 * 1.25));
    }

    void tabTables()
    {
        using namespace tabstrip;
        Tabs t = initialTabs();
        moveTabs(t, QStringLiteral("English"), 1.0f, 3, {});
        QCOMPARE(t[2].left, 100.0);
        QCOMPARE(t[2].left + t[2].width, 160.0);
        QCOMPARE(t[2].shapeTop, 0.0);
        QCOMPARE(t[2].shapeHeight, 40.0);
        QCOMPARE(t[2].fill, QColor(0, 0, 255));
        QCOMPARE(t[2].text, QColor(Qt::white));
        for (int i : {0, 1, 3, 4, 5, 6}) {
            QCOMPARE(t[i].shapeTop, 2.0);
            QCOMPARE(t[i].shapeHeight, 35.0);
            QCOMPARE(t[i].fill, QColor(Qt::white));
            QCOMPARE(t[i].text, QColor(Qt::black));
        }
        for (const Tab &tab : t) {
            QCOMPARE(tab.labelTop, 5.0);
            QCOMPARE(tab.fontPoints, 10.0);
        }
        moveTabs(t, QStringLiteral("English"), 2.0f, 5, {});
        QCOMPARE(t[2].shapeTop, 4.0);   // the tab chosen before goes back down
        QCOMPARE(t[2].fill, QColor(Qt::white));
        QCOMPARE(t[0].labelTop, 10.0);
        QCOMPARE(t[0].fontPoints, 20.0);
        QCOMPARE(t[4].shapeHeight, 40.0);
        QCOMPARE(t[4].left, 225.0);

        moveTabs(t, QStringLiteral("Russian"), 1.0f, 1, {});
        QCOMPARE(t[6].left, 550.0);
        QCOMPARE(t[6].left + t[6].width, 690.0);

        // No table: side by side from 0, inside the strip, the old raised tab lowered.
        moveTabs(t, QStringLiteral("English"), 1.0f, 7, {});
        moveTabs(t, QStringLiteral("Spanish"), 1.0f, 2, [](int i) { return 60.0 + 20 * i; });
        QCOMPARE(t[0].left, 0.0);
        for (int i = 1; i < kTabs; ++i)
            QCOMPARE(t[i].left, t[i - 1].left + t[i - 1].width);
        QVERIFY(t[6].left + t[6].width <= kStripUnits + 1e-9);
        QCOMPARE(t[6].shapeTop, 2.0);
        QCOMPARE(t[1].shapeTop, 0.0);
        // An index outside 1..7 leaves every tab unchosen.
        moveTabs(t, QStringLiteral("English"), 1.0f, 8, {});
        for (const Tab &tab : t)
            QCOMPARE(tab.fill, QColor(Qt::white));
    }

    void tabStripWidget()
    {
        AppState state;
        state.settings.LanguageName = QStringLiteral("English");
        MainWindow w(state);
        w.FormLayout();
        w.MoveTabs(3);
        const double k = w.picTabstrip->width() / 685.0;
        QLabel *l3 = w.picTabstrip->lblTab[2];
        QCOMPARE(l3->x(), qRound(100 * k));
        QCOMPARE(l3->x() + l3->width(), qRound(160 * k));
        QCOMPARE(l3->palette().color(QPalette::WindowText), QColor(Qt::white));
        QSignalSpy clicked(w.picTabstrip, &TabStrip::tabClicked);
        QTest::mouseClick(w.picTabstrip->lblTab[5], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), 6);
    }

    void pageSwitching()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        RecordingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        w.FormLayout();

        w.lblTab_Click(5);
        QCOMPARE(state.CurrentTab, 5);
        QVERIFY(w.picLastRx->isVisibleTo(&w));
        QVERIFY(!w.panes().rx->isVisibleTo(&w));
        QCOMPARE(rec.calls, (QStringList{"closeVideoPlayer", "closeRx30", "closeTx30", "closeDS", "showRx30"}));
        rec.calls.clear();
        w.lblTab_Click(5); // the page on show is rebuilt
        QCOMPARE(rec.calls.last(), QStringLiteral("showRx30"));
        QVERIFY(rec.calls.contains(QStringLiteral("closeRx30")));

        rec.calls.clear();
        w.lblTab_Click(1);
        QVERIFY(rec.calls.contains(QStringLiteral("closeRxSmall")));
        QVERIFY(w.panes().rx->senderLabel()->isVisibleTo(&w));

        state.settings.TxTextFont = QStringLiteral("Arial_20_True_False");
        state.settings.UseSenderFont = true;
        w.lblTab_Click(4);
        QVERIFY(w.panes().text->isVisibleTo(&w));
        QCOMPARE(w.panes().text->txtTxText->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w.panes().text->txtTxText->font().pointSize(), 20);
        QVERIFY(w.panes().text->optFont[0]->isChecked());
        state.settings.TxTextFont = QStringLiteral("Courier New_15");
        w.lblTab_Click(4);
        QCOMPARE(w.panes().text->txtTxText->font().pointSize(), 15);
        QVERIFY(w.panes().text->txtTxText->font().bold()); // a missing part leaves it as it was
        // A layout while the text page is up shows RX and leaves the text pane.
        w.FormLayout();
        QVERIFY(w.panes().rx->isVisibleTo(&w));
        QVERIFY(w.panes().text->isVisibleTo(&w));

        rec.calls.clear();
        w.lblTab_Click(3);
        w.lblTab_Click(3);
        QCOMPARE(w.panes().cq73->imgCQ73.size(), 17);
        QCOMPARE(w.panes().cq73->picCQ73->findChildren<QFrame *>(Qt::FindDirectChildrenOnly).size() >= 16, true);
        QCOMPARE(rec.calls.count(QStringLiteral("cmdCQs_Click 0")), 2);
        state.setCqMode(false);
        w.lblTab_Click(3);
        QCOMPARE(rec.calls.last(), QStringLiteral("cmdCQs_Click 1"));

        // A GIF to send shows the animated control, no player.
        const QString gif = dir.filePath(QStringLiteral("a.gif"));
        QFile f(gif);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("GIF89a\x01\x00\x01\x00");
        f.close();
        state.setTxItemPath(gif);
        rec.calls.clear();
        w.lblTab_Click(2);
        QVERIFY(w.panes().tx->animation()->isVisibleTo(&w));
        QVERIFY(!w.panes().tx->picture()->isVisibleTo(&w));
        QVERIFY(!rec.calls.contains(QStringLiteral("startVideo")));

        for (int bad : {0, 8}) {
            w.lblTab_Click(bad);
            QCOMPARE(state.CurrentTab, bad);
            for (QWidget *p : std::initializer_list<QWidget *>{w.panes().rx, w.panes().tx, w.panes().cq73, w.panes().text,
                                                               w.picLastRx, w.picLastTx, w.picDS})
                QVERIFY(!p->isVisibleTo(&w));
        }
    }

    // A new page window plugs in through its port alone: it appears on its
    // tab and closes when another tab is chosen.
    // The caption strip ("de CALL", the item line and the divider) shows on
    // the Rx and Tx pages only, even when a caption arrives meanwhile.
    void captionStripOnRxAndTxPagesOnly()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        RecordingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        w.FormLayout();
        w.show();
        RxPane *rx = w.panes().rx;
        TxPane *tx = w.panes().tx;
        rx->setCaptions(QStringLiteral("de QQ9QQ"), QStringLiteral("  S/N 12 dB"));
        auto strip = [&] {
            QStringList on;
            for (QWidget *c : {static_cast<QWidget *>(rx->senderLabel()), static_cast<QWidget *>(rx->captionLabel()),
                               static_cast<QWidget *>(tx->senderLabel()), static_cast<QWidget *>(tx->captionLabel()),
                               w.linCaption})
                if (c->isVisibleTo(&w))
                    on << c->objectName();
            return on;
        };
        w.lblTab_Click(1);
        QCOMPARE(strip(), (QStringList{"lblRxDe", "lblRxName", "linCaption"}));
        for (int page : {3, 4, 5, 6}) {
            w.lblTab_Click(page);
            QVERIFY2(strip().isEmpty(), qPrintable(QString::number(page)));
        }
        // A reception or an edit announces its captions while the CQ/73
        // page is up: they wait for their page.
        w.lblTab_Click(3);
        rx->showSenderLine();
        tx->showCaptions(true);
        QVERIFY(strip().isEmpty());
        w.lblTab_Click(2);
        QCOMPARE(strip(), (QStringList{"lblTxDe", "lblTxName", "linCaption"}));
    }

    void pagePluggedInThroughItsPort()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        MainWindow w(state);
        LabelPage page;
        w.ports().gallery = &page;
        w.FormLayout();
        w.show();
        w.lblTab_Click(5);
        QVERIFY(page.label);
        QCOMPARE(page.label->parentWidget(), w.picLastRx);
        QVERIFY(page.label->isVisible());
        w.lblTab_Click(1);
        QVERIFY(!page.label);
        QVERIFY(!w.picLastRx->isVisible());
        // Back on its tab, it is built afresh.
        w.lblTab_Click(5);
        QVERIFY(page.label && page.label->isVisible());
    }

    // The mode label and the modem follow the current frequency, whether or
    // not it is in the frequency list.
    void modeFollowsTheFrequency_data()
    {
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("mode");
        QTest::newRow("2 m, no list") << "145.500" << QStringList() << "FSK-W";
        QTest::newRow("20 m, not in the list") << "14.230" << QStringList{"145.500"} << "GMSK";
        QTest::newRow("2 m, in the list") << "144.8" << QStringList{"7.050", "144.800"} << "FSK-W";
    }
    void modeFollowsTheFrequency()
    {
        QFETCH(QString, frequency);
        QFETCH(QStringList, list);
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QStringList cfg(17);
        cfg[16] = frequency;
        QVERIFY(listfiles::writeLines(dir.filePath(QStringLiteral("Talvo.cfg")), cfg));
        QVERIFY(listfiles::writeLines(dir.filePath(QStringLiteral("Frequencies.txt")), list));
        AppState state;
        state.DataFolder = dir.path();
        Modem modem(ModemAir::create());
        modem.setMode(mode == QLatin1String("GMSK") ? QStringLiteral("FSK-W") : QStringLiteral("GMSK"));
        MainWindow w(state, &modem);
        w.speechAllowed = false;
        w.quitOnUnload = false;
        w.timedBoxMs = 0;
        w.signOffMs = 0;
        w.Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(!w.startingUp(), 60000);
        QCOMPARE(state.modemMode(), mode);
        QCOMPARE(w.panes().rxFrame->lblMode->text(), QStringLiteral("Mode ") + mode);
        QCOMPARE(modem.Mode(), mode);
        // A later change reaches both from the one value.
        const QString other = mode == QLatin1String("GMSK") ? QStringLiteral("FSK-W") : QStringLiteral("GMSK");
        state.setModemMode(other);
        QCOMPARE(w.panes().rxFrame->lblMode->text(), QStringLiteral("Mode ") + other);
        QCOMPARE(modem.Mode(), other);
        w.close();
        QTRY_VERIFY_WITH_TIMEOUT(w.shutDownDone(), 60000);
    }

    void settingsMenu()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        RecordingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        QStringList opened;
        w.openDocument = [&](const QString &p) { opened << p; return true; };
        state.settings.LanguageName = QStringLiteral("German");
        for (int i = 0; i <= 5; ++i)
            w.MnuSettingsClick(i);
        QCOMPARE(rec.calls, (QStringList{"showSetup", "ShowBlockList", "showLog", "showCredits"}));
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].endsWith(QStringLiteral("Help/Help German.txt")));
        // Only the eight known names make a path; anything else opens English.
        state.settings.LanguageName = QStringLiteral("../../etc/passwd");
        w.MnuSettingsClick(3);
        QVERIFY(opened[1].endsWith(QStringLiteral("Help/Help English.txt")));
    }

    void messageMenuHover()
    {
        AppState state;
        MainWindow w(state);
        for (int i = 1; i < 4; ++i)
            w.panes().text->lblMenu.append(new UniLabel(QStringLiteral("row"), w.panes().text->picMenu));
        w.panes().text->lblMenu_MouseEnter(1);
        w.panes().text->lblMenu_MouseEnter(2);
        int lit = 0;
        for (UniLabel *row : w.panes().text->lblMenu)
            lit += row->palette().color(QPalette::Window) == QColor(0, 120, 215);
        QCOMPARE(lit, 1);
        QCOMPARE(w.panes().text->lblMenu[2]->palette().color(QPalette::Window), QColor(0, 120, 215));
        QCOMPARE(w.panes().text->lblMenu[1]->palette().color(QPalette::Window), QColor(255, 255, 225));
    }

    void mouseMovesClosePopups()
    {
        AppState state;
        state.settings.PanelSide = QStringLiteral("Left"); // the menu opens inside the screen
        MainWindow w(state);
        w.FormLayout();
        w.move(0, 0);
        w.show();
        w.popupMenus()->setOpenPause(0);
        auto move = [](QWidget *target) {
            QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        };
        // over the transmit frame: menus close, a tooltip stays
        w.cmdSettings_Click();
        QVERIFY(w.popupMenus()->menu());
        w.tooltip()->Tip(&w, QStringLiteral("CW ID enabled"), 100, 100, true);
        move(w.panes().txFrame);
        QVERIFY(!w.popupMenus()->menu());
        QVERIFY(w.tooltip()->isVisible());
        // over the on-air label: the tooltip closes, a menu stays
        w.cmdSettings_Click();
        move(w.panes().onAirFrame->lblOnAir);
        QVERIFY(!w.tooltip()->isVisible());
        QVERIFY(w.popupMenus()->menu());
        // over the on-air frame: both close
        w.tooltip()->Tip(&w, QStringLiteral("x"), 100, 100, true);
        move(w.panes().onAirFrame);
        QVERIFY(!w.popupMenus()->menu());
        QVERIFY(!w.tooltip()->isVisible());
        // the settings menu opens under its button
        w.cmdSettings_Click();
        const QRect b = w.settingsButton.holder->geometry();
        QCOMPARE(w.popupMenus()->menu()->MenuId(), 1);
        QCOMPARE(w.popupMenus()->menu()->pos(), w.mapToGlobal(QPoint(b.left(), b.top() + b.height())));
    }

    // A window that must be finished first (the settings, an editor) keeps
    // the main window open, with its reason told; cleared, closing works.
    void closeBlocked()
    {
        QTemporaryDir dir;
        AppState state;
        state.DataFolder = dir.path();
        MainWindow w(state);
        w.quitOnUnload = false;
        w.speechAllowed = false;
        w.signOffMs = 0;
        QStringList told;
        state.showInfoBox = [&](const QString &p) { told << p; };
        w.FormLayout();
        w.show();
        w.setCloseBlocked(true, QStringLiteral("Close the settings first."));
        QVERIFY(!w.close());
        QVERIFY(!w.unloaded() && w.isVisible());
        QCOMPARE(told, QStringList{QStringLiteral("Close the settings first.")});
        w.setCloseBlocked(false);
        // The sign-off is a flow: the window goes when it has ended.
        w.close();
        QVERIFY(w.unloaded());
        QTRY_VERIFY_WITH_TIMEOUT(w.shutDownDone() && !w.isVisible(), 60000);
    }

    void timers()
    {
        AppState state;
        RecordingPorts rec;
        MainWindow w(state, nullptr, rec.ports());
        w.FormLayout();
        // only the 60-second timer runs from the start
        QVERIFY(w.Timer4->isActive());
        QCOMPARE(w.Timer4->interval(), 60000);
        QVERIFY(!w.panes().status->Timer2->isActive());
        // every tenth tick refreshes the on-air list
        w.Timer4->setInterval(1);
        QTRY_COMPARE(rec.calls.count(QStringLiteral("ListOnAir")), 2);
        w.Timer4->stop();
        QVERIFY(w.timer4Ticks < 10);
        // the status timer hides the panel and makes its label green again
        w.showStatus(QStringLiteral("  busy  "), 14);
        w.panes().status->lblMsg->setStyleSheet(QString());
        QPalette p = w.panes().status->lblMsg->palette();
        p.setColor(QPalette::Window, Qt::red);
        w.panes().status->lblMsg->setPalette(p);
        w.panes().status->Timer2->setInterval(1);
        w.panes().status->Timer2->start();
        QTRY_VERIFY(!w.panes().status->isVisibleTo(&w));
        QVERIFY(!w.panes().status->Timer2->isActive());
        QCOMPARE(w.panes().status->lblMsg->palette().color(QPalette::Window), QColor(0, 255, 0));

        // A red notice left without the timer (a failure to store) stays
        // until the operator clicks it; a click on a green one, an operation
        // at work, leaves it up.
        StatusPanel *panel = w.panes().status;
        w.show();
        panel->showNotice(QStringLiteral("  not stored  "), 14, true);
        QTest::qWait(50);
        QVERIFY(panel->isVisible() && !panel->Timer2->isActive());
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
        QVERIFY(!panel->isVisible());
        panel->showNotice(QStringLiteral("  busy  "), 14, false);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
        QVERIFY(panel->isVisible());
        panel->hideStatus();
    }

    void greetingTexts()
    {
        QCOMPARE(MainWindow::greetingItem(11), 15);
        QCOMPARE(MainWindow::greetingItem(12), 16);
        QCOMPARE(MainWindow::greetingItem(17), 16);
        QCOMPARE(MainWindow::greetingItem(18), 17);
        QCOMPARE(MainWindow::firstName(QStringLiteral("Anna Berg")), QStringLiteral("Anna "));
        QCOMPARE(MainWindow::firstName(QStringLiteral("Anna")), QStringLiteral("Anna"));
    }

    void uploadProgress()
    {
        AppState state;
        MainWindow w(state);
        w.FormLayout();
        QCOMPARE(state.TxProgress, static_cast<UploadProgressView *>(&w));
        w.setUploadScale(1000);
        w.setUploadFilled(500);
        QCOMPARE(w.panes().txFrame->lblTxProg->width(), (w.panes().txFrame->picTxProg->width() - 4) / 2);
        w.setUploadFilled(0);
        QCOMPARE(w.panes().txFrame->lblTxProg->width(), 0);
        w.panes().txFrame->transmitButton.cmd->setEnabled(false);
        w.enableTx();
        QVERIFY(w.panes().txFrame->transmitButton.cmd->isEnabled());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
