// Every kind of input a player gives reaches a recording and comes back from it in a replay:
// the same events, at the same frames, at the same pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

// Pairs an input event with the number of the step in which it was routed, so that timing can be
// compared along with content.
struct Routed {
    uint64_t frame;
    InputEvent e;
};

// A scene on a 450 x 800 screen whose routed events are kept with their frame.
struct Field {
    testing_support::TestScene ts;
    std::vector<Routed> routed;
    // Counted by the test's own stepping code, not by the scene, so whoever steps the scene must
    // also advance it.
    uint64_t frame = 0;
    // The size matches the one given to the recorder, so that positions can be expected back
    // unchanged.
    Field() {
        engine::EnsureEngineSystems(ts.scene());
        auto& screen = engine::Screen::Of(ts.scene());
        screen.width = 450;
        screen.height = 800;
    }
    engine::ui::EventSystem& events() { return engine::ui::EventSystem::Of(ts.scene()); }
    // Chains onto a handler that is already installed instead of replacing it, so a recorder
    // attached earlier keeps receiving events. The handler captures this, so the Field must not
    // move or be destroyed while events are still routed.
    void Watch() {
        auto previous = events().onRouted;
        events().onRouted = [this, previous](const InputEvent& e) {
            if (previous) previous(e);
            routed.push_back({frame, e});
        };
    }
};

}  // namespace

// Plays a list of events into a live scene while recording, loads the file, replays it into a
// fresh scene and compares what the two scenes routed.
TEST(Recording, EveryKindOfInputComesBackAtItsFrameAndPixel) {
    const fs::path dir = fs::path(testing::TempDir()) / ("velmora-session-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path file = dir / "session.vrec";

    // Covers overlapping pointers, a lift away from the last move, wheel motion on both axes, a
    // key, and text with multi-byte characters.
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
        // Steps one, two or three frames after each event, so the nine events fall on frames 0, 1,
        // 3, 6, 7, 9, 12, 13 and 15.
        for (int k = 0; k < int(i % 3) + 1; ++k) {  // events on frames some apart
            recorder->BeforeStep(live.ts.scene(), 1.f / 60.f);
            live.ts.scene().Step(1.f / 60.f);
            recorder->AfterStep();
            // Advanced after the step, so an event routed during the first step is stamped 0; the
            // replay callback below counts in the same order.
            ++live.frame;
        }
    }
    // The recording is finished and the recorder released before the file is loaded.
    recorder->Finish("0");
    recorder.reset();
    // Without this check, a live run that routed nothing could match an equally empty replay.
    ASSERT_EQ(live.routed.size(), played.size());

    replay::Recording r;
    ASSERT_TRUE(replay::Load(file, r, error)) << error;
    Field again;
    again.Watch();
    replay::Play(again.ts.scene(), r, [&](float dt) {
        again.ts.scene().Step(dt);
        ++again.frame;
        return true;
    });
    // Equal counts must be asserted first, because the loop indexes both lists.
    ASSERT_EQ(again.routed.size(), live.routed.size());
    for (size_t i = 0; i < live.routed.size(); ++i) {
        const InputEvent& a = live.routed[i].e;
        const InputEvent& b = again.routed[i].e;
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(again.routed[i].frame, live.routed[i].frame);
        EXPECT_EQ(int(b.type), int(a.type));
        EXPECT_EQ(b.pointerId, a.pointerId);
        // Compared without a tolerance: coordinates must come back as exactly the same floats.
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
