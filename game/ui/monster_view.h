#pragma once
// The monster bar: it shows the team (`Team`, game/level/team.h) and sends the player's
// choices to it. Entry i of the bar shows the team's slot i: entry 0 is the slot-reward
// button, entries 1.. are monster slots. Tapping a slot chooses what the avatar throws next.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"
#include "game/level/team.h"
#include "game/ui/ui_manager.h"

namespace engine {
class ParticleSystem;
namespace ui {
class Button;
class Text;
class Image;
class RectTransform;
class ScrollRectOcclusion;
}  // namespace ui
}  // namespace engine

class MonsterInfo;

// Pitch of the bar: every entry takes this many units, the first one centred at kSlotFirstX.
inline constexpr float kSlotPitch = 135.f;
inline constexpr float kSlotFirstX = 75.f;

class BtnChoseMonster : public Kerno::KernoBehaviour {
public:
    TeamSlot* slot = nullptr;  // the team's slot this entry shows
    Team* team = nullptr;
    engine::ui::Button* thisBtn = nullptr;
    engine::ui::Text* thisText = nullptr;
    engine::ui::Image* imgAvatar = nullptr;
    engine::ParticleSystem* catchEffect = nullptr;
    engine::ui::Button* btnFreeMonster = nullptr;
    engine::ui::Button* btnEvolve = nullptr;
    engine::ui::Button* btnUnlockAtLv = nullptr;
    engine::ui::Image* imgBorder = nullptr;
    engine::ui::SpritePtr normalSprite, lockSprite, defaultAvatar, imgEvolve;
    bool canPlayFX = true;

    // Refreshes the slot's look and its small buttons from its ID and unlock level.
    void OnSpawn();
    // The slot's press handler (the bar's own calls pass false): the tutorial's hint and the
    // arena team editor first, then the team's choice.
    void ChooseMonster(bool isPlayerClick);
    void BtnFreeMonster();
    void BtnEvolve();
    // Number of bar slots holding that species.
    int CountMonsterAvailable(int IDMonster) const;
    // Number of arena team places holding that species.
    int CountArenaMonsterChosen(int IDMonster) const;
    engine::Routine IEPlayFX();

    // Its monster died in this level: "X", red.
    void ShowDead();
    bool IsDead() const { return slot && slot->IsDead(); }
    bool IsUnlocked() const { return slot && slot->IsUnlocked(); }
    void SetInteractable(bool value);
    std::string text() const;
    engine::ui::Image* ButtonImage() const;
    engine::ui::RectTransform* Rect() const;
};

class MonsterView : public UIController {
public:
    Team* team = nullptr;  // what the bar shows; set with SetTeam
    engine::ui::RectTransform* contentListPlayerMonster = nullptr;
    engine::TemplatePtr btnChoseMonsterPrefabs;
    std::vector<BtnChoseMonster*> allBallButton;  // [0] is the slot-reward button
    engine::ui::ScrollRectOcclusion* uI_ScrollRectOcclusion = nullptr;
    std::vector<BtnChoseMonster*> tempAllBallButton, allBtnMonster, allBtnEmpty, allBtnWatchVideo, allBtnLock;
    std::vector<engine::ui::SpritePtr> btnUnlockSlotSprite;

    // Shows `t` from now on and hears its changes. Its slots that have no entry yet get one.
    void SetTeam(Team* t);
    // An entry made elsewhere (the builder's, a test's) for a new slot of the team.
    void AddEntry(BtnChoseMonster* b);
    // The entry showing `s`, or null.
    BtnChoseMonster* EntryOf(const TeamSlot* s) const;
    // No slot can be added: rewards of slots give nothing, a monster goes to an empty slot.
    bool IsFull() const { return team && team->IsFull(); }

    void Show(bool value) override;
    // Refreshes every slot and lays the entries out: monsters, empty slots, the slot-reward
    // button, locked slots.
    void SortBtn();
    // The strip is as wide as its entries.
    void UpdateBtnGroupSize();
    void BtnWatchAds();
    // Puts a monster into `btn`'s slot.
    void AddMonsterToBtn(const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar, BtnChoseMonster* btn);
    void AddEmptyButton();
    void AddEmptyButtonNotScroll();
    void RewardMonster(MonsterInfo* info);
    // A prize evolution: the slot's monster becomes its evolved form and the bar is saved.
    // Returns the evolved species, or null when the slot holds nothing that can evolve.
    MonsterInfo* EvolveSlot(BtnChoseMonster* b);
    // Makes every monster slot (entries 1..) interactable or not.
    void SetSlotsInteractable(bool value);
    BtnChoseMonster* slotReward() const { return allBallButton.empty() ? nullptr : allBallButton[0]; }

private:
    // A new entry from the slot template for `s` (a new slot of the team when null).
    BtnChoseMonster* CreateSlot(TeamSlot* s = nullptr);
    void Bind(BtnChoseMonster* b, TeamSlot* s);
    // The restored slot's entry, placed quietly where the slot-reward button stands.
    void PlaceRestored(TeamSlot* s);
    std::vector<engine::Connection> heard_;
    // Puts `b` where the slot-reward button stands and moves that button one pitch right.
    void TakeRewardPlace(BtnChoseMonster* b);
};

// One entry of the collection screen.
class MonsterInCollection : public Kerno::KernoBehaviour {
public:
    int IDMonster = 0;
    engine::ui::Image* thisImg = nullptr;
    engine::ui::RectTransform* rect = nullptr;
};

// Turns its object slowly about its vertical axis (a monster shown in its box).
class RotateMonsterInBox : public Kerno::KernoBehaviour {
protected:
    void OnUpdate() override;
};
