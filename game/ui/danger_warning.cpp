/*
 * Turns the chase state and distance of the monsters that target the player into the opacity of a
 * full-screen picture and a sound. LateUpdate asks InReach and Closeness about the field, eases
 * shown_ toward the value they give, and Apply copies it to the picture. OnEnable starts again
 * from a hidden edge.
 */
#include "game/ui/danger_warning.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/graphics.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_util.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"

namespace {

bool Active(const GameController& gc) { return gc.isPlaying && !gc.isLosing && !gc.isEvolving && gc.player; }

bool AfterAvatar(const EnemyMonster* e) {
    engine::Node* t = e ? e->target() : nullptr;
    return t && e->node()->activeInHierarchy() && t->CompareTag("Player");
}

}  // namespace

float DangerWarning::Closeness(const GameController& gc, float nearDistance, float reachDistance) {
    if (!Active(gc)) return 0.f;
    float best = 0.f;
    const engine::Vec3 avatar = gc.player->node()->position();
    for (const EnemyMonster* e : gc.listEnemyMonster) {
        if (!AfterAvatar(e)) continue;
        // An attacking monster counts as fully close whatever its measured distance, so the rest
        // need no look.
        if (e->enemyState == EnemyMonsterState::Attack) return 1.f;
        float d = monster_util::GroundDistance(e->node()->position(), avatar);
        // With distances 9 and 4 the span is 5, so a monster 6.5 away gives 0.5. The floor avoids
        // a division by zero when both are equal.
        float span = std::max(nearDistance - reachDistance, 0.01f);
        best = std::max(best, std::clamp((nearDistance - d) / span, 0.f, 1.f));
    }
    return best;
}

bool DangerWarning::InReach(const GameController& gc) {
    if (!Active(gc)) return false;
    for (const EnemyMonster* e : gc.listEnemyMonster)
        if (AfterAvatar(e) && e->enemyState == EnemyMonsterState::Attack) return true;
    return false;
}

void DangerWarning::OnEnable() {
    warning_ = false;
    shown_ = 0.f;
    Apply();
}

void DangerWarning::LateUpdate() {
    const GameController* gc = GameController::ins;
    const engine::Scene& s = *node()->scene();
    const bool inReach = gc && InReach(*gc);
    // Approaching shows a faint edge; within reach it pulses strongly.
    float target = gc ? 0.4f * Closeness(*gc, nearDistance, reachDistance) : 0.f;
    if (inReach) target = 0.65f + 0.2f * std::sin(float(s.time.time) * 12.f);
    // Sounds on arrival, not for as long as a monster stays in reach.
    if (inReach && !warning_ && s.time.time - lastSound_ >= soundGap) {
        if (AudioManager::ins && !sound.empty()) AudioManager::ins->PlayOther(sound, 1.f);
        lastSound_ = s.time.time;
        ++alarms_;
    }
    warning_ = inReach;
    // Quick to come, a little slower to go.
    float rate = target > shown_ ? 10.f : 4.f;
    shown_ += (target - shown_) * std::min(1.f, rate * s.time.deltaTime);
    // The easing only nears zero, so the last trace is cut for Apply to switch the picture off.
    if (!inReach && target == 0.f && shown_ < 0.01f) shown_ = 0.f;
    Apply();
}

void DangerWarning::Apply() {
    if (!vignette) return;
    vignette->color.a = shown_;
    vignette->SetEnabled(shown_ > 0.f);
}
