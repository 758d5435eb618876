/*
 * Carries out what can happen to a slot of the team: it is chosen, recalled, freed, evolved,
 * filled, marked fallen or refreshed. Each operation writes the slot's fields and emits a signal
 * for whoever shows the team, often between two writes, so the order decides which state a
 * listener sees. Choose and Evolve set the game controller's currentBtnChoseMonster, and Put and
 * Catch fall back on it. Free and Evolve save the bar once the slot's species has changed.
 */
#include "game/level/team.h"

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/tween/tween.h"
#include "game/data/static_string.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"

using engine::Vec3;
using SS = game::StaticString;

namespace {

// Reads 0 without a controller or store, so then only slots with unlockAtLevel of 0 or less count
// as unlocked.
int PrefInt(const std::string& key) {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(key) : 0;
}

void PlaySound(const std::string& name) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, 1.f);
}

MonsterInfo* Species(int ID) { return GameController::ins ? GameController::ins->SpeciesOrNull(ID) : nullptr; }

bool Out(engine::Node* n) { return n && n->IsAlive() && n->activeInHierarchy(); }

}  // namespace

// ---- one slot ---------------------------------------------------------------------------

bool TeamSlot::IsUnlocked() const { return unlockAtLevel <= PrefInt(SS::saveLevel); }

// All three parts are needed: a slot whose ball was just thrown also has isSpawnedObj set and
// nothing out, and only red tells it from a fallen one.
bool TeamSlot::IsDead() const { return isSpawnedObj && !Out(monsterSpawned) && red; }

void TeamSlot::Refreshed() {
    // An empty or unknown slot keeps its marks, but clearing isSpawnedObj below makes IsDead false
    // either way.
    if (IDMonster > 0 && Species(IDMonster)) crossed = red = false;
    isSpawnedObj = false;
}

// ---- the team ---------------------------------------------------------------------------

Team::~Team() {
    if (ins == this) ins = nullptr;
}

TeamSlot* Team::AddSlot() {
    // Held by shared_ptr, so returned pointers survive the vector's growth and Evolve can take a
    // weak reference.
    slots.push_back(std::make_shared<TeamSlot>());
    return slots.back().get();
}

void Team::RestoreSlot() {
    if (IsFull()) return;
    slotRestored.Emit(AddSlot());
}

int Team::IndexOf(const TeamSlot* s) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].get() == s) return int(i);
    return -1;
}

void Team::Choose(TeamSlot* s, bool isPlayerClick) {
    auto* gc = GameController::ins;
    if (!gc || !s) return;
    if (s->IsDead() || !gc->listBallSpawned.empty()) return;

    PlayerController* player = gc->player;
    // While catch effects exist, the press goes into ending the catch; the slot is not chosen and
    // must be pressed again.
    if (player && !player->allCatchFX.empty()) {
        if (player->animator) {
            player->animator->SetTrigger("Catching");
            player->animator->SetTrigger("CatchCancel");
        }
        return;
    }
    if (isPlayerClick && gc->currentBtnChoseMonster == s && player && player->animator &&
        (player->animator->IsName(player->clipHoldMons) || player->animator->IsName("getMons")))
        return;
    if (isPlayerClick) {
        // A player cannot recall a monster at or below a fifth of its health: with a maximum of
        // 50, 10 is refused and 11 passes.
        if (Out(s->monsterSpawned))
            if (auto* mi = s->monsterSpawned->GetComponent<MonsterInfo>(); mi && mi->health <= 0.2f * mi->maxHealth) return;
        PlaySound("ChooseMonster");
    }

    // Recorded before the play check below, so a choice made between fights still stands, just
    // without the ball animation.
    gc->chosenMonster = s->IDMonster;
    gc->currentBtnChoseMonster = s;
    chosen.Emit(s);

    if (s->isSpawnedObj) TakeBack(s);

    if (!gc->isPlaying || gc->isMoving) return;
    if (s->IDMonster != -1) SetSlotsInteractable(true);
    if (player && player->animator) player->animator->SetTrigger("GetBall");
}

void Team::TakeBack(TeamSlot* s) {
    if (!s) return;
    if (Out(s->monsterSpawned)) {
        // Emitted before the despawn and the reset, while monsterSpawned still points at the
        // monster.
        if (Species(s->IDMonster)) recalled.Emit(s);
        if (auto* pm = s->monsterSpawned->GetComponent<PlayerMonster>()) pm->OnDespawn(false);
    }
    s->monsterSpawned = nullptr;
    s->isSpawnedObj = false;
    s->red = false;
    backInPlay.Emit(s);
}

void Team::Free(TeamSlot* s) {
    if (!s) return;
    PlaySound("FreeMonster");
    s->monsterSpawned = nullptr;
    s->IDMonster = -1;
    s->isSpawnedObj = false;
    s->crossed = false;
    freed.Emit(s);
    s->Refreshed();
    if (GameController::ins) GameController::ins->SaveMonsterView();
}

void Team::Evolve(TeamSlot* slot) {
    auto* gc = GameController::ins;
    if (!gc || gc->isChoosingBuff || !slot) return;
    if (AudioManager::ins) AudioManager::ins->Click();
    // The callback may run long after the press, once a video ends, so it holds the slot and the
    // team weakly and looks the species up again.
    std::weak_ptr<TeamSlot> ws = slot->weak_from_this();
    std::weak_ptr<engine::Component> self = weak();
    auto evolve = [this, ws, self, gc] {
        auto s = ws.lock();
        if (!s || self.expired()) return;
        MonsterInfo* species = Species(s->IDMonster);
        if (!species || species->IDMonsterEvolve == -1 || !gc->evolveMaps) return;
        engine::Scene& sc = *node()->scene();
        gc->ResetMonsterBallBoss(true);
        gc->currentBtnChoseMonster = s.get();

        if (gc->currentMap) {
            // Only a map the pool handed out goes back to it.
            if (PoolMap::pool && PoolMap::pool->IsSpawned(gc->currentMap->node())) PoolMap::pool->Despawn(gc->currentMap->node());
            gc->currentMap = nullptr;
        }
        engine::Node* mapNode = PoolMap::pool ? PoolMap::pool->Spawn(gc->evolveMaps->node())
                                              : sc.Instantiate(gc->evolveMaps->node()->sourceTemplate());
        gc->currentMap = mapNode ? mapNode->GetComponent<MapController>() : nullptr;
        MapController* map = gc->currentMap;

        if (gc->player && map && !map->playerPos.empty() && map->playerPos[0]) {
            sc.tweens().Move(gc->player->node(), map->playerPos[0]->position(), 0.1f);
            sc.tweens().LocalRotate(gc->player->node(), Vec3(0.f), 0.1f);
            if (gc->player->transMainCam) sc.tweens().LocalRotate(gc->player->transMainCam, Vec3(0.f), 0.1f);
        }
        gc->isEvolving = true;
        Vec3 at = map && !map->enemiesPos.empty() && map->enemiesPos[0] ? map->enemiesPos[0]->position() : Vec3(0.f);
        gc->InstantiatePlayerMonster(species, at, engine::Euler(0.f, 180.f, 0.f));

        // The old form was placed on the map above, while the slot already saves the new one:
        // species 4 evolving into 5 shows 4 and stores 5.
        s->IDMonster = species->IDMonsterEvolve;
        gc->SaveMonsterView();
        evolveShown.Emit();
    };
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(evolve, "EvolveMonster");
    else evolve();
}

void Team::Put(TeamSlot* s, const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar) {
    if (!s && GameController::ins) s = GameController::ins->currentBtnChoseMonster;
    if (!s) return;
    s->IDMonster = ID;
    s->crossed = false;
    // Red is left as it was; Catch clears it through Refresh when the species is known.
    monsterPut.Emit(s, nameOfMonster, std::move(avatar));
    s->isSpawnedObj = false;
}

void Team::Catch(MonsterInfo* info) {
    Put(nullptr, info->monsterName, info->ID, info->avatar[0]);
    if (TeamSlot* s = GameController::ins ? GameController::ins->currentBtnChoseMonster : nullptr) {
        Refresh(s);
        caught.Emit(s);
    }
}

void Team::MarkDead(TeamSlot* s) {
    if (!s) return;
    s->crossed = s->red = true;
    fell.Emit(s);
    // Null here with isSpawnedObj true and red set is exactly the state IsDead recognises.
    s->monsterSpawned = nullptr;
    s->isSpawnedObj = true;
}

void Team::Refresh(TeamSlot* s) {
    if (!s) return;
    // Listeners run before Refreshed, so they still see the old crossed, red and isSpawnedObj
    // values.
    refresh.Emit(s);
    s->Refreshed();
}

void Team::SetSlotsInteractable(bool value) { slotsInteractable.Emit(value); }
