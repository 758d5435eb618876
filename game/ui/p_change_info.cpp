/*
 * Lets the player edit the arena name, avatar and five-monster team in a popup. Show loads the
 * stored values into the widgets, and the team is then edited only in the slots: ChooseFromBar
 * fills them and BtnUnchoose empties them. BtnSaveChange stores name and team and goes on to
 * BtnQuit, which slides the popup out and closes it. The avatar is the exception, being stored as
 * soon as it is tapped. closing_ blocks both buttons from the first quit until the next showing.
 */
#include "game/ui/p_change_info.h"

#include "engine/core/scene.h"
#include "engine/store/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/s_win.h"
#include "game/level/game_controller.h"
#include "game/modes/arena_ranking.h"
#include "game/ui/s_arena.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

namespace {


}  // namespace

// ---- avatar items ---------------------------------------------------------------------------

void ArenaAvatar::OnSpawn(int _IDMonster) {
    IDMonster = _IDMonster;
    // The active border doubles as the mark of the chosen avatar; BtnUse tests it to see whether
    // the choice has to move.
    if (imgBorder) imgBorder->node()->SetActive(IDMonster == result_flow::PrefInt(SS::saveAvatar));
    ShowArenaPicture(imgAvatar, IDMonster);
}

void ArenaAvatar::BtnUse() {
    PlayUiSound("Click");
    if (imgBorder && !imgBorder->node()->activeSelf() && owner) {
        // All borders go off before this one goes on, so one avatar at most stays marked.
        for (ArenaAvatar* a : owner->arenaAvatars)
            if (a && a->imgBorder) a->imgBorder->node()->SetActive(false);
        imgBorder->node()->SetActive(true);
    }
    // Stored right away, so leaving through BtnQuit without saving keeps the new avatar.
    if (auto* p = GamePrefs()) p->SetInt(SS::saveAvatar, IDMonster);
    if (owner) ShowArenaPicture(owner->mainAvatar, IDMonster);
}

// ---- team places ----------------------------------------------------------------------------

void ArenaMonsterSlot::Set(int ID) {
    // Every ID of 0 or below becomes -1, the one value ChooseFromBar takes for an empty place.
    IDMonster = ID > 0 ? ID : -1;
    if (btnUnchoose) btnUnchoose->node()->SetActive(IDMonster > 0);
    ShowArenaPicture(imgAvatarMonster, IDMonster);
}

void ArenaMonsterSlot::BtnUnchoose() {
    PlayUiSound("Click");
    Set(-1);
}

// ---- the popup ------------------------------------------------------------------------------

void PChangeInfo::Show(bool value) {
    UIController::Show(value);
    if (!value) {
        DestroyAvatars();
        // A nonzero barOrder_ means the bar is raised and holds its order from before. With the
        // bar at 5 and the popup at 10, showing lifts the bar to 11 and hiding brings it back to
        // 5.
        if (barCanvas && barOrder_) barCanvas->sortingOrder = barOrder_;
        barOrder_ = 0;
        return;
    }
    // Without this reset, Save and Quit would stay dead after the first closing.
    closing_ = false;
    // The test on barOrder_ keeps a repeated Show(true) from saving the raised order as the
    // original one.
    if (barCanvas && !barOrder_) {
        barOrder_ = barCanvas->sortingOrder;
        if (auto* own = ui::Canvas::RootOf(node())) barCanvas->sortingOrder = own->sortingOrder + 1;
    }
    if (imgBG) imgBG->anchoredPosition = Vec2(0.f, 1250.f);
    LoadAvatar();
    ShowArenaPicture(mainAvatar, result_flow::PrefInt(SS::saveAvatar));
    // The popup opens on the monster tab, with the avatar panel parked 700 to the right. Sprite 1
    // marks the selected tab, sprite 0 the other.
    if (allChooseMonster) allChooseMonster->anchoredPosition = Vec2(0.f);
    if (allChooseAvatar) allChooseAvatar->anchoredPosition = Vec2(700.f, 0.f);
    if (btnAllChooseMonster) btnAllChooseMonster->sprite = spritesChooseMonster[1];
    if (btnAllChooseAvatar) btnAllChooseAvatar->sprite = spritesChooseAvatar[0];
    for (int i = 0; i < 5; ++i) {
        ArenaMonsterSlot* slot = allSlotMonster[size_t(i)];
        if (!slot) continue;
        int id = result_flow::PrefInt(*game::ArenaRanking::TeamKey(i));
        // A saved monster that is no longer available leaves its place empty; the preference
        // itself changes only on saving.
        slot->Set(id > 0 && SArena::CheckMonsterAvailable(id) ? id : -1);
    }
    // The stored name shows until something is typed.
    if (inputName) inputName->SetTextWithoutNotify("");
    if (txtPlaceholder) {
        auto* p = GamePrefs();
        txtPlaceholder->SetText(p ? p->GetString(SS::saveArenaName) : std::string());
    }
    if (imgBG) {
        auto* bg = imgBG;
        // The panel comes down from 1250 to 0 and then settles back up at 100, its resting place.
        ui::TweenAnchorPos(bg, Vec2(0.f), 0.3f)->OnComplete([bg] { ui::TweenAnchorPos(bg, Vec2(0.f, 100.f), 0.15f); });
    }
}

void PChangeInfo::DestroyAvatars() {
    for (ArenaAvatar* a : arenaAvatars)
        if (a && a->IsAlive()) node()->scene()->Destroy(a->node());
    // Emptied along with the nodes so that BtnUse does not walk over destroyed items.
    arenaAvatars.clear();
}

void PChangeInfo::LoadAvatar() {
    auto* gc = GameController::ins;
    if (!gc || !avatarContent || !arenaAvatarPrefabs) return;
    // Clears the previous items first, so a second load does not double the grid.
    DestroyAvatars();
    std::vector<int> ids = gc->LoadMonsterCollection();
    // An empty collection still offers monster 1, so there is an avatar to pick.
    if (ids.empty()) ids = {1};
    for (size_t k = 0; k < ids.size(); ++k) {
        engine::Node* n = node()->scene()->Instantiate(arenaAvatarPrefabs, avatarContent->node());
        auto* item = n ? n->GetComponent<ArenaAvatar>() : nullptr;
        if (!item) continue;
        item->owner = this;
        item->OnSpawn(ids[k]);
        float c = float(k % 3), w = float(k / 3);
        // Three columns, 125 apart and centred on 0. Item 4 falls in column 1, row 1, and lands at
        // (0, -200).
        if (auto* rt = n->GetComponent<ui::RectTransform>()) rt->anchoredPosition = Vec2(125.f * c - 125.f, -125.f * w - 75.f);
        arenaAvatars.push_back(item);
    }
    // The division is whole: 7 items give 2 x 125 + 150 = 400, which reaches past the third row's
    // centre at -325.
    avatarContent->sizeDelta.y = 125.f * float(ids.size() / 3) + 150.f;
    avatarContent->anchoredPosition.y = 0.f;
}

void PChangeInfo::BtnChooseMonster() {
    PlayUiSound("Click");
    if (allChooseMonster) ui::TweenAnchorPos(allChooseMonster, Vec2(0.f), 0.25f);
    if (allChooseAvatar) ui::TweenAnchorPos(allChooseAvatar, Vec2(700.f, 0.f), 0.25f);
    if (btnAllChooseMonster) btnAllChooseMonster->sprite = spritesChooseMonster[1];
    if (btnAllChooseAvatar) btnAllChooseAvatar->sprite = spritesChooseAvatar[0];
}

void PChangeInfo::BtnChooseAvatar() {
    PlayUiSound("Click");
    // The panels move as one strip: monsters leave to the left while avatars enter from the right,
    // and BtnChooseMonster runs it backwards.
    if (allChooseMonster) ui::TweenAnchorPos(allChooseMonster, Vec2(-700.f, 0.f), 0.25f);
    if (allChooseAvatar) ui::TweenAnchorPos(allChooseAvatar, Vec2(0.f), 0.25f);
    if (btnAllChooseMonster) btnAllChooseMonster->sprite = spritesChooseMonster[0];
    if (btnAllChooseAvatar) btnAllChooseAvatar->sprite = spritesChooseAvatar[1];
}

int PChangeInfo::CountChosen(int ID) const {
    int n = 0;
    for (const ArenaMonsterSlot* s : allSlotMonster)
        if (s && s->IDMonster == ID) ++n;
    return n;
}

bool PChangeInfo::ChooseFromBar(int ID, int available) {
    // The same monster may fill several places, up to the copies available: with 2 available and 2
    // chosen, a third is refused. A full team also returns false.
    if (CountChosen(ID) >= available) return false;
    for (ArenaMonsterSlot* s : allSlotMonster)
        if (s && s->IDMonster == -1) {
            s->Set(ID);
            return true;
        }
    return false;
}

void PChangeInfo::BtnSaveChange() {
    if (closing_) return;
    PlayUiSound("Click");
    if (auto* p = GamePrefs()) {
        // An untouched field is empty, since Show clears it, and so leaves the stored name alone.
        if (inputName && !inputName->text().empty()) p->SetString(SS::saveArenaName, inputName->text());
        for (int i = 0; i < 5; ++i)
            p->SetInt(*game::ArenaRanking::TeamKey(i), allSlotMonster[size_t(i)] ? allSlotMonster[size_t(i)]->IDMonster : -1);
    }
    // Comes after the writes, so the lobby call in BtnQuit finds the new values already stored.
    BtnQuit();
}

void PChangeInfo::BtnQuit() {
    if (closing_) return;
    // Set before the tweens start, so a second tap during the 0.45 seconds of closing does
    // nothing.
    closing_ = true;
    PlayUiSound("Click");
    if (inputName) inputName->DeactivateInputField();
    if (lobby) lobby->GetMainPlayerInfor();
    // Captures nothing and looks up the UI manager only when it runs, which is normally after both
    // tweens.
    auto close = [] {
        if (!UIManager::ins) return;
        UIManager::ins->ShowMonsterView(EnumMonsterView::None);
        UIManager::ins->ShowPopup(Popup::None);
    };
    if (!imgBG) {
        close();
        return;
    }
    auto* bg = imgBG;
    // The opening in reverse: from 100 down to 0, then up and out to 1250. The popup is closed
    // only at the end, so the slide stays visible.
    ui::TweenAnchorPos(bg, Vec2(0.f), 0.15f)->OnComplete([bg, close] {
        ui::TweenAnchorPos(bg, Vec2(0.f, 1250.f), 0.3f)->OnComplete(close);
    });
}
