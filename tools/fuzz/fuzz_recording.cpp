// libFuzzer target for the recording reader: any text is read or refused without crashing or
// allocating beyond what a recording holds, and what it accepts keeps the reader's promises
// (frames in order and within the count, steps, windows and screens within range).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "game/replay/session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using L = replay::RecordingLimits;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    replay::Recording r;
    std::string error;
    if (!replay::Parse(in, "fuzz", r, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (r.windowWidth < L::kMinWindow || r.windowHeight < L::kMinWindow || r.windowWidth > L::kMaxWindow ||
        r.windowHeight > L::kMaxWindow || r.files.size() > L::kMaxFiles || r.frameCount > L::kMaxFrames ||
        !std::isfinite(r.clock))
        std::abort();
    size_t events = 0;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const auto& f = r.frames[i];
        if (f.index >= r.frameCount || (i > 0 && f.index <= r.frames[i - 1].index)) std::abort();
        if (f.dt > L::kMaxStep || !(f.dt >= 0.f || f.dt == -1.f)) std::abort();
        if (f.width < 0 || f.width > L::kMaxScreen || f.height < 0 || f.height > L::kMaxScreen) std::abort();
        for (const auto& e : f.events)
            if (!std::isfinite(e.x) || !std::isfinite(e.y)) std::abort();
        events += f.events.size();
    }
    if (events > L::kMaxEvents) std::abort();
    return 0;
}
