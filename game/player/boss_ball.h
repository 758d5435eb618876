#pragma once
// A ball a boss throws; it bursts into a wild monster where it lands.
#include "engine/physics/rigidbody.h"
#include "game/player/lobbed_ball.h"

class BossBall : public LobbedBall {
public:
    // Flies to `endPoint` in one 1.5 s jump with the species shown inside, then bursts into it.
    void OnSpawn(MonsterInfo* monster, engine::Vec3 endPoint) { Launch(monster, endPoint); }

protected:
    void Release(MonsterInfo* monster, engine::Vec3 at) override;
};
