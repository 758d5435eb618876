#pragma once
// Small geometry and wiring helpers shared by the wild and the player's monsters.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
}

namespace monster_util {

// Distance on the ground plane (x and z only).
float GroundDistance(engine::Vec3 a, engine::Vec3 b);
// Turns `from` towards `to` (both unit vectors) by at most maxRadians.
engine::Vec3 RotateTowards(engine::Vec3 from, engine::Vec3 to, float maxRadians);
// Turns the node towards `point` by at most 4 radians a second, staying upright; returns the
// vector from the node to the point.
engine::Vec3 TurnUpright(engine::Node* node, engine::Vec3 point);
// How far a monster's body reaches from its centre on the ground (its capsule at its current
// scale, with the capsule's offset), 0 without one.
float BodyRadius(const engine::Node* monster);
// How far a monster reaches `target`: its own reach, or at least the distance at which the two
// bodies touch (a body wider than the reach would otherwise keep the pair from ever fighting).
float ReachTo(const engine::Node* self, float reach, const engine::Node* target);
// The point `distance` along a path of corner points (its last point when the path is shorter,
// the origin for an empty path).
engine::Vec3 PointAlong(const std::vector<engine::Vec3>& corners, float distance);
// Centre of the world bounds of a monster's mesh (the second child of its root), else its position.
engine::Vec3 MeshCenter(const engine::Node* monsterRoot);
// When the monster's animator sits on a node below `receiver`'s node, forwards the named
// event from there to `receiver`.
void RelayEvent(const engine::Component* animatedInfo, const std::string& eventName, engine::Component* receiver);

}  // namespace monster_util
