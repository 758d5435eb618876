#include "game/data/static_string.h"

namespace game {

std::array<std::string, 687> StaticString::arenaName = {
#include "game/data/arena_names.inc"
};

void StaticString::Init(const std::filesystem::path& dataDir) {
    // The folder without a trailing separator, then the file names (which begin with one).
    std::string dir = dataDir.string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    pathSaveMonsterView = dir + "/saveMonsterView.velmora";
    pathSaveMonsterCollection = dir + "/saveMonsterCollection.velmora";
    pathSaveGloves = dir + "/saveGloves.velmora";
    pathSaveCollectionReward = dir + "/saveCollectionReward.velmora";
    pathSaveArenaRank = dir + "/saveArenaTop100Rank.velmora";
}

}  // namespace game
