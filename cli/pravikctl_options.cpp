/*
 * Shared option helpers for several commands: opening the --trace file and installing it, and
 * naming the default serial port on standard error before it is used.
 */
#include "cli/pravikctl_options.h"

#include "cli/command_line.h"
#include "cli/printable_text.h"

#include <pravik/com_port_path.h>

namespace pravik::cli {

std::unique_ptr<TrafficTrace> StartTrace(const QCommandLineParser& cli, const QCommandLineOption& option)
{
    if (!cli.isSet(option))
        return nullptr;
    QString error;
    std::unique_ptr<TrafficTrace> trace =
        TrafficTrace::open(cli::ParseFileName(cli.value(option), "--trace"), &error);
    if (!trace)
        UsageError(error);
    InstallTrafficTrace(trace.get());
    return trace;
}

void NameDefaultPort(int port)
{
    // A port number below 1 means no port was listed, so the message points the user to --port.
    if (port < 1) {
        cli::PrintError(QStringLiteral("pravikctl: no serial port is listed (--port names one)\n"));
        return;
    }
    // With an empty target only COMn is printed; otherwise the target is escaped with
    // PrintableText.
    const QString target = QString::fromStdString(ComPortTarget(port));
    cli::PrintError(
        target.isEmpty()
            ? QStringLiteral("pravikctl: port COM%1\n").arg(port)
            : QStringLiteral("pravikctl: port COM%1 (%2)\n").arg(port).arg(cli::PrintableText(target)));
}

}  // namespace pravik::cli
