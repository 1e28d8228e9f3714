#include "rxsmall.h"

#include "services/windowplace.h"
#include "mainwindow/panelayout.h"
#include "panes/panetext.h"
#include "panes/sendtotx.h"
#include "services/appstate.h"
#include "services/filekind.h"
#include "services/pictures.h"
#include "widgets/anipicture.h"

#include <QApplication>
#include <QStyle>

namespace stationlink {

RxSmallWindow::RxSmallWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(p);
    setAutoFillBackground(true);
    m_picture = new AniPicture(this);
    m_picture->setBackColor(QColor(64, 64, 64));
}

void RxSmallWindow::Start(const QString &shownPath, bool animated, const QImage &still, double guiScale,
                          const QString &callsign, const QPoint &topLeft, const QRect &keepClear)
{
    // The frame adds its title bar outside the client area here, so the
    // drawing area is the client and the caption height does not count.
    QSize client;
    const int captionHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    panes::SmallRxWindowSize(guiScale, captionHeight, &client);
    resize(client);

    m_picture->LoadFile(QString());
    if (animated)
        m_picture->LoadFile(shownPath);
    else
        m_picture->ShowImage(still);
    const int fw = m_picture->FrameWidth(0), fh = m_picture->FrameHeight(0);
    const QRectF fit = FitPicture(fw, fh, client.width(), client.height());
    if (!fit.isEmpty())
        m_picture->setGeometry(fit.toRect());
    m_picture->show();
    // Until the window manager has framed the window, its frame is taken as
    // the caption alone.
    QSize outer = frameGeometry().size();
    if (outer == size())
        outer.rheight() += captionHeight;
    move(panes::SmallRxWindowPlace(topLeft, outer, keepClear));
    PlaceOnScreen(this);
    setWindowTitle(panes::SenderLine(callsign));
    show();
    raise();
}

} // namespace stationlink
