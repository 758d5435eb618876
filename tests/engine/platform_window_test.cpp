// The window turns SDL's mouse, touch, key and close events into the engine's input events.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/platform/window.h"

using namespace engine;

namespace {

TEST(PlatformWindow, MapsPointersToBottomLeftPixelsKeysToBackAndCloseToQuit) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowConfig cfg;
    cfg.width = 300;
    cfg.height = 500;
    cfg.hidden = true;
    std::string err;
    auto w = Window::Create(cfg, err);
    ASSERT_TRUE(w) << err;
    std::vector<InputEvent> out;
    w->PumpEvents(out);  // drop start-up events
    out.clear();

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    e.type = SDL_FINGERUP;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e.key.repeat = 1;  // a held Esc counts once
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;  // the platform back key, whatever its key code
    SDL_PushEvent(&e);
    EXPECT_TRUE(w->PumpEvents(out));

    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].type, InputEvent::Type::PointerDown);
    EXPECT_EQ(out[0].pointerId, -1);
    EXPECT_EQ(out[0].position, Vec2(10.f, 480.f));  // y flipped: origin at the bottom
    EXPECT_EQ(out[1].type, InputEvent::Type::PointerDown);
    EXPECT_EQ(out[1].pointerId, 0);  // fingers get small ids from 0
    EXPECT_EQ(out[1].position, Vec2(150.f, 375.f));
    EXPECT_EQ(out[2].type, InputEvent::Type::PointerUp);
    EXPECT_EQ(out[3].key, Key::Back);
    EXPECT_EQ(out[4].key, Key::Back);

    // The wheel, at the mouse's place; a flipped wheel reads as the usual one.
    out.clear();
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    e.wheel.preciseY = -1.f;
    e.wheel.mouseX = 30;
    e.wheel.mouseY = 100;
    SDL_PushEvent(&e);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.f;
    SDL_PushEvent(&e);
    EXPECT_TRUE(w->PumpEvents(out));
    ASSERT_EQ(out.size(), 2u);
    for (const InputEvent& ev : out) {
        EXPECT_EQ(ev.type, InputEvent::Type::Wheel);
        EXPECT_EQ(ev.position, Vec2(30.f, 400.f));
        EXPECT_EQ(ev.wheel, Vec2(0.f, -1.f));
    }

    out.clear();
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(w->PumpEvents(out));
}

}  // namespace
