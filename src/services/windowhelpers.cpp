/*
 * Helpers that work on whatever windows and screens Qt reports at the moment of the call, keeping
 * no state of their own. The monitor table is written to AppState, while captions carry their text
 * number as a dynamic property on the widget, set by MarkLanguageCaption and read by
 * RecaptionOpenWindows. Functions that need the GUI first test the kind of application object, so
 * that they do nothing, or report failure, in a run without one.
 */
#include "windowhelpers.h"

#include "appstate.h"
#include "clipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

int CollectMonitor(AppState &app, const QRect &monitor)
{
    app.Monitors.append(monitor);
    return 1;
}

void EnumerateMonitors(AppState &app)
{
    app.Monitors.clear();
    // Without a GUI application there are no screens to ask for, and the table stays empty.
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
        // Changing a window flag can make Qt create the native window anew, so the place is taken
        // before and put back after.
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
    // Heights are negative, so the result is positive: -16 gives 12, -14 gives 10.5 and so 10, -18
    // gives 13.5 and so 14.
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
    // Qt reports a point size of -1 for a font set in pixels; its pixel size is then negated into
    // the height form that FontPointsFromHeight takes.
    if (points <= 0 && font.pixelSize() > 0)
        points = FontPointsFromHeight(-font.pixelSize());
    if (font.family().isEmpty() || points <= 0) {
        ShowBlankPopup();
        return;
    }
    faceName = font.family();
    // Any weight other than normal counts as bold, a light one too.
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

// Tries four places around each rectangle in turn and takes the first that is clear of all of
// them, after it has been pushed inside the screen. The push can move a candidate back over a
// rectangle, so the test comes after it.
QPoint clearOf(const QRect &rect, const QVector<QRect> &others, const QRect &screen)
{
    auto clear = [&](const QRect &r) {
        for (const QRect &o : others)
            if (r.intersects(o))
                return false;
        return true;
    };
    if (clear(rect))
        return rect.topLeft();
    const int gap = 8;
    auto inside = [&](QRect r) {
        // The inner max keeps the upper bound from falling below the lower, which std::clamp
        // doesn't allow: a window wider than the screen goes to its left edge.
        r.moveLeft(std::clamp(r.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - r.height())));
        return r;
    };
    for (const QRect &o : others) {
        // QRect::right() is the last pixel inside, hence the + 1. A rectangle at x 100, 200 wide,
        // has right() 299, and the first candidate starts at 308.
        const QPoint candidates[] = {
            {o.right() + 1 + gap, o.top()},
            {o.left(), o.bottom() + 1 + gap},
            {o.left() - gap - rect.width(), o.top()},
            {o.left(), o.top() - gap - rect.height()},
        };
        for (const QPoint &c : candidates) {
            const QRect r = inside(QRect(c, rect.size()));
            if (clear(r))
                return r.topLeft();
        }
    }
    return rect.topLeft();
}

namespace {
// The property that holds a caption's text number.
const char *const kLanguageCaption = "talvoLanguageText";
} // namespace

int RecaptionOpenWindows(const QStringList &before, const QStringList &now)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    // trimmed text -> its number, or -1 when its numbers read apart now
    QHash<QString, int> index;
    for (int k = 0; k < before.size() && k < now.size(); ++k) {
        const QString t = before.at(k).trimmed();
        if (t.isEmpty())
            continue;
        // If texts 5 and 9 both read "Close" before and still agree now, 5 stands for both. If
        // they differ now, the entry becomes -1 and stays so, since the >= 0 test passes over it
        // from then on.
        const auto it = index.constFind(t);
        if (it == index.cend())
            index.insert(t, k);
        else if (*it >= 0 && now.at(*it).trimmed() != now.at(k).trimmed())
            index.insert(t, -1);
    }
    int changed = 0;
    auto translated = [&](const QWidget *w, const QString &text, QString *out) {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return false;
        bool marked = false;
        int k = w->property(kLanguageCaption).toInt(&marked);
        // A mark stands only while the caption still shows its text, maybe
        // with a value after it (a count).
        QString value;
        // With "Waiting:" as the old text and "Waiting: 3" on show, the mark holds and " 3" is
        // carried over. When the window has since put up another text, the mark is ignored and the
        // wording is looked up instead.
        const bool markHolds = marked && k > 0 && k < before.size() && k < now.size()
                               && !before.at(k).trimmed().isEmpty() && t.startsWith(before.at(k).trimmed());
        if (markHolds)
            value = t.mid(before.at(k).trimmed().size());
        else
            k = index.value(t, -1);
        // This turns away -1, for unknown or ambiguous wordings, and also text number 0, which is
        // never translated.
        if (k <= 0 || before.at(k) == now.at(k))
            return false;
        // the form it was shown in: padded as the text was, or with the
        // blanks the window put around it
        if (text == before.at(k)) {
            *out = now.at(k);
        } else {
            const qsizetype lead = text.indexOf(t);
            *out = text.left(lead) + now.at(k).trimmed() + value + text.mid(lead + t.size());
        }
        ++changed;
        return true;
    };
    QString out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (translated(top, top->windowTitle(), &out))
            top->setWindowTitle(out);
        QList<QWidget *> all = top->findChildren<QWidget *>();
        // findChildren leaves out the window itself, which may be a bare label or button.
        all.prepend(top);
        for (QWidget *w : all) {
            if (auto *l = qobject_cast<QLabel *>(w)) {
                if (translated(w, l->text(), &out))
                    l->setText(out);
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                if (translated(w, b->text(), &out))
                    b->setText(out);
            } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
                if (translated(w, g->title(), &out))
                    g->setTitle(out);
            }
        }
    }
    return changed;
}

void MarkLanguageCaption(QWidget *w, int k)
{
    if (w)
        w->setProperty(kLanguageCaption, k);
}
