/*
 * Brings an arena match on screen: both teams are filled in and slid into place, then a routine
 * loads the arena and steps the progress bar until the in-game screen takes over. The player's
 * side comes from the saved preferences, while the opponent is drawn by the game controller and
 * read back from it. The monster bar at the end reads the same saved team keys, so it shows the
 * same five members as the blue side.
 */
#include "game/ui/p_arena_loading.h"

#include <cstdio>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/s_win.h"
#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_arena.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {


}  // namespace

// 0 gives ".00%", 0.002 gives ".20%" and 0.5 gives "50.00%". Only a zero at the very start,
// followed by the point, is dropped, so "10.00" stays whole.
std::string PArenaLoading::ProgressText(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(value) * 100.0);
    std::string s = buf;
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    return s + "%";
}

void PArenaLoading::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    if (loadingSlider) loadingSlider->SetValueWithoutNotify(0.f);
    if (txtProgress) txtProgress->SetText(ProgressText(0.f));
    if (auto* gc = GameController::ins) gc->EnterArena();
    if (redTeam) {
        redTeam->anchoredPosition = Vec2(0.f, 1500.f);
        ui::TweenAnchorPosY(redTeam, 350.f, 0.3f);
    }
    if (blueTeam) {
        blueTeam->anchoredPosition = Vec2(0.f, -1500.f);
        ui::TweenAnchorPosY(blueTeam, -270.f, 0.3f);
    }
    if (imgV) {
        imgV->anchoredPosition = Vec2(-1000.f, 500.f);
        ui::TweenAnchorPos(imgV, Vec2(-10.f, 50.f), 0.45f);
    }
    if (imgS) {
        imgS->anchoredPosition = Vec2(1000.f, -500.f);
        ui::TweenAnchorPos(imgS, Vec2(45.f, 0.f), 0.45f);
    }
    LoadBlueTeam();
    LoadRedTeam();
    StartRoutine(IERunLoadingBar());
}

void PArenaLoading::LoadBlueTeam() {
    if (auto* p = GamePrefs(); p && txtNameBlue) txtNameBlue->SetText(p->GetString(SS::saveArenaName));
    for (int i = 0; i < 5; ++i) ShowArenaPicture(monsterBlue[size_t(i)], result_flow::PrefInt(*game::ArenaRanking::TeamKey(i)));
}

std::string PArenaLoading::LoadRedMonster() {
    auto* gc = GameController::ins;
    return gc ? gc->DrawArenaOpponent() : std::string();
}

void PArenaLoading::LoadRedTeam() {
    // The draw must come before the team is read below, because it is what sets the controller's
    // opponent team.
    std::string name = LoadRedMonster();
    if (txtNameRed) txtNameRed->SetText(name);
    static const std::vector<int> none;
    const std::vector<int>& team = GameController::ins ? GameController::ins->arenaOpponentTeam : none;
    // A team shorter than five leaves the remaining places at ID 0, which hides their pictures.
    for (size_t i = 0; i < 5; ++i) ShowArenaPicture(monsterRed[i], i < team.size() ? team[i] : 0);
}

engine::Routine PArenaLoading::IERunLoadingBar() {
    if (auto* gc = GameController::ins) gc->LoadArena();
    for (;;) {
        float max = loadingSlider ? loadingSlider->maxValue : 1.f;
        // Without a slider the value equals the maximum, so the loop ends at once and the match
        // opens without a wait. The loop body can therefore use the slider unchecked.
        float v = loadingSlider ? loadingSlider->value : max;
        if (v >= max) break;
        // The step is per frame, not per second: with a maximum of 1 the bar needs about 500
        // frames, whatever the frame rate.
        loadingSlider->SetValueWithoutNotify(v + 0.002f);
        if (txtProgress) txtProgress->SetText(ProgressText(loadingSlider->value));
        co_await engine::NextFrame();
    }
    if (UIManager::ins) {
        UIManager::ins->ShowScreen(ScreenX::SIngame);
        UIManager::ins->ShowPopup(Popup::None);
    }
}

void ArenaMonsterView::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    for (int i = 0; i < 5; ++i) {
        ui::Image* img = imgAvatarMonster[size_t(i)];
        if (!img) continue;
        int id = result_flow::PrefInt(*game::ArenaRanking::TeamKey(i));
        // White clears a tint left on the slot background by an earlier match.
        if (auto* parent = img->node()->parent())
            if (auto* bg = parent->GetComponent<ui::Image>()) bg->color = engine::Color(1.f, 1.f, 1.f, 1.f);
        ShowArenaPicture(img, id);
        img->node()->SetName(std::to_string(id));
    }
}
