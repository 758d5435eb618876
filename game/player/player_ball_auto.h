#pragma once
// A ball thrown without aiming (arena and super-boss starts), carrying a small model of its monster.
#include <memory>

#include "engine/physics/rigidbody.h"
#include "game/player/lobbed_ball.h"

class TeamSlot;

class PlayerBallAuto : public LobbedBall {
public:
    // Shows `monster` inside and jumps to `endPoint`, where the monster comes out bound to
    // `_btnControllThisMonster` (or to no slot in the arena).
    void OnSpawn(MonsterInfo* monster, engine::Vec3 endPoint, TeamSlot* _btnControllThisMonster);

protected:
    void Release(MonsterInfo* monster, engine::Vec3 at) override;

private:
    TeamSlot* slot_ = nullptr;
    std::weak_ptr<TeamSlot> slotLife_;
};
