/*
 * Drives the first-person avatar: where it looks, which glove it wears, and what the hand throws
 * or fires. Setup builds the hand from the saved glove and copies its parts here, so it has to
 * succeed before throwing or catching can work. Each frame OnUpdate picks one way of looking from
 * the game's state. The hand's clip events then call ThrowMonsterBall and EnableLaser, which both
 * aim through AimPoint; DisableLaser ends the beam, whether cancelled or finished. The camera rig
 * at the top handles views that follow a target.
 */
#include "game/player/player_controller.h"

#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/enemy_monster.h"
#include "game/player/ball_model.h"
#include "game/player/catch_beam.h"
#include "game/player/aim_input.h"
#include "game/player/hand_events.h"
#include "game/player/monster_ball.h"
#include "game/player/boss_controller.h"
#include "game/foundation/layers.h"
#include "game/services/audio_manager.h"

using engine::Vec3;

void CameraRig::OnEnable() {
    // Back to first person: the camera faces along the avatar again.
    if (cameraNode && !lookAt) cameraNode->SetLocalEulerAngles(Vec3(restPitch, 0.f, 0.f));
}

void CameraRig::LateUpdate() {
    // The weak reference covers a target destroyed while being watched; the camera then just keeps
    // its last rotation.
    auto target = lookAtRef.lock();
    if (cameraNode && target && target->IsAlive())
        cameraNode->LookAt(target->position() + Vec3(0.f, lookAtHeight, 0.f));
}

// Turns about the vertical axis only, by at most `speed` radians per second. At 3.5 and a frame of
// 0.02 s the limit is 0.07 radians, about 4 degrees; a smaller remaining angle is closed in one
// step.
void PlayerController::LookAt(engine::Node* target, float speed) {
    if (!target) return;
    Vec3 to = target->position() - node()->position();
    // Stored before the height is dropped, so `direction` keeps the full, unnormalized offset to
    // the target.
    direction = to;
    to.y = 0.f;
    if (glm::length(to) < 1e-5f) return;
    Vec3 fwd = node()->forward();
    fwd.y = 0.f;
    fwd = glm::length(fwd) < 1e-5f ? to : glm::normalize(fwd);
    to = glm::normalize(to);
    float maxTurn = speed * node()->scene()->time.deltaTime;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN.
    float angle = std::acos(std::clamp(glm::dot(fwd, to), -1.f, 1.f));
    Vec3 dir = to;
    if (angle > maxTurn) {
        // The sign of the cross product's height picks the shorter way round. A target straight
        // behind gives about zero and still gets a side, so the turn does not stall.
        float side = glm::cross(fwd, to).y >= 0.f ? 1.f : -1.f;
        dir = glm::angleAxis(maxTurn * side, engine::kUp) * fwd;
    }
    node()->SetRotation(engine::LookRotation(dir));
}

// Unlike LookAt this turns at once and also tilts towards the target's height.
void PlayerController::SimpleLookAt(engine::Node* target) {
    if (target) node()->LookAt(target->position());
}

void PlayerController::ShakePlayer() {
    engine::Vec3 home = node()->position();
    engine::Node* n = node();
    // The starting position is written back at the end, so no leftover offset from the shake
    // remains.
    node()->scene()->tweens().ShakePosition(n, 0.5f, 0.25f, 10, 90.f, false, true)->OnComplete([n, home] { n->SetPosition(home); });
}

namespace {

// What the aim and the beam can rest on: everything but the avatar, its hand, balls, effects
// and the UI.
constexpr uint32_t kAimMask = engine::kAllLayers & ~(engine::LayerBit(layers::kPlayer) | engine::LayerBit(layers::kEffect) |
                                                     engine::LayerBit(layers::kBall) | engine::LayerBit(layers::kUI));

}  // namespace

void PlayerController::Setup() {
    gameController = GameController::ins;
    GameController* gc = gameController;
    if (!gc || gc->allGloves.empty() || !transMainCam) return;
    engine::Scene& s = *node()->scene();
    if (auto old = hand_.lock(); old && old->IsAlive()) s.Destroy(old.get());
    // The old beam hangs under the old hand and goes with it. The list must be emptied too,
    // because EnableLaser refuses to fire while it has an entry.
    allCatchFX.clear();
    laser = nullptr;
    beam_.reset();

    int glove = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveUsingGloves) : 0;
    // A saved index may not fit the current list: 7 with five gloves becomes 4, and a negative one
    // becomes 0.
    glove = std::clamp(glove, 0, int(gc->allGloves.size()) - 1);
    HandEvents* proto = gc->allGloves[size_t(glove)];
    if (!proto || !proto->node()->sourceTemplate()) return;
    engine::Node* hand = s.Instantiate(proto->node()->sourceTemplate(), transMainCam);
    if (handPos) {
        hand->SetPosition(handPos->position());
        hand->SetRotation(handPos->rotation());
    }
    hand_ = hand->weak();

    handEvents = hand->GetComponent<HandEvents>();
    if (!handEvents) return;
    // The new hand's clip events reach this controller only through this pointer; without it
    // throws and the beam do nothing.
    handEvents->player = this;
    if (vMainCam) vMainCam->SetEnabled(true);
    if (vSubCam) vSubCam->SetEnabled(false);

    handRenderer = handEvents->handRenderer;
    attackPos = handEvents->attackPos;
    animator = handEvents->handAnimator;
    clipIdle1 = handEvents->clipIdle1;
    clipHoldMons = handEvents->clipHoldMons;
    clipLose = handEvents->clipLose;
    clipWin = handEvents->clipWin;
    clipCatch2 = handEvents->clipCatch2;
    emptyBox = handEvents->emptyBox;
    normalBox = handEvents->normalBox;
    vipBox = handEvents->vipBox;
    if (animator) animator->Play(clipIdle1);
}

// The order of the checks is the priority. The arena comes first, then the states that hold the
// view still, then evolution and free aiming. Only when nobody plays does the avatar turn by
// itself, to the first wild monster or, with none left, to the boss.
void PlayerController::OnUpdate() {
    GameController* gc = gameController ? gameController : GameController::ins;
    if (!gc) return;
    if (gc->isInArena) {
        if (!gc->isMoving) LookAround();
        return;
    }
    if (gc->isExchangeMap || gc->isSpin) return;
    if (gc->isEvolving) {
        gc->UseMainCam();
        if (gc->currentMap) LookAt(gc->currentMap->node(), 3.5f);
        return;
    }
    if (gc->isPlaying) {
        LookAround();
        return;
    }
    if (gc->isLosing) return;
    if (!gc->listEnemyMonster.empty()) {
        LookAt(gc->listEnemyMonster.front()->node(), 3.5f);
        return;
    }
    if (gc->isMoving || gc->isInSpecialWorld || !gc->currentBoss) return;
    int kind = gc->LevelKind();
    if (kind == 1 || kind == 2 || gc->isExchangeMap) SimpleLookAt(gc->currentBoss->node());
}

// Splits the drag between two nodes: the avatar turns sideways and only the camera tilts, so the
// body stays upright. With a sensitivity of 2, a drag of 30 pixels turns 30 * 0.2 = 6 degrees.
void PlayerController::LookAround() {
    AimInput* aim = AimInput::Current();
    engine::Vec2 drag = aim ? aim->Drag() : engine::Vec2(0.f);
    mouseInput = drag * (mouseSensitivity / 10.f);
    Vec3 e = node()->eulerAngles();
    node()->SetEulerAngles(Vec3(e.x, e.y + mouseInput.x, e.z));
    // The tilt is accumulated here instead of being read back from the camera, whose Euler angles
    // may wrap and would break the clamp.
    verticalRotation = std::clamp(verticalRotation + mouseInput.y, -60.f, 85.f);
    if (transMainCam) {
        Vec3 c = transMainCam->localEulerAngles();
        // A verticalRotation of 20 is written as -20, or as 20 with invertLook.
        transMainCam->SetLocalEulerAngles(Vec3(invertLook ? verticalRotation : -verticalRotation, c.y, c.z));
    }
}

// Follows the ray through the middle of the view to the first surface in kAimMask at any distance.
// With nothing there it returns a point 100 units out, so callers always have something to aim at.
Vec3 PlayerController::AimPoint() const {
    engine::ViewRay ray;
    if (fpsCam) ray = fpsCam->ViewportPointToRay(engine::Vec2(0.5f, 0.5f));
    else if (transMainCam) ray = {transMainCam->position(), transMainCam->forward()};
    if (auto* world = node()->scene()->GetSystem<engine::PhysicsWorld>()) {
        engine::RaycastHit hit;
        if (world->Raycast(ray.origin, ray.direction, hit, std::numeric_limits<float>::infinity(), kAimMask)) return hit.point;
    }
    return ray.GetPoint(100.f);
}

// Throws the held box as a physics ball or, when the empty slot is chosen, cancels the beam. A
// monster already out, a moving avatar, a running catch or a ball in flight makes it return
// without changes.
void PlayerController::ThrowMonsterBall() {
    GameController* gc = gameController ? gameController : GameController::ins;
    if (!gc) return;
    TeamSlot* slot = gc->currentBtnChoseMonster;
    if (slot && slot->isSpawnedObj && gc->chosenMonster != -1) return;
    if (gc->isMoving || gc->isCatching || !gc->listBallSpawned.empty()) return;
    engine::Node* ball = handEvents ? handEvents->newBall : nullptr;
    bool holding = ball && ball->IsAlive() && attackPos;
    // Without a box in the hand a monster's slot is not spent.
    if (gc->chosenMonster >= 0 && !holding) return;
    // For the empty slot this mark is short-lived: DisableLaser clears it again unless the slot's
    // monster is out.
    if (slot) slot->isSpawnedObj = true;
    if (gc->chosenMonster < 0) {
        DisableLaser();
        return;
    }
    Vec3 aim = AimPoint();

    engine::Bounds b;
    Vec3 size(0.2f);
    if (ball_model::TreeBounds(ball, b)) {
        Vec3 scale = ball->lossyScale();
        // The bounds are in world units while the collider is scaled by its node, so the scale is
        // divided out: 0.3 at scale 1.5 gives 0.2. The lower limits prevent a division by zero and
        // a collider too thin to hit anything.
        for (int i = 0; i < 3; ++i) size[i] = std::max(0.02f, b.size()[i] / std::max(1e-4f, std::abs(scale[i])));
    }
    // Detached from the hand, the ball no longer follows its animation and is not destroyed with
    // it when Setup changes gloves.
    ball->SetParent(nullptr, true);
    ball->SetLayer(layers::kBall);
    auto* rb = ball->AddComponent<engine::Rigidbody>();
    auto* col = ball->AddComponent<engine::BoxCollider>();
    col->SetSize(size);
    col->SetMaterial(ballPhysicMat);
    auto* mb = ball->AddComponent<MonsterBall>();
    // Has to come after the detaching and before the forces: it records the throw height and frees
    // the body to take the impulses.
    mb->OnSpawn(rb, freeMonsterFX);
    handEvents->ReleaseHeldBall();

    Vec3 to = aim - attackPos->position();
    // The direction is normalized, so a distant aim point does not make the throw stronger; the
    // upward impulse below adds the arc.
    if (glm::length(to) > 1e-5f) rb->AddForce(glm::normalize(to) * throwForwardForce, engine::ForceMode::Impulse);
    Vec3 up = transMainCam ? transMainCam->up() : engine::kUp;
    rb->AddForce(up * throwUpForce, engine::ForceMode::Impulse);
    gc->ResetAnimTrigger();
}

void PlayerController::EnableLaser() {
    GameController* gc = gameController ? gameController : GameController::ins;
    // An entry in allCatchFX means a beam is already out, so a repeated clip event does not create
    // a second one.
    if (!gc || !allCatchFX.empty() || gc->isCatching || gc->isMoving) return;
    if (gc->currentBtnChoseMonster && gc->currentBtnChoseMonster->IDMonster > 0) return;
    if (!laserPrefab || !attackPos) return;
    if (AudioManager::ins) AudioManager::ins->PlayOther("LazerFire", 1.f);
    engine::Scene& s = *node()->scene();
    engine::Node* beam = s.Instantiate(laserPrefab, attackPos);
    engine::Node* box = handEvents && handEvents->newBall && handEvents->newBall->IsAlive() ? handEvents->newBall : emptyBox;
    engine::Bounds b;
    // The beam starts at the middle of the held box, or at attackPos when that box has no mesh to
    // measure.
    beam->SetPosition(ball_model::TreeBounds(box, b) ? b.center : attackPos->position());
    beam->SetRotation(attackPos->rotation());
    Vec3 to = AimPoint() - beam->position();
    // The box sits off the middle of the view, so the beam is turned to the aim point instead of
    // running parallel to the camera.
    if (glm::length(to) > 1e-5f) beam->SetRotation(engine::LookRotation(glm::normalize(to)));
    laser = beam->GetComponent<CatchBeam>();
    beam_ = beam->weak();
    allCatchFX.push_back(beam);
}

// Ends the beam for both a cancelled and a finished catch. With no beam out it still stops the
// sound and frees the slot.
void PlayerController::DisableLaser() {
    auto beam = beam_.lock();
    bool exists = beam && beam->IsAlive();
    // `laser` is a raw pointer into the beam's node, so it is used only while the weak reference
    // shows the node alive.
    if (exists && laser) laser->DisablePrepare();
    allCatchFX.clear();
    if (AudioManager::ins) AudioManager::ins->StopOther("LazerFire");
    GameController* gc = gameController ? gameController : GameController::ins;
    // The empty box's slot is free again; a slot whose monster is out keeps it (to call it back).
    if (TeamSlot* slot = gc ? gc->currentBtnChoseMonster : nullptr) {
        engine::Node* out = slot->monsterSpawned;
        if (!(out && out->IsAlive() && out->activeInHierarchy())) slot->isSpawnedObj = false;
    }
    // The second's delay lets particles already in the air fade out. The list was emptied above,
    // so a new beam can start meanwhile.
    if (exists) node()->scene()->Destroy(beam.get(), 1.f);
    laser = nullptr;
    beam_.reset();
}
