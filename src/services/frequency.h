#pragma once
// The operating frequency as a number and the modem mode it calls for.

#include <QString>

// Reads a frequency text as a decimal number: leading blanks and tabs skipped,
// an optional sign, "." as the decimal point, reading stops at the first
// character that does not belong to the number; no number reads as 0.
double LeadingNumber(const QString &text);

// "GMSK" below 144 MHz, "FSK-W" from 144 MHz up (a text without a number
// gives "GMSK").
QString ModeFromFrequency(const QString &frequencyText);
