// Runs pravik-sim as a bootloader on a pseudo-terminal for the length of a
// test, published as COM200 in a private ports folder that the library finds
// through PRAVIK_PORTS_DIR. The simulator's flash dump and request log land
// in the same temporary folder and are read after it has stopped.
#pragma once

#include <fcntl.h>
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
#include <thread>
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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const auto link = m_dir + "/COM" + std::to_string(Port);
        for (int i = 0; i < 500 && m_pid > 0 && !std::filesystem::is_symlink(link); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_ready = std::filesystem::is_symlink(link);
    }

    ~SimProcess()
    {
        stop();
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
    std::string m_dir;
    pid_t m_pid = -1;
    bool m_ready = false;
};
