// The register link: the one road to a device's holding registers.
//
// Two back ends behind the same calls. Normally a transfer goes over the
// Modbus RTU connection that OpenLink opened. When the slave address is
// FILE_PSEUDO_SLAVE (compared on its low 16 bits) the link is the file
// pseudo-slave instead: reads are answered from the register list loaded from
// a configuration file, and writes append 4-byte records (register, value,
// both little-endian) to the output file. The register map therefore reads
// and writes devices and files with the same code.
//
// A port that fails while open (the adapter pulled) ends the transfer under
// way as "no answer"; the message then names the port and the cause, and the
// link counts as closed. Below "Cannot open COM port" and "Communication
// error: Device not responding" the messages give the port, speed and
// address used and what to check (link_advice.h).
#pragma once

#include "device/device_link.h"
#include "device/link_advice.h"
#include "device/modbus.h"
#include "device/operator.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace pravik {

struct RegisterEntry {
    std::uint16_t reg;
    std::uint16_t value;
};

// Raised when a record cannot be written to the output file; it ends the
// whole save, which reports it.
class OutputFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class RegisterLink : public DeviceLink {
  public:
    explicit RegisterLink(Operator& op);
    ~RegisterLink() override;
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    void OpenLink(int portNumber, int speed) override;
    void CloseLink() override;
    // False also once the open port has failed.
    bool isOpen() const override { return m_handle != nullptr && !modbus::PortFailureOf(m_handle); }
    // Answers that came after their time-out and were dropped since the
    // link opened (network ports): the time-out is short for the network.
    int lateAnswers() const { return modbus::LateAnswers(m_handle); }
    int portNumber() const override { return m_portNumber; }

    void setAnswerLimits(int timeoutMs, int retries) override;
    LineKind lineKind() const override;
    void setFailureNote(const QString& note) override { m_failureNote = note; }

    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override;
    LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value) override;
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override;
    bool CheckLinkResult(LinkResult result) override;

    // The register list of a loaded configuration file, in file order.
    std::vector<RegisterEntry>& registerList() { return m_registerList; }
    // How many reads from the register list have come short so far (each
    // reported as "Expected parameter not found"): a caller compares the
    // count before and after a load to learn whether the file lacked any.
    int missingParameterReports() const { return m_missingReports; }
    // The file that pseudo-slave writes go to while a configuration is
    // saved; null when none. The link does not own it.
    void setOutputFile(QIODevice* file) { m_outputFile = file; }

    // The connection, for the few calls that need it directly (the exception
    // code of the last exception answer; shorter time-outs in tests).
    modbus::Handle handle() const { return m_handle; }

    // Connection parameters set at every open.
    static constexpr int Timeout = 1000;
    static constexpr int Retries = 3;

  private:
    static bool isFile(std::uint16_t slave) { return slave == FILE_PSEUDO_SLAVE; }
    void closeConnection();
    void appendRecord(std::uint16_t reg, std::uint16_t value);

    // The port, speed and last slave address of the task, for the messages
    // of a failed link.
    LinkSettings settings() const;

    Operator& m_operator;
    QString m_failureNote;
    modbus::Handle m_handle = nullptr;
    int m_portNumber = -1;
    int m_speed = 0;
    std::optional<int> m_lastSlave;
    std::vector<RegisterEntry> m_registerList;
    int m_missingReports = 0;
    QIODevice* m_outputFile = nullptr;
};

// The detail shown after "Cannot open COM port" on its line: a space, the
// number, then the device the port list shows for it and why it failed, in
// the language of the messages: " 7 (/dev/ttyS6: the device does not
// exist)". What to do about it is PortOpenAdvice's.
QString PortOpenFailureDetail(int portNumber, const modbus::PortFailure& failure);
// The detail shown after "Communication error: Device not responding" on its
// line when the port failed while open: " (COM7: /dev/pts/5: the port
// failed: ...)".
QString PortFailureDetail(int portNumber, const modbus::PortFailure& failure);

}  // namespace pravik
