/*
 * Prepares and runs one talvo process per Station, inside a temporary folder that holds its
 * settings, state file, trigger file and log. The free functions find the sound server and fill a
 * settings record, which writeFiles() puts on disk before start() launches the program on that
 * folder. From then on the two processes talk through files and the environment: pullTrigger()
 * creates a file the station waits for, and readWindowState() parses what the station reports.
 * stop() ends the process, at the latest when the Station is destroyed.
 */
#include "stations.h"

#include "mainwindow/listfiles.h"
#include "mainwindow/secretstore.h"
#include "mainwindow/serverfile.h"
#include "mainwindow/settingsfile.h"
#include "stationlink/blocklist.h"
#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace e2e {

// The environment variable wins; the file under the temporary folder is read only when the
// variable is unset or empty.
QString pulseServer(QString *why)
{
    QString address = qEnvironmentVariable("TALVO_PULSE_SERVER");
    if (address.isEmpty()) {
        const QString dir = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
        QFile f(dir + QStringLiteral("/talvo-test-env/pulse-server"));
        if (f.open(QIODevice::ReadOnly))
            address = QString::fromUtf8(f.readAll()).trimmed();
    }
    if (address.isEmpty()) {
        *why = QStringLiteral("no PulseAudio test server: run scripts/test-env.sh start first "
                              "(it needs the Debian package pulseaudio)");
        return {};
    }
    // An address can outlive its server, so a socket path is checked on disk: "unix:/tmp/p" is
    // tested as "/tmp/p". Other kinds of address are returned without a check.
    if (address.startsWith(QLatin1String("unix:")) && !QFileInfo::exists(address.mid(5))) {
        *why = QStringLiteral("the PulseAudio test server at %1 is not running: "
                              "run scripts/test-env.sh start again").arg(address);
        return {};
    }
    return address;
}

// Server logins and the station's coordinates are not set here. Callers add them to the record
// before writeFiles() stores it.
SettingsRecord stationSettings(const QString &callsign, const QString &operatorName, const QString &frequency)
{
    SettingsRecord s;
    s.OwnCallsign = callsign;
    s.OperatorName = operatorName;
    s.CurrentFrequency = frequency;
    s.PttPort = QStringLiteral("NONE");
    s.TxModLevel = 50;               // 16000 of 32767
    s.SoundInDevice = -1;            // the sound server's defaults: "air_in" and "air"
    s.SoundOutDevice = -1;
    s.LanguageName = QStringLiteral("English");
    s.PanelSide = QStringLiteral("Left");
    s.GuiScale = 1.0f;
    s.SpeechOn = 0;
    s.GreetingOn = 0;
    s.SoundOkOn = 0;
    s.SoundFailedOn = 0;
    s.ShowHelpMessages = false;
    return s;
}

void useWebSpace(SettingsRecord &s, const TestServers &web)
{
    s.TxServerAddress = web.ftpHost();
    s.TxServerUser = web.ftpUser();
    s.TxServerPassword = web.ftpPassword();
    s.TxServerUrl = web.webBase();
}

void useDigiSites(SettingsRecord &s, const TestServers &server, const QString &folder)
{
    s.DigiSitesAddress = server.ftpHost();
    s.DigiSitesUser = server.ftpUser();
    s.DigiSitesPassword = server.ftpPassword();
    s.DigiSitesFolder = folder;
    s.DigiSitesUploadOn = 1;
}

// A file that cannot be opened gives an empty map, so callers can poll before the station has
// written anything. For a repeated key, value() returns the first line in the file.
WindowState readWindowState(const QString &file)
{
    WindowState st;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return st;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // QMultiMap hands back the values of a key newest first; insert in
    // reverse so that values() keeps the list's order.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        // Only the first TAB separates key from value. "maplabel", TAB, then five TAB-separated
        // fields keeps those five fields together as the value.
        const qsizetype tab = it->indexOf(QLatin1Char('\t'));
        // Drops lines without a TAB (-1) and lines with an empty key (0).
        if (tab > 0)
            st.insert(it->left(tab), it->mid(tab + 1));
    }
    return st;
}

Station::Station(const QString &name) : m_name(name)
{
    m_stateFile = m_dir.filePath(QStringLiteral("test-state.txt"));
    m_trigger = m_dir.filePath(QStringLiteral("test-send.now"));
    m_logFile = m_dir.filePath(QStringLiteral("test-output.log"));
}

// The process has to end before the members go, since destroying m_dir removes the folder it works
// in.
Station::~Station() { stop(); }

QString Station::path(const QString &rel) const { return m_dir.filePath(rel); }

bool Station::writeFiles(const TestServers &shared, const SettingsRecord &s, QString *why)
{
    // The constructor has no way to report a failed temporary folder, so it is caught here. Call
    // this before start().
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder for station ") + m_name;
        return false;
    }
    // The values are matched by position, so their order must follow the fields of ServerValues.
    const serverfile::ServerValues server{shared.ftpHost(), shared.ftpUser(), shared.ftpPassword(), shared.webBase()};
    if (!serverfile::writeFile(path(QStringLiteral("Server.txt")), server)) {
        *why = QStringLiteral("cannot write Server.txt of ") + m_name;
        return false;
    }
    // Opened on the same folder that start() passes as --data-dir.
    SecretStore secrets(dataFolder());
    if (!settingsfile::saveFile(path(QStringLiteral("Talvo.cfg")), s, &secrets)) {
        *why = QStringLiteral("cannot write Talvo.cfg of ") + m_name;
        return false;
    }
    // 14.230 MHz is worked in GMSK, 145.500 MHz in FSK-W.
    if (!listfiles::writeLines(path(QStringLiteral("Frequencies.txt")),
                               {QStringLiteral("14.230"), QStringLiteral("145.500")})) {
        *why = QStringLiteral("cannot write Frequencies.txt of ") + m_name;
        return false;
    }
    return true;
}

bool Station::writeBlockList(const QStringList &callsigns)
{
    stationlink::BlockList list;
    for (const QString &c : callsigns)
        list.add(c);
    return list.save(path(QStringLiteral("Block.txt")));
}

// True means the process was launched, not that its window is up; wait for hasState() for that.
// Calling this again replaces the QProcess, so stop() a running station first.
bool Station::start(const QString &pulse, const QString &sendPicture)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulse);
    // The settings leave both sound devices at the default, and these two variables decide which
    // devices that means for PulseAudio clients.
    env.insert(QStringLiteral("PULSE_SINK"), QStringLiteral("air"));
    env.insert(QStringLiteral("PULSE_SOURCE"), QStringLiteral("air_in"));
    env.insert(QStringLiteral("TALVO_TEST_STATE"), m_stateFile);
    env.insert(QStringLiteral("TALVO_TEST_MAP"), QStringLiteral("1"));
    // The map's stored choices stay with the station.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    // A value inherited from the shell must not compete with the --data-dir argument below.
    env.remove(QStringLiteral("TALVO_DATA_DIR"));
    if (!sendPicture.isEmpty()) {
        env.insert(QStringLiteral("TALVO_TEST_SEND"), sendPicture);
        env.insert(QStringLiteral("TALVO_TEST_SEND_TRIGGER"), m_trigger);
    }
    m_proc = std::make_unique<QProcess>();
    m_proc->setProcessEnvironment(env);
    // Error output goes into the same log file, so log() shows both. Writing to a file also means
    // no pipe has to be drained while the station runs.
    m_proc->setProcessChannelMode(QProcess::MergedChannels);
    m_proc->setStandardOutputFile(m_logFile);
    m_proc->setStandardInputFile(QProcess::nullDevice());
    m_proc->start(QStringLiteral(TALVO_EXE), {QStringLiteral("--data-dir"), dataFolder()});
    return m_proc->waitForStarted(10000);
}

// The file's existence is the signal and it stays empty. It has meaning only if start() was given
// a picture, since otherwise the path is not passed on.
void Station::pullTrigger()
{
    QFile f(m_trigger);
    f.open(QIODevice::WriteOnly);
}

// QProcess notices an exit while events are processed, so a loop polling this has to keep the
// event loop turning, as QTest::qWait does.
bool Station::running() const { return m_proc && m_proc->state() != QProcess::NotRunning; }

void Station::stop()
{
    if (!m_proc)
        return;
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        // Asks politely first and kills after 3 seconds, so a station that hangs holds up the
        // caller for about 6 seconds at most.
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
    }
    // Makes running() false and a second stop() return at once.
    m_proc.reset();
}

bool Station::hasState() const { return QFileInfo::exists(m_stateFile); }

QString Station::log() const
{
    QFile f(m_logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    // Takes the last 3000 bytes, or all of a shorter log. The cut is by bytes and can fall inside
    // a multi-byte character.
    return QStringLiteral("---- %1's output ----\n").arg(m_name) + QString::fromLocal8Bit(all.right(3000));
}

} // namespace e2e
