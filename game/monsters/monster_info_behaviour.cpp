// MonsterInfo's behaviour: animation helpers, health-bar set-up, the ground probe and the sea.
#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/foundation/map_controller.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/level/team.h"

void MonsterInfo::PlayAnim(const MonsterClip& anim, float speed) { PlayAnim(anim.name, speed); }

void MonsterInfo::PlayAnim(const std::string& stateName, float speed) {
    if (!animator) return;
    animator->speed = speed;
    animator->Play(stateName);
}

// Fires one state trigger and sets the playback speed that goes with it. Since the speed belongs
// to the whole animator, each call replaces the one before, so a slow attack doesn't slow the walk
// that follows.
void MonsterInfo::SetAnimTrigger(const std::string& triggerName, float speed) {
    if (!animator) return;
    // Only the newest state trigger counts: one left pending (fired while its state was already
    // playing, or carried over by a pooled copy) would pull the model out of the state asked for
    // now, and a monster that walks on in place of its attack never strikes.
    for (const char* t : {"idle", "move", "attack"})
        if (triggerName != t) animator->ResetTrigger(t);
    animator->SetTrigger(triggerName);
    if (triggerName == "move") {
        // A new factor is drawn on each call, so monsters that start walking together drift out of
        // step; a speed of 1 gives 1.35 to 1.6.
        animator->speed = node()->scene()->random.Range(1.35f, 1.6f) * speed;
    } else if (triggerName == "attack") {
        // These species swing slower: a requested 0.8 becomes about 0.48. Events placed in the
        // attack clip come later by the same factor, and so do the hits they start.
        bool slow = ID == 44 || (ID >= 207 && ID <= 210);
        animator->speed = slow ? speed / 1.65f : speed;
    } else {
        animator->speed = speed;
    }
}

// Picks the first tier whose limit lies strictly above the bar's maximum, so the table must stay
// in rising order. A maximum of 19 takes the first tier, exactly 20 the second, and 60 or more the
// last.
MonsterInfo::HealthLook MonsterInfo::HealthLookFor(bool playerSide, float barMaximum) {
    struct Tier { float below; engine::Color wild, player; float divisor; };
    static const Tier tiers[] = {
        {20.f, engine::Color(255 / 255.f, 120 / 255.f, 0.f), engine::Color(0.f, 248 / 255.f, 1.f), 20.f},
        {40.f, engine::Color(1.f, 0.f, 0.f), engine::Color(0.f, 1.f, 140 / 255.f), 40.f},
        {60.f, engine::Color(1.f, 0.f, 175 / 255.f), engine::Color(0.f, 1.f, 0.f), 80.f},
        {1e30f, engine::Color(165 / 255.f, 0.f, 1.f), engine::Color(200 / 255.f, 1.f, 0.f), 120.f},
    };
    for (const Tier& t : tiers)
        if (barMaximum < t.below) return {playerSide ? t.player : t.wild, t.divisor};
    return {tiers[3].wild, tiers[3].divisor};
}

// Refills health and restyles the bar. The node's tag picks the branch, so it must be set before
// the call, as PlayerMonster::Spawn does.
void MonsterInfo::SetHealthInfo() {
    engine::ui::Image* overlay = nullptr;
    // The overlay is the second child of the fill's parent; without one the overlay steps are
    // skipped.
    if (imgFillHealthBar && imgFillHealthBar->node()->parent())
        if (engine::Node* o = imgFillHealthBar->node()->parent()->GetChild(1)) overlay = o->GetComponent<engine::ui::Image>();
    bool playerSide = node()->CompareTag("Player Monster");
    float M = maxHealth, barMax;
    if (!playerSide) {
        health = M;
        barMax = M;
    } else if (GameController::ins && GameController::ins->prefs &&
               GameController::ins->prefs->GetInt(game::StaticString::saveBuff) == 0) {
        health = M * 1.2f * 1.5f;
        barMax = M * 1.4f * 1.5f;
    } else {
        health = M * 1.2f;
        barMax = M * 1.2f;
    }
    if (healthBar) {
        healthBar->maxValue = barMax;
        healthBar->SetValue(barMax);
    }
    if (overlay) overlay->type = engine::ui::Image::Type::Tiled;
    HealthLook look = HealthLookFor(playerSide, barMax);
    if (imgFillHealthBar) {
        if (GameController::ins && GameController::ins->whiteHealthBar) imgFillHealthBar->sprite = GameController::ins->whiteHealthBar;
        imgFillHealthBar->color = look.color;
    }
    // A wild monster with 30 health falls in the second tier and gets 30 / 40 = 0.75.
    if (overlay) overlay->pixelsPerUnitMultiplier = health / look.divisor;
}

void MonsterInfo::OnUpdate() {
    if (auto* world = node()->scene()->GetSystem<engine::PhysicsWorld>()) {
        engine::RaycastHit hit;
        isGrounded = world->Raycast(node()->position() + engine::Vec3(0, 0.1f, 0), engine::Vec3(0, -1, 0), hit, 0.2f,
                                    groundLayerMask);
    }
    // On the mesh the path agent alone moves the monster and keeps setting its height: the fall
    // speed gravity would build up meanwhile must not stay with the body, or it carries the
    // monster through the ground the moment the agent holds it still.
    auto* agent = node()->GetComponent<engine::PathAgent>();
    if (rb && agent && agent->isOnMesh() && rb->velocity() != engine::Vec3(0.f)) rb->SetVelocity(engine::Vec3(0.f));

    if (!BelowTheMap()) {
        fellOut_ = false;
        return;
    }
    if (fellOut_) return;  // on its way out already
    fellOut_ = true;
    // Fallen out of the world: as the sea. The slot may refuse to choose (a ball in flight, the
    // catch beam up), but a monster down there cannot wait for it.
    auto* pm = node()->GetComponent<PlayerMonster>();
    bool mine = pm && node()->CompareTag("Player Monster");
    const engine::Vec3 p = node()->position();
    engine::log::Info("{} fell out of the world at ({:.1f}, {:.1f}, {:.1f}); {}", monsterName, p.x, p.y, p.z,
                      mine && pm->btnControllThisMonster ? "back into its slot" : "it dies");
    LeaveTheMap();
    if (mine && !pm->onDespawn && pm->btnControllThisMonster && node()->activeInHierarchy())
        if (Team::ins) Team::ins->TakeBack(pm->btnControllThisMonster);
}

bool MonsterInfo::BelowTheMap() const {
    auto* gc = GameController::ins;
    if (!gc || !gc->currentMap) return false;
    // While the avatar jumps to a fresh map the one it leaves still counts.
    float ground = gc->currentMap->node()->position().y;
    if (gc->preMap && gc->preMap->node()->activeInHierarchy()) ground = std::min(ground, gc->preMap->node()->position().y);
    return node()->position().y < ground - kBelowMap;
}

void MonsterInfo::OnTriggerEnter(const engine::Collision& c) {
    if (c.other && c.other->CompareTag("Sea")) LeaveTheMap();
}

void MonsterInfo::LeaveTheMap() {
    if (auto* pm = node()->GetComponent<PlayerMonster>(); pm && node()->CompareTag("Player Monster")) {
        if (pm->btnControllThisMonster) {
            if (Team::ins) Team::ins->Choose(pm->btnControllThisMonster, false);
        } else {
            pm->OnDespawn(true);
        }
        return;
    }
    if (auto* em = node()->GetComponent<EnemyMonster>()) em->OnDespawn(true);
}
