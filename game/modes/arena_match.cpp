// The arena match on the game controller: the ranking it reads and moves, the arena map with
// the opponent's boss, the intro and the battle's start, the win, and the exits.
#include "game/modes/arena_match.h"

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/boss_controller.h"
#include "game/player/monster_ball.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"

using engine::Vec3;

namespace {

void Play(const std::string& name) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, 1.f);
}

// The touch field and the in-game back button, on or off together.
void Input(bool on) {
    if (auto* gc = GameController::ins) gc->HudInput(on);
}

// A short list or a null entry gives the fallback, so a map with fewer points turns a journey into
// a hold instead of failing.
Vec3 Point(const std::vector<engine::Node*>& points, size_t i, Vec3 fallback) {
    return i < points.size() && points[i] ? points[i]->position() : fallback;
}

void PlayBoss(GameController& gc, const std::string& state) {
    if (gc.currentBoss && gc.currentBoss->animator && !state.empty()) gc.currentBoss->animator->Play(state);
}

// Travels the avatar through `legs` (a leg to the point already reached is a hold), then runs
// `done`. Each leg may run `at` as it starts.
struct Leg {
    // World position the avatar's node is moved to.
    Vec3 to;
    float seconds;
    // Runs once, before the leg's move begins; may be empty.
    std::function<void()> at;
};
// Plays one leg per call: the tween's completion calls Travel again with i + 1, until i passes the
// last leg and `done` runs. Without a player, `done` runs at once, inside the caller's own call,
// so state that it restores is still restored.
void Travel(GameController& gc, std::vector<Leg> legs, size_t i, std::function<void()> done) {
    if (i >= legs.size() || !gc.player) {
        if (done) done();
        return;
    }
    if (legs[i].at) legs[i].at();
    std::weak_ptr<engine::Component> self = gc.weak();
    // Copied out, so the move does not depend on `legs`, which the callback takes over.
    Vec3 to = legs[i].to;
    float s = legs[i].seconds;
    gc.node()->scene()->tweens().Move(gc.player->node(), to, s)->OnComplete([self, &gc, legs = std::move(legs), i, done]() mutable {
        // If the controller is gone, the chain ends here and `done` does not run.
        if (self.expired()) return;
        Travel(gc, std::move(legs), i + 1, std::move(done));
    });
}

}  // namespace

// Built on first use and kept. The clock falls back to system time, and a missing store is filled
// in on the controller itself, so later checks of prefs find it too.
game::ArenaRanking& GameController::arena() {
    if (!arena_) {
        game::GameData::Clock now = clock ? clock : game::GameData::Clock([] { return std::chrono::system_clock::now(); });
        if (!prefs) prefs = engine::PreferenceStore::Instance();
        arena_ = std::make_unique<game::ArenaRanking>(data(), *prefs, node()->scene()->random, now);
    }
    return *arena_;
}

std::string GameController::DrawArenaOpponent() {
    // The ranking asks back for evolutions by ID; an unknown monster answers 0. The drawn team is
    // kept on the controller, and only the name is returned.
    game::ArenaRanking::Opponent o = arena().LoadRedMonster([this](int id) {
        MonsterInfo* m = FindMonster(id);
        return m ? m->IDMonsterEvolve : 0;
    });
    arenaOpponentTeam = o.team;
    return o.name;
}

void GameController::LoadArena() {
    engine::Scene& s = *node()->scene();
    if (currentMap) {
        if (PoolMap::pool && PoolMap::pool->IsSpawned(currentMap->node())) PoolMap::pool->Despawn(currentMap->node());
        currentMap = nullptr;
    }
    if (currentBoss) {
        s.Destroy(currentBoss->node());
        currentBoss = nullptr;
    }
    ResetMonsterBallBoss(true);
    // The old map and boss are already gone by now, so without arena maps or a pool the controller
    // is left with neither.
    if (allArenaMaps.empty() || !PoolMap::pool) return;
    MapController* proto = allArenaMaps[size_t(s.random.Range(0, int(allArenaMaps.size())))];
    engine::Node* n = PoolMap::pool->Spawn(proto->node());
    currentMap = n ? n->GetComponent<MapController>() : nullptr;
    if (!currentMap) return;
    currentMap->node()->SetLocalScale(Vec3(0.5f));
    // The second entry of allBoss is the arena's opponent and stands at playerPos[1]; the avatar
    // takes playerPos[0]. With fewer than two bosses the map loads without one.
    BossController* boss = allBoss.size() > 1 ? allBoss[1] : nullptr;
    if (boss && currentMap->playerPos.size() > 1 && currentMap->playerPos[1]) {
        if (engine::Node* b = s.Instantiate(boss->node()->sourceTemplate())) {
            b->SetPosition(currentMap->playerPos[1]->position());
            b->SetRotation(engine::Identity());
            currentBoss = b->GetComponent<BossController>();
            if (currentBoss) currentBoss->OnSpawn();
        }
    }
    UseMainCam();
    UpdateAStar();
    if (player) player->node()->SetPosition(Point(currentMap->playerPos, 0, player->node()->position()));
}

void ArenaIntro() {
    auto* gc = GameController::ins;
    if (!gc || !gc->player) return;
    Input(false);
    // Input and movement stay locked for the whole trip; the closing callback lifts both and only
    // then sets isPlaying.
    gc->isMoving = true;
    gc->UseSubCam();
    Vec3 here = gc->player->node()->position();
    const std::vector<engine::Node*> none;
    const auto& cams = gc->currentMap ? gc->currentMap->camPos : none;
    Vec3 cam0 = Point(cams, 0, here), cam1 = Point(cams, 1, here);
    Vec3 stand = gc->currentMap ? Point(gc->currentMap->playerPos, 0, here) : here;
    auto shout = [gc] {
        Play("Boss2In" + std::to_string(gc->node()->scene()->random.Range(0, 2)));
        if (gc->currentBoss) PlayBoss(*gc, gc->currentBoss->clipAction);
    };
    // The legs take 2.5 + 1 + 1 + 1 + 3.5 = 9 seconds. A repeated point is a pause, and the shout
    // starts as the avatar leaves cam0 for cam1.
    Travel(*gc, {{cam0, 2.5f, {}}, {cam0, 1.f, {}}, {cam1, 1.f, shout}, {cam1, 1.f, {}}, {stand, 3.5f, {}}}, 0, [gc] {
        gc->UseMainCam();
        gc->isPlaying = true;
        gc->isMoving = false;
        if (gc->currentBoss) ++gc->currentBoss->bossRound;
        Input(true);
    });
}

void ArenaStartBattle() {
    auto* gc = GameController::ins;
    if (!gc || !gc->isInArena) return;
    Play("Bell");
    if (gc->currentBoss) PlayBoss(*gc, gc->currentBoss->clipThrow);
    if (gc->player && gc->player->animator) gc->player->animator->SetTrigger("AutoThrow");
}

void GameController::ActionWinArena() {
    // Walks a copy, so a despawn that changes the list cannot upset the loop; the player's
    // monsters below are handled the same way.
    for (engine::Node* b : std::vector(listBallSpawned))
        if (b && b->IsAlive())
            if (auto* mb = b->GetComponent<MonsterBall>()) mb->OnDespawn(0.f);
    listBallSpawned.clear();
    // With enemies still standing only the balls are cleared; the win needs an empty enemy list.
    if (!listEnemyMonster.empty()) return;
    isPlaying = isLosing = false;
    isMoving = true;
    UseSubCam();
    Input(false);
    // Passes true, where the recall in Team::TakeBack passes false.
    for (PlayerMonster* pm : std::vector(listPlayerMonster)) pm->OnDespawn(true);
    listPlayerMonster.clear();
    if (!player) return;
    Vec3 cam1 = currentMap ? Point(currentMap->camPos, 1, player->node()->position()) : player->node()->position();
    auto defeated = [this] {
        if (currentBoss) PlayBoss(*this, currentBoss->clipLose);
        Play("Boss2Out");
    };
    // Two seconds to the boss, one second of hold that opens with its defeat animation, and one
    // more of hold: 4 in all. The interstitial and the level's end come after that.
    Travel(*this, {{cam1, 2.f, {}}, {cam1, 1.f, defeated}, {cam1, 1.f, {}}}, 0, [this] {
        ResetAnimTrigger();
        UseMainCam();
        isMoving = false;
        if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial(nullptr, "WinArena");
        TellLevelEnded(LevelEnd::How::Won, LevelEnd::What::Arena);
        Input(true);
    });
}

void ArenaExit(ArenaResult result) {
    auto* gc = GameController::ins;
    if (!gc) return;
    ArenaOutcome o;
    o.result = result;
    // Rank and points are read on both sides of the ranking change, so the outcome holds both
    // values. A result that is neither Won nor Lost applies no change.
    o.rankBefore = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveArenaRank) : 0;
    o.pointsBefore = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveArenaPoint) : 0;
    if (result == ArenaResult::Won) gc->arena().ApplyWin();
    else if (result == ArenaResult::Lost) gc->arena().ApplyLoss();
    o.rankAfter = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveArenaRank) : 0;
    o.pointsAfter = gc->prefs ? gc->prefs->GetInt(game::StaticString::saveArenaPoint) : 0;
    gc->arenaOutcome = o;
    // Cleared before LoadLevel, so the level loads with the arena flag already down. Listeners are
    // told last, when arenaOutcome is filled in and LoadLevel has returned.
    gc->isInArena = false;
    gc->LoadLevel();
    gc->TellLevelEnded(LevelEnd::How::Left, LevelEnd::What::Arena);
}
