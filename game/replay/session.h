#pragma once
// Recording and replaying a session: what a session needs to be played again (the version, the
// seed, the window, a digest of the content, the data folder as it was, the clock it started
// at), then every input event with its frame and each frame's time step, and at the end a
// digest of the game's state. A replay rebuilds the data folder, reads no live input, posts the
// recorded events at their frames and ends with the same digest.
//
// The file is text, one record a line. Pointer positions are in reference units (the width as
// 720, the height as 1280) written with 17 digits, which give back the same pixel exactly.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/input.h"

namespace replay {

using Clock = std::chrono::system_clock;

// A digest of every file of the content folder, names and bytes (hex).
std::string ContentDigest(const std::filesystem::path& dir);

// A digest of the game's state (hex): the save files and preferences in `dataDir`, the level,
// and the monsters on the field with their positions rounded to millimetres.
std::string StateDigest(const std::filesystem::path& dataDir);

// The game's clock for a session that began at `start`: start plus the game's unscaled time.
std::function<Clock::time_point()> SessionClock(engine::Scene& scene, Clock::time_point start);

class Recorder {
public:
    // Writes the head of a recording to `file`: taken before the game opens `dataDir`.
    static std::unique_ptr<Recorder> Start(const std::filesystem::path& file, uint64_t seed, int windowWidth,
                                           int windowHeight, const std::filesystem::path& dataDir, Clock::time_point clock,
                                           std::string& error);
    ~Recorder();
    // Hooks the scene's event system: every routed event is written with its frame.
    void Attach(engine::Scene& scene);
    // Before each frame: the screen's size when it changed and the frame's time step.
    void BeforeStep(engine::Scene& scene, float dt);
    // After each frame: what the frame wrote reaches the file, so a crash keeps it.
    void AfterStep();
    // Ends the recording with the game's state digest and lets go of the scene. A recorder
    // that is not finished must go before its scene. False when the recording could not be
    // written whole.
    bool Finish(const std::string& state);
    const std::filesystem::path& path() const { return path_; }
    // Whether every write so far reached the file; once one fails the recording stops, the
    // file (when it is a plain file) is removed, and `error` says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The player asked for this recording (--record): one that fails fails the run.
    bool required = false;

private:
    Recorder(std::FILE* f, std::filesystem::path path) : f_(f), path_(std::move(path)) {}
    void Fail(int err);
    std::FILE* f_;
    std::filesystem::path path_;
    std::string error_;
    uint64_t frame_ = 0;
    bool unflushed_ = false;
    float dt_ = -1.f;
    int width_ = -1, height_ = -1;
    float dpi_ = -1.f;
    engine::Scene* scene_ = nullptr;
};

// What a recording can hold; a file beyond these is refused before anything is allocated for
// it. (A day of play at 60 frames a second is about 5 million frames.)
struct RecordingLimits {
    static constexpr uint64_t kMaxBytes = 512ull << 20;      // the whole file
    static constexpr size_t kMaxLineBytes = 80u << 20;       // one line (a data file's bytes in hex)
    static constexpr uint64_t kMaxFrames = 1ull << 26;       // frames of a session
    static constexpr size_t kMaxEvents = 1u << 23;           // input events of a session
    static constexpr size_t kMaxFiles = 64;                  // files of the data folder
    static constexpr float kMaxStep = 1.f;                   // one frame's time step, seconds
    static constexpr int kMinWindow = 64, kMaxWindow = 8192;  // the window, as --window takes it
    static constexpr int kMaxScreen = 32768;                 // the screen in pixels
    static constexpr double kMaxPosition = 1e7;              // a pointer, in reference units
};

struct Recording {
    std::string version, content;
    uint64_t seed = 1;
    int windowWidth = 0, windowHeight = 0;
    double clock = 0;  // seconds since the Unix epoch at the session's start
    std::vector<std::pair<std::string, std::string>> files;  // the data folder: name, bytes
    // The frames that carry something (a new time step, a new screen, input), in order; the
    // others keep the time step of the frame before.
    struct Frame {
        uint64_t index = 0;
        float dt = -1.f;            // below 0: unchanged
        int width = 0, height = 0;  // 0: unchanged
        float dpi = 1.f;
        struct Event {
            engine::InputEvent e;
            double x = 0, y = 0;  // a pointer's position in reference units
        };
        std::vector<Event> events;
    };
    std::vector<Frame> frames;
    uint64_t frameCount = 0;  // frames played: the recorded end, else up to the last one written
    std::string state;        // empty when the recording stops without its end
};

// Reads a recording; false with a reason that names the line at fault.
bool Load(const std::filesystem::path& file, Recording& out, std::string& error);
// The same from the text of a recording; `name` names it in the reason.
bool Parse(std::istream& in, const std::string& name, Recording& out, std::string& error);

// Why a recording cannot be played by this game (another version or other content); empty
// when it can.
std::string Mismatch(const Recording& r, const std::string& version, const std::string& contentDigest);

// Writes the recording's data folder into `dataDir` (which should be empty).
bool WriteDataFolder(const Recording& r, const std::filesystem::path& dataDir, std::string& error);

// Plays the recorded frames: before each, sets the screen and posts that frame's events; then
// `step(dt)`. Stops early when `step` returns false.
void Play(engine::Scene& scene, const Recording& r, const std::function<bool(float)>& step);

// The last `keep` recordings in `dir` stay; older ones go.
void KeepNewest(const std::filesystem::path& dir, size_t keep);

}  // namespace replay
