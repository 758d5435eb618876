/*
 * Shows the player's team as a scrolling bar of slot buttons and passes presses on them to the
 * team. The Team holds the slots; the bar listens to its signals and repaints the matching button,
 * mostly through OnSpawn, which reads the slot afresh. allBallButton and the team's slots share
 * one order, and EntryOf depends on it, so a button and its slot are added together and the list
 * is never reordered. Entry 0 is the watch-video button, which is why the loops over ordinary
 * slots start at 1. SortBtn arranges the buttons on screen by group without touching that order.
 */
#include "game/ui/monster_view.h"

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
const engine::Color kRed(1.f, 0.f, 0.f, 1.f);

// Gives 0 when there is no controller or no store, so callers then see level 0 and no videos
// watched.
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

MonsterInfo* Species(int ID) { return GameController::ins ? GameController::ins->SpeciesOrNull(ID) : nullptr; }

// With no ads manager the reward is given at once, so the button still works.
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

// The "X" is also a mark: OnSpawn leaves it in place on an empty slot, so a repaint does not turn
// a fallen monster's caption into "Empty".
void BtnChoseMonster::ShowDead() {
    if (thisText) thisText->SetText("X");
    if (auto* img = ButtonImage()) img->color = kRed;
}

void BtnChoseMonster::SetInteractable(bool value) {
    if (thisBtn) thisBtn->SetInteractable(value);
}

// Repaints the whole button from its slot. It runs on each refresh and not just on creation, so it
// must stay correct when called repeatedly.
void BtnChoseMonster::OnSpawn() {
    if (!slot) return;
    const int ID = slot->IDMonster;
    bool unlocked = IsUnlocked();
    MonsterInfo* species = Species(ID);
    // Both 0 and -1 mean an empty slot here. An unlocked one shows the default picture, a locked
    // one shows none and has no caption.
    if (ID <= 0) {
        if (unlocked) SetPortrait(imgAvatar, defaultAvatar, false);
        else SetPortrait(imgAvatar, nullptr, false);
        if (thisText && text() != "X") thisText->SetText(unlocked ? "Empty" : "");
    } else if (species) {
        if (thisText) thisText->SetText(species->monsterName);
        SetPortrait(imgAvatar, species->avatar[0], false);
        if (auto* img = ButtonImage()) img->color = kWhite;
    }

    // Sets the lock label, the button's sprite and whether it can be pressed together, so the
    // three cannot disagree. Both branches below use it.
    auto lockLook = [&] {
        if (btnUnlockAtLv) btnUnlockAtLv->node()->SetActive(!unlocked);
        if (auto* img = ButtonImage()) img->sprite = unlocked ? normalSprite : lockSprite;
        if (!unlocked && btnUnlockAtLv)
            if (auto* t = btnUnlockAtLv->node()->GetComponentInChildren<engine::ui::Text>(true))
                t->SetText("Level " + std::to_string(slot->unlockAtLevel));
        SetInteractable(unlocked);
    };
    // While the arena team editor is open the bar only picks the team: releasing or evolving a
    // monster from there would lose it or leave the arena halfway through an edit.
    bool pickingTeam = UIManager::ins && UIManager::ins->IsPopup(Popup::PChangeInfo);
    if (Playing()) {
        if (btnFreeMonster) btnFreeMonster->node()->SetActive(false);
        if (btnEvolve) btnEvolve->node()->SetActive(false);
        lockLook();
    } else {
        lockLook();
        // Celebrates a slot that opens at exactly the saved level and is still empty. With level 5
        // saved, a slot that unlocks at 5 plays the effect, while one that unlocked at 3 does not.
        if (unlocked && slot->unlockAtLevel == PrefInt(SS::saveLevel) && ID <= 0 && canPlayFX) StartRoutine(IEPlayFX());
        if (btnFreeMonster) btnFreeMonster->node()->SetActive(ID >= 0 && !pickingTeam);
        // An evolution ID of -1 marks a species that has no further form.
        bool canEvolve = ID >= 0 && species && species->IDMonsterEvolve != -1;
        if (btnEvolve) btnEvolve->node()->SetActive(canEvolve && !pickingTeam);
    }
    if (btnEvolve)
        if (auto* img = btnEvolve->node()->GetComponent<engine::ui::Image>()) img->sprite = imgEvolve;
    slot->Refreshed();
}

engine::Routine BtnChoseMonster::IEPlayFX() {
    PlaySound("Win");
    for (int i = 0; i < 5; ++i) {
        if (catchEffect) catchEffect->Play();
        co_await engine::WaitSeconds(0.5f);
    }
    // Cleared after the fifth burst, about 2.5 seconds in, so later repaints do not celebrate the
    // same slot again.
    canPlayFX = false;
}

// Counts over the group that SortBtn filled, so a button that gained its monster since the last
// sort is not included. The IDs themselves are read from the slots as they are now.
int BtnChoseMonster::CountMonsterAvailable(int ID) const {
    auto* ui = UIManager::ins;
    if (!ui || !ui->monsterView) return 0;
    int n = 0;
    for (auto* b : ui->monsterView->allBtnMonster)
        if (b->slot->IDMonster == ID) ++n;
    return n;
}

int BtnChoseMonster::CountArenaMonsterChosen(int ID) const {
    auto* editor = UIManager::ins ? dynamic_cast<PChangeInfo*>(UIManager::ins->pChangeInfo) : nullptr;
    return editor ? editor->CountChosen(ID) : 0;
}

// A press has one of two outcomes: with the arena team editor open it offers the monster to the
// editor and stops, otherwise the team makes the slot its choice. The team is not told about
// presses meant for the editor.
void BtnChoseMonster::ChooseMonster(bool isPlayerClick) {
    auto* ui = UIManager::ins;
    if (!GameController::ins || !slot) return;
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
            editor->ChooseFromBar(slot->IDMonster, CountMonsterAvailable(slot->IDMonster));
        return;
    }
    if (team) team->Choose(slot, isPlayerClick);
}

void BtnChoseMonster::BtnFreeMonster() {
    if (team) team->Free(slot);
}

void BtnChoseMonster::BtnEvolve() {
    if (team) team->Evolve(slot);
}

// ---- the bar ----------------------------------------------------------------------------

void MonsterView::SetTeam(Team* t) {
    // The kept connections belong to the previous team and are dropped before the new ones are
    // made. Passing null therefore leaves the bar listening to no team.
    heard_.clear();
    team = t;
    if (!t) return;
    // Starts at the number of buttons already present, so only slots without one get a new button.
    // With one button and five slots it creates buttons 1 to 4. The team must be set before this,
    // because Bind copies it into each button.
    for (size_t i = allBallButton.size(); i < t->slots.size(); ++i) CreateSlot(t->slots[i].get());
    auto entry = [this](TeamSlot* s) { return EntryOf(s); };
    heard_.push_back(t->slotRestored.Connect([this](TeamSlot* s) { PlaceRestored(s); }));
    heard_.push_back(t->chosen.Connect([this](TeamSlot* s) {
        // Clears every border before lighting one, so at most one slot looks chosen. A slot
        // without a button leaves them all dark.
        for (size_t i = 1; i < allBallButton.size(); ++i)
            if (allBallButton[i]->imgBorder) allBallButton[i]->imgBorder->node()->SetActive(false);
        if (BtnChoseMonster* b = EntryOf(s); b && b->imgBorder) b->imgBorder->node()->SetActive(true);
    }));
    heard_.push_back(t->recalled.Connect([entry](TeamSlot* s) {
        if (BtnChoseMonster* b = entry(s))
            if (MonsterInfo* m = Species(s->IDMonster)) SetPortrait(b->imgAvatar, m->avatar[0], false);
    }));
    heard_.push_back(t->backInPlay.Connect([entry](TeamSlot* s) {
        if (BtnChoseMonster* b = entry(s))
            if (auto* img = b->ButtonImage()) img->color = kWhite;
    }));
    heard_.push_back(t->freed.Connect([entry](TeamSlot* s) {
        BtnChoseMonster* b = entry(s);
        if (!b) return;
        // The caption is written before OnSpawn because OnSpawn would keep an "X" left from a
        // fallen monster.
        if (b->thisText) b->thisText->SetText("Empty");
        SetPortrait(b->imgAvatar, nullptr, false);
        b->OnSpawn();
    }));
    heard_.push_back(t->monsterPut.Connect([entry](TeamSlot* s, const std::string& name, engine::ui::SpritePtr avatar) {
        BtnChoseMonster* b = entry(s);
        if (!b) return;
        // The caption keeps the bar's one size (names too long for it shrink to fit): a caught
        // monster's name, and the "Empty" its slot shows once freed, match every other slot's.
        if (b->thisText) b->thisText->SetText(name);
        SetPortrait(b->imgAvatar, std::move(avatar), true);
    }));
    heard_.push_back(t->caught.Connect([entry](TeamSlot* s) {
        if (BtnChoseMonster* b = entry(s); b && b->catchEffect) b->catchEffect->Play();
    }));
    heard_.push_back(t->fell.Connect([entry](TeamSlot* s) {
        if (BtnChoseMonster* b = entry(s)) b->ShowDead();
    }));
    heard_.push_back(t->refresh.Connect([entry](TeamSlot* s) {
        if (BtnChoseMonster* b = entry(s)) b->OnSpawn();
    }));
    heard_.push_back(t->slotsInteractable.Connect([this](bool on) { SetSlotsInteractable(on); }));
    heard_.push_back(t->toolsHidden.Connect([this] {
        // Hides the tools only; the next OnSpawn outside play decides again whether to show them.
        for (size_t i = 1; i < allBallButton.size(); ++i) {
            BtnChoseMonster* b = allBallButton[i];
            if (b->btnFreeMonster) b->btnFreeMonster->node()->SetActive(false);
            if (b->btnEvolve) b->btnEvolve->node()->SetActive(false);
        }
    }));
    heard_.push_back(t->fightingPortrait.Connect([entry](TeamSlot* s, engine::ui::SpritePtr avatar) {
        BtnChoseMonster* b = entry(s);
        if (!b || !b->imgAvatar) return;
        b->imgAvatar->sprite = avatar;
        if (avatar) b->imgAvatar->SetNativeSize();
    }));
    heard_.push_back(t->evolveShown.Connect([] {
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SEvolve);
    }));
}

// Finds the button by the slot's index in the team, then checks that the button really holds that
// slot. A slot that has no button yet, or a mismatch in order, gives null, and the signal handlers
// test for it.
BtnChoseMonster* MonsterView::EntryOf(const TeamSlot* s) const {
    if (!s || !team) return nullptr;
    int i = team->IndexOf(s);
    return i >= 0 && size_t(i) < allBallButton.size() && allBallButton[size_t(i)]->slot == s ? allBallButton[size_t(i)] : nullptr;
}

// Appends to the end, so the slot must be the one at that same index in the team, or EntryOf will
// not find the button.
void MonsterView::Bind(BtnChoseMonster* b, TeamSlot* s) {
    b->slot = s;
    b->team = team;
    allBallButton.push_back(b);
}

void MonsterView::AddEntry(BtnChoseMonster* b) {
    if (!team || !b) return;
    Bind(b, team->AddSlot());
}

void MonsterView::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    // Comes first because it repaints and places the slots that the steps below build on.
    SortBtn();
    if (BtnChoseMonster* reward = slotReward()) {
        if (auto* img = reward->ButtonImage(); img && !btnUnlockSlotSprite.empty()) img->sprite = btnUnlockSlotSprite[0];
    }
    // Skipped while the arena team editor is open, since choosing a slot then would put its
    // monster into the arena team.
    if (!(UIManager::ins && UIManager::ins->IsPopup(Popup::PChangeInfo)) && allBallButton.size() > 1)
        allBallButton[1]->ChooseMonster(false);
    UpdateBtnGroupSize();
    auto* gc = GameController::ins;
    if (gc && gc->isPlaying && gc->player && gc->player->animator) gc->player->animator->SetTrigger("GetBall");
    // More than 5 counted videos use up the offer, the same limit BtnWatchAds applies.
    if (PrefInt(SS::saveWatchVideoMonsterBox) > 5)
        if (BtnChoseMonster* reward = slotReward()) reward->SetInteractable(false);
    if (uI_ScrollRectOcclusion) uI_ScrollRectOcclusion->Init();
}

// Rebuilds the groups and lays them out from left to right: slots with monsters, empty slots, the
// video button, then locked slots. tempAllBallButton holds the order on screen, while
// allBallButton keeps the order of the team.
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
        // A slot with a monster goes to the first group even if its level is not reached. Among
        // the others, at saved level 4 a slot that unlocks at 5 is locked and one that unlocks at
        // 4 is empty.
        if (b->slot->IDMonster > 0) allBtnMonster.push_back(b);
        else if (level < b->slot->unlockAtLevel) allBtnLock.push_back(b);
        else allBtnEmpty.push_back(b);
    }
    for (auto* group : {&allBtnMonster, &allBtnEmpty, &allBtnWatchVideo, &allBtnLock})
        for (BtnChoseMonster* b : *group) {
            // The number of buttons placed so far is the next position, so the first lands at
            // kSlotFirstX and the third two pitches further on.
            b->Rect()->anchoredPosition = Vec2(float(tempAllBallButton.size()) * kSlotPitch + kSlotFirstX, 0.f);
            tempAllBallButton.push_back(b);
        }
}

void MonsterView::UpdateBtnGroupSize() {
    if (!contentListPlayerMonster) return;
    contentListPlayerMonster->sizeDelta.x = float(allBallButton.size()) * kSlotPitch + 15.f;
}

// Given a slot, makes a button for it; given none, first adds a new empty slot to the team, so a
// team must be set. Callers that change the number of buttons also call UpdateBtnGroupSize, or the
// content would stay too narrow to hold the new one.
BtnChoseMonster* MonsterView::CreateSlot(TeamSlot* s) {
    engine::Node* parent = contentListPlayerMonster ? contentListPlayerMonster->node() : node();
    engine::Node* n = btnChoseMonsterPrefabs ? node()->scene()->Instantiate(btnChoseMonsterPrefabs, parent) : nullptr;
    // A bare node stands in for the prefab. Its button has no pictures or texts assigned, one
    // reason the painting code tests each of them.
    if (!n) n = node()->scene()->CreateNode("Slot", parent);
    auto* b = n->GetComponent<BtnChoseMonster>();
    if (!b) b = n->AddComponent<BtnChoseMonster>();
    if (!s) {
        s = team->AddSlot();
        s->IDMonster = -1;
    }
    Bind(b, s);
    return b;
}

// Puts the new button where the video button stood and moves that one a pitch to the right. If the
// pitch were 100 and the video button stood at 300, the new slot takes 300, the video button 400,
// and a locked slot at 400 goes to 500.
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

void MonsterView::AddEmptyButton() {
    if (!team || IsFull()) return;
    BtnChoseMonster* b = CreateSlot();
    // Starts invisible and grows once the video button has slid out of its place.
    b->node()->SetLocalScale(Vec3(0.f));
    b->OnSpawn();
    if (b->thisText) b->thisText->SetText("Empty");
    UpdateBtnGroupSize();
    for (BtnChoseMonster* l : allBtnLock)
        engine::ui::TweenAnchorPosX(l->Rect(), l->Rect()->anchoredPosition.x + kSlotPitch, 0.25f);
    if (BtnChoseMonster* reward = slotReward(); reward && reward != b) {
        Vec2 place = reward->Rect()->anchoredPosition;
        b->Rect()->anchoredPosition = place;
        // The tweens can outlast the button, so each completion checks the weak pointer before it
        // touches the button.
        std::weak_ptr<engine::Component> wb = b->weak();
        engine::ui::TweenAnchorPosX(reward->Rect(), place.x + kSlotPitch, 0.25f)->OnComplete([wb, b] {
            if (wb.expired()) return;
            auto& tw = b->node()->scene()->tweens();
            tw.Scale(b->node(), Vec3(1.15f), 0.25f)->OnComplete([wb, b] {
                if (!wb.expired()) b->node()->scene()->tweens().Scale(b->node(), Vec3(1.f), 0.15f);
            });
        });
    } else {
        // With no video button there is no slide to wait for, so the slot appears at full size at
        // once.
        b->node()->SetLocalScale(Vec3(1.f));
    }
    b->ChooseMonster(false);
}

void MonsterView::AddEmptyButtonNotScroll() {
    if (team) team->RestoreSlot();
}

void MonsterView::PlaceRestored(TeamSlot* s) {
    BtnChoseMonster* b = CreateSlot(s);
    // The slot comes back empty, whatever monster it held before, and is marked so before OnSpawn
    // reads it.
    s->IDMonster = -1;
    b->OnSpawn();
    if (b->thisText) b->thisText->SetText("Empty");
    UpdateBtnGroupSize();
    TakeRewardPlace(b);
}

// Gives the player a monster outside a catch. With room in the bar it always gets a new slot, even
// if an empty one exists; empty slots are used only when the bar is full.
void MonsterView::RewardMonster(MonsterInfo* info) {
    if (!info || !team) return;
    BtnChoseMonster* b = nullptr;
    if (IsFull()) {
        // A full bar takes the monster into its first empty slot; with none it is only collected.
        for (size_t i = 1; i < allBallButton.size() && !b; ++i)
            if (allBallButton[i]->slot->IDMonster <= 0 && allBallButton[i]->IsUnlocked()) b = allBallButton[i];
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
    // The monster goes into the slot before the saves below, so that the saved bar includes it.
    AddMonsterToBtn(info->monsterName, info->ID, info->avatar[0], b);
    if (auto* gc = GameController::ins) {
        gc->SaveMonsterCollection(info->ID);
        gc->SaveMonsterView();
    }
    b->OnSpawn();
}

// Returns the new species, or null with nothing changed when the slot is empty, its species is
// unknown or it has no evolution. The ID changes before the repaint and the save, as both need the
// new one.
MonsterInfo* MonsterView::EvolveSlot(BtnChoseMonster* b) {
    auto* gc = GameController::ins;
    MonsterInfo* species = gc && b && b->slot->IDMonster > 0 ? gc->FindMonster(b->slot->IDMonster) : nullptr;
    MonsterInfo* evolved = species && species->IDMonsterEvolve > 0 ? gc->FindMonster(species->IDMonsterEvolve) : nullptr;
    if (!evolved) return nullptr;
    b->slot->IDMonster = evolved->ID;
    b->OnSpawn();
    gc->SaveMonsterView();
    return evolved;
}

// The team does the work and the button is repainted through its signals. A null button passes a
// null slot, which leaves the choice of slot to the team.
void MonsterView::AddMonsterToBtn(const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar,
                                  BtnChoseMonster* btn) {
    if (team) team->Put(btn ? btn->slot : nullptr, nameOfMonster, ID, std::move(avatar));
}

void MonsterView::BtnWatchAds() {
    auto* gc = GameController::ins;
    // No slot can be unlocked while spawned balls are still listed.
    if (gc && !gc->listBallSpawned.empty()) return;
    Click();
    PassRewarded("BtnUnlockSlot", [this, gc] {
        if (!gc || !gc->prefs) return;
        int a = gc->prefs->GetInt(SS::saveWatchVideoMonsterBox);
        // Checked again here because the reward may arrive well after the press. Leaving before
        // AddEmptyButton also keeps a full bar from using up one of the counted videos.
        if (a > 5 || IsFull()) return;
        AddEmptyButton();
        gc->prefs->SetInt(SS::saveWatchVideoMonsterBox, a + 1);
        // The count runs from 0, so six videos give a slot: the sixth finds 5, stores 6 and
        // switches the button off.
        if (a + 1 > 5)
            if (BtnChoseMonster* reward = slotReward()) reward->SetInteractable(false);
        gc->SaveMonsterView();
    });
}

void MonsterView::SetSlotsInteractable(bool value) {
    // The video button at index 0 keeps its own state, which depends on the video count.
    for (size_t i = 1; i < allBallButton.size(); ++i) allBallButton[i]->SetInteractable(value);
}

// Turns by a fixed step about the vertical axis on each update, without using the frame time.
void RotateMonsterInBox::OnUpdate() { node()->Rotate(Vec3(0.f, 0.5f, 0.f)); }
