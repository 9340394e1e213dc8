// What a device task ends with, as a value: done, declined at its question,
// or failed with the error that ended it; and what the identification of the
// device learned, where the task identified it. Front ends render it and
// automations decide on it; the messages the person saw on the way are the
// rendering of the same error.
#pragma once

#include "device/device_info.h"
#include "device/task_error.h"

#include "model/device_catalogue.h"
#include "model/firmware_features.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace pravik {

// What an identification learned about the device.
struct Identification {
    // How far the device has answered: each part holds from the call that
    // shows it on, and every later part implies the earlier ones.
    enum class Known {
        Nothing,
        Version,   // firmware version, USB controller, serial number
        Channels,  // channel count and memory size besides
        Whole,     // the memory figures too: the identification is done
    };
    Known known = Known::Nothing;
    std::uint8_t identificationByte = 0;
    DeviceCode code = 0;
    FirmwareVersion version;
    std::uint16_t serial1 = 0;  // register 42
    std::uint16_t serial2 = 0;  // register 43
    int channelCount = 0;
    std::uint16_t memorySize = 0;             // register 45, kB
    bool stopWhenFull = false;                // register 51 was 0
    std::optional<std::uint16_t> usbVersion;  // register 0xFFF8, when the firmware has it
    MemoryFigures memory;
    // The kind the program works with after the identification: the
    // device's own, or the one a verification or an update expected.
    DeviceKind kind = 0;
    FirmwareFeatures features = 0;
    // The firmware the program offers for the kind; none when it has none.
    std::optional<OfferedFirmware> offered;
    // The commands the identification enables: erasing the logger memory
    // (the firmware has it) and updating the firmware (the offered one is
    // for this device and newer).
    bool memoryErase = false;
    bool firmwareUpdate = false;
};

// The device page's texts of an identification, as the window shows them:
// the firmware version (with the USB controller's), the serial number, and
// the firmware offered (" not exist" when none is).
QString DeviceVersionTextOf(const Identification& identification);
QString SerialNumberTextOf(const Identification& identification);
QString OfferedVersionTextOf(const Identification& identification);

class TaskOutcome {
  public:
    enum class State { Done, Declined, Failed };

    static TaskOutcome done() { return TaskOutcome(State::Done); }
    // A question of the task was answered No or Cancel: nothing was done.
    static TaskOutcome declined() { return TaskOutcome(State::Declined); }
    // Failed; the error is none only for a failure the core shows no
    // message for.
    static TaskOutcome failed(std::optional<TaskError> error)
    {
        TaskOutcome outcome(State::Failed);
        outcome.m_error = std::move(error);
        return outcome;
    }

    State state() const { return m_state; }
    bool isDone() const { return m_state == State::Done; }
    explicit operator bool() const { return isDone(); }
    const std::optional<TaskError>& error() const { return m_error; }

    // Set once the device was identified whole.
    const std::optional<Identification>& identification() const { return m_identification; }
    void setIdentification(const Identification& identification) { m_identification = identification; }

  private:
    explicit TaskOutcome(State state) : m_state(state) {}

    State m_state;
    std::optional<TaskError> m_error;
    std::optional<Identification> m_identification;
};

}  // namespace pravik
