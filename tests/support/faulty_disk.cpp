/*
 * Files that SQLite opens through the registered VFS get a File header in front of the real VFS's
 * own file object, and the header's method table forwards calls to that object. Writes, truncates,
 * syncs and growth of the shared-memory index first ask the FaultyDisk in gDisk for an error code
 * and return early when there is one. The wrapping VFS, the real one and gDisk are globals, so the
 * code supports one FaultyDisk at a time.
 */
#include "tests/support/faulty_disk.h"

#include <sqlite3.h>

#include <cstring>

namespace testing_support {
namespace {

FaultyDisk* gDisk = nullptr;
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

// SQLite allocates szOsFile bytes and passes them as a sqlite3_file*, so base must stay the first
// member for F() to cast back. The real file object starts right after this struct, at this + 1.
struct File {
    sqlite3_file base;
    sqlite3_io_methods methods;
    const char* path;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
// With no disk alive the answer is 0, so a file still open after the FaultyDisk is gone just
// passes through.
int Fault(sqlite3_file* f) { return gDisk ? gDisk->FaultFor(F(f)->path) : 0; }

int Close(sqlite3_file* f) { return F(f)->Real()->pMethods->xClose(F(f)->Real()); }
int ReadF(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return F(f)->Real()->pMethods->xRead(F(f)->Real(), b, n, o); }
int WriteF(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (int c = Fault(f)) return c;
    return F(f)->Real()->pMethods->xWrite(F(f)->Real(), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) {
    if (int c = Fault(f)) return c;
    return F(f)->Real()->pMethods->xTruncate(F(f)->Real(), s);
}
int Sync(sqlite3_file* f, int fl) {
    // A full disk keeps its code, while other faults turn into the sync error: after
    // Fail(SQLITE_IOERR_WRITE), a write returns SQLITE_IOERR_WRITE but a sync returns
    // SQLITE_IOERR_FSYNC.
    if (int c = Fault(f)) return c == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
    return F(f)->Real()->pMethods->xSync(F(f)->Real(), fl);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return F(f)->Real()->pMethods->xFileSize(F(f)->Real(), s); }
int Lock(sqlite3_file* f, int l) { return F(f)->Real()->pMethods->xLock(F(f)->Real(), l); }
int Unlock(sqlite3_file* f, int l) { return F(f)->Real()->pMethods->xUnlock(F(f)->Real(), l); }
int CheckLock(sqlite3_file* f, int* r) { return F(f)->Real()->pMethods->xCheckReservedLock(F(f)->Real(), r); }
int Control(sqlite3_file* f, int op, void* a) { return F(f)->Real()->pMethods->xFileControl(F(f)->Real(), op, a); }
int SectorSize(sqlite3_file* f) { return F(f)->Real()->pMethods->xSectorSize(F(f)->Real()); }
int DeviceChars(sqlite3_file* f) { return F(f)->Real()->pMethods->xDeviceCharacteristics(F(f)->Real()); }
int ShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    if (ext && Fault(f)) return SQLITE_IOERR_SHMSIZE;  // the index cannot grow either
    return F(f)->Real()->pMethods->xShmMap(F(f)->Real(), i, sz, ext, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int fl) { return F(f)->Real()->pMethods->xShmLock(F(f)->Real(), o, n, fl); }
void ShmBarrier(sqlite3_file* f) { F(f)->Real()->pMethods->xShmBarrier(F(f)->Real()); }
int ShmUnmap(sqlite3_file* f, int d) { return F(f)->Real()->pMethods->xShmUnmap(F(f)->Real(), d); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return F(f)->Real()->pMethods->xFetch(F(f)->Real(), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return F(f)->Real()->pMethods->xUnfetch(F(f)->Real(), o, p); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = F(file);
    // SQLite calls xClose only when pMethods is set, so it stays null until the real open has
    // succeeded.
    std::memset(&f->base, 0, sizeof f->base);
    // Keeping the bare pointer works because SQLite holds the name unchanged until xClose; it is
    // null for temporary files.
    f->path = name;
    int rc = gReal->xOpen(gReal, name, f->Real(), flags, outFlags);
    if (rc != SQLITE_OK || !f->Real()->pMethods) return rc;
    const sqlite3_io_methods* real = f->Real()->pMethods;
    // The version is capped at 3 because this table ends at xUnfetch. Optional methods the real
    // file lacks stay null, so SQLite sees them as absent.
    f->methods = sqlite3_io_methods{std::min(real->iVersion, 3), Close, ReadF, WriteF, Truncate, Sync, FileSize,
                                    Lock, Unlock, CheckLock, Control, SectorSize, DeviceChars,
                                    real->xShmMap ? ShmMap : nullptr, real->xShmLock ? ShmLock : nullptr,
                                    real->xShmBarrier ? ShmBarrier : nullptr, real->xShmUnmap ? ShmUnmap : nullptr,
                                    real->xFetch ? Fetch : nullptr, real->xUnfetch ? Unfetch : nullptr};
    f->base.pMethods = &f->methods;
    return SQLITE_OK;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    sqlite3_initialize();
    // Looked up once: while a FaultyDisk lives, the default is gVfs itself, and wrapping that
    // would make Open call itself.
    if (!gReal) gReal = sqlite3_vfs_find(nullptr);
    gVfs = *gReal;
    gVfs.zName = "velmora-faulty";
    // Leaves room for both the File header and the real object behind it.
    gVfs.szOsFile = int(sizeof(File)) + gReal->szOsFile;
    gVfs.xOpen = Open;
    gDisk = this;
    sqlite3_vfs_register(&gVfs, 1);
}

FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&gVfs);
    // Registering a known VFS again is allowed and makes it the default once more.
    sqlite3_vfs_register(gReal, 1);
    gDisk = nullptr;
}

int FaultyDisk::FaultFor(const char* path) const {
    if (!code_) return 0;
    if (part_.empty()) return code_;
    // A substring match, so "a.sqlite" also covers "/tmp/a.sqlite-wal". A nameless file matches
    // only when the part is empty.
    return path && std::strstr(path, part_.c_str()) ? code_ : 0;
}

}  // namespace testing_support
