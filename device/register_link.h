// The register link: the one road to a device's holding registers.
//
// Two back ends behind the same calls. Normally a transfer goes over the
// Modbus RTU connection that OpenLink opened. When the slave address is
// FILE_PSEUDO_SLAVE (compared on its low 16 bits) the link is the file
// pseudo-slave instead: reads are answered from the register list loaded from
// a configuration file, and writes append 4-byte records (register, value,
// both little-endian) to the output file. The register map therefore reads
// and writes devices and files with the same code.
#pragma once

#include "modbus.h"
#include "operator.h"

#include "register_transfers.h"

#include <cstdint>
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

class RegisterLink : public RegisterTransfers {
  public:
    explicit RegisterLink(Operator& op);
    ~RegisterLink() override;
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    // Opens the Modbus connection on COM<portNumber> at the given line speed,
    // closing an open one first. A failure is reported to the user; IsOpen
    // tells the caller the outcome.
    void OpenLink(int portNumber, int speed);
    void CloseLink();
    bool IsOpen() const { return m_handle != nullptr; }

    LinkResult ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                             std::uint16_t* words) override;
    LinkResult WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value) override;
    LinkResult WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                              const std::uint16_t* words) override;
    bool CheckLinkResult(LinkResult result) override;

    // The register list of a loaded configuration file, in file order.
    std::vector<RegisterEntry>& RegisterList() { return m_registerList; }
    // The file that pseudo-slave writes go to while a configuration is
    // saved; null when none. The link does not own it.
    void SetOutputFile(QIODevice* file) { m_outputFile = file; }

    // The connection, for the few calls that need it directly (the exception
    // code of the last exception answer; shorter time-outs in tests).
    modbus::Handle Handle() const { return m_handle; }

    // Connection parameters set at every open.
    static constexpr int kTimeout = 1000;
    static constexpr int kRetries = 3;

  private:
    static bool isFile(std::uint16_t slave) { return slave == FILE_PSEUDO_SLAVE; }
    void appendRecord(std::uint16_t reg, std::uint16_t value);

    Operator& m_operator;
    modbus::Handle m_handle = nullptr;
    std::vector<RegisterEntry> m_registerList;
    QIODevice* m_outputFile = nullptr;
};

// The detail shown after "Cannot open COM port": the number, then what was
// tried and why it failed (with a hint when the user lacks the permission).
QString PortOpenFailureDetail(int portNumber, const modbus::OpenFailure& failure);

}  // namespace pravik
