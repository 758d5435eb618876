#pragma once
// Node layers of the game's scene. Physics masks and the navigation scan are built from these.
#include <cstdint>

#include "engine/physics/layers.h"

namespace layers {

inline constexpr int kDefault = 0;
inline constexpr int kSea = 4;            // sea trigger volumes
inline constexpr int kUI = 5;
inline constexpr int kGround = 8;         // walkable map ground ("Plane")
inline constexpr int kProp = 9;           // walls, rocks, trees: stop balls, block paths
inline constexpr int kEnemyMonster = 10;
inline constexpr int kPlayerMonster = 11;
inline constexpr int kBall = 12;
inline constexpr int kPlayer = 13;        // the avatar and its hand
inline constexpr int kEffect = 14;        // bursts, beams, projectiles
inline constexpr int kBoss = 15;

inline constexpr uint32_t kWalkableMask = engine::LayerBit(kGround);
inline constexpr uint32_t kObstacleMask = engine::LayerBit(kProp);

}  // namespace layers
