#pragma once
// The event receiver on every glove's hand model. The hand's clips raise "GetBall",
// "ThrowBall", "AutoThrowBall" and "EnableLaser"; each reaches the method of the same name.
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/template.h"
#include "engine/render/components.h"
#include "engine/anim/animator.h"
#include "game/foundation/kerno.h"

class PlayerController;

// The glove kinds; a glove's kind names its look, it changes no game value.
enum class HandType {
    Starter = 0,
    Leaf = 1,
    Ember = 2,
    Tide = 3,
    Spark = 4,
    Frost = 5,
    Stone = 6,
    Venom = 7,
    Royal = 8,
    Shadow = 9,
    Crystal = 10,
    Dragon = 11,
};

// The kind of a content name ("Starter", "Leaf", ...); false when the name is unknown.
bool HandTypeFromName(const std::string& name, HandType& out);
const char* HandTypeName(HandType t);

class HandEvents : public Kerno::KernoBehaviour {
public:
    HandType handType = HandType::Starter;
    engine::MeshRenderer* handRenderer = nullptr;
    PlayerController* player = nullptr;
    engine::Node* monsterOnHand = nullptr;
    engine::Node* newBall = nullptr;
    engine::TemplatePtr monsterOnHandPrefab;
    engine::Node* attackPos = nullptr;
    engine::Animator* handAnimator = nullptr;
    // Clip names; the state that plays a clip has the clip's name.
    std::string clipIdle1, clipHoldMons, clipLose, clipWin, clipCatch2;
    engine::Node* emptyBox = nullptr;
    engine::Node* normalBox = nullptr;
    engine::Node* vipBox = nullptr;

    HandEvents();

    // Puts the chosen slot's box in the hand (event of the get-ball clip).
    void GetBall();
    // Throws the held box (event of the throw clip, and of the catch-cancel clip).
    void ThrowBall();
    // Throws the whole team without aiming (event of the auto-throw clip).
    void AutoThrowBall();
    // Switches the catch beam on (event of the catch clip).
    void EnableLaser();

    // The thrown box has left the hand: it is no longer the held box.
    void ReleaseHeldBall();
    // Destroys the ball and the monster model the hand holds, if any.
    void DropHeld();

private:
    std::weak_ptr<engine::Node> heldBall_, heldModel_;
};
