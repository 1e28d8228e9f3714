#pragma once
// The tab strip over the picture area: seven tabs, the chosen one raised and
// blue with white text. Horizontal places are in the strip's 685 units,
// vertical ones in pixels. tabstrip::moveTabs is the pure placement; TabStrip
// is the widget that draws the shapes and holds the seven caption labels.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

namespace tabstrip {

constexpr int kTabs = 7;
constexpr double kStripUnits = 685.0;

struct Tab {
    double left = 0, width = 41;          // strip units (shape and label)
    double shapeTop = 24, shapeHeight = 41; // pixels
    double labelTop = 32, labelHeight = 25;
    QColor fill = QColor(224, 224, 224);
    QColor text = Qt::black;
    double fontPoints = 10;
};
using Tabs = std::array<Tab, kTabs>; // index 0 is tab 1

// The tabs as the window is created: squares of 41 pixels, tab 1 blue.
Tabs initialTabs();
// Whether a language has its own table of tab places.
bool hasTable(const QString &languageName);
// Repaints the strip's state with tab ind (1..7) chosen. Languages without a
// table get the tabs side by side from 0 with widths from their captions
// (captionUnits(i) for tab i, 0-based), shrunk to fit the strip.
void moveTabs(Tabs &tabs, const QString &languageName, float scale, int ind,
              const std::function<double(int)> &captionUnits);

} // namespace tabstrip

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);
    std::array<QLabel *, tabstrip::kTabs> lblTab{};
    tabstrip::Tabs tabs = tabstrip::initialTabs();

    // Places the labels and repaints from `tabs`.
    void apply();
    // The width of caption i in strip units, bold at the given size.
    double captionUnits(int i, double points) const;
    double unitsPerPixel() const { return width() > 0 ? tabstrip::kStripUnits / width() : 1.0; }

Q_SIGNALS:
    void tabClicked(int index); // 1..7
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *) override;
};
