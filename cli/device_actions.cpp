#include "cli/device_actions.h"

#include "cli/diff_command.h"

namespace pravik::cli {

Tools ToolsOf(Bench& bench)
{
    Tools tools{bench.image(), bench.link(), bench.operations(), bench.files(), bench.flashDiskTransfer(),
                bench.update()};
    tools.op = &bench.op();
    return tools;
}

bool WriteFile(Tools& t, const LinkTarget& target, const QString& path)
{
    if (!t.ops.readDeviceTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt))
        return false;
    const int missingBefore = t.link.missingParameterReports();
    if (!t.files.OpenConfigurationFile(path))
        return false;
    if (t.link.missingParameterReports() != missingBefore && !t.answerYes) {
        t.op->showError(
            QStringLiteral("pravikctl: the file lacks parameters; nothing was written (with --yes "
                           "the device keeps its own values for them)"));
        return false;
    }
    if (!t.ops.writeDeviceTask(target))
        return false;
    return !t.verify || VerifyWrite(t.image, t.link, *t.op, target, t.backup);
}

bool IdentifyBeforeAsking(Tools& t, const LinkTarget& target)
{
    return t.ops.identifyTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt);
}

}  // namespace pravik::cli
