// Spectrum view cost: CPU time of one waterfall line plus one full repaint
// at the main window's size, and what 10 lines a second cost.

#include "modem/air.h"
#include "modem/modem.h"
#include "modem/modemview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <cstdio>
#include <ctime>

// Counts only the CPU time of the calling thread, so sleeping, waiting and work done on other
// threads stay out of the figure. A single reading means nothing; main takes the difference of two
// made on the same thread.
static double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ModemAir::Settings s;
    s.snrDb = 10;
    auto air = ModemAir::create(s);
    Modem tx(air), rx(air);
    tx.SetTxState(1);
    tx.SendText(QStringLiteral("<><><><><>**QQ9QQ**QQ9QQ**QQ9QQ**"));
    QThread::msleep(1500);
    ModemView view;
    view.resize(258, 62);  // its place in the main window at scale 1
    QImage target(view.size(), QImage::Format_RGB32);
    int handle = rx.DisplayHandle();
    const int frames = 2000;
    const double t0 = threadCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        view.DrawDisplay(handle);
        view.DrawLevel(handle);
        // render() paints into the image at once. No event loop runs here, so a repaint that was
        // merely requested would never be carried out or timed.
        view.render(&target);
    }
    // In seconds: 0.4 s of CPU over 2000 frames gives 0.0002, printed as 0.200 ms, and 0.0002 * 10
    // * 100 = 0.20 % of a core.
    const double perFrame = (threadCpuSeconds() - t0) / frames;
    std::printf("ModemView: %.3f ms CPU per line and repaint (%dx%d); "
                "at 10 lines per second %.2f %% of one core\n",
                perFrame * 1e3, view.width(), view.height(), perFrame * 10 * 100);
    view.resize(516, 124);  // scale 2
    // The image has to grow with the view, or the larger rendering would be clipped to 258 x 62.
    target = QImage(view.size(), QImage::Format_RGB32);
    const double t1 = threadCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        view.DrawDisplay(handle);
        view.render(&target);
    }
    const double perFrame2 = (threadCpuSeconds() - t1) / frames;
    std::printf("ModemView: %.3f ms CPU per line and repaint (%dx%d); "
                "at 10 lines per second %.2f %% of one core\n",
                perFrame2 * 1e3, view.width(), view.height(), perFrame2 * 10 * 100);
    tx.SetTxState(0);
    return 0;
}
