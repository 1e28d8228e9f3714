#pragma once
// Disks that fail as real ones do, for root too: a tmpfs of a few pages (a
// nearly full disk: every file on it counts against one size, so a second
// copy of a file needs room of its own and a rename none), a read-only tmpfs
// (a folder nothing can be created in) and a read-only bind of one file (a
// file that cannot be replaced or written, where mode 0444 would not stop
// root). While the guard lives the mount stands over `path`; it is seen by
// the calling thread only (a mount namespace of its own, made once, with no
// propagation back), so no other process or test meets it.
//
// Root may mount. Any other user gets the right in a user namespace of its
// own, entered before main() while the process has one thread: it keeps its
// user and group ids and, of the namespace's capabilities, only the one to
// mount, so files and modes stop it as before. Where the system allows no
// user namespace (a container's filter, a distribution's restriction), a
// read-only folder falls back to mode 0555 (which stops anyone but root); the
// other two cannot be had, ok() is false and why() says why, and the test
// skips, which ctest shows (tests/support/runtest.sh).

#include "services/transferdriver.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testmounts {

inline bool writeProcFile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return ok;
}

// 0 when this process may mount (root, or a user namespace entered here),
// else the error that stopped it.
inline int enterUserNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0)
        return 0;
    if (::unshare(CLONE_NEWUSER) != 0)
        return errno;
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
    if (!writeProcFile("/proc/self/uid_map", map) || !writeProcFile("/proc/self/setgroups", "deny"))
        return errno ? errno : EPERM;
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
    if (!writeProcFile("/proc/self/gid_map", map))
        return errno ? errno : EPERM;
    // The right to mount, and nothing else.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = data[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted =
        CAP_TO_MASK(CAP_SYS_ADMIN);
    if (::syscall(SYS_capset, &header, data) != 0)
        return errno;
    return 0;
}

// Entered while static objects are made, before main() starts any thread
// (a process with threads cannot enter a user namespace).
inline const int userNamespaceError = enterUserNamespace();

} // namespace testmounts

class TestMount {
public:
    static constexpr qint64 kPage = 4096;
    static qint64 pages(qint64 bytes) { return (bytes + kPage - 1) / kPage; }

    enum Kind { SmallDisk, ReadOnlyFolder, ReadOnlyFile };
    // SmallDisk: `bytes` (rounded up to whole pages) over the folder `path`;
    // ReadOnlyFolder: an empty read-only folder over `path`; ReadOnlyFile:
    // the existing file `path` over itself, read-only.
    TestMount(Kind kind, const QString &path, qint64 bytes = 0) : m_path(QDir(path).absolutePath())
    {
        static const int namespaceError = [] {
            if (testmounts::userNamespaceError != 0)
                return testmounts::userNamespaceError;
            if (unshare(CLONE_NEWNS) != 0)
                return errno;
            // A thread started before keeps the old mounts: the network
            // thread (which writes downloads and the TLS record) starts
            // again, in this namespace, with the next transfer.
            net::EndNetworkThread();
            return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
        }();
        if (namespaceError != 0) {
            m_why = (testmounts::userNamespaceError != 0 ? QStringLiteral("no user namespace of its own: ")
                                                         : QStringLiteral("no mount namespace of its own: ")) +
                    QString::fromLocal8Bit(strerror(namespaceError));
            // A folder's mode stops anyone but root.
            if (kind == ReadOnlyFolder && ::geteuid() != 0) {
                QDir().mkpath(m_path);
                m_modeChanged = ::chmod(QFile::encodeName(m_path).constData(), 0555) == 0;
                if (m_modeChanged)
                    m_why.clear();
            }
            return;
        }
        const QByteArray target = QFile::encodeName(m_path);
        int rc = 0;
        if (kind == ReadOnlyFile) {
            rc = mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr);
            m_mounted = rc == 0;
            if (rc == 0)
                rc = mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            QDir().mkpath(m_path);
            const QByteArray options =
                "mode=0755" + (kind == SmallDisk ? ",size=" + QByteArray::number(pages(bytes) * kPage) : QByteArray());
            const unsigned long flags = MS_NOSUID | MS_NODEV | (kind == ReadOnlyFolder ? MS_RDONLY : 0);
            rc = mount("talvotest", target.constData(), "tmpfs", flags, options.constData());
            m_mounted = rc == 0;
        }
        if (rc != 0)
            m_why = QStringLiteral("not mounted: ") + QString::fromLocal8Bit(strerror(errno));
    }
    ~TestMount()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        if (m_modeChanged)
            ::chmod(QFile::encodeName(m_path).constData(), 0755);
    }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;
    bool ok() const { return (m_mounted || m_modeChanged) && m_why.isEmpty(); }
    QString why() const { return m_why; }

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
    bool m_modeChanged = false;   // a read-only folder by its mode
};
