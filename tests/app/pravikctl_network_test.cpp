// pravikctl over network ports: the virtual device behind ser2net on
// loopback (a raw TCP accepter and a telnet accepter with the serial-port
// control option), and behind a Modbus TCP peer; each port named by its URL
// on the command line.
#include "tests/app/pravikctl_process.h"
#include "tests/support/wire_peer.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

using namespace pravik::testing;

namespace {

constexpr int Port = 25;

// A relay in front of a device server, as a slow network that holds one
// answer back: the answers from the server leave latencyMs after they came,
// but the one numbered held (from 1) leaves delayMs after, behind the
// answers that follow it. It runs in a thread of its own, since the test
// waits for pravikctl meanwhile.
class HoldingRelay : public QThread {
  public:
    HoldingRelay(int serverPort, int latencyMs, int held, int delayMs)
        : m_serverPort(serverPort), m_latencyMs(latencyMs), m_held(held), m_delayMs(delayMs)
    {
        start();
        m_ready.acquire();
    }
    ~HoldingRelay() override
    {
        quit();
        wait();
    }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port.load()); }
    int answers() const { return m_answers.load(); }

  protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* client = server.nextPendingConnection())
                relay(client);
        });
        m_port = server.serverPort();
        m_ready.release();
        exec();
    }

  private:
    void relay(QTcpSocket* client)
    {
        auto* upstream = new QTcpSocket(client);
        auto* pending = new QByteArray;
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_serverPort));
        QObject::connect(client, &QTcpSocket::readyRead, upstream,
                         [client, upstream] { upstream->write(client->readAll()); });
        QObject::connect(client, &QTcpSocket::disconnected, upstream, [upstream, pending] {
            upstream->disconnectFromHost();
            delete pending;
        });
        // Answers are cut apart by their RTU length: an exception 5 bytes,
        // a read 5 and its byte count, a write's echo 8.
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, pending] {
            *pending += upstream->readAll();
            while (pending->size() >= 3) {
                const std::uint8_t function = std::uint8_t(pending->at(1));
                const qsizetype length = function & 0x80    ? 5
                                         : function == 0x03 ? 5 + std::uint8_t(pending->at(2))
                                                            : 8;
                if (pending->size() < length)
                    break;
                const QByteArray answer = pending->left(length);
                pending->remove(0, length);
                QTimer::singleShot(++m_answers == m_held ? m_delayMs : m_latencyMs, client,
                                   [client, answer] { client->write(answer); });
            }
        });
    }

    int m_serverPort;
    int m_latencyMs;
    int m_held;
    int m_delayMs;
    std::atomic<int> m_port{0};
    std::atomic<int> m_answers{0};
    std::binary_semaphore m_ready{0};
};

// A TCP proxy on loopback that holds everything it passes on, either way,
// for a while: a slow network between pravikctl and a device server.
class DelayingProxy {
  public:
    DelayingProxy(int targetPort, int delayMs) : m_port(FreeLoopbackPort())
    {
        static const char* const Script = R"(
import asyncio, sys
listen, target, delay = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000

async def pipe(reader, writer):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()
    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            await asyncio.sleep(max(0, due - loop.time()))
            writer.write(data)
            await writer.drain()
        writer.close()
    sender = asyncio.create_task(send())
    try:
        while data := await reader.read(4096):
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((0, None))
        await sender

async def serve(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection('127.0.0.1', target)
    await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer),
                         return_exceptions=True)

async def main():
    server = await asyncio.start_server(serve, '127.0.0.1', listen)
    print('listening', flush=True)
    async with server:
        await server.serve_forever()

asyncio.run(main())
)";
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PRAVIK_SYSTEM_PYTHON),
                        {QStringLiteral("-c"), QString::fromLatin1(Script), QString::number(m_port),
                         QString::number(targetPort), QString::number(delayMs)});
        while (m_process.waitForReadyRead(15000))
            if (m_process.readAll().contains("listening")) {
                m_ready = true;
                break;
            }
    }
    ~DelayingProxy()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;
    bool ready() const { return m_ready; }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

  private:
    QProcess m_process;
    int m_port;
    bool m_ready = false;
};

class PravikctlNetwork : public ::testing::Test {
  public:
    PortsFolder ports;
    QTemporaryDir work;
    std::unique_ptr<SimPeer> sim;
    std::unique_ptr<Ser2netPeer> server;

    QString path(const char* name) const { return work.filePath(QString::fromLatin1(name)); }
    int speed = 115200;  // of the device's line, and the speed pravikctl is given

    void start(const QStringList& args)
    {
        sim = std::make_unique<SimPeer>(
            ports, Port,
            args + QStringList{QStringLiteral("--speed"), QString::number(speed),
                               QStringLiteral("--request-log"), path("requests.log"),
                               QStringLiteral("--boot-log"), path("boot.log"),
                               QStringLiteral("--boot-write-reply"), QStringLiteral("xyzFO")});
        ASSERT_TRUE(sim->ready());
        server = std::make_unique<Ser2netPeer>(sim->linePath(), speed);
        ASSERT_TRUE(server->ready()) << server->output().toStdString();
    }
    Outcome run(const QString& url, const QStringList& args)
    {
        return RunPravikctl(
            QStringList{QStringLiteral("--port"), url, QStringLiteral("--speed"), QString::number(speed)} +
            args);
    }
    QStringList lines(const char* name) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// A scan reaches a bus behind a device server as a local one; the URL names
// the port in what it prints and in the inventory it writes.
TEST_F(PravikctlNetwork, ScanFindsTheDevicesBehindAUrl)
{
    start({QStringLiteral("--device"), QStringLiteral("3:19::00250003"), QStringLiteral("--device"),
           QStringLiteral("7:7::00250007")});
    const QString url = server->rawUrl();
    const Outcome r =
        RunPravikctl({QStringLiteral("scan"), QStringLiteral("--port"), url, QStringLiteral("--speed"),
                      QStringLiteral("115200"), QStringLiteral("--addresses"), QStringLiteral("1-9"),
                      QStringLiteral("--inventory-out"), path("found.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("found: %1 115200 bit/s address 3: kind 19").arg(url)))
        << r.out.toStdString();
    QFile inventory(path("found.csv"));
    ASSERT_TRUE(inventory.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(inventory.readAll()),
              QStringLiteral("name,port,speed,address,kind,serial,file\n"
                             "%1-3,%1,115200,3,19,0025 P 003,\n"
                             "%1-7,%1,115200,7,7,0025 P 007,\n")
                  .arg(url));
}

// A raw TCP port's line speed is the server's: every speed would find the
// same devices, so the bus is scanned once and the note says so, and the
// inventory has one row a device. rfc2217:// sets the far line's speed, so
// there each speed is asked and only the bus's own finds the devices.
TEST_F(PravikctlNetwork, ScanAsksEverySpeedOnlyWhereItCanSetIt)
{
    start({QStringLiteral("--device"), QStringLiteral("3:19::00250003"), QStringLiteral("--device"),
           QStringLiteral("7:7::00250007")});
    const struct {
        QString url;
        const char* speeds;
        int foundAt;  // the speed the found lines give
        bool note;
    } cases[] = {
        {server->rawUrl(), "all", 1200, true},
        {server->rfc2217Url(), "57600,115200", 115200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        ASSERT_TRUE(server->waitUntilLineFree());
        const QString inventory = path("found.csv");
        const Outcome r =
            RunPravikctl({QStringLiteral("scan"), QStringLiteral("--port"), c.url, QStringLiteral("--speeds"),
                          QString::fromLatin1(c.speeds), QStringLiteral("--addresses"), QStringLiteral("1-9"),
                          QStringLiteral("--inventory-out"), inventory});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QStringLiteral("found: ")), 2) << r.out.toStdString();
        for (const int address : {3, 7})
            EXPECT_TRUE(r.out.contains(
                QStringLiteral("found: %1 %2 bit/s address %3: ").arg(c.url).arg(c.foundAt).arg(address)))
                << r.out.toStdString();
        const QString note =
            QStringLiteral("note: %1: the server sets this network port's line speed, pravikctl cannot: "
                           "scanned once, listed at 1200 bit/s\n")
                .arg(c.url);
        // Live and in the summary, each wrapped to a terminal's width.
        EXPECT_EQ(QString(r.out).replace(QStringLiteral("\n  "), QStringLiteral(" ")).count(note),
                  c.note ? 2 : 0)
            << r.out.toStdString();
        QFile file(inventory);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QLatin1Char('\n')), 3);
    }
}

// Over a network port the answers come as late as the network makes them:
// here 100 ms each way, four times the scan's own time-out at this speed. The
// probe waits as a task would, the walk as long as the probe's answer took
// and more, and the three devices are all found.
TEST_F(PravikctlNetwork, AScanThroughASlowNetworkFindsEveryDevice)
{
    start({QStringLiteral("--device"), QStringLiteral("2:19"), QStringLiteral("--device"),
           QStringLiteral("4:7"), QStringLiteral("--device"), QStringLiteral("6:2")});
    DelayingProxy proxy(server->rawUrl().section(QLatin1Char(':'), -1).toInt(), 100);
    ASSERT_TRUE(proxy.ready());
    const Outcome r = RunPravikctl({QStringLiteral("scan"), QStringLiteral("--port"), proxy.url(),
                                    QStringLiteral("--speed"), QStringLiteral("115200"),
                                    QStringLiteral("--addresses"), QStringLiteral("1-7")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("found: ")), 3) << r.out.toStdString();
    for (const char* device : {"address 2: kind 19", "address 4: kind 7", "address 6: kind 2"})
        EXPECT_TRUE(r.out.contains(QStringLiteral("found: %1 115200 bit/s %2").arg(proxy.url(), device)))
            << r.out.toStdString();
}

// Every device command through both accepters, as through a local port.
TEST_F(PravikctlNetwork, DeviceCommandsWorkThroughRawTcpAndRfc2217)
{
    start({QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--in-menu")});
    for (const QString& url : {server->rawUrl(), server->rfc2217Url()}) {
        SCOPED_TRACE(url.toStdString());
        ASSERT_TRUE(server->waitUntilLineFree());
        Outcome r = run(url, {QStringLiteral("identify")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("19"))) << r.out.toStdString();

        const QString file = work.filePath(QStringLiteral("device.dlc"));
        r = run(url, {QStringLiteral("read"), QStringLiteral("--out"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = run(url, {QStringLiteral("--yes"), QStringLiteral("--kind"), QStringLiteral("19"),
                      QStringLiteral("write"), file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = run(url, {QStringLiteral("--yes"), QStringLiteral("--kind"), QStringLiteral("19"),
                      QStringLiteral("clock")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = run(url, {QStringLiteral("--yes"), QStringLiteral("--kind"), QStringLiteral("19"),
                      QStringLiteral("erase")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Device memory erased."))) << r.err.toStdString();
    }
    // Lock last: a locked device refuses the writes above.
    ASSERT_TRUE(server->waitUntilLineFree());
    Outcome r =
        run(server->rfc2217Url(), {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("lock")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Locking write to device registers: DONE\n"));
    ASSERT_TRUE(server->waitUntilLineFree());
    r = run(server->rawUrl(), {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("lock")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Write to registers is locked !\n"))) << r.err.toStdString();
}

// The update through RFC 2217: the bootloader is reached at the base speed,
// and the switch to 115200 reaches the far line.
TEST_F(PravikctlNetwork, UpdateThroughRfc2217ChangesTheFarLineSpeed)
{
    start({QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--serial"),
           QStringLiteral("00AB:0CD")});
    const Outcome r = run(server->rfc2217Url(), {QStringLiteral("update")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Updating software: DONE\nFirmware:          2.38  ( b.1 )\n"));
    const QStringList boot = lines("boot.log");
    EXPECT_TRUE(boot.contains(QStringLiteral("speed 115200")));
    EXPECT_TRUE(boot.contains(QStringLiteral("W 01FB ok")));
    EXPECT_EQ(boot.value(boot.size() - 1), QStringLiteral("quit"));
}

// Where the update cannot work it is refused before anything is sent, saying
// why and what would work.
TEST_F(PravikctlNetwork, UpdateIsRefusedOverRawTcpAndModbusTcpBeforeAnythingIsSent)
{
    start({QStringLiteral("--kind"), QStringLiteral("0")});
    const struct {
        QString url;
        const char* says;
    } cases[] = {
        {server->rawUrl(), "the speed of a raw TCP port cannot be changed from here. Use an rfc2217:// port"},
        {QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(FreeLoopbackPort()),
         "a Modbus TCP gateway passes only Modbus, not the bootloader. Use an rfc2217:// port"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.url, {QStringLiteral("update")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(
            r.err.startsWith(QStringLiteral("The firmware cannot be updated through %1: ").arg(c.url)))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
    }
    EXPECT_EQ(lines("requests.log"), QStringList{});
    EXPECT_EQ(lines("boot.log"), QStringList{});
}

// An answer that comes after its time-out (the 20th of 25, held 1.1 s
// behind the ones that follow) is not taken for the next request's: the read gets the
// device's configuration as a read without the delay does, or fails and
// leaves no file; never a file shifted by one answer.
TEST_F(PravikctlNetwork, ALateAnswerDoesNotShiftARead)
{
    start({QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--serial"),
           QStringLiteral("00AB:0CD")});
    Outcome r = run(server->rawUrl(), {QStringLiteral("read"), QStringLiteral("--out"), path("direct.dlc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(server->waitUntilLineFree());
    // Each answer takes 150 ms, so the reads after the held answer outlast
    // its delay, and the held answer comes before its retry's.
    HoldingRelay relay(QUrl(server->rawUrl()).port(), 150, 20, 1100);
    r = run(relay.url(), {QStringLiteral("read"), QStringLiteral("--out"), path("late.dlc")});
    EXPECT_GT(relay.answers(), 20);
    QFile direct(path("direct.dlc"));
    QFile late(path("late.dlc"));
    ASSERT_TRUE(direct.open(QIODevice::ReadOnly));
    if (r.exitCode == 0) {
        ASSERT_TRUE(late.open(QIODevice::ReadOnly));
        EXPECT_EQ(late.readAll(), direct.readAll());
    } else {
        EXPECT_FALSE(late.exists()) << r.err.toStdString();
    }
}

// A port named by its URL goes by the URL in messages and the trace, under
// a headline that stays as it is: "Network port:" for the port, a speed
// line only where the far line's speed is set from here, and a host that
// does not resolve said as such.
TEST_F(PravikctlNetwork, APortNamedByUrlGoesByItsUrl)
{
    const int nobody = FreeLoopbackPort();
    const struct {
        QString url;
        const char* cause;
        bool speedLine;
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(nobody), "cannot connect: ", false},
        {QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(nobody), "cannot connect: ", false},
        {QStringLiteral("rfc2217://127.0.0.1:%1").arg(nobody), "cannot connect: ", true},
        {QStringLiteral("tcp://no-such-host.invalid:4001"),
         "cannot connect: the host name no-such-host.invalid d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const QString trace = path("trace.txt");
        const Outcome r = run(c.url, {QStringLiteral("--trace"), trace, QStringLiteral("identify")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Communication error: Device not responding (%1: %2")
                                         .arg(c.url, QLatin1String(c.cause))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\nNetwork port: %1\n").arg(c.url))) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QStringLiteral("\nBaud rate: 115200 b/sec.\n")), c.speedLine)
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("COM"))) << r.err.toStdString();
        const QStringList traced = lines("trace.txt");
        ASSERT_FALSE(traced.isEmpty());
        for (const QString& line : traced)
            EXPECT_EQ(line.section(QLatin1Char('\t'), 2, 2), c.url) << line.toStdString();
    }
}

TEST_F(PravikctlNetwork, ABadUrlIsAUsageError)
{
    for (const char* url : {"tcp://host", "http://host:80", "tcp://host:99999", "rfc2217://a b:1"}) {
        const Outcome r =
            RunPravikctl({QStringLiteral("--port"), QString::fromLatin1(url), QStringLiteral("identify")});
        EXPECT_EQ(r.exitCode, 2) << url;
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("pravikctl: --port takes COMn, a device path or tcp://")))
            << r.err.toStdString();
    }
}

}  // namespace
