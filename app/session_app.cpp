/*
 * Holds what recorded and replayed sessions share, with the way of running the game left to the
 * caller. BeginRecording starts a recorder, and EndSession closes it with a digest of the data
 * folder and compares that with a replayed recording. RunReplay unpacks a recording into a
 * temporary folder, hands it to the play callback and removes the folder afterwards, so the
 * player's own data is not used.
 */
#include "app/session_app.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/crash/crash_handler.h"

namespace fs = std::filesystem;

std::unique_ptr<replay::Recorder> BeginRecording(const Options& opt, const fs::path& file, const fs::path& dataDir,
                                                 replay::Clock::time_point start) {
    std::string error;
    auto r = replay::Recorder::Start(file, opt.seed, opt.windowWidth, opt.windowHeight, dataDir, start, error);
    // A failed start is logged and gives null, so the session goes on unrecorded; callers have to
    // test the pointer.
    if (!r) {
        engine::log::Error("Not recording this session: {}", error);
        return nullptr;
    }
    engine::log::Debug("Recording this session to {}", file.string());
    engine::crash::SetSessionNote("recording: " + file.string());
    return r;
}

fs::path DefaultRecording(const fs::path& dataDir) {
    fs::path dir = dataDir / "recordings";
    // Pruned before the new name is made, so the file about to be written is not among those
    // counted.
    replay::KeepNewest(dir, 2);  // with the one begun now, three
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // UTC keeps the names in time order across changes of the local clock.
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // The process id keeps apart two sessions begun within the same second.
    return dir / ("session-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".rec");
}

int EndSession(replay::Recorder* recorder, const replay::Recording* replaying, const fs::path& dataDir) {
    // Taken once, so the recording, the printed line and the comparison all use the same digest.
    // Either pointer may be null.
    std::string state = replay::StateDigest(dataDir);
    if (recorder) recorder->Finish(state);
    std::printf("state: %s\n", state.c_str());
    std::fflush(stdout);
    // A recording without a final state has nothing to compare with and passes.
    if (replaying && !replaying->state.empty() && replaying->state != state) {
        std::fprintf(stderr, "velmora: the replay ends in another state than its recording (%s)\n", replaying->state.c_str());
        return 1;
    }
    return 0;
}

int RunReplay(const Options& opt,
              const std::function<int(const Options&, const fs::path&, const replay::Recording&)>& play) {
    replay::Recording r;
    std::string error;
    if (!replay::Load(opt.replay, r, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    // Checked before anything is unpacked: another version or other content could play the same
    // input differently.
    std::string why = replay::Mismatch(r, VELMORA_VERSION, replay::ContentDigest(engine::ContentDir()));
    if (!why.empty()) {
        std::fprintf(stderr, "velmora: cannot replay %s: %s\n", opt.replay.c_str(), why.c_str());
        return 1;
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velmora-replay-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "velmora: cannot make a folder for the replay's data\n");
        return 1;
    }
    fs::path data = tmpl;
    // Stays 1 when the data folder cannot be written, since play is then not called.
    int rc = 1;
    if (!replay::WriteDataFolder(r, data, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
    } else {
        // Seed and window size come from the recording and override the command line; the other
        // options, such as headless, are kept.
        Options o = opt;
        o.seed = r.seed;
        o.windowWidth = r.windowWidth;
        o.windowHeight = r.windowHeight;
        rc = play(o, data, r);
    }
    std::error_code ec;
    // The error code form does not throw, and its outcome is ignored so that a failed clean-up
    // does not hide the result of the replay.
    fs::remove_all(data, ec);
    return rc;
}
