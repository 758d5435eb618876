#pragma once
// A disk that can be made to fail, for the preference store: an SQLite file layer wrapped
// around the real one that, while a fault is set, fails every write and sync of files whose
// path contains a given part with that SQLite result code (SQLITE_FULL stands for a full disk,
// SQLITE_IOERR_WRITE for a failing one). Installed as the default for as long as it lives.
#include <string>

namespace testing_support {

class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void Fail(int sqliteCode, std::string pathPart = "") {
        code_ = sqliteCode;
        part_ = std::move(pathPart);
    }
    void Heal() { code_ = 0; }

    // The fault for a write to `path`, 0 if it goes through.
    int FaultFor(const char* path) const;

private:
    int code_ = 0;
    std::string part_;
};

}  // namespace testing_support
