#include "windowhelpers.h"

#include "appstate.h"
#include "clipboard.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

int CollectMonitor(AppState &app, const QRect &monitor)
{
    app.Monitors.append(monitor);
    return 1;
}

void EnumerateMonitors(AppState &app)
{
    app.Monitors.clear();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    for (QScreen *screen : QGuiApplication::screens())
        if (!CollectMonitor(app, screen->geometry()))
            break;
}

void SetTopmost(QWidget *window, bool topmost)
{
    if (!window)
        return;
    window = window->window();
    const bool visible = window->isVisible();
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        window->setGeometry(geometry);
        // Changing the flags hides a shown window; show it again where it was.
        if (visible)
            window->show();
    }
    if (visible) {
        window->raise();
        window->activateWindow();
    }
}

float FontPointsFromHeight(int height)
{
    return float(std::nearbyint(double(height) * -0.75));   // default rounding: ties to even
}

void GetMessageFont(QString &faceName, bool &bold, bool &italic, float &size)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        ShowBlankPopup();
        return;
    }
    const QFont font = QApplication::font("QMenu");
    float points = float(font.pointSizeF());
    if (points <= 0 && font.pixelSize() > 0)
        points = FontPointsFromHeight(-font.pixelSize());
    if (font.family().isEmpty() || points <= 0) {
        ShowBlankPopup();
        return;
    }
    faceName = font.family();
    bold = font.weight() != QFont::Normal;
    italic = font.italic();
    size = float(std::nearbyint(points));
}

void ShowBlankPopup()
{
    PopupMessage(QString(200, QLatin1Char(' ')), 0, QString());
}

int CountOpenForms(const QString &name)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isWindow())
            continue;
        if (name.isEmpty() || w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}
