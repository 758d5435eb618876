#pragma once
// The avatar: first-person camera, the hand of the equipped glove, the throw and the catch beam.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/template.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "game/foundation/kerno.h"

class CatchBeam;
class GameController;
class HandEvents;

// A view of the camera. The main rig leaves the first-person camera to the avatar's look; the
// boss-view rig turns the camera towards its look-at target every frame it is enabled.
class CameraRig : public Kerno::KernoBehaviour {
public:
    engine::Node* cameraNode = nullptr;  // the camera this rig drives
    engine::Node* lookAt = nullptr;      // look-at target (boss view)
    // Sets the look-at target; a target destroyed later is simply no longer followed.
    void SetLookAt(engine::Node* n) {
        lookAt = n;
        lookAtRef = n ? n->weak() : std::weak_ptr<engine::Node>{};
    }
    std::weak_ptr<engine::Node> lookAtRef;
    float lookAtHeight = 1.5f;           // aim this far above the target's origin
    float restPitch = 0.f;               // first-person pitch given back by the main rig
    void OnEnable() override;
    void LateUpdate() override;
};

class PlayerController : public Kerno::KernoBehaviour {
public:
    float mouseSensitivity = 5.f;
    float throwForwardForce = 10.f;
    float throwUpForce = 3.f;
    engine::Node* attackPos = nullptr;           // copied from the hand
    engine::MeshRenderer* handRenderer = nullptr;// copied from the hand
    engine::Node* transMainCam = nullptr;        // first-person camera node; the hand is its child
    engine::Camera* fpsCam = nullptr;
    CameraRig* vMainCam = nullptr;
    CameraRig* vSubCam = nullptr;
    bool invertLook = false;
    engine::TemplatePtr laserPrefab;             // the catch beam
    CatchBeam* laser = nullptr;
    float verticalRotation = 0.f;                // degrees, within [-60, 85]
    engine::Vec2 mouseInput{0.f};
    engine::Vec3 direction{0.f};
    GameController* gameController = nullptr;
    std::vector<engine::Node*> allCatchFX;       // live catch beam(s)
    engine::Node* handPos = nullptr;             // where the hand sits under the camera
    engine::Animator* animator = nullptr;        // the hand's state machine
    // State names of the hand's clips.
    std::string clipIdle1, clipHoldMons, clipLose, clipWin, clipCatch2;
    HandEvents* handEvents = nullptr;
    engine::Node* emptyBox = nullptr;
    engine::Node* normalBox = nullptr;
    engine::Node* vipBox = nullptr;
    float timeCounter = 0.f;
    engine::TemplatePtr freeMonsterFX;
    engine::PhysicsMaterial ballPhysicMat;

    // Builds the hand of the equipped glove under the camera and takes over its parts; may run
    // again when another glove is equipped.
    void Setup();
    // Turns the avatar and tilts the camera by this frame's drag on the in-game touch field.
    void LookAround();
    // Launches the held box along the aim (the throw clip's event).
    void ThrowMonsterBall();
    // Switches the catch beam on, unless one exists or a monster's box is held.
    void EnableLaser();
    // Switches the beam off; its object lingers a second before it goes.
    void DisableLaser();
    // The point under the crosshair, or the point 100 units along the aim when nothing is there.
    engine::Vec3 AimPoint() const;

    // Turns the avatar towards `target` by at most speed x frame time radians, upright.
    void LookAt(engine::Node* target, float speed);
    // Faces `target` at once (ignored when null).
    void SimpleLookAt(engine::Node* target);
    // A short shake of the avatar that ends exactly where it began.
    void ShakePlayer();

protected:
    void OnUpdate() override;

private:
    std::weak_ptr<engine::Node> hand_, beam_;
};
