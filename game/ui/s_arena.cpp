/*
 * Runs the arena lobby: the player's card, the result of the last match, the ranking list and the
 * ways out to the team editor, a battle or home. The player's data lives in saved preferences and
 * the other rows come from the controller's ranking table, so the player's own row is filled
 * separately from the preferences. Opening the lobby also drops team members that are no longer on
 * the monster bar. One flag, set when the player goes back and cleared on the next opening, blocks
 * the buttons during the slide out.
 */
#include "game/ui/s_arena.h"

#include "engine/core/scene.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/s_win.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/modes/arena_match.h"
#include "game/monsters/monster_info.h"
#include "game/services/send_event_manager.h"
#include "game/ui/s_home.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

const engine::Color kWhite(1.f, 1.f, 1.f, 1.f);
// Fully transparent: images are hidden by colour, so their objects stay active and can be shown
// again by setting white.
const engine::Color kNone(0.f, 0.f, 0.f, 0.f);


std::string PrefText(const std::string& key) {
    auto* p = GamePrefs();
    return p ? p->GetString(key) : std::string();
}

// Species IDs in place order; 0 marks an empty place.
std::array<int, 5> StoredTeam() {
    std::array<int, 5> t{};
    for (int i = 0; i < 5; ++i) t[size_t(i)] = result_flow::PrefInt(*game::ArenaRanking::TeamKey(i));
    return t;
}

// Ranks 1 to 3 show a medal and an empty number, other ranks the reverse. Both halves are set each
// time because a row can be filled again with a different rank.
void ShowMedal(ui::Image* medal, ui::Text* number, int rank, const std::array<ui::SpritePtr, 3>& medals) {
    if (rank >= 1 && rank <= 3) {
        if (medal) {
            medal->sprite = medals[size_t(rank - 1)];
            medal->color = kWhite;
        }
        if (number) number->SetText("");
    } else {
        if (medal) medal->color = kNone;
        if (number) number->SetText(std::to_string(rank));
    }
}

}  // namespace

// An ID below 1, an unknown species or a missing picture hides the image, so callers pass 0 to
// blank a place. The white colour on success undoes an earlier hiding.
void ShowArenaPicture(ui::Image* img, int ID) {
    if (!img) return;
    auto* gc = GameController::ins;
    MonsterInfo* m = ID >= 1 && gc ? gc->FindMonster(ID) : nullptr;
    if (!m || !m->avatar[1]) {
        img->color = kNone;
        return;
    }
    img->sprite = m->avatar[1];
    img->color = kWhite;
}

bool SArena::CheckMonsterAvailable(int IDMonster) {
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (!bar) return false;
    for (BtnChoseMonster* b : bar->allBallButton)
        if (b && b->slot->IDMonster == IDMonster) return true;
    return false;
}

// One team member still on the bar is enough to fight; empty places are skipped.
bool SArena::CheckBattle() {
    for (int id : StoredTeam())
        if (id > 0 && CheckMonsterAvailable(id)) return true;
    return false;
}

bool SArena::CheckAndRefreshArenaData() {
    auto* gc = GameController::ins;
    return gc && gc->arena().CheckAndRefreshArenaData();
}

void SArena::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    leaving_ = false;
    GetMainPlayerInfor();
    // The outcome goes after the card because its layout measures the points text that the card
    // has just set.
    ShowOutcome(GameController::ins ? GameController::ins->TakeArenaOutcome() : std::nullopt);
    LoadTop100ArenaPlayerData();
    // The list returns to the top with its motion stopped, so a fling from the last visit does not
    // carry on.
    if (content) content->anchoredPosition = Vec2(0.f);
    if (scroll) scroll->StopMovement();
    if (culling) culling->Init();
    if (imgBG) {
        imgBG->anchoredPosition = Vec2(0.f, -2000.f);
        auto* bg = imgBG;
        ui::TweenAnchorPos(bg, Vec2(0.f, 100.f), 0.4f)->OnComplete([bg] { ui::TweenAnchorPos(bg, Vec2(0.f), 0.15f); });
    }
}

void SArena::GetMainPlayerInfor() {
    ShowArenaPicture(playerMainAvatar, result_flow::PrefInt(SS::saveAvatar));
    ShowMedal(imgMainTopRank, txtMainRank, result_flow::PrefInt(SS::saveArenaRank), spriteTopRank);
    if (txtMainPoint) txtMainPoint->SetText(std::to_string(result_flow::PrefInt(SS::saveArenaPoint)));
    if (txtMainName) txtMainName->SetText(PrefText(SS::saveArenaName));
    for (int i = 0; i < 5; ++i) {
        const std::string& key = *game::ArenaRanking::TeamKey(i);
        int id = result_flow::PrefInt(key);
        bool available = CheckMonsterAvailable(id);
        // The picture is blanked in the same pass that clears the saved place, so the card and the
        // stored team agree, and the own row filled below reads the cleaned team.
        ShowArenaPicture(monsterMainAvatar[size_t(i)], id > 0 && available ? id : 0);
        // A member that left the bar (released or traded) leaves the team.
        if (!available && id != 0)
            if (auto* p = GamePrefs()) p->SetInt(key, 0);
    }
    // The player's own row of the list says the same as the card (after an edit, too).
    FillOwnRow();
}

void SArena::ShowOutcome(const std::optional<ArenaOutcome>& o) {
    auto show = [](ui::Text* t, const std::string& text, engine::Color c) {
        if (!t) return;
        t->node()->SetActive(!text.empty());
        t->SetText(text);
        t->color = c;
    };
    // Replaces the first "{n}" with the number; a text without the mark is returned unchanged.
    auto fill = [](std::string text, int n) {
        auto at = text.find("{n}");
        if (at != std::string::npos) text.replace(at, 3, std::to_string(n));
        return text;
    };
    const bool applied = o && o->result != ArenaResult::None;
    // Rank 1 is the top, so climbing lowers the number: from 12 to 9 gives 3 and the "up" text,
    // from 9 to 12 gives -3, shown as 3 in the "down" text. No change gives an empty text, which
    // hides the label.
    const int steps = applied ? o->rankBefore - o->rankAfter : 0;  // up the ladder is positive
    show(txtMainRankChange, steps > 0 ? fill(rankUpText, steps) : steps < 0 ? fill(rankDownText, -steps) : "", steps > 0 ? upColor : downColor);
    const int gained = applied ? o->pointsAfter - o->pointsBefore : 0;
    // Only a gain needs its sign added; a loss already carries its minus.
    show(txtMainPointChange, gained > 0 ? "+" + std::to_string(gained) : gained < 0 ? std::to_string(gained) : "",
         gained > 0 ? upColor : downColor);
    // Just after the points, whatever their width.
    if (txtMainPointChange && txtMainPoint) {
        auto* points = ui::RectTransform::Of(txtMainPoint->node());
        auto* change = ui::RectTransform::Of(txtMainPointChange->node());
        // Positions are taken as centres, so half a width leads to the left edge. With points at x
        // 0, 200 wide, a text 60 wide and a change label 100 wide, the label lands at -100 + 60 +
        // 12 + 50 = 22.
        float left = points->anchoredPosition.x - points->sizeDelta.x * 0.5f;
        change->anchoredPosition.x = left + txtMainPoint->PreferredSize().x + 12.f + change->sizeDelta.x * 0.5f;
    }
}

// Ranks start at 1 and rows at 0. Returns false when the rank is outside the list or the rows are
// not built yet, as on the card's first fill; the list loader calls it again afterwards.
bool SArena::FillOwnRow() {
    const int mine = result_flow::PrefInt(SS::saveArenaRank);
    if (mine < 1 || size_t(mine) > allArenaPlayerInfor.size() || !allArenaPlayerInfor[size_t(mine) - 1]) return false;
    Fill(*allArenaPlayerInfor[size_t(mine) - 1], mine - 1, PrefText(SS::saveArenaName), result_flow::PrefInt(SS::saveArenaPoint),
         result_flow::PrefInt(SS::saveAvatar), StoredTeam());
    return true;
}

// The index starts at 0, so the rank shown is one more. The first three rows have their own
// backgrounds and all later ones share the fourth.
void SArena::Fill(ArenaPlayerInfor& row, int i, const std::string& name, int points, int avatar, const std::array<int, 5>& team) {
    ShowMedal(row.topRank, row.txtRank, i + 1, spriteTopRank);
    if (row.background) row.background->sprite = bGArenaPlayerInfo[size_t(i < 3 ? i : 3)];
    if (row.txtName) row.txtName->SetText(name);
    if (row.txtPoint) row.txtPoint->SetText(std::to_string(points));
    ShowArenaPicture(row.playerAvatar, avatar);
    for (size_t k = 0; k < 5; ++k) ShowArenaPicture(row.monsterAvatar[k], team[k]);
}

void SArena::LoadTop100ArenaPlayerData() {
    auto* gc = GameController::ins;
    if (!gc) return;
    CheckAndRefreshArenaData();
    std::vector<game::ArenaData100> table = gc->LoadAllDataRank();
    // Rows are built once and refilled on later visits.
    if (content && allArenaPlayerInfor.empty() && imgArenaPlayerInforPrefabs) {
        // Sized in full beforehand, so a row that could not be created leaves a null and the
        // others keep the index of their table entry.
        allArenaPlayerInfor.assign(table.size(), nullptr);
        for (size_t i = 0; i < table.size(); ++i) {
            engine::Node* n = node()->scene()->Instantiate(imgArenaPlayerInforPrefabs, content->node());
            auto* row = n ? n->GetComponent<ArenaPlayerInfor>() : nullptr;
            if (!row) continue;
            // Rows are 110 units apart: the first sits at -60, the second at -170. For 100 rows
            // the content becomes 11010 high.
            if (auto* rt = n->GetComponent<ui::RectTransform>()) rt->anchoredPosition = Vec2(0.f, -110.f * float(i) - 60.f);
            allArenaPlayerInfor[i] = row;
        }
        content->sizeDelta.y = 110.f * float(table.size()) + 10.f;
    }
    const int mine = result_flow::PrefInt(SS::saveArenaRank);
    for (size_t i = 0; i < table.size() && i < allArenaPlayerInfor.size(); ++i) {
        ArenaPlayerInfor* row = allArenaPlayerInfor[i];
        // The player's row is left out because its values come from the preferences, not the
        // table.
        if (!row || int(i) + 1 == mine) continue;
        const game::ArenaData100& r = table[i];
        Fill(*row, int(i), r.nameArena.value_or(std::string()), r.pointArena, r.avatarArena,
             {r.monster1Arena, r.monster2Arena, r.monster3Arena, r.monster4Arena, r.monster5Arena});
    }
    FillOwnRow();
}

void SArena::BtnChangeInfo() {
    // The lobby on its way out: an editor opened now would stay open over home.
    if (leaving_) return;
    PlayUiSound("Click");
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::PChangeInfo);
}

void SArena::BtnBattle() {
    // With no usable team the tap opens the editor instead. This comes before the click sound,
    // since the editor's handler plays its own.
    if (!CheckBattle()) {
        BtnChangeInfo();
        return;
    }
    auto* gc = GameController::ins;
    auto* ui = UIManager::ins;
    if (!gc || !ui || !ui->pArenaLoading || leaving_) return;
    PlayUiSound("Click");
    int level = result_flow::PrefInt(SS::saveLevel);
    std::string type = SHome::LevelTypeName(SHome::LevelKind(level));
    gc->MarkLevelStart("Arena", type, level);
    // The parameters are put into the event before it is sent, and all of this is done before the
    // loading popup starts the match.
    LevelStart::CustomParameters({{"game_mode", std::string("Arena")}, {"level_type", type}, {"level_number", level}});
    if (SendEventManager::ins) SendEventManager::ins->SendEventBuffer(LevelStart::analyticsEvent);
    ui->ShowPopup(Popup::PArenaLoading);
}

void SArena::IntroArena() { ArenaIntro(); }

void SArena::BtnBack() {
    if (leaving_) return;
    // Set before the tween, so a second tap, a battle or the editor cannot start while the panel
    // slides out. Showing the lobby again clears it.
    leaving_ = true;
    PlayUiSound("Click");
    auto home = [] {
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
    };
    if (!imgBG) {
        home();
        return;
    }
    auto* bg = imgBG;
    // Home is shown only after the rise and the drop have both ended; without a panel it is shown
    // at once.
    ui::TweenAnchorPos(bg, Vec2(0.f, 100.f), 0.15f)->OnComplete([bg, home] {
        ui::TweenAnchorPos(bg, Vec2(0.f, -2000.f), 0.4f)->OnComplete(home);
    });
}
