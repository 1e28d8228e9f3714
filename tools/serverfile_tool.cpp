// Writes a Server.txt for a shared server with the program's own scramble:
//   talvo-serverfile OUTPUT FTP-HOST FTP-USER FTP-PASSWORD WEB-ADDRESS
// The password may be given as "-" to read it from standard input, so that it
// stays out of the process list and the shell history: from a terminal it is
// asked for and typed without echo, from a pipe its first line is taken.
#include "mainwindow/serverfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <string>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// One line of standard input without its line end.
QString readOneLine()
{
    QTextStream in(stdin);
    return in.readLine();
}

// Asks for the password on the terminal and reads it with the echo off; the
// terminal's settings come back whatever is typed.
QString promptWithoutEcho(QTextStream &err)
{
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    // The prompt comes once the echo is off: what is typed after it stays unseen.
    err << "FTP password: " << Qt::flush;
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += char(c);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    else
        err << "\n" << Qt::flush;
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace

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
    if (v.ftpPassword == QLatin1String("-"))
        v.ftpPassword = isatty(STDIN_FILENO) ? promptWithoutEcho(err) : readOneLine();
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
