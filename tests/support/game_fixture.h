#pragma once
// The real main scene on the real content, with an in-memory preference store, a scratch data
// folder and, when given, a level script of the test's own. Nothing runs until the first Step,
// so a test can set preferences or the script first.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/data/text_table.h"
#include "tests/support/harness.h"

namespace scene {
struct GameRuntime;
}
class GameController;

namespace testing_support {

class GameFixture {
public:
    explicit GameFixture(uint64_t seed = 7);
    // A game on a data folder of its own that outlives the fixture (saves and a file-backed
    // preference store), as a player's install is: a second fixture on it is a restart.
    GameFixture(uint64_t seed, const std::filesystem::path& persistentDataDir);
    ~GameFixture();
    TestScene& ts() { return ts_; }
    engine::Scene& scene() { return ts_.scene(); }
    GameController& gc() { return *gc_; }
    scene::GameRuntime& runtime() { return *rt_; }

    void SetInt(const std::string& key, int value);
    int GetInt(const std::string& key);
    // Replaces the level script with rows of text ("level,k1,...,k12,evolved,type").
    void UseLevelScript(const std::string& csv);
    // A script of `rows` normal levels of species 1, then the given rows replaced.
    static std::string ScriptWith(int rows, const std::vector<std::pair<int, std::string>>& replaced);

private:
    void Build();
    // The data folder of the first constructor, removed after everything else has gone.
    struct OwnedDir {
        std::filesystem::path path;
        ~OwnedDir();
    } ownedDir_;
    TestScene ts_;
    std::unique_ptr<scene::GameRuntime> rt_;
    std::unique_ptr<game::TextTable> script_;
    GameController* gc_ = nullptr;
};

}  // namespace testing_support
