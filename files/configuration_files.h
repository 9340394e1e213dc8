// Saving a configuration to a register file and loading it back, and
// loading the legacy record file.
//
// A save is the encode of a device write sent to the file pseudo-slave of
// the register link: five header records, then one record per register
// written. A load fills the link's register list from the file, checks it,
// and runs the decode of a device read against it. Neither opens the serial
// port. Every failure is reported to the operator where it happens and ends
// the operation with the task in the error state.
#pragma once

#include "files/configuration_file_view.h"
#include "files/configuration_toml.h"

#include "device/device_operations.h"
#include "device/operator.h"
#include "device/register_link.h"
#include "device/task_outcome.h"
#include "device/task_report.h"
#include "model/config_image.h"
#include "model/firmware_features.h"

#include <QString>

#include <functional>
#include <optional>

namespace pravik {

class ConfigurationFiles {
  public:
    // offered tells the firmware the program offers for a kind: a saved file
    // is marked with its version and a loaded one compared against it (0.00
    // build 0 when there is none).
    ConfigurationFiles(ConfigImage& image, RegisterLink& link, Operator& op, ConfigurationFileView& view,
                       OfferedFirmwareLookup offered = NoOfferedFirmware);
    // What a load shows from now on (a view built after the files).
    void setView(ConfigurationFileView& view) { m_view = &view; }

    // Writes the image as a register file. The file at path is replaced only
    // once the new one has been written completely; after a failure the
    // previous file is as it was. Only a regular file is replaced (through a
    // symbolic link, its target): a directory, pipe or device at path is
    // refused with the save error. Done when saved.
    TaskOutcome SaveConfigurationFile(const QString& path);
    // Loads a register file into the image. Done when the file was decoded
    // (registers missing from it are reported on the way and do not stop
    // it); declined when the question to switch to the file's kind was
    // answered No.
    TaskOutcome LoadConfigurationFile(const QString& path);
    // Loads a legacy record file into the image, as LoadConfigurationFile.
    TaskOutcome LoadLegacyFile(const QString& path);
    // Loads a TOML configuration (files/configuration_toml.h) as the register
    // file it stands for: its fields applied over the image (of the kind its
    // header names, after the kind question), then loaded as a register file
    // with the same checks. A text with any problem is refused with every
    // problem's line and column, before anything changes.
    TaskOutcome loadTomlFile(const QString& path);
    // Writes the image as a TOML configuration, marked with where it came
    // from (firmware and serial number, each optional). Replaced as a register
    // file save replaces its file. Done when saved.
    TaskOutcome saveTomlFile(const QString& path, const TomlHeader& origin = {});
    // A name ending in ".dlc", in any case, is a register file, one ending in
    // ".toml" a TOML configuration; anything else is taken for a legacy file.
    TaskOutcome OpenConfigurationFile(const QString& path);

    // Checks the loaded register list against the selected kind, shows why
    // it is refused, and returns true when it must be refused. A file from
    // newer firmware is announced first.
    bool ValidateRegisterList();

  private:
    bool save(const QString& path);
    bool loadRegisterFile(const QString& path);
    bool loadLegacyFile(const QString& path);
    bool loadToml(const QString& path);
    bool saveToml(const QString& path, const TomlHeader& origin);
    // Runs a save or a load: its outcome from what it reported.
    TaskOutcome settle(const std::function<bool()>& work);
    // The load of the register list the link holds, from the kind question
    // on.
    bool loadRegisterList(const QString& path);
    // The firmware the program offers for kind.
    FirmwareVersion offeredVersion(DeviceKind kind) const;
    // Ends the task with the error state and, when given, the error's message.
    bool fail(TaskKind task, std::optional<ErrorId> error = std::nullopt, const QString& detail = {});
    // Asks whether to switch to the kind the file was written for.
    bool acceptOtherKind();
    // Channel count after a load: 5 for the five-channel kinds, else the
    // count given (0 or more than 8 meaning 8).
    void setChannelCount(int count);
    // Makes kind the selected kind and lets the window arrange itself.
    void selectKind(DeviceKind kind);
    FirmwareVersion currentVersion() const;

    ConfigImage& m_image;
    RegisterLink& m_link;
    Operator& m_operator;
    ConfigurationFileView* m_view;
    OfferedFirmwareLookup m_offered;
    QString m_path;           // the file of the save or load under way, for its end
    bool m_declined = false;  // the load's question was answered No
};

}  // namespace pravik
