/*
 * Turns a slider's value into a thumb place and fill colour, and pointer or key input back into a
 * value. The setters keep m_min below m_max and m_value between them, so dividing by the range
 * never meets zero. While pointerPlaced is set and snap is off, place and colour follow the
 * thumbOffset left by drag(); otherwise both are worked out from m_value.
 */
#include "slidermodel.h"

#include "rounding.h"

#include <algorithm>
#include <climits>

namespace {
bool fitsRange(long long lo, long long hi)
{
    // The difference is taken in 64 bits, as INT_MAX - (-100) would overflow an int.
    return lo >= INT_MIN && hi <= INT_MAX && hi - lo <= INT_MAX && lo < hi;
}
int clampChannel(double c)
{
    // The inner clamp keeps the double small enough to convert; the outer one turns -1 and 256
    // into 0 and 255.
    return int(std::clamp<long long>(roundEven(std::clamp(c, -1.0, 256.0)), 0, 255));
}
} // namespace

bool SliderModel::setValue(int v)
{
    m_value = std::clamp(v, m_min, m_max);
    return true;
}

bool SliderModel::setMax(int v)
{
    long long mx = v;
    // A maximum at or below the minimum moves to one above it: with minimum -100, setMax(-200)
    // stores -99.
    if (m_min >= mx)
        mx = (long long)m_min + 1;
    if (!fitsRange(m_min, mx))
        return false;
    m_max = int(mx);
    if (m_value > m_max)
        m_value = m_max;
    return true;
}

bool SliderModel::setMin(int v)
{
    long long mn = v;
    if (mn >= m_max)
        mn = (long long)m_max - 1;
    if (!fitsRange(mn, m_max))
        return false;
    m_min = int(mn);
    if (m_value < m_min)
        m_value = m_min;
    return true;
}

int SliderModel::span() const
{
    return vertical ? size.height() - art.D - art.U - art.Th : size.width() - art.L - art.R - art.Tw;
}

int SliderModel::thumbPos() const
{
    if (!snap && pointerPlaced)
        return int(roundEven(thumbOffset));
    const double range = double(m_max) - double(m_min);
    const double s = span();
    // With the default range, value 50 and width 63, span() is 19: 4.75 rounds to 5, 9.5 + 5 + 1
    // to 16, and subtracting -9.5 gives 25.5, so 26. Merging the rounding steps could shift the
    // thumb by a pixel.
    long long p = roundEven(m_value / range * s);
    if (vertical)
        p = roundEven(art.Th / 2.0 + p + 1 + art.Th);
    else
        p = roundEven(art.Tw / 2.0 + p + 1);
    p = roundEven(p - m_min / range * s);
    return int(p);
}

QColor SliderModel::fillColor() const
{
    double a, b; // weights of foreColor and foreColor2
    if (snap || !pointerPlaced) {
        const double range = double(m_max) - double(m_min);
        // Value 50 in -100..100 gives weights 0.25 and 0.75.
        a = (double(m_max) - m_value) / range;
        b = (double(m_value) - m_min) / range;
    } else {
        const double track = vertical ? size.height() - art.D - art.U : size.width() - art.L - art.R;
        const double t = track != 0 ? thumbOffset / track : 0;
        a = 1 - t;
        b = t;
    }
    return QColor(clampChannel(foreColor.red() * a + foreColor2.red() * b),
                  clampChannel(foreColor.green() * a + foreColor2.green() * b),
                  clampChannel(foreColor.blue() * a + foreColor2.blue() * b));
}

QSize SliderModel::resized(QSize wanted) const
{
    if (vertical) {
        const int minLen = art.D + art.U + 2 * art.Th;
        return QSize(art.Thick, std::max(wanted.height(), minLen));
    }
    // At this minimum, 63 with the default art, span() is still one thumb width, so drag() has a
    // nonzero divisor.
    const int minLen = art.L + art.R + 2 * art.Tw;
    return QSize(std::max(wanted.width(), minLen), art.Thick);
}

QSize SliderModel::styleTurned(QSize current, bool toVertical) const
{
    return toVertical ? QSize(current.width(), current.width()) : QSize(current.height(), current.height());
}

void SliderModel::drag(double &x, double &y)
{
    const double range = double(m_max) - double(m_min);
    const double s = span();
    long long v;
    if (!vertical) {
        // Uses x before it is limited below; the value gets its own clamp at the end.
        v = (long long)m_min + roundEven((x - art.Tw) / s * range);
        const double lo = art.Tw / 2.0 + art.L - 1;
        const double hi = size.width() - art.Tw / 2.0 - art.R;
        if (x < lo) x = lo;
        if (x > hi) x = hi;
        thumbOffset = x - art.Tw / 2.0;
    } else {
        // y grows downward, so the value is counted down from the maximum.
        v = (long long)m_max - roundEven((y - art.Th) / s * range);
        const double lo = art.Th / 2.0 + art.D - 1;
        const double hi = size.height() - art.Th / 2.0 - art.U;
        if (y < lo) y = lo;
        if (y > hi) y = hi;
        thumbOffset = size.height() - (y - art.Th / 2.0) - 4;
    }
    pointerPlaced = true;
    m_value = int(std::clamp<long long>(v, m_min, m_max));
}

void SliderModel::key(int keyCode)
{
    long long v = m_value;
    if (keyCode == 37)
        --v;
    else if (keyCode == 39)
        ++v;
    m_value = int(std::clamp<long long>(v, m_min, m_max));
    // Hands the thumb back to m_value, whichever key was pressed.
    pointerPlaced = false;
}
