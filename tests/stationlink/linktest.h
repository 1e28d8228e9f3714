#pragma once
// Helpers shared by the station-link tests.
#include "services/appstate.h"
#include "services/flow.h"
#include "services/language.h"
#include "testservers.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the folder as needed.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Over the file's own bytes (no new file), as an editor saving in place does.
inline bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.write(bytes) == bytes.size() && f.resize(bytes.size());
}

// A plain picture of the given size, encoded in `format` ("JPEG", "PNG", "BMP").
inline QByteArray pictureBytes(int w, int h, const char *format = "JPEG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format, 90);
    return b;
}

// A station whose data folder is `dataFolder` and whose shared server, TX
// image server and Digi-Sites server are the test servers (Digi-Sites
// publishing stays off until a test sets DigiSitesUploadOn). LangText(k)
// reads "L<k>"; information boxes are collected in `infos`.
inline void useTestServers(AppState &app, const TestServers &srv, const QString &dataFolder, QStringList *infos)
{
    app.DataFolder = dataFolder;
    app.ServerUrl = srv.webBase();
    app.ServerFtpHost = srv.ftpHost();
    app.ServerFtpUser = srv.ftpUser();
    app.ServerFtpPassword = srv.ftpPassword();
    for (int k = 1; k <= kLanguageTexts; ++k)
        app.LangText[k] = QStringLiteral("L%1").arg(k);
    app.showInfoBox = [infos](const QString &p) { *infos << p; };
    SettingsRecord &s = app.settings;
    s.TxServerAddress = srv.ftpHost();
    s.TxServerUser = srv.ftpUser();
    s.TxServerPassword = srv.ftpPassword();
    s.DigiSitesAddress = srv.ftpHost();
    s.DigiSitesUser = srv.ftpUser();
    s.DigiSitesPassword = srv.ftpPassword();
}

// Waits, the event loop turning, until every flow started has ended (a
// reception with its report, publications and list refreshes). False when
// some still runs after `ms`.
inline bool flowsEnded(int ms = 60000)
{
    return QTest::qWaitFor([] { return flow::RunningFlows() == 0; }, ms);
}
