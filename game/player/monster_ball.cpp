/*
 * Carries a thrown ball from the hand to its one outcome: the chosen monster comes out, or the
 * ball returns to the hand. Contacts, the sea trigger and the fall check all race for the
 * wasCollision flag, and the first one decides between Land and Miss. Both end in Remove, which
 * undoes what OnSpawn set up: the entry in listBallSpawned and the locked team bar. While that
 * list is not empty the player controller refuses another throw.
 */
#include "game/player/monster_ball.h"

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "engine/tween/tween.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"

namespace {

void SetSlotsInteractable(bool value) {
    if (Team::ins) Team::ins->SetSlotsInteractable(value);
}

void Play(const char* sound, float volume) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(sound, volume);
}

}  // namespace

void MonsterBall::OnSpawn(engine::Rigidbody* _rb, engine::TemplatePtr _freeMonsterFX) {
    rb = _rb;
    freeMonsterFX = std::move(_freeMonsterFX);
    // The body must be free before the thrower adds its impulses, since a kinematic body ignores
    // forces.
    if (rb) rb->SetKinematic(false);
    wasCollision = false;
    thrownFromY_ = node()->position().y;
    if (auto* gc = GameController::ins) gc->listBallSpawned.push_back(node());
    SetSlotsInteractable(false);
}

void MonsterBall::OnCollisionEnter(const engine::Collision& c) {
    if (wasCollision || !c.other) return;
    // Set before the outcome runs, because one landing can report several contacts and a second
    // one would spawn a second monster.
    wasCollision = true;
    const engine::Node* o = c.other;
    if (o->CompareTag("Enemy Monster") || o->CompareTag("Plane") || o->CompareTag("Player Monster")) Land();
    else Miss();
}

void MonsterBall::OnTriggerEnter(const engine::Collision& c) {
    // Other triggers are ignored without setting the flag, so the ball can fly through them and
    // still land.
    if (wasCollision || !c.other || !c.other->CompareTag("Sea")) return;
    wasCollision = true;
    Miss();
}

void MonsterBall::OnUpdate() {
    // A ball thrown from height 2 counts as missed once it is at -28 or lower.
    if (wasCollision || node()->position().y > thrownFromY_ - kFallOutDepth) return;
    wasCollision = true;
    Miss();
}

void MonsterBall::Land() {
    engine::Vec3 at = node()->position();
    if (PoolVFX::pool && freeMonsterFX) {
        engine::Node* fx = PoolVFX::pool->Spawn(freeMonsterFX, at, engine::Euler(-90.f, 0.f, 0.f));
        if (fx) PoolVFX::pool->Despawn(fx, engine::ParticleSystem::DurationOf(fx));
    }
    Play("Pop", 0.5f);
    // The ball does not carry its species; it is read from chosenMonster at landing, so the choice
    // must not change during the flight.
    if (auto* gc = GameController::ins)
        if (MonsterInfo* m = gc->FindMonster(gc->chosenMonster)) gc->SpawnPlayerMonster(m, at, engine::Identity());
    OnDespawn(0.f);
}

void MonsterBall::Miss() {
    Play("ThrowFail", 1.f);
    auto* gc = GameController::ins;
    PlayerController* pc = gc ? gc->player : nullptr;
    // The ball flies back on a tween; the body only follows it.
    if (rb) {
        rb->SetVelocity(engine::Vec3(0.f));
        rb->SetAngularVelocity(engine::Vec3(0.f));
        // With physics still driving the body, gravity and contacts would pull against the tween.
        rb->SetKinematic(true);
    }
    // The hand's position is taken once, so the ball returns to where the hand was at the miss
    // even if the player turns. Without a hand it jumps on the spot.
    engine::Vec3 home = pc && pc->attackPos ? pc->attackPos->position() : node()->position();
    auto self = weak();
    node()->scene()->tweens().Jump(node(), home, 1.f, 1, 0.75f)->OnComplete([self, this] {
        // The ball may be destroyed during the 0.75 s flight back; the weak reference keeps the
        // callback from touching it.
        if (self.expired()) return;
        auto* gc = GameController::ins;
        // ThrowMonsterBall marked the slot as spent; without this reset the same monster could not
        // be thrown again.
        if (gc && gc->currentBtnChoseMonster) gc->currentBtnChoseMonster->isSpawnedObj = false;
        if (gc && gc->player && gc->player->animator) gc->player->animator->SetTrigger("GetBall");
        OnDespawn(0.f);
    });
}

void MonsterBall::OnDespawn(float delay) {
    if (!node()->activeInHierarchy()) return;
    if (delay <= 0.f) Remove();
    else StartRoutine(IEDespawn(delay));
}

engine::Routine MonsterBall::IEDespawn(float delay) {
    co_await engine::WaitSeconds(delay);
    Remove();
}

void MonsterBall::Remove() {
    // Ends a repeated removal here, for instance a delayed one that fires after the ball has
    // already gone.
    if (!node()->IsAlive()) return;
    if (rb) {
        rb->SetKinematic(false);
        rb->SetVelocity(engine::Vec3(0.f));
        rb->SetAngularVelocity(engine::Vec3(0.f));
    }
    wasCollision = false;
    // Clears the whole list, not just this ball; ThrowMonsterBall has at most one hand-thrown ball
    // in flight.
    if (auto* gc = GameController::ins) gc->listBallSpawned.clear();
    node()->scene()->Destroy(node());
    SetSlotsInteractable(true);
    if (auto* gc = GameController::ins) gc->SaveMonsterView();
}
