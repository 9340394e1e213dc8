#include "device/link_advice.h"

#include "device/port_explanation.h"
#include "device/port_name.h"
#include "localisation/translate.h"

#include <pravik/com_port_path.h>

#include <QStringList>

#include <cerrno>

namespace pravik {

namespace {

// The port as the port list shows it: COMn and the device it stands for
// (known, or as the port resolves now).
QString PortText(int port, const std::string& known = {})
{
    if (port < 0)
        return QStringLiteral("[none]");
    const std::string device = known.empty() ? ComPortTarget(port) : known;
    QString text = QStringLiteral("COM%1").arg(port);
    if (!device.empty())
        text += QStringLiteral(" (") + QString::fromStdString(device) + QLatin1Char(')');
    return text;
}

}  // namespace

QString LinkSettingsText(const LinkSettings& link)
{
    // A network port by its URL (beside its COMn when the user picked it
    // so); the speed only where Pravik sets it, on the far line of an
    // rfc2217:// port.
    const std::optional<PortUrl> url = link.port >= 0 ? ComPortUrl(link.port) : std::nullopt;
    QStringList lines;
    if (!url)
        lines << Tr("Serial port:") + QLatin1Char(' ') + PortText(link.port, link.device);
    else if (PortUrlName(link.port))
        lines << Tr("Network port:") + QLatin1Char(' ') + QString::fromStdString(url->text);
    else
        lines << Tr("Network port:") + QLatin1Char(' ') + PortText(link.port);
    if (!url || url->kind == PortKind::Rfc2217)
        lines << Tr("Baud rate:") + QStringLiteral(" %1 ").arg(link.speed) + Tr("b/sec.");
    if (link.wireAddress)
        lines << Tr("Address:") + QStringLiteral(" %1").arg(*link.wireAddress == 255 ? 0 : *link.wireAddress);
    return lines.join(QStringLiteral("\r\n"));
}

QString PortFailureReason(const modbus::PortFailure& failure)
{
    return Translate(QString::fromStdString(failure.reason))
        .replace(QStringLiteral("%s"), QString::fromStdString(failure.argument));
}

QString PortOpenAdvice(const modbus::PortFailure& failure)
{
    // First what the system tells about the device: its group and the
    // command that gives access, or the ports that do exist.
    if (failure.network)
        return {};  // the reason names the forms a port URL takes
    QStringList lines;
    const QString explanation = PortOpenExplanation(failure.path, failure.error);
    if (!explanation.isEmpty())
        lines << explanation;
    // Then what to check, as far as it can be the cause: a device the user
    // may not open needs access, not another look at the adapter; one that
    // is not there is not held by another program.
    switch (failure.error) {
    case EACCES:
    case EPERM:
        break;
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
    case EISDIR:
        lines << Tr("Check that the adapter is plugged in and that this is its port.");
        break;
    default:
        if (failure.path.empty())
            lines << Tr("Check that the adapter is plugged in and that this is its port.");
        else
            lines << Tr("Check that the adapter is plugged in, that this is its port and that no other "
                        "program is using it.");
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString NoResponseAdvice(const modbus::PortFailure* failure)
{
    if (failure && failure->network)
        return Tr("Check that the serial server is reachable at this address and its port is free; the next "
                  "task connects afresh.");
    if (failure)
        return Tr("Check that the adapter is still plugged in and its cable connected; the next task opens "
                  "the port afresh.");
    return Tr("Check that the device is switched on and wired to this port, and that its RS485 speed and "
              "address are as above.");
}

QString LinkFailureLines(const LinkSettings& link, const QString& advice)
{
    QString lines = QStringLiteral("\r\n\r\n") + LinkSettingsText(link);
    if (!advice.isEmpty())
        lines += QStringLiteral("\r\n\r\n") + advice;
    return lines;
}

}  // namespace pravik
