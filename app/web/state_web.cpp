// What the page tells a test driving it by touch (window.velmoraState in the page script):
// the screen, the popup, the play state, where the things to tap are, and what is stored.
// Read-only: it looks at the game and changes nothing. Positions are CSS pixels of the page
// from its top left; null when off screen.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/store/durable_web.h"
#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/kerno.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/monsters/player_monster.h"
#include "game/player/catch_beam.h"
#include "game/player/player_controller.h"
#include "game/ui/s_home.h"
#include "game/ui/ui_manager.h"

namespace {

const char* kScreens[] = {"None", "SHome", "SIngame", "SLose", "SWin", "SEvolve", "SShop", "SCollection", "SExchange", "SSpin", "SGloves", "SArena"};
const char* kPopups[] = {"None", "PSettings", "PChangeInfo", "PArenaLoading", "PDaily", "PTutorial1", "PTutorial2", "PTutorial3", "PTutorial4", "PTutorial5"};

long long g_frames = 0;

struct Page {
    engine::Scene& scene;
    float w, h, k;  // drawable pixels, and pixels per CSS pixel

    // A point in drawable pixels (y up) as CSS pixels (y down); null outside the canvas.
    nlohmann::json At(engine::Vec2 p) const {
        if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) return nullptr;
        return {std::round(double(p.x) / k * 10.0) / 10.0, std::round(double(h - p.y) / k * 10.0) / 10.0};
    }
    nlohmann::json At(engine::Node* n) const {
        if (!n || !n->activeInHierarchy()) return nullptr;
        auto* rt = engine::ui::RectTransform::Of(n);
        if (!rt || rt->culled) return nullptr;
        return At(rt->ScreenRect().center());
    }
    nlohmann::json AtWorld(engine::Vec3 world) const {
        engine::Camera* cam = engine::Camera::Main(scene);
        if (!cam) return nullptr;
        engine::Vec3 s = cam->WorldToScreenPoint(world, {w, h});
        if (s.z <= 0) return nullptr;
        return At(engine::Vec2(s.x, s.y));
    }
};

}  // namespace

extern "C" {

// Counted by the page's frame loop.
EMSCRIPTEN_KEEPALIVE void velmora_count_frame() { ++g_frames; }

// The state as JSON text; "null" before the game is up. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* velmora_state() {
    static std::string text;
    engine::Scene* scene = Kerno::ActiveScene();
    GameController* gc = GameController::ins;
    UIManager* ui = UIManager::ins;
    if (!scene || !gc || !ui) return "null";
    auto& screen = engine::Screen::Of(*scene);
    Page page{*scene, float(screen.width), float(screen.height), std::max(0.01f, screen.dpiScale)};
    nlohmann::json j;
    j["screen"] = kScreens[std::clamp(int(ui->currentScreen), 0, int(std::size(kScreens)) - 1)];
    j["popup"] = kPopups[std::clamp(int(ui->currentPopup), 0, int(std::size(kPopups)) - 1)];
    j["playing"] = gc->isPlaying;
    j["catching"] = gc->isCatching;
    j["choosingBuff"] = gc->isChoosingBuff;
    j["tutorial"] = gc->tutorialLevel != 0;
    j["level"] = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveLevel) : 0;
    j["buttons"] = nlohmann::json::object();
    SHome* home = ui->home();
    // PLAY counts as tappable once it stands still: a press during a slide waits for it to end.
    const bool sliding = engine::ui::EventSystem::Of(*scene).Sliding();
    j["sliding"] = sliding;
    j["homeLeaving"] = ui->currentScreen == ScreenX::SHome && home && home->leaving();
    if (ui->currentScreen == ScreenX::SHome && home && home->btnPlay && !sliding) {
        auto at = page.At(home->btnPlay->node());
        if (!at.is_null()) j["buttons"]["play"] = at;
    }
    // The lobby's way in from home, and its team editor.
    if (ui->currentScreen == ScreenX::SHome && !sliding)
        if (auto at = page.At(scene->FindNode("btnArena")); !at.is_null()) j["buttons"]["arena"] = at;
    if (ui->currentScreen == ScreenX::SArena && !sliding)
        if (auto at = page.At(scene->FindNode("btnChangeInfo")); !at.is_null()) j["buttons"]["teamEdit"] = at;
    // The text fields shown, and the text of the one taking typing (null when none is).
    j["inputs"] = nlohmann::json::array();
    j["text"] = nullptr;
    for (engine::ui::InputField* f : scene->FindObjectsOfType<engine::ui::InputField>()) {
        if (!f->isActiveAndEnabled()) continue;
        j["inputs"].push_back({{"name", f->node()->name()}, {"at", page.At(f->node())}, {"text", f->text()},
                               {"focused", f->isFocused()}});
        if (f->isFocused()) j["text"] = f->text() + f->composition();
    }
    j["bar"] = nlohmann::json::array();
    if (ui->monsterView) {
        int level = gc->LevelNumber();
        auto& slots = ui->monsterView->allBallButton;
        for (size_t i = 1; i < slots.size(); ++i) {
            BtnChoseMonster* s = slots[i];
            engine::Node* button = s->thisBtn ? s->thisBtn->node() : s->node();
            const int id = s->slot ? s->slot->IDMonster : 0;
            j["bar"].push_back({{"id", id > 0 ? id : -1},
                                {"locked", !s->slot || s->slot->unlockAtLevel > level},
                                {"at", page.At(button)}});
        }
    }
    j["wild"] = nlohmann::json::array();
    for (EnemyMonster* e : gc->listEnemyMonster) {
        if (!e || !e->node()->activeInHierarchy() || !e->info) continue;
        j["wild"].push_back({{"id", e->info->ID}, {"at", page.AtWorld(monster_util::MeshCenter(e->node()))}});
    }
    int fighters = 0;
    for (PlayerMonster* m : gc->listPlayerMonster)
        if (m && m->node()->activeInHierarchy()) ++fighters;
    j["fighters"] = fighters;
    j["field"] = nullptr;  // the page's default point (the middle of the play area) serves
    j["beam"] = nullptr;
    if (gc->player && gc->player->laser && gc->player->laser->HitEffect && gc->player->laser->HitEffect->activeInHierarchy())
        j["beam"] = page.AtWorld(gc->player->laser->HitEffect->position());
    j["collection"] = gc->LoadMonsterCollection().size();
    j["storage"] = engine::storage::web::Persistent() ? "ok" : "unavailable";
    j["frames"] = g_frames;
    // What the last frame drew (the renderer's counters).
    j["draw"] = nullptr;
    if (auto* r = scene->GetSystem<engine::Renderer>()) {
        const auto& st = r->stats();
        j["draw"] = {{"calls", st.drawCalls},
                     {"uiCalls", st.uiDraws},
                     {"triangles", st.triangles},
                     {"targetSwitches", st.targetSwitches},
                     {"uiPixels", std::round(st.blendedPixels)},
                     {"frameFills", std::round(st.frameFills * 100.0) / 100.0}};
    }
    text = j.dump();
    return text.c_str();
}

// Where the page's full-screen button may sit: -1 while the corner is the game's (every screen
// but home, a popup other than home's hint, a slide), else the CSS pixels it must keep from the
// top (the bottom of the banner that says progress is not saved when it reaches the corner, else 0).
EMSCRIPTEN_KEEPALIVE int velmora_corner() {
    engine::Scene* scene = Kerno::ActiveScene();
    UIManager* ui = UIManager::ins;
    if (!scene || !ui || ui->currentScreen != ScreenX::SHome) return -1;
    if (ui->currentPopup != Popup::None && ui->currentPopup != Popup::PTutorial5) return -1;
    if (engine::ui::EventSystem::Of(*scene).Sliding()) return -1;
    engine::Node* banner = scene->FindNode("SaveWarning");
    auto* rt = banner && banner->activeInHierarchy() ? engine::ui::RectTransform::Of(banner) : nullptr;
    if (!rt) return 0;
    auto& screen = engine::Screen::Of(*scene);
    const float k = std::max(0.01f, screen.dpiScale);
    const engine::ui::Rect r = rt->ScreenRect();  // drawable pixels, y up
    constexpr float kButton = 56.f;                // the button and its margin, CSS pixels
    if ((r.x + r.width) / k < float(screen.width) / k - kButton) return 0;  // a narrow banner
    return std::max(0, int(std::ceil((float(screen.height) - r.y) / k)));
}

}  // extern "C"
