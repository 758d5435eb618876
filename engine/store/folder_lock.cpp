/*
 * Takes an exclusive flock on a file in the folder and ties it to a descriptor that the returned
 * object owns. The file itself stays behind, so its presence alone does not mean the folder is in
 * use.
 */
#include "engine/store/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine {

std::unique_ptr<FolderLock> FolderLock::Acquire(const std::filesystem::path& dir, Outcome& outcome,
                                                std::string& error) {
    std::error_code ec;
    // An error here is not checked, since the open below then fails and reports it.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / kFileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        outcome = Outcome::Failed;
        error = "cannot create " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(fd);
        outcome = err == EWOULDBLOCK ? Outcome::HeldByOther : Outcome::Failed;
        error = err == EWOULDBLOCK ? "another Velmora is already running on the data folder " + dir.string()
                                   : "cannot lock " + file.string() + ": " + std::strerror(err);
        return nullptr;
    }
    // The holder's process id, for whoever looks (best effort: a full disk must not stop play).
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, so a shorter id leaves no digits of a longer one behind.
    if (::ftruncate(fd, 0) == 0) {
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
