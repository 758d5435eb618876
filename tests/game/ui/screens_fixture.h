#pragma once
// The real main scene with its screens built, and taps on UI elements through the event system.
#include <filesystem>

#include "engine/core/paths.h"
#include "engine/platform/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/level/game_controller.h"
#include "game/scene/screens_builder.h"
#include "game/ui/popups.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/toast.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"

namespace testing_support {

class ScreensFixture {
public:
    explicit ScreensFixture(int screenW = 450, int screenH = 800) {
        auto& screen = engine::Screen::Of(f.scene());
        screen.width = screenW;
        screen.height = screenH;
        ui = UIManager::ins;
        // The main scene may already build its screens; otherwise build them here.
        if (!ui->home()) BuildScreens(f.scene(), *ui, engine::ContentDir() / "ui.json");
        home = ui->home();
        hud = ui->ingame();
        settings = ui->settings();
        toast = f.scene().FindObjectOfType<Toast>(true);
        version = f.scene().FindObjectOfType<Version>(true);
    }

    // A press and release at the centre of the element, routed on the next frame. Like a player,
    // it waits for a sliding screen to settle first (a press during a slide waits for its end).
    void Tap(engine::Component* c) {
        Settle();
        auto* rt = c->node()->GetComponent<engine::ui::RectTransform>();
        engine::ui::EventSystem::Of(f.scene()).Click(rt->ScreenRect().center());
        f.ts().Step();
    }
    void Settle() {
        f.ts().StepUntil([&] { return !engine::ui::EventSystem::Of(f.scene()).Sliding(); }, 2.f);
    }
    static engine::ui::RectTransform* Rect(engine::Node* n) { return n->GetComponent<engine::ui::RectTransform>(); }
    static engine::ui::RectTransform* Rect(engine::Component* c) { return Rect(c->node()); }

    GameFixture f;
    UIManager* ui = nullptr;
    SHome* home = nullptr;
    SIngame* hud = nullptr;
    PSettings* settings = nullptr;
    Toast* toast = nullptr;
    Version* version = nullptr;
};

}  // namespace testing_support
