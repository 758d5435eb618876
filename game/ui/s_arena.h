#pragma once
// The arena lobby: the player's card (rank or medal, name, points, avatar, team of five) over a
// scrolling list of the 100 ranked records, with the team editor and the battle button.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/core/math.h"
#include "engine/ui/sprite.h"
#include "game/modes/arena_match.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Image;
class RectTransform;
class ScrollRect;
class ScrollRectOcclusion;
class Text;
}  // namespace engine::ui

// Shows monster `ID`'s picture on the map (white) in `img`, or nothing (fully transparent)
// when the ID is 0 or below or names no monster.
void ShowArenaPicture(engine::ui::Image* img, int ID);

// One row of the lobby's list. Its own image is its background.
class ArenaPlayerInfor : public Kerno::KernoBehaviour {
public:
    engine::ui::Text* txtRank = nullptr;
    engine::ui::Text* txtName = nullptr;
    engine::ui::Text* txtPoint = nullptr;
    engine::ui::Image* playerAvatar = nullptr;
    std::array<engine::ui::Image*, 5> monsterAvatar{};
    engine::ui::Image* topRank = nullptr;
    engine::ui::Image* background = nullptr;
};

class SArena : public UIController {
public:
    engine::ui::RectTransform* imgBG = nullptr;
    engine::ui::RectTransform* content = nullptr;
    engine::ui::ScrollRect* scroll = nullptr;
    engine::ui::ScrollRectOcclusion* culling = nullptr;
    engine::ui::Text* txtMainRank = nullptr;
    engine::ui::Text* txtMainName = nullptr;
    engine::ui::Text* txtMainPoint = nullptr;
    // The change the last match made, shown once on the card: rank steps beside the rank and
    // points beside the points, in `upColor` or `downColor`.
    engine::ui::Text* txtMainRankChange = nullptr;
    engine::ui::Text* txtMainPointChange = nullptr;
    std::string rankUpText = "\u25B2 {n}";
    std::string rankDownText = "\u25BC {n}";
    engine::Color upColor{0.3f, 0.9f, 0.35f, 1.f};
    engine::Color downColor{1.f, 0.4f, 0.35f, 1.f};
    engine::ui::SpritePtr defaultAvatar;
    engine::ui::Image* imgMainTopRank = nullptr;
    engine::ui::Image* playerMainAvatar = nullptr;
    std::array<engine::ui::Image*, 5> monsterMainAvatar{};
    engine::TemplatePtr imgArenaPlayerInforPrefabs;
    std::array<engine::ui::SpritePtr, 3> spriteTopRank;
    std::array<engine::ui::SpritePtr, 4> bGArenaPlayerInfo;  // ranks 1, 2, 3, and all others
    std::vector<ArenaPlayerInfor*> allArenaPlayerInfor;

    void Show(bool value) override;
    // The player's card (and own row, in the table) from the arena keys; team IDs no longer in the
    // bar are stored as 0.
    void GetMainPlayerInfor();
    // The refresh check, then the 100 rows: made on the first show, refilled afterwards.
    void LoadTop100ArenaPlayerData();
    bool CheckAndRefreshArenaData();
    // True when a monster-bar button holds `IDMonster`.
    static bool CheckMonsterAvailable(int IDMonster);
    // True when a stored team member is still in the bar.
    static bool CheckBattle();
    void BtnBattle();
    // The match's intro: the avatar's travel past the opponent's boss.
    void IntroArena();
    void BtnChangeInfo();
    void BtnBack();

    // Shows (or, with none, hides) the change a match's result made to the player's standing.
    void ShowOutcome(const std::optional<ArenaOutcome>& outcome);

private:
    // Fills the list's row of the player's rank from the player's own keys; false outside the
    // table (or before the rows exist).
    bool FillOwnRow();
    void Fill(ArenaPlayerInfor& row, int i, const std::string& name, int points, int avatar, const std::array<int, 5>& team);
    bool leaving_ = false;
};
