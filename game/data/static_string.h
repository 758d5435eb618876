#pragma once
// The one table of names the game shares: object tags, save-file paths, preference keys and
// the display names of the simulated arena players. Every preference key equals its member
// name. The path members are empty until Init gives them the data folder.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace game {

struct StaticString {
    // Object tags.
    static inline const std::string tagEnemyMonster = "Enemy Monster";
    static inline const std::string tagPlayerMonster = "Player Monster";
    static inline const std::string tagPlane = "Plane";
    static inline const std::string tagSea = "Sea";
    static inline const std::string tagPlayer = "Player";
    static inline const std::string tagNormalMap = "NormalMap";
    static inline const std::string tagEvolveMap = "EvolveMap";
    static inline const std::string tagBossMap = "BossMap";
    static inline const std::string tagAttackFX = "AttackFX";

    // Save files: the data folder followed by a fixed file name (set by Init).
    static inline std::string pathSaveMonsterView;
    static inline std::string pathSaveMonsterCollection;
    static inline std::string pathSaveGloves;
    static inline std::string pathSaveCollectionReward;
    static inline std::string pathSaveArenaRank;

    // Preference keys.
    static inline const std::string saveLevel = "saveLevel";
    static inline const std::string savePreLevel = "savePreLevel";
    static inline const std::string saveLevelLoop = "saveLevelLoop";
    static inline const std::string saveMusic = "saveMusic";
    static inline const std::string saveSound = "saveSound";
    static inline const std::string saveVibration = "saveVibration";
    static inline const std::string saveBuff = "saveBuff";
    static inline const std::string saveExchangePoint = "saveExchangePoint";
    static inline const std::string saveTicket = "saveTicket";
    static inline const std::string saveCollectionRewardClaimed = "saveCollectionRewardClaimed";
    static inline const std::string saveUsingGloves = "saveUsingGloves";
    static inline const std::string saveWatchVideoMonsterBox = "saveWatchVideoMonsterBox";
    static inline const std::string saveRewardGloves = "saveRewardGloves";
    static inline const std::string checkFirstTimePlay = "checkFirstTimePlay";
    static inline const std::string saveTimeLastDailyClaim = "saveTimeLastDailyClaim";
    static inline const std::string saveDailyClaimed = "saveDailyClaimed";
    static inline const std::string saveAvatar = "saveAvatar";
    static inline const std::string saveArenaRank = "saveArenaRank";
    static inline const std::string saveArenaPoint = "saveArenaPoint";
    static inline const std::string saveArenaName = "saveArenaName";
    static inline const std::string saveArenaMonster0 = "saveArenaMonster0";
    static inline const std::string saveArenaMonster1 = "saveArenaMonster1";
    static inline const std::string saveArenaMonster2 = "saveArenaMonster2";
    static inline const std::string saveArenaMonster3 = "saveArenaMonster3";
    static inline const std::string saveArenaMonster4 = "saveArenaMonster4";
    static inline const std::string saveUpRankPoint = "saveUpRankPoint";
    static inline const std::string saveNewShopMonster = "saveNewShopMonster";
    static inline const std::string saveLastRefreshRank = "saveLastRefreshRank";
    // Paid for but not yet received: a spin's prize (drawn when the ticket is taken) and a
    // trade (stored when it is tapped). Empty text when nothing is owed.
    static inline const std::string saveSpinPrize = "saveSpinPrize";
    static inline const std::string saveTradePending = "saveTradePending";

    // Display names of the simulated arena players: the game's own list until start-up puts
    // the content's in its place.
    static std::array<std::string, 687> arenaName;

    // Builds the five path members from the data folder. Call once at start-up, before any
    // save or load (tests may call it again with a folder of their own).
    static void Init(const std::filesystem::path& dataDir);
};

}  // namespace game
