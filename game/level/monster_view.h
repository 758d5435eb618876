#pragma once
// The monster bar: entry 0 is the slot-reward button, entries 1.. are monster slots, in the
// order of the bar's save file. Tapping a slot chooses what the avatar throws next.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"
#include "game/data/game_data.h"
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
    int IDMonster = -1;
    engine::Node* monsterSpawned = nullptr;
    bool isSpawnedObj = false;
    engine::ui::Button* thisBtn = nullptr;
    engine::ui::Text* thisText = nullptr;
    engine::ui::Image* imgAvatar = nullptr;
    engine::ParticleSystem* catchEffect = nullptr;
    int unlockAtLevel = 0;
    engine::ui::Button* btnFreeMonster = nullptr;
    engine::ui::Button* btnEvolve = nullptr;
    engine::ui::Button* btnUnlockAtLv = nullptr;
    engine::ui::Image* imgBorder = nullptr;
    engine::ui::SpritePtr normalSprite, lockSprite, defaultAvatar, imgEvolve;
    bool canPlayFX = true;

    // Refreshes the slot's look and its small buttons from its ID and unlock level.
    void OnSpawn();
    // The slot's press handler; the game's own calls pass false.
    void ChooseMonster(bool isPlayerClick);
    // The recall alone: the slot's monster, if it is out, goes back into its ball without a
    // death; the slot may be thrown again.
    void TakeBack();
    void BtnFreeMonster();
    void BtnEvolve();
    // Number of bar slots holding that species.
    int CountMonsterAvailable(int IDMonster) const;
    // Number of arena team places holding that species.
    int CountArenaMonsterChosen(int IDMonster) const;
    engine::Routine IEPlayFX();

    // A slot whose monster died in this level: "X", red, neither chosen nor thrown again.
    void MarkDead();
    bool IsDead() const;
    bool IsUnlocked() const;
    void SetInteractable(bool value);
    std::string text() const;
    engine::ui::Image* ButtonImage() const;
    engine::ui::RectTransform* Rect() const;
};

class MonsterView : public UIController {
public:
    engine::ui::RectTransform* contentListPlayerMonster = nullptr;
    engine::TemplatePtr btnChoseMonsterPrefabs;
    std::vector<BtnChoseMonster*> allBallButton;  // [0] is the slot-reward button
    engine::ui::ScrollRectOcclusion* uI_ScrollRectOcclusion = nullptr;
    std::vector<BtnChoseMonster*> tempAllBallButton, allBtnMonster, allBtnEmpty, allBtnWatchVideo, allBtnLock;
    std::vector<engine::ui::SpritePtr> btnUnlockSlotSprite;
    int maxSlots = 0;  // most entries the bar grows to, the slot-reward button included; 0 no limit

    // No slot can be added: rewards of slots give nothing, a monster goes to an empty slot.
    bool IsFull() const { return maxSlots > 0 && int(allBallButton.size()) >= maxSlots; }

    void Show(bool value) override;
    // Refreshes every slot and lays the entries out: monsters, empty slots, the slot-reward
    // button, locked slots.
    void SortBtn();
    // The strip is as wide as its entries.
    void UpdateBtnGroupSize();
    void BtnWatchAds();
    // Puts a monster into `btn`, or into the chosen slot when btn is null.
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

    // Save-file access for the game controller's bar save and load.
    class Access : public game::MonsterBarAccess {
    public:
        explicit Access(MonsterView& v) : v_(v) {}
        int SlotCount() const override { return int(v_.allBallButton.size()); }
        int SlotIDMonster(int i) const override { return v_.allBallButton[size_t(i)]->IDMonster; }
        int SlotUnlockAtLevel(int i) const override { return v_.allBallButton[size_t(i)]->unlockAtLevel; }
        void SetSlot(int i, int IDMonster, int unlockAtLevel) override;
        void AddEmptyButtonNotScroll() override { v_.AddEmptyButtonNotScroll(); }

    private:
        MonsterView& v_;
    };

private:
    BtnChoseMonster* CreateSlot();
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
