/*
 * Scans one port at each line speed in turn. run() loops over the speeds, and runSpeed() opens the
 * link, probes address 255 (twice if it stays silent), then walks the addresses and identifies
 * each device that answers. m_last holds the result of the latest request, and portFailed() reads
 * it after each request to tell a closed link from a silent address. Time-outs are set on the link
 * before each group of requests and restored afterwards.
 */
#include "device/bus_scan.h"

#include "model/config_image.h"
#include "model/registers.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>

namespace pravik {

int DefaultScanTimeout(int speed)
{
    constexpr int characters = 8 + 7 + 5;
    constexpr int turnRoundMs = 50;
    // Ceiling division: at 9600 baud, 200000 / 9600 rounds up to 21 ms, so the time-out is 71 ms.
    const int wireMs = (characters * 10 * 1000 + speed - 1) / speed;
    return wireMs + turnRoundMs;
}

BusScan::Answer BusScan::ask(int address)
{
    std::uint16_t word = 0;
    m_last = m_link.ReadRegisters(std::uint16_t(address), RegIdentification, 1, &word);
    switch (m_last) {
    // An exception reply still comes from a device at that address, so it counts as a clean
    // answer.
    case LinkOk:
    case LinkException:
        return Answer::Clean;
    case LinkTransmissionError:
        return Answer::Damaged;
    default:
        return Answer::None;
    }
}

bool BusScan::portFailed(LinkResult result)
{
    // A failed request on a link that is still open is only an address that gave no answer, not a
    // port failure.
    if (m_link.isOpen())
        return false;
    m_link.CheckLinkResult(result);  // names the port and the cause
    return true;
}

ScanDevice BusScan::identify(int port, int speed, int address, int timeoutMs)
{
    ScanDevice d;
    d.port = port;
    d.speed = speed;
    d.address = address;
    // Only identification gets retries; the limits are set back to none afterwards, whether or not
    // the reads succeed, so the walk keeps single requests.
    m_link.setAnswerLimits(timeoutMs, IdentifyRetries);
    std::uint16_t id = 0;
    std::array<std::uint16_t, 6> info{};
    m_last = m_link.ReadRegisters(std::uint16_t(address), RegIdentification, 1, &id);
    if (m_last == LinkOk)
        m_last = m_link.ReadRegisters(std::uint16_t(address), RegFirmwareVersion, 6, info.data());
    m_link.setAnswerLimits(timeoutMs, 0);
    if (m_last != LinkOk)
        return d;
    d.identified = true;
    d.identificationByte = std::uint8_t(id & 0xFF);
    d.version = FirmwareVersion{info[0], info[1]};
    if (IsValidIdentificationByte(d.identificationByte))
        d.kind = KindFromDeviceCode(DeviceCodeFor(d.identificationByte, d.version));
    d.serial1 = info[2];
    d.serial2 = info[3];
    const int reported = info[4] & 0xFF;
    // A reported count of 0 or above MaxChannels falls back to MaxChannels.
    d.channelCount = reported == 0 || reported > MaxChannels ? MaxChannels : reported;
    return d;
}

int BusScan::learnedTimeout(int speed, int probeAnswerMs)
{
    // At 9600 with a 40 ms probe answer: 71 + 80 = 151 ms, and never more than 1000.
    return std::min(DamagedRetryTimeout, DefaultScanTimeout(speed) + 2 * probeAnswerMs);
}

BusScan::End BusScan::run(int port, const ScanSettings& settings)
{
    for (const int speed : settings.speeds) {
        if (m_listener.cancelled()) {
            m_link.CloseLink();
            return End::Cancelled;
        }
        if (const std::optional<End> end = runSpeed(port, speed, settings)) {
            m_link.CloseLink();
            return *end;
        }
        // Such a port finds the same devices at every speed, so only the first speed is scanned.
        if (m_link.lineKind() == LineKind::NetworkSpeedFixed) {
            m_listener.speedNotSet(port, speed);
            break;
        }
    }
    m_link.CloseLink();
    return End::Done;
}

std::optional<BusScan::End> BusScan::runSpeed(int port, int speed, const ScanSettings& settings)
{
    m_link.OpenLink(port, speed);
    if (!m_link.isOpen())
        return End::PortFailed;
    const bool network = m_link.lineKind() != LineKind::Local;
    // The walk's time-out is learned only on a network port and only when no time-out was given.
    const bool learn = network && settings.timeoutMs <= 0;
    int timeoutMs = settings.timeoutMs > 0 ? settings.timeoutMs : DefaultScanTimeout(speed);
    // Over a network port the probe waits as long as a task would.
    const int probeTimeoutMs = learn ? DamagedRetryTimeout : timeoutMs;
    m_link.setAnswerLimits(probeTimeoutMs, 0);

    // A damaged answer is asked once more with the full time-out.
    const auto askWithRetry = [&](int address, int askTimeoutMs) {
        Answer a = ask(address);
        // No retry when the link has closed; the caller's portFailed check ends the scan.
        if (a != Answer::Damaged || portFailed(m_last))
            return a;
        m_link.setAnswerLimits(DamagedRetryTimeout, 0);
        const Answer again = ask(address);
        m_link.setAnswerLimits(askTimeoutMs, 0);
        if (again == Answer::None)
            m_listener.noise(port, speed, address);
        return again;
    };

    // The probe, timed: its fastest answer tells how late a network port's
    // answers come.
    std::optional<qint64> fastestMs;
    const auto probe255 = [&] {
        QElapsedTimer clock;
        clock.start();
        Answer a = ask(255);
        if (a != Answer::None)
            fastestMs = clock.elapsed();
        if (a != Answer::Damaged || portFailed(m_last))
            return a;
        m_link.setAnswerLimits(DamagedRetryTimeout, 0);
        clock.restart();
        a = ask(255);
        // The first answer was damaged, not silent, so fastestMs is already set here.
        if (a != Answer::None)
            fastestMs = std::min(*fastestMs, clock.elapsed());
        else
            m_listener.noise(port, speed, 255);
        m_link.setAnswerLimits(probeTimeoutMs, 0);
        return a;
    };

    m_listener.trying(port, speed, 255);
    Answer probe = probe255();
    // The second probe is skipped when the port has failed or the scan was cancelled.
    if (probe == Answer::None && !portFailed(m_last) && !m_listener.cancelled())
        probe = probe255();  // a lone device may have missed one request
    if (portFailed(m_last))
        return End::PortFailed;
    if (learn && fastestMs)
        timeoutMs = learnedTimeout(speed, int(std::min<qint64>(*fastestMs, DamagedRetryTimeout)));
    m_link.setAnswerLimits(timeoutMs, 0);
    // After a silent probe the listener hears the probe's own time-out, since no walk follows.
    m_listener.tried(port, speed, probe == Answer::None ? probeTimeoutMs : timeoutMs);
    if (probe == Answer::None)
        return std::nullopt;  // nobody at this speed
    if (probe == Answer::Damaged)
        m_listener.severalDevices(port, speed);
    // A damaged probe with first set still walks the addresses, because 255 cannot single out one
    // device.
    if (probe == Answer::Clean && settings.first) {
        const ScanDevice d = identify(port, speed, 255, timeoutMs);
        if (portFailed(m_last))
            return End::PortFailed;
        m_listener.found(d);
        return End::FirstFound;
    }

    for (const int address : settings.addresses) {
        if (m_listener.cancelled())
            return End::Cancelled;
        m_listener.trying(port, speed, address);
        const Answer a = askWithRetry(address, timeoutMs);
        if (portFailed(m_last))
            return End::PortFailed;
        if (a == Answer::Damaged) {
            m_listener.collision(port, speed, address);
        } else if (a == Answer::Clean) {
            const ScanDevice d = identify(port, speed, address, timeoutMs);
            if (portFailed(m_last))
                return End::PortFailed;
            m_listener.found(d);
            if (settings.first)
                return End::FirstFound;
        }
    }
    return std::nullopt;
}

}  // namespace pravik
