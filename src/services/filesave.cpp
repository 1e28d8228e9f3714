/*
 * Writes, copies, extends and reads files so that a failed write is reported and, where a file is
 * replaced, the new content is completed under a temporary name before it takes the target's. The
 * whole-file functions do this with QSaveFile and end in CommitWholeFile; the regular-file
 * functions use POSIX descriptors, refuse links and hand back an errno value. CopyWholeFile and
 * AppendWholeTail tell one process-wide watch before they touch the target. RunFileWork takes such
 * work off the main thread, one piece at a time.
 */
#include "filesave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QMutex &itemWriteWatchLock()
{
    static QMutex lock;
    return lock;
}

std::function<void(const QString &)> &itemWriteWatch()
{
    static std::function<void(const QString &)> watch;
    return watch;
}

// The watch is copied under the lock and called outside it, so a watch may itself call
// WatchItemWrites without a deadlock. A call already under way can still reach the old watch after
// it was replaced.
void tellItemWrite(const QString &path)
{
    std::function<void(const QString &)> watch;
    {
        QMutexLocker hold(&itemWriteWatchLock());
        watch = itemWriteWatch();
    }
    if (watch)
        watch(path);
}
} // namespace

// There is one watch at a time: a new one replaces the last, and an empty function turns the
// telling off.
void WatchItemWrites(std::function<void(const QString &path)> watch)
{
    QMutexLocker hold(&itemWriteWatchLock());
    itemWriteWatch() = std::move(watch);
}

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
    // Asked for before the first byte is written, so private content does not wait in the
    // temporary file under wider permissions.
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
    // Told once both files are open, so a copy that cannot start is not announced; one that fails
    // later has been.
    tellItemWrite(target);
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
    // Flushed here, ahead of the flush in CommitWholeFile, so that a full disk shows before
    // beforeReplace runs. That callback is the last chance to refuse, with the copy complete and
    // the target still untouched.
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

// A save cut off leaves its temporary file behind, named as the target plus a dot and six
// characters. With the target pattern "*.jpg", "a.jpg.Xy12Ab" is cut to "a.jpg", matches and is
// removed.
QStringList RemoveSaveLeftovers(const QString &folder, const QStringList &targets, const QDateTime &olderThan)
{
    QList<QRegularExpression> names;
    for (const QString &t : targets)
        names << QRegularExpression(QRegularExpression::wildcardToRegularExpression(t));
    static const QRegularExpression tail(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    QStringList removed;
    const QDir dir(folder);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = f.fileName();
        // The age limit spares a save that is still running: a file modified at olderThan or later
        // stays.
        if (!tail.match(name).hasMatch() || f.lastModified() >= olderThan)
            continue;
        const QString target = name.chopped(7);
        const bool ours = std::any_of(names.cbegin(), names.cend(),
                                      [&](const QRegularExpression &n) { return n.match(target).hasMatch(); });
        if (ours && QFile::remove(f.filePath()))
            removed << name;
    }
    return removed;
}

// Extends the file in place, without a temporary copy, so a failure has to be undone by cutting
// back to the old size.
bool AppendWholeTail(const QString &path, const QByteArray &tail)
{
    QFile f(path);
    // ReadWrite would create a missing file, hence the check for existence first.
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return false;
    const qint64 oldSize = f.size();
    tellItemWrite(path);
    if (f.seek(oldSize) && f.write(tail) == tail.size() && f.flush() && f.error() == QFileDevice::NoError)
        return true;
    // A part of the tail may be on the disk: cutting it off frees its room.
    f.unsetError();
    f.resize(oldSize);
    return false;
}

namespace {
void setError(int *error, int value)
{
    if (error)
        *error = value;
}

// An open descriptor of `path` that is a regular file, never through a link.
int openRegular(const QString &path, int flags, int *error)
{
    // O_NOFOLLOW refuses a link as the last part of the path. O_NONBLOCK keeps the open from
    // waiting on a FIFO, so that the type check below can turn it down.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errno);
        return -1;
    }
    // Asked of the descriptor, not the path, so the file checked is the very one the caller will
    // use.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        setError(error, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, S_ISDIR(st.st_mode) ? EISDIR : ELOOP);
        ::close(fd);
        return -1;
    }
    return fd;
}

// write() may take less than it was given: of 100 bytes it may take 60, and the next round sends
// 40 from offset 60. On false, errno holds the reason.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; ENOSPC lets IsNoRoomError recognise it.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}
} // namespace

// *bytes is left alone when the open fails, but holds the part read so far when a later read
// fails. *error is set on failure only.
bool ReadRegularFile(const QString &path, QByteArray *bytes, int *error)
{
    const int fd = openRegular(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    bytes->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buf, n);
    }
    ::close(fd);
    return true;
}

bool ReplaceRegularFile(const QString &path, const QByteArray &bytes, int *error)
{
    struct stat st;
    const QByteArray target = QFile::encodeName(path);
    // A missing target passes this check and is created by the rename.
    if (::lstat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setError(error, S_ISDIR(st.st_mode) ? EISDIR : ELOOP);
        return false;
    }
    // Made beside the target because rename() works only within one file system. mkostemp writes
    // the real name over the six X's, so temp is the name to rename or unlink afterwards.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);   // O_EXCL: never through a link
    if (fd < 0) {
        setError(error, errno);
        return false;
    }
    // Synced before the rename, so the target's name is not given to data that has yet to reach
    // the disk.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept at once, since close() may change errno.
    const int writeErrno = errno;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces the name itself: a link put there meanwhile goes, its
    // target stays as it was.
    if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
        setError(error, ok ? errno : writeErrno);
        ::unlink(temp.constData());
        return false;
    }
    // Reads the file back and compares it. The rename is done by now, so a false from here on does
    // not mean that the old content is still there.
    QByteArray back;
    if (!ReadRegularFile(path, &back, error))
        return false;
    if (back != bytes) {
        setError(error, EIO);
        return false;
    }
    return true;
}

// Without O_TRUNC or O_EXCL an existing file is a success and keeps its content; the mode 0600
// applies only to a file created here.
bool CreateEmptyFile(const QString &path, int *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool IsNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

namespace {
// Item files are written one at a time, in the order handed over.
QMutex &fileWorkLock()
{
    static QMutex lock;
    return lock;
}
} // namespace

flow::Task<void> RunFileWork(std::function<void()> work)
{
    // Off the main thread, or without an application, the work runs at once and takes no lock.
    // Work that calls RunFileWork again from its own thread thus does not wait for the lock that
    // thread already holds.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        co_return;
    }
    // A thread of its own for each piece, made here: it sees the files as
    // this thread does (its mounts included), and costs nothing beside a
    // write with its sync. It ends by itself after telling the flow.
    co_await flow::Wait<void>([&work](flow::Done<void> done) {
        QThread *thread = QThread::create([work = std::move(work), done] {
            {
                // Released before done(), so the flow is not resumed while this thread still holds
                // up the next piece of work.
                QMutexLocker inTurn(&fileWorkLock());
                work();
            }
            done();
        });
        thread->setObjectName(QStringLiteral("file-work"));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    });
}
