// pravikctl diff A [B]: configuration file A against the connected device, or
// against file B, field by field in engineering units as read prints them;
// only the fields that differ, each with both values. Exit status 0 when
// nothing differs, 1 when something does, 2 when a side could not be had (a
// file that does not load, a device that does not answer) or for a bad
// command line.
#pragma once

#include "cli/console_operator.h"

#include "device/device_operations.h"
#include "device/register_link.h"
#include "model/config_image.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pravik::cli {

inline constexpr int ExitDiffError = 2;

// Loads a configuration file (.dlc or legacy) into image as check does, its
// messages on standard error. The file's kind is taken without asking
// unless kind is given. False when it does not load.
bool LoadConfigurationForDiff(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind);
// The same load with the messages and questions going to op.
bool LoadConfiguration(ConfigImage& image, const QString& path, std::optional<DeviceKind> kind, Operator& op);

// The whole command. readDevice reads the connected device's configuration
// into deviceImage (as the read command does) when only one file is given.
int RunDiff(const QStringList& files, std::optional<DeviceKind> kind, bool json,
            const std::function<bool()>& readDevice, const ConfigImage& deviceImage,
            const QString& deviceName);

}  // namespace pravik::cli
