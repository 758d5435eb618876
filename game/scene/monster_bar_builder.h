#pragma once
// The monster bar's UI: a horizontally scrolling strip along the bottom of a portrait screen
// (reference layout 720 x 1280 units) holding the slot-reward button and the monster slots.
// Looks and the unlock levels of the initial slots come from content/monster_bar.json.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"

class MonsterView;

namespace scene {

struct MonsterBarLook {
    float barHeight = 200.f;
    engine::Vec2 slotSize{124.f, 164.f};
    float portraitSize = 92.f;     // units the portrait takes on the slot
    float portraitPixels = 128.f;  // pixel size of the monster portraits
    engine::Color barTop, barBottom;
    engine::Color slotTop, slotBottom, slotOutline;
    engine::Color lockedTop, lockedBottom, lockedOutline;
    engine::Color border, emptyDisc, emptyMark, name;
    engine::Color free, evolve, badge, badgeText;
    engine::Color rewardTop, rewardBottom, rewardMark;
};

struct MonsterBarConfig {
    MonsterBarLook look;
    std::vector<int> unlockAtLevel;  // one per initial monster slot, in bar order
    int maxSlots = 256;              // most entries the bar grows to, the slot-reward button included
};

// Reads the bar file; a missing or malformed field throws content::ContentError.
MonsterBarConfig LoadMonsterBarConfig(const std::filesystem::path& file);

// The template of one slot (a BtnChoseMonster with its button, portrait, name, border, lock
// badge and the free and evolve buttons, presses bound).
engine::TemplatePtr MonsterSlotTemplate(const MonsterBarLook& look);

// Builds the bar on its own screen-space canvas under `parent` (the scene root when null):
// the strip, the slot-reward button as entry 0 and one slot per configured unlock level,
// laid out once. Returns the bar, which is left shown.
MonsterView* BuildMonsterBar(engine::Scene& scene, const MonsterBarConfig& config, engine::Node* parent = nullptr);

}  // namespace scene
