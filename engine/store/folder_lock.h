#pragma once
// One game per data folder: an advisory lock (flock) on a lock file in the folder, held for
// the life of the object and let go by the system when the process ends in any way.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class FolderLock {
public:
    static constexpr const char* kFileName = "velmora.lock";

    // NotALockFile: something else is at the lock's path (a folder, a FIFO, a link, a device),
    // and the game must not start there. Failed: no lock file could be made (a full disk).
    enum class Outcome { Locked, HeldByOther, NotALockFile, Failed };
    // Whether the game must not start on the folder.
    static bool Refuses(Outcome o) { return o == Outcome::HeldByOther || o == Outcome::NotALockFile; }
    // Takes the lock of `dir` without waiting. `error` says why when it is not Locked.
    static std::unique_ptr<FolderLock> Acquire(const std::filesystem::path& dir, Outcome& outcome, std::string& error);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
