// What the fleet tests share: files, the schema check, the results of a
// fleet document and a fixture with buses of virtual devices.
#pragma once

#include "tests/app/pravikctl_process.h"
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

inline constexpr unsigned Channel3High = 0x62;  // channel 3's upper display range

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The register file with the value of reg changed to value.
inline QByteArray WithRegister(QByteArray bytes, unsigned reg, unsigned value)
{
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        if ((unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8) == reg) {
            bytes[at + 2] = char(value & 0xFF);
            bytes[at + 3] = char(value >> 8);
        }
    return bytes;
}

inline QString SchemaErrors(const QString& document)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(PRAVIK_APP_TEST_DIR "/validate_json.py"),
             QStringLiteral(PRAVIK_SOURCE_DIR "/docs/pravikctl-json.schema.json")});
    p.write(document.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral("in\n") + document;
    return {};
}

// name -> {result, message} of a fleet document.
inline std::map<QString, std::pair<QString, QString>> Results(const QJsonObject& document)
{
    std::map<QString, std::pair<QString, QString>> results;
    const QJsonArray devices = document[QStringLiteral("devices")].toArray();
    for (const QJsonValue v : devices) {
        const QJsonObject d = v.toObject();
        results[d[QStringLiteral("name")].toString()] = {d[QStringLiteral("result")].toString(),
                                                         d[QStringLiteral("message")].toString()};
    }
    return results;
}

inline QStringList Bus(const QStringList& devices, const QString& speed = QStringLiteral("115200"))
{
    QStringList args{QStringLiteral("--speed"), speed};
    for (const QString& d : devices)
        args << QStringLiteral("--device") << d;
    return args;
}

class Fleet : public ::testing::Test {
  protected:
    PortsFolder m_ports;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimPeer>> m_buses;

    void SetUp() override { qputenv("XDG_DATA_HOME", QFile::encodeName(path("data"))); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void startBus(int port, const QStringList& args)
    {
        m_buses.push_back(std::make_unique<SimPeer>(m_ports, port, args));
        ASSERT_TRUE(m_buses.back()->ready());
    }
    void inventory(const QString& name, const QString& text) { WriteAll(path(name), text.toUtf8()); }
    Outcome fleet(const QStringList& args, int timeoutMs = 30000)
    {
        return RunPravikctl(QStringList{QStringLiteral("fleet")} + args, QString(), timeoutMs);
    }
    // The configuration of one device into a register file.
    void readInto(int port, int address, const QString& file)
    {
        const Outcome r =
            RunPravikctl({"--port", QStringLiteral("COM%1").arg(port), "--speed", "115200", "--address",
                          QString::number(address), "--no-backup", "read", "--out", path(file)});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
};

}  // namespace pravik::testing
