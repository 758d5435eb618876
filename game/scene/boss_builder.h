#pragma once
// Boss trainers from primitives, from content/bosses.json: the boss of boss levels, the one of
// super-boss levels and the exchange boss. Each has several hats and hair styles, an Animator
// with the action, idle, lose and throw states (the throw raises "ThrowMonster") and a throwPos.
#include <filesystem>

#include "engine/core/template.h"

namespace scene {

struct BossSet {
    engine::TemplatePtr boss;          // allBoss[0]
    engine::TemplatePtr superBoss;     // allBoss[1]
    engine::TemplatePtr exchangeBoss;
};

BossSet LoadBosses(const std::filesystem::path& file);

}  // namespace scene
