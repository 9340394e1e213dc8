// A real file system mounted for a test, standing in for a flash disk that
// the desktop mounts: a small tmpfs on a fresh folder whose name has a blank
// in it, as the label of a flash disk often has. Mounting needs root; where
// it is not allowed, available() is false and whyNot() says why. Whatever
// happens, the destructor unmounts it again. The size is tmpfs's own
// spelling ("1m", "256k"): a small one plays a nearly full drive.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pravik::testing {

class MountPoint {
  public:
    explicit MountPoint(const char* size = "1m")
        : m_options(QStringLiteral("size=%1,mode=0777").arg(QLatin1String(size)))
    {
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("mounting a file system needs root");
            return;
        }
        m_path = m_dir.filePath(QStringLiteral("flash disk"));
        if (!m_dir.isValid() || ::mkdir(m_path.toLocal8Bit().constData(), 0755) != 0) {
            m_whyNot = QStringLiteral("cannot make a folder to mount on");
            return;
        }
        // Try once, so a test can skip before it starts watching.
        m_available = mount();
        unmount();
    }
    ~MountPoint() { unmount(); }
    MountPoint(const MountPoint&) = delete;
    MountPoint& operator=(const MountPoint&) = delete;

    bool available() const { return m_available; }
    QString whyNot() const { return m_whyNot; }
    // The mount point as a drive root: ending in "/".
    QString folder() const { return m_path + QLatin1Char('/'); }

    bool mount()
    {
        if (m_mounted)
            return true;
        if (::mount("pravik-test", m_path.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    m_options.toLatin1().constData()) != 0) {
            m_whyNot =
                QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted = true;
        return true;
    }
    void unmount()
    {
        if (m_mounted && ::umount2(m_path.toLocal8Bit().constData(), MNT_DETACH) == 0)
            m_mounted = false;
    }

  private:
    QTemporaryDir m_dir;
    QString m_options;
    QString m_path;
    QString m_whyNot;
    bool m_available = false;
    bool m_mounted = false;
};

}  // namespace pravik::testing
