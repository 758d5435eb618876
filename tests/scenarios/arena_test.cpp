// Arena matches on the real main scene with pointer events only: from home through the lobby
// and the team editor to a match (loading, intro, countdown, fight, the arena's win) and back
// to the lobby with the ranking moved; a match given up; a lost match tried again.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_controller.h"
#include "game/player/player_controller.h"
#include "game/services/send_event_manager.h"
#include "game/ui/p_arena_loading.h"
#include "game/ui/p_change_info.h"
#include "game/ui/s_arena.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using testing_support::GameFixture;
using testing_support::PlayerBot;
using SS = game::StaticString;
namespace ui = engine::ui;

namespace {

struct Match {
    GameFixture g{31};
    PlayerBot bot{g};
    GameController& gc() { return g.gc(); }
    UIManager& uim() { return *UIManager::ins; }
    SArena& lobby() { return *dynamic_cast<SArena*>(uim().sArena); }
    PChangeInfo& editor() { return *dynamic_cast<PChangeInfo*>(uim().pChangeInfo); }
    int Pref(const std::string& k) { return g.GetInt(k); }

    // A returning player with `team` in the bar, ranked `rank` with `points`.
    Match(std::vector<int> team, int rank, int points) {
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 5);
        g.SetInt(SS::saveArenaRank, rank);
        g.SetInt(SS::saveArenaPoint, points);
        g.ts().Step(2);
        MonsterView* bar = uim().monsterView;
        for (size_t i = 0; i < team.size() && i + 1 < bar->allBallButton.size(); ++i) {
            MonsterInfo* m = gc().FindMonster(team[i]);
            bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], bar->allBallButton[i + 1]);
            bar->allBallButton[i + 1]->slot->unlockAtLevel = 0;
            bar->allBallButton[i + 1]->OnSpawn();
        }
        gc().SaveMonsterView();
        for (int id : team) gc().SaveMonsterCollection(id);
        g.ts().StepSeconds(1.f);
    }

    ui::Button* LobbyButton(const char* path) { return lobby().imgBG->node()->Find(path)->GetComponent<ui::Button>(); }

    engine::Node* ArenaButton() {
        engine::Node* arena = uim().home()->groupRightBtn->node()->Find("btnArena");
        return arena ? arena : uim().home()->groupLeftBtn->node()->Find("btnArena");
    }

    // Home, Arena, the editor filled with every bar monster, saved.
    void EnterWithTeam() {
        bot.Tap(ArenaButton());
        bot.StepSeconds(0.7f);
        ASSERT_EQ(uim().currentScreen, ScreenX::SArena);
        bot.Tap(LobbyButton("btnBattle")->node());  // an empty team: battle opens the editor
        bot.StepSeconds(0.6f);
        ASSERT_EQ(uim().currentPopup, Popup::PChangeInfo);
        for (BtnChoseMonster* b : uim().monsterView->allBallButton)
            if (b->slot->IDMonster > 0) bot.Tap(b->thisBtn->node());
        bot.Tap(editor().imgBG->node()->Find("btnSaveChange"));
        bot.StepSeconds(0.6f);
        ASSERT_EQ(uim().currentPopup, Popup::None);
    }

    // Battle, the loading bar, the intro and the countdown, up to the throws.
    void StartMatch() {
        bot.Tap(LobbyButton("btnBattle")->node());
        ASSERT_EQ(uim().currentPopup, Popup::PArenaLoading);
        const AnalyticsEvent& start = LevelStart::analyticsEvent;
        EXPECT_EQ(start.nameEvent, "level_start");
        ASSERT_EQ(start.parameters.size(), 3u);
        EXPECT_EQ(std::get<std::string>(start.parameters[0].second), "Arena");
        EXPECT_EQ(std::get<int>(start.parameters[2].second), Pref(SS::saveLevel));
        EXPECT_TRUE(gc().isInArena);
        auto* loading = dynamic_cast<PArenaLoading*>(uim().pArenaLoading);
        bot.Step();
        EXPECT_EQ(loading->txtProgress->text.substr(0, 1), ".") << loading->txtProgress->text;
        ASSERT_NE(gc().currentBoss, nullptr) << "the arena is loaded under the popup";
        ASSERT_NE(gc().currentMap, nullptr);
        EXPECT_FLOAT_EQ(gc().currentMap->node()->localScale().x, 0.5f);
        ASSERT_TRUE(bot.StepUntil([&] { return uim().currentScreen == ScreenX::SIngame; }, 12.f));
        const double shown = g.scene().time.time;
        EXPECT_EQ(uim().currentPopup, Popup::None);
        EXPECT_EQ(loading->txtProgress->text, "100.00%");
        EXPECT_TRUE(uim().arenaMonsterView->node()->activeSelf());
        EXPECT_FALSE(uim().monsterView->node()->activeSelf());
        // The intro: input off while the avatar travels, then play begins.
        SIngame* hud = uim().ingame();
        EXPECT_TRUE(gc().isMoving);
        EXPECT_FALSE(hud->btnBack->node()->activeSelf());
        ASSERT_TRUE(bot.StepUntil([&] { return gc().isPlaying && !gc().isMoving; }, 10.f));
        EXPECT_TRUE(hud->btnBack->node()->activeSelf());
        EXPECT_EQ(gc().currentBoss->bossRound, 1);
        EXPECT_TRUE(gc().listEnemyMonster.empty()) << "nothing is thrown before the bell";
        // The bell: the boss throws the opponent team and the avatar the arena team.
        ASSERT_TRUE(bot.StepUntil([&] { return gc().listBallSpawned.size() > 0 || !gc().listEnemyMonster.empty(); }, 5.f));
        EXPECT_GE(g.scene().time.time - shown, 10.0) << "the countdown waits 10 s";
        ASSERT_TRUE(bot.StepUntil([&] { return !gc().listEnemyMonster.empty() && !gc().listPlayerMonster.empty(); }, 5.f));
    }
};

}  // namespace

TEST(ArenaMatch, AWonMatchEntersTheTableAndReturnsToTheLobby) {
    // Five points short of rank 100 (1883 points): a win enters the table.
    Match m({105, 107, 109, 110, 103}, 1500, 1878);
    m.EnterWithTeam();
    EXPECT_EQ(m.Pref(SS::saveArenaMonster0), 105);
    m.StartMatch();
    const std::vector<int>& team = m.gc().arenaOpponentTeam;
    int opponents = int(std::count_if(team.begin(), team.end(), [](int id) { return id > 0; }));
    EXPECT_LE(int(m.gc().listEnemyMonster.size()), opponents);
    EXPECT_EQ(m.gc().listPlayerMonster.size(), 5u);

    // The fight, then the arena's win: the avatar looks at the defeated boss, then the win screen.
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.gc().isMoving || m.gc().isLosing; }, 200.f));
    ASSERT_FALSE(m.gc().isLosing);
    EXPECT_FALSE(m.gc().isPlaying);
    EXPECT_TRUE(m.gc().listPlayerMonster.empty());
    // The survivors leave the field with the win: their slots of the arena bar stay as they
    // were; only members that fell in the fight are red.
    auto* arenaBar = dynamic_cast<ArenaMonsterView*>(m.uim().arenaMonsterView);
    auto slotColours = [&] {
        std::vector<engine::Color> c;
        for (ui::Image* img : arenaBar->imgAvatarMonster) c.push_back(img->node()->parent()->GetComponent<ui::Image>()->color);
        return c;
    };
    const std::vector<engine::Color> atWin = slotColours();
    ASSERT_TRUE(std::count(atWin.begin(), atWin.end(), engine::Color(1.f, 1.f, 1.f, 1.f)) > 0) << "someone survived the fight";
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SWin; }, 6.f));
    EXPECT_EQ(slotColours(), atWin);
    SWin* win = static_cast<SWin*>(m.uim().sWin);
    EXPECT_EQ(win->txtTitle->text, "MATCH WON!");
    ASSERT_TRUE(m.bot.StepUntil([&] { return win->btnNext->interactable; }, 10.f));
    m.bot.Tap(win->btnNext->node());
    m.bot.StepSeconds(0.7f);

    EXPECT_EQ(m.uim().currentScreen, ScreenX::SArena);
    EXPECT_FALSE(m.gc().isInArena);
    EXPECT_EQ(m.Pref(SS::saveLevel), 5) << "the main line does not move";
    EXPECT_GE(m.Pref(SS::saveArenaPoint), 1883);
    EXPECT_LE(m.Pref(SS::saveArenaPoint), 1888);
    EXPECT_EQ(m.Pref(SS::saveArenaRank), 100);
    EXPECT_EQ(m.lobby().txtMainRank->text, "100");
    EXPECT_EQ(m.lobby().allArenaPlayerInfor[99]->txtPoint->text, std::to_string(m.Pref(SS::saveArenaPoint)));
    EXPECT_EQ(*m.gc().LoadAllDataRank()[99].nameArena, m.gc().prefs->GetString(SS::saveArenaName));
    EXPECT_EQ(m.gc().currentBoss, nullptr) << "the main-line level is back";
    // The card says once what the match did: 1400 ranks up, and the points won.
    EXPECT_TRUE(m.lobby().txtMainRankChange->node()->activeInHierarchy());
    EXPECT_EQ(m.lobby().txtMainRankChange->text, "\u25B2 1400");
    EXPECT_EQ(m.lobby().txtMainPointChange->text, "+" + std::to_string(m.Pref(SS::saveArenaPoint) - 1878));
    m.bot.Tap(m.LobbyButton("btnBack")->node());
    m.bot.StepSeconds(0.8f);
    ASSERT_EQ(m.uim().currentScreen, ScreenX::SHome);
    m.bot.Tap(m.ArenaButton());
    m.bot.StepSeconds(0.7f);
    EXPECT_FALSE(m.lobby().txtMainRankChange->node()->activeInHierarchy()) << "only after the match";
    EXPECT_FALSE(m.lobby().txtMainPointChange->node()->activeInHierarchy());
}

TEST(ArenaMatch, GivingUpIsALossAndTryingAgainChangesNothing) {
    Match m({2}, 1200, 1400);
    m.EnterWithTeam();
    m.StartMatch();
    // Back during the match: a loss, scored without the lose screen.
    m.bot.Tap(m.uim().ingame()->btnBack->node());
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SArena; }, 3.f));
    EXPECT_FALSE(m.uim().sLose->node()->activeSelf());
    EXPECT_FALSE(m.gc().isInArena);
    EXPECT_GE(m.Pref(SS::saveArenaPoint), 1394);
    EXPECT_LE(m.Pref(SS::saveArenaPoint), 1397);
    EXPECT_EQ(m.lobby().txtMainPoint->text, std::to_string(m.Pref(SS::saveArenaPoint)));
    EXPECT_EQ(m.lobby().txtMainPointChange->text, std::to_string(m.Pref(SS::saveArenaPoint) - 1400));

    // A match lost on the field, then tried again: back in the lobby, nothing scored.
    m.g.SetInt(SS::saveArenaRank, 20);  // strong opponents from the table
    int points = m.Pref(SS::saveArenaPoint);
    m.StartMatch();
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SLose; }, 200.f));
    SLose* lose = static_cast<SLose*>(m.uim().sLose);
    // The fallen member's slot of the arena bar is red.
    auto* arenaBar = dynamic_cast<ArenaMonsterView*>(m.uim().arenaMonsterView);
    EXPECT_EQ(arenaBar->imgAvatarMonster[0]->node()->name(), "2");
    EXPECT_EQ(arenaBar->imgAvatarMonster[0]->node()->parent()->GetComponent<ui::Image>()->color, engine::Color(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(arenaBar->imgAvatarMonster[1]->node()->parent()->GetComponent<ui::Image>()->color, engine::Color(1.f, 1.f, 1.f, 1.f));
    const AnalyticsEvent& finish = LevelFinish::analyticsEvent;
    EXPECT_EQ(std::get<std::string>(finish.parameters[0].second), "Arena");
    EXPECT_EQ(std::get<std::string>(finish.parameters[3].second), "Lose");
    // The lose screen speaks of the match, and its exits say what they do.
    EXPECT_EQ(lose->txtTitle->text, "MATCH LOST");
    EXPECT_EQ(lose->txtTryAgain->text, "LEAVE, NO RESULT");
    EXPECT_EQ(lose->txtNo->text, "Take the loss");
    ASSERT_TRUE(m.bot.StepUntil([&] { return lose->btnTryAgain->interactable; }, 5.f));
    m.bot.StepSeconds(0.6f);
    m.bot.Tap(lose->btnTryAgain->node());
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SArena; }, 3.f));
    EXPECT_FALSE(m.gc().isInArena);
    EXPECT_EQ(m.Pref(SS::saveArenaPoint), points);
    EXPECT_EQ(m.Pref(SS::saveArenaRank), 20);
    EXPECT_FALSE(m.lobby().txtMainRankChange->node()->activeInHierarchy()) << "no result, no change shown";
    EXPECT_FALSE(m.lobby().txtMainPointChange->node()->activeInHierarchy());
}

TEST(ArenaMatch, TheBackKeyGivesTheMatchUpOnceTheIntroIsOver) {
    Match m({2}, 1200, 1400);
    m.EnterWithTeam();
    m.bot.Tap(m.LobbyButton("btnBattle")->node());
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SIngame; }, 12.f));
    auto back = [&] {
        engine::ui::EventSystem::Of(m.g.scene()).Key(engine::Key::Back);
        m.bot.Step();
    };
    // During the intro the back button is away and the key waits with it.
    for (int i = 0; i < 3; ++i) {
        back();
        m.bot.StepSeconds(1.f);
    }
    EXPECT_TRUE(m.gc().isInArena);
    EXPECT_EQ(m.uim().currentScreen, ScreenX::SIngame);
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.gc().isPlaying && !m.gc().isMoving; }, 10.f));
    ASSERT_TRUE(m.uim().ingame()->btnBack->node()->activeInHierarchy());
    back();
    ASSERT_TRUE(m.bot.StepUntil([&] { return m.uim().currentScreen == ScreenX::SArena; }, 3.f));
    EXPECT_FALSE(m.uim().sLose->node()->activeSelf());
    EXPECT_FALSE(m.gc().isInArena);
    EXPECT_GE(m.Pref(SS::saveArenaPoint), 1394) << "given up: an arena loss";
    EXPECT_LE(m.Pref(SS::saveArenaPoint), 1397);
}
