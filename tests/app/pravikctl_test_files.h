// Files and documents of the pravikctl tests: register files read, written
// and changed a register at a time, and a JSON document checked against the
// schema of pravikctl --json (python3-jsonschema).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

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

inline unsigned RegisterValue(const QByteArray& bytes, unsigned reg)
{
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        if ((unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8) == reg)
            return unsigned(std::uint8_t(bytes[at + 2])) | unsigned(std::uint8_t(bytes[at + 3])) << 8;
    return 0x10000;
}

// The schema's errors for a document, empty when it is valid.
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

}  // namespace pravik::testing
