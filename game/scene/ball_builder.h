#pragma once
// Ball templates, the burst effect, the ball physics material and the catch beam, from
// content/balls.json.
#include <filesystem>
#include <vector>

#include "engine/core/template.h"
#include "engine/physics/collider.h"

namespace scene {

struct BallContent {
    // [0] boss ball, [1] boss ball with an evolved monster, [2] auto ball of a monster that can
    // still evolve, [3] auto ball of a final form.
    std::vector<engine::TemplatePtr> monsterBall;
    engine::TemplatePtr monsterInBox;   // mesh-only holder of the small monster inside a ball
    engine::TemplatePtr freeMonsterFX;  // burst when a ball releases its monster
    engine::PhysicsMaterial ballPhysicMat;
    engine::TemplatePtr catchBeam;      // LineRenderer beam with a hit effect and a CatchBeam
};

BallContent LoadBalls(const std::filesystem::path& file);

}  // namespace scene
