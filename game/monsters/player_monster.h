#pragma once
// One of the player's monsters on the map: walks to the nearest wild monster, attacks it with
// projectiles, dies or is recalled by its bar slot. Driven once per frame by the game
// controller through ManualUpdate. Also runs the evolution sequence on the evolve map.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"
#include "game/monsters/enemy_monster.h"

namespace engine {
class PathAgent;
}
class GameController;
class MonsterInfo;
class TeamSlot;

enum class PlayerMonsterState { Idle = 0, Run = 1, Attack = 2 };

class PlayerMonster : public Kerno::KernoBehaviour {
public:
    GameController* gameController = nullptr;
    MonsterInfo* info = nullptr;
    PathDestination pathDestination;
    engine::PathAgent* pathAgent = nullptr;
    engine::Vec3 direction{0.f};
    PlayerMonsterState playerMonsterState = PlayerMonsterState::Idle;
    std::vector<float> listTargetDistance;
    TeamSlot* btnControllThisMonster = nullptr;  // none for the buff monster and the arena team
    engine::Routine* findTarget = nullptr;
    bool onDespawn = false;  // true only during the death shrink

    // Spawn bound to the current bar slot, to a given slot, or to none.
    void OnSpawn();
    void AutoOnSpawn(TeamSlot* _btnControllThisMonster);
    void OnSpawnBuff();

    void ManualUpdate();
    void CheckDistanceToSetState();
    void Action();
    void MoveToTarget(float speed);
    void SetState(PlayerMonsterState ps);
    // The nearest wild monster not being caught, or none.
    engine::Node* NearestTarget();
    // The attack clip's event.
    void AttackEvents();
    // Death (with the death sound) or removal; ignored for an inactive object.
    void OnDespawn(bool playAudio);
    // In the arena: reddens the first not-yet-red team portrait of this species.
    void SetArenaViewBGToRed();

    // Reach against a wild monster, measured on the ground plane.
    float Reach() const;
    // Damage dealt by one hit of `dmg`; `inReach` tells whether the target stands within reach.
    static float HitDamage(float dmg, int saveBuff, bool inArena, bool tutorial, bool inReach);
    engine::Node* target() const { return pathDestination.get(); }
    void SetTarget(engine::Node* t);

private:
    enum class Binding { Current, Given, None };
    void Spawn(Binding binding, TeamSlot* slot);
    void ChooseTarget();
    bool Frozen() const;  // tutorial with an empty collection, or a tutorial popup open
    void TurnTowards(engine::Vec3 point);
    void ResolveHit(MonsterInfo* targetInfo);
    engine::Routine IEFindTarget();
    engine::Routine IEEvolve();
    engine::Routine IEDelayHit(std::weak_ptr<engine::Component> targetInfo);
};
