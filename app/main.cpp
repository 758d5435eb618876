// velmora: the game. Windowed by default; --headless runs without window or sound.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "app/gallery.h"
#include "app/options.h"
#include "game/autoplay/arena_autoplay.h"
#include "game/autoplay/autoplay.h"
#include "game/autoplay/report.h"
#include "app/save_tool.h"
#include "app/session_app.h"
#include "engine/platform/screen.h"
#include "app/windowed.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene.h"
#include "engine/store/storage_status.h"
#include "engine/crash/crash_handler.h"
#include "game/scene/boot.h"
#include "game/scene/content_error.h"
#include "game/scene/main_scene.h"
#include "game/services/remote_config_manager.h"

// Prints one line and picks the exit status: stdout and 0 for a run that got through, stderr and 1
// otherwise. The first flag set decides, so an unwritten report is what gets named even if the run
// also stalled.
int ReportAutoplay(const autoplay::Result& r) {
    if (r.unwritten) {
        std::fprintf(stderr, "autoplay: %d won, %d lost, but the report could not be written\n", r.won, r.lost);
        return 1;
    }
    if (r.stalled) {
        std::fprintf(stderr, "autoplay: no level ended within 300 s of game time (%d won, %d lost)\n", r.won, r.lost);
        return 1;
    }
    if (r.stuck) {
        std::fprintf(stderr, "autoplay: stuck, one level lost %d times in a row (%d won, %d lost)\n",
                     autoplay::kReportMaxTries, r.won, r.lost);
        return 1;
    }
    std::printf("autoplay: %d won, %d lost\n", r.won, r.lost);
    return 0;
}

// ParseOptions has refused --autoplay together with --autoplay-arena, and --report without
// --autoplay, so the order of these tests hides no request. `step` is moved into the one call that
// is made.
autoplay::Result PlayBot(const Options& opt, engine::Scene& scene, std::function<void()> step, std::FILE* out) {
    if (opt.autoplayArena > 0) return autoplay::RunArena(scene, opt.autoplayArena, std::move(step), out);
    if (!opt.report.empty()) return autoplay::RunReport(scene, opt.autoplay, std::move(step), out, opt.report, stderr);
    return autoplay::Run(scene, opt.autoplay, std::move(step), out);
}

int ReportBot(const Options& opt, const autoplay::Result& r) {
    if (opt.autoplayArena <= 0) return ReportAutoplay(r);
    if (r.stalled) {
        std::fprintf(stderr, "arena: no match ended within 300 s of game time (%d won, %d lost)\n", r.won, r.lost);
        return 1;
    }
    std::printf("arena: %d won, %d lost\n", r.won, r.lost);
    return 0;
}

// A run whose progress did not all reach the disk fails, saying why.
static int ReportUnsaved() {
    if (!engine::storage::AnyFailure()) return 0;
    std::fprintf(stderr, "velmora: some progress could not be saved: %s\n",
                 engine::storage::Describe(engine::storage::LastFault()));
    // 3 is returned only when nothing else went wrong, so a script can tell a run that played
    // through but lost progress from one that failed.
    return 3;
}

static int RunHeadless(const Options& opt, const std::filesystem::path& dataDir,
                       const replay::Recording* replaying = nullptr) {
    engine::Scene scene(opt.seed);
    auto& screen = engine::Screen::Of(scene);
    screen.width = opt.windowWidth;
    screen.height = opt.windowHeight;
    // The game's clock: a replay's own, else --clock, else a fixed start, never the real time.
    const auto start = replaying ? replay::Clock::time_point(std::chrono::duration_cast<replay::Clock::duration>(
                                       std::chrono::duration<double>(replaying->clock)))
                                 : replay::Clock::time_point(std::chrono::seconds(opt.clockSet ? opt.clock : kHeadlessClock));
    std::unique_ptr<replay::Recorder> recorder;
    // Recording begins before BootGame, so the recorder is given the data folder as the game is
    // about to find it; Attach has to wait for the booted scene.
    if (!opt.record.empty()) {
        recorder = BeginRecording(opt, opt.record, dataDir, start);
        if (!recorder) return 2;
    }
    std::string error;
    auto runtime = BootGame(scene, dataDir, error);
    if (!runtime) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 1;
    }
    runtime->debugTools = opt.debug;
    runtime->clock = replay::SessionClock(scene, start);
    if (recorder) recorder->Attach(scene);
    const float dt = 1.f / 60.f;
    // One frame, shared by the three ways of running below. With a recorder, the scene steps
    // between BeforeStep and AfterStep. replay::Play supplies `d` itself; the bot and the plain
    // loop use 1/60 s.
    auto step = [&](float d) {
        if (recorder) recorder->BeforeStep(scene, d);
        scene.Step(d);
        if (recorder) recorder->AfterStep();
        return true;
    };
    int rc = 0;
    // A replay or the bot decides when to stop. opt.frames counts in the last branch alone, where
    // 600 makes ten seconds of game time, 0 makes no step and -1 runs until the process is ended.
    if (replaying) replay::Play(scene, *replaying, step);
    else if (opt.autoplay > 0 || opt.autoplayArena > 0) rc = ReportBot(opt, PlayBot(opt, scene, [&] { step(dt); }, stdout));
    else
        for (long long i = 0; opt.frames < 0 || i < opt.frames; ++i) step(dt);
    // EndSession runs whatever the bot reported, so a failed run prints its state line too.
    // std::max keeps the worse status: a stuck bot's 1 stays 1 when the session ends well.
    if (recorder || replaying) rc = std::max(rc, EndSession(recorder.get(), replaying, dataDir));
    return rc != 0 ? rc : ReportUnsaved();
}

// Outputs the user asked for that cannot be written are refused before anything runs.
static bool OutputsWritable(const Options& opt, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!opt.report.empty()) {
        const fs::path dir = opt.report;
        // This overload does not throw, and its result is not read: the test that follows decides.
        // The folder stays even if a later check refuses the run.
        fs::create_directories(dir, ec);
        if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), W_OK | X_OK) != 0) {
            // symlink_status looks at the link itself, so a dangling link counts as existing and
            // is reported as not a folder.
            error = "--report needs a folder it can write into; " + opt.report +
                    (fs::exists(fs::symlink_status(dir, ec)) && !fs::is_directory(dir, ec) ? " is not a folder"
                                                                                           : " cannot be written");
            return false;
        }
    }
    for (const std::string* file : {&opt.record, &opt.screenshot}) {
        if (file->empty()) continue;
        const char* flag = file == &opt.record ? "--record" : "--screenshot";
        const fs::path p = *file;
        if (fs::is_directory(p, ec)) {
            error = std::string(flag) + " needs a file; " + *file + " is a folder";
            return false;
        }
        const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
        const bool there = fs::exists(p, ec);
        // An existing file needs its own write permission, a new one a folder that takes new
        // entries. A parent that does not exist passes this check.
        if (there ? ::access(p.c_str(), W_OK) != 0
                  : (fs::exists(parent, ec) && ::access(parent.c_str(), W_OK | X_OK) != 0)) {
            error = std::string(flag) + ": " + *file + " cannot be written (" + std::strerror(errno) + ")";
            return false;
        }
    }
    return true;
}

static int Run(int argc, char** argv) {
    // Tested before ParseOptions, which would refuse the word as an unknown argument. The tool
    // sees its own command as argv[0].
    if (argc >= 2 && std::strcmp(argv[1], "save") == 0) return RunSaveTool(argc - 2, argv + 2);
    Options opt;
    std::string error;
    if (!ParseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "velmora: %s (see velmora --help)\n", error.c_str());
        return 2;
    }
    // Help needs no content, so it is answered before the content search; --version prints the
    // content's digest and has to come after it.
    if (opt.help) {
        std::fputs(HelpText(), stdout);
        return 0;
    }
    const engine::ContentSearch& content = engine::ThisContentSearch();
    if (content.found.empty()) {
        std::fprintf(stderr, "velmora: %s\n", engine::DescribeMissingContent(content).c_str());
        return 1;
    }
    if (opt.version) {
        std::printf("velmora %s\ncontent %s %s\n", VELMORA_VERSION, replay::ContentDigest(content.found).c_str(),
                    content.found.string().c_str());
        return 0;
    }
    if (!OutputsWritable(opt, error)) {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    if (!opt.gallery.empty()) return RunGallery(opt.gallery, opt.seed);
    RemoveStaleReplayFolders();
    auto dataDir = engine::ResolveDataDir(opt.dataDir);
    if (dataDir.empty()) return 1;
    // A handler that cannot be installed is reported but does not stop the game. This has to
    // precede the deliberate crash below, which is there to produce a report.
    if (!engine::crash::Install(dataDir / "crashes", error)) std::fprintf(stderr, "velmora: %s\n", error.c_str());
    if (opt.crashForTest) {
        engine::log::Warn("Crashing on purpose (--crash-for-test)");
        engine::crash::CrashForTest();
    }
    RemoteConfigManager::commandLineUrl = opt.remoteConfig;
    // The same two runners serve a replay: RunReplay passes changed options and a temporary data
    // folder, and the recording's address tells the runner that it is replaying. dataDir is not
    // handed on, so the player's own saves stay out of it.
    if (!opt.replay.empty())
        return RunReplay(opt, [](const Options& o, const std::filesystem::path& data, const replay::Recording& r) {
            return o.headless ? RunHeadless(o, data, &r) : RunWindowed(o, data, &r);
        });
    return opt.headless ? RunHeadless(opt, dataDir) : RunWindowed(opt, dataDir);
}

int main(int argc, char** argv) {
    // Content files built while the main scene loads (the screens, the avatar, the lights) are
    // checked as they are read; a bad one ends start-up with its one line.
    try {
        return Run(argc, argv);
    } catch (const content::ContentError& e) {
        // Flushed first, so that earlier output comes ahead of the error when both streams go to
        // one place.
        std::fflush(stdout);
        std::fprintf(stderr, "velmora: %s\n", e.what());
        return 1;
    }
}
