// What the fleet tests share: the results of a fleet document and a fixture with buses of virtual devices.
#pragma once

#include "tests/app/pravikctl_process.h"
#include "tests/app/pravikctl_test_files.h"
#include "tests/support/wire_peer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace pravik::testing {

// name -> {result, message} of a fleet document.
inline std::map<QString, std::pair<QString, QString>> Results(const QJsonObject& document)
{
    // Keyed by device name, so a later entry with the same name replaces an earlier one; a missing
    // field reads as an empty string.
    std::map<QString, std::pair<QString, QString>> results;
    const QJsonArray devices = document[QStringLiteral("devices")].toArray();
    for (const QJsonValue v : devices) {
        const QJsonObject d = v.toObject();
        results[d[QStringLiteral("name")].toString()] = {d[QStringLiteral("result")].toString(),
                                                         d[QStringLiteral("message")].toString()};
    }
    return results;
}

// Builds the arguments of one simulated bus: the speed once, then one --device pair per entry, so
// {"a", "b"} gives --speed 115200 --device a --device b.
inline QStringList Bus(const QStringList& devices, const QString& speed = QStringLiteral("115200"))
{
    QStringList args{QStringLiteral("--speed"), speed};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    return args;
}

// Each test gets its own temporary folder, and every bus it starts stays up until the fixture is
// destroyed.
class Fleet : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimPeer>> m_buses;

    // Keeps the data folder inside this test's temporary folder, so pravikctl sees only files this
    // test made.
    void SetUp() override { qputenv("XDG_DATA_HOME", QFile::encodeName(path("data"))); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void startBus(int port, const QStringList& args)
    {
        m_buses.push_back(std::make_unique<SimPeer>(m_ports, port, args));
        // A failed ASSERT here returns only from startBus, so the calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(m_buses.back()->ready());
    }
    void inventory(const QString& name, const QString& text) { WriteAll(path(name), text.toUtf8()); }
    // Every call runs the fleet command, with 30 seconds allowed by default.
    Outcome fleet(const QStringList& args, int timeoutMs = 30000)
    {
        return RunPravikctl(QStringList{QStringLiteral("fleet")} + args, QString(), timeoutMs);
    }
    // The configuration of one device into a register file.
    void readInto(int port, int address, const QString& file)
    {
        // Reads the device at this address on COMn at 115200, keeping no backup, into the named
        // file.
        const Outcome r =
            RunPravikctl({"--port", QStringLiteral("COM%1").arg(port), "--speed", "115200", "--address",
                          QString::number(address), "--no-backup", "read", "--out", path(file)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
};

}  // namespace pravik::testing
