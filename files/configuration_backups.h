// Automatic backups of every configuration read from a device.
//
// Each device has a folder of its own, named after its serial number, under
// $XDG_DATA_HOME/pravik/backups/ (~/.local/share/pravik/backups/ when the
// variable is unset or not an absolute path). A backup is a register file
// with the very bytes "Save to file" writes for the configuration, named by
// the UTC time of the read and the device kind:
// "20261213T124632.153Z-kind19.dlc". It is written to a temporary file and
// renamed into place, so a folder never holds a half-written backup, and it
// is not written at all when it equals the newest backup of that device.
#pragma once

#include "device/device_operations.h"
#include "model/config_image.h"
#include "model/firmware_features.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pravik {

// $XDG_DATA_HOME/pravik/backups, or ~/.local/share/pravik/backups.
QString DefaultBackupFolder();

// The folder name of a device: its two serial-number words in hexadecimal,
// "1234-5601".
QString BackupDeviceName(std::uint16_t serial1, std::uint16_t serial2);

// The bytes of the register file "Save to file" writes for image, marked
// with the firmware the program offers for its kind.
QByteArray RegisterFileBytes(const ConfigImage& image, FirmwareVersion offered);

struct BackupRecord {
    QString device;  // the folder name, "1234-5601"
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
    Outcome keep(const QByteArray& bytes, const QString& device, int kind, const QDateTime& time) const;

    // The backups of one device, or of every device when device is empty,
    // oldest first (by device, then time). Files whose names are not those
    // of a backup are left out.
    std::vector<BackupRecord> list(const QString& device = QString()) const;

    const QString& folder() const { return m_folder; }

  private:
    QString m_folder;
};

// What DeviceOperations calls after each configuration read: keeps the read
// configuration as a backup of the device. A backup that cannot be written
// is reported once through warn (with the folder and the reason), and again
// only after a backup has succeeded in between; the task it follows is never
// stopped by it.
using BackupWarning = std::function<void(const QString& detail)>;
std::function<void(const ConfigImage&, const Identification&)>
BackupAfterRead(OfferedFirmwareLookup offered, BackupWarning warn, QString folder = DefaultBackupFolder());

}  // namespace pravik
