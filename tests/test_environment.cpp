// Linked into every test program: scratch files go under the build folder, so two checkouts
// testing on one machine never share a path, and the platform runs without a display or a
// sound device unless the caller chose otherwise.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("TEST_TMPDIR", VELMORA_TEST_TMPDIR "/", 0);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} const environment;
}  // namespace
