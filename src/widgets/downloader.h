#pragma once
// The keyed downloader: many HTTP reads at once, each under a key its host
// chooses, reported back by key on the user-interface thread. The bytes of a
// finished read are in AppState::DownloadData while PictureReady runs, or,
// for a host that names a file for each key (setFiles), in a temporary file
// beside that file, which the handler may take (takeReadyFile) and commit in
// its place; a read that fails or brings fewer than 1200 bytes is reported
// by noImage.
// Only http and https addresses are read, with time-outs and a size cap.

#include "services/net.h"

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AppState;
class QSaveFile;

class KeyedDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr int MinimumBytes = 1200;
    // Read option that asks for a fresh copy (every read is fresh here).
    static constexpr int FreshCopy = 16;

    explicit KeyedDownloader(AppState &state, QObject *parent = nullptr);
    ~KeyedDownloader() override;

    // Starts reading picture_url under Key and returns at once; past the
    // reads allowed at once (setMaxRunning) the read waits for its turn. A
    // read already running or waiting under Key is cancelled first. An
    // address that cannot be read is reported by noImage before this
    // returns. CacheMode is accepted as the read options; every read
    // bypasses caches.
    void DownloadFile(const QString &picture_url, int CacheMode, const QString &Key);

    // Keys asked for and not yet reported (running or waiting for their
    // turn), in the order they were asked for.
    QStringList PendingKeys() const { return m_pending; }
    bool isPending(const QString &key) const { return m_pending.contains(key); }
    // The pending keys whose reads run now.
    QStringList RunningKeys() const;

    // How many reads run at once (0, the default: all). The others wait and
    // start in the order they were asked for, each as soon as a running read
    // has ended: on a slow line the first pictures come early, not all at
    // the end together. Destroying the downloader drops the waiting reads
    // with the running ones.
    void setMaxRunning(int reads) { m_maxRunning = reads; }
    int maxRunning() const { return m_maxRunning; }
    // A read still running this long after it started (0, the default:
    // never) no longer counts against setMaxRunning: the next waiting read
    // starts beside it, so a slow site never holds the reads asked for after
    // it. It runs on until it ends, or the low-speed guard ends it.
    void setSlowAfter(int ms) { m_slowAfterMs = ms; }
    int slowAfter() const { return m_slowAfterMs; }

    void setLimits(const net::Limits &limits) { m_limits = limits; }
    net::Limits limits() const { return m_limits; }

    // A cap on the bytes of all keys together (0: none), counting for each
    // key the bytes of its last read, running or done: what the host holds
    // while the reads run and writes once they are done. A read whose bytes
    // would pass the cap is cancelled and reported by noImage; a new read
    // under a key gives back what the key's earlier read took.
    void setTotalCap(qint64 bytes) { m_totalCap = bytes; }
    qint64 totalBytes() const;

    // Reads whose key names a file (a non-empty path) go to that file as
    // they arrive, so memory holds buffers, not the files. While PictureReady
    // runs for such a key, readyBytes() gives the size of what arrived and
    // takeReadyFile() the open temporary file, for CommitWholeFile to put in
    // the file's place (it syncs to disk: the taker may do that away from
    // the window's thread). Not taken, it is dropped, and the file keeps
    // what it held.
    void setFiles(std::function<QString(const QString &key)> fileOf) { m_fileOf = std::move(fileOf); }
    bool hasReadyFile(const QString &key) const { return m_ready.count(key) > 0; }
    qint64 readyBytes(const QString &key) const;
    std::unique_ptr<QSaveFile> takeReadyFile(const QString &key);

signals:
    void PictureReady(const QString &id);
    void noImage(const QString &id);
    // While a read runs, and once more with the whole size just before
    // PictureReady, however fast the read was.
    void Progress(const QString &id, qint64 BytesMax, qint64 BytesDone);

private:
    bool AddPendingKey(const QString &key);
    void RemovePendingKey(const QString &key);
    void complete(const QString &key, quint64 serial, const net::HttpResult &result);
    // Starts the read under `key` now.
    void start(const QString &url, const QString &key);
    // Starts waiting reads while fewer than the allowed ones run.
    void startWaiting();
    // The running reads that count against setMaxRunning.
    int countedReads() const;
    void retire(const QString &key);
    // A running read has `bytes` so far; cancels it when the cap is passed.
    void charge(const QString &key, quint64 serial, qint64 bytes);

    AppState &m_state;
    net::Limits m_limits;
    QStringList m_pending;
    struct Read {
        quint64 serial = 0;
        std::unique_ptr<net::HttpRequest> request;
        bool slow = false;   // past setSlowAfter: runs beside the others
    };
    std::map<QString, Read> m_reads;
    struct Waiting {
        QString key, url;
    };
    std::deque<Waiting> m_waiting;   // in the order asked for
    int m_maxRunning = 0;
    int m_slowAfterMs = 0;
    std::vector<std::unique_ptr<net::HttpRequest>> m_retired;
    quint64 m_serial = 0;
    qint64 m_totalCap = 0;
    std::map<QString, qint64> m_taken;  // bytes of each key's last read
    std::function<QString(const QString &)> m_fileOf;
    struct Ready {
        net::HttpRequest *request = nullptr;
        qint64 bytes = 0;
    };
    std::map<QString, Ready> m_ready;   // file reads whose PictureReady runs
};
