/*
 * Runs a player-side monster from spawn to removal: it hunts the nearest wild monster, strikes it,
 * and either dies or plays the evolution sequence. Spawn binds the monster to a team slot and
 * starts a routine that picks a target again four times a second. ManualUpdate turns the distance
 * to that target into a state, and the state into a walking speed and an animation. Damage does
 * not come from ManualUpdate: the attack clip raises AttackEvents, which starts a delayed hit.
 * While the controller's isEvolving flag is set, a spawned monster skips all of this and follows
 * IEEvolve instead.
 */
#include "game/monsters/player_monster.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/foundation/tutorial_progress.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/player/player_controller.h"
#include "game/player/projectile_mover.h"
#include "game/services/audio_manager.h"

using engine::Vec3;
using SS = game::StaticString;

namespace {

// Yields 0 without a controller or preferences, so the comparisons with 1, 2 and 3 below then fail
// and the plain rules apply.
int PrefInt(const std::string& key) {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(key) : 0;
}

void PlaySound(const std::string& name, float volume) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, volume);
}

const char* AttackSound(const MonsterInfo* info) { return info->attackZone >= 5.f ? "Attack" : "MeleeAttack"; }

}  // namespace

// ---- spawn ------------------------------------------------------------------------------

void PlayerMonster::OnSpawn() { Spawn(Binding::Current, nullptr); }
void PlayerMonster::AutoOnSpawn(TeamSlot* slot) { Spawn(Binding::Given, slot); }
void PlayerMonster::OnSpawnBuff() { Spawn(Binding::None, nullptr); }

// Shared by the three spawn entries, which differ only in the slot: the currently chosen one, a
// given one, or none. Nodes may come from a pool, so whatever a previous life left behind has to
// be set again here: the flag, slot, scale, health and state.
void PlayerMonster::Spawn(Binding binding, TeamSlot* slot) {
    onDespawn = false;
    gameController = GameController::ins;
    gameController->listPlayerMonster.push_back(this);

    btnControllThisMonster = nullptr;
    if (binding == Binding::Current) {
        btnControllThisMonster = gameController->currentBtnChoseMonster;
        // Slot and monster point at each other. OnDespawn undoes the slot's side, and only while
        // the slot still names this node.
        if (btnControllThisMonster) btnControllThisMonster->monsterSpawned = node();
    } else if (binding == Binding::Given && slot) {
        btnControllThisMonster = slot;
        slot->monsterSpawned = node();
        slot->isSpawnedObj = true;
    }

    // Must come before SetHealthInfo, which reads this tag to choose the player's health and bar
    // colours.
    node()->SetTag("Player Monster");
    info = node()->GetComponent<MonsterInfo>();
    pathAgent = node()->GetComponent<engine::PathAgent>();
    if (info->rb) info->rb->Stop();  // a pooled body keeps the speed of its last life otherwise
    HandleEvent("AttackEvents", [this] { AttackEvents(); });
    monster_util::RelayEvent(info, "AttackEvents", this);

    float s = info->scaleIndex * 1.5f;
    // A scaleIndex of 1 gives 1.5, or 1.125 for IDs 162 to 200, both ends included.
    if (info->ID >= 162 && info->ID <= 200) s *= 0.75f;
    node()->SetLocalScale(Vec3(s));
    info->SetHealthInfo();

    engine::Node* barRoot = info->healthBar ? info->healthBar->node()->parent() : nullptr;
    // An evolving monster gets neither a target nor the search routine; its bar stays hidden and
    // IEEvolve drives it from here on.
    if (gameController->isEvolving) {
        if (barRoot) barRoot->SetActive(false);
        StartRoutine(IEEvolve());
        return;
    }
    if (barRoot) barRoot->SetActive(true);
    if (info->healthBar) info->healthBar->node()->SetActive(true);

    ChooseTarget();
    findTarget = StartRoutine(IEFindTarget());
    // Assigned directly so that the SetState call after it sees a change. A pooled monster that
    // ended its last life in Run would otherwise return early and never fire its trigger.
    playerMonsterState = PlayerMonsterState::Idle;
    SetState(PlayerMonsterState::Run);

    if (info->animator) {
        // SetState has just fired this trigger. It is withdrawn because the state is played
        // directly, which also replaces the random walking speed with 1.
        info->animator->ResetTrigger("move");
        info->PlayAnim(info->animator->HasState("Move") ? "Move" : "move", 1.f);
    }

    if (btnControllThisMonster && Team::ins) Team::ins->ShowFightingPortrait(btnControllThisMonster, info->avatar[1]);
}

// ---- targets ----------------------------------------------------------------------------

void PlayerMonster::SetTarget(engine::Node* t) {
    pathDestination.target = t ? t->weak() : std::weak_ptr<engine::Node>{};
    if (pathAgent) pathAgent->SetTarget(t);
}

void PlayerMonster::ChooseTarget() {
    if (!gameController->listEnemyMonster.empty() && gameController->isPlaying) SetTarget(NearestTarget());
    else SetTarget(nullptr);
}

// Ends by itself once the node is inactive at a check, but a node reused within the quarter second
// would keep it going; the removal code therefore stops it explicitly.
engine::Routine PlayerMonster::IEFindTarget() {
    while (node()->activeInHierarchy()) {
        ChooseTarget();
        co_await engine::WaitSeconds(0.25f);
    }
}

// Measures in three dimensions, unlike the reach checks; on a tie the earlier entry wins. If the
// nearest is being caught, its neighbour in the list is taken, whatever its distance: index 0
// gives 1, index 3 gives 2. A lone monster being caught gives null.
engine::Node* PlayerMonster::NearestTarget() {
    auto& list = gameController->listEnemyMonster;
    listTargetDistance.clear();
    if (list.empty()) return nullptr;
    size_t best = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        listTargetDistance.push_back(glm::distance(node()->position(), list[i]->node()->position()));
        if (listTargetDistance[i] < listTargetDistance[best]) best = i;
    }
    if (!list[best]->info || !list[best]->info->isCatching) return list[best]->node();
    if (list.size() < 2) return nullptr;
    return list[best == 0 ? 1 : best - 1]->node();
}

// ---- per frame --------------------------------------------------------------------------

bool PlayerMonster::Frozen() const {
    if (PrefInt(SS::checkFirstTimePlay) == 1 && gameController->CollectionIsEmpty()) return true;
    return TutorialProgress::FightWaits(*node()->scene());
}

void PlayerMonster::ManualUpdate() {
    if (gameController->isEvolving) return;
    if (!gameController->isPlaying || Frozen()) {
        // Speed 0 holds the agent in place, but the state is kept, so the fight resumes from it.
        MoveToTarget(0.f);
        return;
    }
    // The state is settled before Action reads it, so the speed set belongs to this frame's
    // distance.
    CheckDistanceToSetState();
    Action();
}

float PlayerMonster::Reach() const {
    // With attackZone 2 and scaleIndex 1 the reach is 2 + 0.3 = 2.3; saveBuff 3 stretches it to
    // 4.025.
    float r = info->attackZone + info->scaleIndex * 1.5f / 5.f;
    return PrefInt(SS::saveBuff) == 3 ? r * 1.75f : r;
}

void PlayerMonster::CheckDistanceToSetState() {
    engine::Node* t = target();
    if (!t) {
        SetState(PlayerMonsterState::Idle);
        return;
    }
    // Height is ignored, and ReachTo never goes below the distance at which the bodies touch. A
    // target exactly at the limit is attacked.
    float d = monster_util::GroundDistance(node()->position(), t->position());
    SetState(d > monster_util::ReachTo(node(), Reach(), t) ? PlayerMonsterState::Run : PlayerMonsterState::Attack);
}

void PlayerMonster::SetState(PlayerMonsterState ps) {
    // Called every frame, so without this the trigger would be fired again each time and keep
    // disturbing the clip.
    if (ps == playerMonsterState) return;
    playerMonsterState = ps;
    switch (ps) {
        case PlayerMonsterState::Idle: info->SetAnimTrigger("idle", 1.f); break;
        case PlayerMonsterState::Run: info->SetAnimTrigger("move", 1.f); break;
        case PlayerMonsterState::Attack: info->SetAnimTrigger("attack", PrefInt(SS::saveBuff) == 2 ? 1.2f : 0.8f); break;
    }
}

void PlayerMonster::Action() {
    switch (playerMonsterState) {
        case PlayerMonsterState::Idle: MoveToTarget(0.f); break;
        case PlayerMonsterState::Run: MoveToTarget(info->moveSpeed); break;
        // A thousandth of the walking speed, so 3 becomes 0.003: the monster practically stands
        // while it strikes.
        case PlayerMonsterState::Attack: MoveToTarget(info->moveSpeed / 1000.f); break;
    }
}

void PlayerMonster::TurnTowards(Vec3 point) {
    direction = monster_util::TurnUpright(node(), point);
}

void PlayerMonster::MoveToTarget(float speed) {
    engine::Node* t = target();
    if (!t) return;
    if (playerMonsterState != PlayerMonsterState::Run) TurnTowards(t->position());
    if (pathAgent) pathAgent->maxSpeed = speed;
}

// ---- attack -----------------------------------------------------------------------------

float PlayerMonster::HitDamage(float dmg, int saveBuff, bool inArena, bool tutorial, bool inReach) {
    // For dmg 10 without saveBuff 1 or the tutorial, a hit in reach deals 10 in the arena and 12.5
    // outside, and 0 out of reach. With either of them reach no longer matters: 10 in the arena or
    // tutorial, otherwise 18.75.
    if (saveBuff != 1 && !tutorial) return inReach ? (inArena ? dmg : dmg * 1.25f) : 0.f;
    if (inArena || tutorial) return dmg;
    return dmg * 1.25f * 1.5f;
}

// Raised by the attack clip, so it can arrive after the situation has changed; each condition is
// checked again before a hit is started.
void PlayerMonster::AttackEvents() {
    if (!node()->activeInHierarchy()) return;
    // IEEvolve plays the attack clip for show, so its events only make the sound and shake the
    // player.
    if (gameController->isEvolving) {
        PlaySound(AttackSound(info), 1.f);
        if (gameController->player) gameController->player->ShakePlayer();
        return;
    }
    if (Frozen()) return;
    engine::Node* t = target();
    if (!t) return;
    if (!t->activeInHierarchy()) {
        CheckDistanceToSetState();
        return;
    }
    PlaySound(AttackSound(info), 1.f);
    if (!t->CompareTag("Enemy Monster")) return;
    auto* targetInfo = t->GetComponent<MonsterInfo>();
    // A monster being caught takes no hit; the swing is spent on choosing another target.
    if (targetInfo && targetInfo->isCatching) {
        SetTarget(gameController->listEnemyMonster.empty() ? nullptr : NearestTarget());
        return;
    }
    if (info->attackFX) {
        if (engine::Node* fx = node()->scene()->Instantiate(info->attackFX)) {
            fx->SetPosition(monster_util::MeshCenter(node()));
            fx->SetRotation(node()->rotation());
            if (auto* pm = fx->GetComponent<ProjectileMover>()) pm->OnSpawn(t, node());
        }
    }
    // The projectile is visual here: the damage comes from this routine, whether or not an effect
    // exists. The weak reference lets the target vanish during the wait.
    if (targetInfo) StartRoutine(IEDelayHit(targetInfo->weak()));
}

engine::Routine PlayerMonster::IEDelayHit(std::weak_ptr<engine::Component> weakTarget) {
    co_await engine::WaitSeconds(0.2f);
    auto locked = weakTarget.lock();
    auto* t = static_cast<MonsterInfo*>(locked.get());
    if (t && t->IsAlive()) ResolveHit(t);
}

void PlayerMonster::ResolveHit(MonsterInfo* t) {
    bool tutorial = PrefInt(SS::checkFirstTimePlay) == 1;
    // Measured when the hit lands, not when the swing began, so a target that has walked off in
    // the meantime can escape the damage.
    bool inReach = monster_util::GroundDistance(node()->position(), t->node()->position()) <=
                   monster_util::ReachTo(node(), Reach(), t->node());
    t->health -= HitDamage(info->dmg, PrefInt(SS::saveBuff), gameController->isInArena, tutorial, inReach);
    if (t->healthBar) t->healthBar->SetValue(t->health);
    if (t->health > 0.f) return;
    if (auto* em = t->node()->GetComponent<EnemyMonster>()) em->OnDespawn(true);
    SetTarget(gameController->listEnemyMonster.empty() ? nullptr : NearestTarget());
}

// ---- death ------------------------------------------------------------------------------

void PlayerMonster::OnDespawn(bool playAudio) {
    // Repeated calls during the shrink are ignored, so one death gives one sound, one effect and
    // one removal.
    if (!node()->activeInHierarchy() || onDespawn) return;
    engine::Scene& s = *node()->scene();
    if (playAudio) PlaySound("Dead" + std::to_string(s.random.Range(0, 5)), 1.f);
    // An evolving monster has already been shrunk by its sequence, so it is unlisted and destroyed
    // at once, bypassing the pool.
    if (gameController->isEvolving) {
        std::erase(gameController->listPlayerMonster, this);
        if (btnControllThisMonster && btnControllThisMonster->monsterSpawned == node())
            btnControllThisMonster->monsterSpawned = nullptr;
        s.Destroy(node());
        return;
    }
    if (PoolVFX::pool && info && info->dyingFX) {
        engine::Node* fx = PoolVFX::pool->Spawn(info->dyingFX, monster_util::MeshCenter(node()), engine::Euler(-90.f, 0.f, 0.f));
        if (fx) PoolVFX::pool->Despawn(fx, 3.f);
    }
    onDespawn = true;
    // The monster stays listed until the shrink ends. The expiry test must come first, since the
    // node may be destroyed within that tenth of a second and every later line touches members.
    s.tweens().Scale(node(), Vec3(0.f), 0.1f)->OnComplete([self = weak(), this] {
        if (self.expired()) return;
        std::erase(gameController->listPlayerMonster, this);
        if (!node()->activeInHierarchy()) return;
        if (findTarget) node()->scene()->StopRoutine(findTarget);
        findTarget = nullptr;
        onDespawn = false;
        gameController->Vibrate();
        if (btnControllThisMonster) {
            // The slot may already hold a newer monster, which must not be cleared.
            if (btnControllThisMonster->monsterSpawned == node()) btnControllThisMonster->monsterSpawned = nullptr;
            if (PoolPlayerMonster::pool && PoolPlayerMonster::pool->IsSpawned(node())) PoolPlayerMonster::pool->Despawn(node());
            else node()->scene()->Destroy(node());
        } else {
            SetArenaViewBGToRed();
            node()->scene()->Destroy(node());
        }
    });
}

void PlayerMonster::SetArenaViewBGToRed() {
    // Only a member that falls while the match is fought: the survivors that the win clears
    // from the field keep their slots as they were.
    if (!gameController->isInArena || !gameController->isPlaying) return;
    if (auto* e = GameEvents::Find(*node()->scene())) e->arenaMemberFell.Emit(info->ID);
}

// ---- evolution --------------------------------------------------------------------------

engine::Routine PlayerMonster::IEEvolve() {
    engine::Scene& s = *node()->scene();
    const engine::Quat down = engine::Euler(-90.f, 0.f, 0.f);
    // Gravity and the agent would both work against the tweened rise.
    if (info->rb) info->rb->SetUseGravity(false);
    if (pathAgent) pathAgent->SetEnabled(false);  // the rise is the sequence's, not the walk's
    Vec3 p = node()->position();
    s.tweens().Move(node(), Vec3(p.x, 1.2f, p.z), 3.f);
    co_await engine::WaitSeconds(3.f);

    info->PlayAnim("Attack", 1.f);
    co_await engine::WaitSeconds(2.f * info->animAttack.length);

    info->PlayAnim("Idle", 1.f);
    engine::Node* fx1 = PoolVFX::pool && info->catchingFX1
                            ? PoolVFX::pool->Spawn(info->catchingFX1, node()->position() + Vec3(0, 0.25f, 0), down)
                            : nullptr;
    PlaySound("Evolve", 1.f);
    // Without the effect the timing falls back to 1 second. For D = 4 the shrink takes 1.4 seconds
    // and the two waits after it 0.5 + 1, so the monster is gone just before the second effect
    // descends.
    float D = fx1 ? engine::ParticleSystem::DurationOf(fx1) : 1.f;
    if (fx1) PoolVFX::pool->Despawn(fx1, D);
    s.tweens().Scale(node(), Vec3(0.f), D * 0.35f);
    co_await engine::WaitSeconds(0.5f);

    engine::Node* fx2 = PoolVFX::pool && info->catchingFX2 ? PoolVFX::pool->Spawn(info->catchingFX2, node()->position(), down) : nullptr;
    // Held weakly across the waits, as the effect may be gone by the time it is used again.
    std::weak_ptr<engine::Node> fx2w = fx2 ? fx2->weak() : std::weak_ptr<engine::Node>{};
    Vec3 at = node()->position();
    co_await engine::WaitSeconds(D * 0.25f);

    MapController* map = gameController->currentMap;
    // The first enemy position supplies the ground height; without one, the effect stays at the
    // height the monster rose to.
    float groundY = map && !map->enemiesPos.empty() && map->enemiesPos[0] ? map->enemiesPos[0]->position().y : at.y;
    if (auto f = fx2w.lock()) {
        Vec3 fp = f->position();
        s.tweens().Move(f.get(), Vec3(fp.x, groundY, fp.z), 3.f);
    }
    // Half a second longer than the descent, so the effect has landed before the last one bursts.
    co_await engine::WaitSeconds(3.5f);

    if (AudioManager::ins) AudioManager::ins->StopOther("Evolve");
    PlaySound("Pop", 0.5f);
    Vec3 landed = at;
    landed.y = groundY;
    if (auto f = fx2w.lock()) landed = f->position();
    engine::Node* fx3 = PoolVFX::pool && info->catchingFX3 ? PoolVFX::pool->Spawn(info->catchingFX3, landed, down) : nullptr;
    if (fx3) PoolVFX::pool->Despawn(fx3, engine::ParticleSystem::DurationOf(fx3));
    if (auto f = fx2w.lock(); f && PoolVFX::pool && PoolVFX::pool->IsSpawned(f.get())) PoolVFX::pool->Despawn(f.get());
    // With no species found for the ID nothing appears, yet the old monster is still removed.
    if (MonsterInfo* next = gameController->FindMonster(info->IDMonsterEvolve))
        gameController->InstantiateEnemyMonster(next, landed - Vec3(0, 0.5f, 0), engine::Euler(0.f, 180.f, 0.f));
    // Has to stay last: it can destroy the node this routine belongs to.
    OnDespawn(false);
}
