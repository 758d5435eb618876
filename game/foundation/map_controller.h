#pragma once
// The description every map template carries on its root: its world and its spawn points.
#include <vector>

#include "engine/core/node.h"
#include "game/foundation/kerno.h"

enum class World { Special = 0, Grass = 1, Fire = 2, Water = 3 };

class MapController : public Kerno::KernoBehaviour {
public:
    World world = World::Special;
    engine::Node* monsterBuffPos = nullptr;
    std::vector<engine::Node*> enemiesPos;
    std::vector<engine::Node*> playerMonsterPos;
    std::vector<engine::Node*> playerPos;
    std::vector<engine::Node*> camPos;
};
