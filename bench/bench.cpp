/*
 * Builds and wires one link's core objects, using the register link and an empty view when none is
 * given; the offered firmware and the backups stay empty until later calls fill them.
 */
#include "bench/bench.h"

#include "localisation/translate.h"
#include "update/offered_firmware.h"

namespace pravik {

// Members are built in declaration order, so the image, links, drivers and watcher exist before
// the objects that take them; the flash disk sees USB version 0 until an identification holds one.
Bench::Bench(Operator& op, ConfigurationFileView* view, const QString& driverFolder, DeviceLink* deviceLink)
    : m_operator(op), m_link(op), m_deviceLink(deviceLink ? *deviceLink : m_link),
      m_operations(m_image, m_deviceLink, op),
      m_files(m_image, m_link, op, view ? *view : m_noView, LookUpOfferedFirmware),
      m_update(m_image, m_deviceLink, m_operations, op),
      m_flashDisk(
          m_image, m_files, op, [this] { return m_operations.identification().usbVersion.value_or(0); },
          m_drivers, m_driveWatcher)
{
    m_operations.setReadHook(view);
    m_operations.setOfferedFirmwareLookup(LookUpOfferedFirmware);
    // Only drive arrivals; the watcher's default events never come on this
    // platform.
    m_driveWatcher.setNotifyEvents({neDriveAdd});
    if (!driverFolder.isEmpty())
        scanDriverFiles(driverFolder);
}

Bench::~Bench() = default;

void Bench::setView(ConfigurationFileView& view)
{
    // Loads and device reads both report to the new view from here on.
    m_files.setView(view);
    m_operations.setReadHook(&view);
}

void Bench::scanDriverFiles(const QString& folder)
{
    m_drivers = ScanUsbDriverFiles(UsbDriverFolders(folder));
}

void Bench::lookUpOfferedFirmware()
{
    m_offered = LookUpOfferedFirmware(m_image.kind());
}

QString Bench::offeredVersionText() const
{
    // With no lookup yet, or no firmware found for the kind, the missing text is shown.
    if (!m_offered)
        return Translate(QStringLiteral(" not exist"));
    return QString::fromStdString(OfferedVersionText(m_offered->major, m_offered->minor, m_offered->build));
}

void Bench::keepBackups(BackupWarning warn, const QString& folder)
{
    m_backups.emplace(LookUpOfferedFirmware, std::move(warn), folder);
    m_operations.setReadObserver(m_backups->observer());
    // A write cut off midway finds its device's kept configuration by the identification's two
    // serial words.
    m_operations.setBackupLocator([backups = *m_backups](const Identification& id) {
        return backups.keptConfigurationOf({id.serial1, id.serial2});
    });
}

}  // namespace pravik
