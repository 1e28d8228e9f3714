// Server.txt: the scrambled line and its fields; values that can be written
// are read back from the file unchanged.
#include "fuzzinput.h"
#include "mainwindow/serverfile.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString line = fuzz::text(data, size);
    const serverfile::ServerValues values = serverfile::parse(line);
    serverfile::Decrypt(line, serverfile::ServerFileKey);
    const QString path = dir.filePath(QStringLiteral("Server.txt"));
    if (serverfile::writeFile(path, values)) {
        const serverfile::ServerValues back = serverfile::readFile(path);
        fuzz::require(back.ftpHost == values.ftpHost && back.ftpUser == values.ftpUser
                          && back.ftpPassword == values.ftpPassword && back.url == values.url,
                      "server file: load, save, load");
    }
    return 0;
}
