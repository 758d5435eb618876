#pragma once
// The central controller: owns the references to the level content, the lists of live monsters
// and the state flags the rest of the game consults. One instance, reached through `ins`.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/template.h"
#include "engine/render/components.h"
#include "engine/ui/sprite.h"
#include "game/data/game_data.h"
#include "game/data/text_table.h"
#include "game/foundation/game_events.h"
#include "game/foundation/kerno.h"
#include "game/foundation/map_controller.h"
#include "game/modes/arena_match.h"
#include "game/modes/arena_ranking.h"

namespace engine {
class NavGraph;
class PreferenceStore;
}  // namespace engine

class PlayerController;
class PlayerMonster;
class EnemyMonster;
class MonsterInfo;
class BossController;
class HandEvents;
class UIHealthBar;
class TeamSlot;

// The spin wheel's machine in the world: built from its templates on each visit, with the
// loose balls that tumble in its bowl.
struct SpinMachine {
    engine::TemplatePtr basePrefab;
    std::vector<engine::TemplatePtr> ballPrefabs;
    engine::Node* base = nullptr;
    std::vector<engine::Node*> balls;
};

// The exchange's pairing on show: one of the player's monsters, from `slot`, beside the one
// offered for it.
struct ExchangeOffer {
    MonsterInfo* yours = nullptr;
    MonsterInfo* offered = nullptr;
    TeamSlot* slot = nullptr;
};

class GameController : public Kerno::KernoBehaviour {
public:
    static inline GameController* ins = nullptr;

    // Configured content.
    const game::TextTable* txtLevelScript = nullptr;
    const game::TextTable* txtMonsterInfo = nullptr;  // configured, not read
    const game::TextTable* txtArenaTop100 = nullptr;
    engine::Node* mainCam = nullptr;
    PlayerController* player = nullptr;
    engine::NavGraph* pathGraph = nullptr;
    std::vector<engine::Node*> listBallSpawned;
    std::vector<PlayerMonster*> listPlayerMonster;
    std::vector<EnemyMonster*> listEnemyMonster;
    std::vector<MonsterInfo*> allMonster;            // catalogue prototypes, in catalogue order
    std::vector<engine::Node*> monsterBall;          // the four ball prototypes
    MapController* evolveMaps = nullptr;
    MapController* exchangeMaps = nullptr;
    std::vector<MapController*> allNormalMaps;
    std::vector<MapController*> allBossMaps;
    std::vector<MapController*> allArenaMaps;
    engine::Light* mainLight = nullptr;
    engine::Light* fillLight = nullptr;
    std::vector<engine::SkyPtr> skyDay;
    std::vector<engine::SkyPtr> skyNight;
    engine::Node* sea = nullptr;
    BossController* exchangeBoss = nullptr;
    BossController* currentBoss = nullptr;
    std::vector<BossController*> allBoss;            // [0] boss levels, [1] super-boss levels
    std::vector<HandEvents*> allGloves;              // glove prototypes
    std::vector<engine::ui::SpritePtr> allGlovesAvatar;
    std::vector<engine::ui::SpritePtr> allGlovesBg;
    std::vector<engine::Node*> rootMonstersFBX;      // configured, not used
    std::vector<UIHealthBar*> healthBars;            // configured, not used

    // State.
    bool isPlaying = false;
    bool isLosing = false;
    bool isEvolving = false;
    bool isMoving = false;
    bool isCatching = false;
    bool isInSpecialWorld = false;
    bool isExchangeMap = false;
    bool isSpin = false;
    bool isChoosingBuff = false;
    bool winChecked = false;
    bool isInArena = false;
    bool isEndingLevel = false;  // a cleared map's cheer runs; its win screen comes once
    // Which load of the tutorial level is on the map (each load has its own number); 0 while
    // any other level is.
    int tutorialLevel = 0;
    MapController* preMap = nullptr;
    std::vector<engine::ui::SpritePtr> allAvatar;
    MapController* currentMap = nullptr;
    int chosenMonster = -1;
    TeamSlot* currentBtnChoseMonster = nullptr;  // the team's chosen slot
    engine::ui::SpritePtr whiteHealthBar;
    std::vector<engine::Node*> tempFX;               // configured, not used
    float timeStartLevel = 0.f;
    std::string gameMode = "Normal";
    std::string levelType;
    int levelNumber = 0;
    std::string reachedBy;  // the wild monster that struck the avatar at the last loss, if one did
    bool appOpenAdsShowed = false;
    SpinMachine spinMachine;
    ExchangeOffer exchangeOffer;
    // The buff card's monster taken for a boss level, brought in at its first round, and the
    // buff monster last brought onto the field.
    MonsterInfo* monsterBuff = nullptr;
    engine::Node* buffMonster = nullptr;
    // The buff card's monster for a boss level, brought in at its first round.
    void KeepBuffForBoss(MonsterInfo* monster) { monsterBuff = monster; }
    // The buff card's monster comes onto the field at the map's buff place, slotless, with the
    // burst of a ball's release; nothing without a map or a buff place.
    void BringInBuffMonster(MonsterInfo* monster);

    // What the screens may change of that state, by name.
    // The level's start as the analytics see it: its mode, kind and number, at the time now.
    void MarkLevelStart(const std::string& mode, const std::string& type, int level);
    void StartPlaying() { isPlaying = true; }
    void StopPlaying() { isPlaying = false; }
    // Leaving a level for home: nothing plays, loses or chooses any more.
    void StopLevel() { isLosing = isPlaying = isInSpecialWorld = isChoosingBuff = false; }
    // After a result screen: back on the main line, no loss under way.
    void ClearLevelResult() {
        isLosing = false;
        isInSpecialWorld = false;
    }
    void BeginBuffChoice() { isChoosingBuff = true; }
    void EndBuffChoice() { isChoosingBuff = false; }
    void EnterArena() { isInArena = true; }
    // Off the exchange map: the hand shows again and the avatar faces forward.
    void LeaveExchange();
    // Off the spin wheel: the sea and the hand come back, no ball is left and the machine goes.
    void LeaveSpin();

    // Store and clock the data operations use; set by the scene builder before creation.
    engine::PreferenceStore* prefs = nullptr;
    game::GameData::Clock clock;

    // Data operations (first-run defaults, save files, arena table).
    game::GameData& data();
    void InitializationSave() { data().InitializationSave(); }
    void InitializationArena() { data().InitializationArena(); }
    void ChooseRewardGloves() { data().ChooseRewardGloves(); }
    void SaveMonsterCollection(int IDMonster) {
        data().SaveMonsterCollection(IDMonster);
        collectionEmpty_ = -1;
    }
    std::vector<int> LoadMonsterCollection() {
        auto v = data().LoadMonsterCollection();
        collectionEmpty_ = v.empty() ? 1 : 0;
        return v;
    }
    void SaveGloves(int IDGloves, float status) { data().SaveGloves(IDGloves, status); }
    std::vector<float> LoadGloves() { return data().LoadGloves(); }
    void SaveCollectionReward(int IDCReward, bool status) { data().SaveCollectionReward(IDCReward, status); }
    std::vector<bool> LoadCollectionReward() { return data().LoadCollectionReward(); }
    std::vector<game::ArenaData100> LoadAllDataRank() { return data().LoadAllDataRank(); }
    game::ArenaData100 LoadDataRank(int rank) { return data().LoadDataRank(rank); }
    void SaveDataRankArena(int rank, int avatar, const std::string& name, int m1, int m2, int m3, int m4, int m5,
                           int point) {
        data().SaveDataRankArena(rank, avatar, name, m1, m2, m3, m4, m5, point);
    }

    // The arena (game/modes): its ranking rules, the match's map and its win.
    game::ArenaRanking& arena();
    void ArenaRefreshRank() { arena().ArenaRefreshRank(); }
    void UpdateArenaPlayerRank(int oldRank, int newRank) { arena().UpdateArenaPlayerRank(oldRank, newRank); }
    void LoadArena();
    void ActionWinArena();
    // The opponent's team for the match, in throw order; 0 or below is an empty place, not
    // thrown. Drawn by the player's arena rank as the match loads.
    std::vector<int> arenaOpponentTeam;
    // Draws the opponent and keeps its team; returns the opponent's name.
    std::string DrawArenaOpponent();
    // The last match's exit, kept until the lobby takes it to show the change once.
    std::optional<ArenaOutcome> arenaOutcome;
    std::optional<ArenaOutcome> TakeArenaOutcome() { return std::exchange(arenaOutcome, std::nullopt); }

    // Level script readers.
    int ReadInt(int r, int c) const;
    float ReadFloat(int r, int c) const;
    std::string ReadString(int r, int c) const;
    int Random(const std::vector<int>& allRate);
    bool RandomByPercent(int percent);

    // Level loading and wild monsters.
    void LoadLevel();
    void LoadTutorial();
    // A special world: a map of `world` with two to four of its wild monsters, played outside
    // the main line. False (logged, main line reloaded) when no map belongs to that world.
    bool LoadSpecialMap(World world);
    // The spin wheel's machine in the scene, with its loose balls; the map is taken away.
    void LoadSpin();
    // The machine and its balls leave the scene.
    void DropSpinMachine();
    // The exchange map with one of the bar's monsters and an offered one side by side.
    void LoadExchangeMap();
    void GetMonsterToExchange();
    // The pair on show leaves (with the dying puff) and another is drawn.
    void RedrawExchangeOffer();
    // The pair on show leaves the map and the list of wild monsters, into the pool if asked.
    void DropExchangeOffer(bool intoPool);
    std::vector<int> GetKindOfMonster();
    std::vector<int> GetKindOfMonster(World world);
    MonsterInfo* FindMonster(int ID);
    // The species with this ID, or null without a word (an empty slot, an unknown ID).
    MonsterInfo* SpeciesOrNull(int ID) const;
    engine::Node* SpawnEnemyMonster(MonsterInfo* monster, engine::Vec3 position, engine::Quat rotation);
    engine::Node* InstantiateEnemyMonster(MonsterInfo* monster, engine::Vec3 position, engine::Quat rotation);
    // Spawns `count` wild monsters of `kinds` on the current map, the first `evolvedCount`
    // that can evolve in their evolved form.
    void SpawnWave(int count, int evolvedCount, const std::vector<int>& kinds);
    // The stored level number, and the script row its type and evolved count come from.
    int LevelNumber() const;
    int LevelRow() const { return LevelNumber(); }
    int LevelTypeRow() const { return LevelNumber() <= 465 ? LevelNumber() : 466; }
    // A level's kind (0 normal, 1 boss, 2 super boss) as the loader builds it: its own row up to
    // 465, row 466 (a normal level) for every later one. Every reader of a kind asks here, so
    // the map, the catch, the aim and the home markers always agree.
    int LevelKind(int level) const;
    int LevelKind() const { return LevelKind(LevelNumber()); }
    // Clears the map: wild and player's monsters, balls in flight, effects, and the boss.
    void ResetMonsterBallBoss(bool resetBoss);

    // The player's monsters: from the pool bound to the current slot, bound to `slot`, bound to
    // none (buffs and the arena), or a plain copy outside the pool (the evolution sequence).
    // `monster` is the catalogue prototype; each returns the new monster's node.
    engine::Node* SpawnPlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot);
    engine::Node* SpawnPlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot,
                                     TeamSlot* _btnControllThisMonster);
    engine::Node* SpawnMonsterBuff(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot);
    engine::Node* InstantiatePlayerMonster(MonsterInfo* monster, engine::Vec3 pos, engine::Quat rot);
    // Throws the team without aiming: the arena team, else the first five living bar monsters.
    void AutoThrowMonster();

    // Views and the hand.
    void UseMainCam();
    void UseSubCam();
    void ResetAnimTrigger();
    // The HUD's touch field and back button together: off while the avatar travels.
    void HudInput(bool on);
    // What the level being played is, as its end tells the screens.
    LevelEnd::What PlayedKind() const;
    // Tells the screens that a level, match or show is over; they show what follows before
    // this returns.
    void TellLevelEnded(LevelEnd::How how, LevelEnd::What what);

    // Boss levels: the intro after the buff choice, and the win (or the next round).
    void StartBossIntro();
    void ActionWinSpecial();

    // Win and lose.
    void CheckWin();
    engine::Routine IECheckWin();
    void ActionWinNormal();
    // A cleared special world: the avatar cheers, then the win screen; the main line stays.
    void ActionWinWorldMap();
    void Lose();
    // A loss because the wild monster named `monsterName` reached the avatar; the lose screen
    // names it (reachedBy).
    void LoseTo(const std::string& monsterName);

    // The monster bar's save file, and whether the collection is still empty.
    void SaveMonsterView();
    void LoadMonsterView();
    bool CollectionIsEmpty();

    // Small services.
    void ChangeTime(bool isDay);
    void Vibrate();
    engine::ui::SpritePtr FindAvatar(const std::string& name) const;
    void UpdateAStar();

    ~GameController() override;

protected:
    void OnAwake() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    engine::Routine IEBossIntro();
    engine::Routine IEBossWin();
    engine::Routine IEBossNextRound();
    // Flies the avatar to `to` over `seconds` (a hold when it is already there); the returned
    // flag turns true when it arrives.
    std::shared_ptr<bool> MoveAvatar(engine::Vec3 to, float seconds);
    void BossPlay(const std::string& state);
    void RecallPlayerMonsters();
    void StartBossRound();
    std::unique_ptr<game::GameData> data_;
    std::unique_ptr<game::ArenaRanking> arena_;
    int collectionEmpty_ = -1;  // cached: -1 unknown, 0 no, 1 yes
};
