#pragma once
// The program's picture paths, wired as main() wires them, for the test that
// puts a scan bomb in each one's way and for the picture-path benchmark:
// one station with no servers, a meter of the event loop's longest stall,
// and for each path what puts a picture file in its way, runs it, and tells
// whether the picture was shown (or, for a bomb, refused).
#include "history/galleries.h"
#include "history/handover.h"
#include "history/history.h"
#include "history/logwindow.h"
#include "history/mainwindowhost.h"
#include "imageprep/cropeditor.h"
#include "imageprep/imageprep.h"
#include "mainwindow/cq73page.h"
#include "mainwindow/listfiles.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "mainwindow/picturepanes.h"
#include "panes/cqgallery.h"
#include "panes/cqpictures.h"
#include "panes/panesowner.h"
#include "services/appstate.h"
#include "services/clipboard.h"
#include "services/flow.h"
#include "settingshost.h"
#include "settings/settingswindows.h"
#include "stationlink/stationlink.h"
#include "widgets/anipicture.h"
#include "widgets/unicontrols.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace picturepaths {

// A JPEG with one stray byte after its first marker segment (before the
// first scan): libjpeg warns and reads on.
inline QByteArray withStrayByte(const QByteArray &jpeg)
{
    QByteArray out = jpeg;
    const int len = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
    out.insert(4 + len, '\0');
    return out;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The process's peak resident size (VmHWM: unlike ru_maxrss it starts
// afresh at exec, so a benchmark's cell does not inherit the parent's peak,
// and a test can reset it), in megabytes.
inline double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak resident size afresh from what the process holds now.
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The longest time the event loop did not turn while it was measured.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs()
    {
        m_longest = std::max(m_longest, m_since.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// One station of the program, wired as main() wires it, with no servers.
struct Station {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<MainWindow> w;
    std::unique_ptr<stationlink::StationLink> link;
    std::unique_ptr<imageprep::ImagePrep> prep;
    std::unique_ptr<panes::PanesOwner> panesOwner;
    std::unique_ptr<MainSetupHost> setupHost;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<history::MainWindowHost> historyHost;
    std::unique_ptr<history::History> pages;
    QStringList infos;

    explicit Station(const QString &data = QString())
    {
        const QString folder = data.isEmpty() ? dir.path() : data;
        const QString archive = folder + QStringLiteral("/archive/");
        QDir().mkpath(archive);
        QStringList cfg(60);
        auto line = [&](int n, const QString &v) { cfg[n - 1] = v; };
        line(1, QStringLiteral("DL1ABC"));
        line(2, QStringLiteral("NONE"));
        line(7, QStringLiteral("Ann"));
        line(17, QStringLiteral("14.230"));
        line(25, QStringLiteral("1.0"));
        line(26, QStringLiteral("English"));
        line(35, archive);
        line(36, QStringLiteral("1"));
        listfiles::writeLines(folder + QStringLiteral("/Talvo.cfg"), cfg);
        state.DataFolder = folder;
        state.ProgramFolder = qEnvironmentVariable("TALVO_ASSETS");
        state.showInfoBox = [this](const QString &text) { infos << text; };

        w = std::make_unique<MainWindow>(state, nullptr);
        link = std::make_unique<stationlink::StationLink>(state, nullptr);
        link->speechAllowed = false;
        link->failureBoxMs = 200;
        link->attach(*w);
        w->ports().link = link.get();
        prep = std::make_unique<imageprep::ImagePrep>(state, *w, link->serverItem());
        prep->failureBoxMs = 200;
        w->ports().imagePrep = prep.get();
        panesOwner = std::make_unique<panes::PanesOwner>(state, *w, link->serverItem());
        w->ports().panes = panesOwner.get();
        setupHost = std::make_unique<MainSetupHost>(state, *w, *link);
        settings = std::make_unique<SettingsWindows>(state, *setupHost);
        w->ports().settings = settings.get();
        historyHost = std::make_unique<history::MainWindowHost>(state, *w, link->serverItem());
        pages = std::make_unique<history::History>(*historyHost);
        w->ports().gallery = pages.get();
        w->speechAllowed = false;
        w->quitOnUnload = false;
        w->timedBoxMs = 200;
        w->Form_Load();
        // The start-up is a flow: the station is ready when it has ended
        // (a start-up that never ends fails the paths, which wait on it).
        (void)QTest::qWaitFor([this] { return !w->startingUp(); }, 60000);
    }
    ~Station()
    {
        // What the station started ends before the state its flows use goes.
        (void)QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, 60000);
        link->Timer5->stop();
        pages.reset();
        settings.reset();
        prep.reset();
        w.reset();
    }
    QString data(const QString &name) const { return state.dataPath(name); }
};

inline bool shownPicture(const QLabel *label)
{
    return label && label->isVisible() && !label->pixmap().isNull();
}

// An animation on show in its player.
inline bool shownAnimation(const AniPicture *animation)
{
    return animation->isVisible() && !animation->shownFrame().isNull();
}

// The TX pane shows its picture as a still or, for an animation, in its player.
inline bool shownInPane(const QLabel *still, const AniPicture *animation)
{
    return !still->pixmap().isNull() || shownAnimation(animation);
}

// One path: `prepare` puts the file in its way (before the measuring starts),
// `run` takes it, `shown` tells whether the picture arrived where it is shown.
struct PathCase {
    const char *name;
    std::function<void()> prepare;
    std::function<void()> run;
    std::function<bool()> shown;
};

// Every path, for the picture `file` (bytes `bytes`). Paths that decode a
// whole picture (an editor's source, a copy, a rotation) count as shown
// when they produced it.
inline std::vector<PathCase> picturePaths(Station &st, const QString &file, const QByteArray &bytes)
{
    const QString image1 = st.data(QStringLiteral("Last30Rx/image1"));
    RxPane *rx = st.w->panes().rx;
    TxPane *tx = st.w->panes().tx;
    std::vector<PathCase> out;
    out.push_back({"last RX picture", [=, &st] { writeFile(image1, bytes); }, [&st] { st.link->loadLastRx(); },
                   [rx] { return shownPicture(rx->picture()) || shownAnimation(rx->animation()); }});
    out.push_back({"Tx drop", [] {}, [&st, file] { st.link->DragDrop(file); },
                   [tx] { return shownInPane(tx->picture(), tx->animation()); }});
    out.push_back({"Tx load button", [&st, file] { st.link->openPictureDialog = [file] { return file; }; },
                   [&st] { st.link->cmdLoadPic_Click(); }, [tx] { return shownInPane(tx->picture(), tx->animation()); }});
    out.push_back({"received gallery", [=] { writeFile(image1, bytes); },
                   [&st] {
                       st.w->lblTab_Click(5);
                       (void)QTest::qWaitFor([&st] { return st.pages->rx30() && !st.pages->rx30()->isHidden(); }, 5000);
                   },
                   [&st] {
                       return st.pages->rx30()
                           && (st.pages->rx30()->slot(1).thumb->isVisible() || shownAnimation(st.pages->rx30()->slot(1).ani));
                   }});
    out.push_back({"log preview",
                   [=, &st] {
                       writeFile(st.data(QStringLiteral("archive/20240615154530_QQ9QQ_Jan--5Doe_14--1230_S--4N--612dB_.jpg")),
                                 bytes);
                       st.pages->showLog();
                       // The folder is listed on a thread of its own.
                       (void)QTest::qWaitFor([&st] { return !st.pages->log() || !st.pages->log()->isListing(); }, 20000);
                   },
                   [&st] {
                       if (st.pages->log())
                           st.pages->log()->ShowLogPreview(0);
                   },
                   [&st] {
                       return st.pages->log()
                           && (shownPicture(st.pages->log()->imgLog) || shownAnimation(st.pages->log()->aniLog));
                   }});
    // Shown when the TX pane shows it (the upload that follows goes to no
    // server here).
    out.push_back({"hand-over", [] {},
                   [&st, file] { (void)history::HandOverToTx(st.state, st.historyHost->txPane(), file, {}); },
                   [tx] { return shownInPane(tx->picture(), tx->animation()); }});
    out.push_back({"overlay editor", [&st, file] { st.state.SelectedFile = file; },
                   [&st, file] { st.prep->showOverlayEditor(file); },
                   [&st] { return st.prep->overlayEditor() && !st.prep->overlayEditor()->basePicture().isNull(); }});
    // The editor's source is the file whole (what the TX pane shows, at most
    // the pane's box, only when the file holds no picture).
    out.push_back({"crop editor", [&st, file] { st.state.setTxItemPath(file); }, [&st, file] { st.prep->loadPic(file); },
                   [] {
                       for (QWidget *w : QApplication::topLevelWidgets())
                           if (auto *editor = qobject_cast<imageprep::frmEdit *>(w))
                               return editor->sourcePicture().width() > 2000;
                       return false;
                   }});
    out.push_back({"CQ/73 gallery", [=, &st] { writeFile(panes::CQSlotPath(st.state.DataFolder, true, 1), bytes); },
                   [&st] { st.w->lblTab_Click(3); },
                   [&st] {
                       QLabel *slot = st.w->panes().cq73 ? st.w->panes().cq73->imgCQ73.value(1) : nullptr;
                       return slot && !slot->pixmap().isNull();
                   }});
    out.push_back({"CQ/73 editor",
                   [&st, file] {
                       st.w->lblTab_Click(3);
                       st.panesOwner->gallery()->mnuCreateNewCQClick(0);
                       st.panesOwner->gallery()->openFile = [file](const QString &, const QString &) { return file; };
                   },
                   [&st] { st.panesOwner->gallery()->cmdImage_Click(); },
                   [&st] { return QFile::exists(st.data(QStringLiteral("CQ.jpg"))); }});
    // The rotated picture replaces the file: its size tells (reading the
    // whole file at every look would stall the loop being measured).
    out.push_back({"RX rotation",
                   [=, &st] {
                       writeFile(image1, bytes);
                       st.w->lblTab_Click(1);
                   },
                   [&st] { st.link->mnuRotateRx(0); },
                   [=] { return QFileInfo(image1).size() != bytes.size(); }});
    out.push_back({"TX rotation",
                   [&st, file] {
                       st.state.setTxItemPath(file);
                       st.w->lblTab_Click(2);
                   },
                   [&st] { st.link->mnuRotateTx(0); },
                   [&st] { return QFile::exists(st.data(QStringLiteral("picTemp.jpg"))); }});
    out.push_back({"RX copy",
                   [=, &st] {
                       writeFile(image1, bytes);
                       st.state.setRxItemPath(image1);
                       QGuiApplication::clipboard()->clear();
                   },
                   [&st] { st.link->CopyRxPictureToClipboard(); }, [] { return ClipboardHasPicture(); }});
    out.push_back({"clipboard paste",
                   [=, &st] {
                       auto *offer = new QMimeData;
                       offer->setData(QStringLiteral("image/jpeg"), bytes);
                       QGuiApplication::clipboard()->setMimeData(offer);
                       st.w->lblTab_Click(2);
                   },
                   [&st] { st.link->mnuTxOptionsClick(0); },
                   [&st] { return QFile::exists(st.data(QStringLiteral("Paste.jpg"))); }});
    auto control = std::make_shared<QPointer<AniPicture>>();
    out.push_back({"picture control", [&st, control] { *control = new AniPicture(st.w.get()); },
                   [file, control] {
                       if (*control)
                           (*control)->LoadFile(file);
                   },
                   [control] { return *control && (*control)->FrameWidth() > 0; }});
    return out;
}

} // namespace picturepaths
