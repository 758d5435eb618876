#include "engine/store/durable_web.h"

#include <emscripten/emscripten.h>

#include <string>

#include "engine/store/storage_status.h"

extern "C" {
// page script: starts a flush of the data folder (IndexedDB), coalescing requests made meanwhile.
void velmora_storage_flush();
int velmora_storage_persistent();
}

namespace engine::storage::web {

void Flush() { velmora_storage_flush(); }
bool Persistent() { return velmora_storage_persistent() != 0; }

}  // namespace engine::storage::web

// Every durable write of the game (a save file, a preference, the database's journal) ends in
// fsync: here that is the moment to send the data folder on to the browser's storage.
extern "C" int fsync(int) {
    engine::storage::web::Flush();
    return 0;
}
extern "C" int fdatasync(int fd) { return fsync(fd); }

// The page script's word on a flush: 0 done, else the browser's reason.
extern "C" EMSCRIPTEN_KEEPALIVE void velmora_storage_flushed(int quota, const char* reason) {
    namespace st = engine::storage;
    if (!reason) {
        st::ReportSuccess(st::Writer::SaveFiles);
        return;
    }
    st::ReportFailure(st::Writer::SaveFiles, quota ? st::Fault::DiskFull : st::Fault::Other,
                      "cannot keep the data folder in the browser's storage", reason);
}
