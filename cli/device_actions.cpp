#include "cli/device_actions.h"

#include "cli/diff_command.h"

namespace pravik::cli {

Tools ToolsOf(Bench& bench)
{
    Tools tools{bench.image(), bench.link(), bench.operations(), bench.files(), bench.flashDiskTransfer(),
                bench.update()};
    tools.op = &bench.op();
    tools.backups = bench.backups();
    return tools;
}

bool BackupKept(const Tools& t)
{
    if (!t.backups)
        return true;
    const std::optional<ReadBackups::Kept> last = t.backups->last();
    return last && last->outcome.status != ConfigurationBackups::Outcome::Status::Failed;
}

bool BackupKeptBeforeChange(const Tools& t)
{
    if (BackupKept(t))
        return true;
    t.op->showError(QStringLiteral("pravikctl: the configuration backup could not be kept; nothing was "
                                   "changed (--no-backup goes ahead without one)"));
    return false;
}

bool WriteFile(Tools& t, const LinkTarget& target, const QString& path)
{
    t.keptBefore.clear();
    if (!t.ops.readDeviceTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt))
        return false;
    if (!BackupKeptBeforeChange(t))
        return false;
    if (t.backups)
        t.keptBefore = t.backups->last()->outcome.path;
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
    return !t.verify ||
           VerifyWrite(t.image, t.link, *t.op, target, t.backups ? t.backups->observer() : nullptr);
}

bool IdentifyBeforeAsking(Tools& t, const LinkTarget& target)
{
    return t.ops.identifyTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt).isDone();
}

}  // namespace pravik::cli
