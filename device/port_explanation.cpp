#include "device/port_explanation.h"

#include "localisation/translate.h"

#include <QStringList>

#include <pravik/port_list.h>

#include <grp.h>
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
        const QString group = AccessGroup(path);
        if (group.isEmpty())
            return {};
        return Translate(
                   QStringLiteral(
                       "The device belongs to group %s: add yourself with \"sudo usermod -aG %s $USER\", "
                       "then log in again."))
            .replace(QStringLiteral("%s"), group);
    }
    if (path.empty() || error == ENOENT || error == ENXIO || error == ENODEV) {
        const QString ports = PresentPorts();
        if (ports.isEmpty())
            return Translate(QStringLiteral("The device does not exist, and no serial port is present."));
        return Translate(QStringLiteral("The device does not exist. Ports present: %s"))
            .replace(QStringLiteral("%s"), ports);
    }
    return {};
}

}  // namespace pravik
