#include "game/data/save_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/storage_status.h"

namespace game {
namespace {

namespace storage = engine::storage;

// Records whose last save did not reach the disk, by path: the game reads them back from here
// for the rest of the run, and every later successful save tries them again.
std::map<std::string, SaveGame>& Pending() {
    // The key is the path string exactly as the caller passed it, so two spellings of one path are
    // two entries.
    static std::map<std::string, SaveGame> pending;
    return pending;
}

SaveSystem::WriteHook& Hook() {
    static SaveSystem::WriteHook hook;
    return hook;
}

// Error codes that tests inject into ReadFile and WriteAll; 0 means no fault.
struct Faults {
    int read = 0;
    int write = 0;
};
Faults& TestFaults() {
    static Faults f;
    return f;
}

SaveBounds& CurrentBounds() {
    static SaveBounds b;
    return b;
}

// write may take fewer bytes than asked, so the loop goes on from `done` until everything is out.
// On false, errno holds the reason and the file may be partly written.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    constexpr size_t kChunk = 4096;
    size_t done = 0;
    while (done < bytes.size()) {
        if (TestFaults().write) {
            errno = TestFaults().write;
            return false;
        }
        size_t n = std::min(kChunk, bytes.size() - done);
        // In slow mode the first piece is at most half the record, so the pause below falls inside
        // an unfinished file: 1000 bytes give a first piece of 500. The size test is needed
        // because half of 1 byte is 0, and the loop would make no progress.
        if (engine::storage::SlowWrites() && done == 0 && bytes.size() > 1) n = std::min(n, bytes.size() / 2);
        ssize_t w = ::write(fd, bytes.data() + done, n);
        if (w < 0) {
            // A signal interrupted the call before any byte was written, so the same piece is
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(w);
        engine::storage::PauseInsideWrite();
        if (Hook()) Hook()(done, bytes.size());
    }
    return true;
}

// A rename is a change to the directory, so the directory itself must be flushed for the new name
// to survive a power loss. Failure is ignored because the file is already in place by then.
void SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh name beside `path` for a file that could not be read.
std::filesystem::path AsideName(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path base = path;
    // += extends the file name, whereas /= would add a directory level.
    base += std::string(".unreadable-") + stamp;
    std::filesystem::path candidate = base;
    // A second file set aside within the same second gets "-1", the next "-2". Without this, the
    // rename in LoadData would replace the earlier one.
    for (int i = 1; std::filesystem::exists(candidate); ++i) {
        candidate = base;
        candidate += "-" + std::to_string(i);
    }
    return candidate;
}

// TooLarge is a verdict on the file, and LoadData moves such a file aside; SystemError says
// nothing about the content, so the file is left alone.
enum class Read { Ok, TooLarge, SystemError };

// Reads a regular file of at most kMaxFileBytes; `err` is the errno of a system error.
Read ReadFile(const std::string& path, std::vector<uint8_t>& out, int& err) {
    if (TestFaults().read) {
        err = TestFaults().read;
        return Read::SystemError;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the check of the
    // file type below then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return Read::SystemError;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return Read::SystemError;
    }
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size_t(st.st_size) > SaveSystem::kMaxFileBytes) {
        ::close(fd);
        return Read::TooLarge;
    }
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return Read::SystemError;
        }
        if (n == 0) break;  // shrank while read: what is there is what there is
        done += size_t(n);
    }
    // Cuts off the unread tail, so the decoder does not see zeros that were not in the file.
    out.resize(done);
    ::close(fd);
    return Read::Ok;
}

}  // namespace

void SaveSystem::SetWriteHookForTest(WriteHook hook) { Hook() = std::move(hook); }
void SaveSystem::SetFaultForTest(int readErrno, int writeErrno) { TestFaults() = {readErrno, writeErrno}; }
void SaveSystem::SetBounds(const SaveBounds& bounds) { CurrentBounds() = bounds; }
const SaveBounds& SaveSystem::Bounds() { return CurrentBounds(); }

bool SaveSystem::FileExists(const std::string& path) {
    // A record that is waiting counts as existing even with no file on disk, because LoadData will
    // return it.
    if (Pending().count(path)) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

namespace {

// Writes one record through a temporary file; errno-style code in `err` on failure.
bool WriteRecord(const SaveGame& data, const std::string& path, int& err) {
    std::vector<uint8_t> bytes = EncodeSaveGame(data);
    std::filesystem::path target(path);
    std::error_code ec;
    // The result is not checked here: if the directory is still missing, the open below fails and
    // supplies the error.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file sits beside the target, since rename cannot cross file systems.
    std::string tmp = path + ".tmp";
    // O_TRUNC clears what an interrupted run may have left under this name; O_NOFOLLOW makes the
    // open fail if the name is a symbolic link.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        err = errno;
        return false;
    }
    // The data must be on disk before the rename; otherwise a power loss could leave the final
    // name on an incomplete file.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) err = errno;
    // The descriptor is closed on either path, but a close error counts just when nothing failed
    // earlier, so `err` keeps the first cause.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    SyncDirectory(target.parent_path());
    return true;
}

}  // namespace

namespace {
// Something that is not a save file (a folder, a FIFO, a device) is at the path: it is never
// replaced, since it is not the game's to remove.
bool InTheWay(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
}  // namespace

bool SaveSystem::SaveData(const SaveGame& data, const std::string& path) {
    if (InTheWay(path)) {
        // Progress that cannot land there is unsaved progress like any other: kept for a
        // later write, and reported.
        Pending()[path] = data;
        storage::ReportFailure(storage::Writer::SaveFiles, storage::Fault::Other, "cannot write " + path,
                               std::filesystem::path(path).filename().string() + " is not a regular file");
        return false;
    }
    int err = 0;
    if (!WriteRecord(data, path, err)) {
        Pending()[path] = data;
        storage::ReportFailure(storage::Writer::SaveFiles, storage::FaultFromErrno(err), "cannot write " + path,
                               std::strerror(err));
        return false;
    }
    Pending().erase(path);
    // There is room again: what could not be written before goes now.
    for (auto it = Pending().begin(); it != Pending().end();) {
        if (InTheWay(it->first)) {
            ++it;
            continue;
        }
        if (!WriteRecord(it->second, it->first, err)) return true;
        it = Pending().erase(it);
    }
    if (Pending().empty()) storage::ReportSuccess(storage::Writer::SaveFiles);
    return true;
}

void SaveSystem::ForgetUnsavedForTest() { Pending().clear(); }

// Looks at the disk alone, ignoring Pending, and changes nothing. `unavailable` becomes true when
// the system could not read the file, as opposed to a file with bad content.
std::optional<SaveGame> SaveSystem::Inspect(const std::string& path, std::string* error, bool* unavailable) {
    if (unavailable) *unavailable = false;
    auto fail = [&](std::string why) -> std::optional<SaveGame> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail(std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
    std::vector<uint8_t> bytes;
    int err = 0;
    switch (ReadFile(path, bytes, err)) {
        case Read::Ok: break;
        case Read::TooLarge: return fail("larger than any save file of this game");
        case Read::SystemError:
            if (unavailable) *unavailable = true;
            return fail(std::string("cannot read the file: ") + std::strerror(err));
    }
    // The game's own files are held to what the game writes; any other file to the format.
    const SaveFile file = SaveFileOf(path);
    const SaveBounds bounds = file == SaveFile::Other ? SaveBounds{} : Bounds();
    // Needs r.save to be set. On success the save is moved out of `r`; on refusal the reason goes
    // into r.error.
    auto checked = [&](DecodeResult& r) -> std::optional<SaveGame> {
        std::string why = CheckSave(*r.save, file, bounds);
        if (why.empty()) return std::move(r.save);
        r.error = why;
        return std::nullopt;
    };
    DecodeResult first = DecodeSaveGame(bytes);
    if (first.save) {
        if (auto s = checked(first)) return s;
        // A stream that decoded but failed the check is final; the second attempt below is for
        // streams that did not parse.
        return fail(first.error);
    }
    if (!first.wellFormed) {
        // One more attempt from where the first one stopped.
        size_t from = std::min(first.consumed, bytes.size());
        DecodeResult second = DecodeSaveGame(std::span(bytes).subspan(from));
        if (second.save)
            if (auto s = checked(second)) return s;
    }
    // Reports the first attempt's reason even if a second was made, since that one describes the
    // start of the file.
    return fail(first.error);
}

// An empty result means no file, a file with bad content, or, with `unavailable` set, a file that
// could not be read. In the last case it is still in place, and saving a fresh record to the path
// would replace it.
std::optional<SaveGame> SaveSystem::LoadData(const std::string& path, bool* unavailable) {
    if (unavailable) *unavailable = false;
    if (auto it = Pending().find(path); it != Pending().end()) return it->second;
    if (!FileExists(path)) {
        engine::log::Error("Save file not found in{}", path);
        return std::nullopt;
    }
    std::string error;
    bool cannotRead = false;
    if (auto save = Inspect(path, &error, &cannotRead)) return save;
    if (cannotRead) {
        // The disk or the system, not the file: leave it be.
        storage::ReportFailure(storage::Writer::SaveFiles, storage::Fault::IoError, "cannot read " + path, error);
        if (unavailable) *unavailable = true;
        return std::nullopt;
    }
    std::filesystem::path aside = AsideName(path);
    std::error_code ec;
    // Frees the path, so the next save does not overwrite the old content. If the move fails, the
    // load still ends without a save and the log gives both reasons.
    std::filesystem::rename(path, aside, ec);
    if (ec)
        engine::log::Error("Unreadable save file {} ({}); could not move it aside: {}", path, error, ec.message());
    else
        engine::log::Error("Unreadable save file {} ({}); kept as {} and started afresh", path, error, aside.string());
    return std::nullopt;
}

}  // namespace game
