/*
 * Runs the flash disk buttons: a button's object name picks an action, the operator is asked to
 * plug the disk in, a drive arrival is awaited, and FlashDiskTransfer exports, imports or copies
 * controller firmware on that drive. The wait's state lives in m_pending, m_arrived and
 * m_drivePath. HandleFlashDisk sets them, ShellNotify1Notify fills them when an arrival comes in
 * during processEvents, and HandleFlashDisk clears them at the end. The drive source is active
 * only from the button press until the first arrival or the end of the wait.
 */
#include "files/flash_disk.h"

#include "device/task_report.h"
#include "localisation/translate.h"

#include <pravik/atomic_file.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>
#include <utility>

namespace pravik {

namespace {

// Passed through Tr, so this English text is the lookup key; the \r\n breaks lay out its two
// numbered steps.
constexpr const char* ConnectInstruction =
    "1. Connect FlashDisk to the computer.\r\n   If FlashDisk is yet connected, remove it and connect it "
    "again.\r\n2. Press \"OK\" button.";

// The wait for the flash disk: ten rounds of half a second.
constexpr int WaitRounds = 10;
// Ten rounds of 500 ms give about five seconds, and waitForDrive checks once more after the last
// pause.
constexpr int RoundMs = 500;

struct SenderAction {
    const char* name;
    FlashDiskAction action;
};
// Searched in order by FlashDiskActionOf; a name not listed here yields None and the press is
// ignored.
constexpr SenderAction SenderActions[] = {
    {"Eksportuj", FlashDiskAction::Export},
    {"Importuj", FlashDiskAction::Import},
    {"LoadUsbDrv", FlashDiskAction::CopyUsbDriver},
};

void SleepFor(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Notice(Operator& op, const char* text)
{
    // Only an OK button is offered, so the answer is not looked at.
    op.ask(Tr(text), Operator::Buttons::Ok, Operator::Icon::Warning, Operator::Answer::Ok);
}

// Copies source to target through a temporary file beside the target, which
// replaces the target only when the whole copy has been written and synced.
bool CopyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is read into memory first; a failed open or read returns false before the
    // target is touched.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    return WriteFileAtomically(target, bytes);
}

}  // namespace

FlashDiskAction FlashDiskActionOf(const QString& senderName)
{
    for (const SenderAction& entry : SenderActions)
        if (senderName == QLatin1String(entry.name))
            return entry.action;
    return FlashDiskAction::None;
}

// ---- The actions on a drive ---------------------------------------------

FlashDiskTransfer::FlashDiskTransfer(ConfigImage& image, ConfigurationFiles& files, Operator& op,
                                     ControllerVersionSource controllerVersion, const UsbDriverFiles& drivers)
    : m_image(image), m_files(files), m_op(op), m_controllerVersion(std::move(controllerVersion)),
      m_drivers(drivers)
{
}

QString FlashDiskTransfer::onDrive(const QString& drive, const QString& fileName)
{
    // For example, "/mnt/usb" and "/mnt/usb/" both give "/mnt/usb/" followed by the file name.
    return drive.endsWith(QLatin1Char('/')) ? drive + fileName : drive + QLatin1Char('/') + fileName;
}

bool FlashDiskTransfer::exportTo(const QString& drive)
{
    // The file name follows the image's kind, which is the same name importFrom looks for.
    return m_files.SaveConfigurationFile(onDrive(drive, ConfigurationFileName(m_image.kind()))).isDone();
}

bool FlashDiskTransfer::importFrom(const QString& drive)
{
    const QString path = onDrive(drive, ConfigurationFileName(m_image.kind()));
    // Checked before loading, so a missing file gets this notice and the configuration stays
    // unchanged.
    if (!QFileInfo::exists(path)) {
        Notice(m_op, "Configuration for import settings not found");
        return false;
    }
    return m_files.LoadConfigurationFile(path).isDone();
}

bool FlashDiskTransfer::copyUsbDriver(const QString& drive)
{
    // Without a version source the controller counts as version word 0.
    const int generation = UsbControllerVersionOf(m_controllerVersion ? m_controllerVersion() : 0).generation;
    const USBDRVINFO& newest = m_drivers.forDevice(generation);
    if (!QFileInfo(newest.path).isFile()) {
        // Each failure marks the task as failed and then shows the path at fault.
        ReportTask(m_op, tkCopyUsbDriver, tsError);
        ShowError(m_op, eiFileNotFound, newest.path);
        return false;
    }
    const QString target = onDrive(drive, ControllerFileName(generation));
    if (!CopyReplacing(newest.path, target)) {
        ReportTask(m_op, tkCopyUsbDriver, tsError);
        ShowError(m_op, eiFileSaveError, target);
        return false;
    }
    ReportTask(m_op, tkCopyUsbDriver, tsDone);
    return true;
}

// ---- The buttons ----------------------------------------------------------

FlashDisk::FlashDisk(ConfigImage& image, ConfigurationFiles& files, Operator& op,
                     ControllerVersionSource controllerVersion, const UsbDriverFiles& drivers,
                     DriveArrivalSource& drives)
    : m_transfer(image, files, op, std::move(controllerVersion), drivers), m_op(op), m_drives(drives),
      m_sleep(SleepFor)
{
    // The lambda holds this, so the destructor clears the callback before the object goes away.
    m_drives.setOnNotify([this](DriveArrivalSource&, TShellNotifyEvent event, const QString& path1,
                                const QString& path2) { ShellNotify1Notify(event, path1, path2); });
}

FlashDisk::~FlashDisk()
{
    m_drives.setOnNotify(nullptr);
}

void FlashDisk::HandleFlashDisk(const QString& senderName)
{
    const FlashDiskAction action = FlashDiskActionOf(senderName);
    if (action == FlashDiskAction::None)
        return;
    // Every change made from here on is undone after the ask-and-wait block, whichever way it
    // ends.
    m_op.setCommandsEnabled(false);

    // Only a drive that appears from now on counts: one plugged in before is
    // already known to the source and never reported.
    m_drives.setActive(true);
    // Set before the box is shown, so a drive plugged in while it is open is already taken.
    m_pending = action;
    m_arrived = FlashDiskAction::None;
    m_drivePath.clear();

    // A flash disk plugged in while the box is open is noticed as well.
    if (m_op.ask(Tr(ConnectInstruction), Operator::Buttons::Ok, Operator::Icon::Information,
                 Operator::Answer::Ok) == Operator::Answer::Ok &&
        waitForDrive(action)) {
        m_op.setProgressLabel(Tr("FlashDisk found"));
        // Leaves the "found" label up for one round before the action starts.
        m_sleep(RoundMs);
        run(action, m_drivePath);
    }

    m_drives.setActive(false);
    m_pending = FlashDiskAction::None;
    m_arrived = FlashDiskAction::None;
    m_drivePath.clear();
    m_op.setProgressVisible(false);
    m_op.setCommandsEnabled(true);
}

bool FlashDisk::waitForDrive(FlashDiskAction action)
{
    m_op.setProgressLabel(Tr("Waiting for FlashDisk connection..."));
    m_op.setProgressVisible(true);
    for (int round = 0; round < WaitRounds; ++round) {
        // An arrival notification can only be delivered here, and it sets m_arrived.
        m_op.processEvents();
        if (m_arrived == action)
            return true;
        m_sleep(RoundMs);
    }
    if (m_arrived == action)
        return true;
    Notice(m_op, "FlashDisk not found");
    return false;
}

void FlashDisk::run(FlashDiskAction action, const QString& drive)
{
    // The actions' results are dropped here.
    switch (action) {
    case FlashDiskAction::Export:
        m_transfer.exportTo(drive);
        break;
    case FlashDiskAction::Import:
        m_transfer.importFrom(drive);
        break;
    case FlashDiskAction::CopyUsbDriver:
        m_transfer.copyUsbDriver(drive);
        break;
    case FlashDiskAction::None:
        break;
    }
}

void FlashDisk::ShellNotify1Notify(TShellNotifyEvent event, const QString& path1, const QString&)
{
    // Only the first new drive of a wait is taken.
    if (event != neDriveAdd || m_pending == FlashDiskAction::None)
        return;
    // Clearing m_pending below makes any later arrival in the same wait ignored, while m_arrived
    // carries the action that waitForDrive compares against.
    m_drivePath = path1;
    m_arrived = m_pending;
    m_drives.setActive(false);
    m_pending = FlashDiskAction::None;
}

}  // namespace pravik
