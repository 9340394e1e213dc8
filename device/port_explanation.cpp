#include "device/port_explanation.h"

#include "localisation/translate.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <pravik/port_list.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace pravik {

namespace {

// The group that may read and write the device, or empty when group
// membership would not help (no such group permission, an unknown group).
QString AccessGroup(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->gr_name)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

// The owner of the device, when it can be looked at.
QString Owner(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return QString::number(st.st_uid);
    return QString::fromLocal8Bit(found->pw_name);
}

// Where a symbolic link that leads nowhere points; empty for anything else.
QString MissingLinkTarget(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
        ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return {};
    std::vector<char> target(4096);
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (size <= 0)
        return {};
    // A relative target is taken from the link's folder, as the system does.
    const QString link = QString::fromStdString(path);
    return QDir::cleanPath(
        QFileInfo(link).dir().absoluteFilePath(QString::fromLocal8Bit(target.data(), size)));
}

QString PresentPorts()
{
    PortList list;
    FillPortList(list);
    QStringList ports;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i].rfind("COM", 0) != 0)
            continue;  // the "[none]" entry
        ports << QStringLiteral("%1 (%2)").arg(QString::fromStdString(list.items[i]),
                                               QString::fromStdString(list.devices[i]));
    }
    return ports.join(QStringLiteral(", "));
}

}  // namespace

QString PortOpenExplanation(const std::string& path, int error)
{
    if (error == EACCES || error == EPERM) {
        if (const QString group = AccessGroup(path); !group.isEmpty())
            return Fill(
                Translate(QStringLiteral("The device belongs to group %s: add yourself with \"sudo usermod "
                                         "-aG %s $USER\", then log in again.")),
                {group, group});
        // No group may open it: membership would not help, the device's
        // permissions have to change.
        if (const QString owner = Owner(path); !owner.isEmpty())
            return Fill(
                Translate(QStringLiteral("Only the user %s may open the device: ask the administrator "
                                         "for access, for example a udev rule that gives it to the "
                                         "dialout group.")),
                {owner});
        return Translate(QStringLiteral("You need access to the serial device, usually by membership in the "
                                        "dialout group."));
    }
    if (path.empty() || error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV ||
        error == ELOOP) {
        QStringList lines;
        // A link of the ports folder that leads nowhere names where it leads:
        // that is what is missing, not the link.
        if (const QString target = MissingLinkTarget(path); !target.isEmpty())
            lines << Fill(Translate(QStringLiteral("The link %s leads to %s, which does not exist.")),
                          {QString::fromStdString(path), target});
        // The cause said the device is not there; the ports that are follow.
        const QString ports = PresentPorts();
        lines << (ports.isEmpty() ? Translate(QStringLiteral("No serial port is present."))
                                  : Fill(Translate(QStringLiteral("Ports present: %s")), {ports}));
        return lines.join(QStringLiteral("\r\n"));
    }
    return {};
}

}  // namespace pravik
