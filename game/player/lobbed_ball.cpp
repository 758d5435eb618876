/*
 * Carries a ball from launch to burst. Launch shows the monster inside and starts the jump, Land
 * plays the effects and lets the subclass release the monster, and Remove returns the ball to its
 * pool or destroys it. flying_ is set only between launch and landing or removal, and both the
 * spin and the landing depend on it.
 */
#include "game/player/lobbed_ball.h"

#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/tween/tween.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/player/ball_model.h"
#include "game/services/audio_manager.h"

void LobbedBall::Launch(MonsterInfo* monster, engine::Vec3 endPoint) {
    monster_ = monster;
    // The jump drives the ball; its body only follows.
    if (rb) rb->SetKinematic(true);
    if (auto old = model_.lock(); old && old->IsAlive()) node()->scene()->Destroy(old.get());
    // A pooled ball may come back while its last jump was cut short.
    node()->scene()->tweens().KillTarget(node());
    // The ball has full size while the model is fitted to it; the later shrink to 0.45 then scales
    // ball and model together.
    node()->SetLocalScale(engine::Vec3(1.f));
    if (engine::Node* m = ball_model::FillMonsterModel(monsterInBoxPrefabs, node(), monster, node(), 0.065f)) model_ = m->weak();
    if (auto* gc = GameController::ins) gc->listBallSpawned.push_back(node());
    node()->SetLocalScale(engine::Vec3(0.45f));
    flying_ = true;
    // The jump may end after this component is gone, so the callback checks a weak handle before
    // it touches `this`.
    auto self = weak();
    node()->scene()->tweens().Jump(node(), endPoint, 3.f, 1, 1.5f)->SetEase(engine::Ease::Linear).OnComplete([self, this] {
        if (!self.expired()) Land();
    });
}

void LobbedBall::OnUpdate() {
    // One degree is added per frame whatever the frame time, which makes 60 degrees a second at 60
    // frames.
    if (flying_) node()->SetRotation(engine::Euler(0.f, 1.f, 0.f) * node()->rotation());
}

void LobbedBall::Land() {
    // A ball cleared off the map in flight (back in the pool) lands nowhere.
    if (!flying_ || !node()->activeInHierarchy()) return;
    flying_ = false;
    engine::Vec3 at = node()->position();
    if (PoolVFX::pool && freeMonsterFX) {
        engine::Node* fx = PoolVFX::pool->Spawn(freeMonsterFX, at, engine::Euler(-90.f, 0.f, 0.f));
        // The effect outlives the ball and goes back to its own pool once its particles have run
        // their duration.
        if (fx) PoolVFX::pool->Despawn(fx, engine::ParticleSystem::DurationOf(fx));
    }
    if (AudioManager::ins) AudioManager::ins->PlayOther("Pop", 0.5f);
    if (monster_ && GameController::ins) Release(monster_, at);
    OnDespawn(0.f);
}

void LobbedBall::OnDespawn(float delay) {
    // An inactive ball has already left the map, so it is not removed a second time.
    if (!node()->activeInHierarchy()) return;
    if (delay <= 0.f) Remove();
    else StartRoutine(IEDespawn(delay));
}

engine::Routine LobbedBall::IEDespawn(float delay) {
    co_await engine::WaitSeconds(delay);
    Remove();
}

void LobbedBall::Remove() {
    flying_ = false;
    if (rb) {
        // Leftover motion would otherwise stay with the body of a pooled ball into its next use.
        rb->SetVelocity(engine::Vec3(0.f));
        rb->SetAngularVelocity(engine::Vec3(0.f));
    }
    if (auto* gc = GameController::ins) gc->listBallSpawned.clear();
    if (auto old = model_.lock(); old && old->IsAlive()) node()->scene()->Destroy(old.get());
    model_.reset();
    // A ball that the pool does not count as spawned cannot be returned to it and is destroyed
    // instead.
    if (PoolMonsterBall::pool && PoolMonsterBall::pool->IsSpawned(node())) PoolMonsterBall::pool->Despawn(node());
    else node()->scene()->Destroy(node());
}
