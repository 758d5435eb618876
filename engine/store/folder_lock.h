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

    enum class Outcome { Locked, HeldByOther, Failed };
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
