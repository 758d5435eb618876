#pragma once
// Recorded and replayed sessions, as the headless and the windowed loops use them.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/options.h"
#include "game/replay/session.h"

// Starts recording into `file` before the game opens `dataDir`; null when the file cannot be
// written, with the reason on standard error when --record asked for it (else in the log).
// The crash handler's reports name the recording.
std::unique_ptr<replay::Recorder> BeginRecording(const Options& opt, const std::filesystem::path& file,
                                                 const std::filesystem::path& dataDir, replay::Clock::time_point start);

// Where a windowed session records by default: recordings/ in the data folder, the newest
// three kept.
std::filesystem::path DefaultRecording(const std::filesystem::path& dataDir);

// Ends a session: prints "state: HEX" (the game's state digest), ends the recording with it,
// and for a replay compares it with the recording's. Returns 1 when a replay ends elsewhere or
// its recording has no state to compare with (a session cut short), or when the recording
// --record asked for could not be written.
int EndSession(replay::Recorder* recorder, const replay::Recording* replaying, const std::filesystem::path& dataDir);

// Plays --replay FILE: refuses (exit 1) a recording of another version or other content, puts
// its data folder in a fresh temporary folder (removed however the replay ends), and runs
// `play` there with the recording's seed and window.
int RunReplay(const Options& opt,
              const std::function<int(const Options&, const std::filesystem::path&, const replay::Recording&)>& play);

// Removes the temporary folders of replays whose process is gone (a crash leaves its folder).
void RemoveStaleReplayFolders();
