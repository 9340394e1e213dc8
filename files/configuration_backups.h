// Automatic backups of every configuration read from a device.
//
// Each device has a folder of its own, named after its serial number as the
// device page shows it ("1234 P 5601"), under $XDG_DATA_HOME/pravik/backups/
// (~/.local/share/pravik/backups/ when the variable is unset or not an
// absolute path). Folders named in another form of the same number (the
// earlier "1234-5601", another letter case) hold backups of the same device
// and are listed with it. A backup is a register file with the very bytes
// "Save to file" writes for the configuration, named by the UTC time of the
// read and the device kind: "20261213T124632.153Z-kind19.dlc". It is written
// whole to a temporary file, synced and only then put in place under a name
// no other backup has, so a folder never holds a cut-off backup; it is not
// written at all when it equals the newest backup of that device.
#pragma once

#include "device/device_info.h"
#include "device/device_operations.h"
#include "model/config_image.h"
#include "model/firmware_features.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pravik {

// $XDG_DATA_HOME/pravik/backups, or ~/.local/share/pravik/backups.
QString DefaultBackupFolder();

// The folder name of a device: its serial number as the device page shows
// it, "1234 P 5601".
QString BackupDeviceName(SerialNumber serial);

// The bytes of the register file "Save to file" writes for image, marked
// with the firmware the program offers for its kind.
QByteArray RegisterFileBytes(const ConfigImage& image, FirmwareVersion offered);

struct BackupRecord {
    QString device;  // the device's serial number as the device page shows it, "1234 P 5601"
    QDateTime time;  // UTC
    int kind = 0;    // the device kind the configuration was read from
    QString path;
};

class ConfigurationBackups {
  public:
    explicit ConfigurationBackups(QString folder = DefaultBackupFolder());

    struct Outcome {
        enum class Status { Written, Unchanged, Failed } status = Status::Failed;
        QString path;   // the backup written, or the newest one it equals
        QString error;  // why it failed: the folder or file and the system's reason
    };
    // Keeps bytes as the backup of device read at time (UTC).
    Outcome keep(const QByteArray& bytes, SerialNumber device, int kind, const QDateTime& time) const;

    // The backups of one device, or of every device when none is given,
    // oldest first (by serial number, then time). Files whose names are not
    // those of a backup are left out.
    std::vector<BackupRecord> list(std::optional<SerialNumber> device = std::nullopt) const;

    const QString& folder() const { return m_folder; }

  private:
    QString m_folder;
};

// Keeps every configuration read as a backup of the device it was read
// from, and remembers what became of the last one, so that a command can
// stop before it changes a device whose backup could not be kept, and name
// the backup its own read produced (not another device's of the same
// serial number). A backup that cannot be written is reported once through
// warn (with the folder or file and the reason), and again only after a
// backup has succeeded in between.
using BackupWarning = std::function<void(const QString& detail)>;
class ReadBackups {
  public:
    explicit ReadBackups(OfferedFirmwareLookup offered, BackupWarning warn = nullptr,
                         QString folder = DefaultBackupFolder());

    // What DeviceOperations calls after each configuration read. Every copy
    // reports to this object.
    DeviceOperations::ReadObserver observer() const;

    struct Kept {
        SerialNumber device;
        ConfigurationBackups::Outcome outcome;
    };
    // What became of the backup of the last configuration read; none before
    // the first.
    std::optional<Kept> last() const;

    // Where the configuration of device read last is kept: the backup of the
    // last read when it was of this serial number and kept, else the newest
    // backup of the serial number; empty when there is none.
    QString keptConfigurationOf(SerialNumber device) const;

  private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A ReadBackups' observer alone, for a front end that needs no more.
DeviceOperations::ReadObserver BackupAfterRead(OfferedFirmwareLookup offered, BackupWarning warn,
                                               QString folder = DefaultBackupFolder());

}  // namespace pravik
