/*
 * Keeps server values in one line of text, joined by '^' and scrambled by shifting each code-page
 * byte by an amount taken from the key. Reading and writing use the same shift with opposite
 * signs. A failed read gives default values, a failed write gives false.
 */
#include "serverfile.h"

#include "services/ansi.h"
#include "services/filesave.h"

#include <QFile>
#include <QStringList>
#include <cmath>

namespace serverfile {

namespace {
std::optional<QString> shift(const QString &in, double delta)
{
    const QByteArray bytes = ToAnsi(in);
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Codes do not wrap round: 250 shifted by 10 would be 260, and the whole line is refused.
        const double code = std::nearbyint(double(static_cast<unsigned char>(c)) + delta);
        if (code < 0 || code > 255)
            return std::nullopt;
        out.append(char(int(code)));
    }
    return FromAnsi(out);
}
} // namespace

std::optional<QString> Decrypt(const QString &name, qint32 key)
{
    return shift(name, -double(key) + DescrambleOffset);
}

std::optional<QString> Scramble(const QString &plain, qint32 key)
{
    auto s = shift(plain, double(key) - DescrambleOffset);
    // readFile() ends the line at the first line feed and drops a closing carriage return, so a
    // shifted byte that became either would lose data.
    if (s && (s->contains(QLatin1Char('\r')) || s->contains(QLatin1Char('\n'))))
        return std::nullopt;
    return s;
}

ServerValues parse(const QString &line, qint32 key)
{
    ServerValues v;
    const auto plain = Decrypt(line, key);
    if (!plain)
        return v;
    // Field 0 is skipped, and a field absent from a short line keeps its default.
    const QStringList f = plain->split(QLatin1Char('^'));
    if (f.size() > 1) v.ftpHost = f.at(1);
    if (f.size() > 2) v.ftpUser = f.at(2);
    if (f.size() > 3) v.ftpPassword = f.at(3);
    if (f.size() > 4) v.url = f.at(4);
    return v;
}

ServerValues readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.read(64 * 1024);
    const qsizetype end = all.indexOf('\n');
    if (end >= 0)
        all.truncate(end);
    if (all.endsWith('\r'))
        all.chop(1);
    return parse(FromAnsi(all));
}

bool writeFile(const QString &path, const ServerValues &v, qint32 key)
{
    const QString plain = QStringList{QStringLiteral("Talvo"), v.ftpHost, v.ftpUser, v.ftpPassword, v.url}
                              .join(QLatin1Char('^'));
    if (FromAnsi(ToAnsi(plain)) != plain)
        return false; // a character the file's code page cannot hold
    const auto line = Scramble(plain, key);
    if (!line)
        return false;
    return WriteWholeFile(path, ToAnsi(*line) + "\r\n", true);
}

} // namespace serverfile
