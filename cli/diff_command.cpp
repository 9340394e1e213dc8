/*
 * Compares two configurations field by field: file A against file B, or against the device read
 * through a callback from the caller. Each file is loaded into a fresh ConfigImage by its own
 * RegisterLink, ConfigurationFiles and operator. The kind comes from the caller or is adopted from
 * the file. Both images are reduced to fields and compared, and the result is printed as JSON or
 * as unified-diff-style text. The status is 0 when nothing differs, 1 when something does, and
 * ExitDiffError when a side cannot be had.
 */
#include "cli/diff_command.h"

#include "cli/configuration_fields.h"
#include "cli/json_output.h"
#include "cli/printable_text.h"

#include "files/configuration_files.h"
#include "update/offered_firmware.h"

#include <QJsonValue>

#include <cstdio>
#include <vector>

namespace pravik::cli {

namespace {

// The message is made printable, converted to the local 8-bit encoding and flushed at once, so it
// is not held back behind standard output.
void Err(const QString& text)
{
    std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Takes the kind of the file without the question when no kind was given;
// everything else as the console shows it.
class DiffOperator : public ConsoleOperator {
  public:
    // The base gets no --yes and no progress line. Any question not taken below is therefore
    // answered as a run without --yes answers it.
    explicit DiffOperator(bool adoptKind) : ConsoleOperator(false, false), m_adoptKind(adoptKind) {}
    Answer ask(const QString& text, Buttons buttons, Icon icon, Answer defaultButton) override
    {
        // Without a given kind, every Yes/No question is answered Yes; this is how the file's own
        // kind is adopted. All other questions still go to the console rules.
        if (m_adoptKind && buttons == Buttons::YesNo)
            return Answer::Yes;
        return ConsoleOperator::ask(text, buttons, icon, defaultButton);
    }

  private:
    bool m_adoptKind;
};

QJsonValue JsonText(const QString& text)
{
    // A null text, a field one side lacks, becomes JSON null, so it is kept apart from an empty
    // value.
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

bool LoadConfigurationForDiff(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind)
{
    DiffOperator op(!kind.has_value());
    return LoadConfiguration(image, path, kind, op);
}

bool LoadConfiguration(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind, Operator& op)
{
    // With no kind given, kind 0 is selected before the load, and the file's kind is then adopted
    // through the operator's question.
    image.SelectKind(kind.value_or(DeviceKind(0)));
    // The link, view and file handler live only for this call. Only image keeps what was loaded.
    RegisterLink link(op);
    ConfigurationFileView view;
    ConfigurationFiles files(image, link, op, view, LookUpOfferedFirmware);
    return files.OpenConfigurationFile(path).isDone();
}

int RunDiff(const QStringList& files, std::optional<DeviceKind> kind, bool json,
            const std::function<bool()>& readDevice, const ConfigImage& deviceImage,
            const QString& deviceName)
{
    // Each failure prints to standard error and, with --json, also emits a document carrying
    // ExitDiffError, so a JSON reader always gets a document.
    const auto failed = [json](const QString& why) {
        Err(QStringLiteral("pravikctl: %1\n").arg(why));
        if (json)
            PrintJson(JsonDocument(QStringLiteral("diff"), ExitDiffError));
        return ExitDiffError;
    };
    ConfigImage a;
    // File A is loaded first. File B is loaded, or the device read, only after A succeeds, so a
    // bad A never contacts the device.
    if (!LoadConfigurationForDiff(a, files[0], kind))
        return failed(QStringLiteral("%1 could not be loaded").arg(files[0]));
    ConfigImage fileB;
    // b points to fileB or to deviceImage. Both outlive the comparison below.
    const ConfigImage* b = &fileB;
    QJsonObject sideB;
    if (files.size() > 1) {
        if (!LoadConfigurationForDiff(fileB, files[1], kind))
            return failed(QStringLiteral("%1 could not be loaded").arg(files[1]));
        sideB = {{QStringLiteral("source"), QStringLiteral("file")}, {QStringLiteral("path"), files[1]}};
    } else {
        // readDevice is expected to fill deviceImage; only its boolean result is checked here.
        if (!readDevice())
            return failed(QStringLiteral("the device's configuration could not be read"));
        b = &deviceImage;
        sideB = {{QStringLiteral("source"), QStringLiteral("device")}, {QStringLiteral("port"), deviceName}};
    }

    const std::vector<FieldDifference> differences =
        FieldDifferences(ConfigurationFields(a), ConfigurationFields(*b));
    const int status = differences.empty() ? 0 : 1;
    // With JSON, the document replaces the text output entirely, and the status is the same 0 or
    // 1.
    if (json) {
        QJsonArray list;
        for (const FieldDifference& d : differences)
            list.append(QJsonObject{{QStringLiteral("section"), d.section},
                                    {QStringLiteral("field"), d.label},
                                    {QStringLiteral("a"), JsonText(d.a)},
                                    {QStringLiteral("b"), JsonText(d.b)},
                                    {QStringLiteral("keys"), QJsonArray::fromStringList(d.keys)}});
        QJsonObject document = JsonDocument(QStringLiteral("diff"), status);
        document.insert(QStringLiteral("a"), QJsonObject{{QStringLiteral("source"), QStringLiteral("file")},
                                                         {QStringLiteral("path"), files[0]}});
        document.insert(QStringLiteral("b"), sideB);
        document.insert(QStringLiteral("same"), differences.empty());
        document.insert(QStringLiteral("differences"), list);
        PrintJson(document);
        return status;
    }
    // Equal configurations print nothing to standard output; only the status tells them apart.
    if (!differences.empty()) {
        // Side B is named after file B, or as "device on " followed by deviceName.
        const QString nameB = files.size() > 1 ? files[1] : QStringLiteral("device on %1").arg(deviceName);
        const QString text =
            QStringLiteral("--- %1\n+++ %2\n").arg(PrintableText(files[0]), PrintableText(nameB)) +
            DifferencesText(differences);
        std::fputs(PrintableMessage(text).toLocal8Bit().constData(), stdout);
    }
    return status;
}

}  // namespace pravik::cli
