// Runs pravik-sim as a bootloader on a pseudo-terminal for the length of a
// test, published as COM200 in a private ports folder that the library finds
// through PRAVIK_PORTS_DIR. The simulator's flash dump and request log land
// in the same temporary folder and are read after it has stopped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

class SimProcess {
  public:
    static constexpr int Port = 200;

    explicit SimProcess(std::vector<std::string> extra)
    {
        char pattern[] = "/tmp/fwlink-test-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ::setenv("PRAVIK_PORTS_DIR", m_dir.c_str(), 1);
        std::vector<std::string> args = {
            PRAVIK_SIM,   "--port",       "COM" + std::to_string(Port), "--ports-dir",
            m_dir,        "--bootloader", "--boot-flash-dump",          flashPath(),
            "--boot-log", logPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The simulator's banner on standard output comes after the port link
        // and right before it starts serving the line: a greeting sent earlier
        // would be answered late and cost an attempt the tests count.
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];  // kept open until the simulator stops, so it never writes to a closed pipe
        m_ready = m_pid > 0 && waitForBanner() &&
                  std::filesystem::is_symlink(m_dir + "/COM" + std::to_string(Port));
    }

    ~SimProcess()
    {
        stop();
        if (m_out >= 0)
            ::close(m_out);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    bool ready() const { return m_ready; }
    const std::string& dir() const { return m_dir; }
    std::string flashPath() const { return m_dir + "/flash.bin"; }
    std::string logPath() const { return m_dir + "/requests.log"; }

    // Stops the simulator; its flash dump and log are complete afterwards.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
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
    // True once a whole line has come from the simulator within 5 s.
    bool waitForBanner()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char c = 0;
        while (c != '\n') {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0 || ::read(m_out, &c, 1) != 1)
                return false;
        }
        return true;
    }

    std::string m_dir;
    int m_out = -1;
    pid_t m_pid = -1;
    bool m_ready = false;
};
