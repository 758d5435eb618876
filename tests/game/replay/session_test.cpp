// Every kind of input a player gives reaches a recording and comes back from it in a replay:
// the same events, at the same frames, at the same pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/engine_systems.h"
#include "engine/platform/screen.h"
#include "engine/ui/event_system.h"
#include "game/replay/session.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::InputEvent;
using engine::Vec2;

namespace {

// The event is held by value, so it outlives the reference that onRouted hands over.
struct Routed {
    uint64_t frame;
    InputEvent e;
};

// A scene on a 450 x 800 screen whose routed events are kept with their frame.
struct Field {
    testing_support::TestScene ts;
    std::vector<Routed> routed;
    // The tests raise this by one after a step, in the live run and in the replay alike, so an
    // event routed during the first step carries frame 0.
    uint64_t frame = 0;
    Field() {
        engine::EnsureEngineSystems(ts.scene());
        auto& screen = engine::Screen::Of(ts.scene());
        screen.width = 450;
        screen.height = 800;
    }
    engine::ui::EventSystem& events() { return engine::ui::EventSystem::Of(ts.scene()); }
    // Adds to the handler already in onRouted instead of replacing it, so a call after
    // Recorder::Attach cuts off nothing set there. The lambda keeps this, so a Field must stay
    // where it is once watched.
    void Watch() {
        auto previous = events().onRouted;
        events().onRouted = [this, previous](const InputEvent& e) {
            if (previous) previous(e);
            routed.push_back({frame, e});
        };
    }
};

}  // namespace

TEST(Recording, EveryKindOfInputComesBackAtItsFrameAndPixel) {
    // The process id keeps test processes that run at once out of one another's folder. A folder
    // left behind when an ASSERT ended an earlier run is cleared first.
    const fs::path dir = fs::path(testing::TempDir()) / ("velmora-session-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path file = dir / "session.vrec";

    // Pointers 0 and 1 are down together, the wheel turns on each axis, and the text mixes
    // characters of one to four UTF-8 bytes, so swapped ids, swapped axes or a wrong byte length
    // would show in the comparison.
    std::vector<InputEvent> played = {
        InputEvent::Pointer(InputEvent::Type::PointerDown, 0, Vec2(101.f, 203.f)),
        InputEvent::Pointer(InputEvent::Type::PointerMove, 0, Vec2(140.f, 260.f)),
        InputEvent::Pointer(InputEvent::Type::PointerDown, 1, Vec2(300.f, 700.f)),
        InputEvent::Pointer(InputEvent::Type::PointerUp, 0, Vec2(141.f, 261.f)),
        InputEvent::Wheel(Vec2(225.f, 760.f), Vec2(0.f, -2.f)),
        InputEvent::Wheel(Vec2(20.f, 30.f), Vec2(1.5f, 0.f)),
        InputEvent::KeyPress(engine::Key::Back),
        InputEvent::TextInput("Zoë 🐉"),
        InputEvent::Compose("にほ", 1),
    };

    Field live;
    std::string error;
    auto recorder = replay::Recorder::Start(file, 7, 450, 800, dir / "data", replay::Clock::now(), error);
    ASSERT_TRUE(recorder) << error;
    recorder->Attach(live.ts.scene());
    live.Watch();
    for (size_t i = 0; i < played.size(); ++i) {
        live.events().Post(played[i]);
        // Takes 1, 2 or 3 steps in turn: the nine events are posted at frames 0, 1, 3, 6, 7, 9,
        // 12, 13 and 15, and 18 steps are taken in all. With uneven gaps, an event that comes back
        // a frame early or late cannot pass.
        for (int k = 0; k < int(i % 3) + 1; ++k) {  // events on frames some apart
            recorder->BeforeStep(live.ts.scene(), 1.f / 60.f);
            live.ts.scene().Step(1.f / 60.f);
            recorder->AfterStep();
            ++live.frame;
        }
    }
    // The recording is finished and its recorder destroyed before Load opens the same file.
    recorder->Finish("0");
    recorder.reset();
    // Without this count, an event lost in the live run would be missing from both lists and the
    // comparison below would still agree.
    ASSERT_EQ(live.routed.size(), played.size());

    replay::Recording r;
    ASSERT_TRUE(replay::Load(file, r, error)) << error;
    Field again;
    again.Watch();
    // The replay supplies the time step, and the frame is counted after the step as in the live
    // loop, which makes the two frame numbers comparable.
    replay::Play(again.ts.scene(), r, [&](float dt) {
        again.ts.scene().Step(dt);
        ++again.frame;
        return true;
    });
    // Fatal on a mismatch, because the loop indexes both lists by the length of the live one.
    ASSERT_EQ(again.routed.size(), live.routed.size());
    for (size_t i = 0; i < live.routed.size(); ++i) {
        const InputEvent& a = live.routed[i].e;
        const InputEvent& b = again.routed[i].e;
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(again.routed[i].frame, live.routed[i].frame);
        EXPECT_EQ(int(b.type), int(a.type));
        EXPECT_EQ(b.pointerId, a.pointerId);
        // Compared exactly, with no tolerance: a coordinate rounded on its way through the file
        // fails. Fields an event does not use, such as the wheel of a key press, must match too.
        EXPECT_EQ(b.position.x, a.position.x);
        EXPECT_EQ(b.position.y, a.position.y);
        EXPECT_EQ(b.wheel.x, a.wheel.x);
        EXPECT_EQ(b.wheel.y, a.wheel.y);
        EXPECT_EQ(int(b.key), int(a.key));
        EXPECT_EQ(b.text, a.text);
        EXPECT_EQ(b.cursor, a.cursor);
    }
    fs::remove_all(dir);
}

// A recording is read only within what a recording can hold: a frame count, a time step, a
// window or a screen beyond it, a line that repeats or comes after the end is refused with
// the number of the line at fault, before anything is allocated for it.
TEST(Recording, WhatNoRecordingHoldsIsRefusedNamingItsLine) {
    const fs::path dir = fs::path(testing::TempDir()) / ("velmora-bad-recordings-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Line 9 is the first after "start".
    const std::string head =
        "velmora-recording 1\nversion 0.1.0\nseed 7\nwindow 450 800\ncontent 0123456789abcdef\nclock 1798882699.5\n"
        "file saveGloves.velmora 0a0b\nstart\n";
    const std::string body = "f 0 screen 450 800 1\nf 0 dt 0.0166666675\nf 2 down 0 10 20\nf 2 compose 0 \n";
    const std::string tail = "end 4\nstate 00000000000000ff\n";
    // Writes the text over the same case file and loads it into a fresh Recording. The unnamed
    // stream is destroyed at the end of its statement, so the file is flushed and closed before
    // Load reads it.
    auto load = [&](const std::string& text, std::string& error) {
        const fs::path file = dir / "case.rec";
        std::ofstream(file, std::ios::binary) << text;
        replay::Recording r;
        bool ok = replay::Load(file, r, error);
        return std::make_pair(ok, r);
    };
    std::string error;
    // The unspoilt text has to load first; otherwise the refusals below could come from a fault
    // they all share.
    auto [ok, good] = load(head + body + tail, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(good.frameCount, 4u);
    EXPECT_EQ(good.state, "00000000000000ff");
    ASSERT_EQ(good.files.size(), 1u);
    EXPECT_EQ(good.files[0].second, "\x0a\x0b");

    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    // Changes the first match in the good text. The searched text must be there: find would
    // otherwise give npos, and replace throws std::out_of_range for it.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = head + body + tail;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const Case cases[] = {
        {"a huge end", head + body + "end 2147483648\n", 13},
        {"a negative end", head + body + "end -1\n", 13},
        {"an end of 1e26", head + body + "end 100000000000000000000000000\n", 13},
        {"a huge frame", head + "f 2147483648 dt 0.01\n", 9},
        {"a frame of 1e26", head + "f 100000000000000000000000000 key 1\n", 9},
        {"a negative frame", head + "f -1 key 1\n", 9},
        {"a huge time step", replaced("dt 0.0166666675", "dt 4294967295"), 10},
        {"a time step of 1e26", replaced("dt 0.0166666675", "dt 1e26"), 10},
        {"a negative time step", replaced("dt 0.0166666675", "dt -0.5"), 10},
        {"a negative window", replaced("window 450 800", "window -1 -1"), 4},
        {"an empty window", replaced("window 450 800", "window 0 0"), 4},
        {"a negative screen", replaced("screen 450 800 1", "screen -1 -1 -1"), 9},
        {"a clock of 1e26", replaced("clock 1798882699.5", "clock 1e26"), 6},
        {"a second file line", replaced("start\n", "file saveGloves.velmora 00\nstart\n"), 8},
        {"a second seed", replaced("start\n", "seed 8\nstart\n"), 8},
        {"no window line", replaced("window 450 800\n", ""), 7},
        {"a file out of the folder", replaced("saveGloves.velmora", ".."), 7},
        {"frames out of order", head + "f 3 key 1\nf 2 key 1\n", 10},
        {"input after the end", head + body + "end 4\nf 5 key 1\n", 14},
        {"input after the state", head + body + tail + "f 5 key 1\n", 15},
        {"an end before its last frame", head + body + "end 2\n", 13},
        {"an unknown key", head + "f 0 key 99\n", 9},
        {"a pointer far outside", head + "f 0 down 0 1e300 5\n", 9},
        {"a word after the line", replaced("seed 7", "seed 7 8"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The string is shared by the cases, so an old message must not stand in for a missing
        // one.
        error.clear();
        EXPECT_FALSE(load(c.text, error).first);
        EXPECT_NE(error.find(": line " + std::to_string(c.line)), std::string::npos) << error;
    }
    fs::remove_all(dir);
}
