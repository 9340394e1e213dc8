// The virtual device as a bootloader on a pseudo-terminal for the length of
// a test, published as COM200 in a private ports folder that the library
// finds through PRAVIK_PORTS_DIR. The simulator's flash dump and request log
// land in the same folder and are read after it has stopped.
//
// The test, not the library, links the test support: Fwlink itself links
// nothing of Pravik.
#pragma once

#include "tests/support/wire_peer.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class SimProcess {
  public:
    static constexpr int Port = 200;

    explicit SimProcess(const std::vector<std::string>& extra)
    {
        QStringList args{QStringLiteral("--bootloader"), QStringLiteral("--boot-flash-dump"),
                         QString::fromStdString(flashPath()), QStringLiteral("--boot-log"),
                         QString::fromStdString(logPath())};
        for (const std::string& a : extra)
            args << QString::fromStdString(a);
        // The banner comes after the port link and right before the device
        // serves the line: a greeting sent earlier would be answered late and
        // cost an attempt the tests count.
        m_sim = std::make_unique<pravik::testing::SimPeer>(m_ports, Port, args);
        m_ready = m_sim->ready() && std::filesystem::is_symlink(m_ports.link(Port).toStdString());
    }

    bool ready() const { return m_ready; }
    std::string dir() const { return m_ports.path().toStdString(); }
    // The device of the line, as a port named by its path.
    std::string linePath() const { return m_sim->linePath().toStdString(); }
    std::string flashPath() const { return dir() + "/flash.bin"; }
    std::string logPath() const { return dir() + "/requests.log"; }

    // Stops the simulator; its flash dump and log are complete afterwards.
    void stop() { m_sim->stop(); }

    // Waits until the log holds line. A library call returns once its bytes
    // are on the line, and on a busy machine the simulator may not have read
    // them yet: stopping it then would lose the last requests. It handles
    // requests in order, so once it has logged the last one it has logged
    // everything before it.
    ::testing::AssertionResult waitForLog(const std::string& line) const
    {
        QDeadlineTimer deadline(10000);
        for (;;) {
            const auto lines = log();
            if (std::find(lines.begin(), lines.end(), line) != lines.end())
                return ::testing::AssertionSuccess();
            if (deadline.hasExpired()) {
                auto failure = ::testing::AssertionFailure() << "\"" << line << "\" not logged; the log:";
                for (const std::string& l : lines)
                    failure << "\n  " << l;
                return failure;
            }
            QThread::msleep(5);
        }
    }

    std::vector<uint8_t> flash() const
    {
        std::ifstream in(flashPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> log() const
    {
        std::ifstream in(logPath());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

  private:
    pravik::testing::PortsFolder m_ports;  // sets PRAVIK_PORTS_DIR while it lives
    std::unique_ptr<pravik::testing::SimPeer> m_sim;
    bool m_ready = false;
};
