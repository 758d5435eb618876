// The back key (Esc, the platform back) on every kind of view, pressed as key events through
// the event system on the real main scene.
#include <functional>

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/ui/p_daily_reward.h"
#include "game/ui/s_exchange.h"
#include "game/ui/s_shop.h"
#include "game/ui/s_spin.h"
#include "game/ui/s_win.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

struct Game {
    ScreensFixture s;
    // With firstPlay set, neither value is stored and the level argument has no effect, so Game(0,
    // true) starts like a new install. Otherwise the first-time flag is cleared and the given
    // level is saved before the scene runs for a second.
    explicit Game(int level = 5, bool firstPlay = false) {
        if (!firstPlay) {
            s.f.SetInt(SS::checkFirstTimePlay, 0);
            s.f.SetInt(SS::saveLevel, level);
        }
        s.f.ts().StepSeconds(1.f);
    }
    // The key is sent as an event and one step lets the views handle it. With no time given, a
    // test sees the state right after that step; a longer wait lets closing animations finish.
    void Back(float thenSeconds = 0.f) {
        engine::ui::EventSystem::Of(s.f.scene()).Key(engine::Key::Back);
        s.f.ts().Step();
        if (thenSeconds > 0.f) s.f.ts().StepSeconds(thenSeconds);
    }
    // Quitting is only a request recorded on the application, so a test can check it and carry on.
    bool Quit() { return engine::Application::Of(s.f.scene()).quitRequested(); }
    ScreenX Screen() const { return s.ui->currentScreen; }
    bool Shown(UIController* v) const { return v && v->node()->activeInHierarchy(); }
    // A fatal assertion leaves only this helper, so after a missing button the test itself goes on
    // and fails at its next check of the screen.
    void TapHomeButton(engine::ui::RectTransform* column, const char* name) {
        engine::Node* b = column->node()->Find(name);
        ASSERT_NE(b, nullptr) << name;
        s.Tap(b->GetComponent<engine::ui::Button>());
    }
    // Plays the saved level: home slides away and the HUD comes.
    void Play() {
        s.home->BtnPlay();
        s.f.ts().StepSeconds(1.5f);
    }
};

}  // namespace

TEST(BackKey, OnHomeTheFirstPressWarnsAndASecondWithinTwoSecondsQuits) {
    Game g;
    g.Back();
    EXPECT_FALSE(g.Quit());
    ASSERT_NE(g.s.toast, nullptr);
    EXPECT_TRUE(g.s.toast->isShowing());
    EXPECT_EQ(g.s.toast->text(), "Press Esc again to quit");
    // 2.5 seconds is past the two-second limit, so the next press counts as a first one. The 1.5
    // seconds after it stay within the limit, so the third press quits.
    g.s.f.ts().StepSeconds(2.5f);
    g.Back();
    EXPECT_FALSE(g.Quit()) << "too late for the first press: this one warns again";
    EXPECT_TRUE(g.s.toast->isShowing());
    g.s.f.ts().StepSeconds(1.5f);
    g.Back();
    EXPECT_TRUE(g.Quit());
}

TEST(BackKey, ClosesTheOpenPopupAndNothingElse) {
    struct Case {
        const char* name;
        Popup popup;
        std::function<void(SHome*)> open;
    };
    const Case cases[] = {{"settings", Popup::PSettings, [](SHome* h) { h->BtnSettings(); }},
                          {"daily", Popup::PDaily, [](SHome* h) { h->BtnDaily(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        c.open(g.s.home);
        g.s.f.ts().StepSeconds(0.6f);
        ASSERT_EQ(g.s.ui->currentPopup, c.popup);
        g.Back(0.7f);
        EXPECT_EQ(g.s.ui->currentPopup, Popup::None);
        // The controller's state and the view itself are checked separately, as a popup could be
        // forgotten by the controller and still be visible.
        EXPECT_FALSE(g.Shown(g.s.ui->PopupView(c.popup)));
        EXPECT_EQ(g.Screen(), ScreenX::SHome);
        EXPECT_FALSE(g.s.toast->isShowing()) << "the popup took the press; home did not see it";
        EXPECT_FALSE(g.Quit());
    }
}

TEST(BackKey, AHintPopupLeavesThePressToItsScreen) {
    Game g(0, true);  // a first start: the hint over home
    ASSERT_EQ(g.s.ui->currentPopup, Popup::PTutorial5);
    // Unlike the popups in the test above, the hint stays open and the toast appears, which shows
    // that home handled the press.
    g.Back();
    EXPECT_EQ(g.s.ui->currentPopup, Popup::PTutorial5);
    EXPECT_TRUE(g.s.toast->isShowing());
}

TEST(BackKey, SideScreensGoBackHome) {
    struct Case {
        const char* name;
        ScreenX screen;
        const char* button;
        bool right;
    };
    const Case cases[] = {{"shop", ScreenX::SShop, "btnShop", false},
                          {"collection", ScreenX::SCollection, "btnCollection", false},
                          {"gloves", ScreenX::SGloves, "btnGloves", false},
                          {"spin", ScreenX::SSpin, "btnSpin", true},
                          {"arena lobby", ScreenX::SArena, "btnArena", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g;
        // The flag picks the column of home that holds the button, since the helper searches only
        // the column it is given.
        g.TapHomeButton(c.right ? g.s.home->groupRightBtn : g.s.home->groupLeftBtn, c.button);
        g.s.f.ts().StepSeconds(1.2f);
        ASSERT_EQ(g.Screen(), c.screen);
        g.Back(1.f);
        EXPECT_EQ(g.Screen(), ScreenX::SHome);
        // The flag lives on the game controller, not on the spin screen, so leaving the screen has
        // to reset it. It is checked for the other screens too.
        EXPECT_FALSE(g.s.f.gc().isSpin);
        EXPECT_FALSE(g.Quit());
    }
}

TEST(BackKey, AFocusedTextFieldLetsGoFirst) {
    Game g;
    g.s.ui->debugTools = true;
    g.TapHomeButton(g.s.home->groupLeftBtn, "btnShop");
    g.s.f.ts().StepSeconds(0.7f);
    auto* shop = dynamic_cast<SShop*>(g.s.ui->sShop);
    g.s.Tap(shop->inputLevel);
    auto& events = engine::ui::EventSystem::Of(g.s.f.scene());
    ASSERT_EQ(events.selected(), shop->inputLevel);
    // The first press only clears the selection and the shop stays. It takes the second one to go
    // home.
    g.Back(0.7f);
    EXPECT_EQ(events.selected(), nullptr);
    EXPECT_EQ(g.Screen(), ScreenX::SShop);
    g.Back(0.7f);
    EXPECT_EQ(g.Screen(), ScreenX::SHome);
}

TEST(BackKey, InALevelItDoesWhatTheBackButtonDoes) {
    Game g(1);
    g.Play();
    ASSERT_EQ(g.Screen(), ScreenX::SIngame);
    // The back button stays in sight beside the buff cards, so the key acts as it does there.
    ASSERT_TRUE(g.s.f.gc().isChoosingBuff);
    ASSERT_TRUE(g.s.hud->btnBack->node()->activeInHierarchy());
    // A throw in flight keeps the level going, as the button does.
    engine::Node* ball = g.s.f.scene().CreateNode("BallInFlight");
    // A plain node is enough here: while the list of thrown balls isn't empty, back doesn't leave
    // the level. Clearing the list below makes the same key work.
    g.s.f.gc().listBallSpawned.push_back(ball);
    g.Back(0.6f);
    EXPECT_EQ(g.Screen(), ScreenX::SIngame);
    g.s.f.gc().listBallSpawned.clear();
    g.Back(0.6f);
    EXPECT_EQ(g.Screen(), ScreenX::SHome);
    EXPECT_FALSE(g.s.f.gc().isPlaying);
    EXPECT_FALSE(g.s.f.gc().isChoosingBuff);
    EXPECT_EQ(g.s.hud->buff1, nullptr) << "the offered cards go with the level";
    EXPECT_FALSE(g.s.toast->isShowing()) << "one press leaves the level, it does not also warn on home";
    EXPECT_FALSE(g.Quit());
}

TEST(BackKey, DoesNothingWhileABossIntroRuns) {
    Game g(1);
    int boss = 0;
    // Takes the first level from 2 to 59 whose kind is 1. If there is none, boss stays 0 and the
    // assert below stops the test.
    for (int L = 2; L < 60 && !boss; ++L)
        if (SHome::LevelKind(L) == 1) boss = L;
    ASSERT_GT(boss, 0);
    // The game started with level 1 saved, so the new level has to be stored first, then loaded,
    // and home shown again before Play can start it.
    g.s.f.SetInt(SS::saveLevel, boss);
    g.s.f.gc().LoadLevel();
    g.s.ui->ShowScreen(ScreenX::SHome);
    g.s.f.ts().StepSeconds(1.f);
    g.Play();
    g.s.hud->BtnNo();  // no buff: the intro starts
    g.s.f.ts().StepSeconds(0.5f);
    ASSERT_FALSE(g.s.hud->btnBack->node()->activeInHierarchy()) << "the intro hides the back button";
    // The presses come about half a second apart, well inside the two-second limit for quitting.
    // If they reached home's handler, the second would already quit.
    for (int i = 0; i < 3; ++i) g.Back(0.5f);
    EXPECT_EQ(g.Screen(), ScreenX::SIngame);
    EXPECT_FALSE(g.Quit());
}

TEST(BackKey, ResultScreensWaitForTheirSequenceThenMoveOn) {
    Game g(3);
    auto* win = dynamic_cast<SWin*>(g.s.ui->sWin);
    ASSERT_NE(win, nullptr);
    // Read before the win screen opens, so the check below covers the whole way through it: with
    // level 3 saved, moving on must leave 4.
    int level = g.s.f.GetInt(SS::saveLevel);
    g.s.ui->ShowScreen(ScreenX::SWin);
    g.Back();
    EXPECT_EQ(g.Screen(), ScreenX::SWin) << "the glove still fills: the next button is off";
    // Steps until the button can be pressed, for six seconds at most, instead of relying on an
    // exact length of the sequence.
    ASSERT_TRUE(g.s.f.ts().StepUntil([&] { return win->btnNext->interactable; }, 6.f));
    g.Back(0.5f);
    EXPECT_NE(g.Screen(), ScreenX::SWin);
    EXPECT_EQ(g.s.f.GetInt(SS::saveLevel), level + 1) << "as the next button";

    // Home is shown again so that the losing case doesn't start from wherever the win screen led.
    g.s.ui->ShowScreen(ScreenX::SHome);
    g.s.f.gc().Lose();
    g.s.f.ts().Step();
    ASSERT_EQ(g.Screen(), ScreenX::SLose);
    g.Back(1.f);
    EXPECT_NE(g.Screen(), ScreenX::SLose) << "as \"No, thanks\"";
    EXPECT_FALSE(g.Quit());
}

TEST(BackKey, TheExchangeDeclines) {
    Game g;
    MonsterView* bar = g.s.ui->monsterView;
    bar->RewardMonster(g.s.f.gc().allMonster.front());
    // The exchange map is loaded before its screen is shown, and back must undo both: the screen
    // returns to home and the flag on the game controller is cleared.
    g.s.f.gc().LoadExchangeMap();
    g.s.ui->ShowScreen(ScreenX::SExchange);
    g.s.f.ts().StepSeconds(3.f);
    g.Back(1.f);
    EXPECT_EQ(g.Screen(), ScreenX::SHome);
    EXPECT_FALSE(g.s.f.gc().isExchangeMap);
}

TEST(BackKey, LeavingTheFirstPlayLeavesItsAimingHintBehind) {
    Game g(0, true);
    g.Play();
    ASSERT_EQ(g.Screen(), ScreenX::SIngame);
    ASSERT_EQ(g.s.ui->currentPopup, Popup::PTutorial1);
    g.Back(0.6f);
    EXPECT_EQ(g.Screen(), ScreenX::SHome);
    EXPECT_FALSE(g.Shown(g.s.ui->pTutorial1));
    // The first play was never finished, so home shows the same hint as on a first start.
    EXPECT_EQ(g.s.ui->currentPopup, Popup::PTutorial5) << "home's own hint is back";
}

TEST(BackKey, TheArenaTeamEditorClosesBeforeItsLobby) {
    Game g;
    g.TapHomeButton(g.s.home->groupRightBtn, "btnArena");
    g.s.f.ts().StepSeconds(0.7f);
    ASSERT_EQ(g.Screen(), ScreenX::SArena);
    // The popup is opened through the controller, without the card's edit button. The first press
    // must close only the editor, and the second leaves the lobby.
    g.s.ui->ShowPopup(Popup::PChangeInfo);
    g.s.f.ts().StepSeconds(0.6f);
    g.Back(0.8f);
    EXPECT_EQ(g.s.ui->currentPopup, Popup::None);
    EXPECT_EQ(g.Screen(), ScreenX::SArena);
    g.Back(0.8f);
    EXPECT_EQ(g.Screen(), ScreenX::SHome);
}

TEST(BackKey, AClearedMapGoesOnToTheWinScreen) {
    Game g(1);
    g.Play();
    g.s.hud->BtnNo();
    g.s.f.ts().StepSeconds(0.5f);
    ASSERT_TRUE(g.s.f.gc().isPlaying);
    g.s.f.gc().allNormalMaps.clear();  // the level ends here rather than chaining to a new map
    // Loops over a copy, because despawning takes enemies out of the game's own list and would
    // disturb a loop running over it.
    for (EnemyMonster* e : std::vector(g.s.f.gc().listEnemyMonster)) e->OnDespawn(true);
    ASSERT_TRUE(g.s.f.ts().StepUntil([&] { return g.s.f.gc().listEnemyMonster.empty(); }, 1.f));
    bool sawHome = false;
    // Presses back about every quarter of a second, twelve times at most, through the win
    // sequence. The loop ends once the win screen is there, as a further press could move on from
    // it.
    for (int i = 0; i < 12 && g.Screen() != ScreenX::SWin; ++i) {
        g.Back(0.25f);
        // Remembered across the presses, because a short visit to home could be over by the time
        // of the final check.
        sawHome |= g.Screen() == ScreenX::SHome;
    }
    EXPECT_FALSE(sawHome) << "the back key during the win sequence left the level";
    EXPECT_TRUE(g.s.f.ts().StepUntil([&] { return g.Screen() == ScreenX::SWin; }, 5.f));
}

TEST(BackKey, TheArenaLoadingWaitsForItsMatch) {
    Game g;
    g.TapHomeButton(g.s.home->groupRightBtn, "btnArena");
    g.s.f.ts().StepSeconds(0.7f);
    ASSERT_EQ(g.Screen(), ScreenX::SArena);
    g.s.ui->ShowPopup(Popup::PArenaLoading);
    g.s.f.ts().Step();
    g.Back(1.f);
    // The press must be swallowed: neither the loading popup nor the lobby under it may react.
    EXPECT_NE(g.Screen(), ScreenX::SHome) << "the lobby below did not take the press";
    EXPECT_EQ(g.s.ui->currentPopup, Popup::PArenaLoading);
}

// A prize panel over the spin machine or the daily popup is closed by back, as by its OK; the
// screen or popup under it stays.
TEST(BackKey, ClosesAPrizePanelBeforeItsScreen) {
    {
        SCOPED_TRACE("spin");
        Game g;
        // Tickets are stored before the spin screen opens, so that the spin started below can run.
        g.s.f.SetInt(SS::saveTicket, 2);
        g.TapHomeButton(g.s.home->groupRightBtn, "btnSpin");
        g.s.f.ts().StepSeconds(1.2f);
        ASSERT_EQ(g.Screen(), ScreenX::SSpin);
        auto* spin = dynamic_cast<SSpin*>(g.s.ui->sSpin);
        ASSERT_NE(spin, nullptr);
        spin->BtnSpin();
        // The prize panel appears only when the spin has ended, so the test steps until it is
        // active, with a limit of 30 seconds.
        ASSERT_TRUE(g.s.f.ts().StepUntil([&] { return spin->rewardPanel->activeSelf(); }, 30.f));
        g.Back(0.5f);
        EXPECT_FALSE(spin->rewardPanel->activeSelf());
        EXPECT_EQ(g.Screen(), ScreenX::SSpin);
    }
    {
        SCOPED_TRACE("daily");
        Game g;
        g.s.home->BtnDaily();
        g.s.f.ts().StepSeconds(0.6f);
        auto* daily = dynamic_cast<PDailyReward*>(g.s.ui->pDaily);
        ASSERT_NE(daily, nullptr);
        daily->BtnClaim();
        g.s.f.ts().StepSeconds(0.5f);
        // Claiming opens the prize panel inside the daily popup. This makes sure it is open, as
        // the check after the press would otherwise pass without it.
        ASSERT_TRUE(daily->panelReward->activeSelf());
        g.Back(0.5f);
        EXPECT_FALSE(daily->panelReward->activeSelf());
        EXPECT_EQ(g.s.ui->currentPopup, Popup::PDaily);
    }
}
