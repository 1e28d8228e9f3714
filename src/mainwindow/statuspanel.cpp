#include "statuspanel.h"

#include "mainlayout.h"
#include "widgets/unicontrols.h"
#include "widgets/windowstyle.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

StatusPanel::StatusPanel(QWidget *parent, QWidget *area, QWidget *pane)
    : QWidget(parent), m_area(area), m_pane(pane)
{
    setObjectName(QStringLiteral("picMsg"));
    setBackground(this, QColor(0, 255, 0));
    lblMsg = new UniLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    setBackground(lblMsg, QColor(0, 255, 0));
    lblMsg->setFont(arial(14, true));
    lblUpProg = new QLabel(this);
    setBackground(lblUpProg, QColor(0, 128, 0));
    lblUpProg->hide();
    // A click anywhere on the panel is the panel's.
    lblMsg->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblUpProg->setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    Timer2 = new QTimer(this);
    Timer2->setInterval(3000);
    connect(Timer2, &QTimer::timeout, this, [this] {
        Timer2->stop();
        hideStatus();
    });
}

void StatusPanel::setLayout(const QRect &panel, double points)
{
    setGeometry(panel);
    lblMsg->setFont(arial(points, true));
    lblMsg->setGeometry(rect());
    // The bar is placed in the panel's own scale of 106 x 45 units.
    lblUpProg->setGeometry(mainlayout::unitRect(3, 5, 100, 8, size(), 106, 45));
}

void StatusPanel::showStatus(const QString &text, double points)
{
    // A new text owns the panel: the hiding an earlier notice started (a
    // login notice shortly before the sign-off, say) does not cut it short.
    Timer2->stop();
    m_red = false;
    setBackground(lblMsg, QColor(0, 255, 0));
    lblMsg->setText(text);
    lblMsg->setFont(arial(points, true));
    fitToText();
    lblUpProg->setGeometry(3, 3, width() - 10, height() - 6);
    show();
    raise();
    emit statusShown(text);
}

void StatusPanel::fitToText()
{
    const int w = int(std::ceil(QFontMetricsF(lblMsg->font()).horizontalAdvance(lblMsg->text())));
    const int left = int(std::lround(m_area->x() + m_area->width() / 2.0 - w / 2.0));
    setGeometry(left, m_area->y() + m_pane->y(), w, 40);
    lblMsg->setGeometry(rect());
}

void StatusPanel::translate(const std::function<QString(const QString &)> &into)
{
    for (Pending &p : m_pending)
        p.text = into(p.text);
    const QString text = lblMsg->text();
    const QString now = into(text);
    if (now == text)
        return;
    lblMsg->setText(now);
    // the progress bar keeps its share of the panel
    const double share = width() > 10 ? double(lblUpProg->width()) / (width() - 10) : 0.0;
    fitToText();
    lblUpProg->setGeometry(3, 3, int((width() - 10) * share), height() - 6);
    emit statusShown(now);
}

void StatusPanel::showNotice(const QString &text, double points, bool red)
{
    showStatus(text, points);
    m_red = red;
    if (red)
        setBackground(lblMsg, QColor(255, 0, 0));
    lblUpProg->hide();
}

void StatusPanel::setProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    const int full = width() - 10;
    lblUpProg->resize(int(full * std::clamp<qint64>(done, 0, total) / total), lblUpProg->height());
    lblUpProg->show();
}

void StatusPanel::hideStatus()
{
    hide();
    m_red = false;
    setBackground(lblMsg, QColor(0, 255, 0));
    if (!m_pending.isEmpty()) {
        const Pending p = m_pending.takeFirst();
        showNotice(p.text, p.points, p.red);
        startHideTimer();
    }
}

void StatusPanel::showNoticeWhenFree(const QString &text, double points, bool red)
{
    if (isVisible() && !Timer2->isActive()) {
        m_pending << Pending{text, points, red};
        return;
    }
    showNotice(text, points, red);
    startHideTimer();
}

void StatusPanel::startHideTimer() { Timer2->start(); }

void StatusPanel::mousePressEvent(QMouseEvent *event)
{
    // The operator has read the failure; a green panel belongs to an
    // operation that is running and stays.
    if (m_red)
        hideStatus();
    QWidget::mousePressEvent(event);
}
