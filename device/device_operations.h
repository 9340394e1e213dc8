// The commands that talk to a device: identification (which every other
// command runs first), reading and writing the whole configuration, setting
// the device clock, locking register writes, erasing the logger memory, and
// the erase request of the firmware update.
//
// Each command runs one task to its end on the calling thread: it opens the
// register link, shows the progress dialog, identifies the device, does its
// work, reports DONE or ERROR in the status bar, hides the dialog and closes
// the link, whatever the outcome. Everything the user sees or answers goes
// through the Operator; the configuration lives in the ConfigImage.
#pragma once

#include "device/device_info.h"
#include "device/device_link.h"
#include "device/operator.h"
#include "device/task_outcome.h"
#include "device/task_report.h"

#include "model/config_image.h"
#include "model/register_map.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>

namespace pravik {

// Adopt switches the program to the device's kind; Verify (also code 2)
// requires the device to be of the expected kind.
enum class IdentifyMode : int { Verify = 0, Adopt = 1, VerifyUpdate = 2 };

// Where a task talks to: port COM<port> at speed bit/s, slave address 0 to
// 199 as entered (0 goes on the wire as 255).
struct LinkTarget {
    int port = -1;
    int speed = 9600;
    int slave = 1;
};

// The address a transfer goes to: 0 means "whatever device is connected",
// which the devices answer at 255.
constexpr std::uint16_t WireAddress(int slave)
{
    return static_cast<std::uint16_t>(slave == 0 ? 255 : slave);
}

// Service command register: a key write, then the serial number and the
// command, three words each.
inline constexpr std::uint16_t ServiceKey1 = 0x4D36;
inline constexpr std::uint16_t EraseKey = 0x6A6A;
inline constexpr std::uint16_t BootloaderKey = 0x9696;
inline constexpr std::uint16_t ServiceKeyMark = 0x8000;
inline constexpr std::uint16_t EraseCommand = 0x4000;
inline constexpr std::uint16_t BootloaderCommand = 0x0200;
// Service status register during an erase: bit 7 set while erasing, the low
// seven bits the percent done; 0x80 + 100 when finished.
inline constexpr std::uint16_t EraseAccepted = 1;
inline constexpr std::uint16_t EraseRunningBit = 0x80;
inline constexpr std::uint16_t EraseFinished = 0xE4;

inline constexpr std::int64_t DefaultEraseLimitMs = 120000;

// The firmware image the program can install for a kind; none until the
// image store is there.
using OfferedFirmwareLookup = std::function<std::optional<OfferedFirmware>(DeviceKind kind)>;
std::optional<OfferedFirmware> NoOfferedFirmware(DeviceKind kind);

class DeviceOperations {
  public:
    DeviceOperations(ConfigImage& image, DeviceLink& link, Operator& op);

    // ---- The commands: whole tasks, link opened and closed here --------
    // Each returns how the task ended: done, declined at its question, or
    // the error that ended it with its detail (the port of the task filled
    // in); with the identification where the task identified the device.
    // Reading the configuration; in Verify mode the device must be of the
    // selected kind instead of the program taking the device's kind.
    TaskOutcome readDeviceTask(const LinkTarget& target, IdentifyMode mode = IdentifyMode::Adopt);
    TaskOutcome writeDeviceTask(const LinkTarget& target);
    TaskOutcome clockSyncTask(const LinkTarget& target);
    TaskOutcome lockWriteTask(const LinkTarget& target);
    TaskOutcome eraseMemoryTask(const LinkTarget& target);
    // Identification alone, as a task of its own (the command-line tool).
    TaskOutcome identifyTask(const LinkTarget& target, IdentifyMode mode);

    // ---- Operations on an open link; slave as entered -------------------
    TaskOutcome Identify(int slave, IdentifyMode mode);
    TaskOutcome checkWritePermission(int slave);
    TaskOutcome readDevice(int slave, IdentifyMode mode = IdentifyMode::Adopt);
    TaskOutcome writeDevice(int slave);
    TaskOutcome synchroniseClock(int slave);
    TaskOutcome lockWrite(int slave);
    TaskOutcome EraseMemory(int slave);
    // Asks, opens the link, identifies and sends the erase command without
    // waiting for it; used before a firmware update. On failures after the
    // identification the link is left open for the caller.
    TaskOutcome RequestErase(const LinkTarget& target);
    // The two writes of a service command, each result as the link gave it.
    LinkResult writeServiceKey(int slave, std::uint16_t key);
    LinkResult writeServiceCommand(int slave, std::uint16_t command);

    const Identification& identification() const { return m_identification; }

    // Firmware-update start mode: 0 none, 255 any device, 1 to 22 an update
    // of kind mode - 1. Identification in Verify mode expects that kind
    // while one is fixed.
    void setUpdateMode(int mode) { m_updateMode = mode; }
    int updateMode() const { return m_updateMode; }
    // The kind the update mode fixes; none for 0, 255 and any other value.
    std::optional<DeviceKind> updateKind() const;

    // The window's part of a configuration read (may be null).
    void setReadHook(ConfigurationReadHook* hook) { m_readHook = hook; }
    // Called after every read task that read the whole configuration, with
    // the image and the identification of the device (backups keep it).
    using ReadObserver = std::function<void(const ConfigImage&, const Identification&)>;
    void setReadObserver(ReadObserver observer) { m_readObserver = std::move(observer); }
    // Where the configuration a device held before a write is kept (the
    // path of its backup; empty: nowhere), named when a write is cut off
    // after the device took part of it. None: nowhere.
    using BackupLocator = std::function<QString(const Identification&)>;
    void setBackupLocator(BackupLocator locator) { m_backupLocator = std::move(locator); }
    void setOfferedFirmwareLookup(OfferedFirmwareLookup lookup) { m_offerLookup = std::move(lookup); }
    // The millisecond tick count and the erase time limit; tests shorten them.
    void setTickSource(std::function<std::int64_t()> ticks) { m_ticks = std::move(ticks); }
    void setEraseLimit(std::int64_t milliseconds) { m_eraseLimitMs = milliseconds; }
    // Local date and time, read afresh for the date and again for the time.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

  private:
    // The frame around read, write, clock and lock: open, dialog, work,
    // report, dialog hidden, link closed. capability is disabled meanwhile.
    bool runTask(const LinkTarget& target, TaskKind kind, std::optional<DeviceView::Capability> capability,
                 const std::function<bool(int)>& work);
    // The outcome of one operation: the failure it reported last, if it
    // failed, with the port of the link when the error names none; the
    // identification when the device was identified.
    TaskOutcome settle(const std::function<bool()>& work);
    TaskOutcome declined();
    bool openLink(const LinkTarget& target);
    void showOfferedVersion();
    void setStep(TaskKind kind, const char* text);
    bool read(std::uint16_t address, std::uint16_t start, std::uint16_t count, std::uint16_t* words);
    bool identify(int slave, IdentifyMode mode);
    bool writePermitted(int slave);
    bool identifyForWriting(int slave);
    bool readConfiguration(int slave, IdentifyMode mode);
    bool writeConfiguration(int slave);
    bool writeClock(int slave);
    bool lockWrites(int slave);
    bool eraseMemory(int slave);
    bool requestErase(const LinkTarget& target, bool& declined);
    bool runErase(const LinkTarget& target, bool& declined);
    bool runClockSync(const LinkTarget& target, bool& declined);
    // The line below "Unknown device": port and address, what the device is
    // (its kind, or the identification found) and the kind expected, and
    // whether the task stops there with the device unchanged.
    QString unknownDeviceDetail(std::uint16_t wireAddress, const QString& found,
                                std::optional<DeviceKind> expected, bool stops) const;

    ConfigImage& m_image;
    DeviceLink& m_link;
    Operator& m_op;
    Identification m_identification;
    bool m_identified = false;  // m_identification is whole
    OfferedFirmware m_offered;  // last successful lookup of this identification
    int m_updateMode = 0;
    ConfigurationReadHook* m_readHook = nullptr;
    ReadObserver m_readObserver;
    BackupLocator m_backupLocator;
    OfferedFirmwareLookup m_offerLookup = NoOfferedFirmware;
    std::function<std::int64_t()> m_ticks;
    std::int64_t m_eraseLimitMs = DefaultEraseLimitMs;
    std::function<QDateTime()> m_now;
};

}  // namespace pravik
