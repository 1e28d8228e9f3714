#pragma once
// Disks that fail as real ones do, for root too: a tmpfs of a few pages (a
// nearly full disk: every file on it counts against one size, so a second
// copy of a file needs room of its own and a rename none), a read-only tmpfs
// (a folder nothing can be created in) and a read-only bind of one file (a
// file that cannot be replaced or written, where mode 0444 would not stop
// root). While the guard lives the mount stands over `path`; it is seen by
// the calling thread only (a mount namespace of its own, made once, with no
// propagation back), so no other process or test meets it. Needs the right
// to mount, as the tests have running as root: ok() says whether the mount
// is in place and why() why not.

#include "services/transferdriver.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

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
            if (unshare(CLONE_NEWNS) != 0)
                return errno;
            // A thread started before keeps the old mounts: the network
            // thread (which writes downloads and the TLS record) starts
            // again, in this namespace, with the next transfer.
            net::EndNetworkThread();
            return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
        }();
        if (namespaceError != 0) {
            m_why = QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(strerror(namespaceError));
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
    }
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;
    bool ok() const { return m_mounted && m_why.isEmpty(); }
    QString why() const { return m_why; }

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};
