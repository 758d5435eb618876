/*
 * Records a play session as a text file and plays it back step by step. A recorder opens the file
 * with the session's head and starting data files, then hooks the input events and writes a line
 * whenever something happens or a step's settings change. Parse turns such text into frames under
 * strict limits, WriteDataFolder lays the starting files down again, and Play posts the events
 * before each step. The digests let two runs be compared, by their content and by the state they
 * end in. Recorder and parser share one line format, so a change to either side needs the other
 * changed too.
 */
#include "game/replay/session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/platform/screen.h"
#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"

namespace fs = std::filesystem;

namespace replay {
namespace {

// Pointer positions are stored as if the screen were 720 by 1280, so a recording can be played on
// a screen of another size.
constexpr double kRefWidth = 720.0, kRefHeight = 1280.0;
// The first line of a recording must equal this text exactly, or Parse refuses the input.
constexpr const char* kMagic = "velmora-recording 1";

// FNV-1a, 64 bits: small, stable across machines, enough to tell states apart.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    // Continues from the current hash, so the order of the calls matters. The multiplication wraps
    // at 64 bits, which is defined for unsigned numbers.
    void Add(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // The length goes in before the bytes, so that "ab" then "c" does not hash the same bytes as
    // "a" then "bc".
    void Add(const std::string& s) {
        uint64_t n = s.size();
        Add(&n, sizeof n);
        Add(s.data(), s.size());
    }
    std::string Hex() const {
        // Sixteen digits and the closing zero. The zero-padded lowercase form is also what Parse
        // accepts for the state line.
        char buf[17];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

// Gives an empty string when the file cannot be opened, so a caller that must tell missing from
// empty has to check first, as StateDigest does.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The loop variable is unsigned so that bytes above 127 give an index from 0 to 15 and not a
    // negative one.
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// The reverse of Hex: "4a" becomes the byte 4 * 16 + 10 = 74. Only lowercase digits and an even
// length pass, and empty text gives an empty result. After a failure `out` may hold the bytes
// decoded so far.
bool Unhex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    out.clear();
    auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    for (size_t i = 0; i < hex.size(); i += 2) {
        int a = v(hex[i]), b = v(hex[i + 1]);
        if (a < 0 || b < 0) return false;
        out.push_back(char(a * 16 + b));
    }
    return true;
}

// The files of a data folder that make up the player's progress (not the lock, the logs, the
// crash reports, the recordings or files kept aside).
bool IsProgressFile(const fs::directory_entry& e) {
    if (!e.is_regular_file()) return false;
    std::string n = e.path().filename().string();
    if (n == "velmora.lock" || n == "analytics.jsonl" || n.ends_with(".tmp") || n.ends_with("-shm")) return false;
    return n.find(".damaged-") == std::string::npos && n.find(".unreadable-") == std::string::npos;
}

long long Millimetres(float v) { return std::llround(double(v) * 1000.0); }

}  // namespace

std::string ContentDigest(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms end the walk on an error instead of throwing.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // Directory order is unspecified, so without the sort the same folder could give different
    // digests.
    std::sort(files.begin(), files.end());
    Fnv f;
    for (const fs::path& p : files) {
        // The path goes in relative to `dir` and with forward slashes, so the place of the folder
        // does not count, but renaming a file inside it does.
        f.Add(fs::relative(p, dir).generic_string());
        f.Add(ReadFile(p));
    }
    return f.Hex();
}

// Hashes the listed save files, the preferences and the monsters on the field. The last two are
// left out when their object does not exist, so digests compare only when taken at the same point
// of a session.
std::string StateDigest(const fs::path& dataDir) {
    Fnv f;
    for (const char* name : {"saveMonsterView.velmora", "saveMonsterCollection.velmora", "saveGloves.velmora",
                             "saveCollectionReward.velmora", "saveArenaTop100Rank.velmora"}) {
        f.Add(std::string(name));
        std::error_code ec;
        // A missing file counts as "-", which keeps it apart from an empty one.
        f.Add(fs::exists(dataDir / name, ec) ? ReadFile(dataDir / name) : std::string("-"));
    }
    if (auto* prefs = engine::PreferenceStore::Instance())
        for (auto& [k, v] : prefs->Dump()) {
            f.Add(k);
            f.Add(v);
        }
    if (auto* gc = GameController::ins) {
        std::ostringstream s;
        s << "level " << gc->LevelNumber();
        // Writes one monster as side, ID and position. On level 3, an enemy with ID 12 at (1.5, 0,
        // -0.25) gives "level 3 w12@1500,0,-250"; a monster without info gets ID -1. The order of
        // the lists is part of the result.
        auto at = [&](const char* side, MonsterInfo* info, engine::Node* n) {
            engine::Vec3 p = n->position();
            s << ' ' << side << (info ? info->ID : -1) << '@' << Millimetres(p.x) << ',' << Millimetres(p.y) << ','
              << Millimetres(p.z);
        };
        for (EnemyMonster* e : gc->listEnemyMonster) at("w", e->info, e->node());
        for (PlayerMonster* m : gc->listPlayerMonster) at("p", m->info, m->node());
        f.Add(s.str());
    }
    return f.Hex();
}

std::function<Clock::time_point()> SessionClock(engine::Scene& scene, Clock::time_point start) {
    // The scene is held by reference and must outlive the returned function, while `start` is
    // copied. Each call reads the scene's time anew: at 2.5 unscaled seconds it gives `start` plus
    // 2.5 s.
    return [&scene, start] {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(scene.time.unscaledTime));
    };
}

// ---- recording ----------------------------------------------------------------------------

std::unique_ptr<Recorder> Recorder::Start(const fs::path& file, uint64_t seed, int windowWidth, int windowHeight,
                                          const fs::path& dataDir, Clock::time_point clock, std::string& error) {
    std::error_code ec;
    // A failure here is not checked, because opening the file then fails as well and reports it.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) {
        error = "cannot write the recording " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Parse wants version, seed, window, content and clock before the start line. The clock is
    // written as seconds since the epoch with six decimals.
    std::fprintf(f, "%s\nversion %s\nseed %llu\nwindow %d %d\ncontent %s\nclock %.6f\n", kMagic, VELMORA_VERSION,
                 static_cast<unsigned long long>(seed), windowWidth, windowHeight,
                 ContentDigest(engine::ContentDir()).c_str(),
                 std::chrono::duration<double>(clock.time_since_epoch()).count());
    std::vector<fs::path> files;
    for (auto it = fs::directory_iterator(dataDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (IsProgressFile(*it)) files.push_back(it->path());
    // Sorted so that the same data folder gives the same file lines in the same order.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files)
        std::fprintf(f, "file %s %s\n", p.filename().c_str(), Hex(ReadFile(p)).c_str());
    std::fprintf(f, "start\n");
    // Flushing now brings out a full disk before the session runs, not in the middle of it.
    if (std::fflush(f) != 0 || std::ferror(f)) {
        // Kept before fclose and the removal can change errno. A stream error noticed late may
        // leave it at 0, and then EIO stands in.
        const int err = errno;
        std::fclose(f);
        std::error_code rm;
        // symlink_status does not follow links, so a link or a device given as the output path is
        // left in place.
        if (fs::is_regular_file(fs::symlink_status(file, rm))) fs::remove(file, rm);
        error = "cannot write the recording " + file.string() + ": " + std::strerror(err ? err : EIO);
        return nullptr;
    }
    // The recorder now owns the FILE and closes it in Finish, Fail or its destructor.
    return std::unique_ptr<Recorder>(new Recorder(f, file));
}

void Recorder::Fail(int err) {
    // Only the first failure is reported. Once f_ is null, the input hook and BeforeStep do
    // nothing and AfterStep only counts on.
    if (!f_) return;
    std::fclose(f_);
    f_ = nullptr;
    error_ = "cannot write the recording " + path_.string() + ": " + std::strerror(err ? err : EIO);
    // A recording cut by a failed write is no recording of the session: it does not stay.
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path_, ec))) fs::remove(path_, ec);
    engine::log::Error("Recording stopped: {}", error_);
}

Recorder::~Recorder() {
    // The hook captures `this` and must not outlive the recorder. The scene has to be alive here
    // unless Finish has already let go of it.
    if (scene_) engine::ui::EventSystem::Of(*scene_).onRouted = nullptr;
    if (f_) std::fclose(f_);
}

void Recorder::Attach(engine::Scene& scene) {
    // Only the pointer is kept, so the scene must last until Finish or the destructor. The
    // assignment replaces an earlier onRouted handler.
    scene_ = &scene;
    engine::ui::EventSystem::Of(scene).onRouted = [this](const engine::InputEvent& e) {
        if (!f_) return;
        using T = engine::InputEvent::Type;
        const unsigned long long fr = frame_;
        // Scales a pixel position to the reference size: x = 540 on a 1080 wide screen gives 540 *
        // 720 / 1080 = 360. The size is the one BeforeStep last saw, and the floor of 1 avoids a
        // division by zero before it is known.
        auto ref = [&](char axis, float v) {
            return axis == 'x' ? double(v) * kRefWidth / double(std::max(1, width_))
                               : double(v) * kRefHeight / double(std::max(1, height_));
        };
        unflushed_ = true;
        switch (e.type) {
            case T::PointerDown:
            case T::PointerUp:
            case T::PointerMove:
                // Seventeen digits bring a double back exactly; the nine used elsewhere do the
                // same for a float.
                std::fprintf(f_, "f %llu %s %d %.17g %.17g\n", fr,
                             e.type == T::PointerDown ? "down" : e.type == T::PointerUp ? "up" : "move", e.pointerId,
                             ref('x', e.position.x), ref('y', e.position.y));
                break;
            case T::Wheel:
                std::fprintf(f_, "f %llu wheel %.17g %.17g %.9g %.9g\n", fr, ref('x', e.position.x), ref('y', e.position.y),
                             double(e.wheel.x), double(e.wheel.y));
                break;
            case T::Key: std::fprintf(f_, "f %llu key %d\n", fr, int(e.key)); break;
            // Hex keeps typed text a single word, whatever spaces or line breaks it holds.
            case T::Text: std::fprintf(f_, "f %llu text %s\n", fr, Hex(e.text).c_str()); break;
            case T::Composition: std::fprintf(f_, "f %llu compose %d %s\n", fr, e.cursor, Hex(e.text).c_str()); break;
        }
    };
}

// Must run before the step's events are routed, since they are scaled by the size stored here.
// Size and time step are written only when they change, and Play carries the last ones forward.
void Recorder::BeforeStep(engine::Scene& scene, float dt) {
    if (!f_) return;
    auto& screen = engine::Screen::Of(scene);
    if (screen.width != width_ || screen.height != height_ || screen.dpiScale != dpi_) {
        width_ = screen.width;
        height_ = screen.height;
        dpi_ = screen.dpiScale;
        unflushed_ = true;
        std::fprintf(f_, "f %llu screen %d %d %.9g\n", static_cast<unsigned long long>(frame_), width_, height_, dpi_);
    }
    if (dt != dt_) {
        unflushed_ = true;
        dt_ = dt;
        std::fprintf(f_, "f %llu dt %.9g\n", static_cast<unsigned long long>(frame_), dt);
    }
}

void Recorder::AfterStep() {
    // Counts first, so whatever is written from here on belongs to the next frame. The flush comes
    // at most once a step and only after something was written, so a crash costs little of the
    // recording.
    ++frame_;
    if (unflushed_ && f_ && (std::fflush(f_) != 0 || std::ferror(f_))) Fail(errno);
    unflushed_ = false;
}

bool Recorder::Finish(const std::string& state) {
    // Unhooked before the closing lines, because Parse refuses input after the end.
    if (scene_) engine::ui::EventSystem::Of(*scene_).onRouted = nullptr;
    scene_ = nullptr;
    if (!f_) return ok();
    // frame_ is the number of steps done, so "end 10" covers frames 0 to 9. The state must follow
    // the end line.
    std::fprintf(f_, "end %llu\nstate %s\n", static_cast<unsigned long long>(frame_), state.c_str());
    if (std::fflush(f_) != 0 || std::ferror(f_)) {
        Fail(errno);
        return false;
    }
    // fclose can report a last write error. The stream is gone either way, so f_ is cleared before
    // the result is looked at and nothing closes it twice.
    const int closed = std::fclose(f_);
    f_ = nullptr;
    if (closed != 0) {
        error_ = "cannot write the recording " + path_.string() + ": " + std::strerror(errno);
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(path_, ec))) fs::remove(path_, ec);
        return false;
    }
    return true;
}

// ---- replaying ----------------------------------------------------------------------------

namespace {

// Reads one more word into `out`; an absent word reads as empty (an empty file or text is
// written as nothing). False when something else follows.
bool AtEnd(std::istringstream& s) {
    // True when the reads so far succeeded and only white space is left: after reading 12 it holds
    // for "12 " but not for "12 x".
    if (s.fail()) return false;
    if (!s.eof()) s >> std::ws;
    return s.eof();
}

bool LastWord(std::istringstream& s, std::string& out) {
    out.clear();
    if (AtEnd(s)) return true;
    s >> out;
    return AtEnd(s);
}

// Refuses NaN and the infinities as well as values beyond `most` on either side of zero.
bool Finite(double v, double most) { return std::isfinite(v) && std::fabs(v) <= most; }

}  // namespace

bool Parse(std::istream& in, const std::string& name, Recording& r, std::string& error) {
    using L = RecordingLimits;
    // On failure `r` may be left partly filled, so it is of use only when Parse returns true.
    r = Recording{};
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        error = name + " is not a recording of this game";
        return false;
    }
    bool started = false, ended = false, stated = false;
    std::vector<std::string> heads;  // the head lines read, each once
    uint64_t end = 0, bytes = line.size() + 1;
    size_t events = 0;
    std::string why;
    // One frame after another: a frame is made when a line first names it.
    auto frameAt = [&](uint64_t fr) -> Recording::Frame* {
        // Frame numbers may repeat or skip ahead but not go back: lines for 5, 5 and 8 make two
        // frames, and a 7 after them is refused. The pointer holds only until the next frame is
        // added, so it is used for one line at a time.
        if (fr >= L::kMaxFrames) {
            why = "frame " + std::to_string(fr) + " is past the most a recording holds (" + std::to_string(L::kMaxFrames) + ")";
            return nullptr;
        }
        if (!r.frames.empty() && fr < r.frames.back().index) {
            why = "frame " + std::to_string(fr) + " comes after frame " + std::to_string(r.frames.back().index);
            return nullptr;
        }
        if (r.frames.empty() || r.frames.back().index != fr) {
            r.frames.emplace_back();
            r.frames.back().index = fr;
        }
        return &r.frames.back();
    };
    auto addEvent = [&](Recording::Frame& f, Recording::Frame::Event ev) {
        // Counts over the whole recording, not per frame.
        if (++events > L::kMaxEvents) {
            why = "more input events than a recording holds (" + std::to_string(L::kMaxEvents) + ")";
            return false;
        }
        f.events.push_back(std::move(ev));
        return true;
    };
    for (uint64_t n = 2;; ++n) {
        // A line is read only as far as a line can go.
        line.clear();
        // `more` tells a blank line from the end of the input: the first is refused further down,
        // the second ends the loop. A last line without a line break is still read.
        bool more = false, full = false;
        for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
            more = true;
            if (c == '\n') break;
            if (line.size() >= L::kMaxLineBytes) {
                full = true;
                break;
            }
            line.push_back(char(c));
        }
        if (!more) break;
        bytes += line.size() + 1;
        auto bad = [&](const std::string& reason) {
            error = name + ": line " + std::to_string(n) + (reason.empty() ? " cannot be read" : ": " + reason);
            return false;
        };
        if (full) return bad("longer than any line of a recording (" + std::to_string(L::kMaxLineBytes >> 20) + " MiB)");
        if (bytes > L::kMaxBytes)
            return bad("the recording is larger than any recording (" + std::to_string(L::kMaxBytes >> 20) + " MiB)");
        std::istringstream s(line);
        std::string word;
        s >> word;
        auto rest = [&] { return AtEnd(s); };
        if (!started) {
            if (word == "start") {
                // The head lines may come in any order, but each of these five must have been
                // seen.
                for (const char* need : {"version", "seed", "window", "content", "clock"})
                    if (std::find(heads.begin(), heads.end(), need) == heads.end())
                        return bad(std::string("the session starts without its ") + need + " line");
                if (!rest()) return bad("");
                started = true;
                continue;
            }
            // File lines may repeat and are checked by name below. Other words are noted even when
            // unknown, as the chain that follows refuses those.
            if (word != "file") {
                if (std::find(heads.begin(), heads.end(), word) != heads.end()) return bad("a second " + word + " line");
                heads.push_back(word);
            }
            if (word == "version") s >> r.version;
            else if (word == "seed") s >> r.seed;
            else if (word == "window") {
                s >> r.windowWidth >> r.windowHeight;
                // Ranges are checked only after a good read; a failed one drops through to rest(),
                // which refuses the line as unreadable.
                if (!s.fail() && (r.windowWidth < L::kMinWindow || r.windowHeight < L::kMinWindow ||
                                  r.windowWidth > L::kMaxWindow || r.windowHeight > L::kMaxWindow))
                    return bad("a window of " + std::to_string(r.windowWidth) + " x " + std::to_string(r.windowHeight) +
                               " (from " + std::to_string(L::kMinWindow) + " to " + std::to_string(L::kMaxWindow) +
                               " pixels each)");
            } else if (word == "content") s >> r.content;
            else if (word == "clock") {
                s >> r.clock;
                // From 1970 to the year 9999: a time the clocks can hold.
                if (!s.fail() && !(r.clock >= 0 && r.clock <= 253402300799.0)) return bad("a clock out of range");
            } else if (word == "file") {
                std::string fileName, hex, content;
                s >> fileName;
                if (s.fail() || !LastWord(s, hex)) return bad("");
                // WriteDataFolder joins this name to the data folder, so it must be one plain path
                // component. The explicit length 3 makes the zero character part of the set
                // searched for.
                if (fileName == "." || fileName == ".." || fileName.size() > 255 ||
                    fileName.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
                    return bad("a data file named '" + fileName + "'");
                for (auto& [other, unused] : r.files)
                    if (other == fileName) return bad("a second file " + fileName);
                if (r.files.size() >= L::kMaxFiles)
                    return bad("more data files than a recording holds (" + std::to_string(L::kMaxFiles) + ")");
                if (!Unhex(hex, content)) return bad("");
                r.files.emplace_back(fileName, std::move(content));
                continue;
            } else return bad("");
            if (!rest()) return bad("");
            continue;
        }
        if (stated) return bad("nothing follows the state");
        if (word == "end") {
            if (ended) return bad("a second end line");
            s >> end;
            if (!rest()) return bad("");
            if (end > L::kMaxFrames)
                return bad("an end past the most frames a recording holds (" + std::to_string(L::kMaxFrames) + ")");
            // The end is a count, so with frame 9 as the last one named it must be at least 10.
            if (!r.frames.empty() && end <= r.frames.back().index)
                return bad("the end (frame " + std::to_string(end) + ") comes before frame " +
                           std::to_string(r.frames.back().index));
            ended = true;
            continue;
        }
        if (word == "state") {
            if (!ended) return bad("a state before the end");
            s >> r.state;
            if (!rest() || r.state.empty() || r.state.size() > 64 || r.state.find_first_not_of("0123456789abcdef") != std::string::npos)
                return bad("");
            stated = true;
            continue;
        }
        if (ended) return bad("input after the end");
        if (word != "f") return bad("");
        // Frame numbers are read as text so that "-1" is not taken as a huge number.
        std::string frameText, what;
        s >> frameText >> what;
        uint64_t fr = 0;
        auto [p, ec] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), fr);
        // The whole word must be digits: "12x" stops before its end and is refused.
        if (s.fail() || ec != std::errc() || p != frameText.data() + frameText.size()) return bad("");
        Recording::Frame* f = frameAt(fr);
        if (!f) return bad(why);
        using T = engine::InputEvent::Type;
        if (what == "dt") {
            s >> f->dt;
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too.
            if (!s.fail() && !(f->dt >= 0.f && f->dt <= L::kMaxStep))
                return bad("a time step out of range (0 to " + std::to_string(int(L::kMaxStep)) + " s)");
        } else if (what == "screen") {
            s >> f->width >> f->height >> f->dpi;
            if (!s.fail() && (f->width < 1 || f->height < 1 || f->width > L::kMaxScreen || f->height > L::kMaxScreen ||
                              !(f->dpi > 0.f && f->dpi <= 16.f)))
                return bad("a screen out of range");
        } else if (what == "down" || what == "up" || what == "move") {
            // The position stays in reference units in x and y; Play fills in the event's own
            // position once it knows the screen size.
            Recording::Frame::Event ev;
            ev.e.type = what == "down" ? T::PointerDown : what == "up" ? T::PointerUp : T::PointerMove;
            s >> ev.e.pointerId >> ev.x >> ev.y;
            if (!s.fail() && (!Finite(ev.x, L::kMaxPosition) || !Finite(ev.y, L::kMaxPosition) || ev.e.pointerId < -1))
                return bad("a pointer out of range");
            if (!s.fail() && !addEvent(*f, std::move(ev))) return bad(why);
        } else if (what == "wheel") {
            Recording::Frame::Event ev;
            double wx = 0, wy = 0;
            s >> ev.x >> ev.y >> wx >> wy;
            if (!s.fail() && (!Finite(ev.x, L::kMaxPosition) || !Finite(ev.y, L::kMaxPosition) || !Finite(wx, 1e6) ||
                              !Finite(wy, 1e6)))
                return bad("a wheel out of range");
            // The zero position is a placeholder that Play overwrites from x and y.
            ev.e = engine::InputEvent::Wheel(engine::Vec2(0.f), engine::Vec2(float(wx), float(wy)));
            if (!s.fail() && !addEvent(*f, std::move(ev))) return bad(why);
        } else if (what == "key") {
            int k = 0;
            s >> k;
            if (!s.fail() && (k < 0 || k > int(engine::Key::End))) return bad("an unknown key");
            if (!s.fail() && !addEvent(*f, {engine::InputEvent::KeyPress(engine::Key(k))})) return bad(why);
        } else if (what == "text" || what == "compose") {
            int cursor = 0;
            if (what == "compose") s >> cursor;
            std::string hex, text;
            // The fail test catches a compose line without its cursor. LastWord lets the text be
            // absent, which means empty, and has already checked the line's end, hence the
            // `continue`.
            if (s.fail() || !LastWord(s, hex) || !Unhex(hex, text) || cursor < 0) return bad("");
            engine::InputEvent e = what == "text" ? engine::InputEvent::TextInput(text) : engine::InputEvent::Compose(text, cursor);
            if (!addEvent(*f, {std::move(e)})) return bad(why);
            continue;
        } else {
            return bad("");
        }
        if (!rest()) return bad("");
    }
    if (!started) {
        error = name + " stops before its session starts";
        return false;
    }
    // Without an end line the length comes from the last frame named: frame 41 gives 42 frames.
    // Quiet steps after it are then not replayed.
    r.frameCount = ended ? end : r.frames.empty() ? 0 : r.frames.back().index + 1;
    return true;
}

bool Load(const fs::path& file, Recording& r, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // Opening alone is not enough, since some systems let a directory be opened as a stream.
    if (!in || !fs::is_regular_file(file, ec)) {
        error = "cannot read the recording " + file.string() + (in ? ": not a regular file" : "");
        return false;
    }
    return Parse(in, file.string(), r, error);
}

// An empty result means the recording fits this game. The version is compared first, so its
// message wins when both differ.
std::string Mismatch(const Recording& r, const std::string& version, const std::string& contentDigest) {
    if (r.version != version) return "the recording was made by version " + r.version + ", this is " + version;
    if (r.content != contentDigest)
        return "the recording was made with other content (digest " + r.content + ", this game's is " + contentDigest + ")";
    return "";
}

bool WriteDataFolder(const Recording& r, const fs::path& dataDir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // Files of the same name are overwritten and others in the folder stay. A failure stops at
    // once and leaves the files already written.
    for (auto& [name, bytes] : r.files) {
        std::ofstream out(dataDir / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            error = "cannot write " + (dataDir / name).string();
            return false;
        }
    }
    return true;
}

void Play(engine::Scene& scene, const Recording& r, const std::function<bool(float)>& step) {
    auto& screen = engine::Screen::Of(scene);
    auto& events = engine::ui::EventSystem::Of(scene);
    float dt = 1.f / 60.f;
    size_t next = 0;
    for (uint64_t i = 0; i < r.frameCount; ++i) {
        // Frames are in rising order, so one cursor is enough. Steps without an entry still run,
        // with the last time step and screen size.
        if (next < r.frames.size() && r.frames[next].index == i) {
            const Recording::Frame& f = r.frames[next++];
            if (f.dt >= 0.f) dt = f.dt;
            // The size is set before the events, because their positions are scaled by it.
            if (f.width > 0) {
                screen.width = f.width;
                screen.height = f.height;
                screen.dpiScale = f.dpi;
            }
            for (const Recording::Frame::Event& ev : f.events) {
                engine::InputEvent e = ev.e;
                using T = engine::InputEvent::Type;
                // Undoes the recorder's scaling: a stored x of 360 on a 1080 wide screen becomes
                // 360 * 1080 / 720 = 540.
                if (e.type == T::PointerDown || e.type == T::PointerUp || e.type == T::PointerMove || e.type == T::Wheel)
                    e.position = engine::Vec2(float(ev.x * double(screen.width) / kRefWidth),
                                              float(ev.y * double(screen.height) / kRefHeight));
                events.Post(e);
            }
        }
        // The events are posted before the step that is to handle them. A false result ends the
        // replay early.
        if (!step(dt)) return;
    }
}

void KeepNewest(const fs::path& dir, size_t keep) {
    std::vector<fs::path> all;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".rec") all.push_back(it->path());
    std::sort(all.begin(), all.end());  // names carry the start time
    // With five recordings and `keep` 3, the two oldest go. Adding `keep` to i, rather than
    // subtracting it from the size, avoids an unsigned wrap when there are fewer files than
    // `keep`.
    for (size_t i = 0; i + keep < all.size(); ++i) fs::remove(all[i], ec);
}

}  // namespace replay
