#include "engine/store/preference_store.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

PreferenceStore* gInstance = nullptr;

// Binds text without ever passing a null pointer (an empty view may have one).
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
    sqlite3_bind_text(st, index, text.data() ? text.data() : "", int(text.size()), SQLITE_TRANSIENT);
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value NOT NULL"
    ") WITHOUT ROWID";

// Opens the file and proves it is a healthy database with our table. `damaged` tells a
// broken file (worth keeping aside) from other failures such as missing permissions.
sqlite3* OpenChecked(const std::string& path, std::string& why, bool& damaged) {
    sqlite3* db = nullptr;
    damaged = false;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const char* what) {
        int code = db ? sqlite3_errcode(db) & 0xFF : rc & 0xFF;
        damaged = damaged || code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        why = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        if (db) sqlite3_close(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail("open");
    sqlite3_busy_timeout(db, 2000);
    // WAL with full sync: a committed write is on disk when the statement returns.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("journal");
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("sync");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return fail("check");
    bool healthy = sqlite3_step(st) == SQLITE_ROW &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    if (!healthy) {
        damaged = true;
        return fail("integrity check");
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
    for (int i = 1; std::filesystem::exists(candidate); ++i) candidate = base + "-" + std::to_string(i);
    return candidate;
}

}  // namespace

PreferenceStore* PreferenceStore::Instance() { return gInstance; }
void PreferenceStore::SetInstance(PreferenceStore* store) { gInstance = store; }

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& path) {
    std::string why;
    bool memory = path == ":memory:";
    if (!memory) {
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    }
    bool damaged = false;
    sqlite3* db = OpenChecked(path, why, damaged);
    if (!db && !memory && damaged) {
        std::string aside = AsideName(path);
        std::error_code ec;
        std::filesystem::rename(path, aside, ec);
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ignored;
            if (std::filesystem::exists(path + suffix)) std::filesystem::rename(path + suffix, aside + suffix, ignored);
        }
        log::Error("Preference database {} is unreadable ({}); kept as {} and started afresh", path, why, aside);
        db = OpenChecked(path, why, damaged);
    }
    if (!db) {
        log::Error("Cannot open preference database {}: {}", path, why);
        return nullptr;
    }
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(db, path));
    if (!store->Prepare()) return nullptr;
    return store;
}

PreferenceStore::PreferenceStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

PreferenceStore::~PreferenceStore() {
    if (gInstance == this) gInstance = nullptr;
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

const PreferenceStore::Row& PreferenceStore::Read(std::string_view key) const {
    auto it = rows_.find(std::string(key));
    if (it != rows_.end()) return it->second;
    Row row;
    sqlite3_reset(get_);
    BindText(get_, 1, key);
    if (sqlite3_step(get_) == SQLITE_ROW) {
        row.present = true;
        row.kind = Kind(sqlite3_column_int(get_, 0));
        row.i = sqlite3_column_int64(get_, 1);
        row.f = sqlite3_column_double(get_, 1);
        if (const unsigned char* t = sqlite3_column_text(get_, 1))
            row.s.assign(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(get_, 1)));
    }
    sqlite3_reset(get_);
    return rows_.emplace(std::string(key), std::move(row)).first->second;
}

bool PreferenceStore::HasKey(std::string_view key) const { return Read(key).present; }

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    const Row& r = Read(key);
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

bool PreferenceStore::Put(std::string_view key, Kind kind, int64_t i, double f, std::string_view s) {
    sqlite3_reset(put_);
    BindText(put_, 1, key);
    sqlite3_bind_int(put_, 2, int(kind));
    switch (kind) {
        case Kind::Int: sqlite3_bind_int64(put_, 3, i); break;
        case Kind::Float: sqlite3_bind_double(put_, 3, f); break;
        case Kind::String: BindText(put_, 3, s); break;
    }
    int rc = sqlite3_step(put_);
    sqlite3_reset(put_);
    if (rc != SQLITE_DONE) {
        log::Error("Cannot store preference {}: {}", key, sqlite3_errmsg(db_));
        rows_.erase(std::string(key));  // read it back from the database next time
        return false;
    }
    Row& row = rows_[std::string(key)];
    row = Row{true, kind, i, kind == Kind::Int ? double(i) : f, std::string(s)};
    return true;
}

bool PreferenceStore::SetInt(std::string_view key, int value) { return Put(key, Kind::Int, value, 0, {}); }
bool PreferenceStore::SetFloat(std::string_view key, float value) { return Put(key, Kind::Float, 0, value, {}); }
bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return Put(key, Kind::String, 0, 0, value);
}

}  // namespace engine
