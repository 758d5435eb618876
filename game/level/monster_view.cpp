/*
 * Runs the bar of monster slots: what each slot shows, which one is picked, and how monsters
 * enter, leave and evolve in it. A slot's content is its IDMonster, and BtnChoseMonster::OnSpawn
 * redraws the slot from that ID, the saved level and the open popup. MonsterView keeps the slots
 * in allBallButton, where index 0 is the watch-video entry and new slots are appended; SortBtn
 * works out the display order separately and leaves that list alone. Picking a slot records it on
 * GameController as the current choice, which other code here falls back on when no slot is named.
 * Changes to the bar are stored through GameController::SaveMonsterView, so the ID has to be set
 * before that call.
 */
#include "game/level/monster_view.h"

#include "engine/core/log.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/ui/p_change_info.h"
#include "game/ui/tutorial.h"

using engine::Vec2;
using engine::Vec3;
using SS = game::StaticString;

namespace {

const engine::Color kWhite(1.f, 1.f, 1.f, 1.f);
// Doubles as the dead mark: MarkDead paints the button with it and IsDead tests for exactly this
// colour.
const engine::Color kRed(1.f, 0.f, 0.f, 1.f);

// Reads as 0 while there is no controller or no preference store, so callers need no check of
// their own.
int PrefInt(const std::string& key) {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(key) : 0;
}

void PlaySound(const std::string& name) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, 1.f);
}

void Click() {
    if (AudioManager::ins) AudioManager::ins->Click();
}

bool Playing() { return GameController::ins && GameController::ins->isPlaying; }

// An ID of zero or less means an empty slot and gives null, as does an ID that no entry of
// allMonster carries.
MonsterInfo* Species(int ID) {
    auto* gc = GameController::ins;
    if (!gc || ID <= 0) return nullptr;
    for (MonsterInfo* m : gc->allMonster)
        if (m && m->ID == ID) return m;
    return nullptr;
}

// Without an ads manager the success callback runs at once, so the reward is still granted.
void PassRewarded(const std::string& placement, const std::function<void()>& onSuccess) {
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(onSuccess, placement);
    else onSuccess();
}

void SetPortrait(engine::ui::Image* img, engine::ui::SpritePtr s, bool nativeSize) {
    if (!img) return;
    img->sprite = std::move(s);
    img->color.a = img->sprite ? 1.f : 0.f;  // no picture: nothing drawn, not a blank square
    if (nativeSize && img->sprite) img->SetNativeSize();
}

}  // namespace

// ---- one slot ---------------------------------------------------------------------------

std::string BtnChoseMonster::text() const { return thisText ? thisText->text : std::string(); }

engine::ui::Image* BtnChoseMonster::ButtonImage() const {
    return thisBtn ? thisBtn->node()->GetComponent<engine::ui::Image>() : nullptr;
}

engine::ui::RectTransform* BtnChoseMonster::Rect() const { return engine::ui::RectTransform::Of(node()); }

// The bound is inclusive: a slot with unlockAtLevel 5 opens as soon as the saved level is 5.
bool BtnChoseMonster::IsUnlocked() const { return unlockAtLevel <= PrefInt(SS::saveLevel); }

// Death is inferred from three signs together: the slot had sent its monster out, that node is
// gone or inactive, and the button is red. A monster that was merely called back does not count,
// since TakeBack clears the flag and paints the button white.
bool BtnChoseMonster::IsDead() const {
    auto* img = ButtonImage();
    bool gone = !monsterSpawned || !monsterSpawned->IsAlive() || !monsterSpawned->activeInHierarchy();
    return isSpawnedObj && gone && img && img->color == kRed;
}

void BtnChoseMonster::MarkDead() {
    if (thisText) thisText->SetText("X");
    if (auto* img = ButtonImage()) img->color = kRed;
    monsterSpawned = nullptr;
    // IsDead requires this flag, so it is set even though the monster pointer has just been
    // cleared.
    isSpawnedObj = true;
}

void BtnChoseMonster::SetInteractable(bool value) {
    if (thisBtn) thisBtn->SetInteractable(value);
}

// Rebuilds the whole look of the slot from its ID and the saved level. An ID above zero that
// matches no species leaves caption and portrait as they were. The last step clears isSpawnedObj,
// so a redrawn slot no longer counts as having a monster out, nor as dead.
void BtnChoseMonster::OnSpawn() {
    bool unlocked = IsUnlocked();
    MonsterInfo* species = Species(IDMonster);
    if (IDMonster <= 0) {
        if (unlocked) SetPortrait(imgAvatar, defaultAvatar, false);
        else SetPortrait(imgAvatar, nullptr, false);
        // The "X" of a dead monster survives a redraw of an empty slot; any other caption becomes
        // "Empty", or blank while the slot is locked.
        if (thisText && text() != "X") thisText->SetText(unlocked ? "Empty" : "");
    } else if (species) {
        if (thisText) thisText->SetText(species->monsterName);
        SetPortrait(imgAvatar, species->avatar[0], false);
        if (auto* img = ButtonImage()) img->color = kWhite;
    }

    auto lockLook = [&] {
        if (btnUnlockAtLv) btnUnlockAtLv->node()->SetActive(!unlocked);
        if (auto* img = ButtonImage()) img->sprite = unlocked ? normalSprite : lockSprite;
        if (!unlocked && btnUnlockAtLv)
            if (auto* t = btnUnlockAtLv->node()->GetComponentInChildren<engine::ui::Text>(true))
                t->SetText("Level " + std::to_string(unlockAtLevel));
        SetInteractable(unlocked);
    };
    // While the arena team editor is open the bar only picks the team: releasing or evolving a
    // monster from there would lose it or leave the arena halfway through an edit.
    bool pickingTeam = UIManager::ins && UIManager::ins->IsPopup(Popup::PChangeInfo);
    // During a level the release and evolve buttons are hidden, and only the lock look is
    // refreshed.
    if (Playing()) {
        if (btnFreeMonster) btnFreeMonster->node()->SetActive(false);
        if (btnEvolve) btnEvolve->node()->SetActive(false);
        lockLook();
    } else {
        lockLook();
        // The unlock effect is for an empty slot that opens at exactly the current level. At level
        // 5 a slot with unlockAtLevel 5 plays it, while one that opened at level 3 does not.
        if (unlocked && unlockAtLevel == PrefInt(SS::saveLevel) && IDMonster <= 0 && canPlayFX) StartRoutine(IEPlayFX());
        if (btnFreeMonster) btnFreeMonster->node()->SetActive(IDMonster >= 0 && !pickingTeam);
        bool canEvolve = IDMonster >= 0 && species && species->IDMonsterEvolve != -1;
        if (btnEvolve) btnEvolve->node()->SetActive(canEvolve && !pickingTeam);
    }
    if (btnEvolve)
        if (auto* img = btnEvolve->node()->GetComponent<engine::ui::Image>()) img->sprite = imgEvolve;
    isSpawnedObj = false;
}

engine::Routine BtnChoseMonster::IEPlayFX() {
    PlaySound("Win");
    for (int i = 0; i < 5; ++i) {
        if (catchEffect) catchEffect->Play();
        co_await engine::WaitSeconds(0.5f);
    }
    // Cleared only after the five bursts, about 2.5 seconds in, so later redraws of this slot do
    // not start the effect again.
    canPlayFX = false;
}

// Counts in allBtnMonster, which SortBtn fills, so the number reflects the bar as it was last
// sorted.
int BtnChoseMonster::CountMonsterAvailable(int ID) const {
    auto* ui = UIManager::ins;
    if (!ui || !ui->monsterView) return 0;
    int n = 0;
    for (auto* b : ui->monsterView->allBtnMonster)
        if (b->IDMonster == ID) ++n;
    return n;
}

int BtnChoseMonster::CountArenaMonsterChosen(int ID) const {
    auto* editor = UIManager::ins ? dynamic_cast<PChangeInfo*>(UIManager::ins->pChangeInfo) : nullptr;
    return editor ? editor->CountChosen(ID) : 0;
}

// Makes this slot the current choice, after a series of checks that can turn the press into
// something else or drop it. isPlayerClick separates a real press from a pick made by the game:
// the choice sound, the hint popup and the refusals for a repeated press or a weak monster apply
// to real presses only.
void BtnChoseMonster::ChooseMonster(bool isPlayerClick) {
    auto* gc = GameController::ins;
    auto* ui = UIManager::ins;
    if (!gc) return;
    // The hurt-monster hint waits for the player's own choice (not a slot the game picks, as
    // a new slot from the slot button is); then says what to do with what the hand holds.
    if (ui && isPlayerClick && ui->IsPopup(Popup::PTutorial4)) {
        ui->ShowPopup(Popup::None);
        node()->scene()->tweens().Timer(0.5f, this)->OnComplete([] { tutorial::AfterChoose(); });
    }
    if (ui && ui->IsPopup(Popup::PChangeInfo)) {
        Click();
        // The arena team editor is open: this slot's monster fills the first empty team place.
        if (auto* editor = dynamic_cast<PChangeInfo*>(ui->pChangeInfo))
            editor->ChooseFromBar(IDMonster, CountMonsterAvailable(IDMonster));
        return;
    }
    // A dead slot cannot be picked, and no slot can change while a thrown ball is still listed.
    if (IsDead() || !gc->listBallSpawned.empty()) return;

    PlayerController* player = gc->player;
    // While catch effects are up, the press only fires the animator triggers that end the catch.
    // The slot is not selected by it.
    if (player && !player->allCatchFX.empty()) {
        if (player->animator) {
            player->animator->SetTrigger("Catching");
            player->animator->SetTrigger("CatchCancel");
        }
        return;
    }
    // Pressing the current slot again is ignored while the hand already holds its monster or is
    // fetching it, so the animation does not restart.
    if (isPlayerClick && gc->currentBtnChoseMonster == this && player && player->animator &&
        (player->animator->IsName(player->clipHoldMons) || player->animator->IsName("getMons")))
        return;
    if (isPlayerClick) {
        // A monster on the field at a fifth of its health or less cannot be called back by a
        // press: with maxHealth 200, it is refused from 40 down.
        if (monsterSpawned && monsterSpawned->activeInHierarchy())
            if (auto* mi = monsterSpawned->GetComponent<MonsterInfo>(); mi && mi->health <= 0.2f * mi->maxHealth) return;
        PlaySound("ChooseMonster");
    }

    gc->chosenMonster = IDMonster;
    gc->currentBtnChoseMonster = this;
    if (ui && ui->monsterView) {
        auto& all = ui->monsterView->allBallButton;
        // Exactly one slot should carry the border, so all the others lose theirs before this one
        // lights up. Index 0 is passed over because it holds no monster.
        for (size_t i = 1; i < all.size(); ++i)
            if (all[i]->imgBorder) all[i]->imgBorder->node()->SetActive(false);
    }
    if (imgBorder) imgBorder->node()->SetActive(true);

    // Choosing a slot whose monster is out calls that monster back, so the hand can hold it again.
    if (isSpawnedObj) TakeBack();

    // Outside a level, or while the avatar is moving between maps, the choice is recorded but the
    // hand does not act on it.
    if (!gc->isPlaying || gc->isMoving) return;
    if (IDMonster != -1 && ui && ui->monsterView) ui->monsterView->SetSlotsInteractable(true);
    if (player && player->animator) player->animator->SetTrigger("GetBall");
}

// Only a monster that is alive and active is despawned, and that happens before the pointer is
// dropped. The slot's own state is reset in either case, so a slot marked dead becomes usable
// again.
void BtnChoseMonster::TakeBack() {
    if (monsterSpawned && monsterSpawned->IsAlive() && monsterSpawned->activeInHierarchy()) {
        if (MonsterInfo* s = Species(IDMonster)) SetPortrait(imgAvatar, s->avatar[0], false);
        if (auto* pm = monsterSpawned->GetComponent<PlayerMonster>()) pm->OnDespawn(false);
    }
    monsterSpawned = nullptr;
    isSpawnedObj = false;
    if (auto* img = ButtonImage()) img->color = kWhite;
}

void BtnChoseMonster::BtnFreeMonster() {
    PlaySound("FreeMonster");
    monsterSpawned = nullptr;
    IDMonster = -1;
    isSpawnedObj = false;
    // Set before OnSpawn because OnSpawn keeps an "X" caption; without this a freed slot could go
    // on showing its dead mark.
    if (thisText) thisText->SetText("Empty");
    SetPortrait(imgAvatar, nullptr, false);
    OnSpawn();
    if (GameController::ins) GameController::ins->SaveMonsterView();
}

void BtnChoseMonster::BtnEvolve() {
    auto* gc = GameController::ins;
    if (!gc || gc->isChoosingBuff) return;
    Click();
    // The callback may run well after the press, so it looks the species up again and gives up if
    // the slot no longer holds one that can evolve.
    PassRewarded("EvolveMonster", [this, gc] {
        MonsterInfo* species = Species(IDMonster);
        if (!species || species->IDMonsterEvolve == -1 || !gc->evolveMaps) return;
        engine::Scene& s = *node()->scene();
        gc->ResetMonsterBallBoss(true);
        gc->currentBtnChoseMonster = this;

        if (gc->currentMap) {
            // Only a map that came from the pool is returned to it; the pointer is cleared either
            // way before the evolve map takes its place.
            if (PoolMap::pool && PoolMap::pool->IsSpawned(gc->currentMap->node())) PoolMap::pool->Despawn(gc->currentMap->node());
            gc->currentMap = nullptr;
        }
        engine::Node* mapNode = PoolMap::pool ? PoolMap::pool->Spawn(gc->evolveMaps->node())
                                              : s.Instantiate(gc->evolveMaps->node()->sourceTemplate());
        gc->currentMap = mapNode ? mapNode->GetComponent<MapController>() : nullptr;
        MapController* map = gc->currentMap;

        if (gc->player && map && !map->playerPos.empty() && map->playerPos[0]) {
            s.tweens().Move(gc->player->node(), map->playerPos[0]->position(), 0.1f);
            s.tweens().LocalRotate(gc->player->node(), Vec3(0.f), 0.1f);
            if (gc->player->transMainCam) s.tweens().LocalRotate(gc->player->transMainCam, Vec3(0.f), 0.1f);
        }
        // While this is set, GameController's win check returns at once, so the evolve map cannot
        // be taken for a cleared level.
        gc->isEvolving = true;
        Vec3 at = map && !map->enemiesPos.empty() && map->enemiesPos[0] ? map->enemiesPos[0]->position() : Vec3(0.f);
        // The monster placed on the map is still the old form. The slot's ID changes to the
        // evolved one only afterwards, and is then saved.
        gc->InstantiatePlayerMonster(species, at, engine::Euler(0.f, 180.f, 0.f));

        IDMonster = species->IDMonsterEvolve;
        gc->SaveMonsterView();
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SEvolve);
    });
}

// ---- the bar ----------------------------------------------------------------------------

void MonsterView::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    // Sorting comes first because it redraws the slots, and that redraw would undo later changes
    // to their state.
    SortBtn();
    if (BtnChoseMonster* reward = slotReward()) {
        if (auto* img = reward->ButtonImage(); img && !btnUnlockSlotSprite.empty()) img->sprite = btnUnlockSlotSprite[0];
    }
    // The first monster slot is picked by default, but not while the team editor is open: there
    // ChooseMonster would put its monster into the arena team.
    if (!(UIManager::ins && UIManager::ins->IsPopup(Popup::PChangeInfo)) && allBallButton.size() > 1)
        allBallButton[1]->ChooseMonster(false);
    UpdateBtnGroupSize();
    auto* gc = GameController::ins;
    if (gc && gc->isPlaying && gc->player && gc->player->animator) gc->player->animator->SetTrigger("GetBall");
    if (PrefInt(SS::saveWatchVideoMonsterBox) > 5)
        if (BtnChoseMonster* reward = slotReward()) reward->SetInteractable(false);
    if (uI_ScrollRectOcclusion) uI_ScrollRectOcclusion->Init();
}

// Redraws every slot from index 1 on, then lays the bar out as monsters, open empty slots, the
// watch-video entry and locked slots. Each gets an x of its running number times kSlotPitch plus
// kSlotFirstX, so with two monsters and one empty slot the watch-video entry stands at number 3.
void MonsterView::SortBtn() {
    allBtnMonster.clear();
    allBtnEmpty.clear();
    allBtnWatchVideo.clear();
    allBtnLock.clear();
    tempAllBallButton.clear();
    if (allBallButton.empty()) return;
    allBtnWatchVideo.push_back(allBallButton[0]);
    int level = PrefInt(SS::saveLevel);
    for (size_t i = 1; i < allBallButton.size(); ++i) {
        BtnChoseMonster* b = allBallButton[i];
        b->OnSpawn();
        if (b->IDMonster > 0) allBtnMonster.push_back(b);
        else if (level < b->unlockAtLevel) allBtnLock.push_back(b);
        else allBtnEmpty.push_back(b);
    }
    for (auto* group : {&allBtnMonster, &allBtnEmpty, &allBtnWatchVideo, &allBtnLock})
        for (BtnChoseMonster* b : *group) {
            b->Rect()->anchoredPosition = Vec2(float(tempAllBallButton.size()) * kSlotPitch + kSlotFirstX, 0.f);
            tempAllBallButton.push_back(b);
        }
}

void MonsterView::UpdateBtnGroupSize() {
    if (!contentListPlayerMonster) return;
    contentListPlayerMonster->sizeDelta.x = float(allBallButton.size()) * kSlotPitch + 15.f;
}

// Appends an empty slot, falling back to a bare node when there is no prefab to build from. It is
// neither drawn nor placed yet; callers run OnSpawn and position it.
BtnChoseMonster* MonsterView::CreateSlot() {
    engine::Node* parent = contentListPlayerMonster ? contentListPlayerMonster->node() : node();
    engine::Node* n = btnChoseMonsterPrefabs ? node()->scene()->Instantiate(btnChoseMonsterPrefabs, parent) : nullptr;
    if (!n) n = node()->scene()->CreateNode("Slot", parent);
    auto* b = n->GetComponent<BtnChoseMonster>();
    if (!b) b = n->AddComponent<BtnChoseMonster>();
    b->IDMonster = -1;
    allBallButton.push_back(b);
    return b;
}

// Puts the new slot where the reward button stands and moves that button one pitch to the right.
// With the reward at number 3 and the first locked slot at 4, they end at 4 and 5 and the new slot
// takes 3.
void MonsterView::TakeRewardPlace(BtnChoseMonster* b) {
    BtnChoseMonster* reward = slotReward();
    if (!reward || reward == b) return;
    Vec2 place = reward->Rect()->anchoredPosition;
    b->Rect()->anchoredPosition = place;
    reward->Rect()->anchoredPosition = place + Vec2(kSlotPitch, 0.f);
    // The locked slots make room at once too; left in place, the reward button would be drawn
    // over the first of them until the bar is next laid out.
    for (BtnChoseMonster* l : allBtnLock)
        if (l != b && l->Rect()->anchoredPosition.x > place.x) l->Rect()->anchoredPosition.x += kSlotPitch;
}

// The animated way to add a slot: locked slots and the reward button slide right by one pitch,
// then the new slot pops up in the gap and becomes the current choice.
void MonsterView::AddEmptyButton() {
    if (IsFull()) return;
    BtnChoseMonster* b = CreateSlot();
    // Zero scale hides the slot until the reward button has moved off its place. With no reward
    // button to wait for, the full scale is set at once further down.
    b->node()->SetLocalScale(Vec3(0.f));
    b->OnSpawn();
    if (b->thisText) b->thisText->SetText("Empty");
    UpdateBtnGroupSize();
    for (BtnChoseMonster* l : allBtnLock)
        engine::ui::TweenAnchorPosX(l->Rect(), l->Rect()->anchoredPosition.x + kSlotPitch, 0.25f);
    if (BtnChoseMonster* reward = slotReward(); reward && reward != b) {
        Vec2 place = reward->Rect()->anchoredPosition;
        b->Rect()->anchoredPosition = place;
        // The tweens finish later, so each callback checks through this weak pointer that the slot
        // still exists before touching it.
        std::weak_ptr<engine::Component> wb = b->weak();
        engine::ui::TweenAnchorPosX(reward->Rect(), place.x + kSlotPitch, 0.25f)->OnComplete([wb, b] {
            if (wb.expired()) return;
            auto& tw = b->node()->scene()->tweens();
            tw.Scale(b->node(), Vec3(1.15f), 0.25f)->OnComplete([wb, b] {
                if (!wb.expired()) b->node()->scene()->tweens().Scale(b->node(), Vec3(1.f), 0.15f);
            });
        });
    } else {
        b->node()->SetLocalScale(Vec3(1.f));
    }
    b->ChooseMonster(false);
}

// Adds the slot at its final place without animation and, unlike AddEmptyButton, leaves the
// current choice alone.
void MonsterView::AddEmptyButtonNotScroll() {
    if (IsFull()) return;
    BtnChoseMonster* b = CreateSlot();
    b->OnSpawn();
    if (b->thisText) b->thisText->SetText("Empty");
    UpdateBtnGroupSize();
    TakeRewardPlace(b);
}

void MonsterView::RewardMonster(MonsterInfo* info) {
    if (!info) return;
    BtnChoseMonster* b = nullptr;
    if (IsFull()) {
        // A full bar takes the monster into its first empty slot; with none it is only collected.
        for (size_t i = 1; i < allBallButton.size() && !b; ++i)
            if (allBallButton[i]->IDMonster <= 0 && allBallButton[i]->IsUnlocked()) b = allBallButton[i];
        if (!b) {
            engine::log::Info("The monster bar is full; {} goes to the collection only", info->monsterName);
            if (auto* gc = GameController::ins) gc->SaveMonsterCollection(info->ID);
            return;
        }
    } else {
        b = CreateSlot();
        UpdateBtnGroupSize();
        TakeRewardPlace(b);
    }
    // The target slot is passed explicitly, because a null one would send the monster into the
    // currently chosen slot. This also sets the ID that the save below stores.
    AddMonsterToBtn(info->monsterName, info->ID, info->avatar[0], b);
    if (auto* gc = GameController::ins) {
        gc->SaveMonsterCollection(info->ID);
        gc->SaveMonsterView();
    }
    b->OnSpawn();
}

// Evolves in place, with no ad and no change of map. It returns the new species, or null with the
// slot untouched when the slot is empty or its species has no known evolution.
MonsterInfo* MonsterView::EvolveSlot(BtnChoseMonster* b) {
    auto* gc = GameController::ins;
    MonsterInfo* species = gc && b && b->IDMonster > 0 ? gc->FindMonster(b->IDMonster) : nullptr;
    MonsterInfo* evolved = species && species->IDMonsterEvolve > 0 ? gc->FindMonster(species->IDMonsterEvolve) : nullptr;
    if (!evolved) return nullptr;
    b->IDMonster = evolved->ID;
    b->OnSpawn();
    gc->SaveMonsterView();
    return evolved;
}

void MonsterView::AddMonsterToBtn(const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar,
                                  BtnChoseMonster* btn) {
    if (!btn && GameController::ins) btn = GameController::ins->currentBtnChoseMonster;
    if (!btn) return;
    btn->IDMonster = ID;
    // The caption keeps the bar's one size (names too long for it shrink to fit): a caught
    // monster's name, and the "Empty" its slot shows once freed, match every other slot's.
    if (btn->thisText) btn->thisText->SetText(nameOfMonster);
    SetPortrait(btn->imgAvatar, std::move(avatar), true);
    // The new occupant has not been sent out, so choosing the slot next must not try to call it
    // back.
    btn->isSpawnedObj = false;
}

void MonsterView::BtnWatchAds() {
    auto* gc = GameController::ins;
    if (gc && !gc->listBallSpawned.empty()) return;
    Click();
    PassRewarded("BtnUnlockSlot", [this, gc] {
        if (!gc || !gc->prefs) return;
        // The count is read when the reward arrives, not at the press. A count of 5 still passes,
        // is stored as 6 and disables the button, so counting from 0 gives six slots in all.
        int a = gc->prefs->GetInt(SS::saveWatchVideoMonsterBox);
        if (a > 5 || IsFull()) return;
        AddEmptyButton();
        gc->prefs->SetInt(SS::saveWatchVideoMonsterBox, a + 1);
        if (a + 1 > 5)
            if (BtnChoseMonster* reward = slotReward()) reward->SetInteractable(false);
        gc->SaveMonsterView();
    });
}

// Index 0 is left out, so the reward button stays disabled once its limit is reached.
void MonsterView::SetSlotsInteractable(bool value) {
    for (size_t i = 1; i < allBallButton.size(); ++i) allBallButton[i]->SetInteractable(value);
}

// Writes the two fields only, with no redraw and no save; the index must lie within allBallButton.
void MonsterView::Access::SetSlot(int i, int IDMonster, int unlockAtLevel) {
    auto* b = v_.allBallButton[size_t(i)];
    b->IDMonster = IDMonster;
    b->unlockAtLevel = unlockAtLevel;
}

void RotateMonsterInBox::OnUpdate() { node()->Rotate(Vec3(0.f, 0.5f, 0.f)); }
