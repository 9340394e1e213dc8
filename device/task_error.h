// A task's error as a value: which error ended it and the detail its
// message carries (the port, the exception code, the register, what a file
// lacked), so that a front end or an automation decides on the id and a
// person reads the message made of the same value.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace pravik {

// Numbers as the callers use them.
enum ErrorId : int {
    eiUnknownDevice = 10,
    eiNoResponse = 12,
    eiUnknownQuery = 13,
    eiTransmissionError = 14,
    eiModbusException = 15,
    eiWriteLocked = 16,
    eiFileNotFound = 21,
    eiPortOpenFailed = 22,
    eiFileReadError = 23,
    eiFileSaveError = 24,
    eiBootloaderError = 25,
    eiEraseTimeout = 26,
    eiEraseNotReady = 27,
    eiUnknownFileFormat = 33,
    eiFileNewer = 34,
    eiParameterMissing = 35,
};

// Every error id, in the order of their numbers.
std::span<const ErrorId> AllErrorIds();

// The stable word an automation reads for an error id ("noResponse",
// "modbusException"): camelCase, one per id, never changed once given.
// Empty for a value outside the table.
QString ErrorIdWord(ErrorId id);
// The error id of a word ErrorIdWord gives; none for any other text.
std::optional<ErrorId> ErrorIdOfWord(const QString& word);

struct TaskError {
    ErrorId id = eiNoResponse;
    // What follows the error's own text, as its message joins it.
    QString detail;
    // Lines below the message: what the failure means for the task in
    // progress (a write cut off partway).
    QString note;
    // The port of the task (COM number), when the error concerns one.
    std::optional<int> port;
    // The exception code of a Modbus exception answer.
    std::optional<int> exceptionCode;
    // The register concerned, and how many from it: the first one a file
    // lacked, the transfer that failed.
    std::optional<std::uint16_t> firstRegister;
    std::optional<int> registerCount;

    // The message as the person reads it: translated, the detail joined
    // and the note below.
    QString message() const;
};

}  // namespace pravik
