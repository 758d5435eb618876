/*
 * Keeps typed key-value preferences in an SQLite table, with a cache that answers reads first and
 * holds new values even when the disk refuses them. Opening checks the file: a damaged one is
 * moved aside and replaced from its backup if that is healthy, while one that cannot be reached is
 * left alone and copied into memory as far as it can be read. A write goes to the cache and the
 * pending set, then tries to store every pending key, so a failed write is retried with the next
 * one. Backups are built under another name and renamed into place.
 */
#include "engine/store/preference_store.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/store/storage_status.h"

namespace engine {
namespace {

// Not owned: whoever holds the store frees it, and its destructor clears this pointer.
PreferenceStore* gInstance = nullptr;

// How long a write waits for another program's lock before it counts as failed.
constexpr int kBusyTimeoutMs = 500;

// Binds text without ever passing a null pointer (an empty view may have one).
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
    // SQLite would bind a null pointer as NULL, which the NOT NULL columns reject.
    // SQLITE_TRANSIENT makes it copy the text, so the view need not outlive the call.
    sqlite3_bind_text(st, index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
}

// The value column has no declared type, so SQLite keeps what was bound: the text "5" stays text
// and the integer 5 stays an integer.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value NOT NULL"
    ") WITHOUT ROWID";

storage::Fault FaultOf(int code) {
    // The low byte of an extended code is its primary code: 778 (a failed write) & 0xFF gives 10,
    // SQLITE_IOERR.
    switch (code & 0xFF) {
        case SQLITE_FULL: return storage::Fault::DiskFull;
        case SQLITE_IOERR: return storage::Fault::IoError;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return storage::Fault::Locked;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN: return storage::Fault::ReadOnly;
        default: return storage::Fault::Other;
    }
}

// A full disk shows as "disk I/O error" when the shared-memory index cannot grow.
int CodeOf(sqlite3* db) {
    int code = sqlite3_extended_errcode(db);
    int err = sqlite3_system_errno(db);
    // The system errno counts only beside an I/O error, as it may otherwise be left over from an
    // earlier call.
    return (err == ENOSPC || err == EDQUOT) && (code & 0xFF) == SQLITE_IOERR ? SQLITE_FULL : code;
}

struct OpenFailure {
    std::string why;
    int code = SQLITE_OK;
    bool damaged = false;  // the file itself is broken (worth keeping aside)
};

// Opens the file and proves it is a healthy database with our table. A full disk, an I/O
// error, a lock or missing permissions fail without counting as damage.
sqlite3* OpenChecked(const std::string& path, OpenFailure& f, bool wal = true) {
    // The result f is cleared on entry, so a caller that still needs the reason of an earlier
    // failure must copy it before calling again.
    sqlite3* db = nullptr;
    f = {};
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const char* what, std::string detail = {}) -> sqlite3* {
        // A failed open usually still yields a handle, which has the details and must be closed.
        // Without one, only rc can tell what happened.
        f.code = db ? CodeOf(db) : rc;
        int primary = f.code & 0xFF;
        f.damaged = f.damaged || primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
        if (detail.empty()) detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        f.why = std::string(what) + ": " + detail;
        if (db) sqlite3_close(db);
        return nullptr;
    };
    // SQLite reads the file lazily, so a file that is no database passes this point and fails at
    // one of the statements below.
    if (rc != SQLITE_OK) return fail("open");
    sqlite3_extended_result_codes(db, 1);
    // Set before the first statement, because switching the journal mode can already meet another
    // program's lock.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL with full sync: a committed write is on disk when the statement returns.
    if (wal && sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("journal");
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("sync");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return fail("check");
    std::string problems;
    int step;
    // A healthy file gives the single row "ok"; other rows each describe a problem and are joined
    // into one line for the log.
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        const char* line = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string_view text = line ? line : "";
        if (text == "ok") continue;
        if (!problems.empty()) problems += "; ";
        if (problems.size() < 300)
            for (char ch : text) problems += ch == '\n' ? ' ' : ch;
    }
    sqlite3_finalize(st);
    if (step != SQLITE_DONE) return fail("check");
    if (!problems.empty()) {
        // Set by hand: the check itself ran without error, so no result code would mark the file
        // as damaged.
        f.damaged = true;
        return fail("integrity check", problems);
    }
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return fail("schema");
    return db;
}

std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".damaged-" + stamp;
    std::string candidate = base;
    // Two files set aside within the same second would share a name, so the later one gets "-1",
    // then "-2" and so on.
    for (int i = 1; std::filesystem::exists(candidate); ++i) candidate = base + "-" + std::to_string(i);
    return candidate;
}

// Moves the database and its journal files aside; the name it now has.
std::string MoveAside(const std::string& path) {
    std::string aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // The journal must leave with its database: it may hold commits not yet in the main file, and
    // left behind it would lie beside the new database of the old name. Keeping the suffixes lets
    // SQLite match the two under the new name.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + suffix)) std::filesystem::rename(path + suffix, aside + suffix, ignored);
    }
    return aside;
}

// Copies every page of `from` into `to`; the SQLite result code.
int CopyDatabase(sqlite3* from, sqlite3* to) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    // When a backup cannot start, SQLite stores the error in the destination connection.
    if (!b) return sqlite3_errcode(to);
    int rc = sqlite3_backup_step(b, -1);
    int done = sqlite3_backup_finish(b);
    // A busy or locked source stops the step, but finish does not report that, so the step's own
    // code is returned unless it reached SQLITE_DONE.
    return rc == SQLITE_DONE ? done : rc;
}

bool SyncPath(const std::string& path, bool directory) {
    // A directory can be opened only for reading, yet fsync on it works and makes renames inside
    // it durable.
    int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string FolderOf(const std::string& path) {
    std::filesystem::path p(path);
    // "data/prefs.db" gives "data"; a bare "prefs.db" gives ".", because an empty path could not
    // be opened.
    return p.has_parent_path() ? p.parent_path().string() : ".";
}

// Puts the healthy backup of `path` in its place; false if there is none to use.
bool RestoreFromBackup(const std::string& path, std::string& note) {
    const std::string backup = PreferenceStore::BackupPath(path);
    if (!std::filesystem::exists(backup)) return false;
    OpenFailure f;
    // The backup passes the same checks as the main file, but without a switch to WAL, so its
    // journal mode stays as it is.
    sqlite3* src = OpenChecked(backup, f, false);
    if (!src) {
        note = "its backup is unusable too (" + f.why + ")";
        return false;
    }
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = CopyDatabase(src, dst);
    if (rc != SQLITE_OK) note = std::string("its backup could not be copied (") + sqlite3_errstr(rc) + ")";
    sqlite3_close(dst);
    sqlite3_close(src);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        // A half-copied file must not stay, or the next open would take it for the real database
        // instead of creating an empty one.
        std::filesystem::remove(path, ec);
        return false;
    }
    note = "restored from its backup";
    struct stat st {};
    // The backup's modification time goes into the note, so the log shows how old the restored
    // values are.
    if (::stat(backup.c_str(), &st) == 0) {
        std::time_t t = st.st_mtime;
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        note += std::string(" of ") + stamp;
    }
    return true;
}

// A database in memory holding whatever can still be read of the file at `path`.
sqlite3* OpenMemoryCopy(const std::string& path) {
    sqlite3* mem = nullptr;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(mem);
        return nullptr;
    }
    // Read without the shared-memory index (which a full disk cannot hold), else the main
    // file alone as it stands.
    const std::string uri = "file:" + path + "?immutable=1";
    // The first try uses exclusive locking, with which SQLite keeps the WAL index in its own
    // memory, so commits still in the WAL are read too. The second treats the file as immutable
    // and ignores the WAL, so the latest commits may be absent. If both fail, the table below
    // starts empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* file = nullptr;
        int rc = attempt == 0 ? sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr)
                              : sqlite3_open_v2(uri.c_str(), &file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK && attempt == 0) rc = sqlite3_exec(file, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = CopyDatabase(file, mem);
        sqlite3_close(file);
        if (rc == SQLITE_OK) break;
    }
    // This also tests what was copied: if the schema cannot be used, the table is dropped and made
    // anew, giving up its rows.
    if (sqlite3_exec(mem, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(mem, "DROP TABLE IF EXISTS prefs", nullptr, nullptr, nullptr);
        if (sqlite3_exec(mem, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(mem);
            return nullptr;
        }
    }
    return mem;
}

}  // namespace

PreferenceStore* PreferenceStore::Instance() { return gInstance; }
void PreferenceStore::SetInstance(PreferenceStore* store) { gInstance = store; }

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) {
    bool memory = path == ":memory:";
    if (!memory) {
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    }
    OpenFailure f;
    sqlite3* db = OpenChecked(path, f);
    if (!db && !memory && f.damaged) {
        // Copied now because the second OpenChecked overwrites f.
        const std::string reason = f.why;
        std::string aside = MoveAside(path);
        std::string note;
        bool restored = RestoreFromBackup(path, note);
        // Runs in either case: it checks the restored copy, or creates an empty database when
        // nothing was restored.
        db = OpenChecked(path, f);
        if (restored && db)
            log::Error("Preference database {} is unreadable ({}); kept as {} and {}", path, reason, aside, note);
        else
            log::Error("Preference database {} is unreadable ({}); kept as {}{}{} and started afresh", path, reason,
                       aside, note.empty() ? "" : ", ", note);
    }
    bool durable = true;
    // Here f describes the last attempt, so a disk that fills up while a damaged file is being
    // replaced also ends in the memory copy.
    if (!db && !memory && !f.damaged) {
        // Not damage: the disk is full, failing or locked, or the folder cannot be written.
        // The file stays as it is; the game plays on with what can be read of it.
        storage::ReportFailure(storage::Writer::Preferences, FaultOf(f.code), "cannot open " + path, f.why);
        db = OpenMemoryCopy(path);
        durable = false;
    }
    if (!db) {
        log::Error("Cannot open preference database {}: {}", path, f.why);
        return nullptr;
    }
    // The store owns the connection from here on, so a failing Prepare closes it through the
    // destructor.
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(db, path));
    store->durable_ = durable;
    if (!store->Prepare()) return nullptr;
    return store;
}

PreferenceStore::PreferenceStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PreferenceStore::~PreferenceStore() {
    if (gInstance == this) gInstance = nullptr;
    // Statements go before the connection, since sqlite3_close refuses to close while any remain.
    sqlite3_finalize(get_);
    sqlite3_finalize(put_);
    sqlite3_close(db_);
}

bool PreferenceStore::Prepare() {
    if (sqlite3_prepare_v2(db_, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &get_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &put_, nullptr) != SQLITE_OK) {
        log::Error("Cannot prepare preference statements: {}", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> PreferenceStore::Dump() const {
    // The set merges keys from the table and the cache without duplicates and puts the output in
    // sorted order.
    std::set<std::string> keys;
    sqlite3_stmt* all = nullptr;
    if (db_ && sqlite3_prepare_v2(db_, "SELECT key FROM prefs", -1, &all, nullptr) == SQLITE_OK) {
        while (sqlite3_step(all) == SQLITE_ROW)
            if (const unsigned char* t = sqlite3_column_text(all, 0))
                keys.emplace(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(all, 0)));
    }
    sqlite3_finalize(all);
    // Adds values that are held for this run but never reached the table.
    for (auto& [k, r] : rows_)
        if (r.present) keys.insert(k);
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& k : keys) {
        const Row& r = Read(k);
        if (!r.present) continue;
        char num[64];
        // The prefix keeps the type visible: 5 becomes "i:5", 0.5 becomes "f:0.5" and text gets
        // "s:". Nine significant digits are enough to get the same float back.
        if (r.kind == Kind::Int) std::snprintf(num, sizeof num, "i:%lld", static_cast<long long>(r.i));
        else if (r.kind == Kind::Float) std::snprintf(num, sizeof num, "f:%.9g", r.f);
        out.emplace_back(k, r.kind == Kind::String ? "s:" + r.s : std::string(num));
    }
    return out;
}

// Queries the table once per key and caches the answer, even when the key is absent. Later changes
// to that key by another program are therefore not seen.
const PreferenceStore::Row& PreferenceStore::Read(std::string_view key) const {
    auto it = rows_.find(std::string(key));
    if (it != rows_.end()) return it->second;
    Row row;
    sqlite3_reset(get_);
    BindText(get_, 1, key);
    if (sqlite3_step(get_) == SQLITE_ROW) {
        row.present = true;
        row.kind = Kind(sqlite3_column_int(get_, 0));
        // Numbers are read before the text, because asking for text may convert the value in
        // place.
        row.i = sqlite3_column_int64(get_, 1);
        row.f = sqlite3_column_double(get_, 1);
        if (const unsigned char* t = sqlite3_column_text(get_, 1))
            row.s.assign(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(get_, 1)));
    }
    // Ends the read, so the statement keeps no lock or old snapshot open.
    sqlite3_reset(get_);
    return rows_.emplace(std::string(key), std::move(row)).first->second;
}

bool PreferenceStore::HasKey(std::string_view key) const { return Read(key).present; }

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    const Row& r = Read(key);
    // The kinds must match: a key stored as a float gives the fallback here, not a rounded number.
    return r.present && r.kind == Kind::Int ? int(r.i) : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    const Row& r = Read(key);
    return r.present && r.kind == Kind::Float ? float(r.f) : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    const Row& r = Read(key);
    return r.present && r.kind == Kind::String ? r.s : std::string(fallback);
}

bool PreferenceStore::Flush(std::string_view what) {
    // A lone statement is its own transaction. Several keys need an explicit one: if storing A
    // failed and B is set next, both are written together or both stay pending.
    const bool batch = pending_.size() > 1;
    auto fail = [&]() {
        // Code and message are taken first, because the reset and rollback below replace the
        // connection's last error.
        int code = CodeOf(db_);
        std::string why = sqlite3_errmsg(db_);
        sqlite3_reset(put_);
        if (batch) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        storage::Fault fault = FaultOf(code);
        // While another program holds the database, later writes try once without waiting.
        if (fault == storage::Fault::Locked && waitForLocks_) {
            // The first locked write may wait 500 ms; later ones fail at once, so repeated writes
            // do not stall the game. A successful flush brings the waiting back.
            waitForLocks_ = false;
            sqlite3_busy_timeout(db_, 0);
        }
        storage::ReportFailure(storage::Writer::Preferences, fault, "cannot store preference " + std::string(what), why);
        return false;
    };
    // IMMEDIATE takes the write lock at the start, so a conflict shows before any row is written.
    if (batch && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    for (const std::string& key : pending_) {
        // The value comes from the cache, so a key set several times while pending is stored once,
        // with its latest value.
        const Row& row = rows_[key];
        sqlite3_reset(put_);
        BindText(put_, 1, key);
        sqlite3_bind_int(put_, 2, int(row.kind));
        switch (row.kind) {
            case Kind::Int: sqlite3_bind_int64(put_, 3, row.i); break;
            case Kind::Float: sqlite3_bind_double(put_, 3, row.f); break;
            case Kind::String: BindText(put_, 3, row.s); break;
        }
        // A single write commits within its step, so the pause comes before it; a batch pauses
        // just before COMMIT.
        if (!batch) storage::PauseInsideWrite();
        if (sqlite3_step(put_) != SQLITE_DONE) return fail();
        sqlite3_reset(put_);
    }
    if (batch) storage::PauseInsideWrite();
    if (batch && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    // Reached only after everything is committed; each failure path leaves the keys pending for
    // the next call.
    pending_.clear();
    if (!waitForLocks_) {
        waitForLocks_ = true;
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    }
    storage::ReportSuccess(storage::Writer::Preferences);
    return true;
}

bool PreferenceStore::Put(std::string_view key, Kind kind, int64_t i, double f, std::string_view s) {
    // The value holds for this run whether or not it reaches the disk now.
    rows_[std::string(key)] = Row{true, kind, i, kind == Kind::Int ? double(i) : f, std::string(s)};
    // Such a store works on a memory copy, so the value can be read back but false tells the
    // caller it will not last.
    if (!durable_) return false;  // reported when the store was opened
    pending_.insert(std::string(key));
    return Flush(key);
}

bool PreferenceStore::SetInt(std::string_view key, int value) { return Put(key, Kind::Int, value, 0, {}); }
bool PreferenceStore::SetFloat(std::string_view key, float value) { return Put(key, Kind::Float, 0, value, {}); }
bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Put(key, Kind::String, 0, 0, value);
}

bool PreferenceStore::Backup() {
    // A memory copy may lack rows that could not be read, so it must not replace a good backup.
    if (path_ == ":memory:" || !durable_) return false;
    const std::string backup = BackupPath(path_);
    const std::string tmp = backup + ".tmp";
    std::error_code ec;
    // A leftover from an interrupted backup would otherwise be opened as an existing database.
    std::filesystem::remove(tmp, ec);
    sqlite3* dst = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The copy is made whole in a file of its own, so it needs no journal of its own.
    if (rc == SQLITE_OK) sqlite3_exec(dst, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    // Copying through the open connection includes commits that are still in the WAL, which a
    // plain copy of the main file would miss.
    if (rc == SQLITE_OK) rc = CopyDatabase(db_, dst);
    std::string why = dst ? sqlite3_errmsg(dst) : sqlite3_errstr(rc);
    // If the error arose on the source side, the destination reports "not an error", so the text
    // of the code is used instead.
    if (rc != SQLITE_OK && why == "not an error") why = sqlite3_errstr(rc);
    if (sqlite3_close(dst) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
    // The contents must be on disk before the rename, or a power cut could leave the backup's name
    // on an incomplete file.
    if (rc == SQLITE_OK && !SyncPath(tmp, false)) {
        rc = errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR;
        why = std::strerror(errno);
    }
    if (rc == SQLITE_OK) storage::PauseInsideWrite();
    // Rename replaces the old backup in one step, so that name refers to either the old copy or
    // the new one.
    if (rc == SQLITE_OK && std::rename(tmp.c_str(), backup.c_str()) != 0) {
        rc = SQLITE_IOERR;
        why = std::strerror(errno);
    }
    if (rc != SQLITE_OK) {
        std::filesystem::remove(tmp, ec);
        storage::ReportFailure(storage::Writer::Preferences, FaultOf(rc), "cannot write " + backup, why);
        return false;
    }
    // Syncing the folder makes the rename itself last through a power cut.
    SyncPath(FolderOf(backup), true);
    return true;
}

}  // namespace engine
