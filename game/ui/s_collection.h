#pragma once
// The collection screen: every species on three world pages (grass, fire, water), caught ones
// in colour and the rest as silhouettes, with a progress bar per page whose rewards at 15, 30
// and 45 caught monsters are claimed once each.
#include <array>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "engine/ui/sprite.h"
#include "game/foundation/kerno.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Slider;
class Text;
}  // namespace engine::ui

enum class ClaimMode { claimSlot = 0, claimMonster = 1 };

class CollectionReward : public Kerno::KernoBehaviour {
public:
    ClaimMode claimMode = ClaimMode::claimSlot;
    int rewardPoint = 0;
    int currentPoint = 0;
    engine::ui::Button* thisBtn = nullptr;
    engine::ui::Image* thisImg = nullptr;
    engine::ui::Text* txtClaimStatus = nullptr;
    engine::ui::SpritePtr spriteBox;
    int thisID = 0;
    int IDMonsterReward = -1;
    engine::ui::Text* txtRewardPoint = nullptr;  // the caught count the reward needs

    // `anchor` carries the handle's anchors (min, max) and `anchoredPosition` its place.
    void OnSpawn(ClaimMode _claimMode, engine::Vec2 anchoredPosition, engine::Vec4 anchor, int _rewardPoint, int _currentPoint,
                 bool status, int _ID, int _IDMonsterReward);
    void Claim();

private:
    void ShowClaimed();
};

class SCollection : public UIController {
public:
    struct Reward {
        int id;
        ClaimMode mode;
        int needed;
        int monster;
    };
    // By page: grass, fire, water.
    static constexpr std::array<std::array<Reward, 3>, 3> kRewards{{
        {{{0, ClaimMode::claimSlot, 15, -1}, {1, ClaimMode::claimSlot, 30, -1}, {2, ClaimMode::claimMonster, 45, 145}}},
        {{{3, ClaimMode::claimSlot, 15, -1}, {4, ClaimMode::claimSlot, 30, -1}, {5, ClaimMode::claimMonster, 45, 150}}},
        {{{6, ClaimMode::claimSlot, 15, -1}, {7, ClaimMode::claimSlot, 30, -1}, {8, ClaimMode::claimMonster, 45, 148}}},
    }};

    engine::ui::RectTransform* imgBGCollection = nullptr;
    engine::ui::RectTransform* allMonsterView = nullptr;
    std::array<engine::ui::RectTransform*, 3> contentOfList{};  // grass, fire, water
    std::array<engine::ui::Slider*, 3> slideReward{};
    std::array<engine::ui::Text*, 3> txtReward{};
    engine::TemplatePtr imgMonsterInCollectionPrefabs;
    std::array<engine::ui::Image*, 3> btnTab{};
    std::array<std::array<engine::ui::SpritePtr, 2>, 3> spritesBtnTab{};
    engine::TemplatePtr collectionRewardPrefabs;
    engine::TemplatePtr txtMonsterPrefabs;
    std::vector<CollectionReward*> allCollectionReward;

    void Show(bool value) override;
    void SpawnReward(int _countRG, int _countRF, int _countRW);
    // Whether any reward can be claimed now (the home screen's marker).
    static bool CheckReward();
    static void AutoAnchorPosBottomLeft(engine::ui::RectTransform* rect, engine::Vec2 anchoredPosition);
    void BtnGrass();
    void BtnFire();
    void BtnWater();
    void BtnBack();
    void ClaimMonsterBall();
    void ClaimMonster(int IDMonsterReward);

private:
    void SelectPage(int page);
    void ClearPages();
};
