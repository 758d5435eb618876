// Boss levels: the camera travel of the intro that ends with the boss's throw, the win that
// shows the boss losing, and the further rounds in between.
#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/level/team.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_ball.h"
#include "game/player/boss_controller.h"
#include "game/player/monster_ball.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"

using engine::Vec3;
using SS = game::StaticString;

namespace {

Team* Bar() { return Team::ins; }

void Play(const std::string& name) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, 1.f);
}

void ShowSkip(GameController& gc, bool on) {
    if (auto* e = GameEvents::Find(*gc.node()->scene())) e->skipButton.Emit(on);
}

// Gives `fallback` for an index past the end or an empty entry. The callers pass the avatar's own
// position, so a map without that viewpoint simply keeps the avatar there.
Vec3 MapPoint(const std::vector<engine::Node*>& points, size_t i, Vec3 fallback) {
    return i < points.size() && points[i] ? points[i]->position() : fallback;
}

}  // namespace

// The flag is shared because the tween's completion callback runs long after this call returns;
// the routines poll it once a frame. Without a player it starts out true, so their wait loops fall
// straight through.
std::shared_ptr<bool> GameController::MoveAvatar(Vec3 to, float seconds) {
    auto done = std::make_shared<bool>(false);
    if (!player) {
        *done = true;
        return done;
    }
    node()->scene()->tweens().Move(player->node(), to, seconds)->OnComplete([done] { *done = true; });
    return done;
}

void GameController::BossPlay(const std::string& state) {
    if (currentBoss && currentBoss->animator && !state.empty()) currentBoss->animator->Play(state);
}

// Starts at slot 1 and passes over empty slots (-1) and dead monsters.
void GameController::RecallPlayerMonsters() {
    Team* bar = Bar();
    if (!bar) return;
    for (size_t i = 1; i < bar->size(); ++i) {
        TeamSlot* b = bar->Slot(i);
        if (b->IDMonster != -1 && !b->IsDead()) bar->Choose(b, false);
    }
}

void GameController::StartBossIntro() { StartRoutine(IEBossIntro()); }

// With a player the flights and holds add up to 2.5 + 1 + 1 + 1 + 3.5 = 9 seconds, after the
// opening 0.1. Input and the skip button stay off until StartBossRound turns them back on.
engine::Routine GameController::IEBossIntro() {
    int kind = LevelKind();
    HudInput(false);
    ShowSkip(*this, false);
    isMoving = true;
    co_await engine::WaitSeconds(0.1f);
    if (Team* bar = Bar()) bar->HideSlotTools();
    // Taken before the first flight, so a missing map point sends the avatar back to where the
    // intro began.
    Vec3 home = player ? player->node()->position() : Vec3(0.f);
    std::vector<engine::Node*> cams = currentMap ? currentMap->camPos : std::vector<engine::Node*>{};
    Vec3 cam0 = MapPoint(cams, 0, home), cam1 = MapPoint(cams, 1, home);
    Vec3 stand = currentMap ? MapPoint(currentMap->playerPos, 0, home) : home;
    auto step = MoveAvatar(cam0, 2.5f);
    while (!*step) co_await engine::NextFrame();
    // Same target as the flight before it, so this tween only serves as a one-second pause.
    step = MoveAvatar(cam0, 1.f);
    while (!*step) co_await engine::NextFrame();
    // The upper bound of Range is excluded, so the suffix is 0 or 1: "Boss1In0" or "Boss1In1" for
    // a boss.
    Play((kind == 2 ? "Boss2In" : "Boss1In") + std::to_string(node()->scene()->random.Range(0, 2)));
    if (currentBoss) BossPlay(currentBoss->clipAction);
    step = MoveAvatar(cam1, 1.f);
    while (!*step) co_await engine::NextFrame();
    step = MoveAvatar(cam1, 1.f);
    while (!*step) co_await engine::NextFrame();
    // The throw starts as the avatar sets off, and the round opens only when it lands 3.5 seconds
    // later.
    if (currentBoss) BossPlay(currentBoss->clipThrow);
    step = MoveAvatar(stand, 3.5f);
    while (!*step) co_await engine::NextFrame();
    StartBossRound();
}

// Play resumes after the boss's throw: the main view, input, the bar, the first slot or the
// automatic throw. A field that emptied while play was stopped (the win check is skipped then)
// is judged now, so the round still ends.
void GameController::StartBossRound() {
    int kind = LevelKind();
    UseMainCam();
    // Has to come before the "AutoThrow" trigger set further down, which is among those it resets.
    ResetAnimTrigger();
    // Set before the CheckWin call below, since the win check is skipped while play is stopped.
    isPlaying = true;
    isMoving = false;
    // ActionWinSpecial compares this count with maxRound: with a maxRound of 2, clearing round 1
    // leads to another throw and clearing round 2 to the win.
    if (currentBoss) ++currentBoss->bossRound;
    ShowSkip(*this, true);
    HudInput(true);
    Play("Bell");
    if (listEnemyMonster.empty()) CheckWin();
    Team* bar = Bar();
    if (bar) bar->SetSlotsInteractable(true);
    // A super boss is fought with the automatic throw, so it returns before the kept buff monster
    // and the choice of the first slot.
    if (kind == 2) {
        if (player && player->animator) player->animator->SetTrigger("AutoThrow");
        return;
    }
    bool firstRound = currentBoss && currentBoss->bossRound == 1;
    if (firstRound && prefs && prefs->GetInt(SS::saveBuff) == 4 && monsterBuff) BringInBuffMonster(monsterBuff);
    if (bar && bar->size() > 1) bar->Choose(bar->Slot(1), false);
}

void GameController::ActionWinSpecial() {
    int kind = LevelKind();
    // Walks a copy, so a ball that takes itself off listBallSpawned while despawning can't upset
    // the loop.
    for (engine::Node* b : std::vector(listBallSpawned)) {
        if (!b || !b->IsAlive()) continue;
        if (auto* mb = b->GetComponent<MonsterBall>()) mb->OnDespawn(0.f);
        else if (auto* bb = b->GetComponent<BossBall>()) bb->OnDespawn(0.f);
    }
    listBallSpawned.clear();
    // The balls go whatever the level is; the round ends only on a boss or super-boss level with
    // no wild monster left.
    if ((kind != 1 && kind != 2) || !listEnemyMonster.empty()) return;
    StartRoutine(currentBoss && currentBoss->bossRound < currentBoss->maxRound ? IEBossNextRound() : IEBossWin());
}

engine::Routine GameController::IEBossWin() {
    int kind = LevelKind();
    RecallPlayerMonsters();
    isPlaying = isLosing = false;
    isMoving = true;
    UseSubCam();
    HudInput(false);
    ShowSkip(*this, false);
    Vec3 here = player ? player->node()->position() : Vec3(0.f);
    Vec3 cam1 = currentMap ? MapPoint(currentMap->camPos, 1, here) : here;
    auto step = MoveAvatar(cam1, 2.f);
    while (!*step) co_await engine::NextFrame();
    RecallPlayerMonsters();
    if (currentBoss) BossPlay(currentBoss->clipLose);
    Play(kind == 2 ? "Boss2Out" : "Boss1Out");
    step = MoveAvatar(cam1, 1.f);
    while (!*step) co_await engine::NextFrame();
    step = MoveAvatar(cam1, 1.f);
    while (!*step) co_await engine::NextFrame();
    ResetAnimTrigger();
    UseMainCam();
    isMoving = false;
    // The screens show the result before this call returns, so the HUD takes input again only once
    // they have reacted.
    TellLevelEnded(LevelEnd::How::Won, kind == 2 ? LevelEnd::What::SuperBoss : LevelEnd::What::Boss);
    HudInput(true);
}

// A cleared round while the boss has throws left: it throws again from the third viewpoint,
// seen as in the intro (the boss view, no hand, no crosshair) with input blocked.
engine::Routine GameController::IEBossNextRound() {
    isPlaying = false;
    isMoving = true;
    if (player) player->DisableLaser();
    HudInput(false);
    ShowSkip(*this, false);
    UseSubCam();
    Vec3 here = player ? player->node()->position() : Vec3(0.f);
    Vec3 cam2 = currentMap ? MapPoint(currentMap->camPos, 2, here) : here;
    Vec3 stand = currentMap ? MapPoint(currentMap->playerPos, 0, here) : here;
    // From here 2 + 1 + 3 = 6 seconds pass before StartBossRound resumes play and counts the new
    // round.
    auto step = MoveAvatar(cam2, 2.f);
    while (!*step) co_await engine::NextFrame();
    step = MoveAvatar(cam2, 1.f);
    while (!*step) co_await engine::NextFrame();
    if (currentBoss) BossPlay(currentBoss->clipThrow);
    step = MoveAvatar(stand, 3.f);
    while (!*step) co_await engine::NextFrame();
    if (player && player->animator && !player->clipIdle1.empty()) player->animator->Play(player->clipIdle1);
    StartBossRound();
}
