// The virtual device in normal operation: a Modbus RTU slave over its holding
// registers.
//
// It frames requests itself because it must answer two addresses, its own and
// 255 (the address the program uses for "whatever device is connected"); 0 is
// a broadcast that is carried out without an answer. Functions 3, 6 and 16 are
// served; any other function gets exception 1.
#pragma once

#include "sim/register_store.h"
#include "sim/service_registers.h"
#include "sim/sim_line.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

namespace sim {

struct ModbusOptions {
    int address = 1;
    bool noAnswer = false;       // hear everything, answer nothing
    int dropFirst = 0;           // ignore this many requests, then answer
    int silentAfterWrites = -1;  // carry out this many writes, then answer nothing more (-1: no limit)
    bool badCrc = false;         // damage the CRC of every answer
    int badCrcFirst = 0;         // damage the CRC of this many answers, then answer well
    QMap<std::uint16_t, std::uint8_t> exceptions;  // register -> exception code for any access to it
    QSet<std::uint16_t> ignoredWrites;  // registers whose writes are answered as done but not stored
    bool log = false;                   // print every request and answer
    QString requestLog;                 // file that gets one line per request heard
    EraseOptions erase;
};

// One line of the request log: "<slave> <function> <start> <count>" with the
// start in four hexadecimal digits, then for writes " =" and each word in
// four hexadecimal digits. A single write (function 6) counts as 1 word.
// Anything else is its bytes in hexadecimal.
QByteArray RequestLogLine(const QByteArray& frame);

class ModbusSlave : public SimPersonality {
  public:
    ModbusSlave(SimLine& line, RegisterStore& registers, const DeviceProfile& profile, ModbusOptions options,
                std::function<void()> enterBootloader);

    void received(const QByteArray& bytes) override;
    void lineIdle() override;

    // Requests addressed to this device so far, whether answered or not.
    int requestsHeard() const { return m_heard; }

  private:
    void takeCompleteFrames();
    void handleFrame(const QByteArray& frame);
    QByteArray execute(const QByteArray& pdu);
    QByteArray readHolding(std::uint16_t start, int count);
    QByteArray writeRegisters(std::uint8_t function, std::uint16_t start, const std::uint16_t* words,
                              int count);
    int accessFault(std::uint16_t start, int count, bool write) const;
    void logRequest(const QByteArray& frame);

    SimLine& m_line;
    RegisterStore& m_registers;
    ModbusOptions m_options;
    std::function<void()> m_enterBootloader;
    QByteArray m_buffer;
    int m_heard = 0;
    int m_writesTaken = 0;
    bool m_gone = false;  // silent since the write limit was reached
    ServiceRegisters m_service;
    QFile m_requestLog;
};

}  // namespace sim
