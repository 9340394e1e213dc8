// The firmware update behind the button `Bootloaduj`.
//
// In normal operation (and in update mode 255) the device is first checked
// over Modbus and, when its firmware loses the logger memory in an update,
// the user is warned and the memory erase is requested. Then the device is
// asked to restart into its serial bootloader, the Modbus connection is
// closed, and the firmware loader takes the port: it waits for the
// bootloader (the user may cancel here) and writes the image of the target
// kind page by page (no cancelling once the first page is on its way). The
// loader is closed on every way out, so it never keeps the port.
//
// Everything runs on the calling thread; the operator's processEvents lets
// the window live between connection attempts and before every page. A
// window that is closed meanwhile sets the operator's cancel flag: that ends
// the wait for the bootloader, but not the programming, which the window has
// to let finish (isProgramming) so the device is not left half written.
#pragma once

#include "update/firmware_loader.h"

#include "device/device_link.h"
#include "device/device_operations.h"
#include "device/operator.h"
#include "model/config_image.h"

#include <functional>

namespace pravik {

class FirmwareUpdate {
  public:
    // The update mode comes from ops (updateMode). Without a loader the
    // update drives Fwlink.
    FirmwareUpdate(ConfigImage& image, DeviceLink& link, DeviceOperations& ops, Operator& op,
                   FirmwareLoader* loader = nullptr);

    // `Bootloaduj` pressed: target is the port, speed and slave address as
    // selected now; slow is `BootZwolnij` (38400 bit/s instead of 115200).
    // Done when every page was written; else failed, with the error that
    // ended it when one was shown (the loader's number as its detail, the
    // port of the task). A call while an update runs does nothing.
    TaskOutcome BootloadujClick(const LinkTarget& target, bool slow);

    // Whether the port cannot carry an update (a raw TCP port, whose speed
    // cannot be changed; a Modbus TCP gateway, which passes only Modbus);
    // true after telling the user so, and what would work. Nothing is sent.
    bool refusesPort(int port);

    // The bootloader entry request on an open link: identifies the device
    // (which reads its serial number) and sends the service command that
    // restarts it into its bootloader. False, with nothing sent, when the
    // identification fails.
    bool requestBootloader(int slave);

    // From the press of the button until the procedure has ended.
    bool isRunning() const { return m_running; }
    // While the pages are being written: the update cannot be cancelled and
    // the program must not end.
    bool isProgramming() const { return m_programming; }

    // Blocking waits in milliseconds (the pause after the erase request and
    // before the image is loaded); tests make them instant.
    void setSleep(std::function<void(int milliseconds)> sleep) { m_sleep = std::move(sleep); }

  private:
    bool runUpdate(const LinkTarget& target, bool slow);
    bool preCheck(const LinkTarget& target);
    bool updateProcedure(const LinkTarget& target, DeviceKind kind, bool slow);
    bool waitForBootloader(int port, std::uint8_t speedChoice);
    // Writes pages 0 to total - 1; 0, or the loader's result for the page
    // that failed.
    int programPages(int total);

    ConfigImage& m_image;
    DeviceLink& m_link;
    DeviceOperations& m_ops;
    Operator& m_op;
    FwlinkLoader m_fwlink;
    FirmwareLoader& m_loader;
    std::function<void(int)> m_sleep;
    bool m_running = false;
    bool m_programming = false;
};

}  // namespace pravik
