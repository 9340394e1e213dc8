#include "device/modbus.h"

#include "device/stream_transport.h"
#include "device/port_name.h"
#include "device/traffic_trace.h"

#include <pravik/com_port_path.h>
#include <pravik/modbus_crc.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QSerialPort>
#include <QVariant>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace pravik::modbus {

namespace {

// The number of "\\.\COM3" or "COM3"; nothing for any other name.
std::optional<int> PortNumber(const std::string& name)
{
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0)
        rest = rest.substr(4);
    if (rest.size() > 3 && (rest.compare(0, 3, "COM") == 0 || rest.compare(0, 3, "com") == 0)) {
        char* end = nullptr;
        const long n = std::strtol(rest.c_str() + 3, &end, 10);
        if (*end == '\0' && n >= 0 && n < 1000000)
            return int(n);
    }
    return std::nullopt;
}

// "\\.\COM3", "COM3" -> the device of COM3; a path is taken as it is.
std::string DevicePath(const std::string& name)
{
    if (const std::optional<int> n = PortNumber(name))
        return ComPortPath(*n);
    std::string rest = name;
    if (rest.rfind("\\\\.\\", 0) == 0)
        rest = rest.substr(4);
    if (!rest.empty() && rest[0] == '/')
        return rest;
    return {};
}

// The network port a name stands for: a URL, or a COMn whose entry in the
// ports folder is a file. *text gets what names it (the URL, or the file's
// first line when that is no URL); false for a local port.
bool NetworkPort(const std::string& name, std::optional<PortUrl>* url, std::string* text)
{
    if (LooksLikeUrl(name)) {
        *text = name;
        *url = ParsePortUrl(name);
        return true;
    }
    const std::optional<int> n = PortNumber(name);
    const std::optional<std::string> line = n ? ComPortFileLine(*n) : std::nullopt;
    if (!line)
        return false;
    *text = *line;
    *url = ParsePortUrl(*line);
    return true;
}

// Qt's modbus client logs what it discards (a bad CRC, an answer that does
// not match) as warnings of its own; the program reports those outcomes in
// its own words, so these lines would only reach the user as noise. The
// filter is installed once for the process and passes every other category
// on to the filter that was there before.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

void SilenceQtModbusLog(QLoggingCategory* category)
{
    if (previousLogFilter)
        previousLogFilter(category);
    if (std::strncmp(category->categoryName(), "qt.modbus", 9) == 0)
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
}

void InstallLogFilter()
{
    static std::once_flag once;
    std::call_once(once, [] { previousLogFilter = QLoggingCategory::installFilter(SilenceQtModbusLog); });
}

// Whether the descriptor behind a port error is gone for good: hung up (the
// adapter was pulled, the far end of a pseudo-terminal closed), in error or
// no longer open. A passing error on a working port does not end a transfer.
bool DescriptorDead(int fd)
{
    if (fd < 0)
        return true;
    pollfd p{fd, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The system's error for I/O on a dead descriptor. The serial port class's
// own error text is not reliable here (errno has moved on by the time it is
// composed), so the descriptor is asked again with a write of nothing, which
// a hung-up line refuses with the error every transfer would get.
int DeadDescriptorError(int fd)
{
    errno = 0;
    if (::write(fd, nullptr, 0) < 0 && errno != 0)
        return errno;
    return EIO;
}

// The cause of a failed open in words of our own, as a message identifier;
// "%s" (the system's words) for the errors a port rarely gives.
const char* OpenFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "no permission to open the device";
    case ENOENT:
    case ENOTDIR:
        return "the device does not exist";
    case ENXIO:
    case ENODEV:
        return "the device is not connected";
    case EBUSY:
        return "the device is in use";
    case EIO:
        return "input/output error on the device";
    case EISDIR:
        return "a folder, not a device";
    case ELOOP:
        return "the links form a loop";
    default:
        return "%s";
    }
}

// The cause of a port that failed while open: the device gone is what a
// dead descriptor almost always means.
const char* PortFailedReason(int error)
{
    switch (error) {
    case EIO:
    case ENXIO:
    case ENODEV:
        return "the port failed: the device was disconnected";
    default:
        return "the port failed: %s";
    }
}

class TransferTrace;

}  // namespace

struct Connection {
    std::unique_ptr<QModbusRtuSerialClient> client;  // a local port
    std::unique_ptr<NetworkMaster> network;          // a network port
    PortKind networkKind = PortKind::Tcp;            // its scheme
    std::string path;                                // the device the port name resolved to
    int lastExceptionCode = 0;
    std::optional<PortFailure> failure;  // set once the port has failed
    QEventLoop* waiting = nullptr;       // the loop of the transfer under way
    TrafficTrace* trace = nullptr;       // where frames are traced; null when they are not
    std::string portName;                // the port as the trace names it ("COM3")
    TransferTrace* tracing = nullptr;    // the trace of the transfer under way
    bool watchingWrites = false;         // the port's written bytes go to the transfer's trace
    qint64 bytesTracedAhead = 0;         // bytes traced before the port reported them written

    QSerialPort* port() const { return qobject_cast<QSerialPort*>(client->device()); }

    // A port error while open: when the descriptor is dead, remember why and
    // end the wait of the transfer under way. The port is closed outside the
    // port's own signal (closing it there would delete the notifier that is
    // emitting); with no transfer waiting, as soon as events run again.
    void portError(QSerialPort::SerialPortError error)
    {
        if (failure || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
                        error != QSerialPort::WriteError))
            return;
        QSerialPort* serial = port();
        if (!serial || !DescriptorDead(int(serial->handle())))
            return;
        const int cause = DeadDescriptorError(int(serial->handle()));
        failure = PortFailure{path, cause, PortFailedReason(cause), std::strerror(cause)};
        if (waiting)
            waiting->quit();
        else
            QMetaObject::invokeMethod(
                client.get(), [this] { closePort(); }, Qt::QueuedConnection);
    }

    void closePort()
    {
        if (network) {
            network->close();
            return;
        }
        if (client->state() != QModbusDevice::UnconnectedState)
            client->disconnectDevice();
    }
};

int OpenModBusRTUMaster(Handle* handle, const char* portName, PortFailure* failure)
{
    *handle = nullptr;
    InstallLogFilter();
    PortFailure local;
    PortFailure& f = failure ? *failure : local;
    f = {};
    std::optional<PortUrl> url;
    std::string urlText;
    if (NetworkPort(portName ? portName : "", &url, &urlText)) {
        f.path = urlText;
        f.network = true;
        if (!url) {
            f.reason = "not a port URL (tcp://HOST:PORT, rfc2217://HOST:PORT or modbus-tcp://HOST[:PORT])";
            return 0;
        }
        auto connection = std::make_unique<Connection>();
        // The trace names the port as the messages do: a COMn of the run's
        // own folder by its URL.
        std::string name = portName;
        if (name.rfind("\\\\.\\", 0) == 0)
            name.erase(0, 4);
        if (const std::optional<int> n = PortNumber(name))
            name = PortUrlName(*n).value_or(name);
        connection->network = std::make_unique<NetworkMaster>(*url, name);
        connection->path = url->text;
        connection->networkKind = url->kind;
        *handle = connection.release();
        return 1;
    }
    f.path = DevicePath(portName ? portName : "");
    if (f.path.empty()) {
        f.reason = "no such port";
        return 0;
    }
    // Ask the system first: its error tells a missing device from a missing
    // permission, which the serial port class reports only as text.
    const int fd = ::open(f.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        f.error = errno;
        f.reason = OpenFailureReason(f.error);
        f.argument = std::strerror(f.error);
        return 0;
    }
    ::close(fd);

    auto connection = std::make_unique<Connection>();
    connection->client = std::make_unique<QModbusRtuSerialClient>();
    QModbusRtuSerialClient& client = *connection->client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, QString::fromStdString(f.path));
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    client.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    client.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, QSerialPort::Baud9600);
    if (!client.connectDevice() || client.state() != QModbusDevice::ConnectedState) {
        // The system let us open it, so it is not missing and not forbidden:
        // another program holds it (the serial port's lock), or it refused
        // the line settings.
        f.reason = "busy or cannot be set up (%s)";
        f.argument = client.errorString().toStdString();
        return 0;
    }
    // The device behind a link in the ports folder, for a later failure:
    // the link may be gone by then.
    const QString target = QFileInfo(QString::fromStdString(f.path)).canonicalFilePath();
    connection->path = target.isEmpty() ? f.path : target.toStdString();
    connection->trace = InstalledTrafficTrace();
    connection->portName = portName;
    if (connection->portName.rfind("\\\\.\\", 0) == 0)
        connection->portName.erase(0, 4);
    Connection* c = connection.get();
    QObject::connect(c->port(), &QSerialPort::errorOccurred, c->client.get(),
                     [c](QSerialPort::SerialPortError error) { c->portError(error); });
    *handle = connection.release();
    return 1;
}

std::string EnglishReason(const PortFailure& failure)
{
    std::string text = failure.reason;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, failure.argument);
    return text;
}

void CloseModBusRTUMaster(Handle* handle)
{
    if (!handle || !*handle)
        return;
    if ((*handle)->network)
        (*handle)->network->close();
    else
        (*handle)->client->disconnectDevice();
    delete *handle;
    *handle = nullptr;
}

PortNature PortNatureOf(Handle handle)
{
    if (!handle || !handle->network)
        return PortNature::Local;
    return handle->networkKind == PortKind::Rfc2217 ? PortNature::NetworkSpeedSet
                                                    : PortNature::NetworkSpeedFixed;
}

int setCOMSpeed(Handle handle, int speed)
{
    if (!handle || speed <= 0)
        return 0;
    if (handle->network) {
        handle->network->setSpeed(speed);
        return 1;
    }
    QModbusRtuSerialClient& client = *handle->client;
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, speed);
    // The parameter is read only when the port opens; the open port takes
    // the new speed directly.
    if (auto* port = qobject_cast<QSerialPort*>(client.device()))
        port->setBaudRate(speed);
    // Recompute the silent interval kept before each request for the new
    // speed (3.5 characters, 1.75 ms from 19200 bit/s up; the client rounds
    // up to whole milliseconds).
    client.setInterFrameDelay(-1);
    return 1;
}

int SetMBTimeouts(Handle handle, int milliseconds)
{
    if (!handle)
        return 0;
    if (handle->network)
        handle->network->setTimeout(milliseconds);
    else
        handle->client->setTimeout(milliseconds);
    return 1;
}

int SetMBnoRetry(Handle handle, int retries)
{
    if (!handle)
        return 0;
    if (handle->network)
        handle->network->setRetries(retries);
    else
        handle->client->setNumberOfRetries(retries);
    return 1;
}

namespace {

// A transfer may start: the connection is there and its port has not failed.
// A failed port is closed here if that has not happened yet.
std::optional<LinkResult> Refused(Handle handle)
{
    if (!handle)
        return LinkFailed;
    if (handle->failure) {
        handle->closePort();
        return LinkNoResponse;
    }
    return std::nullopt;
}

// A PDU's bytes as they go on the wire: function code, then the data.
QByteArray PduBytes(const QModbusPdu& pdu)
{
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream << pdu;
    return frame;
}

// The exception code of an exception answer (its function code has the top
// bit set; its one data byte is the code, 0xFF when it has none); nothing for
// any other answer. Read from the bytes as they came: Qt's accessors pass
// both through enums filled from signed characters, so a code from 0x80 up
// (0xA0) would come out negative, and an exception's function code lies
// outside its enum's range.
std::optional<int> ExceptionCodeOf(const QModbusResponse& answer)
{
    const QByteArray frame = PduBytes(answer);
    if (frame.isEmpty() || (std::uint8_t(frame.at(0)) & QModbusPdu::ExceptionByte) == 0)
        return std::nullopt;
    return frame.size() > 1 ? std::uint8_t(frame.at(1)) : 0xFF;
}

// The trace of one transfer. The Modbus client frames the request and checks
// the answer's CRC itself, so the frames are traced as they pass it: the
// request's frame for every try (the first and each retry), when the port
// reports it written; an answer the client drops (bad CRC, not matching the
// request) when it drops it; a try that ends without any answer as a
// time-out; and at the end the answer the client took, or why there was none.
// The port reports a write on its next turn of the event loop, which may come
// after the answer is in: an answer to a try not reported yet traces that
// try's request first, and the report is then passed over when it comes
// (also when it comes after the transfer). Made only while a trace is
// installed.
class TransferTrace {
  public:
    TransferTrace(Connection& c, int slave, const QModbusPdu& request) : m_connection(c)
    {
        m_frame.append(char(slave));
        m_frame.append(PduBytes(request));
        appendCrc(m_frame);
        if (!c.watchingWrites) {
            QObject::connect(c.port(), &QSerialPort::bytesWritten, c.client.get(),
                             [&c](qint64 count) { portWrote(c, count); });
            c.watchingWrites = true;
        }
        c.tracing = this;
    }
    ~TransferTrace() { m_connection.tracing = nullptr; }
    TransferTrace(const TransferTrace&) = delete;
    TransferTrace& operator=(const TransferTrace&) = delete;

    // The reply of the transfer, as soon as it exists: no answer can have
    // come before.
    void setReply(QModbusReply* reply)
    {
        m_reply = reply;
        QObject::connect(reply, &QModbusReply::intermediateErrorOccurred, reply,
                         [this](QModbusDevice::IntermediateError error) {
                             answered();
                             note(error == QModbusDevice::ResponseCrcError
                                      ? "answer dropped: CRC bad"
                                      : "answer dropped: it does not match the request");
                         });
    }

    void finished(QModbusDevice::Error error)
    {
        if (m_connection.failure) {
            // A local port's cause says so already; a network port's does not.
            const std::string reason = EnglishReason(*m_connection.failure);
            note(reason.rfind("the port failed", 0) == 0 ? reason : "the port failed: " + reason);
        } else if (error == QModbusDevice::TimeoutError || !m_reply) {
            if (!m_tryAnswered)
                noteTimeOut();
        } else if (error == QModbusDevice::NoError || error == QModbusDevice::ProtocolError) {
            answered();
            QByteArray answer(1, char(m_reply->serverAddress()));
            answer.append(PduBytes(m_reply->rawResult()));
            appendCrc(answer);
            frame("rx", answer, false);
        } else {
            note(m_reply->errorString().toStdString());
        }
    }

  private:
    static void appendCrc(QByteArray& frame)
    {
        const std::uint16_t crc =
            ModbusCrc(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
        frame.append(char(crc & 0xFF));
        frame.append(char(crc >> 8));
    }

    // Bytes the port reports written: those of tries traced already are
    // passed over, the rest counted towards the transfer's request.
    static void portWrote(Connection& c, qint64 count)
    {
        const qint64 passed = std::min(count, c.bytesTracedAhead);
        c.bytesTracedAhead -= passed;
        if (count > passed && c.tracing)
            c.tracing->written(count - passed);
    }

    void written(qint64 count)
    {
        m_written += count;
        while (m_written >= m_frame.size()) {
            m_written -= m_frame.size();
            beginTry();
        }
    }

    // An answer came: to the try traced last, or, when that one has had its
    // answer, to one whose request the port has not reported yet.
    void answered()
    {
        if (m_tries == 0 || m_tryAnswered) {
            beginTry();
            m_connection.bytesTracedAhead += m_frame.size() - m_written;
            m_written = 0;
        }
        m_tryAnswered = true;
    }

    // The request went out (again): the try before it, if any, got no
    // answer when it got none.
    void beginTry()
    {
        if (m_tries++ > 0 && !m_tryAnswered)
            noteTimeOut();
        m_tryAnswered = false;
        frame("tx", m_frame, true);
    }

    void noteTimeOut() const
    {
        note("time-out: no answer within " + std::to_string(m_connection.client->timeout()) + " ms");
    }

    void frame(const char* direction, const QByteArray& bytes, bool request) const
    {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        m_connection.trace->frame(direction, m_connection.portName, data, std::size_t(bytes.size()),
                                  DecodeModbusFrame(data, std::size_t(bytes.size()), request));
    }

    void note(const std::string& what) const
    {
        m_connection.trace->frame("rx", m_connection.portName, nullptr, 0, what);
    }

    Connection& m_connection;
    QByteArray m_frame;
    const QModbusReply* m_reply = nullptr;
    qint64 m_written = 0;        // bytes of the next try's request reported so far
    int m_tries = 0;             // tries traced
    bool m_tryAnswered = false;  // the try traced last has had an answer
};

// Waits for the reply without letting user input in, and turns its outcome
// into a result. The wait also ends when the port fails.
LinkResult Finish(Connection& c, QModbusReply* reply, QModbusDataUnit* values, TransferTrace* traced)
{
    if (!reply)
        return LinkFailed;
    std::unique_ptr<QModbusReply> owned(reply);
    if (traced)
        traced->setReply(reply);
    if (!reply->isFinished() && !c.failure) {
        QEventLoop loop;
        QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
        c.waiting = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        c.waiting = nullptr;
    }
    if (traced)
        traced->finished(reply->error());
    if (c.failure) {
        // Closing aborts the reply; it is deleted afterwards.
        c.closePort();
        return LinkNoResponse;
    }
    switch (reply->error()) {
    case QModbusDevice::NoError:
        if (values)
            *values = reply->result();
        return LinkOk;
    case QModbusDevice::ProtocolError:
        if (const std::optional<int> code = ExceptionCodeOf(reply->rawResult())) {
            c.lastExceptionCode = *code;
            return LinkException;
        }
        return LinkTransmissionError;
    case QModbusDevice::TimeoutError:
        // Answers dropped for a bad CRC or a mismatch mean the device spoke
        // but the line damaged it.
        for (QModbusDevice::IntermediateError e : reply->intermediateErrors())
            if (e == QModbusDevice::ResponseCrcError || e == QModbusDevice::ResponseRequestMismatch)
                return LinkTransmissionError;
        return LinkNoResponse;
    default:
        return LinkFailed;
    }
}

// A transfer over a network port: the request goes out as it is, and the
// answer must match it as Qt's client checks an answer on a local line.
LinkResult NetworkTransfer(Connection& c, int slave, const QModbusRequest& request, QByteArray* data)
{
    QByteArray pdu;
    QDataStream stream(&pdu, QIODevice::WriteOnly);
    stream << request;
    QByteArray answer;
    const LinkResult result = c.network->transact(slave, pdu, &answer, &c.lastExceptionCode);
    if (result != LinkOk)
        return result;
    if (answer.isEmpty() || answer.at(0) != pdu.at(0))
        return LinkTransmissionError;
    *data = answer.mid(1);
    return LinkOk;
}

}  // namespace

LinkResult AskForWaitHoldRegisters(Handle handle, int slave, std::uint16_t start, std::uint16_t count,
                                   std::uint16_t* words)
{
    if (const std::optional<LinkResult> result = Refused(handle))
        return *result;
    if (handle->network) {
        QByteArray data;
        const LinkResult result = NetworkTransfer(
            *handle, slave, QModbusRequest(QModbusRequest::ReadHoldingRegisters, start, count), &data);
        if (result != LinkOk)
            return result;
        if (data.size() != 1 + 2 * qsizetype(count) || std::uint8_t(data.at(0)) != 2 * count)
            return LinkTransmissionError;
        for (int i = 0; i < count; ++i)
            words[i] =
                std::uint16_t(std::uint8_t(data.at(1 + 2 * i)) << 8 | std::uint8_t(data.at(2 + 2 * i)));
        return LinkOk;
    }
    std::optional<TransferTrace> traced;
    if (handle->trace)
        traced.emplace(*handle, slave, QModbusRequest(QModbusRequest::ReadHoldingRegisters, start, count));
    QModbusDataUnit values;
    const LinkResult result =
        Finish(*handle,
               handle->client->sendReadRequest(
                   QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, count), slave),
               &values, traced ? &*traced : nullptr);
    if (result != LinkOk)
        return result;
    if (values.valueCount() != count)
        return LinkTransmissionError;
    for (qsizetype i = 0; i < count; ++i)
        words[i] = values.value(i);
    return LinkOk;
}

LinkResult WriteWaitSingleRegister(Handle handle, int slave, std::uint16_t reg, std::uint16_t value)
{
    if (const std::optional<LinkResult> result = Refused(handle))
        return *result;
    if (handle->network) {
        const QModbusRequest request(QModbusRequest::WriteSingleRegister, reg, value);
        QByteArray data;
        const LinkResult result = NetworkTransfer(*handle, slave, request, &data);
        return result == LinkOk && data != request.data() ? LinkTransmissionError : result;
    }
    // A one-register unit goes out as function 6.
    QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, reg, 1);
    unit.setValue(0, value);
    std::optional<TransferTrace> traced;
    if (handle->trace)
        traced.emplace(*handle, slave, QModbusRequest(QModbusRequest::WriteSingleRegister, reg, value));
    return Finish(*handle, handle->client->sendWriteRequest(unit, slave), nullptr,
                  traced ? &*traced : nullptr);
}

LinkResult WriteWaitMultiRegisters(Handle handle, int slave, std::uint16_t start, std::uint16_t count,
                                   const std::uint16_t* words)
{
    if (const std::optional<LinkResult> result = Refused(handle))
        return *result;
    // Function 16 whatever the count, as the device expects for block writes.
    QModbusRequest request(QModbusRequest::WriteMultipleRegisters, start, count, quint8(count * 2));
    QByteArray data = request.data();
    for (int i = 0; i < count; ++i) {
        data.append(char(words[i] >> 8));
        data.append(char(words[i] & 0xFF));
    }
    request.setData(data);
    if (handle->network) {
        QByteArray echo;
        const LinkResult result = NetworkTransfer(*handle, slave, request, &echo);
        return result == LinkOk && echo != data.left(4) ? LinkTransmissionError : result;
    }
    std::optional<TransferTrace> traced;
    if (handle->trace)
        traced.emplace(*handle, slave, request);
    return Finish(*handle, handle->client->sendRawRequest(request, slave), nullptr,
                  traced ? &*traced : nullptr);
}

int getLastExceptionCode(Handle handle)
{
    return handle ? handle->lastExceptionCode : 0;
}

int LateAnswers(Handle handle)
{
    return handle && handle->network ? handle->network->lateAnswers() : 0;
}

const PortFailure* PortFailureOf(Handle handle)
{
    if (handle && handle->network)
        return handle->network->failure() ? &*handle->network->failure() : nullptr;
    return handle && handle->failure ? &*handle->failure : nullptr;
}

}  // namespace pravik::modbus
