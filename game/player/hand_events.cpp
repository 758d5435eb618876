/*
 * Turns the events of the hand's clips into game actions and keeps track of the box the hand is
 * holding. GetBall clears the old box and builds a new one from the chosen slot, either empty or
 * with a small monster inside. ThrowBall and EnableLaser pass on to the player controller, which
 * takes the box over through ReleaseHeldBall once it has been thrown. The box and its model are
 * also held by weak references, so GetBall can clean up even if they have already gone.
 */
#include "game/player/hand_events.h"

#include <array>

#include "engine/core/scene.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/player/ball_model.h"
#include "game/player/player_controller.h"
#include "game/foundation/layers.h"
#include "game/services/audio_manager.h"

namespace {
// The index is the HandType value, so the order and the count must match the enum.
constexpr std::array<const char*, 12> kHandTypeNames{
    "Starter", "Leaf", "Ember", "Tide", "Spark", "Frost", "Stone", "Venom", "Royal", "Shadow", "Crystal", "Dragon"};
}

// The match is exact, including case, and `out` is left untouched when nothing matches.
bool HandTypeFromName(const std::string& name, HandType& out) {
    for (size_t i = 0; i < kHandTypeNames.size(); ++i)
        if (name == kHandTypeNames[i]) {
            out = HandType(int(i));
            return true;
        }
    return false;
}

const char* HandTypeName(HandType t) {
    size_t i = size_t(t);
    return i < kHandTypeNames.size() ? kHandTypeNames[i] : "?";
}

HandEvents::HandEvents() {
    HandleEvent("GetBall", [this] { GetBall(); });
    HandleEvent("ThrowBall", [this] { ThrowBall(); });
    HandleEvent("AutoThrowBall", [this] { AutoThrowBall(); });
    HandleEvent("EnableLaser", [this] { EnableLaser(); });
}

namespace {

// The reference is cleared even when the node was already gone, so calling it again does nothing.
void DestroyIfAlive(engine::Scene& s, std::weak_ptr<engine::Node>& w) {
    if (auto n = w.lock(); n && n->IsAlive()) s.Destroy(n.get());
    w.reset();
}

// A shown copy of one of the hand's box models, in the box model's place.
engine::Node* CopyBox(engine::Node* box, engine::Node* attackPos) {
    // The copy is made from the box's template, so a box that did not come from one gives no copy
    // and the hand stays empty.
    if (!box || !box->sourceTemplate() || !attackPos) return nullptr;
    engine::Node* n = box->scene()->Instantiate(box->sourceTemplate(), attackPos);
    n->SetActive(true);
    n->SetLocalPosition(box->localPosition());
    n->SetLocalRotation(box->localRotation());
    n->SetLocalScale(engine::Vec3(1.f));
    n->SetLayer(layers::kBall);
    return n;
}

}  // namespace

// Only forgets the box and the model, destroying neither. Without this call after a throw, the
// next GetBall would destroy the ball in flight.
void HandEvents::ReleaseHeldBall() {
    heldBall_.reset();
    heldModel_.reset();
    newBall = nullptr;
    monsterOnHand = nullptr;
}

void HandEvents::DropHeld() {
    for (engine::Node** held : {&newBall, &monsterOnHand}) {
        if (*held && (*held)->IsAlive()) (*held)->scene()->Destroy(*held);
        *held = nullptr;
    }
}

void HandEvents::GetBall() {
    engine::Scene& s = *node()->scene();
    DestroyIfAlive(s, heldModel_);
    DestroyIfAlive(s, heldBall_);
    newBall = monsterOnHand = nullptr;
    auto* gc = GameController::ins;
    // The old box is already gone at this point, so outside play the hand ends up empty.
    if (!gc || !gc->isPlaying) return;
    if (gc->chosenMonster < 0) {
        newBall = CopyBox(emptyBox, attackPos);
        if (newBall) heldBall_ = newBall->weak();
        return;
    }
    MonsterInfo* info = gc->FindMonster(gc->chosenMonster);
    if (!info) return;
    // A species with a negative IDMonsterEvolve gets the vip box; all others get the normal one.
    newBall = CopyBox(info->IDMonsterEvolve < 0 ? vipBox : normalBox, attackPos);
    if (!newBall) return;
    heldBall_ = newBall->weak();
    float raise = info->ID == 141 ? 0.11f : 0.05f;
    // The size reference is vipBox for both kinds of box, so a species looks equally large in
    // either.
    monsterOnHand = ball_model::FillMonsterModel(monsterOnHandPrefab, newBall, info, vipBox, raise);
    if (monsterOnHand) heldModel_ = monsterOnHand->weak();
    if (Team::ins) Team::ins->SetSlotsInteractable(true);
}

void HandEvents::ThrowBall() {
    // The sound goes with the clip: it plays even when the controller then refuses the throw.
    if (AudioManager::ins) AudioManager::ins->PlayOther("Throw", 1.f);
    if (player) player->ThrowMonsterBall();
}

void HandEvents::AutoThrowBall() {
    if (GameController::ins) GameController::ins->AutoThrowMonster();
}

void HandEvents::EnableLaser() {
    if (player) player->EnableLaser();
}
