/*
 * Implements the register link's two back ends behind the same calls: Modbus RTU transfers on the
 * handle that OpenLink opens, and the file pseudo-slave that answers reads from the loaded
 * register list and appends writes as 4-byte records to the output file. Each transfer first
 * checks the slave address, and a real slave is remembered in m_lastSlave so failure messages can
 * name it. An open failure is reported through the operator, not thrown, and leaves the link
 * closed. CheckLinkResult turns a transfer's result into a message carrying the port, speed,
 * address and advice.
 */
#include "device/register_link.h"

#include "device/port_name.h"
#include "device/task_report.h"
#include "localisation/translate.h"

#include <pravik/com_port_path.h>

#include <QIODevice>

#include <string>

namespace pravik {

RegisterLink::RegisterLink(Operator& op) : m_operator(op) {}

RegisterLink::~RegisterLink()
{
    // Releases any connection still open when the link goes away.
    closeConnection();
}

QString PortOpenFailureDetail(int portNumber, const modbus::PortFailure& failure)
{
    // The number stands apart from the message; the device is named as the
    // port list shows it (the target of a link in the ports folder).
    QString detail = QLatin1Char(' ') + QString::number(portNumber);
    // With no failing path the detail is just the number, e.g. " 7"; otherwise the ports-folder
    // target from ComPortTarget is shown, falling back to the path the failure recorded.
    if (failure.path.empty())
        return detail;
    const std::string listed = ComPortTarget(portNumber);
    detail += QStringLiteral(" (") + QString::fromStdString(listed.empty() ? failure.path : listed);
    // The reason is added only when there is one; the closing parenthesis comes either way.
    if (!failure.reason.empty())
        detail += QStringLiteral(": ") + PortFailureReason(failure);
    // What access is needed follows the message, with the advice.
    return detail + QStringLiteral(")");
}

QString PortFailureDetail(int portNumber, const modbus::PortFailure& failure)
{
    // A port the run named by its URL: the URL once.
    if (PortUrlName(portNumber))
        return QStringLiteral(" (%1: %2)")
            .arg(QString::fromStdString(failure.path), PortFailureReason(failure));
    return QStringLiteral(" (COM%1: %2: %3)")
        .arg(portNumber)
        .arg(QString::fromStdString(failure.path), PortFailureReason(failure));
}

void RegisterLink::OpenLink(int portNumber, int speed)
{
    // Port and speed are stored before the open so that an open failure's message can still name
    // them; the last slave is reset so a new link's messages never name an address used on the old
    // one.
    CloseLink();
    m_portNumber = portNumber;
    m_speed = speed;
    m_lastSlave.reset();
    // For port 7 this is the string \\.\COM7.
    const std::string name = "\\\\.\\COM" + std::to_string(portNumber);
    modbus::PortFailure failure;
    // Any result other than 1 is a failure; the handle is nulled so isOpen reports false and
    // closeConnection skips it.
    if (modbus::OpenModBusRTUMaster(&m_handle, name.c_str(), &failure) != 1) {
        m_handle = nullptr;
        TaskError error;
        error.id = eiPortOpenFailed;
        error.detail = PortOpenFailureDetail(portNumber, failure) +
                       LinkFailureLines(settings(), PortOpenAdvice(failure));
        error.port = portNumber;
        ShowError(m_operator, error);
        return;
    }
    // Time-out and retries return to the class defaults on every open, undoing any earlier
    // setAnswerLimits.
    modbus::SetMBTimeouts(m_handle, Timeout);
    modbus::SetMBnoRetry(m_handle, Retries);
    modbus::setCOMSpeed(m_handle, speed);
}

void RegisterLink::setAnswerLimits(int timeoutMs, int retries)
{
    modbus::SetMBTimeouts(m_handle, timeoutMs);
    modbus::SetMBnoRetry(m_handle, retries);
}

LineKind RegisterLink::lineKind() const
{
    switch (modbus::PortNatureOf(m_handle)) {
    case modbus::PortNature::NetworkSpeedSet:
        return LineKind::NetworkSpeedSet;
    case modbus::PortNature::NetworkSpeedFixed:
        return LineKind::NetworkSpeedFixed;
    // Any nature other than the two network ones counts as a local line.
    default:
        return LineKind::Local;
    }
}

void RegisterLink::CloseLink()
{
    closeConnection();
}

void RegisterLink::closeConnection()
{
    // With a null handle this only stores null, so closing twice does nothing more.
    if (m_handle)
        modbus::CloseModBusRTUMaster(&m_handle);
    m_handle = nullptr;
}

LinkResult RegisterLink::ReadRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                                       std::uint16_t* words)
{
    // A real slave's read goes straight to the device; the pseudo-slave path below always returns
    // LinkOk, and words it finds no entry for keep what the caller put there.
    if (!isFile(slave)) {
        m_lastSlave = slave;
        return modbus::AskForWaitHoldRegisters(m_handle, slave, start, count, words);
    }

    // Every entry is looked at in file order, so a later entry for a register
    // wins, and every match counts, duplicates included. Register numbers are
    // compared without wrapping at 0xFFFF.
    int matches = 0;
    for (const RegisterEntry& entry : m_registerList) {
        for (int j = 0; j < count; ++j) {
            if (entry.reg == int(start) + j) {
                words[j] = entry.value;
                ++matches;
            }
        }
    }
    // Duplicates can hide a gap: start 0x0010, count 3, with two entries for 0x10 and one for 0x11
    // gives 3 matches and no report although 0x12 is absent. A real gap, such as entries only for
    // 0x10 and 0x12, gives 2 matches and the detail " (0x0010,3)".
    if (matches < count) {
        ++m_missingReports;
        TaskError missing;
        missing.id = eiParameterMissing;
        missing.detail = QStringLiteral(" (0x") +
                         QString::number(start, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                         QLatin1Char(',') + QString::number(count) + QLatin1Char(')');
        missing.firstRegister = start;
        missing.registerCount = count;
        ShowError(m_operator, missing);
    }
    return LinkOk;
}

LinkResult RegisterLink::WriteRegister(std::uint16_t slave, std::uint16_t reg, std::uint16_t value)
{
    if (!isFile(slave)) {
        m_lastSlave = slave;
        return modbus::WriteWaitSingleRegister(m_handle, slave, reg, value);
    }
    // appendRecord throws OutputFileError when there is no file or the write comes short.
    appendRecord(reg, value);
    return LinkOk;
}

LinkResult RegisterLink::WriteRegisters(std::uint16_t slave, std::uint16_t start, std::uint16_t count,
                                        const std::uint16_t* words)
{
    if (!isFile(slave)) {
        m_lastSlave = slave;
        return modbus::WriteWaitMultiRegisters(m_handle, slave, start, count, words);
    }
    // Each register gets its own record, so a write of n registers adds 4n bytes.
    for (int i = 0; i < count; ++i)
        appendRecord(std::uint16_t(start + i), words[i]);  // register numbers wrap at 0xFFFF
    return LinkOk;
}

LinkSettings RegisterLink::settings() const
{
    // The device is left empty here; CheckLinkResult fills it in for a local port that stopped
    // answering.
    return {m_portNumber, m_speed, m_lastSlave, {}};
}

bool RegisterLink::CheckLinkResult(LinkResult result)
{
    QString noResponseDetail;
    // The failure recorded on the handle, if any, adds the port's detail, and the path of a
    // non-network failure becomes the device the message shows.
    if (result == LinkNoResponse) {
        const modbus::PortFailure* failure = modbus::PortFailureOf(m_handle);
        LinkSettings link = settings();
        if (failure && !failure->network)
            link.device = failure->path;
        noResponseDetail = (failure ? PortFailureDetail(m_portNumber, *failure) : QString()) +
                           LinkFailureLines(link, NoResponseAdvice(failure));
    }
    // Every device on the line answers address 0 (255 on the wire): on a bus
    // of several devices the answers collide and come damaged.
    QString transmissionDetail;
    // 255 is treated the same as 0.
    if (result == LinkTransmissionError && m_lastSlave && (*m_lastSlave == 0 || *m_lastSlave == 255))
        transmissionDetail = LinkFailureLines(
            settings(), Translate(QStringLiteral("Address 0 reaches every device on the line: with several "
                                                 "devices there, their answers collide. Choose the device's "
                                                 "own address.")));
    // The exception code is read from the handle by a callback rather than beforehand.
    return pravik::CheckLinkResult(
        m_operator, result, [this] { return modbus::getLastExceptionCode(m_handle); }, noResponseDetail,
        transmissionDetail, m_failureNote);
}

void RegisterLink::appendRecord(std::uint16_t reg, std::uint16_t value)
{
    // Both values are little-endian: register 0x1234 with value 0x00AB gives the bytes 34 12 AB
    // 00.
    const char record[4] = {char(reg & 0xFF), char(reg >> 8), char(value & 0xFF), char(value >> 8)};
    if (!m_outputFile || m_outputFile->write(record, 4) != 4)
        throw OutputFileError(m_outputFile ? m_outputFile->errorString().toStdString() : "no output file");
}

}  // namespace pravik
