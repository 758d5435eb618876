// Linked into sanitizer builds only. SDL unloads the GL driver when the last window closes;
// the driver's own allocations, still held by its globals, then look leaked to LeakSanitizer
// and its frames cannot be named. Keeping every module loaded lets the leak check see them
// as reachable, so a leak it reports is one of ours.
#include <dlfcn.h>

int dlclose(void* handle) {
    (void)handle;
    return 0;
}

// AddressSanitizer gives every thread it starts a small signal stack of its own. The crash
// handler runs there and symbolising a trace overflows it, so a crash on such a thread would
// leave a report without its trace, which only sanitizer builds do: threads run handlers on
// their own stacks, as in the game's normal build.
const char* __asan_default_options(void) { return "use_sigaltstack=0"; }
