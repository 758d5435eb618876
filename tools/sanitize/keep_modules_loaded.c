// Linked into sanitizer builds only. SDL unloads the GL driver when the last window closes;
// the driver's own allocations, still held by its globals, then look leaked to LeakSanitizer
// and its frames cannot be named. Keeping every module loaded lets the leak check see them
// as reachable, so a leak it reports is one of ours.
#include <dlfcn.h>

int dlclose(void* handle) {
    (void)handle;
    return 0;
}
