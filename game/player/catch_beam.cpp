/*
 * Casts a ray from the capture box each frame, stretches the line to where it ends, and counts how
 * long it rests on one wild monster. When the dwell is over it starts that monster's catch and
 * asks the player controller to switch the beam off. The controller then calls DisablePrepare,
 * which hides the beam and stops further updates until the object is destroyed.
 */
#include "game/player/catch_beam.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/player/player_controller.h"
#include "game/foundation/layers.h"

void CatchBeam::DisablePrepare() {
    if (Laser) Laser->SetEnabled(false);
    if (LaserObject) LaserObject->SetActive(false);
    for (auto* list : {&Effects, &Hit})
        for (auto* ps : *list)
            if (ps) ps->Stop();
    // OnUpdate tests this flag first, so a beam waiting for its delayed destruction can neither
    // redraw itself nor start another catch.
    UpdateSaver = true;
    LaserSaver = false;
}

namespace {

// The beam passes through the avatar, its hand, balls, effects and the UI.
constexpr uint32_t kBeamMask = engine::kAllLayers & ~(engine::LayerBit(layers::kPlayer) | engine::LayerBit(layers::kEffect) |
                                                      engine::LayerBit(layers::kBall) | engine::LayerBit(layers::kUI));

void PlayAll(std::vector<engine::ParticleSystem*>& list) {
    for (auto* ps : list)
        if (ps && !ps->isPlaying()) ps->Play();
}

void StopAll(std::vector<engine::ParticleSystem*>& list) {
    for (auto* ps : list)
        if (ps && ps->isPlaying()) ps->Stop();
}

}  // namespace

void CatchBeam::OnStart() {
    if (!Laser) Laser = node()->GetComponentInChildren<engine::LineRenderer>(true);
    // OnUpdate passes world positions; in local space the box's own movement would be added to
    // them.
    if (Laser) Laser->useWorldSpace = true;
}

void CatchBeam::OnUpdate() {
    if (!Laser || UpdateSaver) return;
    engine::Scene& s = *node()->scene();
    engine::Vec3 from = node()->position(), dir = node()->forward();
    engine::RaycastHit hit;
    auto* world = s.GetSystem<engine::PhysicsWorld>();
    bool got = world && world->Raycast(from, dir, hit, MaxLength, kBeamMask);
    engine::Vec3 end = got ? hit.point : from + dir * MaxLength;
    Laser->SetPositions({from, end});
    if (HitEffect) {
        HitEffect->SetPosition(got ? hit.point + hit.normal * HitOffset : end);
        // A zero normal has no direction to look along, so the effect then keeps its last
        // rotation.
        if (got && glm::length(hit.normal) > 0.5f) HitEffect->SetRotation(engine::LookRotation(hit.normal));
    }
    if (got) {
        PlayAll(Effects);
        PlayAll(Hit);
    } else {
        // Only the hit effects stop on a miss; those on the beam itself keep playing.
        StopAll(Hit);
    }
    float dist = glm::length(end - from);
    Length = engine::Vec4(MainTextureLength * dist, Length.y, NoiseTextureLength * dist, Length.w);
    // Runs once per beam, after the positions are set, so switching the line on here shows it with
    // this frame's end points.
    if (!shown_) {
        Laser->SetEnabled(true);
        if (LaserObject) LaserObject->SetActive(true);
        PlayAll(Effects);
        LaserSaver = true;
        shown_ = true;
    }

    // The dwell must be unbroken. Sliding from a monster to a wall clears the counter, and coming
    // back to the same monster starts again from zero.
    if (!got || hit.node != lastHit) catchingTimeCounter = 0.f;
    if (!got || !hit.node->CompareTag("Enemy Monster")) return;
    lastHit = hit.node;
    catchingTimeCounter += s.time.deltaTime;
    // The limit must be exceeded, not just met: with frames of 0.25 s the fifth reaches 1.25 and
    // returns, and the sixth starts the catch.
    if (catchingTimeCounter <= kCatchDwell) return;
    catchingTimeCounter = 0.f;
    if (auto* enemy = hit.node->GetComponent<EnemyMonster>()) enemy->OnCatching();
    if (auto* gc = GameController::ins; gc && gc->player) gc->player->DisableLaser();
}
