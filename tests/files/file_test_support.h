// Shared by the configuration-file tests: a view that records what the file
// operations ask of the window, and helpers for files on disk.
#pragma once

#include "device/register_link.h"
#include "files/configuration_file_view.h"
#include "tests/support/printers.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace pravik::testing {

// Records the file view's calls among the operator's events, so that tests
// see one sequence.
class RecordingView : public ConfigurationFileView {
  public:
    explicit RecordingView(QStringList& events) : m_events(events) {}

    void RefreshChannelBoxes() override { m_events << QStringLiteral("view: channel boxes"); }
    void showDeviceSettings(const ConfigImage&) override
    {
        m_events << QStringLiteral("view: device settings");
    }
    void showChannelAndSnapshot() override { m_events << QStringLiteral("view: channel and snapshot"); }
    void configurationRead() override { m_events << QStringLiteral("view: configuration read"); }

  private:
    QStringList& m_events;
};

// Records as the file holds them: register, then value, little-endian.
inline QByteArray EncodeRecords(const std::vector<RegisterEntry>& records)
{
    QByteArray bytes;
    for (const RegisterEntry& r : records) {
        bytes.append(char(r.reg & 0xFF)).append(char(r.reg >> 8));
        bytes.append(char(r.value & 0xFF)).append(char(r.value >> 8));
    }
    return bytes;
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

inline QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace pravik::testing
