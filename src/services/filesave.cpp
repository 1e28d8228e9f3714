#include "filesave.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <memory>

bool CommitWholeFile(QSaveFile &file)
{
    // QSaveFile buffers its writes: a disk that fills up shows only when the
    // buffer is flushed, and commit() alone would rename a short file over
    // the target.
    if (!file.isOpen() || file.error() != QFileDevice::NoError || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();   // the temporary file goes with the QSaveFile
        return false;
    }
    return file.commit();
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (ownerOnly)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return CommitWholeFile(f);
}

bool CopyWholeFile(const QString &source, const QString &target, const QByteArray &tail,
                   const std::function<bool()> &beforeReplace)
{
    QFile in(source);
    if (target.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buf[65536];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0 || (n > 0 && out.write(buf, n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    if (out.write(tail) != tail.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    if (beforeReplace && !beforeReplace()) {
        out.cancelWriting();
        return false;
    }
    return CommitWholeFile(out);
}

bool AppendWholeTail(const QString &path, const QByteArray &tail)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return false;
    const qint64 oldSize = f.size();
    if (f.seek(oldSize) && f.write(tail) == tail.size() && f.flush() && f.error() == QFileDevice::NoError)
        return true;
    // A part of the tail may be on the disk: cutting it off frees its room.
    f.unsetError();
    f.resize(oldSize);
    return false;
}

namespace {
// Item files are written one at a time, in the order handed over.
QMutex &fileWorkLock()
{
    static QMutex lock;
    return lock;
}
} // namespace

void RunFileWork(const std::function<void()> &work)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    // A thread of its own for each piece, made here: it sees the files as
    // this thread does (its mounts included), and costs nothing beside a
    // write with its sync.
    QEventLoop loop;
    QMutex lock;
    bool finished = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        {
            QMutexLocker inTurn(&fileWorkLock());
            work();
        }
        // Told under the lock: the loop is not left before the quit is posted.
        QMutexLocker hold(&lock);
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->start();
    for (;;) {
        {
            QMutexLocker hold(&lock);
            if (finished)
                break;
        }
        loop.exec();
    }
    thread->wait();
}
