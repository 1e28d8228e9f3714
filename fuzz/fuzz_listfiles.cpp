// The list files (Frequencies.txt, DigiSites.lst, Block.txt and the boxes'
// lists) as the program reads them from disk, and their lines written and
// read back unchanged.
#include "fuzzinput.h"
#include "mainwindow/listfiles.h"
#include "services/frequency.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QStringList lines = listfiles::readLines(path);
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    fuzz::require(listfiles::writeLines(copy, lines), "list file: save");
    fuzz::require(listfiles::readLines(copy) == lines, "list file: load, save, load");
    const QStringList entries = listfiles::frequencyEntries(lines);
    listfiles::chooseFrequency(entries, QStringLiteral("14.230"));
    for (const QString &entry : entries)
        ModeFromFrequency(entry);
    for (const QString &line : lines)
        listfiles::digiSiteLineFromRow(listfiles::digiSiteRowFromLine(line));
    listfiles::boxRows(lines);
    listfiles::blockFields(lines);
    return 0;
}
