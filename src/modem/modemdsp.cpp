/*
 * Translates mode names, supplies the signal figures for each mode and converts between decibels
 * and power ratios.
 */
#include "modemdsp.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mdsp {

Mode modeFromName(const std::string &name)
{
    std::string up;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c)))
            up += char(std::toupper(static_cast<unsigned char>(c)));
    return up == "FSK-W" ? Mode::FskW : Mode::Gmsk;
}

const char *modeName(Mode m)
{
    return m == Mode::FskW ? "FSK-W" : "GMSK";
}

ModeParams modeParams(Mode m)
{
    if (m == Mode::FskW)
        return {500.0f, 1.0f, 2, 1000.0f, 800.0f};
    return {62.5f, 1.0f, 4, 170.0f, 250.0f};
}

float toDb(float ratio)
{
    // The lower limit keeps the logarithm finite: a ratio of 0 gives -120 dB instead of minus
    // infinity.
    return 10.0f * std::log10(std::max(ratio, 1e-12f));
}

float fromDb(float db)
{
    return std::pow(10.0f, db / 10.0f);
}

} // namespace mdsp
