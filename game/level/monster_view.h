#pragma once
// The monster bar: entry 0 is the slot-reward button, entries 1.. are monster slots, in the
// order of the bar's save file.
#include <string>
#include <vector>

#include "engine/ui/sprite.h"
#include "game/data/game_data.h"
#include "game/ui/ui_manager.h"

namespace engine {
class ParticleSystem;
namespace ui {
class Button;
class Text;
class Image;
}  // namespace ui
}  // namespace engine

class MonsterInfo;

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

    // Refreshes the slot's look from its ID.
    void OnSpawn();
    // The slot's press handler; the game's own calls pass false.
    void ChooseMonster(bool isPlayerClick);
    // A slot whose monster died in this level: "X", red, neither chosen nor thrown again.
    void MarkDead();
    bool IsDead() const;
    void SetInteractable(bool value);
    std::string text() const;
};

class MonsterView : public UIController {
public:
    std::vector<BtnChoseMonster*> allBallButton;  // [0] is the slot-reward button
    std::vector<BtnChoseMonster*> tempAllBallButton, allBtnMonster, allBtnEmpty, allBtnWatchVideo, allBtnLock;

    // Builds a new slot node under this bar (the scene builder sets the real factory).
    std::function<BtnChoseMonster*(MonsterView&)> makeSlot;

    void SortBtn();
    // Puts a monster into `btn`, or into the chosen slot when btn is null.
    void AddMonsterToBtn(const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar, BtnChoseMonster* btn);
    void AddEmptyButtonNotScroll();
    // Makes every monster slot (entries 1..) interactable or not.
    void SetSlotsInteractable(bool value);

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
};
