#pragma once
// Captions as the operator sees them: for every shown label and button of a
// window, whether its text fits its control (no letter cut off, no line lost
// to the height, no wrap where one line was meant), stays inside the controls
// that hold it, and lies over no other caption's text.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QVector>
#include <QWidget>
#include <algorithm>

namespace captions {

inline const char *const kLanguages[] = {"English", "Spanish", "German", "French",
                                         "Dutch",   "Polish",  "Japanese", "Russian"};

// One shown caption: where its text lies in the window and whether it fits.
struct Caption {
    QWidget *widget = nullptr;
    QString text;
    QRect textRect; // window coordinates
    QString fault;  // why it does not fit, or empty
};

inline QString oneLine(const QString &t)
{
    return QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("/")).replace(QLatin1Char('\n'), QLatin1Char('/'));
}

inline QStringList linesOf(const QString &t) { return QString(t).remove(QLatin1Char('\r')).split(QLatin1Char('\n')); }

inline int widestLine(const QFontMetrics &fm, const QStringList &lines)
{
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The text's place and fit for a label or a button; false for anything else
// and for controls without text.
inline bool captionOf(QWidget *w, QWidget *window, Caption *c)
{
    c->widget = w;
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().trimmed().isEmpty() || l->textFormat() == Qt::RichText)
            return false;
        c->text = l->text();
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics fm(l->font());
        const QStringList lines = linesOf(c->text);
        QSize need(widestLine(fm, lines), fm.height() * int(lines.size()));
        if (l->wordWrap()) {
            // Wrapped text: no line wider than the label (a line that cannot
            // be broken comes out wider), none below it.
            const QRect wrapped = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, c->text);
            need = wrapped.size();
        }
        if (need.width() > room.width())
            c->fault = QStringLiteral("%1 px wide in %2").arg(need.width()).arg(room.width());
        else if (need.height() > room.height() + 2)
            c->fault = QStringLiteral("%1 px high in %2").arg(need.height()).arg(room.height());
        const QSize shown = need.boundedTo(room.size());
        c->textRect = QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                          shown, room)
                          .translated(at);
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        if (b->text().trimmed().isEmpty())
            return false;
        c->text = b->text();
        const QFontMetrics fm(b->font());
        const QStringList lines = linesOf(QString(b->text()).remove(QLatin1Char('&')));
        const bool option = qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b);
        const int need = option ? b->sizeHint().width() : widestLine(fm, lines) + 4;
        const int high = fm.height() * int(lines.size());
        if (need > b->width())
            c->fault = QStringLiteral("%1 px wide in %2").arg(need).arg(b->width());
        else if (high > b->height() + 2)
            c->fault = QStringLiteral("%1 px high in %2").arg(high).arg(b->height());
        const int h = std::min(b->height(), high);
        const int left = option ? 0 : std::max(0, (b->width() - need) / 2);
        c->textRect = QRect(at.x() + left, at.y() + (b->height() - h) / 2, std::min(need, b->width()), h);
        return true;
    }
    return false;
}

// Every fault of the window's shown captions, one line each.
inline QStringList captionFaults(QWidget *window)
{
    QVector<Caption> found;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(window) || c->width() <= 0 || c->height() <= 0)
            continue;
        Caption cap;
        if (captionOf(c, window, &cap))
            found << cap;
    }
    QStringList faults;
    for (Caption &c : found) {
        // The controls that hold the caption cut off what lies outside them.
        if (c.fault.isEmpty())
            for (QWidget *p = c.widget->parentWidget(); p; p = p->parentWidget()) {
                const QRect inside(p->mapTo(window, QPoint(0, 0)), p->size());
                if (!inside.contains(c.textRect)) {
                    c.fault = QStringLiteral("cut off by %1 (%2 px wide)").arg(p->objectName()).arg(p->width());
                    break;
                }
                if (p == window)
                    break;
            }
        if (!c.fault.isEmpty())
            faults << QStringLiteral("%1 \"%2\" clipped: %3 at x %4 of %5")
                          .arg(c.widget->objectName(), oneLine(c.text), c.fault)
                          .arg(c.widget->x())
                          .arg(c.widget->parentWidget()->width());
    }
    for (int i = 0; i < found.size(); ++i)
        for (int j = i + 1; j < found.size(); ++j) {
            const Caption &a = found.at(i), &b = found.at(j);
            if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget))
                continue;
            if (a.textRect.intersects(b.textRect))
                faults << QStringLiteral("\"%1\" over \"%2\"").arg(oneLine(a.text), oneLine(b.text));
        }
    return faults;
}

} // namespace captions
