// The screen manager, the home screen, the HUD's entry and the popups, on the real main scene.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/platform/device.h"
#include "engine/store/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/data_dir.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/scene/main_scene.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/services/send_event_manager.h"
#include "game/ui/layout_helpers.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using engine::Vec2;
using testing_support::ScreensFixture;

namespace {

// The ASSERT leaves this helper and not the test that called it, so a null element is reported and
// the calling test carries on. Half a unit of slack absorbs what is left of a tween.
void ExpectAt(engine::ui::RectTransform* rt, Vec2 p, const char* what) {
    ASSERT_NE(rt, nullptr) << what;
    EXPECT_NEAR(rt->anchoredPosition.x, p.x, 0.5f) << what;
    EXPECT_NEAR(rt->anchoredPosition.y, p.y, 0.5f) << what;
}

// A player who has finished the tutorial, at `level`.
void Returning(ScreensFixture& s, int level) {
    // Call this before the first frame, since home reads the values when it is shown. A later
    // change takes effect when ShowScreen is called again.
    s.f.SetInt(SS::checkFirstTimePlay, 0);
    s.f.SetInt(SS::saveLevel, level);
}

// A screen or popup that only shows and hides, standing in for those not built yet.
UIController* Stand(ScreensFixture& s, const char* name) {
    engine::Node* n = s.f.scene().CreateNode(name);
    auto* c = n->AddComponent<UIController>();
    n->SetActive(false);
    return c;
}

// A file that can't be opened gives an empty text, so a search in it fails and the test reports
// that instead of crashing.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ScreenManager, ScreensAreExclusiveAndTheBarFollowsHomeAndHud) {
    ScreensFixture s;
    Returning(s, 1);
    auto* ui = s.ui;
    // Replaces the real screens before the first frame. Only the manager's showing and hiding is
    // under test, without the screens' own entry code.
    ui->sLose = Stand(s, "SLose");
    ui->sWin = Stand(s, "SWin");
    ui->sEvolve = Stand(s, "SEvolve");
    ui->sShop = Stand(s, "SShop");
    ui->sCollection = Stand(s, "SCollection");
    ui->sExchange = Stand(s, "SExchange");
    ui->sSpin = Stand(s, "SSpin");
    ui->sGloves = Stand(s, "SGloves");
    ui->sArena = Stand(s, "SArena");
    ui->arenaMonsterView = Stand(s, "ArenaMonsterView");
    s.f.ts().Step();
    std::vector<std::pair<ScreenX, UIController*>> all{
        {ScreenX::SHome, ui->sHome},     {ScreenX::SIngame, ui->sIngame},         {ScreenX::SLose, ui->sLose},
        {ScreenX::SWin, ui->sWin},       {ScreenX::SEvolve, ui->sEvolve},         {ScreenX::SShop, ui->sShop},
        {ScreenX::SCollection, ui->sCollection}, {ScreenX::SExchange, ui->sExchange}, {ScreenX::SSpin, ui->sSpin},
        {ScreenX::SGloves, ui->sGloves}, {ScreenX::SArena, ui->sArena}};
    // The order moves between screens with and without the bar. It ends with None, which matches
    // no entry in the list, so every screen must then be hidden.
    for (ScreenX target : {ScreenX::SShop, ScreenX::SHome, ScreenX::SArena, ScreenX::SIngame, ScreenX::SWin, ScreenX::None}) {
        ui->ShowScreen(target);
        for (auto& [id, screen] : all) EXPECT_EQ(screen->node()->activeSelf(), id == target) << int(target) << " vs " << int(id);
        bool bar = target == ScreenX::SHome || target == ScreenX::SIngame;
        EXPECT_EQ(ui->monsterView->node()->activeSelf(), bar) << int(target);
        EXPECT_FALSE(ui->arenaMonsterView->node()->activeSelf()) << int(target);
    }
    // In the arena the HUD shows the arena bar instead.
    s.f.gc().isInArena = true;
    ui->ShowScreen(ScreenX::SIngame);
    EXPECT_FALSE(ui->monsterView->node()->activeSelf());
    EXPECT_TRUE(ui->arenaMonsterView->node()->activeSelf());
}

TEST(ScreenManager, AnEndedLevelShowsTheScreenThatFollowsIt) {
    ScreensFixture s;
    Returning(s, 1);
    auto* ui = s.ui;
    ui->sLose = Stand(s, "SLose");
    ui->sWin = Stand(s, "SWin");
    ui->sArena = Stand(s, "SArena");
    s.f.ts().Step();
    using H = LevelEnd::How;
    using W = LevelEnd::What;
    struct Case {
        H how;
        W what;
        ScreenX shown;
    };
    // A win leads to the win screen whatever was played, and a loss to the lose screen. When a
    // level is left, the kind decides: the arena goes back to its lobby and an evolution to home.
    const Case cases[] = {
        {H::Won, W::Level, ScreenX::SWin},         {H::Won, W::Tutorial, ScreenX::SWin},
        {H::Won, W::Boss, ScreenX::SWin},          {H::Won, W::SuperBoss, ScreenX::SWin},
        {H::Won, W::SpecialWorld, ScreenX::SWin},  {H::Won, W::Arena, ScreenX::SWin},
        {H::Lost, W::Level, ScreenX::SLose},       {H::Lost, W::Boss, ScreenX::SLose},
        {H::Lost, W::SpecialWorld, ScreenX::SLose}, {H::Lost, W::Arena, ScreenX::SLose},
        {H::Left, W::Arena, ScreenX::SArena},      {H::Left, W::Evolution, ScreenX::SHome},
    };
    for (const Case& c : cases) {
        // Each case starts from the HUD, so the result can't be left over from the case before.
        ui->ShowScreen(ScreenX::SIngame);
        // Checks the mapping by itself first. The lines below check that the game's message really
        // takes that route.
        EXPECT_EQ(UIManager::ScreenAfter(LevelEnd{c.how, c.what}), c.shown) << int(c.how) << "/" << int(c.what);
        // Told by the game, shown before the call returns.
        s.f.gc().TellLevelEnded(c.how, c.what);
        EXPECT_EQ(ui->currentScreen, c.shown) << int(c.how) << "/" << int(c.what);
        EXPECT_TRUE(ui->ScreenView(c.shown)->node()->activeSelf()) << int(c.how) << "/" << int(c.what);
        EXPECT_FALSE(ui->sIngame->node()->activeSelf());
    }
}

TEST(ScreenManager, PopupsAreExclusiveAndNoneClosesThemAll) {
    ScreensFixture s;
    Returning(s, 1);
    auto* ui = s.ui;
    ui->pChangeInfo = Stand(s, "PChangeInfo");
    ui->pArenaLoading = Stand(s, "PArenaLoading");
    ui->pDaily = Stand(s, "PDaily");
    s.f.ts().Step();
    std::vector<std::pair<Popup, UIController*>> all{
        {Popup::PSettings, ui->pSettings},   {Popup::PChangeInfo, ui->pChangeInfo}, {Popup::PArenaLoading, ui->pArenaLoading},
        {Popup::PDaily, ui->pDaily},         {Popup::PTutorial1, ui->pTutorial1},   {Popup::PTutorial2, ui->pTutorial2},
        {Popup::PTutorial3, ui->pTutorial3}, {Popup::PTutorial4, ui->pTutorial4},   {Popup::PTutorial5, ui->pTutorial5}};
    // Each popup is opened straight over the one before, without closing it, so the manager must
    // do the closing.
    for (auto& [target, unused] : all) {
        (void)unused;
        ui->ShowPopup(target);
        EXPECT_EQ(ui->currentPopup, target);
        for (auto& [id, popup] : all) EXPECT_EQ(popup->node()->activeSelf(), id == target) << int(target) << " vs " << int(id);
        EXPECT_TRUE(ui->sHome->node()->activeSelf()) << "a popup never changes the screen";
    }
    // With no screen shown the bar is hidden, so the popup alone must bring it up for the check
    // below.
    ui->ShowScreen(ScreenX::None);
    ui->ShowPopup(Popup::PChangeInfo);
    EXPECT_TRUE(ui->monsterView->node()->activeSelf()) << "the team editor shows the normal bar";
    ui->ShowPopup(Popup::None);
    EXPECT_EQ(ui->currentPopup, Popup::None);
    for (auto& [id, popup] : all) EXPECT_FALSE(popup->node()->activeSelf()) << int(id);
}

TEST(ScreenManager, FirstFrameShowsHomeAndTheFirstPlayHint) {
    struct Case {
        const char* name;
        int firstTime;
        bool caught;
        bool hint;
    };
    // The hint needs both conditions: the first-play flag is still 1 and no monster has been
    // caught. The middle case keeps the flag and has a monster, so the hint must stay away.
    for (const Case& c : {Case{"fresh install", 1, false, true}, Case{"tutorial flag, monster caught", 1, true, false},
                          Case{"tutorial done", 0, false, false}}) {
        ScreensFixture s;
        s.f.SetInt(SS::checkFirstTimePlay, c.firstTime);
        // Saved before the first frame, because that frame decides about the hint.
        if (c.caught) s.f.gc().SaveMonsterCollection(s.f.gc().allMonster[0]->ID);
        s.f.ts().Step();
        EXPECT_TRUE(s.ui->sHome->node()->activeSelf()) << c.name;
        EXPECT_FALSE(s.ui->sIngame->node()->activeSelf()) << c.name;
        EXPECT_TRUE(s.ui->monsterView->node()->activeSelf()) << c.name;
        EXPECT_EQ(s.ui->currentPopup, c.hint ? Popup::PTutorial5 : Popup::None) << c.name;
        EXPECT_EQ(s.ui->pTutorial5->node()->activeSelf(), c.hint) << c.name;
    }
}

TEST(ScreenManager, HudEntryMakesEverySlotButTheFirstInteractable) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    auto& bar = *s.ui->monsterView;
    ASSERT_GE(bar.allBallButton.size(), 1u);
    while (bar.allBallButton.size() < 3) bar.AddEmptyButtonNotScroll();
    // Gives a button to slots that came without one, so the loop at the end has something to check
    // on each of them.
    for (auto* b : bar.allBallButton)
        if (!b->thisBtn) b->thisBtn = b->node()->AddComponent<engine::ui::Button>();
    // Everything is switched off first, so a slot found on can only have been switched on by
    // entering the HUD.
    for (auto* b : bar.allBallButton) b->SetInteractable(false);
    s.ui->ShowScreen(ScreenX::SIngame);
    ASSERT_NE(bar.allBallButton[0]->thisBtn, nullptr);
    EXPECT_FALSE(bar.allBallButton[0]->thisBtn->interactable) << "the slot-reward entry is left alone";
    for (size_t i = 1; i < bar.allBallButton.size(); ++i)
        if (bar.allBallButton[i]->thisBtn) {
            EXPECT_TRUE(bar.allBallButton[i]->thisBtn->interactable) << i;
        }
}

TEST(HomeScreen, EntryAnimationEndsAtItsPlacesAndRestartsOnEveryShow) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    auto* h = s.home;
    // After a single frame the tweens have hardly moved, so the start positions can still be read.
    ExpectAt(h->groupLeftBtn, Vec2(-500, -640), "left group starts off screen");
    ExpectAt(h->btnPlay, Vec2(0, -385), "play starts below");
    s.f.ts().StepSeconds(1.f);
    ExpectAt(h->groupLeftBtn, Vec2(360, -640), "left group");
    ExpectAt(h->groupRightBtn, Vec2(-360, -640), "right group");
    ExpectAt(h->groupShowLevel, Vec2(75, -150), "level group");
    ExpectAt(h->btnPlay, Vec2(0, 385), "play button");
    // Shown again: the tweens start over from the start positions.
    s.ui->ShowScreen(ScreenX::SHome);
    // No frame runs between the show and this check: showing home must put the groups back at
    // their start at once.
    ExpectAt(h->groupRightBtn, Vec2(500, -640), "right group restarts");
    ExpectAt(h->groupShowLevel, Vec2(75, 250), "level group restarts");
    s.f.ts().StepSeconds(1.f);
    ExpectAt(h->groupRightBtn, Vec2(-360, -640), "right group again");
}

TEST(HomeScreen, LevelLabelAndMarkersOnTheRealScript) {
    // The script's cycle: 3, 6, 9, 12, 15 are boss levels and 16 a super-boss level.
    struct Case {
        int level;
        const char* markers;  // G reached, Y ahead
        bool superBoss;
    };
    // Level 4 opens a group of three, so 4, 5 and 6 turn one, two and three markers green. Level
    // 13 opens a group of four that ends with the super boss at 16, where all four are green. The
    // extra marker is visible in that group alone, and the group moves from x 75 to 30 to make
    // room for it.
    const Case cases[] = {{4, "GYYY", false}, {5, "GGYY", false}, {6, "GGGY", false},
                          {13, "GYYY", true}, {14, "GGYY", true}, {15, "GGGY", true}, {16, "GGGG", true}};
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    auto* h = s.home;
    for (const Case& c : cases) {
        s.f.SetInt(SS::saveLevel, c.level);
        s.ui->ShowScreen(ScreenX::SHome);
        EXPECT_EQ(h->txtCurrentLevel->text, std::to_string(c.level));
        std::string got;
        // Builds one letter per marker. Any other sprite becomes '?', so a marker that was left
        // unset shows up in the failure text.
        for (auto* img : h->imgLevel) got += img->sprite == h->greenLvSprite ? 'G' : (img->sprite == h->grayLvSprite ? 'Y' : '?');
        EXPECT_EQ(got, c.markers) << "level " << c.level;
        EXPECT_EQ(h->lastImgLevel->activeSelf(), c.superBoss) << "level " << c.level;
        EXPECT_FLOAT_EQ(h->groupShowLevel->anchoredPosition.x, c.superBoss ? 30.f : 75.f) << "level " << c.level;
    }
}

TEST(HomeScreen, MarkerPatternsOutsideTheTableAndOddKindsChangeNothing) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    // Level 2: kinds 0,0,0,0 (not in the table); level 7: kind 9 (not a level kind).
    s.f.UseLevelScript(testing_support::GameFixture::ScriptWith(20, {{7, "1,,,,,,,,,,,,0,9"}}));
    auto* h = s.home;
    auto marker = engine::ui::SpriteLibrary::Find("Star");
    // A sprite that is neither the green nor the gray one, so any marker the screen touches can be
    // told from one it leaves alone.
    for (auto* img : h->imgLevel) img->sprite = marker;
    h->txtCurrentLevel->SetText("keep");
    s.f.SetInt(SS::saveLevel, 2);
    // A pattern missing from the table leaves the markers as they were and returns false, yet the
    // level number is still written.
    EXPECT_FALSE(h->ShowLevel(false));
    for (auto* img : h->imgLevel) EXPECT_EQ(img->sprite, marker);
    EXPECT_EQ(h->txtCurrentLevel->text, "2");
    h->txtCurrentLevel->SetText("keep");
    s.f.SetInt(SS::saveLevel, 7);
    h->ShowLevel(false);
    // Here the level's own kind is unknown, and then even the number is left as it was.
    EXPECT_EQ(h->txtCurrentLevel->text, "keep");
    EXPECT_EQ(SHome::LevelTypeName(9), "");
}

TEST(HomeScreen, LabelReadsZeroDuringTheTutorial) {
    ScreensFixture s;
    s.f.SetInt(SS::saveLevel, 5);  // first play, whatever the stored level
    s.f.ts().Step();
    EXPECT_EQ(s.home->txtCurrentLevel->text, "0");
}

TEST(HomeScreen, PlayTappedSlidesHomeOutShowsTheHudAndSendsLevelStart) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    s.f.ts().StepSeconds(1.f);
    // The tap starts the slide. The level starts when the slide is over, which is why home is
    // still active on the next line.
    s.Tap(s.home->btnPlay);
    EXPECT_TRUE(s.ui->sHome->node()->activeSelf()) << "home stays while it slides out";
    s.f.ts().StepSeconds(0.7f);
    EXPECT_FALSE(s.ui->sHome->node()->activeSelf());
    EXPECT_TRUE(s.ui->sIngame->node()->activeSelf());
    EXPECT_TRUE(s.ui->monsterView->node()->activeSelf());
    EXPECT_TRUE(s.f.gc().isPlaying);
    // The level group is one node that moves between the two screens. It now hangs under the HUD,
    // so it stays visible while home is hidden.
    EXPECT_EQ(s.home->groupShowLevel->node()->parent(), s.hud->node()) << "the HUD carries the level group";
    ExpectAt(s.home->btnPlay, Vec2(0, -385), "play button out");
    ExpectAt(s.home->groupLeftBtn, Vec2(-500, -640), "left group out");
    s.f.ts().StepSeconds(0.6f);
    ExpectAt(s.home->groupShowLevel, Vec2(75, -150), "level group back in on the HUD");
    ExpectAt(ScreensFixture::Rect(s.hud->btnBack), Vec2(75, -75), "back button");
    EXPECT_EQ(s.f.gc().gameMode, "Normal");
    EXPECT_EQ(s.f.gc().levelType, "Normal");
    EXPECT_EQ(s.f.gc().levelNumber, 1);
    // The pair behind the attempt counter: the level last played, and how many times in a row it
    // was started.
    EXPECT_EQ(s.f.GetInt(SS::savePreLevel), 1);
    EXPECT_EQ(s.f.GetInt(SS::saveLevelLoop), 1);
    std::string sent = ReadFile(s.f.runtime().dataDir / "analytics.jsonl");
    // The line is compared as text, so the order of the parameters and the numbers written without
    // quotes are fixed as well as the values.
    EXPECT_NE(sent.find(R"({"event":"level_start","parameters":{"game_mode":"Normal","level_type":"Normal","level_loop":1,"level_number":1}})"),
              std::string::npos)
        << sent;
}

TEST(HomeScreen, AttemptsCountOnTheSameLevelAndResetOnAnother) {
    ScreensFixture s;
    Returning(s, 3);
    s.f.ts().Step();
    // Pairs of level and expected attempt. Level 3 counts 1, 2; changing to 4 starts again at 1
    // and goes on to 2 and 3.
    std::vector<std::pair<int, int>> plays{{3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}};
    for (auto [level, loop] : plays) {
        s.f.SetInt(SS::saveLevel, level);
        s.ui->ShowScreen(ScreenX::SHome);
        s.home->BtnPlay();
        // If this second call counted, the first pair would already read 2 instead of 1.
        s.home->BtnPlay();  // a second tap while home slides away counts nothing
        EXPECT_EQ(s.f.GetInt(SS::saveLevelLoop), loop) << level;
        // Parameter 2 is the attempt count and parameter 1, read further down, the level type. The
        // event is static, so this reads the latest start.
        EXPECT_EQ(std::get<int>(LevelStart::analyticsEvent.parameters[2].second), loop);
    }
    EXPECT_EQ(s.f.gc().levelType, "Normal");
    s.f.SetInt(SS::saveLevel, 16);
    s.ui->ShowScreen(ScreenX::SHome);
    s.home->BtnPlay();
    EXPECT_EQ(s.f.gc().levelType, "SuperBoss");
    EXPECT_EQ(std::get<std::string>(LevelStart::analyticsEvent.parameters[1].second), "SuperBoss");
}

TEST(HomeScreen, FirstPlayOpensTheAimingHintAndStartsAtOnce) {
    ScreensFixture s;
    // The saved first-play flag is left as a new install has it, so home opens with its own hint.
    s.f.ts().Step();
    ASSERT_EQ(s.ui->currentPopup, Popup::PTutorial5);
    s.f.ts().StepSeconds(1.f);
    s.Tap(s.home->btnPlay);
    EXPECT_EQ(s.ui->currentPopup, Popup::None) << "play closes the home hint";
    // Long enough for home to slide out. The aiming hint comes up with the level and not on the
    // tap.
    s.f.ts().StepSeconds(0.7f);
    EXPECT_EQ(s.ui->currentPopup, Popup::PTutorial1);
    EXPECT_TRUE(s.ui->pTutorial1->node()->activeSelf());
    EXPECT_TRUE(s.f.gc().isPlaying);
    EXPECT_TRUE(s.ui->sIngame->node()->activeSelf());
}

TEST(HomeScreen, TheArenaButtonOpensTheLobbyAndNothingSaysComingSoon) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    s.f.ts().StepSeconds(1.f);
    // The layout may put this button in either column, so both are searched.
    engine::Node* b = s.home->groupRightBtn->node()->Find("btnArena");
    if (!b) b = s.home->groupLeftBtn->node()->Find("btnArena");
    ASSERT_NE(b, nullptr);
    s.Tap(b->GetComponent<engine::ui::Button>());
    EXPECT_FALSE(s.toast->isShowing());
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SArena);
    EXPECT_TRUE(s.ui->sArena->node()->activeSelf());
    EXPECT_FALSE(s.ui->sHome->node()->activeSelf());
}

TEST(HomeScreen, HighlightsShowWhatIsWaiting) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    EXPECT_TRUE(s.home->btnDailyFX->activeSelf()) << "a fresh install may claim today";
    EXPECT_FALSE(s.home->btnShopFX->activeSelf()) << "no shop yet: nothing waiting";
    EXPECT_FALSE(s.home->btnCollectionFX->activeSelf());
    // The test supplies its own answer about a waiting offer, so no shop state is needed.
    s.home->shopHasNewOffer = [] { return true; };
    // Both values are read when home is shown, so they are set before ShowScreen and checked after
    // it.
    s.f.SetInt(SS::saveDailyClaimed, 5);
    s.ui->ShowScreen(ScreenX::SHome);
    EXPECT_TRUE(s.home->btnShopFX->activeSelf());
    EXPECT_FALSE(s.home->btnDaily->activeSelf()) << "five claims hide the daily button";
}

// "+ALL", shown only with the debug tools, puts every species of the catalogue into a new
// slot of its own and into the collection.
TEST(HomeScreen, DebugButtonGrantsEveryMonsterInSlotsOfTheirOwn) {
    for (bool debug : {false, true}) {
        ScreensFixture s;
        Returning(s, 1);
        // Has to be set before the first frame, when home decides whether to show the button.
        s.ui->debugTools = debug;
        s.f.ts().Step();
        EXPECT_EQ(s.home->btnGetAllMonster->activeInHierarchy(), debug);
    }
    ScreensFixture s;
    Returning(s, 1);
    s.ui->debugTools = true;
    s.f.ts().StepSeconds(1.f);
    MonsterView* bar = s.ui->monsterView;
    const size_t before = bar->allBallButton.size();
    int emptyBefore = 0;
    // Counting starts at 1 because entry 0 is the slot reward and not a monster slot. An ID of 0
    // or less marks an empty slot.
    for (size_t i = 1; i < before; ++i) emptyBefore += bar->allBallButton[i]->slot->IDMonster <= 0;
    s.Tap(s.home->btnGetAllMonster->GetComponent<engine::ui::Button>());
    auto& catalogue = s.f.gc().allMonster;
    EXPECT_EQ(bar->allBallButton.size(), before + catalogue.size()) << "one new slot per species";
    // A multiset keeps duplicates, so a species that was added twice gives a count of 2 and fails
    // the check below.
    std::multiset<int> inBar;
    for (size_t i = 1; i < bar->allBallButton.size(); ++i) inBar.insert(bar->allBallButton[i]->slot->IDMonster);
    for (MonsterInfo* m : catalogue) EXPECT_EQ(inBar.count(m->ID), 1u) << m->ID;
    int emptyAfter = 0;
    for (size_t i = 1; i < bar->allBallButton.size(); ++i) emptyAfter += bar->allBallButton[i]->slot->IDMonster <= 0;
    EXPECT_EQ(emptyAfter, emptyBefore) << "the empty slots stay empty";
    auto caught = s.f.gc().LoadMonsterCollection();
    std::set<int> got(caught.begin(), caught.end());
    for (MonsterInfo* m : catalogue) EXPECT_TRUE(got.count(m->ID)) << m->ID;
    // Loads the bar again from the save. The same size afterwards shows that the new slots were
    // stored and not just displayed.
    s.f.gc().LoadMonsterView();
    EXPECT_EQ(bar->allBallButton.size(), before + catalogue.size()) << "the bar was saved with them";
}

TEST(Hud, BackReturnsHomeButWaitsForAThrowInFlight) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    s.home->BtnPlay();
    s.f.ts().StepSeconds(1.5f);
    ASSERT_TRUE(s.ui->sIngame->node()->activeSelf());
    engine::Node* ball = s.f.scene().CreateNode("BallInFlight");
    // A plain node is enough: the list of spawned balls being non-empty is what keeps the level
    // open.
    s.f.gc().listBallSpawned.push_back(ball);
    s.Tap(s.hud->btnBack);
    s.f.ts().StepSeconds(0.6f);
    EXPECT_TRUE(s.ui->sIngame->node()->activeSelf()) << "a throw in flight keeps the level going";
    ExpectAt(ScreensFixture::Rect(s.hud->btnBack), Vec2(75, -75), "back button did not move");
    // Once the list is empty the same tap works, which shows that the ball was the reason it was
    // refused.
    s.f.gc().listBallSpawned.clear();
    s.Tap(s.hud->btnBack);
    s.f.ts().StepSeconds(0.6f);
    EXPECT_TRUE(s.ui->sHome->node()->activeSelf());
    EXPECT_FALSE(s.f.gc().isPlaying);
    // The level group must move back under home, or it would stay with the hidden HUD.
    EXPECT_EQ(s.home->groupShowLevel->node()->parent(), s.home->node());
}

TEST(SettingsPopup, SlidesInAndItsSwitchesWriteThePreferences) {
    ScreensFixture s;
    Returning(s, 1);
    // Vibration starts at 0 so that at least one switch begins in the off state.
    s.f.SetInt(SS::saveVibration, 0);
    s.f.ts().Step();
    s.f.ts().StepSeconds(1.f);
    engine::Node* btn = s.home->groupLeftBtn->node()->Find("btnSettings");
    ASSERT_NE(btn, nullptr);
    s.Tap(btn->GetComponent<engine::ui::Button>());
    EXPECT_EQ(s.ui->currentPopup, Popup::PSettings);
    s.f.ts().StepSeconds(0.6f);
    ExpectAt(s.settings->imgBGSetting, Vec2(0, 0), "panel");
    struct Case {
        const std::string* key;
        engine::ui::Button* button;
    };
    for (const Case& c : {Case{&SS::saveMusic, s.settings->btnMusic}, Case{&SS::saveSound, s.settings->btnSound},
                          Case{&SS::saveVibration, s.settings->btnVibration}}) {
        auto* img = c.button->node()->GetComponent<engine::ui::Image>();
        // Two rounds turn the switch over and back again, so both directions are checked whatever
        // the stored value was.
        for (int round = 0; round < 2; ++round) {
            int before = s.f.GetInt(*c.key);
            EXPECT_EQ(img->sprite, before ? s.settings->spriteBtnOn : s.settings->spriteBtnOff) << *c.key;
            // One tap must change both the stored value and the button's sprite. They are compared
            // separately because one could change without the other.
            s.Tap(c.button);
            EXPECT_EQ(s.f.GetInt(*c.key), before ? 0 : 1) << *c.key;
            EXPECT_EQ(img->sprite, before ? s.settings->spriteBtnOff : s.settings->spriteBtnOn) << *c.key;
        }
    }
    s.Tap(s.settings->imgBGSetting->node()->Find("btnQuit")->GetComponent<engine::ui::Button>());
    EXPECT_EQ(s.ui->currentPopup, Popup::PSettings) << "closes when the panel has left";
    // The popup closes at the end of its slide, so the check has to wait for it.
    s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(s.ui->currentPopup, Popup::None);
    EXPECT_FALSE(s.settings->node()->activeSelf());
}

TEST(SettingsPopup, MusicOffStopsAndOnRestartsTheTune) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    auto* music = AudioManager::ins->sourceBackGround;
    ASSERT_TRUE(music->isPlaying());
    s.ui->ShowPopup(Popup::PSettings);
    s.settings->BtnMusic();
    EXPECT_FALSE(music->isPlaying());
    // The second call turns music on again, and it must start the home tune and not just unmute a
    // stopped source.
    s.settings->BtnMusic();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip->name, "BG1");
}

TEST(SettingsPopup, PrivacyPolicyOpensOnlyARealAddress) {
    std::vector<std::string> started;
    // Replaces the system launcher, so no browser opens during the test. The address is the last
    // argument, and returning true reports a successful start.
    engine::device::SetLauncherForTesting([&](const std::vector<std::string>& argv) {
        started.push_back(argv.back());
        return true;
    });
    // Blank addresses, spaces and control characters included, must be refused before the launcher
    // is reached, so the list stays empty.
    for (const char* blank : {"", "   ", "\t\n"}) EXPECT_FALSE(OpenPrivacyPolicy(blank)) << '"' << blank << '"';
    EXPECT_TRUE(started.empty());
    ScreensFixture s;
    s.f.ts().Step();
    s.settings->BtnPrivacyPolicy();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], s.settings->privacyPolicyUrl);
    // The launcher refers to the local list `started`, so it must not stay installed once this
    // test has ended.
    engine::device::SetLauncherForTesting(nullptr);
}

TEST(VersionLabel, ElevenTapsWithinTenSecondsOpenTheDebugPanel) {
    ScreensFixture s;
    s.f.ts().Step();
    s.ui->ShowPopup(Popup::PSettings);
    s.f.ts().Step();
    auto* v = s.version;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->txtVersion->text, "Version: " + engine::device::AppVersion());
    // Ten taps are one short of the limit. A tap takes little game time, so they all fall within
    // the ten seconds, and the eleventh opens the panel.
    for (int i = 0; i < 10; ++i) s.Tap(v->txtVersion);
    EXPECT_EQ(v->debugPanelShown, 0);
    s.Tap(v->txtVersion);
    EXPECT_EQ(v->debugPanelShown, 1);
    // Taps spread over more than ten seconds start counting again.
    for (int i = 0; i < 6; ++i) v->ShowDebug();
    s.f.ts().StepSeconds(10.5f);
    // These six come after the ten seconds have run out, so they count from 1 again and not from
    // 7. With the five that follow they make eleven, which opens the panel a second time.
    for (int i = 0; i < 6; ++i) v->ShowDebug();
    EXPECT_EQ(v->debugPanelShown, 1);
    for (int i = 0; i < 5; ++i) v->ShowDebug();
    EXPECT_EQ(v->debugPanelShown, 2);
}

TEST(AdGates, CallBackAtOnce) {
    ScreensFixture s;
    s.f.ts().Step();
    int calls = 0;
    // The count is read right after the call with no frame in between, so the callback must run
    // before ShowRewarded returns.
    ManagerAds::ins->ShowRewarded([&] { ++calls; }, "Unknown");
    EXPECT_EQ(calls, 1);
    ManagerAds::ins->ShowInterstitial([&] { ++calls; }, "BtnHome");
    EXPECT_EQ(calls, 2);
    ManagerAds::ins->ShowInterstitial(nullptr, "BtnHome");  // no callback: nothing to do
}

TEST(LayoutHelpers, ScreenRatioChoosesTheDimensionToMatch) {
    struct Case {
        float bw, bh, w, h;
        float match;
    };
    // The expected values fit one rule: divide the screen's width/height by the reference's, and
    // match the height when the result is 1 or more. For 1080 x 2400 that is 0.45 / 0.5625 = 0.8,
    // so width; for 1536 x 2048 it is 0.75 / 0.5625 = 1.33, so height.
    const Case cases[] = {
        {1280, 720, 720, 1280, 0.f},   // the reference pair on an upright phone: match width
        {1280, 720, 2560, 720, 1.f},   // a wide landscape screen: match height
        {720, 1280, 720, 1280, 1.f},   // an upright reference on its own shape
        {720, 1280, 1080, 2400, 0.f},  // a taller phone: the width limits
        {720, 1280, 1536, 2048, 1.f},  // a tablet: the height limits
    };
    // 720/1280 divided by 1280/720 is 0.5625 / 1.778 = 0.316.
    EXPECT_NEAR(ScreenRatio(1280, 720, 720, 1280), 0.316f, 0.001f);
    for (const Case& c : cases) {
        testing_support::TestScene ts;
        auto& screen = engine::Screen::Of(ts.scene());
        screen.width = int(c.w);
        screen.height = int(c.h);
        engine::Node* n = ts->CreateNode("Canvas");
        // Inactive while the components are added, so the helper first runs when the node is
        // switched on and its reference size is already set.
        n->SetActive(false);
        auto* scaler = n->AddComponent<engine::ui::CanvasScaler>();
        // Neither of the possible answers, so a helper that did nothing would fail in each case.
        scaler->matchWidthOrHeight = 0.5f;
        auto* fit = n->AddComponent<ScaleUI>();
        fit->baseWidth = c.bw;
        fit->baseHeight = c.bh;
        n->SetActive(true);
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    }
}

TEST(LayoutHelpers, CanvasScalerScalesChildrenOnlyWhenMatchChanges) {
    testing_support::TestScene ts;
    auto& screen = engine::Screen::Of(ts.scene());
    screen.width = 720;
    screen.height = 1280;
    engine::Node* n = ts->CreateNode("Root");
    engine::Node* child = ts->CreateNode("Child", n);
    n->SetActive(false);
    auto* cs = n->AddComponent<HelperDev::CanvasScaler>();
    n->SetActive(true);
    // The 720 x 1280 screen gives the same 0.316 as in the test above, and the root's own scale
    // takes that value at once.
    EXPECT_NEAR(cs->ratio, 0.316f, 0.001f);
    EXPECT_NEAR(n->localScale().x, cs->ratio, 1e-5f);
    ts.Step();
    EXPECT_FLOAT_EQ(child->localScale().x, 1.f) << "match 0 does nothing";
    cs->match = 0.1f;
    ts.Step();
    // The children get the ratio less `step` for each unit of match, held between 0 and 1.
    float expect = std::clamp(cs->ratio - cs->step * 0.1f, 0.f, 1.f);
    EXPECT_NEAR(child->localScale().x, expect, 1e-5f);
    // Sets a scale that the formula would not give. If the helper wrote on every frame, this 2
    // would be overwritten in the next step.
    child->SetLocalScale(engine::Vec3(2.f));
    ts.Step();
    EXPECT_FLOAT_EQ(child->localScale().x, 2.f) << "an unchanged match leaves the children alone";
}

// Every home button on the screen, apart from the others and big enough for a thumb, on
// several phone shapes.
TEST(HomeLayout, ButtonsFitAndDoNotOverlapOnPhoneShapes) {
    struct Size {
        int w, h;
    };
    // From 3:4 to 9:20, so both the width and the height get to be the limiting side. A new game
    // is built for each size, because the layout depends on the screen it starts with.
    for (Size sz : {Size{450, 800}, Size{720, 1280}, Size{1080, 2400}, Size{1200, 1600}}) {
        ScreensFixture s(sz.w, sz.h);
        Returning(s, 13);  // a super-boss level ahead: the widest level group
        s.f.ts().Step();
        s.f.ts().StepSeconds(1.f);
        std::vector<std::pair<std::string, engine::ui::Rect>> rects;
        // Looks through the whole scene and keeps the buttons that are visible, belong to a canvas
        // and have home among their parents. The HUD's and the popups' buttons are left out.
        for (auto* b : s.home->node()->scene()->FindObjectsOfType<engine::ui::Button>())
            if (b->node()->activeInHierarchy() && engine::ui::Canvas::RootOf(b->node()) &&
                b->node()->GetComponent<engine::ui::RectTransform>()) {
                bool underHome = false;
                for (engine::Node* p = b->node(); p; p = p->parent()) underHome |= p == s.home->node();
                if (underHome) rects.emplace_back(b->node()->name(), ScreensFixture::Rect(b)->ScreenRect());
            }
        rects.emplace_back("level group", ScreensFixture::Rect(s.home->groupShowLevel)->ScreenRect());
        // Without a minimum, a layout that lost its buttons would pass, since the loops below
        // would have nothing to compare.
        ASSERT_GE(rects.size(), 12u);
        // Measured against the shorter side: on 450 x 800 a button needs at least 20.25 pixels, on
        // 1080 x 2400 at least 48.6.
        float thumb = 0.045f * float(std::min(sz.w, sz.h));  // about 7 mm on a phone
        for (size_t i = 0; i < rects.size(); ++i) {
            auto& [name, r] = rects[i];
            // Half a pixel of slack on each side absorbs rounding in the scaled rectangles.
            EXPECT_GE(r.x, -0.5f) << name << " at " << sz.w << "x" << sz.h;
            EXPECT_GE(r.y, -0.5f) << name;
            EXPECT_LE(r.x + r.width, float(sz.w) + 0.5f) << name << " at " << sz.w << "x" << sz.h;
            EXPECT_LE(r.y + r.height, float(sz.h) + 0.5f) << name;
            EXPECT_GE(std::min(r.width, r.height), thumb) << name << " at " << sz.w << "x" << sz.h;
            // Starting at i + 1 compares each pair once and keeps a rectangle from being tested
            // against itself.
            for (size_t k = i + 1; k < rects.size(); ++k)
                EXPECT_FALSE(r.Overlaps(rects[k].second)) << name << " overlaps " << rects[k].first << " at " << sz.w << "x" << sz.h;
        }
    }
}

TEST(HomeScreen, DailyHighlightComparesOnlyTheDayOfTheMonth) {
    // `std::tm` counts years from 1900 and months from 0. Noon keeps the date away from midnight,
    // and -1 lets `mktime` find out whether daylight saving applies.
    auto local = [](int year, int month, int day) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&t));
    };
    struct Case {
        const char* name;
        std::chrono::system_clock::time_point claimed;
        bool due;
    };
    // Today is the 3rd in each case. A claim on the 2nd makes the reward due, but one on the 3rd
    // does not, even when it was made a month or a year earlier.
    const Case cases[] = {{"claimed today", local(2026, 3, 3), false},
                          {"claimed yesterday", local(2026, 3, 2), true},
                          {"same day, a month ago", local(2026, 2, 3), false},
                          {"same day, a year ago", local(2025, 3, 3), false}};
    ScreensFixture s;
    Returning(s, 1);
    // A fixed clock keeps the result independent of the day the tests run.
    s.f.gc().clock = [&] { return local(2026, 3, 3); };
    s.f.ts().Step();
    for (const Case& c : cases) {
        s.f.runtime().prefs->SetString(SS::saveTimeLastDailyClaim, game::EncodeDateTimeText(c.claimed));
        // Asks the rule directly first and then shows home again, because the highlight is
        // refreshed when the screen opens.
        EXPECT_EQ(s.home->CanClaimDailyReward(), c.due) << c.name;
        s.ui->ShowScreen(ScreenX::SHome);
        EXPECT_EQ(s.home->btnDailyFX->activeSelf(), c.due) << c.name;
    }
}

TEST(LayoutHelpers, ScaleUIFollowsAResizedWindow) {
    testing_support::TestScene ts;
    auto& screen = engine::Screen::Of(ts.scene());
    screen.width = 450;
    screen.height = 800;
    engine::Node* n = ts->CreateNode("Canvas");
    n->SetActive(false);
    auto* scaler = n->AddComponent<engine::ui::CanvasScaler>();
    auto* fit = n->AddComponent<ScaleUI>();
    fit->baseWidth = 720.f;
    fit->baseHeight = 1280.f;
    n->SetActive(true);
    // No call tells the helper about a new size. It has to notice the change by itself during a
    // frame.
    ts.Step();
    EXPECT_EQ(scaler->matchWidthOrHeight, 1.f);  // the reference shape: either works, height wins
    screen.width = 1080;
    // 1080 x 2400 is narrower than the reference, 0.45 against 0.5625, so the width has to fit.
    // 1600 x 1200 below is far wider, so the height decides again.
    screen.height = 2400;
    ts.Step();
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.f);
    screen.width = 1600;
    screen.height = 1200;
    ts.Step();
    EXPECT_EQ(scaler->matchWidthOrHeight, 1.f);
}

TEST(HomeLayout, HudBackButtonStaysClearOfTheLevelBadge) {
    for (int level : {1, 13}) {  // the level group at x 75, and at x 30 with a super boss ahead
        ScreensFixture s;
        Returning(s, level);
        s.f.ts().Step();
        s.home->BtnPlay();
        // Covers the slide out of home and the slide in of the HUD, so both rectangles are
        // measured at rest.
        s.f.ts().StepSeconds(1.5f);
        ASSERT_TRUE(s.ui->sIngame->node()->activeSelf());
        auto back = ScreensFixture::Rect(s.hud->btnBack)->ScreenRect();
        auto badge = ScreensFixture::Rect(s.home->groupShowLevel->node()->Find("Badge"))->ScreenRect();
        EXPECT_FALSE(back.Overlaps(badge)) << "level " << level;
    }
}

TEST(Popups, HintsLetTouchesThroughButSettingsBlockTheScreenBelow) {
    ScreensFixture s;
    Returning(s, 1);
    s.f.ts().Step();
    s.f.ts().StepSeconds(1.f);
    auto& events = engine::ui::EventSystem::Of(s.f.scene());
    // Climbs from the hit node to the top of the tree. A null hit gives false, so touching nothing
    // at all also counts as let through.
    auto under = [](engine::Node* n, engine::Node* root) {
        for (; n; n = n->parent())
            if (n == root) return true;
        return false;
    };
    const std::pair<Popup, UIController*> hints[] = {{Popup::PTutorial1, s.ui->pTutorial1}, {Popup::PTutorial2, s.ui->pTutorial2},
                                                     {Popup::PTutorial3, s.ui->pTutorial3}, {Popup::PTutorial4, s.ui->pTutorial4},
                                                     {Popup::PTutorial5, s.ui->pTutorial5}};
    for (auto [id, hint] : hints) {
        s.ui->ShowPopup(id);
        engine::Node* bubble = hint->node()->Find("Bubble");
        ASSERT_NE(bubble, nullptr);
        // Aims at the middle of the visible bubble, the place where a hint would be most likely to
        // catch a touch.
        engine::Node* hit = events.Raycast(ScreensFixture::Rect(bubble)->ScreenRect().center());
        EXPECT_FALSE(under(hit, hint->node())) << hint->node()->name() << " swallowed a touch";
    }
    s.ui->ShowPopup(Popup::PSettings);
    s.f.ts().StepSeconds(0.6f);
    engine::Node* shop = s.home->groupLeftBtn->node()->Find("btnShop");
    s.Tap(shop->GetComponent<engine::ui::Button>());
    EXPECT_FALSE(s.toast->isShowing()) << "the settings popup covers the home buttons";
}

TEST(LayoutHelpers, LayerSorterOrdersByHeightAtItsRate) {
    // Steps of 0.02 s, which the refresh checks below count on.
    testing_support::TestScene ts(7, 0.02f);
    engine::Node* canvasNode = ts->CreateNode("Canvas");
    auto* canvas = canvasNode->AddComponent<engine::ui::Canvas>();
    engine::Node* n = ts->CreateNode("Sprite");
    n->SetPosition(engine::Vec3(0.f, 3.7f, 0.f));
    auto* sorter = n->AddComponent<LayerSorter>();
    sorter->isCanvas = true;
    sorter->canvas = canvas;
    ts.Step();
    // The order is 2 less the height, cut to a whole number: 2 - 3.7 = -1.7 becomes -1.
    EXPECT_EQ(sorter->sortingOrder, -1) << "2 - 3.7 truncates toward zero";
    EXPECT_EQ(canvas->sortingOrder, -1);
    n->SetPosition(engine::Vec3(0.f, -4.2f, 0.f));
    ts.Step(2);  // 0.06 s since the last refresh
    // The node has already moved, but the refresh interval has not passed, so the old order
    // stands.
    EXPECT_EQ(sorter->sortingOrder, -1);
    ts.Step(2);
    // 2 + 4.2 = 6.2 becomes 6, so a lower object gets a higher order.
    EXPECT_EQ(sorter->sortingOrder, 6) << "lower objects draw later";

    engine::Node* once = ts->CreateNode("Once");
    once->SetPosition(engine::Vec3(0.f, 1.f, 0.f));
    auto* fixed = once->AddComponent<LayerSorter>();
    fixed->_runOnlyOnce = true;
    ts.Step();
    EXPECT_EQ(fixed->sortingOrder, 1);
    // A second refresh would give 2 + 10 = 12. The order staying at 1 shows that the first frame
    // was the last to set it.
    once->SetPosition(engine::Vec3(0.f, -10.f, 0.f));
    ts.Step(5);
    EXPECT_EQ(fixed->sortingOrder, 1);
}

TEST(HomeLayout, LevelNumbersUpToThreeDigitsStayInsideTheBadge) {
    // One, two and three digits, with wide figures among them. A new game is built per level
    // because the label is written as home opens.
    for (int level : {7, 88, 123, 466}) {
        ScreensFixture s;
        Returning(s, level);
        s.f.ts().StepSeconds(1.f);
        engine::ui::Text* t = s.home->txtCurrentLevel;
        ASSERT_EQ(t->text, std::to_string(level));
        auto* rt = ScreensFixture::Rect(t);
        // Every glyph of the number lies on the badge's face, inside its rim.
        float face = ScreensFixture::Rect(s.home->groupShowLevel->node()->Find("Badge"))->rect().width * 0.5f * 0.9f;
        float reach = 0.f;
        // Takes all four corners of each glyph box, as the badge is round and a corner reaches
        // farther from the centre than an edge does. The largest distance is what has to fit
        // inside the face.
        for (auto& g : t->Layout(rt->rect(), 1.f).glyphs)
            for (Vec2 c : {g.min, g.max, Vec2(g.min.x, g.max.y), Vec2(g.max.x, g.min.y)})
                reach = std::max(reach, glm::length(c + rt->anchoredPosition));
        EXPECT_LE(reach, face) << "level " << level << " spills past the badge";
    }
}

// A caption hangs below its button, over the top of the next one: it must draw after that
// button, or the next button hides its descenders.
TEST(HomeLayout, CaptionsDrawOverTheButtonBelowThem) {
    ScreensFixture s;
    Returning(s, 5);
    s.f.ts().StepSeconds(1.f);
    // The node's place among its siblings, or the number of siblings when it isn't found. Later
    // siblings are drawn on top.
    auto index = [](engine::Node* n) {
        auto& sib = n->parent()->children();
        for (size_t i = 0; i < sib.size(); ++i)
            if (sib[i].get() == n) return i;
        return sib.size();
    };
    int pairs = 0;
    for (auto* column : {s.home->groupLeftBtn, s.home->groupRightBtn})
        for (auto& b : column->node()->children()) {
            engine::Node* caption = b->Find("Caption");
            if (!caption) continue;
            auto* t = caption->GetComponent<engine::ui::Text>();
            // The caption's extent with descenders: its line box below its centre.
            auto r = ScreensFixture::Rect(caption)->ScreenRect();
            for (auto& other : column->node()->children()) {
                // The caption's own button and nodes that aren't buttons can't hide it, so they
                // are passed over.
                if (other == b || !other->GetComponent<engine::ui::Button>()) continue;
                if (!r.Overlaps(ScreensFixture::Rect(other.get())->ScreenRect())) continue;
                ++pairs;
                // The caption is drawn along with its button, so that button has to come after the
                // one it hangs over.
                EXPECT_GT(index(b.get()), index(other.get())) << "\"" << t->text << "\" is drawn under " << other->name();
            }
        }
    // Makes sure the check above really ran: if captions no longer reached their neighbours, the
    // loops would pass without comparing anything.
    EXPECT_GE(pairs, 4) << "captions reach the buttons below them";
}

// A caption wider than its button ("Collection") stays off the window's edge by at least the
// button's own margin, on either column.
TEST(HomeLayout, CaptionsKeepTheButtonsMarginFromTheEdge) {
    ScreensFixture s;
    Returning(s, 5);
    s.f.ts().StepSeconds(1.f);
    int wide = 0;
    for (auto* column : {s.home->groupLeftBtn, s.home->groupRightBtn}) {
        bool left = column == s.home->groupLeftBtn;
        for (auto& b : column->node()->children()) {
            engine::Node* caption = b->Find("Caption");
            if (!caption) continue;
            auto* t = caption->GetComponent<engine::ui::Text>();
            auto button = ScreensFixture::Rect(b.get())->ScreenRect();
            auto box = ScreensFixture::Rect(caption)->ScreenRect();
            float scale = button.width / 112.f;
            // Half the text's width in screen pixels. A button 140 pixels wide gives a scale of
            // 1.25, so a text of width 100 reaches 62.5 pixels to either side of its middle.
            float half = t->PreferredSize().x * 0.5f * scale;
            float mid = box.x + box.width * 0.5f;
            if (half > button.width * 0.5f) ++wide;
            // The outer edge alone is checked: the left one for the left column, the right one for
            // the other. Towards the middle of the screen a caption may reach past its button.
            if (left) EXPECT_GE(mid - half, button.x - 0.5f) << "\"" << t->text << "\" reaches past its button's edge";
            else EXPECT_LE(mid + half, button.x + button.width + 0.5f) << "\"" << t->text << "\" reaches past its button's edge";
        }
    }
    EXPECT_GE(wide, 1) << "some caption is wider than its button";
}

// A tutorial hint belongs to its screen: it goes when another screen comes, and home's own
// hint comes back with home while the first play still waits.
TEST(Popups, TutorialHintsGoWithTheirScreenAndHomesComesBack) {
    ScreensFixture s;
    s.f.ts().StepSeconds(1.f);
    ASSERT_EQ(s.ui->currentPopup, Popup::PTutorial5);
    s.home->BtnShop();
    s.f.ts().Step();
    EXPECT_EQ(s.ui->currentScreen, ScreenX::SShop);
    EXPECT_EQ(s.ui->currentPopup, Popup::None) << "the play hint over the shop";
    // The first-play flag is still set and nothing has been caught, so coming home must open the
    // hint again without a new start of the game.
    s.ui->ShowScreen(ScreenX::SHome);
    EXPECT_EQ(s.ui->currentPopup, Popup::PTutorial5);
    s.ui->ShowScreen(ScreenX::SIngame);
    // This hint belongs to a running level, so it is opened over the HUD and must be gone once the
    // win screen replaces it.
    s.ui->ShowPopup(Popup::PTutorial3);
    s.ui->ShowScreen(ScreenX::SWin);
    EXPECT_EQ(s.ui->currentPopup, Popup::None) << "a level's hint over the level-clear screen";
}

// The catalogue's longest name in a bar slot: every glyph stays inside the slot's card, clear
// of its outline, at a size still read at a glance.
TEST(HomeLayout, TheLongestMonsterNameStaysInsideItsBarSlot) {
    ScreensFixture s;
    Returning(s, 5);
    s.f.ts().StepSeconds(1.f);
    MonsterInfo* longest = nullptr;
    // Length is counted in characters, not in drawn width. On a tie the first name found is kept.
    for (MonsterInfo* m : s.f.gc().allMonster)
        if (!longest || m->monsterName.size() > longest->monsterName.size()) longest = m;
    ASSERT_NE(longest, nullptr);
    MonsterView* bar = s.ui->monsterView;
    bar->RewardMonster(longest);
    // A rewarded monster gets a new slot at the end of the bar. The next line confirms that this
    // slot carries the name.
    BtnChoseMonster* slot = bar->allBallButton.back();
    ASSERT_EQ(slot->text(), longest->monsterName);
    auto* label = ScreensFixture::Rect(slot->thisText);
    const float card = ScreensFixture::Rect(slot)->rect().width;
    const float outline = 4.f, clear = 4.f;
    float left = 0.f, right = 0.f;
    engine::ui::TextLayout l = slot->thisText->Layout(label->rect(), 1.f);
    // Finds the outermost glyph edges, measured from the slot's centre once the label's own offset
    // is added.
    for (auto& g : l.glyphs) {
        left = std::min(left, g.min.x + label->anchoredPosition.x);
        right = std::max(right, g.max.x + label->anchoredPosition.x);
    }
    // Half the card less 8 units for outline and gap: on a card 100 wide the name must stay
    // between -42 and 42.
    EXPECT_GE(left, -card * 0.5f + outline + clear) << longest->monsterName << " touches the slot's left edge";
    EXPECT_LE(right, card * 0.5f - outline - clear) << longest->monsterName << " touches the slot's right edge";
    // The name could be made to fit by shrinking it without limit, so a least height of 14 is
    // required as well.
    EXPECT_GE(l.size.y, 14.f) << "shrunk past reading";
}
