// Writes a Server.txt for a shared server with the program's own scramble:
//   talvo-serverfile OUTPUT FTP-HOST FTP-USER FTP-PASSWORD WEB-ADDRESS
// The password may be given as "-" to read it from standard input, so that it
// stays out of the process list and the shell history.
#include "mainwindow/serverfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (a.size() != 6) {
        err << "usage: talvo-serverfile OUTPUT FTP-HOST FTP-USER FTP-PASSWORD|- WEB-ADDRESS\n";
        return 2;
    }
    serverfile::ServerValues v{a.at(2), a.at(3), a.at(4), a.at(5)};
    if (v.ftpPassword == QLatin1String("-")) {
        QTextStream in(stdin);
        v.ftpPassword = in.readLine();
    }
    if (!v.url.isEmpty() && !v.url.endsWith(QLatin1Char('/')))
        v.url += QLatin1Char('/');
    for (const QString &f : {v.ftpHost, v.ftpUser, v.ftpPassword, v.url}) {
        if (f.contains(QLatin1Char('^'))) {
            err << "talvo-serverfile: a value may not contain '^'\n";
            return 2;
        }
    }
    // A station's data folder that does not exist yet is made, as the
    // program would make it on its first start.
    const QString folder = QFileInfo(a.at(1)).absolutePath();
    if (!QDir().mkpath(folder)) {
        err << "talvo-serverfile: cannot create the folder " << folder << "\n";
        return 1;
    }
    if (!serverfile::writeFile(a.at(1), v)) {
        err << "talvo-serverfile: cannot write " << a.at(1)
            << " (a value holds a character the scramble cannot carry, or the file cannot be written)\n";
        return 1;
    }
    return 0;
}
