#pragma once
// Reading and writing the save files.
//
// A save replaces its file atomically: the record goes to a temporary file in the same folder,
// is flushed to disk and renamed over the old file, so a crash leaves either the old or the new
// file. Only regular files are read or replaced.
//
// A damaged file (not a SaveGame even at the second attempt, a member name the game does not
// know, a member its file needs missing, or more than the game itself ever writes there) is
// logged, renamed aside (NAME.unreadable-DATE, never deleted) and reported as missing, so the
// game starts that part afresh and nothing is lost. A file that cannot be read or written
// because of the disk (full, failing) or the system is not damage: it stays where it is, the
// fault goes to engine::storage (one log line per kind), and the caller is told it is
// unavailable so that it does not rebuild the file from nothing.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "game/data/save_game.h"

namespace game {

class SaveSystem {
public:
    // Writes `data` to `path` (atomic replace, durable when it returns true). A record that
    // cannot be written is kept for the rest of the run (LoadData gives it back) and written
    // with the next save that goes through.
    static bool SaveData(const SaveGame& data, const std::string& path);

    // The record in `path`, or none when the file is missing, damaged or unavailable. A missing
    // file logs "Save file not found in" and the path; a damaged one is moved aside first.
    // `unavailable` (optional) is set when the file exists but the system would not let it be
    // read: the file is untouched and must not be replaced by a fresh record.
    static std::optional<SaveGame> LoadData(const std::string& path, bool* unavailable = nullptr);

    // Reads and checks the record in `path` without touching the file (two attempts, as
    // LoadData); none with the reason in `error` when missing, damaged or unavailable
    // (`unavailable` then tells the last from damage).
    static std::optional<SaveGame> Inspect(const std::string& path, std::string* error = nullptr,
                                           bool* unavailable = nullptr);

    // A save file is there (or a record for it waits to be written).
    static bool FileExists(const std::string& path);

    // Files larger than this are not read (no save of this game comes near it).
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // What the game can write into each file; set once at start-up from the content.
    static void SetBounds(const SaveBounds& bounds);
    static const SaveBounds& Bounds();

    // Called after every chunk written to the temporary file, with the bytes written so far
    // and the total; lets a test stop a writer half-way. Empty in the game.
    using WriteHook = std::function<void(size_t written, size_t total)>;
    static void SetWriteHookForTest(WriteHook hook);
    // Makes every read (readErrno) or write (writeErrno) of a save file fail with that error;
    // 0 lets them through. Stands in for a full or failing disk in tests.
    static void SetFaultForTest(int readErrno, int writeErrno);
    // Drops the records waiting to be written, as a restart does.
    static void ForgetUnsavedForTest();
};

}  // namespace game
