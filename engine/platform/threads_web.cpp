// The page runs without wasm threads (so any static host serves it, with no cross-origin
// isolation headers). A thread the engine starts for background work therefore runs to its
// end at once, on the caller's stack: std::async and std::thread keep their meaning for the
// result (a future is ready when it is read; join returns at once) and nothing ever waits on
// the page's one thread for another.
#include <pthread.h>

#include <cerrno>

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
    static unsigned long next = 1;
    if (!thread || !start) return EINVAL;
    *thread = reinterpret_cast<pthread_t>(next++);
    start(arg);
    return 0;
}

int pthread_join(pthread_t, void** result) {
    if (result) *result = nullptr;
    return 0;
}

}  // extern "C"
