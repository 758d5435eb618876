/*
 * Drives a wild monster from spawn to death, capture or its showing as an evolved form. OnSpawn
 * resets the pooled node, joins the controller's enemy list and starts a routine that picks the
 * target again every quarter second. ManualUpdate turns the distance to that target into a state,
 * and the state into the path agent's speed. Damage runs apart from this: the "AttackEvents" event
 * leads, 0.2 s later, to ResolveHit. A catch ends in CatchSuccessful or CatchFail, a death in
 * OnDespawn, and the controller's flags hold back whichever part must wait. OnSpawn has to come
 * first, as the rest uses info and gameController unchecked.
 */
#include "game/monsters/enemy_monster.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/nav/nav_graph.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "engine/tween/tween.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"
#include "game/foundation/pools.h"
#include "game/foundation/tutorial_progress.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_controller.h"
#include "game/player/projectile_mover.h"
#include "game/services/audio_manager.h"

using engine::Vec3;
using SS = game::StaticString;

// The target is held weakly, so one that was destroyed or is no longer alive reads as null.
// Callers have to test the result each time they use it.
engine::Node* PathDestination::get() const {
    auto n = target.lock();
    return n && n->IsAlive() ? n.get() : nullptr;
}

// Null while there is no controller or no player; passing that on to SetTarget simply clears the
// target.
static engine::Node* Avatar() {
    auto* gc = GameController::ins;
    return gc && gc->player ? gc->player->node() : nullptr;
}

// Without a controller or store this reads 0, which counts as no first play and falls into the
// default of LevelDamageMultiplier.
static int PrefInt(const std::string& key) {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(key) : 0;
}

static void PlaySound(const std::string& name, float volume) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, volume);
}

// The listed levels hit more softly than the rest: a monster with dmg 100 takes off 45 at level 3
// but 85 at level 4. Only ResolveHit applies it, by the saved level.
float EnemyMonster::LevelDamageMultiplier(int level) {
    switch (level) {
        case 3: case 6: return 0.45f;
        case 9: case 12: case 16: return 0.55f;
        case 15: case 19: case 32: return 0.65f;
        case 22: case 25: case 28: return 0.75f;
        default: return 0.85f;
    }
}

// IDs 162 to 200 stand a quarter smaller: scaleIndex 2 gives 3, or 2.25 within that band.
// CatchFail grows the monster back to this same value, so both uses have to agree.
float EnemyMonster::SpawnScale() const {
    float s = info->scaleIndex * 1.5f;
    if (info->ID >= 162 && info->ID <= 200) s = info->scaleIndex * 0.75f * 1.5f;
    return s;
}

// Size adds to the attack zone: attackZone 3 with scaleIndex 2 reaches 3 + 3 / 5 = 3.6. The
// smaller scale of IDs 162 to 200 is not counted here.
float EnemyMonster::Reach() const { return info->attackZone + info->scaleIndex * 1.5f / 5.f; }

// Sets the monster's own target and the agent's together; changed apart, the monster would measure
// the distance to one node and walk to another.
void EnemyMonster::SetTarget(engine::Node* t) {
    pathDestination.target = t ? t->weak() : std::weak_ptr<engine::Node>{};
    if (pathAgent) pathAgent->SetTarget(t);
}

// While this holds the monster stands still and its attack events do nothing, so a new player
// without a monster cannot lose yet.
bool EnemyMonster::TutorialWithEmptyCollection() const {
    return PrefInt(SS::checkFirstTimePlay) == 1 && gameController->CollectionIsEmpty();
}

bool EnemyMonster::TutorialPopupOpen() const { return TutorialProgress::FightWaits(*node()->scene()); }

// The player's monsters come before the avatar, but only while the battle is on; with none on the
// field the avatar itself is the target.
void EnemyMonster::ChooseTarget() {
    if (!gameController->listPlayerMonster.empty() && gameController->isPlaying) SetTarget(NearestTarget());
    else SetTarget(Avatar());
}

void EnemyMonster::OnSpawn() {
    gameController = GameController::ins;
    gameController->listEnemyMonster.push_back(this);
    node()->SetTag("Enemy Monster");
    info = node()->GetComponent<MonsterInfo>();
    pathAgent = node()->GetComponent<engine::PathAgent>();
    if (info->rb) info->rb->Stop();  // a pooled body keeps the speed of its last life otherwise
    // Still set from the last life, this would make OnDespawn return at once and the monster could
    // not die.
    despawning_ = false;
    HandleEvent("AttackEvents", [this] { AttackEvents(); });
    monster_util::RelayEvent(info, "AttackEvents", this);

    node()->SetLocalScale(Vec3(SpawnScale()));
    info->SetHealthInfo();

    engine::Node* barRoot = info->healthBar ? info->healthBar->node()->parent() : nullptr;
    // The evolved form only plays its show: it gets no target and no search routine, and
    // ManualUpdate leaves it alone while isEvolving is set.
    if (gameController->isEvolving) {
        if (barRoot) barRoot->SetActive(false);
        StartRoutine(IEEvolved());
        return;
    }
    if (info->healthBar) info->healthBar->node()->SetActive(true);
    if (barRoot) barRoot->SetActive(true);
    info->isCatching = false;
    gameController->isCatching = false;
    // Kept because CheckDistanceToSetState overwrites attackZone while the avatar is the target.
    // Capture and death write it back, or the pooled monster would take the changed value as its
    // own in its next life.
    tempAttackZone = info->attackZone;
    tempMoveSpeed = info->moveSpeed;
    ChooseTarget();
    StartRoutine(IEFindTarget());
    // Set directly, not through SetState, so no idle trigger is sent here.
    enemyState = EnemyMonsterState::Idle;
}

engine::Routine EnemyMonster::IEFindTarget() {
    for (;;) {
        ChooseTarget();
        co_await engine::WaitSeconds(0.25f);
    }
}

// The straight distance decides, height included, and the earlier entry wins a tie. Null when the
// list is empty. listTargetDistance is rebuilt in the order of the player's list.
engine::Node* EnemyMonster::NearestTarget() {
    auto& list = gameController->listPlayerMonster;
    listTargetDistance.clear();
    engine::Node* best = nullptr;
    float bestD = 0.f;
    for (PlayerMonster* pm : list) {
        float d = glm::distance(node()->position(), pm->node()->position());
        listTargetDistance.push_back(d);
        if (!best || d < bestD) {
            best = pm->node();
            bestD = d;
        }
    }
    return best;
}

void EnemyMonster::ManualUpdate() {
    if (gameController->isEvolving || info->isCatching) return;
    bool fighting = gameController->isPlaying && !gameController->isMoving && !gameController->isExchangeMap &&
                    !gameController->isChoosingBuff && !TutorialWithEmptyCollection() && !TutorialPopupOpen();
    // Checked before the far-avatar rule: a monster that fell off the map is far from everything.
    if (fighting) KeepComing();
    else bestDistance_ = -1.f;
    engine::Node* avatar = Avatar();
    // From scanPlayerZone outwards the state and the agent's speed stay as they last were; only
    // KeepComing above still acts.
    if (avatar && glm::distance(node()->position(), avatar->position()) >= info->scanPlayerZone) return;
    if (gameController->isChoosingBuff) return;
    if (gameController->isPlaying && !gameController->isMoving && !gameController->isExchangeMap) {
        if (TutorialWithEmptyCollection()) {
            MoveToTarget(0.f);
        } else if (!TutorialPopupOpen()) {
            CheckDistanceToSetState();
            Action();
        } else {
            MoveToTarget(0.f);
        }
    } else {
        MoveToTarget(0.f);
    }
}

// Chooses between Run and Attack by the distance to the target. With no target left it falls back
// to the avatar, and does nothing if there is none either.
void EnemyMonster::CheckDistanceToSetState() {
    if (info->isCatching) return;
    engine::Node* t = target();
    float dist;
    if (!t) {
        SetTarget(Avatar());
        t = target();
        dist = t ? glm::distance(node()->position(), t->position()) : 0.f;
    } else {
        dist = monster_util::GroundDistance(node()->position(), t->position());
    }
    if (!t) return;
    float reach = 0.f;
    if (t->CompareTag("Player Monster")) {
        // Undoes the 4 set below for the avatar, and must precede Reach(), which reads attackZone.
        info->attackZone = tempAttackZone;
        reach = monster_util::ReachTo(node(), Reach(), t);
    } else if (t->CompareTag("Player")) {
        // Against the avatar the monster's size and own zone do not count: at distance 4 it
        // attacks, at 4.1 it runs.
        info->attackZone = 4.f;
        reach = 4.f;
    } else {
        reach = Reach();
    }
    SetState(dist > reach ? EnemyMonsterState::Run : EnemyMonsterState::Attack);
}

// The trigger goes out only on a change of state. ManualUpdate asks for a state over and over, and
// without the first test each call would send it again.
void EnemyMonster::SetState(EnemyMonsterState es) {
    if (es == enemyState) return;
    enemyState = es;
    switch (es) {
        case EnemyMonsterState::Attack: info->SetAnimTrigger("attack", 0.8f); break;
        case EnemyMonsterState::Run: info->SetAnimTrigger("move", 1.f); break;
        case EnemyMonsterState::Idle: info->SetAnimTrigger("idle", 1.f); break;
    }
}

void EnemyMonster::Action() {
    switch (enemyState) {
        case EnemyMonsterState::Run: MoveToTarget(info->moveSpeed); break;
        case EnemyMonsterState::Idle: MoveToTarget(0.f); break;
        // A thousandth of the speed all but stops the monster, yet is not 0: MoveToTarget(0) would
        // turn it to the avatar instead of its target.
        case EnemyMonsterState::Attack: MoveToTarget(info->moveSpeed / 1000.f); break;
    }
}

// A wild monster that gets no nearer its target for a few seconds while it should be walking at
// it (hemmed in by props, pushed onto a patch of ground the target's side cannot reach, off the
// walkable ground, or fallen off the map) is stuck: it is put down on the target's side a step
// along the way and walks on from there. So every wild monster comes at a player's monster or
// the avatar, and every level can end.
void EnemyMonster::KeepComing() {
    // The distance must fall by more than 0.5 below the best so far within 3 s. From a best of 10,
    // reaching 9.6 changes nothing, while 9.4 becomes the new best and restarts the clock.
    constexpr float kStuckSeconds = 3.f;
    constexpr float kProgress = 0.5f;
    engine::Node* t = target();
    // An attacking monster stands still on purpose, so the measuring starts over once it runs
    // again.
    if (!t || enemyState == EnemyMonsterState::Attack) {
        bestDistance_ = -1.f;
        return;
    }
    float d = glm::distance(node()->position(), t->position());
    // Compared with the best distance and not the last one, so pacing to and fro does not pass for
    // progress. A new target starts a new measure.
    if (bestDistance_ < 0.f || progressTarget_.lock().get() != t || d < bestDistance_ - kProgress) {
        progressTarget_ = t->weak();
        bestDistance_ = d;
        sinceProgress_ = 0.f;
        return;
    }
    sinceProgress_ += node()->scene()->time.deltaTime;
    if (sinceProgress_ < kStuckSeconds) return;
    Unstick(t);
    // The next call then measures afresh from the new place.
    bestDistance_ = -1.f;
}

// Moves the monster to ground from which it can walk on to the target. The agent's own graph is
// preferred, the controller's is the fallback; with no graph or no agent nothing happens.
void EnemyMonster::Unstick(engine::Node* t) {
    engine::NavGraph* g = pathAgent && pathAgent->graph() ? pathAgent->graph() : gameController->pathGraph;
    if (!g || !pathAgent) return;
    Vec3 goal = t->position();
    // The nearest ground to this monster that the target's side reaches, then a step towards it.
    std::vector<Vec3> way;
    Vec3 from = node()->position();
    // Searched from the target towards the monster, so the end of the way lies on the target's
    // side. If the search fails, the monster's own position stays the start.
    if (g->FindPath(goal, from, way) && !way.empty()) from = way.back();
    Vec3 to = from;
    // Two units along the way; without a way the monster is put down at the start point itself.
    if (g->FindPath(from, goal, way)) to = monster_util::PointAlong(way, 2.f);
    engine::log::Info("{} was stuck at ({:.1f}, {:.1f}, {:.1f}); walks on from ({:.1f}, {:.1f}, {:.1f})", info->monsterName,
                      node()->position().x, node()->position().y, node()->position().z, to.x, to.y, to.z);
    // A body that was falling would otherwise carry its speed into the new place.
    if (info->rb) info->rb->SetVelocity(Vec3(0.f));
    pathAgent->Warp(to);
}

void EnemyMonster::TurnTowards(Vec3 point) {
    direction = monster_util::TurnUpright(node(), point);
}

// Speed 0 is a case of its own: the monster halts and faces the avatar, whatever its target is.
void EnemyMonster::MoveToTarget(float speed) {
    engine::Node* avatar = Avatar();
    if (speed == 0.f) {
        if (pathAgent) pathAgent->maxSpeed = 0.f;
        if (avatar) TurnTowards(avatar->position());
        return;
    }
    engine::Node* t = target();
    if (t && enemyState != EnemyMonsterState::Run) TurnTowards(t->position());
    // Towards anything but a player's monster it walks at two thirds: speed 3 becomes 2 on the way
    // to the avatar.
    if (pathAgent) pathAgent->maxSpeed = t && t->CompareTag("Player Monster") ? speed : speed / 1.5f;
}

// The event can arrive after the state of the game has changed, so the conditions of ManualUpdate
// are tested again here before anything is hit.
void EnemyMonster::AttackEvents() {
    if (!node()->activeInHierarchy()) return;
    if (gameController->isExchangeMap) return;  // the monsters on show for a trade never fight
    // In an evolution the attack is only for show: a sound and a shake, no damage.
    if (gameController->isEvolving) {
        PlaySound(info->attackZone >= 5.f ? "Attack" : "MeleeAttack", 1.f);
        if (gameController->player) gameController->player->ShakePlayer();
        return;
    }
    if (TutorialWithEmptyCollection() || TutorialPopupOpen()) return;
    engine::Node* t = target();
    if (!t) return;
    if (t->CompareTag("Player")) {
        // The 6 is wider than the 4 at which the attack starts: an avatar that backs off to 5
        // during the swing still loses, and beyond 6 the chase goes on.
        if (glm::distance(node()->position(), t->position()) <= 6.f) gameController->LoseTo(info->monsterName);
        else SetState(EnemyMonsterState::Run);
        return;
    }
    if (t->CompareTag("Player Monster")) {
        PlaySound(info->attackZone >= 5.f ? "Attack" : "MeleeAttack", 1.f);
        if (info->attackFX) {
            engine::Node* fx = node()->scene()->Instantiate(info->attackFX);
            if (fx) {
                fx->SetPosition(monster_util::MeshCenter(node()));
                fx->SetRotation(node()->rotation());
                if (auto* pm = fx->GetComponent<ProjectileMover>()) pm->OnSpawn(t, node());
            }
        }
        // The damage follows this fixed delay and does not depend on the projectile, which may be
        // missing.
        DelayTakeDmg(t->GetComponent<MonsterInfo>(), 0.2f);
    }
}

// The routine gets a weak reference, as the target may be gone when the delay ends.
void EnemyMonster::DelayTakeDmg(MonsterInfo* targetInfo, float delay) {
    if (!targetInfo) return;
    StartRoutine(IEDelayTakeDmg(targetInfo->weak(), delay));
}

engine::Routine EnemyMonster::IEDelayTakeDmg(std::weak_ptr<engine::Component> weakTarget, float delay) {
    co_await engine::WaitSeconds(delay);
    ResolveHit(weakTarget);
}

// Kept out of the routine: a routine body holds no early returns past its locals.
void EnemyMonster::ResolveHit(const std::weak_ptr<engine::Component>& weakTarget) {
    auto locked = weakTarget.lock();
    auto* t = static_cast<MonsterInfo*>(locked.get());
    if (!t || !t->IsAlive()) return;
    // Measured again after the delay, so a target that has moved out of reach keeps its health. In
    // reach, dmg 20 at level 9 takes off 11.
    if (monster_util::GroundDistance(node()->position(), t->node()->position()) <= monster_util::ReachTo(node(), Reach(), t->node()))
        t->health -= info->dmg * LevelDamageMultiplier(PrefInt(SS::saveLevel));
    if (t->healthBar) t->healthBar->SetValue(t->health);
    // Two thirds of full health: with a maximum of 90 the tutorial is told at 60 or less, on each
    // hit that finds it so.
    if (t->health <= t->maxHealth / 1.5f)
        if (auto* tp = TutorialProgress::Find(*node()->scene())) tp->playerMonsterHurt.Emit(t);
    auto* pm = t->node()->GetComponent<PlayerMonster>();
    // Several monsters may strike the same target; onDespawn keeps a later hit from killing it
    // twice.
    if (t->health <= 0.f && pm && !pm->onDespawn) {
        if (pm->btnControllThisMonster && Team::ins) Team::ins->MarkDead(pm->btnControllThisMonster);
        pm->OnDespawn(true);
        StartRoutine(IERetargetAfterKill());
    }
}

// Picks the next target soon after a kill instead of leaving it to the next turn of IEFindTarget.
engine::Routine EnemyMonster::IERetargetAfterKill() {
    co_await engine::WaitSeconds(0.15f);
    ChooseTarget();
    if (gameController->listPlayerMonster.empty()) SetTarget(Avatar());
}

// ---- catching ---------------------------------------------------------------------------

void EnemyMonster::OnCatching() {
    if (info->isCatching) return;
    if (gameController->player && gameController->player->animator) gameController->player->animator->SetTrigger("Catching");
    // Leaving Attack here means that after a failed catch the next attack is a change of state
    // again and sends its trigger.
    SetState(EnemyMonsterState::Run);
    info->isCatching = true;
    gameController->isCatching = true;
    if (Team::ins) Team::ins->SetSlotsInteractable(false);
    StartRoutine(IECatch());
}

// The monster shrinks while the first effect plays, then the second effect moves to it for 0.75 s,
// then EndCatch decides. The effects may be missing; the steps still run, with 1 s taken for the
// first one's length.
engine::Routine EnemyMonster::IECatch() {
    engine::Scene& s = *node()->scene();
    engine::Quat down = engine::Euler(-90.f, 0.f, 0.f);
    Vec3 at = node()->position();
    engine::Node* fx1 = PoolVFX::pool ? PoolVFX::pool->Spawn(info->catchingFX1, at, down) : nullptr;
    PlaySound("CatchingSFX1", 1.f);
    float d1 = fx1 ? engine::ParticleSystem::DurationOf(fx1) : 1.f;
    if (fx1) PoolVFX::pool->Despawn(fx1, d1);
    engine::Node* fx2 = PoolVFX::pool ? PoolVFX::pool->Spawn(info->catchingFX2, at, down) : nullptr;
    std::weak_ptr<engine::Node> fx2w = fx2 ? fx2->weak() : std::weak_ptr<engine::Node>{};

    // Flags live on the heap: a tween may finish after this routine was stopped.
    auto shrunk = std::make_shared<bool>(false);
    // Shrinking ends half a second before the first effect does: 2 s of effect give 1.5 s. An
    // effect shorter than 0.5 s would give a negative time, hence the max.
    s.tweens().Scale(node(), Vec3(0.0001f), std::max(0.f, d1 - 0.5f))->OnComplete([shrunk] { *shrunk = true; });
    while (!*shrunk) co_await engine::NextFrame();
    if (node()->activeInHierarchy()) {
        auto moved = std::make_shared<bool>(false);
        if (auto f = fx2w.lock()) s.tweens().Move(f.get(), node()->position(), 0.75f)->OnComplete([moved] { *moved = true; });
        else *moved = true;
        while (!*moved) co_await engine::NextFrame();
        EndCatch(fx2w);
    }
}

// Decides the catch. Outside the special world, level kinds 1 and 2 always fail, and a monster
// with a further form (IDMonsterEvolve other than -1) is always caught. The others, and every
// monster in the special world, depend on a draw.
void EnemyMonster::EndCatch(const std::weak_ptr<engine::Node>& fx2w) {
    engine::Scene& s = *node()->scene();
    if (auto f = fx2w.lock(); f && PoolVFX::pool && PoolVFX::pool->IsSpawned(f.get())) PoolVFX::pool->Despawn(f.get());
    PlaySound("Pop", 0.5f);
    engine::Node* fx3 = PoolVFX::pool ? PoolVFX::pool->Spawn(info->catchingFX3, node()->position(), engine::Euler(-90.f, 0.f, 0.f)) : nullptr;
    float d3 = fx3 ? engine::ParticleSystem::DurationOf(fx3) : 0.5f;
    if (fx3) PoolVFX::pool->Despawn(fx3, d3);
    bool toDraw = true;
    if (!gameController->isInSpecialWorld) {
        int kind = gameController->LevelKind();
        if (kind == 1 || kind == 2) {
            CatchFail(d3);
            return;
        }
        toDraw = info->IDMonsterEvolve == -1;
    }
    // The draw is 0 to 99, and 20 or more succeeds: 80 in 100.
    if (!toDraw || s.random.Range(0, 100) >= 20) CatchSuccessful();
    else CatchFail(d3);
}

void EnemyMonster::CatchSuccessful() {
    if (!gameController->isPlaying) gameController->isPlaying = true;
    info->moveSpeed = tempMoveSpeed;
    info->attackZone = tempAttackZone;
    // Off the list at once, although the node stays in the world until IEAfterCaught returns it to
    // the pool a second later.
    std::erase(gameController->listEnemyMonster, this);
    gameController->chosenMonster = info->ID;
    if (gameController->player && gameController->player->animator)
        gameController->player->animator->SetTrigger("CatchSuccessful");
    PlaySound("Caught", 1.f);
    Team* bar = Team::ins;
    if (bar) bar->Catch(info);
    gameController->SaveMonsterCollection(info->ID);
    gameController->SaveMonsterView();
    info->isCatching = false;
    gameController->isCatching = false;
    if (bar) bar->SetSlotsInteractable(false);
    StartRoutine(IEAfterCaught());
}

engine::Routine EnemyMonster::IEAfterCaught() {
    co_await engine::WaitSeconds(1.f);
    // The monster may have gone back to the pool during the wait; IsSpawned keeps it from being
    // returned twice.
    if (node()->activeInHierarchy() && PoolEnemyMonster::pool && PoolEnemyMonster::pool->IsSpawned(node()))
        PoolEnemyMonster::pool->Despawn(node());
    // In the tutorial the next step is to throw the caught monster; the last catch ends it.
    bool held = false;
    // A listener can set held, which puts off the check for a won level.
    if (auto* tp = TutorialProgress::Find(*node()->scene())) tp->caught.Emit(held);
    if (!held) gameController->CheckWin();
}

// The monster never left the enemy list, so clearing isCatching is enough for ManualUpdate to take
// it up again, while it is still growing back over resizeTime.
void EnemyMonster::CatchFail(float resizeTime) {
    info->isCatching = false;
    gameController->isCatching = false;
    if (Team::ins) Team::ins->SetSlotsInteractable(false);
    node()->scene()->tweens().Scale(node(), Vec3(SpawnScale()), resizeTime);
    info->moveSpeed = tempMoveSpeed;
    info->attackZone = tempAttackZone;
    if (gameController->player && gameController->player->animator)
        gameController->player->animator->SetTrigger("CatchCancel");
}

// ---- death ------------------------------------------------------------------------------

void EnemyMonster::OnDespawn(bool playAudio) {
    // The node stays active for the 0.1 s of shrinking. A second killing blow in that time would
    // start another effect, sound and return to the pool without despawning_.
    if (!node()->activeInHierarchy() || despawning_) return;
    despawning_ = true;
    if (PoolVFX::pool && info->dyingFX) {
        engine::Node* fx = PoolVFX::pool->Spawn(info->dyingFX, monster_util::MeshCenter(node()), engine::Euler(-90.f, 0.f, 0.f));
        if (fx) PoolVFX::pool->Despawn(fx, 3.f);
    }
    if (playAudio) PlaySound("Dead" + std::to_string(node()->scene()->random.Range(0, 5)), 1.f);
    // The tween can outlive the component, so the weak reference is tested before any member is
    // touched.
    node()->scene()->tweens().Scale(node(), Vec3(0.f), 0.1f)->OnComplete([self = weak(), this] {
        if (self.expired()) return;
        info->attackZone = tempAttackZone;
        std::erase(gameController->listEnemyMonster, this);
        if (!node()->activeInHierarchy()) return;
        // Back to the pool also while an evolution runs (its start and end reset the map): a
        // monster left out would stay in the world, shrunk to nothing, for good.
        if (PoolEnemyMonster::pool && PoolEnemyMonster::pool->IsSpawned(node())) PoolEnemyMonster::pool->Despawn(node());
        // Called after the monster has left the list. During an evolution the check is skipped, as
        // IEEvolved loads the level again itself.
        if (!gameController->isEvolving) gameController->CheckWin();
    });
}

// ---- the evolved form on show -----------------------------------------------------------

engine::Routine EnemyMonster::IEEvolved() {
    // Shows the new form: 3 s of rising, an attack for twice its clip, an idle for two thirds of
    // that, then it vanishes. A clip of 1.5 s makes 3 + 3 + 2 + 0.4 = 8.4 s in all.
    engine::Scene& s = *node()->scene();
    // With gravity on, the body would pull against the tween that lifts it to height 1.2.
    if (info->rb) info->rb->SetUseGravity(false);
    float L = 2.f * info->animAttack.length;
    Vec3 p = node()->position();
    s.tweens().Move(node(), Vec3(p.x, 1.2f, p.z), 3.f);
    PlaySound("EvolveSuccess", 1.f);
    co_await engine::WaitSeconds(3.f);
    info->PlayAnim("Attack", 1.f);
    co_await engine::WaitSeconds(L);
    info->PlayAnim("Idle", 1.f);
    co_await engine::WaitSeconds(L / 1.5f);
    if (PoolVFX::pool && info->dyingFX) {
        engine::Node* fx = PoolVFX::pool->Spawn(info->dyingFX, monster_util::MeshCenter(node()), engine::Identity());
        if (fx) PoolVFX::pool->Despawn(fx, 3.f);
    }
    s.tweens().Scale(node(), Vec3(0.f), 0.35f);
    gameController->Vibrate();
    // Slightly longer than the 0.35 s of shrinking, so the form is gone before the level changes.
    co_await engine::WaitSeconds(0.4f);
    // Cleared before LoadLevel: a wild monster spawned while it is set would play this show
    // instead of fighting.
    gameController->isEvolving = false;
    gameController->SaveMonsterCollection(info->ID);
    gameController->ResetMonsterBallBoss(true);
    gameController->LoadMonsterView();
    gameController->LoadLevel();
    if (gameController->player && gameController->player->handRenderer)
        gameController->player->handRenderer->node()->SetActive(true);
    std::erase(gameController->listEnemyMonster, this);
    gameController->TellLevelEnded(LevelEnd::How::Left, LevelEnd::What::Evolution);
    // Destroyed, not returned to the pool as in OnDespawn, so its switched-off gravity does not
    // pass to a later monster.
    s.Destroy(node(), 0.1f);
}
