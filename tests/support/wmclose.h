#pragma once
// The close that a window manager sends (the title bar's cross, Alt+F4 where
// the manager takes it). It enters Qt where the platform's events do, so
// Qt's own rules for it apply: a window that a modal box blocks is not closed.
// Qt exports this entry of its window-system interface without a public
// header; it is declared here as Qt declares it.

class QWindow;

class QWindowSystemInterface {
public:
    struct SynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
};

inline bool WindowManagerClose(QWindow *window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}
