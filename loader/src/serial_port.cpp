#include "loader/src/serial_port.h"

#include <pravik/com_port_path.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace fwlink {

namespace {

speed_t SpeedConstant(int baud)
{
    switch (baud) {
    case 115200:
        return B115200;
    case 57600:
        return B57600;
    case 38400:
        return B38400;
    default:
        return B19200;
    }
}

}  // namespace

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool SerialPort::openPort(int n, const std::string& name)
{
    if (!name.empty()) {
        if (pravik::LooksLikeUrl(name))
            return openUrl(name);
        return name.front() == '/' && open(name);
    }
    if (const std::optional<std::string> line = pravik::ComPortFileLine(n))
        return openUrl(*line);
    return open(pravik::ComPortPath(n));
}

bool SerialPort::openUrl(const std::string& text)
{
    const std::optional<pravik::PortUrl> url = pravik::ParsePortUrl(text);
    return url && url->kind == pravik::PortKind::Rfc2217 && openNetwork(url->host, url->port);
}

bool SerialPort::openNetwork(const std::string& host, int port)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        pollfd p{fd, POLLOUT, 0};
        const bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
                               (errno == EINPROGRESS && ::poll(&p, 1, ConnectLimitMs) == 1 &&
                                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0);
        if (!connected) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return false;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_fd = fd;
    m_telnet.emplace();
    sendRaw(pravik::TelnetComPort::options());
    return true;
}

void SerialPort::sendRaw(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (n < 0 && (errno == EINTR || (errno == EAGAIN && ::poll(&p, 1, 1000) > 0)))
            continue;
        return;  // the reply will not come; the caller's retries handle it
    }
}

bool SerialPort::receive(long long waitNs)
{
    pollfd p{m_fd, POLLIN, 0};
    timespec ts{static_cast<time_t>(waitNs / 1000000000), static_cast<long>(waitNs % 1000000000)};
    if (::ppoll(&p, 1, &ts, nullptr) <= 0)
        return true;
    uint8_t buffer[1024];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    // Acknowledge at once, so that a server holding back the rest of an
    // answer until this piece is acknowledged (Nagle's rule) sends it now,
    // not after the system's delayed acknowledgement.
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    if (n < 0)
        return true;
    std::string reply;
    m_telnet->receive(buffer, static_cast<std::size_t>(n), &m_received, &reply);
    if (!reply.empty())
        sendRaw(reply);
    return true;
}

bool SerialPort::open(const std::string& path)
{
    close();
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!::isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    int dtr = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIC, &dtr);  // fails harmlessly on a pseudo-terminal
    return true;
}

void SerialPort::close()
{
    if (m_fd < 0)
        return;
    if (!m_telnet)
        ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_telnet.reset();
    m_received.clear();
}

void SerialPort::setSpeed(int baud)
{
    if (m_fd < 0)
        return;
    if (m_telnet) {
        sendRaw(pravik::TelnetComPort::lineSettings(baud));
        return;
    }
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, SpeedConstant(baud));
    ::cfsetospeed(&tio, SpeedConstant(baud));
    ::tcsetattr(m_fd, TCSANOW, &tio);
}

void SerialPort::purge()
{
    if (m_fd < 0)
        return;
    if (m_telnet) {
        // What has come so far is dropped; the far end's telnet requests
        // among it are still answered.
        while (receive(0) && !m_received.empty())
            m_received.clear();
        m_received.clear();
        return;
    }
    // Input only: every write waits until its bytes have left, so there is
    // no output to abort. Flushing output anyway would do nothing on a
    // serial port, but on a pseudo-terminal it discards what the far end has
    // not taken in yet, which the kernel may hand over well after tcdrain
    // returns: on a busy machine the quit sequence written just before the
    // close was lost, and the device stayed in its bootloader.
    ::tcflush(m_fd, TCIFLUSH);
    setRts(false);
}

void SerialPort::setRts(bool on)
{
    if (m_fd < 0 || m_telnet)
        return;
    int rts = TIOCM_RTS;
    ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &rts);  // not supported by pseudo-terminals
}

void SerialPort::write(const uint8_t* data, std::size_t size)
{
    if (m_fd < 0)
        return;
    if (m_telnet) {
        sendRaw(pravik::TelnetComPort::escape(data, size));
        return;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
        }
        return;  // the reply will not come; the caller's retries handle it
    }
    // The transceiver may only be turned around once the last bit is out.
    ::tcdrain(m_fd);
}

std::size_t SerialPort::read(uint8_t* data, std::size_t max)
{
    if (m_fd < 0)
        return 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
    std::size_t got = 0;
    if (m_telnet) {
        while (true) {
            const std::size_t n = std::min(max - got, m_received.size());
            std::copy_n(m_received.begin(), n, data + got);
            m_received.erase(0, n);
            got += n;
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (got == max || left <= 0 || !receive(left)) {
                if (got < max && left > 0)
                    SleepMs(static_cast<int>(left / 1000000));  // the connection is gone: nothing will come
                return got;
            }
        }
    }
    while (got < max) {
        ssize_t n = ::read(m_fd, data + got, max - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        timespec ts{0, static_cast<long>(left) * 1000};
        if (::ppoll(&p, 1, &ts, nullptr) <= 0 && Clock::now() >= deadline)
            break;
        if (p.revents & (POLLERR | POLLNVAL))
            break;
        if ((p.revents & POLLHUP) && !(p.revents & POLLIN)) {
            // The far end of a pseudo-terminal is gone: nothing will arrive.
            SleepMs(static_cast<int>(left / 1000));
            break;
        }
    }
    return got;
}

}  // namespace fwlink
