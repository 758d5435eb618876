#pragma once
// Reading and writing the save files.
//
// A save replaces its file atomically: the record goes to a temporary file in the same folder,
// is flushed to disk and renamed over the old file, so a crash leaves either the old or the new
// file. A file that cannot be read even at the second attempt is logged, renamed aside (never
// deleted) and reported as missing, so the game starts that part afresh and nothing is lost.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "game/data/save_game.h"

namespace game {

class SaveSystem {
public:
    // Writes `data` to `path` (atomic replace, durable when it returns true).
    static bool SaveData(const SaveGame& data, const std::string& path);

    // The record in `path`, or none when the file is missing or unreadable. A missing file
    // logs "Save file not found in" and the path. An unreadable file is moved aside first.
    static std::optional<SaveGame> LoadData(const std::string& path);

    // Reads the record in `path` without touching the file (two attempts, as LoadData);
    // none with the reason in `error` when missing or unreadable.
    static std::optional<SaveGame> Inspect(const std::string& path, std::string* error = nullptr);

    static bool FileExists(const std::string& path);

    // Files larger than this are not read (no save of this game comes near it).
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Called after every chunk written to the temporary file, with the bytes written so far
    // and the total; lets a test stop a writer half-way. Empty in the game.
    using WriteHook = std::function<void(size_t written, size_t total)>;
    static void SetWriteHookForTest(WriteHook hook);
};

}  // namespace game
