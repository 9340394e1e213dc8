/*
 * Adapts the bench's safety steps to pravikctl. ToolsOf bundles a bench's parts. ChoicesOf turns
 * the run's flags into SafetyChoices. ConsoleSafetyTexts supplies the console wording for each
 * case that stops a change; its mismatch message lists every differing register by place, then the
 * differing fields. WriteFile and IdentifyBeforeAsking pass these to the bench's WriteOverDevice
 * and to the identify task.
 */
#include "cli/device_actions.h"

#include "cli/configuration_fields.h"

#include "model/registers.h"

namespace pravik::cli {

namespace {

// The part of the configuration a register belongs to.
QString RegisterPlace(std::uint16_t reg)
{
    // Channels are tried in order from 1: first the channel block, then its alarm slot, then its
    // one RTD connection register. The first range holding reg wins, and output blocks are only
    // tried after every channel has missed.
    for (int n = 1; n <= MaxChannels; ++n) {
        if (reg >= ChannelBlockStart(n) && reg < ChannelBlockStart(n) + ChannelBlockSize)
            return QStringLiteral("Channel %1").arg(n);
        if (reg >= AlarmBlockStart(n) && reg < AlarmBlockStart(n) + AlarmSlotSize)
            return QStringLiteral("Channel %1, alarms").arg(n);
        if (reg == RtdConnectionRegister(n))
            return QStringLiteral("Channel %1, RTD connection").arg(n);
    }
    // The index o counts from 0 and the name from 1, so the first output block is named "Output
    // 1".
    for (std::size_t o = 0; o < OutputBlocks.size(); ++o)
        if (reg >= OutputBlocks[o].start && reg < OutputBlocks[o].start + OutputBlockSize)
            return QStringLiteral("Output %1").arg(o + 1);
    return QStringLiteral("Device");
}

// The verify's finding: each register that differs, then the fields.
QString VerifyMismatchText(const VerifyFinding& finding)
{
    QString registers;
    // Each register is shown in decimal, then as four zero-padded hex digits: register 300 prints
    // as "register 300 (0x012c, ...)".
    for (const RegisterMismatch& m : finding.registers)
        registers += QStringLiteral("  register %1 (0x%2, %3): written %4, read back %5\n")
                         .arg(m.reg)
                         .arg(m.reg, 4, 16, QLatin1Char('0'))
                         .arg(RegisterPlace(m.reg))
                         .arg(m.written)
                         .arg(m.readBack);
    // The register lines come before the "--- written / +++ read back" header. The field
    // differences below it are computed from the same two images the finding holds.
    QString text = QStringLiteral("pravikctl: verify: the device does not hold what was written\n") +
                   registers + QStringLiteral("--- written\n+++ read back\n") +
                   DifferencesText(FieldDifferences(ConfigurationFields(finding.written),
                                                    ConfigurationFields(finding.readBack)));
    // The chop removes one trailing newline. When no field differs, the text ends with the header,
    // and the header's own newline is the one removed.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

}  // namespace

const SafetyTexts& ConsoleSafetyTexts()
{
    // Built on the first call and kept for the process. The last entry is a function rather than a
    // text, so the mismatch message is composed anew for each finding.
    static const SafetyTexts Texts{
        QStringLiteral("pravikctl: the configuration could not be read for its backup; nothing was changed "
                       "(--no-backup goes ahead without it)"),
        QStringLiteral("pravikctl: the configuration backup could not be kept; nothing was changed "
                       "(--no-backup goes ahead without one)"),
        QStringLiteral("pravikctl: the file lacks parameters; nothing was written (with --yes the device "
                       "keeps its own values for them)"),
        QStringLiteral("pravikctl: the configuration could not be read back to verify the write"),
        VerifyMismatchText};
    return Texts;
}

SafetyChoices ChoicesOf(const Tools& t)
{
    // The flags go in the order kindGiven, answerYes, verify; this order must stay matched to
    // SafetyChoices.
    return {t.kindGiven, t.answerYes, t.verify};
}

Tools ToolsOf(Bench& bench)
{
    // The references are bound once from the bench, so the tools refer to its parts only while the
    // bench lives. op and backups are set afterwards, outside the braced list.
    Tools tools{bench,
                bench.image(),
                bench.deviceLink(),
                bench.operations(),
                bench.files(),
                bench.flashDiskTransfer(),
                bench.update()};
    tools.op = &bench.op();
    tools.backups = bench.backups();
    return tools;
}

bool BackupKept(const Tools& t)
{
    return pravik::BackupKept(t.bench);
}

bool WriteFile(Tools& t, const LinkTarget& target, const QString& path)
{
    // keptBefore is passed by address, so WriteOverDevice stores the replaced configuration's
    // backup in these tools.
    return WriteOverDevice(t.bench, target, path, ChoicesOf(t), ConsoleSafetyTexts(), &t.keptBefore);
}

bool IdentifyBeforeAsking(Tools& t, const LinkTarget& target)
{
    return t.ops.identifyTask(target, t.kindGiven ? IdentifyMode::Verify : IdentifyMode::Adopt).isDone();
}

}  // namespace pravik::cli
