#pragma once
// The home screen: the level number and its four markers, the play button and the two columns
// of buttons. Its groups slide in on every show and out again before play starts.
#include <array>
#include <functional>
#include <vector>
#include <string>

#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

enum class World;

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui
class MonsterInfo;

class SHome : public UIController {
public:
    engine::ui::RectTransform* groupLeftBtn = nullptr;
    engine::ui::RectTransform* groupRightBtn = nullptr;
    engine::ui::RectTransform* groupShowLevel = nullptr;
    engine::ui::RectTransform* btnPlay = nullptr;
    engine::ui::Text* txtCurrentLevel = nullptr;
    engine::ui::SpritePtr greenLvSprite;
    engine::ui::SpritePtr grayLvSprite;
    std::array<engine::ui::Image*, 4> imgLevel{};
    engine::Node* lastImgLevel = nullptr;
    engine::Node* btnShopFX = nullptr;
    engine::Node* btnCollectionFX = nullptr;
    engine::Node* btnDailyFX = nullptr;
    engine::Node* btnDaily = nullptr;

    // Asked on every show: whether the shop has a new offer and the collection a reward to
    // claim. Their screens set these; until then nothing is waiting.
    std::function<bool()> shopHasNewOffer;
    std::function<bool()> collectionHasReward;

    // The back key on home: the first press shows `quitHint`, a second within `quitSeconds`
    // quits the game; while home slides away nothing happens.
    std::string quitHint;
    float quitSeconds = 2.f;
    // The debug button that grants every monster; shown only with the debug tools on.
    engine::Node* btnGetAllMonster = nullptr;

    void Show(bool value) override;
    bool Back() override;
    bool CanClaimDailyReward();
    void AnimUIOnShow();
    // Home slides away after a press of play (or a world's button) and takes no other press.
    bool leaving() const { return leaving_; }
    bool ShowLevel(bool useSubCam);
    void BtnPlay();
    void BtnDaily();
    void BtnSettings();
    void BtnShop();
    void BtnCollection();
    void BtnGloves();
    void BtnArena();
    void BtnSpin();
    void BtnGrassMap();
    void BtnFireMap();
    void BtnWaterMap();
    void IntroSpecialMap();
    void BtnGetAllMonster();

    // The kind of a level in the script (0 normal, 1 boss, 2 super boss), and its analytics name.
    static int LevelKind(int level);
    static std::string LevelTypeName(int kind);
    // The label of the level group: the level, or "0" during the first play.
    static std::string LevelLabel();
    static bool IsFirstPlay();
    // Shows the daily button while days are left to claim, with its highlight while a claim
    // is due, and closes the gap a hidden button leaves in its column.
    void ShowDailyButton();

private:
    // The out-animation shared by play and spin; `then` runs when the level group is out.
    void AnimUIOut(std::function<void()> then);
    // A special world's button: home slides away, the world's map is entered and play begins.
    void EnterWorld(World world);
    void StartLevelAfterSlide();
    bool leaving_ = false;  // the out-animation runs: further presses of play or spin wait
    double quitArmedAt_ = -1e9;  // unscaled time of the last back press on home
    // The places of the daily button's column, top first, as built.
    std::vector<engine::Vec2> dailyColumnPlaces_;
    std::vector<engine::Node*> columnOrder_;
};
