// Playing on while progress cannot be saved: the player is told why, nothing is taken for
// damage, and what was played lands on the disk once there is room again.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/store/preference_store.h"
#include "engine/store/storage_status.h"
#include "engine/ui/graphics.h"
#include "game/autoplay/autoplay.h"
#include "game/data/save_system.h"
#include "game/data/static_string.h"
#include "game/ui/save_warning.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/game_fixture.h"

using testing_support::GameFixture;
using SS = game::StaticString;
namespace fs = std::filesystem;

namespace {
// Looks at the names directly inside the directory, not in its subdirectories; each match adds 1.
int FilesWith(const fs::path& dir, const std::string& part) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(part) != std::string::npos;
    return n;
}
}  // namespace

TEST(UnsavedProgress, AFullDiskMidGameIsShownAndWhatWasPlayedLandsOnceThereIsRoom) {
    fs::path dir = fs::path(testing::TempDir()) / "scenario-full-disk";
    fs::remove_all(dir);
    // The failure record outlives a fixture, so it is reset here and again at the end to keep this
    // test and its neighbours apart.
    engine::storage::ResetForTest();
    testing_support::FaultyDisk disk;
    int level = 0;
    {
        GameFixture g(5, dir);
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 2);
        g.ts().Step(3);
        auto* warning = g.scene().FindObjectOfType<SaveWarning>(true);
        ASSERT_TRUE(warning);
        EXPECT_FALSE(warning->background->node()->activeSelf());

        // Preferences and save files are written by different code, so both are made to fail, each
        // with its own disk-full error.
        disk.Fail(SQLITE_FULL);
        game::SaveSystem::SetFaultForTest(0, ENOSPC);
        testing_support::LogCapture log;
        std::FILE* out = std::tmpfile();
        auto r = autoplay::Run(g.scene(), 2, [&] { g.ts().Step(); }, out);
        std::fclose(out);
        EXPECT_FALSE(r.stalled);
        EXPECT_EQ(r.won + r.lost, 2);
        // Reads back above the starting level 2 although writes are failing, so the running game
        // must hold the new value itself.
        level = g.GetInt(SS::saveLevel);
        EXPECT_GT(level, 2) << "the run goes on with what it played";
        EXPECT_TRUE(warning->background->node()->activeSelf());
        EXPECT_EQ(warning->text->text, "Progress cannot be saved: the disk is full");
        // Two writers with one kind of failure each allow two lines, however many saves were
        // tried.
        EXPECT_LE(log.Count("Progress is not being saved"), 2) << "once per writer and kind";
        // A full disk must not be mistaken for a corrupt file, which would show as files set aside
        // under these names.
        EXPECT_EQ(FilesWith(dir, "damaged") + FilesWith(dir, "unreadable"), 0);

        disk.Heal();
        game::SaveSystem::SetFaultForTest(0, 0);
        out = std::tmpfile();
        // One more level gives the game occasion to save again now that both faults are lifted.
        r = autoplay::Run(g.scene(), 1, [&] { g.ts().Step(); }, out);
        std::fclose(out);
        g.ts().StepSeconds(1.f);  // the result screen's last tween
        // Read again after the extra level, as this is the value the disk is compared with once
        // the fixture is gone.
        level = g.GetInt(SS::saveLevel);
        EXPECT_FALSE(warning->background->node()->activeSelf());
    }
    // Still true after the recovery: the warning follows the present state, while this remembers
    // that a failure happened.
    EXPECT_TRUE(engine::storage::AnyFailure());
    // Opened after the fixture's scope has ended, so the value comes from the file and not from
    // the game's memory.
    auto prefs = engine::PreferenceStore::Open((dir / "preferences.sqlite").string());
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetInt(SS::saveLevel), level);
    EXPECT_TRUE(fs::exists(dir / "preferences.sqlite.backup"));
    engine::storage::ResetForTest();
}
