// The monster exchange on the real main scene: due after enough results with a monster in the
// bar, opened by the win screen's next, and answered with taps.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/foundation/map_controller.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/player/player_controller.h"
#include "game/ui/s_exchange.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using SS = game::StaticString;
using testing_support::GameFixture;
using testing_support::PlayerBot;

namespace {

// Plays the monster exchange from being due to the trade, the refusal and the return home.
// Exchange holds one running game; Give puts a monster in the bar and returns its button,
// WinAndNext shows the win screen and taps next, and WaitButtons lets the answer buttons arrive
// before a test taps them. The pairing on show is read from the game controller's exchangeOffer,
// the outcome from the bar, the collection and the saved values. Two tests skip the win and load
// the exchange map themselves, then show the screen.
struct Exchange {
    // Must stay the first member: members are initialised in this order, and the bot and the UI
    // pointer below need a game that is already running.
    GameFixture g{5};
    PlayerBot bot{g};
    UIManager* ui = UIManager::ins;
    SExchange* ex = nullptr;
    MonsterView* bar = nullptr;

    Exchange() {
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 5);
        g.ts().StepSeconds(1.f);
        ex = dynamic_cast<SExchange*>(ui->sExchange);
        bar = ui->monsterView;
    }
    BtnChoseMonster* Give(int id) {
        bar->RewardMonster(g.gc().FindMonster(id));
        // Starts after the first entry and returns the first match, so with two monsters of the
        // same id it can return the older one. Null means that the monster is not in the bar.
        for (size_t i = 1; i < bar->allBallButton.size(); ++i)
            if (bar->allBallButton[i]->slot->IDMonster == id) return bar->allBallButton[i];
        return nullptr;
    }
    // A won level, then next: the exchange opens when due.
    bool WinAndNext() {
        ui->ShowScreen(ScreenX::SWin);
        auto* win = dynamic_cast<SWin*>(ui->sWin);
        // The next button does not take taps at once, so tapping without this wait could do
        // nothing.
        if (!bot.StepUntil([&] { return win->btnNext->interactable; }, 6.f)) return false;
        bot.Tap(win->btnNext->node());
        // True for either screen: it only says that next led somewhere. Callers still have to
        // check that the exchange was opened and not home.
        return bot.StepUntil([&] { return ui->currentScreen == ScreenX::SExchange || ui->currentScreen == ScreenX::SHome; }, 3.f);
    }
    // Long enough for the answer buttons to come to rest; the trade test checks the place of the
    // No button right after it.
    void WaitButtons() { bot.StepSeconds(2.8f); }
};

}  // namespace

TEST(MonsterExchange, IsDueOnlyWithPointsAndAMonsterInTheBar) {
    Exchange x;
    ASSERT_NE(x.ex, nullptr);
    // Nine points are enough, as the check after Give shows, so here the empty bar alone is what
    // holds the exchange back.
    x.g.SetInt(SS::saveExchangePoint, 9);
    EXPECT_FALSE(SExchange::IsDue()) << "an empty bar is never sent to the exchange";
    x.Give(12);
    EXPECT_TRUE(SExchange::IsDue());
    // Now the monster is there and the points are short, which tests the other condition by
    // itself.
    x.g.SetInt(SS::saveExchangePoint, 5);
    EXPECT_FALSE(SExchange::IsDue());
}

TEST(MonsterExchange, NextOpensItAndATradePutsTheOfferOnTheSameButton) {
    Exchange x;
    BtnChoseMonster* slot = x.Give(12);
    ASSERT_NE(slot, nullptr);
    // Five points alone are not due, as the test above shows, so the win on the way has to add
    // what is missing.
    x.g.SetInt(SS::saveExchangePoint, 5);
    ASSERT_TRUE(x.WinAndNext());
    ASSERT_EQ(x.ui->currentScreen, ScreenX::SExchange);
    GameController& gc = x.g.gc();
    EXPECT_TRUE(gc.isExchangeMap);
    EXPECT_EQ(x.g.GetInt(SS::saveExchangePoint), 0) << "showing the screen resets the points";
    ASSERT_NE(x.g.gc().exchangeOffer.yours, nullptr);
    ASSERT_NE(x.g.gc().exchangeOffer.offered, nullptr);
    EXPECT_EQ(x.g.gc().exchangeOffer.yours->ID, 12);
    int offered = x.g.gc().exchangeOffer.offered->ID;
    // An evolved species has the id of its base plus 100, so 113 counts as 13. For monster 12 the
    // offer must then have a base from 11 to 14.
    int base = offered > 100 ? offered - 100 : offered;
    EXPECT_TRUE(base >= 11 && base <= 14) << offered;
    // The offer points at the very slot object of the button, and this is what lets the trade land
    // on the same button.
    EXPECT_EQ(x.g.gc().exchangeOffer.slot, slot->slot);

    x.WaitButtons();
    EXPECT_NEAR(x.ex->btnNo->anchoredPosition.y, 200.f, 0.5f);
    // Each monster has its caption under it: which one is the player's, which one is offered.
    {
        engine::Camera* cam = engine::Camera::Main(x.g.scene());
        ASSERT_NE(cam, nullptr);
        auto& screen = engine::Screen::Of(x.g.scene());
        // Projects the monster's position to screen pixels, so it can be compared with the
        // caption's rectangle. Screen y grows upwards here, so a caption below its monster has the
        // smaller y.
        auto feet = [&](MonsterInfo* m) {
            engine::Vec3 p = cam->WorldToScreenPoint(m->node()->position(), engine::Vec2(float(screen.width), float(screen.height)));
            return engine::Vec2(p.x, p.y);
        };
        const std::pair<engine::ui::RectTransform*, std::string> labels[] = {{x.ex->labelYours, "Yours"}, {x.ex->labelOffered, "Offered"}};
        MonsterInfo* own[] = {x.g.gc().exchangeOffer.yours, x.g.gc().exchangeOffer.offered};
        for (int i = 0; i < 2; ++i) {
            auto [label, text] = labels[i];
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->node()->activeInHierarchy()) << text;
            EXPECT_EQ(label->node()->GetComponentInChildren<engine::ui::Text>()->text, text);
            engine::Node* name = label->node()->Find("Name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->GetComponent<engine::ui::Text>()->text, own[i]->monsterName) << "the caption names its monster";
            engine::ui::Rect r = label->ScreenRect();
            // The index 1 - i picks the other monster of the pair: for 0 it gives 1, and for 1 it
            // gives 0.
            engine::Vec2 mine = feet(own[i]), other = feet(own[1 - i]);
            // Compares the distances to both monsters instead of fixed positions, so the layout
            // may change as long as each caption stays nearer to its own.
            EXPECT_LT(std::abs(r.center().x - mine.x), std::abs(r.center().x - other.x)) << text << " stands under the wrong monster";
            EXPECT_LT(r.max().y, mine.y + 1.f) << text << " is below its monster";
            // Together with the line above, this keeps the caption's top between 80 pixels below
            // the monster's position and 1 above it: for a y of 300, between 220 and 301.
            EXPECT_GT(r.max().y, mine.y - 80.f) << text << " is close under its monster";
        }
    }
    x.bot.Tap(x.ex->btnExchange->node());
    ASSERT_TRUE(x.bot.StepUntil([&] { return x.ui->currentScreen == ScreenX::SHome; }, 5.f));
    EXPECT_FALSE(gc.isExchangeMap);
    // The offered id was copied before the tap, so this does not rely on what exchangeOffer holds
    // after the trade.
    EXPECT_EQ(slot->slot->IDMonster, offered);
    auto collection = gc.LoadMonsterCollection();
    EXPECT_NE(std::find(collection.begin(), collection.end(), offered), collection.end());
    // The level was saved as 5 and only one win was shown, so any further step would come from the
    // exchange.
    EXPECT_EQ(x.g.GetInt(SS::saveLevel), 6) << "the main line moved on by the win, not by the exchange";
    ASSERT_NE(gc.currentMap, nullptr);
    // Compares the templates the maps were made from, since two different nodes could still be
    // copies of the same map.
    EXPECT_NE(gc.currentMap->node()->sourceTemplate(), gc.exchangeMaps->node()->sourceTemplate()) << "the level's own map again";
}

TEST(MonsterExchange, ChangeDrawsAgainAndNoLeavesTheBarAsItWas) {
    Exchange x;
    BtnChoseMonster* slot = x.Give(30);
    x.g.SetInt(SS::saveExchangePoint, 5);
    ASSERT_TRUE(x.WinAndNext());
    ASSERT_EQ(x.ui->currentScreen, ScreenX::SExchange);
    x.WaitButtons();
    // The monsters on show never attack: the player can think it over.
    x.bot.StepSeconds(6.f);
    EXPECT_FALSE(x.g.gc().isLosing);
    EXPECT_EQ(x.ui->currentScreen, ScreenX::SExchange);
    // Kept only to compare addresses. It must not be read through after the change, when the old
    // pair has been replaced.
    MonsterInfo* firstOffer = x.g.gc().exchangeOffer.offered;
    x.bot.Tap(x.ex->btnChange->node());
    x.bot.StepSeconds(0.3f);
    ASSERT_NE(x.g.gc().exchangeOffer.offered, nullptr);
    EXPECT_NE(x.g.gc().exchangeOffer.offered, firstOffer) << "a new pairing";
    // Two monsters and not four: the first pair has to leave the enemy list when the new one is
    // drawn.
    EXPECT_EQ(x.g.gc().listEnemyMonster.size(), 2u);
    for (auto [label, m] : {std::pair{x.ex->labelYours, x.g.gc().exchangeOffer.yours}, std::pair{x.ex->labelOffered, x.g.gc().exchangeOffer.offered}})
        EXPECT_EQ(label->node()->Find("Name")->GetComponent<engine::ui::Text>()->text, m->monsterName) << "the names follow the new pairing";

    x.bot.Tap(x.ex->btnNo->node());
    ASSERT_TRUE(x.bot.StepUntil([&] { return x.ui->currentScreen == ScreenX::SHome; }, 5.f));
    EXPECT_EQ(slot->slot->IDMonster, 30);
    EXPECT_FALSE(x.g.gc().isExchangeMap);
    engine::Vec3 ahead = x.g.gc().player->node()->forward();
    EXPECT_NEAR(ahead.z, 1.f, 1e-3f) << "the avatar faces down the next map again";
}

// A trade tapped and then quit during the monster's jump is completed on the next start: the
// points were spent when the screen opened, so the offer could not come back.
TEST(MonsterExchange, ATradeTappedBeforeAQuitIsCompletedOnTheNextStart) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "exchange-quit-mid-trade";
    // Saves left by an earlier run would change the bar and the slot index, so the test starts
    // from an empty directory.
    fs::remove_all(dir);
    // Plain values are carried across the restart, because pointers into the first game are dead
    // once its block ends.
    int offered = -1;
    size_t index = 0;
    {
        // Both games get the same directory, and that is how the second one finds what the first
        // one saved. The block's end destroys the first game in the middle of the trade.
        GameFixture g(5, dir);
        PlayerBot bot(g);
        g.SetInt(SS::checkFirstTimePlay, 0);
        g.SetInt(SS::saveLevel, 5);
        g.ts().StepSeconds(1.f);
        MonsterView* bar = UIManager::ins->monsterView;
        bar->RewardMonster(g.gc().FindMonster(12));
        // With two monsters in the bar either may be chosen for the trade, so the slot is looked
        // up from the offer below.
        bar->RewardMonster(g.gc().FindMonster(30));
        // The map is loaded before the screen is shown, without going through a win.
        g.gc().LoadExchangeMap();
        UIManager::ins->ShowScreen(ScreenX::SExchange);
        bot.StepSeconds(2.8f);
        auto* ex = dynamic_cast<SExchange*>(UIManager::ins->sExchange);
        ASSERT_NE(g.gc().exchangeOffer.offered, nullptr);
        offered = g.gc().exchangeOffer.offered->ID;
        BtnChoseMonster* slot = bar->EntryOf(g.gc().exchangeOffer.slot);
        // If the button were not found, this would be the size of the bar, and the bounds check
        // after the restart would catch it in a bar of the same size.
        index = size_t(std::find(bar->allBallButton.begin(), bar->allBallButton.end(), slot) - bar->allBallButton.begin());
        bot.Tap(ex->btnExchange->node());
        // Must end after the tap has been handled but before the monster lands. The next two
        // checks fail if the jump becomes shorter than this.
        bot.StepSeconds(0.6f);  // mid-jump
        ASSERT_EQ(UIManager::ins->currentScreen, ScreenX::SExchange);
        EXPECT_NE(slot->slot->IDMonster, offered) << "not landed yet";
    }  // the game is closed during the jump
    GameFixture again(6, dir);
    // Nothing is tapped in the second game: the first frames after the start have to complete the
    // trade by themselves.
    again.ts().Step(3);
    MonsterView* bar = UIManager::ins->monsterView;
    ASSERT_LT(index, bar->allBallButton.size());
    EXPECT_EQ(bar->allBallButton[index]->slot->IDMonster, offered) << "the traded slot holds the offer";
    auto collection = again.gc().LoadMonsterCollection();
    EXPECT_NE(std::find(collection.begin(), collection.end(), offered), collection.end());
    EXPECT_TRUE(again.gc().prefs->GetString(SS::saveTradePending).empty()) << "completed once";
}

// Whatever the last level's aim and the window's shape, the exchange is framed the same: the
// camera stands and looks the same way, and both monsters are in view.
TEST(ExchangeScreen, IsFramedTheSameAfterAnyAimAndOnAnyWindow) {
    struct Case { const char* name; float yaw, pitch; int w, h; };
    const Case cases[] = {{"straight, portrait", 0.f, 0.f, 450, 800},
                          {"aimed left and up, portrait", -70.f, 50.f, 450, 800},
                          {"aimed right and down, landscape", 120.f, -40.f, 1280, 720},
                          {"after a resize to a narrow window", 30.f, 80.f, 360, 800}};
    // The first case sets the reference position and direction, and the later cases are compared
    // with it.
    bool first = true;
    engine::Vec3 pos0(0.f), fwd0(0.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new game, so no aim or window size carries over from the one before;
        // only the two reference vectors survive.
        Exchange e;
        ASSERT_NE(e.Give(12), nullptr);
        auto& screen = engine::Screen::Of(e.g.scene());
        // The window size is set before the map is loaded, so the framing already has the new
        // shape to work with.
        screen.width = c.w;
        screen.height = c.h;
        PlayerController* pc = e.g.gc().player;
        pc->node()->SetEulerAngles(engine::Vec3(0.f, c.yaw, 0.f));
        pc->verticalRotation = c.pitch;
        // The body carries the yaw and the camera the pitch, with its sign turned: a pitch of 50
        // becomes -50 here. verticalRotation is set to match, so the controller and the camera
        // agree on the aim.
        pc->transMainCam->SetLocalEulerAngles(engine::Vec3(-c.pitch, 0.f, 0.f));
        e.g.gc().LoadExchangeMap();
        e.ui->ShowScreen(ScreenX::SExchange);
        e.g.ts().StepSeconds(0.5f);
        engine::Node* cam = pc->fpsCam->node();
        if (first) {
            pos0 = cam->position();
            fwd0 = cam->forward();
            first = false;
        }
        EXPECT_NEAR(glm::distance(cam->position(), pos0), 0.f, 1e-3f);
        // For unit vectors the dot product is the cosine of the angle between them, so this allows
        // less than one degree of difference.
        EXPECT_GT(glm::dot(cam->forward(), fwd0), 0.9999f);
        for (MonsterInfo* m : {e.g.gc().exchangeOffer.yours, e.g.gc().exchangeOffer.offered}) {
            ASSERT_NE(m, nullptr);
            engine::Vec3 p = pc->fpsCam->WorldToScreenPoint(m->node()->position(), engine::Vec2(float(c.w), float(c.h)));
            // A point behind the camera can still project to coordinates inside the window, so the
            // depth is checked before x and y.
            EXPECT_GT(p.z, 0.f);
            // Leaves a margin of one twentieth at each edge: in a window 1280 wide, x must lie
            // between 64 and 1216.
            EXPECT_GT(p.x, 0.05f * c.w);
            EXPECT_LT(p.x, 0.95f * c.w);
            EXPECT_GT(p.y, 0.05f * c.h);
            EXPECT_LT(p.y, 0.95f * c.h);
        }
    }
}
