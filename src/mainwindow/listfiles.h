#pragma once
// The list files that start-up reads and shut-down writes: Frequencies.txt,
// DigiSites.lst, DigiSitesBoxes.lst and Block.txt (Windows-1252, CR LF).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace listfiles {

// Lines of a Windows-1252 text file (CR LF or LF); empty when missing.
QStringList readLines(const QString &path);
// Writes the lines, each ended by CR LF, replacing the file whole
// (WriteWholeFile: on any failure the old file stays).
bool writeLines(const QString &path, const QStringList &lines);

// Frequency entries: lines whose trimmed text is a number, padded on the left
// to 9 characters; a longer numeric line is kept exactly as read.
QStringList frequencyEntries(const QStringList &lines);

// The value of a frequency text in MHz: blanks around it ignored, "." or ","
// as the decimal sign. 0 and ok false when the text is no number.
double frequencyValue(const QString &text, bool *ok = nullptr);

struct FrequencyChoice {
    int index = -1;      // the last entry whose value equals the current frequency
    QString mode;        // "GMSK" below 144 MHz, else "FSK-W"; empty: no match
};
// An empty or non-numeric current frequency chooses nothing.
FrequencyChoice chooseFrequency(const QStringList &entries, const QString &currentFrequency);
// The entry a station without a frequency takes when its list is put back:
// the last one, which the drop-down then shows (-1 when the station has a
// frequency or the list is empty).
int entryForNoFrequency(const QStringList &entries, const QString &currentFrequency);

// DigiSites.lst stores every run of 20 blanks as one "*".
QString digiSiteRowFromLine(const QString &line);
QString digiSiteLineFromRow(const QString &row);

// DigiSitesBoxes.lst: the lines that are not blank, untrimmed.
QStringList boxRows(const QStringList &lines);
// The order of the box and users lists: alphabetical without regard to case,
// equal names in the order they came.
void sortCaseless(QStringList &rows);

// Block.txt: comma-separated fields; leading blanks skipped, a quoted field
// runs to the next quote and may hold commas.
QStringList blockFields(const QStringList &lines);

} // namespace listfiles
