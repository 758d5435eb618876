/*
 * Does the work around a played session: starting a recording, ending with a digest of the state
 * reached, and replaying a recording in a throwaway copy of its data folder. RunReplay loads and
 * checks the recording, unpacks its data and hands over to a callback that runs the game;
 * EndSession compares the final state with the recorded one. The process id in a replay folder's
 * name lets RemoveStaleReplayFolders clear up after a replay that was killed.
 */
#include "app/session_app.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/crash/crash_handler.h"

namespace fs = std::filesystem;

std::unique_ptr<replay::Recorder> BeginRecording(const Options& opt, const fs::path& file, const fs::path& dataDir,
                                                 replay::Clock::time_point start) {
    std::string error;
    auto r = replay::Recorder::Start(file, opt.seed, opt.windowWidth, opt.windowHeight, dataDir, start, error);
    // A recording the user named has to succeed: a failure goes to stderr, and `required` later
    // makes EndSession fail. One begun unasked is just logged when it cannot start.
    const bool asked = !opt.record.empty() && file == fs::path(opt.record);
    if (!r) {
        if (asked) std::fprintf(stderr, "velmora: %s\n", error.c_str());
        else engine::log::Error("Not recording this session: {}", error);
        return nullptr;
    }
    r->required = asked;
    engine::log::Debug("Recording this session to {}", file.string());
    engine::crash::SetSessionNote("recording: " + file.string());
    return r;
}

fs::path DefaultRecording(const fs::path& dataDir) {
    fs::path dir = dataDir / "recordings";
    replay::KeepNewest(dir, 2);  // with the one begun now, three
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    // UTC time plus process id, as in session-20260714-073000-4242.rec, so two games started in
    // the same second do not share a file.
    return dir / ("session-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".rec");
}

int EndSession(replay::Recorder* recorder, const replay::Recording* replaying, const fs::path& dataDir) {
    std::string state = replay::StateDigest(dataDir);
    // Without a recorder this is true, so `recorder` is not null wherever `recorded` is false.
    const bool recorded = !recorder || recorder->Finish(state);
    std::printf("state: %s\n", state.c_str());
    std::fflush(stdout);
    if (!recorded && recorder->required) {
        std::fprintf(stderr, "velmora: %s\n", recorder->error().c_str());
        return 1;
    }
    if (replaying && replaying->state.empty()) {
        // A session killed or cut short: it plays as far as it went, but proves nothing.
        std::fprintf(stderr,
                     "velmora: the recording stops without its final state (the session was cut short); there was "
                     "nothing to compare\n");
        return 1;
    }
    if (replaying && replaying->state != state) {
        std::fprintf(stderr, "velmora: the replay ends in another state than its recording (%s)\n", replaying->state.c_str());
        return 1;
    }
    return 0;
}

namespace {

constexpr const char* kReplayPrefix = "velmora-replay-";

// The process id in a replay folder's name "velmora-replay-PID-XXXXXX"; 0 when it has none.
pid_t OwnerOf(const std::string& name) {
    if (!name.starts_with(kReplayPrefix)) return 0;
    const char* p = name.c_str() + std::strlen(kReplayPrefix);
    char* end = nullptr;
    long pid = std::strtol(p, &end, 10);
    // velmora-replay-4242-aB3xYz gives 4242. A name without a number or without the dash after it
    // gives 0, and so does a pid below 1, which kill would take for a process group.
    return end != p && *end == '-' && pid > 0 ? pid_t(pid) : 0;
}

// Removes a replay's folder however the replay ends (a return or an exception).
struct ReplayFolder {
    fs::path path;
    ~ReplayFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

void RemoveStaleReplayFolders() {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return;
    for (auto it = fs::directory_iterator(tmp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = OwnerOf(name);
        struct stat st {};
        // Only our own folders (never a link), and only those whose replay is no longer running.
        if (owner == 0 || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Signal 0 sends nothing and just asks whether the process exists. ESRCH means it is gone;
        // EPERM means it runs under another user. A reused pid keeps the folder until a later
        // start.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        // Kept apart from `ec`, which ends the loop: one folder that cannot be removed does not
        // stop the search.
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        if (!rm) engine::log::Info("Removed the folder of a replay that did not end: {}", it->path().string());
    }
}

int RunReplay(const Options& opt,
              const std::function<int(const Options&, const fs::path&, const replay::Recording&)>& play) {
    replay::Recording r;
    std::string error;
    if (!replay::Load(opt.replay, r, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    std::string why = replay::Mismatch(r, VELMORA_VERSION, replay::ContentDigest(engine::ContentDir()));
    if (!why.empty()) {
        std::fprintf(stderr, "velmora: cannot replay %s: %s\n", opt.replay.c_str(), why.c_str());
        return 1;
    }
    // Named by its owner, so a folder left by a crash is known for one at the next start.
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / (kReplayPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (ec || !mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "velmora: cannot make a folder for the replay's data in %s\n",
                     fs::path(tmpl).parent_path().c_str());
        return 1;
    }
    // Owns the folder from here on, so the early return below removes it too, and it outlives
    // `play`, which works in it.
    ReplayFolder data{tmpl};
    if (!replay::WriteDataFolder(r, data.path, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    // The recorded seed and window size replace those of the command line.
    Options o = opt;
    o.seed = r.seed;
    o.windowWidth = r.windowWidth;
    o.windowHeight = r.windowHeight;
    return play(o, data.path, r);
}
