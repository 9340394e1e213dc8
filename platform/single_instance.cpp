#include <pravik/single_instance.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace pravik {

namespace {

constexpr const char* LockName = "Pravik.lock";

// Opens a folder only this user can change: a real folder (no symbolic
// link), owned by the user, writable by nobody else. -1 otherwise.
int OpenPrivateFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder and an open descriptor of it, or an empty path and -1.
std::pair<std::string, int> OpenLockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (const int fd = OpenPrivateFolder(runtime); fd >= 0)
            return {runtime, fd};
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder = base + "/pravik-" + std::to_string(::geteuid());
    // An existing folder is checked like any other: whoever made it must be
    // this user.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, -1};
    const int fd = OpenPrivateFolder(folder);
    return {fd >= 0 ? std::move(folder) : std::string(), fd};
}

}  // namespace

std::string InstanceFolder()
{
    auto [path, fd] = OpenLockFolder();
    if (fd >= 0)
        ::close(fd);
    return path;
}

bool AcquireSingleInstance()
{
    static int held = -1;
    if (held >= 0)
        return true;
    const int folder = OpenLockFolder().second;
    if (folder < 0)
        return true;
    const int fd = ::openat(folder, LockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(folder);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    held = fd;  // never closed: the lock lasts as long as the process
    return true;
}

}  // namespace pravik
