#include "game/player/player_controller.h"

#include "engine/tween/tween.h"

#include <cmath>

#include "engine/core/scene.h"

using engine::Vec3;

void CameraRig::OnEnable() {
    // Back to first person: the camera faces along the avatar again.
    if (cameraNode && !lookAt) cameraNode->SetLocalEulerAngles(Vec3(restPitch, 0.f, 0.f));
}

void CameraRig::LateUpdate() {
    auto target = lookAtRef.lock();
    if (cameraNode && target && target->IsAlive())
        cameraNode->LookAt(target->position() + Vec3(0.f, lookAtHeight, 0.f));
}

void PlayerController::LookAt(engine::Node* target, float speed) {
    if (!target) return;
    Vec3 to = target->position() - node()->position();
    direction = to;
    to.y = 0.f;
    if (glm::length(to) < 1e-5f) return;
    Vec3 fwd = node()->forward();
    fwd.y = 0.f;
    fwd = glm::length(fwd) < 1e-5f ? to : glm::normalize(fwd);
    to = glm::normalize(to);
    float maxTurn = speed * node()->scene()->time.deltaTime;
    float angle = std::acos(std::clamp(glm::dot(fwd, to), -1.f, 1.f));
    Vec3 dir = to;
    if (angle > maxTurn) {
        float side = glm::cross(fwd, to).y >= 0.f ? 1.f : -1.f;
        dir = glm::angleAxis(maxTurn * side, engine::kUp) * fwd;
    }
    node()->SetRotation(engine::LookRotation(dir));
}

void PlayerController::SimpleLookAt(engine::Node* target) {
    if (target) node()->LookAt(target->position());
}

void PlayerController::ShakePlayer() {
    engine::Vec3 home = node()->position();
    engine::Node* n = node();
    node()->scene()->tweens().ShakePosition(n, 0.5f, 0.25f, 10, 90.f, false, true)->OnComplete([n, home] { n->SetPosition(home); });
}
