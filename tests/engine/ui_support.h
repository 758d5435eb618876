#pragma once
// A scene with a 720 x 1280 reference canvas on a screen of a chosen size.
#include <gtest/gtest.h>

#include "engine/platform/engine_systems.h"
#include "engine/platform/screen.h"
#include "engine/ui/builder.h"
#include "tests/support/harness.h"

class UiScene : public ::testing::Test {
protected:
    testing_support::TestScene ts;
    engine::Scene& s = ts.scene();
    engine::ui::EventSystem* events = nullptr;
    engine::ui::Canvas* canvas = nullptr;

    void SetUp() override {
        engine::EnsureEngineSystems(s);
        events = &engine::ui::EventSystem::Of(s);
        SetScreen(720, 1280);
        canvas = engine::ui::CreateCanvas(s, "Canvas", {720.f, 1280.f}, 0.f);
    }
    void SetScreen(int w, int h) {
        auto& sc = engine::Screen::Of(s);
        sc.width = w;
        sc.height = h;
    }
    engine::Node* root() { return canvas->node(); }
    // Screen pixel of a point given in reference units from the screen centre (scale 1).
    static engine::Vec2 At(float x, float y) { return {360.f + x, 640.f + y}; }
};
