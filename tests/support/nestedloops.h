#pragma once
// Sees an event loop nested in a flow's step on the window's thread: while a
// step runs (flow::InFlowStep), no timer and no queued call may be handed
// out, as only an event loop started inside the step would hand them out. A
// modal dialog that the operator opens is the one nested loop allowed.
#include "services/flow.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

namespace nestedloops {

inline QStringList &seen()
{
    static QStringList s;
    return s;
}

inline bool onNotify(void **data)
{
    auto *receiver = static_cast<QObject *>(data[0]);
    auto *event = static_cast<QEvent *>(data[1]);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !flow::InFlowStep())
        return false;
    const QEvent::Type t = event->type();
    if (t != QEvent::Timer && t != QEvent::MetaCall && t != QEvent::SockAct && t != QEvent::SockClose)
        return false;
    if (qobject_cast<QApplication *>(app) && (QApplication::activeModalWidget() || QApplication::activePopupWidget()))
        return false;
    seen() << QStringLiteral("event %1 for %2").arg(int(t)).arg(QString::fromLatin1(
                  receiver ? receiver->metaObject()->className() : "nothing"));
    return false;
}

// From now on in this process.
inline void watch()
{
    static bool installed = false;
    if (!installed)
        QInternal::registerCallback(QInternal::EventNotifyCallback, onNotify);
    installed = true;
}

} // namespace nestedloops
