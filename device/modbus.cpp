/*
 * Implements the Modbus master calls over a Connection, which owns the transport made at open and
 * keeps the last exception code the transport reported. Each transfer builds a Qt Modbus request,
 * passes it with the slave address to the transport, and checks that the answer starts with the
 * request's function code before decoding or comparing the rest. On a null handle every call
 * returns 0, LinkFailed, Local or null without touching a transport. Close nulls the caller's
 * handle, so closing twice does nothing.
 */
#include "device/modbus.h"

#include "device/transport.h"

#include <QModbusPdu>

#include <memory>

namespace pravik::modbus {

struct Connection {
    std::unique_ptr<Transport> transport;
    int lastExceptionCode = 0;
};

int OpenModBusRTUMaster(Handle* handle, const char* portName, PortFailure* failure)
{
    *handle = nullptr;
    PortFailure local;
    // The transport always gets a record to fill, the caller's or a local one; it is reset so that
    // no reason from an earlier open remains.
    PortFailure& f = failure ? *failure : local;
    f = {};
    // A null name is passed on as an empty name.
    std::unique_ptr<Transport> transport = OpenTransport(portName ? portName : "", &f);
    if (!transport)
        return 0;
    *handle = new Connection{std::move(transport)};
    return 1;
}

std::string EnglishReason(const PortFailure& failure)
{
    std::string text = failure.reason;
    // Only the first "%s" is replaced.
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, failure.argument);
    return text;
}

void CloseModBusRTUMaster(Handle* handle)
{
    if (!handle || !*handle)
        return;
    (*handle)->transport->close();
    delete *handle;
    *handle = nullptr;
}

PortNature PortNatureOf(Handle handle)
{
    return handle ? handle->transport->nature() : PortNature::Local;
}

int setCOMSpeed(Handle handle, int speed)
{
    if (!handle || speed <= 0)
        return 0;
    handle->transport->setSpeed(speed);
    return 1;
}

int SetMBTimeouts(Handle handle, int milliseconds)
{
    if (!handle)
        return 0;
    handle->transport->setTimeout(milliseconds);
    return 1;
}

int SetMBnoRetry(Handle handle, int retries)
{
    if (!handle)
        return 0;
    handle->transport->setRetries(retries);
    return 1;
}

namespace {

// One request and its answer's data (what follows the function code); the
// answer must have the request's function code.
LinkResult Transfer(Handle handle, int slave, const QModbusRequest& request, QByteArray* data)
{
    if (!handle)
        return LinkFailed;
    QByteArray answer;
    const LinkResult result =
        handle->transport->transact(slave, request, &answer, &handle->lastExceptionCode);
    if (result != LinkOk)
        return result;
    // The first answer byte is the function code; it is stripped, so callers see only the data
    // after it.
    if (answer.isEmpty() || std::uint8_t(answer.at(0)) != std::uint8_t(request.functionCode()))
        return LinkTransmissionError;
    *data = answer.mid(1);
    return LinkOk;
}

}  // namespace

LinkResult AskForWaitHoldRegisters(Handle handle, int slave, std::uint16_t start, std::uint16_t count,
                                   std::uint16_t* words)
{
    QByteArray data;
    const LinkResult result =
        Transfer(handle, slave, QModbusRequest(QModbusRequest::ReadHoldingRegisters, start, count), &data);
    if (result != LinkOk)
        return result;
    // The byte count, then the values.
    if (data.size() != 1 + 2 * qsizetype(count) || std::uint8_t(data.at(0)) != 2 * count)
        return LinkTransmissionError;
    for (int i = 0; i < count; ++i)
        words[i] = std::uint16_t(std::uint8_t(data.at(1 + 2 * i)) << 8 | std::uint8_t(data.at(2 + 2 * i)));
    return LinkOk;
}

LinkResult WriteWaitSingleRegister(Handle handle, int slave, std::uint16_t reg, std::uint16_t value)
{
    const QModbusRequest request(QModbusRequest::WriteSingleRegister, reg, value);
    QByteArray echo;
    const LinkResult result = Transfer(handle, slave, request, &echo);
    // The answer repeats the request.
    return result == LinkOk && echo != request.data() ? LinkTransmissionError : result;
}

LinkResult WriteWaitMultiRegisters(Handle handle, int slave, std::uint16_t start, std::uint16_t count,
                                   const std::uint16_t* words)
{
    // Function 16 whatever the count, as the device expects for block writes.
    QModbusRequest request(QModbusRequest::WriteMultipleRegisters, start, count, quint8(count * 2));
    QByteArray data = request.data();
    for (int i = 0; i < count; ++i) {
        // The high byte of each word goes first.
        data.append(char(words[i] >> 8));
        data.append(char(words[i] & 0xFF));
    }
    request.setData(data);
    QByteArray echo;
    const LinkResult result = Transfer(handle, slave, request, &echo);
    // The answer repeats the start and the count.
    return result == LinkOk && echo != data.left(4) ? LinkTransmissionError : result;
}

int getLastExceptionCode(Handle handle)
{
    return handle ? handle->lastExceptionCode : 0;
}

int LateAnswers(Handle handle)
{
    return handle ? handle->transport->lateAnswers() : 0;
}

const PortFailure* PortFailureOf(Handle handle)
{
    return handle ? handle->transport->failure() : nullptr;
}

}  // namespace pravik::modbus
