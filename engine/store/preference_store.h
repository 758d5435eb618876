#pragma once
// Persistent key-value preferences: integer, float and string values by key.
//
// Backed by one SQLite database file. Every Set is its own durable transaction: once it
// returns true, the value survives a crash or power loss. All statements use bound parameters.
// Reading an absent key gives the fallback (0, 0.0 or the empty text by default); a key
// holding another kind of value reads as absent for that kind, like the platform store.
//
// A Set that cannot be stored (full disk, I/O error, the database held by another program)
// keeps its value for this run, is retried with the next Set and is reported to
// engine::storage, which logs each kind of fault once. Such faults are not damage: the file
// stays where it is. A damaged database (not a database, or failing its check) is renamed
// aside (PATH.damaged-DATE) and replaced by its backup (PATH.backup, written by Backup) when
// that is healthy, else by a fresh one; one log line gives the reason.
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PreferenceStore {
public:
    // Opens (or creates) the database at `path`; ":memory:" gives a store that lives only
    // as long as the object. Returns null only if not even a fresh database can be made.
    static std::unique_ptr<PreferenceStore> Open(const std::string& path);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    // Each returns false (and logs) if the value could not be stored.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    const std::string& Path() const { return path_; }

    // Every key with its value as text ("i:12", "f:0.5", "s:text"), in key order, values set
    // in this run included: what a digest of the player's progress is made of.
    std::vector<std::pair<std::string, std::string>> Dump() const;

    // Copies the whole database to PATH.backup with SQLite's online backup (through a
    // temporary file renamed into place, so a crash leaves the old backup). False if it could
    // not be written or the store is not backed by a file it can write.
    bool Backup();
    static std::string BackupPath(const std::string& path) { return path + ".backup"; }

    // False when the file could not be opened for writing (values live only in this run).
    bool Durable() const { return durable_; }
    // Keys whose latest value is not stored yet.
    size_t PendingCount() const { return pending_.size(); }

    // The store the game uses; set once by the app (or a test) at start-up.
    static PreferenceStore* Instance();
    static void SetInstance(PreferenceStore* store);

private:
    enum class Kind : int { Int = 1, Float = 2, String = 3 };
    PreferenceStore(sqlite3* db, std::string path);
    bool Prepare();
    // Writes every pending key (in one transaction when there are several).
    bool Flush(std::string_view what);
    bool Put(std::string_view key, Kind kind, int64_t i, double f, std::string_view s);
    // The row of `key`, read once from the database and then kept: this process is the
    // store's only writer, and game code reads some keys every frame.
    struct Row {
        bool present = false;
        Kind kind = Kind::Int;
        int64_t i = 0;
        double f = 0;
        std::string s;
    };
    const Row& Read(std::string_view key) const;
    mutable std::unordered_map<std::string, Row> rows_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    std::string path_;
    std::set<std::string> pending_;
    bool durable_ = true;
    bool waitForLocks_ = true;
};

}  // namespace engine
