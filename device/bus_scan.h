// Finding the devices on a bus: which addresses answer at which line speed,
// and who they are.
//
// At each speed the scan first asks address 255, which every device answers:
// silence means nobody listens at this speed, a clean answer a lone device,
// a damaged answer several devices talking at once. Unless a lone device is
// all that is wanted, it then asks each address once, with a time-out of its
// own far shorter than a task's and no retries: any answer (an exception or
// a damaged frame included) means someone is there. A damaged answer is
// asked again once, with a task's full time-out: damaged again means two
// devices share the address (a collision), a clean answer a device behind
// noise, silence noise alone. Every device found is identified at once.
//
// A network port's answers come later than the line speed says, by as much
// as the network takes. Unless a time-out is given, the 255 probe there
// waits as long as a task's request, and the walk's time-out is learned from
// how long the probe's answer took. Behind a port whose line speed is the
// server's (tcp://, modbus-tcp://) every speed would find the same devices,
// so the bus is scanned once, at the first speed of the list.
//
// The request is the identification read every task begins with (register
// 33, one word). The scan opens and closes the link itself and goes through
// the same register link as every task; its time-outs apply to its own
// requests only (a task's open sets the link's own again).
#pragma once

#include "device/device_link.h"

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pravik {

// The time-out of one scan request at a line speed: the request and the
// answer on the wire (8 + 7 characters of 10 bits, with 5 more for the
// silent intervals) plus 50 ms for the device to turn its answer round.
int DefaultScanTimeout(int speed);

struct ScanSettings {
    std::vector<int> speeds;
    std::vector<int> addresses;  // 1 to 247
    int timeoutMs = 0;           // per request; 0: DefaultScanTimeout of each speed
    bool first = false;          // stop at the first device found
};

struct ScanDevice {
    int port = 0;
    int speed = 0;
    int address = 0;  // 255: a lone device found by the 255 probe, its own address not asked
    bool identified = false;
    std::uint8_t identificationByte = 0;
    std::optional<DeviceKind> kind;  // none for an identification byte no kind has
    FirmwareVersion version;
    std::uint16_t serial1 = 0;
    std::uint16_t serial2 = 0;
    int channelCount = 0;
};

// What the scan tells while it runs. Called on the thread that runs the scan.
class ScanListener {
  public:
    virtual ~ScanListener() = default;
    virtual void trying(int /*port*/, int /*speed*/, int /*address*/) {}
    virtual void found(const ScanDevice& device) = 0;
    // Answers at this address (1 to 247) are always damaged: two devices
    // share it.
    virtual void collision(int port, int speed, int address) = 0;
    // The answers to 255 are always damaged: more than one device listens
    // at this speed, as on any bus of several devices.
    virtual void severalDevices(int /*port*/, int /*speed*/) {}
    // The walk of this speed asks each address with this time-out (after a
    // silent probe: the probe's own); told once a speed's probe is over.
    virtual void tried(int /*port*/, int /*speed*/, int /*timeoutMs*/) {}
    // The port's line speed is the server's: the bus was scanned once, at
    // this speed, which only names it.
    virtual void speedNotSet(int /*port*/, int /*speed*/) {}
    // One damaged answer, then silence.
    virtual void noise(int /*port*/, int /*speed*/, int /*address*/) {}
    // Polled between requests: true ends the scan.
    virtual bool cancelled() const = 0;
};

class BusScan {
  public:
    BusScan(DeviceLink& link, ScanListener& listener) : m_link(link), m_listener(listener) {}

    enum class End { Done, FirstFound, Cancelled, PortFailed };
    // Scans one port; the link is closed at the end. A port that cannot be
    // opened or fails on the way ends with PortFailed after the link has
    // reported it to its operator.
    End run(int port, const ScanSettings& settings);

    // The one retry of a damaged answer waits as long as a task's request.
    static constexpr int DamagedRetryTimeout = 1000;
    // Identification reads of a device found may be repeated once.
    static constexpr int IdentifyRetries = 1;
    // Over a network port the walk waits twice the probe's answer time on
    // top of the line's own time, but never longer than a task's request.
    static int learnedTimeout(int speed, int probeAnswerMs);

  private:
    enum class Answer { None, Clean, Damaged };
    Answer ask(int address);
    bool portFailed(LinkResult result);
    // One speed of run(); none when the scan goes on with the next speed.
    std::optional<End> runSpeed(int port, int speed, const ScanSettings& settings);
    ScanDevice identify(int port, int speed, int address, int timeoutMs);

    DeviceLink& m_link;
    ScanListener& m_listener;
    LinkResult m_last = LinkOk;
};

}  // namespace pravik
