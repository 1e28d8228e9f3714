/*
 * Keeps the shared values and tells listeners about changes. Most setters go through update(),
 * which stores and emits only when the value differs. Busy is not stored but worked out from the
 * upload flag and the count of living PreparingItem objects, so whatever changes either one
 * compares itemBusy() before and after and emits itemBusyChanged only when the answer flips.
 * Messages go to a window's callback once it is set, else to the log.
 */
#include "appstate.h"
#include "language.h"

#include "ftptls.h"
#include "uploadqueue.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

AppState::AppState()
    : m_ftpTls(std::make_unique<FtpTlsRecord>(*this)), m_uploadQueue(std::make_unique<UploadQueue>(*this))
{
    // One entry more than there are texts, because numbering starts at 1. Each index up to
    // kLanguageTexts is valid before a language is loaded and reads as an empty text.
    LangText.resize(kLanguageTexts + 1);
    MenuItems.resize(18);
    // Installed assets, or the source tree's when run from a build folder.
    QString installed = QStringLiteral(TALVO_INSTALL_ASSETS);
    QString source = QStringLiteral(TALVO_SOURCE_ASSETS);
    // The variable wins without a check that its folder exists; an empty value counts as unset.
    QByteArray env = qgetenv("TALVO_ASSETS");
    if (!env.isEmpty())
        ProgramFolder = QString::fromLocal8Bit(env);
    else if (QFileInfo(source).isDir())
        ProgramFolder = source;
    else
        ProgramFolder = installed;
}

QString AppState::dataPath(const QString &relPath) const
{
    return QDir(DataFolder).filePath(relPath);
}

QString AppState::assetPath(const QString &relPath) const
{
    // An empty DataFolder would make QDir mean the working directory, and a file lying there would
    // pass for the user's copy.
    if (!DataFolder.isEmpty()) {
        QString user = QDir(DataFolder).filePath(relPath);
        if (QFileInfo::exists(user))
            return user;
    }
    return QDir(ProgramFolder).filePath(relPath);
}

void AppState::info(const QString &prompt) const
{
    if (showInfoBox)
        showInfoBox(prompt);
    else
        qInfo().noquote() << "Talvo:" << prompt;
}

std::unique_ptr<QSettings> AppState::placeStore() const
{
    if (DataFolderChosen && !DataFolder.isEmpty())
        return std::make_unique<QSettings>(dataPath(QStringLiteral("Talvo.conf")), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Talvo"), QStringLiteral("Talvo"));
}

void AppState::statusNotice(const QString &text, bool red) const
{
    if (showStatusNotice)
        showStatusNotice(text, red);
    else
        qInfo().noquote() << "Talvo:" << text.trimmed();
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares them.
AppState::~AppState() = default;

net::FtpTlsMemory *AppState::ftpTls() const
{
    return m_ftpTls.get();
}

namespace {
// Stores `value` and emits `changed` when it differs.
template <class T, class Signal>
void update(AppState *s, T &member, const T &value, Signal changed)
{
    if (member == value)
        return;
    // Stored before the signal, so a slot that calls the getter sees the new value.
    member = value;
    emit(s->*changed)(member);
}
} // namespace

void AppState::setUploadFailed(bool failed) { update(this, m_uploadFailed, failed, &AppState::uploadFailedChanged); }
void AppState::setUploadRunning(bool running)
{
    // Taken before the update, since itemBusy() reads m_uploadRunning. If an upload ends while a
    // preparation lives, busy stays true and only uploadRunningChanged goes out.
    const bool busy = itemBusy();
    update(this, m_uploadRunning, running, &AppState::uploadRunningChanged);
    if (itemBusy() != busy)
        emit itemBusyChanged(itemBusy());
}

bool AppState::refuseWhileItemBusy() const
{
    if (!itemBusy())
        return false;
    info(LanguageText(*this, m_uploadRunning ? kTextUploadStillRunning : kTextItemStillPreparing));
    return true;
}

PreparingItem::PreparingItem(AppState &app) : m_app(app)
{
    const bool busy = app.itemBusy();
    ++app.m_itemPreparing;
    if (!busy)
        emit app.itemBusyChanged(true);
}

PreparingItem::~PreparingItem()
{
    const bool busy = m_app.itemBusy();
    // With two preparations alive, the first to end takes the count from 2 to 1 silently; the
    // second reaches 0 and emits false, unless an upload still runs. The AppState must outlive
    // this object.
    --m_app.m_itemPreparing;
    if (busy != m_app.itemBusy())
        emit m_app.itemBusyChanged(m_app.itemBusy());
}
void AppState::setModemMode(const QString &mode) { update(this, m_modemMode, mode, &AppState::modemModeChanged); }
void AppState::setCqMode(bool cq) { update(this, m_cqMode, cq, &AppState::cqModeChanged); }
void AppState::setTuneActive(bool active) { update(this, m_tuneActive, active, &AppState::tuneActiveChanged); }
void AppState::setTxItemName(const QString &name) { update(this, m_txItemName, name, &AppState::txItemNameChanged); }
void AppState::setRxItemPath(const QString &path) { update(this, m_rxItemPath, path, &AppState::rxItemPathChanged); }
void AppState::setTxItemPath(const QString &path) { update(this, m_txItemPath, path, &AppState::txItemPathChanged); }
void AppState::setSignalReport(const QString &report)
{
    update(this, m_signalReport, report, &AppState::signalReportChanged);
}
void AppState::setDigiSitesRows(const QStringList &rows)
{
    update(this, m_digiSitesRows, rows, &AppState::digiSitesRowsChanged);
}
void AppState::setDigiSitesBoxes(const QStringList &rows)
{
    update(this, m_digiSitesBoxes, rows, &AppState::digiSitesBoxesChanged);
}
void AppState::setUsers(const QStringList &rows) { update(this, m_users, rows, &AppState::usersChanged); }
