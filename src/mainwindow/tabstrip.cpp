/*
 * Works out where the tabs stand and shows them, with the state held in the tabs array. moveTabs
 * fills that array from a language table or from caption widths, apply carries it over to the
 * labels, and paintEvent draws the shapes from it. After a change of tabs or of the strip's width,
 * apply has to run so that labels and shapes agree. A click only emits tabClicked; the chosen tab
 * changes when moveTabs runs with the new index.
 */
#include "tabstrip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tabstrip {

namespace {
struct Row {
    const char *language;
    // Left edge and width in strip units. A tab starts where the one before it ends (English: 225
    // + 85 = 310), so a changed width shifts the tabs after it.
    double place[kTabs][2];
};
const Row kTable[] = {
    {"Dutch", {{0, 50}, {50, 50}, {100, 60}, {160, 65}, {225, 110}, {335, 115}, {450, 85}}},
    {"English", {{0, 50}, {50, 50}, {100, 60}, {160, 65}, {225, 85}, {310, 85}, {395, 85}}},
    {"French", {{0, 50}, {50, 50}, {100, 60}, {160, 65}, {225, 125}, {350, 125}, {475, 85}}},
    {"German", {{0, 50}, {50, 50}, {100, 60}, {160, 65}, {225, 105}, {330, 100}, {430, 85}}},
    {"Japanese", {{0, 55}, {55, 55}, {110, 60}, {170, 65}, {235, 175}, {410, 160}, {570, 85}}},
    {"Russian", {{0, 65}, {65, 85}, {150, 60}, {210, 65}, {275, 135}, {410, 140}, {550, 140}}},
};

const Row *rowFor(const QString &language)
{
    // The match is exact, case included; nullptr makes moveTabs measure the captions instead.
    for (const Row &r : kTable)
        if (language == QLatin1String(r.language))
            return &r;
    return nullptr;
}
} // namespace

Tabs initialTabs()
{
    Tabs t;
    for (int i = 0; i < kTabs; ++i) {
        // 600 * i - 480 twips for i = 2..7; tab 1 at 45 (shape) / 0 (label)
        t[i].left = i == 0 ? 3 : (600.0 * (i + 1) - 480) / 15.0;
        // Tabs 2 to 7 start 40 apart (48, 88, 128 ...), so a width of 41 overlaps the next tab by
        // one.
        t[i].width = 41;
        t[i].shapeTop = 24;
        t[i].shapeHeight = 41;
        t[i].labelTop = 32;
        t[i].labelHeight = 25;
    }
    t[0].fill = QColor(0, 0, 255);
    t[0].text = Qt::white;
    return t;
}

bool hasTable(const QString &languageName) { return rowFor(languageName) != nullptr; }

void moveTabs(Tabs &tabs, const QString &language, float s, int ind,
              const std::function<double(int)> &captionUnits)
{
    double left[kTabs], width[kTabs];
    if (const Row *r = rowFor(language)) {
        for (int i = 0; i < kTabs; ++i) {
            left[i] = r->place[i][0];
            width[i] = r->place[i][1];
        }
    } else {
        // Side by side from 0, each as wide as its caption and some margin,
        // shrunk together when the captions would not fit the strip.
        double total = 0;
        for (int i = 0; i < kTabs; ++i) {
            // Without a captionUnits function each tab gets 40 + 16 = 56 units.
            width[i] = std::max(40.0, (captionUnits ? captionUnits(i) : 40.0) + 16.0);
            total += width[i];
        }
        // Seven widths of 116 make 812, so k is about 0.844 and each tab ends up near 97.9 units.
        // Tabs are never stretched to fill the strip.
        const double k = total > kStripUnits ? kStripUnits / total : 1.0;
        double x = 0;
        for (int i = 0; i < kTabs; ++i) {
            left[i] = x;
            width[i] *= k;
            x += width[i];
        }
    }
    for (int i = 0; i < kTabs; ++i) {
        Tab &t = tabs[i];
        t.left = left[i];
        t.width = width[i];
        t.shapeTop = 2.0 * s;
        t.shapeHeight = 35;
        t.labelTop = 5.0 * s;
        t.labelHeight = 35;
        t.fill = Qt::white;
        t.text = Qt::black;
        t.fontPoints = 10.0 * s;
    }
    // An ind outside 1..7 leaves every tab unchosen. paintEvent recognises the raised tab by
    // exactly this top of 0 and height of 40, so both places must change together.
    if (ind >= 1 && ind <= kTabs) {
        Tab &t = tabs[ind - 1];
        t.shapeTop = 0;
        t.shapeHeight = 40;
        t.fill = QColor(0, 0, 255);
        t.text = Qt::white;
    }
}

} // namespace tabstrip

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    static const char *const initial[] = {"Rx", "Tx", "CQ", "Text", "Last 30 Rx", "Last 30 Tx", "Digi-Sites"};
    for (int i = 0; i < tabstrip::kTabs; ++i) {
        auto *l = new QLabel(QString::fromLatin1(initial[i]), this);
        l->setObjectName(QStringLiteral("lblTab%1").arg(i + 1));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        lblTab[i] = l;
    }
    apply();
}

double TabStrip::captionUnits(int i, double points) const
{
    // Measures at the requested size, not in the label's present font, so it can run before apply.
    // On a strip 1370 pixels wide, a caption of 100 pixels gives 50 units.
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSizeF(points > 0 ? points : 10);
    return QFontMetricsF(f).horizontalAdvance(lblTab[i]->text()) * unitsPerPixel();
}

void TabStrip::apply()
{
    const double k = width() > 0 ? width() / tabstrip::kStripUnits : 1.0;
    for (int i = 0; i < tabstrip::kTabs; ++i) {
        const auto &t = tabs[i];
        QLabel *l = lblTab[i];
        const int left = int(std::lround(t.left * k));
        // Rounding both edges, not the width, leaves no gaps: at 1000 pixels the edge at 225 units
        // is 328 for the tabs on both sides of it.
        const int right = int(std::lround((t.left + t.width) * k));
        l->setGeometry(left, int(std::lround(t.labelTop)), right - left, int(std::lround(t.labelHeight)));
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPointSizeF(t.fontPoints);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, t.text);
        l->setPalette(p);
    }
    update();
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = width() / tabstrip::kStripUnits;
    // Unchosen tabs first, the chosen (raised) one over its neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &t : tabs) {
            const bool raised = t.shapeTop == 0 && t.shapeHeight == 40;
            if (raised != (pass == 1))
                continue;
            // The 2-pixel pen is centred on the outline, so an inset of 1 keeps the stroke inside
            // the tab.
            QRectF r(t.left * k + 1, t.shapeTop + 1, t.width * k - 2, t.shapeHeight - 2);
            p.setPen(QPen(palette().color(QPalette::WindowText), 2));
            p.setBrush(t.fill);
            p.drawRoundedRect(r, 6, 6);
        }
    }
}

bool TabStrip::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton) {
            // A label keeps the mouse after a press, so the release can come from outside it; the
            // rect check drops that click.
            for (int i = 0; i < tabstrip::kTabs; ++i)
                if (o == lblTab[i] && lblTab[i]->rect().contains(me->position().toPoint()))
                    Q_EMIT tabClicked(i + 1);
        }
    }
    return QWidget::eventFilter(o, e);
}

void TabStrip::mouseMoveEvent(QMouseEvent *) { Q_EMIT mouseMoved(); }
