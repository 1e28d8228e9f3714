#pragma once
// The harness of the two-station test: a station's data folder written as an
// operator's would be (Server.txt, Talvo.cfg, Frequencies.txt, Block.txt), the
// station run as a `talvo` process on the shared PulseAudio air, and its
// window state read back from the file its test hook writes.

#include "services/settingsrecord.h"

#include <QMultiMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestServers;

namespace e2e {

// The address of the test run's PulseAudio server (scripts/test-env.sh writes
// it), or empty with `why` saying what is missing.
QString pulseServer(QString *why);

// Everything but the servers: a complete station that plays into "air" and
// records "air_in", says nothing and plays no sounds.
SettingsRecord stationSettings(const QString &callsign, const QString &operatorName, const QString &frequency);
// The station's own web space on `web` (its FTP login and web address).
void useWebSpace(SettingsRecord &s, const TestServers &web);
// Digi-Sites publishing into `folder` on `server`.
void useDigiSites(SettingsRecord &s, const TestServers &server, const QString &folder);

// The window state a station's test hook reports: "mode", "modemmode", "sound"
// ("open" once the modem has both sound devices), "ptt" ("keyed" or "off"), "call", "rxde", "rxname",
// "rxok", "rxokrow" (many), "onair" (many), and once the station's RX-OK list
// holds a row, the map it opens: "mapname", "maplabel" (many: text, left, top,
// width, height, TAB-separated).
using WindowState = QMultiMap<QString, QString>;
WindowState readWindowState(const QString &file);

class Station {
public:
    explicit Station(const QString &name);
    ~Station(); // stops the process if it still runs
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    QString name() const { return m_name; }
    QString dataFolder() const { return m_dir.path(); }
    QString path(const QString &rel) const;

    // Writes Server.txt for `shared`, Talvo.cfg from `s`, and a frequency list
    // that holds one HF and one UHF frequency the tests do not work. False
    // with `why` on failure.
    bool writeFiles(const TestServers &shared, const SettingsRecord &s, QString *why);
    bool writeBlockList(const QStringList &callsigns);

    // Starts `talvo --data-dir` offscreen on the PulseAudio server. With a
    // picture, the station loads and transmits it once the trigger is pulled.
    bool start(const QString &pulse, const QString &sendPicture = {});
    void pullTrigger();
    bool running() const;
    void stop();

    WindowState state() const { return readWindowState(m_stateFile); }
    bool hasState() const;
    // The tail of the process's output, for failure messages.
    QString log() const;

private:
    QString m_name;
    QTemporaryDir m_dir;
    QString m_stateFile, m_trigger, m_logFile;
    std::unique_ptr<QProcess> m_proc;
};

} // namespace e2e
