#include "downloader.h"

#include "services/appstate.h"

#include <QDebug>
#include <QSaveFile>
#include <QPointer>
#include <QTimer>

namespace {

net::Limits pictureLimits()
{
    net::Limits l;
    l.connectTimeoutSec = 10;
    // The low-speed guard is the network layer's: a read that does not move
    // usefully ends as too slow.
    l.maxBytes = 25ll * 1024 * 1024;
    return l;
}

} // namespace

KeyedDownloader::KeyedDownloader(AppState &state, QObject *parent)
    : QObject(parent), m_state(state), m_limits(pictureLimits())
{
}

KeyedDownloader::~KeyedDownloader()
{
    // The waiting reads never start; the running ones end (each a cancel
    // sent to the network thread), and none reports anything after its
    // request went.
    m_waiting.clear();
    auto reads = std::move(m_reads);
    m_reads.clear();
    reads.clear();
}

bool KeyedDownloader::AddPendingKey(const QString &key)
{
    if (m_pending.contains(key))
        return false;
    m_pending << key;
    return true;
}

void KeyedDownloader::RemovePendingKey(const QString &key)
{
    m_pending.removeAll(key);
}

void KeyedDownloader::retire(const QString &key)
{
    auto it = m_reads.find(key);
    if (it == m_reads.end())
        return;
    // The request may be the one whose callback is running: destroy it later.
    m_retired.push_back(std::move(it->second.request));
    m_reads.erase(it);
    QPointer<KeyedDownloader> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // A read whose PictureReady still runs keeps what it holds.
        std::erase_if(self->m_retired, [&](const std::unique_ptr<net::HttpRequest> &r) {
            for (const auto &[key, ready] : self->m_ready)
                if (ready.request == r.get())
                    return false;
            return true;
        });
    });
}

qint64 KeyedDownloader::totalBytes() const
{
    qint64 total = 0;
    for (const auto &[key, bytes] : m_taken)
        total += bytes;
    return total;
}

void KeyedDownloader::charge(const QString &key, quint64 serial, qint64 bytes)
{
    auto it = m_reads.find(key);
    if (it == m_reads.end() || it->second.serial != serial)
        return;
    m_taken[key] = bytes;
    if (m_totalCap <= 0 || totalBytes() <= m_totalCap)
        return;
    // Runs inside the request's progress: the read is only retired here,
    // and its failure reported from the event loop.
    qWarning().noquote() << "Read cancelled: the reads together passed" << m_totalCap << "bytes:" << key;
    retire(key);
    m_taken.erase(key);
    QMetaObject::invokeMethod(
        this, [this, key] {
            if (m_reads.find(key) != m_reads.end())
                return; // a new read runs under the key
            RemovePendingKey(key);
            emit noImage(key);
            startWaiting();
        },
        Qt::QueuedConnection);
}

QStringList KeyedDownloader::RunningKeys() const
{
    QStringList running;
    for (const QString &key : m_pending)
        if (m_reads.count(key))
            running << key;
    return running;
}

int KeyedDownloader::countedReads() const
{
    int counted = 0;
    for (const auto &[key, read] : m_reads)
        counted += read.slow ? 0 : 1;
    return counted;
}

void KeyedDownloader::startWaiting()
{
    while (!m_waiting.empty() && (m_maxRunning <= 0 || countedReads() < m_maxRunning)) {
        const Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        start(next.url, next.key);
    }
}

void KeyedDownloader::DownloadFile(const QString &picture_url, int CacheMode, const QString &Key)
{
    Q_UNUSED(CacheMode);
    if (!AddPendingKey(Key)) {
        retire(Key); // cancels the running read under this key
        std::erase_if(m_waiting, [&](const Waiting &w) { return w.key == Key; });
    }
    m_taken.erase(Key);
    m_state.DownloadData.clear();

    if (!net::isWebAddress(picture_url)) {
        RemovePendingKey(Key);
        emit noImage(Key);
        startWaiting();
        return;
    }
    if (m_maxRunning > 0 && (countedReads() >= m_maxRunning || !m_waiting.empty())) {
        m_waiting.push_back({Key, picture_url});
        startWaiting();   // a read replaced under Key left its place
        return;
    }
    start(picture_url, Key);
}

void KeyedDownloader::start(const QString &picture_url, const QString &Key)
{
    const quint64 serial = ++m_serial;
    QPointer<KeyedDownloader> self(this);
    auto done = [self, Key, serial](const net::HttpResult &r) {
        if (self)
            self->complete(Key, serial, r);
    };
    auto progress = [self, Key, serial](qint64 total, qint64 now) {
        if (!self)
            return;
        self->charge(Key, serial, now);
        // Delivered from the event loop, never from inside the transfer.
        QMetaObject::invokeMethod(
            self, [self, Key, total, now] {
                if (self && self->isPending(Key))
                    emit self->Progress(Key, total, now);
            },
            Qt::QueuedConnection);
    };
    Read read;
    read.serial = serial;
    read.request = std::make_unique<net::HttpRequest>(picture_url, QStringLiteral("Talvo"), m_limits, done,
                                                      progress, m_fileOf ? m_fileOf(Key) : QString());
    m_reads[Key] = std::move(read);
    if (m_slowAfterMs > 0) {
        QTimer::singleShot(m_slowAfterMs, this, [this, Key, serial] {
            const auto it = m_reads.find(Key);
            if (it == m_reads.end() || it->second.serial != serial)
                return;   // ended, or replaced by a newer read
            it->second.slow = true;
            startWaiting();
        });
    }
}

void KeyedDownloader::complete(const QString &key, quint64 serial, const net::HttpResult &result)
{
    auto it = m_reads.find(key);
    if (it == m_reads.end() || it->second.serial != serial)
        return; // a read that was replaced or cancelled
    // Kept alive through the handlers: a read into a file holds what arrived.
    net::HttpRequest *const request = it->second.request.get();
    retire(key);
    m_taken.erase(key);
    const qint64 size = result.body.isEmpty() ? result.bytes : result.body.size();
    // The next waiting read takes the place this one leaves.
    startWaiting();
    if (!result.ok || size < MinimumBytes) {
        RemovePendingKey(key);
        emit noImage(key);
        return;
    }
    if (m_totalCap > 0 && totalBytes() + size > m_totalCap) {
        qWarning().noquote() << "Read dropped: the reads together passed" << m_totalCap << "bytes:" << key;
        RemovePendingKey(key);
        emit noImage(key);
        return;
    }
    m_taken[key] = size;
    const bool toFile = result.body.isEmpty();
    if (toFile)
        m_ready[key] = Ready{request, size};
    else
        m_state.DownloadData = result.body;
    // The whole read, reported however fast it was: the transfer's own
    // figures come from the event loop, after a quick read has ended.
    emit Progress(key, size, size);
    emit PictureReady(key);
    if (toFile)
        m_ready.erase(key);
    // A handler that started a new read under the same key keeps it pending.
    if (m_reads.find(key) == m_reads.end())
        RemovePendingKey(key);
}

qint64 KeyedDownloader::readyBytes(const QString &key) const
{
    const auto it = m_ready.find(key);
    return it == m_ready.end() ? 0 : it->second.bytes;
}

std::unique_ptr<QSaveFile> KeyedDownloader::takeReadyFile(const QString &key)
{
    const auto it = m_ready.find(key);
    if (it == m_ready.end())
        return nullptr;
    net::HttpRequest *request = std::exchange(it->second.request, nullptr);
    return request ? request->takeFile() : nullptr;
}
