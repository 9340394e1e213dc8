// A register file loaded and written to the virtual device over a real
// pseudo-terminal: what goes on the wire after the load.
#include "files/configuration_files.h"
#include "files/register_file_format.h"

#include "device/device_operations.h"
#include "tests/files/file_test_support.h"
#include "tests/support/scripted_operator.h"
#include "tests/support/wire_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pravik;
using namespace pravik::testing;

namespace {

constexpr int Port = 14;
constexpr int Speed = 115200;

// The multiple writes in the device's request log from line `from` on.
QStringList WritesIn(const QString& logPath, qsizetype from)
{
    const QStringList lines =
        QString::fromLatin1(ReadWholeFile(logPath)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList writes;
    for (const QString& line : lines.mid(from))
        if (line.startsWith(QStringLiteral("255 16 ")))
            writes << line;
    return writes;
}

qsizetype LinesIn(const QString& logPath)
{
    return QString::fromLatin1(ReadWholeFile(logPath)).count(QLatin1Char('\n'));
}

TEST(ConfigurationFileToDevice, WriteAfterAHeaderOnlyLoadSendsThePreviousValues)
{
    PortsFolder ports;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("requests.log"));
    SimPeer sim(ports, Port,
                {QStringLiteral("--kind"), QStringLiteral("19"), QStringLiteral("--speed"),
                 QString::number(Speed), QStringLiteral("--request-log"), log});
    ASSERT_TRUE(sim.ready());

    ScriptedOperator op;
    RegisterLink link{op};
    ConfigImage image;
    ConfigurationFileView view;
    DeviceOperations ops{image, link, op};
    const FirmwareVersion offered{0x0334, 1};  // what the virtual device runs
    ConfigurationFiles files{image, link, op, view, [](DeviceKind) {
                                 return std::optional<OfferedFirmware>({0x03, 0x34, 1});
                             }};
    const LinkTarget target{Port, Speed, 0};

    // A configuration the technician has in the window, written once as it is.
    image.SelectKind(19);
    LoggerSettings& l = image.logger();
    l.activeMask = 0xA5;
    l.setBacklight(1);
    l.setDeviceLanguage(2);
    l.brightnessStep = 13;
    l.contrastStep = 7;
    l.output1CloseDelay = 1234;
    for (int c = 0; c < MaxChannels; ++c) {
        image.slot(c).setName(QStringLiteral("Kanal %1").arg(c + 1).toLatin1().constData());
        image.slot(c).inputType = std::uint8_t(5 + c);
        image.slot(c).rtdConnection = 2;
        image.slot(c).threshold2 = std::int16_t(-100 * c);
    }
    ASSERT_TRUE(ops.writeDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    const QStringList direct = WritesIn(log, 0);
    ASSERT_TRUE(direct.contains(QStringLiteral("255 16 0011 4 = 0001 000D 0007 0002")))
        << direct.join(QLatin1Char('\n')).toStdString();

    // A file with nothing but its header leaves every value as it was ...
    const QString file = dir.filePath(QStringLiteral("header.dlc"));
    std::vector<RegisterEntry> header;
    for (const RegisterEntry& r : HeaderRecords(19, 8, offered))
        header.push_back(r);
    WriteFile(file, EncodeRecords(header));
    op.clearRecord();
    ASSERT_TRUE(files.LoadConfigurationFile(file));
    ASSERT_FALSE(op.errors.isEmpty());
    for (const QString& error : op.errors)
        EXPECT_TRUE(error.startsWith(QStringLiteral("Expected parameter not found (0x")))
            << error.toStdString();

    // ... so the device receives the same configuration again.
    const qsizetype seen = LinesIn(log);
    ASSERT_TRUE(ops.writeDeviceTask(target)) << op.errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(WritesIn(log, seen), direct);
}

}  // namespace
