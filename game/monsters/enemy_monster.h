#pragma once
// A wild monster: fights the player's monsters, walks at the avatar when none is left, and can
// be caught. Driven once per frame by the game controller through ManualUpdate.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

namespace engine {
class PathAgent;
}
class GameController;
class MonsterInfo;

enum class EnemyMonsterState { Idle = 0, Run = 1, Attack = 2 };

// What the path agent walks to.
struct PathDestination {
    std::weak_ptr<engine::Node> target;
    engine::Node* get() const;
};

class EnemyMonster : public Kerno::KernoBehaviour {
public:
    GameController* gameController = nullptr;
    MonsterInfo* info = nullptr;
    PathDestination pathDestination;
    engine::PathAgent* pathAgent = nullptr;
    engine::Vec3 direction{0.f};
    EnemyMonsterState enemyState = EnemyMonsterState::Idle;
    std::vector<float> listTargetDistance;
    float tempAttackZone = 0.f;
    float tempMoveSpeed = 0.f;

    void OnSpawn();
    void ManualUpdate();
    void CheckDistanceToSetState();
    void Action();
    void MoveToTarget(float speed);
    void SetState(EnemyMonsterState es);
    engine::Node* NearestTarget();
    void AttackEvents();
    void DelayTakeDmg(MonsterInfo* targetInfo, float delay);
    void OnCatching();
    void CatchSuccessful();
    void CatchFail(float resizeTime);
    void OnDespawn(bool playAudio);

    // The spawn scale: scaleIndex x 1.5, three quarters of that for species 162 to 200.
    float SpawnScale() const;
    // The damage multiplier of a level number.
    static float LevelDamageMultiplier(int level);
    // Reach against a player's monster.
    float Reach() const;
    engine::Node* target() const { return pathDestination.get(); }
    void SetTarget(engine::Node* t);

private:
    engine::Routine IEFindTarget();
    engine::Routine IEEvolved();
    engine::Routine IEDelayTakeDmg(std::weak_ptr<engine::Component> targetInfo, float delay);
    engine::Routine IECatch();
    void EndCatch(const std::weak_ptr<engine::Node>& fx2w);
    void ResolveHit(const std::weak_ptr<engine::Component>& weakTarget);
    engine::Routine IEDespawn();
    engine::Routine IEAfterCaught();
    engine::Routine IERetargetAfterKill();
    void TurnTowards(engine::Vec3 point);
    void ChooseTarget();
    bool TutorialWithEmptyCollection() const;
    bool TutorialPopupOpen() const;
    void KeepComing();
    void Unstick(engine::Node* t);
    bool despawning_ = false;
    // Progress towards the target while the monster should be walking at it.
    std::weak_ptr<engine::Node> progressTarget_;
    float bestDistance_ = -1.f;
    float sinceProgress_ = 0.f;
};
