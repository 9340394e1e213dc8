#include "device/serial_transport.h"

#include "device/traffic_trace.h"

#include <pravik/modbus_crc.h>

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
#include <mutex>
#include <optional>

namespace pravik::modbus {

namespace {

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

class TransferTrace;

class SerialTransport final : public Transport {
  public:
    SerialTransport(std::string path, std::string traceName);
    ~SerialTransport() override { close(); }
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Connects the client to the device; false, with *failure telling why,
    // when the line cannot be had.
    bool open(PortFailure* failure);

    LinkResult transact(int slave, const QModbusRequest& request, QByteArray* answer,
                        int* exceptionCode) override;
    void setSpeed(int baud) override;
    void setTimeout(int milliseconds) override { m_client.setTimeout(milliseconds); }
    void setRetries(int retries) override { m_client.setNumberOfRetries(retries); }
    PortNature nature() const override { return PortNature::Local; }
    const PortFailure* failure() const override { return m_failure ? &*m_failure : nullptr; }
    void close() override;

  private:
    friend class TransferTrace;

    QSerialPort* port() const { return qobject_cast<QSerialPort*>(m_client.device()); }
    void portError(QSerialPort::SerialPortError error);
    // Hands the request to the client.
    QModbusReply* send(int slave, const QModbusRequest& request);
    LinkResult finish(QModbusReply* reply, QByteArray* answer, int* exceptionCode, TransferTrace* traced);

    QModbusRtuSerialClient m_client;
    std::string m_path;                               // the device the port name resolved to
    std::optional<PortFailure> m_failure;             // set once the port has failed
    QEventLoop* m_waiting = nullptr;                  // the loop of the transfer under way
    TrafficTrace* m_trace = InstalledTrafficTrace();  // null when frames are not traced
    std::string m_traceName;                          // the port as the trace names it ("COM3")
    TransferTrace* m_tracing = nullptr;               // the trace of the transfer under way
    bool m_watchingWrites = false;                    // the port's written bytes go to the transfer's trace
    qint64 m_bytesTracedAhead = 0;                    // bytes traced before the port reported them written
};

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
    TransferTrace(SerialTransport& c, int slave, const QModbusPdu& request) : m_connection(c)
    {
        m_frame.append(char(slave));
        m_frame.append(PduBytes(request));
        appendCrc(m_frame);
        if (!c.m_watchingWrites) {
            QObject::connect(c.port(), &QSerialPort::bytesWritten, &c.m_client,
                             [&c](qint64 count) { portWrote(c, count); });
            c.m_watchingWrites = true;
        }
        c.m_tracing = this;
    }
    ~TransferTrace() { m_connection.m_tracing = nullptr; }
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
        if (m_connection.m_failure) {
            // A local port's cause says so already.
            const std::string reason = EnglishReason(*m_connection.m_failure);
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
    static void portWrote(SerialTransport& c, qint64 count)
    {
        const qint64 passed = std::min(count, c.m_bytesTracedAhead);
        c.m_bytesTracedAhead -= passed;
        if (count > passed && c.m_tracing)
            c.m_tracing->written(count - passed);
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
            m_connection.m_bytesTracedAhead += m_frame.size() - m_written;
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
        note("time-out: no answer within " + std::to_string(m_connection.m_client.timeout()) + " ms");
    }

    void frame(const char* direction, const QByteArray& bytes, bool request) const
    {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        m_connection.m_trace->frame(direction, m_connection.m_traceName, data, std::size_t(bytes.size()),
                                    DecodeModbusFrame(data, std::size_t(bytes.size()), request));
    }

    void note(const std::string& what) const
    {
        m_connection.m_trace->frame("rx", m_connection.m_traceName, nullptr, 0, what);
    }

    SerialTransport& m_connection;
    QByteArray m_frame;
    const QModbusReply* m_reply = nullptr;
    qint64 m_written = 0;        // bytes of the next try's request reported so far
    int m_tries = 0;             // tries traced
    bool m_tryAnswered = false;  // the try traced last has had an answer
};

SerialTransport::SerialTransport(std::string path, std::string traceName)
    : m_path(std::move(path)), m_traceName(std::move(traceName))
{
}

bool SerialTransport::open(PortFailure* failure)
{
    m_client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, QString::fromStdString(m_path));
    m_client.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    m_client.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    m_client.setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    m_client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, QSerialPort::Baud9600);
    if (!m_client.connectDevice() || m_client.state() != QModbusDevice::ConnectedState) {
        // The system let us open it, so it is not missing and not forbidden:
        // another program holds it (the serial port's lock), or it refused
        // the line settings.
        failure->reason = "busy or cannot be set up (%s)";
        failure->argument = m_client.errorString().toStdString();
        return false;
    }
    // The device behind a link in the ports folder, for a later failure:
    // the link may be gone by then.
    const QString target = QFileInfo(QString::fromStdString(m_path)).canonicalFilePath();
    if (!target.isEmpty())
        m_path = target.toStdString();
    QObject::connect(port(), &QSerialPort::errorOccurred, &m_client,
                     [this](QSerialPort::SerialPortError error) { portError(error); });
    return true;
}

// A port error while open: when the descriptor is dead, remember why and
// end the wait of the transfer under way. The port is closed outside the
// port's own signal (closing it there would delete the notifier that is
// emitting); with no transfer waiting, as soon as events run again.
void SerialTransport::portError(QSerialPort::SerialPortError error)
{
    if (m_failure || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError &&
                      error != QSerialPort::WriteError))
        return;
    QSerialPort* serial = port();
    if (!serial || !DescriptorDead(int(serial->handle())))
        return;
    const int cause = DeadDescriptorError(int(serial->handle()));
    m_failure = PortFailure{m_path, cause, PortFailedReason(cause), std::strerror(cause)};
    if (m_waiting)
        m_waiting->quit();
    else
        QMetaObject::invokeMethod(
            &m_client, [this] { close(); }, Qt::QueuedConnection);
}

void SerialTransport::close()
{
    if (m_client.state() != QModbusDevice::UnconnectedState)
        m_client.disconnectDevice();
}

void SerialTransport::setSpeed(int baud)
{
    m_client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    // The parameter is read only when the port opens; the open port takes
    // the new speed directly.
    if (QSerialPort* serial = port())
        serial->setBaudRate(baud);
    // Recompute the silent interval kept before each request for the new
    // speed (3.5 characters, 1.75 ms from 19200 bit/s up; the client rounds
    // up to whole milliseconds).
    m_client.setInterFrameDelay(-1);
}

QModbusReply* SerialTransport::send(int slave, const QModbusRequest& request)
{
    // Reads and one-register writes go as the client's own requests, which
    // check the form of their answers too; a one-register unit goes out as
    // function 6. Anything else goes out as it is (function 16 whatever the
    // count, as the device expects for block writes).
    switch (request.functionCode()) {
    case QModbusRequest::ReadHoldingRegisters: {
        quint16 start = 0;
        quint16 count = 0;
        request.decodeData(&start, &count);
        return m_client.sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, count),
                                        slave);
    }
    case QModbusRequest::WriteSingleRegister: {
        quint16 reg = 0;
        quint16 value = 0;
        request.decodeData(&reg, &value);
        QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, reg, 1);
        unit.setValue(0, value);
        return m_client.sendWriteRequest(unit, slave);
    }
    default:
        return m_client.sendRawRequest(request, slave);
    }
}

LinkResult SerialTransport::transact(int slave, const QModbusRequest& request, QByteArray* answer,
                                     int* exceptionCode)
{
    // A failed port is closed here if that has not happened yet.
    if (m_failure) {
        close();
        return LinkNoResponse;
    }
    std::optional<TransferTrace> traced;
    if (m_trace)
        traced.emplace(*this, slave, request);
    return finish(send(slave, request), answer, exceptionCode, traced ? &*traced : nullptr);
}

// Waits for the reply without letting user input in, and turns its outcome
// into a result. The wait also ends when the port fails.
LinkResult SerialTransport::finish(QModbusReply* reply, QByteArray* answer, int* exceptionCode,
                                   TransferTrace* traced)
{
    if (!reply)
        return LinkFailed;
    std::unique_ptr<QModbusReply> owned(reply);
    if (traced)
        traced->setReply(reply);
    if (!reply->isFinished() && !m_failure) {
        QEventLoop loop;
        QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
        m_waiting = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waiting = nullptr;
    }
    if (traced)
        traced->finished(reply->error());
    if (m_failure) {
        // Closing aborts the reply; it is deleted afterwards.
        close();
        return LinkNoResponse;
    }
    switch (reply->error()) {
    case QModbusDevice::NoError:
        *answer = PduBytes(reply->rawResult());
        return LinkOk;
    case QModbusDevice::ProtocolError:
        if (const std::optional<int> code = ExceptionCodeOf(reply->rawResult())) {
            *exceptionCode = *code;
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

}  // namespace

std::unique_ptr<Transport> OpenSerialTransport(const std::string& path, const std::string& traceName,
                                               PortFailure* failure)
{
    InstallLogFilter();
    failure->path = path;
    // Ask the system first: its error tells a missing device from a missing
    // permission, which the serial port class reports only as text.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure->error = errno;
        failure->reason = OpenFailureReason(failure->error);
        failure->argument = std::strerror(failure->error);
        return nullptr;
    }
    ::close(fd);
    auto transport = std::make_unique<SerialTransport>(path, traceName);
    if (!transport->open(failure))
        return nullptr;
    return transport;
}

}  // namespace pravik::modbus
