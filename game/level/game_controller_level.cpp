// Level loading, waves of wild monsters, the per-frame pass and the map reset.
#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/foundation/game_events.h"
#include "game/level/team.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/boss_controller.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "engine/render/components.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"

using engine::Vec3;
using SS = game::StaticString;

// Read from the store on each call, so a newly saved level counts at once; 0 without a store.
int GameController::LevelNumber() const { return prefs ? prefs->GetInt(SS::saveLevel) : 0; }

int GameController::LevelKind(int level) const {
    if (!txtLevelScript) return -1;
    // Level 465 reads row 465, while 466 and 900 both read row 466. The clamp then keeps the row
    // inside the table: a shorter script gives its last row, a negative level row 0.
    int row = std::clamp(level <= 465 ? level : 466, 0, std::max(txtLevelScript->RowCount() - 1, 0));
    return ReadInt(row, 14);
}

// LoadMonsterCollection fills the cached answer as a side effect, which is why its result is
// dropped here. SaveMonsterCollection sets the cache back to -1, so the next question reads the
// save again.
bool GameController::CollectionIsEmpty() {
    if (collectionEmpty_ < 0) LoadMonsterCollection();
    return collectionEmpty_ == 1;
}

void GameController::OnStart() {
    // The tutorial needs both the first-play mark and an empty collection; a player who already
    // has a monster gets the stored level.
    if (prefs && prefs->GetInt(SS::checkFirstTimePlay) == 1 && CollectionIsEmpty()) LoadTutorial();
    else LoadLevel();
    LoadMonsterView();
    if (AudioManager::ins) AudioManager::ins->PlayBackGround("BG1");
    if (!appOpenAdsShowed) {
        if (ManagerAds::ins) ManagerAds::ins->ShowAppOpenAds();
        appOpenAdsShowed = true;
    }
}

void GameController::OnUpdate() {
    if (!listEnemyMonster.empty()) {
        if (isEvolving) return;
        // Indexed, with the size read again at each step, because a ManualUpdate that adds or
        // removes monsters would invalidate an iterator. An evolution under way halts both lists.
        for (size_t i = 0; i < listEnemyMonster.size(); ++i) listEnemyMonster[i]->ManualUpdate();
    }
    if (!listPlayerMonster.empty() && !isEvolving)
        for (size_t i = 0; i < listPlayerMonster.size(); ++i) listPlayerMonster[i]->ManualUpdate();
}

MonsterInfo* GameController::SpeciesOrNull(int ID) const {
    // Empty slots hold -1, so such IDs are turned away before the search.
    if (ID <= 0) return nullptr;
    for (MonsterInfo* m : allMonster)
        if (m && m->ID == ID) return m;
    return nullptr;
}

// For callers that expect the ID to exist: a miss is logged, unlike in SpeciesOrNull, and the null
// still has to be checked.
MonsterInfo* GameController::FindMonster(int ID) {
    for (MonsterInfo* m : allMonster)
        if (m && m->ID == ID) return m;
    engine::log::Error("Can not find Monster {}", ID);
    return nullptr;
}

// The map goes back to its pool, while the boss is destroyed because it is instantiated anew for
// each level. Monsters and balls are left alone; ResetMonsterBallBoss clears those.
static void DropMapAndBoss(GameController& gc) {
    gc.isEndingLevel = false;  // a cheer cut short by a new map never comes back
    if (gc.currentMap) {
        if (PoolMap::pool && PoolMap::pool->IsSpawned(gc.currentMap->node())) PoolMap::pool->Despawn(gc.currentMap->node());
        gc.currentMap = nullptr;
    }
    if (gc.currentBoss) {
        gc.node()->scene()->Destroy(gc.currentBoss->node());
        gc.currentBoss = nullptr;
    }
}

// Picks one map at random; Range excludes its upper bound, so three maps give index 0, 1 or 2.
// Null comes back for an empty list or a missing pool, and the callers test currentMap for it.
static MapController* SpawnMap(GameController& gc, const std::vector<MapController*>& from) {
    if (from.empty() || !PoolMap::pool) return nullptr;
    MapController* proto = from[size_t(gc.node()->scene()->random.Range(0, int(from.size())))];
    engine::Node* n = PoolMap::pool->Spawn(proto->node());
    return n ? n->GetComponent<MapController>() : nullptr;
}

static void PlaceAvatar(GameController& gc) {
    if (gc.player && gc.currentMap && !gc.currentMap->playerPos.empty() && gc.currentMap->playerPos[0])
        gc.player->node()->SetPosition(gc.currentMap->playerPos[0]->position());
    // An avatar that fell at a loss stands up again for the next level, facing where it faced.
    if (engine::Node* avatar = gc.player ? gc.player->node() : nullptr; avatar && glm::dot(avatar->up(), engine::kUp) < 0.999f) {
        // Pitch and roll go to zero and the yaw stays. The 0.999 limit is a cosine, so a tilt
        // under about 2.6 degrees still counts as standing.
        avatar->SetLocalEulerAngles(Vec3(0.f, avatar->localEulerAngles().y, 0.f));
    }
}

void GameController::LoadLevel() {
    isPlaying = false;
    tutorialLevel = 0;
    DropMapAndBoss(*this);
    // The level number chooses the monsters and the kind chooses the map, the boss and the view.
    int n = LevelNumber();
    int t = LevelKind();
    engine::Scene& s = *node()->scene();
    if (t == 0) {
        currentMap = SpawnMap(*this, allNormalMaps);
        if (currentMap) currentMap->node()->SetPosition(currentMap->node()->position() + Vec3(0, 2, 0));
        UseMainCam();
    } else {
        currentMap = SpawnMap(*this, t == 1 ? allBossMaps : allArenaMaps);
        if (currentMap) currentMap->node()->SetLocalScale(Vec3(0.5f));
        // The min keeps the index inside the list: with a single boss configured, a super-boss
        // level gets entry 0 as well.
        BossController* proto = allBoss.empty() ? nullptr : allBoss[t == 1 ? 0 : std::min<size_t>(1, allBoss.size() - 1)];
        // The first player point belongs to the avatar and the second to the boss, so a map with
        // one point gets no boss.
        if (proto && currentMap && currentMap->playerPos.size() > 1) {
            engine::Node* b = s.Instantiate(proto->node()->sourceTemplate());
            if (b) {
                b->SetPosition(currentMap->playerPos[1]->position());
                b->SetRotation(engine::Identity());
                currentBoss = b->GetComponent<BossController>();
                if (currentBoss) currentBoss->OnSpawn();
            }
        }
        // UseSubCam aims at currentBoss, so the boss has to stand on the map first.
        if (currentBoss) UseSubCam();
    }
    if (!currentMap) {
        engine::log::Error("No map to load for level {}", n);
        return;
    }
    // Called after the map has been raised or scaled, so the map already has its final placement.
    UpdateAStar();
    PlaceAvatar(*this);
    // From level 466 on the wave below is spawned whatever the kind.
    if (n <= 465 && t != 0) return;  // the boss throws this level's monsters
    // Two or three monsters, as the 4 is excluded. For level 500 the species come from row 500,
    // but the evolved count comes from column 13 of row 466.
    int count = s.random.Range(2, 4);
    SpawnWave(count, ReadInt(LevelTypeRow(), 13), GetKindOfMonster());
}

bool GameController::LoadSpecialMap(World world) {
    DropMapAndBoss(*this);
    // The last level's monsters, balls and effects go before the new map's wave is spawned;
    // LoadLevel has no such step of its own.
    ResetMonsterBallBoss(true);
    ResetAnimTrigger();
    std::vector<MapController*> ofWorld;
    for (MapController* m : allNormalMaps)
        if (m && m->world == world) ofWorld.push_back(m);
    currentMap = SpawnMap(*this, ofWorld);
    if (!currentMap) {
        engine::log::Error("No map of world {} to enter", int(world));
        // isInSpecialWorld is set only at the end of a successful load, so this path falls back to
        // the main line without marking a special world.
        LoadLevel();
        return false;
    }
    currentMap->node()->SetPosition(currentMap->node()->position() + Vec3(0, 2, 0));
    UpdateAStar();
    PlaceAvatar(*this);
    // Two, three or four monsters; the 5 is excluded.
    int count = node()->scene()->random.Range(2, 5);
    std::vector<int> kinds = GetKindOfMonster(world);
    if (kinds.empty()) {
        // A script row naming none of the world's monsters: any of its common species, so the
        // map is never left without wild monsters to clear.
        int w = int(world) - 1;
        // Leaves out the last ten catalogue entries: with 110 of them it visits 0 to 99. Adding 10
        // to `i` instead of subtracting from the unsigned size keeps a catalogue of ten or fewer
        // from wrapping round.
        for (size_t i = 0; i + 10 < allMonster.size(); ++i)
            if (MonsterInfo* m = allMonster[i]; m && std::count(m->world.begin(), m->world.end(), w)) kinds.push_back(m->ID);
    }
    SpawnWave(count, ReadInt(LevelTypeRow(), 13), kinds);
    isInSpecialWorld = true;
    return true;
}

void GameController::LoadSpin() {
    SpinMachine& spin = spinMachine;
    isSpin = true;
    if (sea) sea->SetActive(false);
    for (engine::Node* b : spin.balls)
        if (b && b->IsAlive()) node()->scene()->Destroy(b);  // a machine built again starts with its own balls only
    spin.balls.clear();
    if (player) {
        // The avatar stands at the origin with no rotation because the machine is set at a fixed
        // spot relative to it, 6 units along z and 1.75 down.
        player->node()->SetPosition(Vec3(0.f));
        player->node()->SetRotation(engine::Identity());
        if (player->vMainCam) player->vMainCam->node()->SetLocalRotation(engine::Identity());
        if (player->handEvents) player->handEvents->node()->SetActive(false);
    }
    ResetMonsterBallBoss(true);
    DropMapAndBoss(*this);
    engine::Scene& s = *node()->scene();
    if (spin.base && spin.base->IsAlive()) s.Destroy(spin.base);
    spin.base = spin.basePrefab ? s.Instantiate(spin.basePrefab) : nullptr;
    if (!spin.base) return;
    spin.base->SetPosition(Vec3(0.f, -1.75f, 6.f));
    spin.base->SetRotation(engine::Euler(0.f, -180.f, 0.f));
    // The bowl is found by its place in the template, the first child of the second child. A
    // template laid out differently makes the balls start at the machine's own position.
    engine::Node* bowl = spin.base->childCount() > 1 ? spin.base->GetChild(1) : nullptr;
    bowl = bowl && bowl->childCount() > 0 ? bowl->GetChild(0) : nullptr;
    auto* bowlMesh = bowl ? bowl->GetComponent<engine::MeshRenderer>() : nullptr;
    Vec3 centre = bowlMesh ? bowlMesh->worldBounds().center : spin.base->position();
    // Up to 30 balls, each from a randomly drawn template; with no templates the loop ends at
    // once.
    for (int i = 0; i < 30 && !spin.ballPrefabs.empty(); ++i) {
        const auto& tpl = spin.ballPrefabs[size_t(s.random.Range(0, int(spin.ballPrefabs.size())))];
        engine::Node* b = s.Instantiate(tpl);
        if (!b) continue;
        b->SetPosition(centre);
        // Whole degrees from -180 to 179 on each axis, so balls that share a starting point don't
        // share an orientation.
        b->SetEulerAngles(Vec3(float(s.random.Range(-180, 180)), float(s.random.Range(-180, 180)), float(s.random.Range(-180, 180))));
        spin.balls.push_back(b);
    }
}

// The nodes are held as plain pointers, so each is checked for being alive before it is destroyed.
// Clearing them afterwards keeps the next LoadSpin from finding old ones.
void GameController::DropSpinMachine() {
    engine::Scene& s = *node()->scene();
    if (spinMachine.base && spinMachine.base->IsAlive()) s.Destroy(spinMachine.base);
    spinMachine.base = nullptr;
    for (engine::Node* b : spinMachine.balls)
        if (b && b->IsAlive()) s.Destroy(b);
    spinMachine.balls.clear();
}

void GameController::LoadExchangeMap() {
    isExchangeMap = true;
    if (player) {
        // The same framing on every visit: first-person view, no turn still running, and none of
        // the last level's aiming (the camera's pitch) or a boss view left over.
        engine::TweenManager& tw = node()->scene()->tweens();
        // Kills a flight or turn still running on the avatar, which would otherwise go on
        // overwriting the pose set below.
        tw.KillTarget(player->node());
        UseMainCam();
        if (player->vMainCam) {
            player->vMainCam->node()->SetLocalRotation(engine::Identity());
            if (engine::Node* cam = player->vMainCam->cameraNode) {
                tw.KillTarget(cam);
                cam->SetLocalEulerAngles(Vec3(player->vMainCam->restPitch, 0.f, 0.f));
            }
        }
        player->verticalRotation = 0.f;
        player->node()->SetLocalEulerAngles(Vec3(0.f, -135.f, 0.f));
        // Switches off only the renderer, whereas UseMainCam above activates the hand's node.
        // LeaveExchange has to switch the renderer on again, since UseMainCam doesn't.
        if (player->handRenderer) player->handRenderer->SetEnabled(false);
    }
    DropMapAndBoss(*this);
    if (!exchangeMaps || !PoolMap::pool) return;
    engine::Node* n = PoolMap::pool->Spawn(exchangeMaps->node());
    currentMap = n ? n->GetComponent<MapController>() : nullptr;
    if (!currentMap) return;
    engine::Scene& s = *node()->scene();
    if (exchangeBoss && currentMap->playerPos.size() > 1) {
        if (engine::Node* b = s.Instantiate(exchangeBoss->node()->sourceTemplate())) {
            b->SetPosition(currentMap->playerPos[1]->position());
            b->SetRotation(engine::Identity());
            currentBoss = b->GetComponent<BossController>();
            if (currentBoss) currentBoss->OnSpawn();
            b->SetLocalScale(Vec3(0.001f));  // present, but out of sight
        }
    }
    // An upright avatar is only moved here, so the -135 degree turn set above survives.
    PlaceAvatar(*this);
    GetMonsterToExchange();
}

void GameController::LeaveSpin() {
    isSpin = false;
    if (sea) sea->SetActive(true);
    if (player && player->handEvents) player->handEvents->node()->SetActive(true);
    // The machine's balls are kept in spinMachine and not in listBallSpawned, so this reset
    // doesn't reach them and DropSpinMachine has to follow.
    ResetMonsterBallBoss(true);
    DropSpinMachine();
}

void GameController::LeaveExchange() {
    // Only the view is restored; the pair on show leaves through DropExchangeOffer.
    isExchangeMap = false;
    if (!player) return;
    if (player->handRenderer) player->handRenderer->SetEnabled(true);
    // Turned towards the exchange, the avatar would face away from the next map.
    player->node()->SetLocalRotation(engine::Identity());
}

namespace {
// The health bar hidden while a monster is on show comes back before the monster returns to
// the pool, so the next wild monster made from it has its bar.
void ShowHealthBar(MonsterInfo* m) {
    // Switches the bar's parent node, the same one GetMonsterToExchange hides.
    if (m && m->healthBar && m->healthBar->node()->parent()) m->healthBar->node()->parent()->SetActive(true);
}
}  // namespace

void GameController::RedrawExchangeOffer() {
    for (MonsterInfo* m : {exchangeOffer.yours, exchangeOffer.offered}) {
        ShowHealthBar(m);
        if (auto* e = m ? m->node()->GetComponent<EnemyMonster>() : nullptr) e->OnDespawn(true);
    }
    // Cleared before the new draw because GetMonsterToExchange can return early, with no monster
    // in the bar for instance, and would leave the old pair in place.
    exchangeOffer.yours = exchangeOffer.offered = nullptr;
    GetMonsterToExchange();
}

// Doesn't go through OnDespawn, so it takes the monsters off listEnemyMonster itself; otherwise
// OnUpdate would go on updating them. With `intoPool` false the nodes stay in the scene for the
// caller to use.
void GameController::DropExchangeOffer(bool intoPool) {
    for (MonsterInfo* m : {exchangeOffer.yours, exchangeOffer.offered}) {
        if (!m) continue;
        ShowHealthBar(m);
        if (auto* e = m->node()->GetComponent<EnemyMonster>()) std::erase(listEnemyMonster, e);
        if (intoPool && PoolEnemyMonster::pool && PoolEnemyMonster::pool->IsSpawned(m->node())) PoolEnemyMonster::pool->Despawn(m->node());
    }
    exchangeOffer.yours = exchangeOffer.offered = nullptr;
}

void GameController::GetMonsterToExchange() {
    Team* bar = Team::ins;
    // Needs two enemy places, the first for the player's monster and the second for the offered
    // one.
    if (!bar || !currentMap || currentMap->enemiesPos.size() < 2) return;
    std::vector<TeamSlot*> held;
    for (size_t i = 1; i < bar->size(); ++i)
        if (bar->Slot(i)->IDMonster > 0) held.push_back(bar->Slot(i));
    // Returns without touching exchangeOffer, so the caller has to have emptied the old pair.
    if (held.empty()) return;
    engine::Scene& s = *node()->scene();
    TeamSlot* slot = held[size_t(s.random.Range(0, int(held.size())))];
    int m = slot->IDMonster;
    exchangeOffer.slot = slot;
    engine::TemplatePtr fx = player ? player->freeMonsterFX : nullptr;
    auto burst = [&] {
        if (!fx || !PoolVFX::pool) return;
        engine::Node* e = PoolVFX::pool->Spawn(fx, node()->position(), engine::Euler(-90.f, 0.f, 0.f));
        // The effect returns to its pool after its own running time.
        if (e) PoolVFX::pool->Despawn(e, engine::ParticleSystem::DurationOf(e));
    };
    // Puts a species on the map as a pooled wild monster, at half size and with its health bar
    // hidden. Null for an unknown species or a failed spawn, which leaves that side of the offer
    // empty.
    auto show = [&](MonsterInfo* species, size_t at) -> MonsterInfo* {
        engine::Node* n = species ? SpawnEnemyMonster(species, currentMap->enemiesPos[at]->position(), engine::Identity()) : nullptr;
        MonsterInfo* info = n ? n->GetComponent<MonsterInfo>() : nullptr;
        if (!info) return nullptr;
        if (info->healthBar && info->healthBar->node()->parent()) info->healthBar->node()->parent()->SetActive(false);
        n->SetLocalScale(n->localScale() * 0.5f);
        return info;
    };
    burst();
    exchangeOffer.yours = show(FindMonster(m), 0);
    burst();
    // The offer: a neighbour in the catalogue, sometimes in its evolved or base form.
    int x = m + s.random.Range(-1, 3);
    // With the 3 excluded, x lies between m - 1 and m + 2, so it can be the player's own species.
    // If x isn't in the catalogue, the offer stays at m.
    MonsterInfo* pick = nullptr;
    for (MonsterInfo* c : allMonster)
        if (c && c->ID == x) pick = c;
    int offered = m;
    if (pick) {
        int e = s.random.Range(0, 100);
        offered = x;
        // Evolved forms are looked up 100 above their base. If 7 can evolve, a roll of 55 tries
        // 107 and a roll of 20 keeps 7; if 107 can't evolve, a roll of 20 tries 7 and a roll of 55
        // keeps 107.
        int other = e >= 40 && pick->IDMonsterEvolve >= 1 ? x + 100 : e < 40 && pick->IDMonsterEvolve <= 0 ? x - 100 : x;
        for (MonsterInfo* c : allMonster)
            if (c && c->ID == other) offered = other;  // a form missing from the catalogue keeps x
    }
    exchangeOffer.offered = show(FindMonster(offered), 1);
}

void GameController::SpawnWave(int count, int evolvedCount, const std::vector<int>& kinds) {
    if (kinds.empty() || !currentMap) {
        engine::log::Warn("Level {} has no monster kinds", LevelNumber());
        return;
    }
    engine::Scene& s = *node()->scene();
    int evolvedSoFar = 0;
    for (int i = 0; i < count; ++i) {
        // Each monster is drawn independently, so a wave can repeat a species.
        int id = kinds[size_t(s.random.Range(0, int(kinds.size())))];
        MonsterInfo* species = FindMonster(id);
        if (!species) continue;  // logged by FindMonster; spawning nothing would break the wave
        // Counted only when the evolved form is found, so the quota passes on to later monsters
        // when a species can't evolve.
        if (evolvedSoFar < evolvedCount && species->IDMonsterEvolve > 0) {
            if (MonsterInfo* evolved = FindMonster(species->IDMonsterEvolve)) {
                species = evolved;
                ++evolvedSoFar;
            }
        }
        // The place follows the loop index, so a skipped species leaves its place empty, and a map
        // with fewer places than `count` cuts the wave short.
        if (size_t(i) >= currentMap->enemiesPos.size()) break;
        SpawnEnemyMonster(species, currentMap->enemiesPos[size_t(i)]->position(), engine::Identity());
    }
}

std::vector<int> GameController::GetKindOfMonster() {
    std::vector<int> kinds;
    int n = LevelNumber();
    for (int c = 1; c <= 12; ++c) {
        // Columns 1 to 12 of the level's own row. Empty cells are skipped and repeats are kept,
        // which makes a species named twice twice as likely in the wave.
        int v = ReadInt(n, c);
        if (v > 0) kinds.push_back(v);
    }
    return kinds;
}

std::vector<int> GameController::GetKindOfMonster(World world) {
    int w = world == World::Grass ? 0 : world == World::Fire ? 1 : 2;
    // Reads the script row two past the stored level: at level 10 the species come from row 12.
    int n = LevelNumber() + 2;
    std::vector<int> kinds;
    auto inWorld = [w](const MonsterInfo* m) { return std::find(m->world.begin(), m->world.end(), w) != m->world.end(); };
    for (int c = 1; c <= 12; ++c) {
        int id = ReadInt(n, c);
        if (id < 1) continue;
        MonsterInfo* m = FindMonster(id);
        if (m && inWorld(m)) kinds.push_back(id);
    }
    if (kinds.empty()) return kinds;  // the walk compares against the last entry
    int base = int(kinds.size()), extra = 0;
    // Adds species of this world whose IDs are above the last one kept, again leaving out the last
    // ten catalogue entries. The signed size keeps a small catalogue from wrapping.
    for (int i = 1; i < int(allMonster.size()) - 10; ++i) {
        MonsterInfo* m = allMonster[size_t(i)];
        if (m->ID > kinds.back()) {
            if (inWorld(m)) {
                kinds.push_back(m->ID);
                ++extra;
            }
            // Stops at one more than the script supplied: with three species from the row, the
            // walk ends after the fourth addition.
            if (extra > base) break;
        }
    }
    return kinds;
}

engine::Node* GameController::SpawnEnemyMonster(MonsterInfo* monster, Vec3 position, engine::Quat rotation) {
    if (!monster || !PoolEnemyMonster::pool) return nullptr;
    engine::Node* n = PoolEnemyMonster::pool->Spawn(monster->node(), position, rotation);
    if (!n) return nullptr;
    // A pooled node may still carry the component from its previous use; a new one makes the
    // monster start with fresh state.
    n->RemoveComponent<EnemyMonster>();
    auto* em = n->AddComponent<EnemyMonster>();
    em->OnSpawn();
    return n;
}

engine::Node* GameController::InstantiateEnemyMonster(MonsterInfo* monster, Vec3 position, engine::Quat rotation) {
    if (!monster) return nullptr;
    // Makes a separate copy from the prototype's template, so the node doesn't belong to
    // PoolEnemyMonster.
    engine::Node* n = node()->scene()->Instantiate(monster->node()->sourceTemplate());
    if (!n) return nullptr;
    n->SetPosition(position);
    n->SetRotation(rotation);
    auto* em = n->AddComponent<EnemyMonster>();
    em->OnSpawn();
    return n;
}

void GameController::LoadTutorial() {
    // Kept across calls so each load gets its own number, starting at 1; 0 stays free to mean that
    // no tutorial is on the map.
    static int loads = 0;
    tutorialLevel = ++loads;
    DropMapAndBoss(*this);
    currentMap = SpawnMap(*this, allNormalMaps);
    if (!currentMap) return;
    currentMap->node()->SetPosition(currentMap->node()->position() + Vec3(0, 2, 0));
    UseMainCam();
    UpdateAStar();
    PlaceAvatar(*this);
    // The tutorial's wave is fixed, two of the first catalogue species on the first two places,
    // and doesn't read the level script.
    if (allMonster.empty() || currentMap->enemiesPos.size() < 2) return;
    SpawnEnemyMonster(allMonster[0], currentMap->enemiesPos[0]->position(), engine::Identity());
    SpawnEnemyMonster(allMonster[0], currentMap->enemiesPos[1]->position(), engine::Identity());
}

void GameController::ResetMonsterBallBoss(bool resetBoss) {
    // Copies are walked here and below because OnDespawn may take the monster off the list being
    // read.
    for (EnemyMonster* e : std::vector(listEnemyMonster)) e->OnDespawn(false);
    listEnemyMonster.clear();
    for (PlayerMonster* p : std::vector(listPlayerMonster)) p->OnDespawn(false);
    listPlayerMonster.clear();
    for (engine::Node* b : std::vector(listBallSpawned)) {
        if (!b || !b->IsAlive()) continue;
        // Balls from the pool go back to it; the others are destroyed.
        if (PoolMonsterBall::pool && PoolMonsterBall::pool->IsSpawned(b)) PoolMonsterBall::pool->Despawn(b);
        else node()->scene()->Destroy(b);
    }
    listBallSpawned.clear();
    if (PoolVFX::pool) PoolVFX::pool->DespawnAll();
    // With `resetBoss` false the boss stays on the map, and the map itself is untouched either
    // way.
    if (resetBoss && currentBoss) {
        node()->scene()->Destroy(currentBoss->node());
        currentBoss = nullptr;
    }
}

void GameController::ResetAnimTrigger() {
    if (!player || !player->animator) return;
    for (const char* t : {"GetBall", "ThrowMons", "StartCatching", "Catching", "CatchSuccessful", "CatchCancel", "AutoThrow"})
        player->animator->ResetTrigger(t);
}

void GameController::SaveMonsterView() {
    if (!Team::ins) return;
    // The controller reaches the bar through this Access object, which exists only for the length
    // of the call.
    Team::Access a(*Team::ins);
    data().SaveMonsterView(a);
}

void GameController::LoadMonsterView() {
    if (!Team::ins) return;
    Team::Access a(*Team::ins);
    data().LoadMonsterView(a);
}

// ---- the two views ----------------------------------------------------------------------

void GameController::UseMainCam() {
    // Undoes UseSubCam: the main camera, the hand and the crosshair come back together.
    if (!player) return;
    if (player->vSubCam) player->vSubCam->SetEnabled(false);
    if (player->vMainCam) player->vMainCam->SetEnabled(true);
    // The evolve screen hides the hand until the evolution is over.
    if (player->handRenderer && !isEvolving) player->handRenderer->node()->SetActive(true);
    if (auto* e = GameEvents::Find(*node()->scene())) e->crossHair.Emit(true);
}

void GameController::HudInput(bool on) {
    if (auto* e = GameEvents::Find(*node()->scene())) e->hudInput.Emit(on);
}

LevelEnd::What GameController::PlayedKind() const {
    // The arena and the special worlds are tested first, because the stored level number still
    // names a main-line level while they are played.
    if (isInArena) return LevelEnd::What::Arena;
    if (isInSpecialWorld) return LevelEnd::What::SpecialWorld;
    switch (LevelKind()) {
    case 1: return LevelEnd::What::Boss;
    case 2: return LevelEnd::What::SuperBoss;
    default: break;
    }
    // Reached only when the level is neither a boss nor a super-boss one, so those keep their own
    // ending even while the first-play mark is set.
    if (prefs && prefs->GetInt(SS::checkFirstTimePlay) == 1) return LevelEnd::What::Tutorial;
    return LevelEnd::What::Level;
}

void GameController::TellLevelEnded(LevelEnd::How how, LevelEnd::What what) {
    if (auto* e = GameEvents::Find(*node()->scene())) e->levelEnded.Emit(LevelEnd{how, what});
}

void GameController::UseSubCam() {
    // Without a boss there is nothing to look at, so the current view, hand and crosshair all stay
    // as they are.
    if (!player || !currentBoss) return;
    if (player->vSubCam) {
        player->vSubCam->SetLookAt(currentBoss->node());
        player->vSubCam->SetEnabled(true);
    }
    if (player->vMainCam) player->vMainCam->SetEnabled(false);
    if (player->handRenderer) player->handRenderer->node()->SetActive(false);
    if (auto* e = GameEvents::Find(*node()->scene())) e->crossHair.Emit(false);
}
