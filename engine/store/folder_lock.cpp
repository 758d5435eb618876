#include "engine/store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

namespace {

// What sits at the lock's path, in words, when it is not a lock file the game may use.
std::string WhatIsThere(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) return "a file with other names (a hard link)";
    return "";
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Acquire(const std::filesystem::path& dir, Outcome& outcome,
                                                std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / kFileName;
    auto refuse = [&](const std::string& why) -> std::unique_ptr<FolderLock> {
        outcome = Outcome::NotALockFile;
        error = file.string() + " is " + why + ", not the game's lock file; remove it to start the game there";
        return nullptr;
    };
    // Never follows a link, never waits on a FIFO or a device, never truncates a file that
    // has other names: whatever is there that is not a plain file of its own refuses the start.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    bool writable = true;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A lock file that is there but read-only still locks (flock needs no write access).
        writable = false;
        fd = ::open(file.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) {
            std::string what = WhatIsThere(st);
            return refuse(what.empty() ? std::string("a file that cannot be opened (") + std::strerror(err) + ")" : what);
        }
        // Nothing there and nothing can be made (a full disk, say).
        outcome = Outcome::Failed;
        error = "cannot create " + file.string() + ": " + std::strerror(err);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        std::string what = WhatIsThere(st);
        ::close(fd);
        return refuse(what.empty() ? "not a regular file" : what);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        outcome = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Failed;
        error = err == EWOULDBLOCK ? "another Velmora is already running on the data folder " + dir.string()
                                   : "cannot lock " + file.string() + ": " + std::strerror(err);
        return nullptr;
    }
    // The holder's process id, for whoever looks (best effort: a full disk must not stop play).
    std::string pid = std::to_string(::getpid()) + "\n";
    if (writable && ::ftruncate(fd, 0) == 0) {
        ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)ignored;
    }
    outcome = Outcome::Locked;
    return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
