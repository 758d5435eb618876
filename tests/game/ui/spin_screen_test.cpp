// The spin wheel on the real main scene: the machine from the home button, spins on a ticket
// or for free, the prize, and the way back to the main line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/render/components.h"
#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/ui/s_spin.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;

namespace {

// Starts the main scene at level 5 with a chosen number of tickets. Open must run before anything
// that reads the machine, because its base is null while the home screen is showing.
struct Spin {
    ScreensFixture s;
    SSpin* spin = nullptr;

    explicit Spin(int tickets) {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, 5);
        s.f.SetInt(SS::saveTicket, tickets);
        spin = dynamic_cast<SSpin*>(s.ui->sSpin);
        s.f.ts().StepSeconds(1.f);
    }
    void Open() {
        engine::Node* b = s.home->groupRightBtn->node()->Find("btnSpin");
        ASSERT_NE(b, nullptr);
        s.Tap(b->GetComponent<engine::ui::Button>());
        s.f.ts().StepSeconds(1.2f);
    }
    engine::ui::Button* Button(engine::ui::RectTransform* rt) { return rt->node()->GetComponent<engine::ui::Button>(); }
    // The bowl is the first child of the base's second child, so reordering the machine's children
    // breaks this lookup. The result is in world space, like the ball positions it is compared
    // with.
    engine::Vec3 BowlCentre() {
        auto* bowl = s.f.gc().spinMachine.base->GetChild(1)->GetChild(0)->GetComponent<engine::MeshRenderer>();
        return bowl->worldBounds().center;
    }
};

}  // namespace

TEST(SpinWheel, DrawsMapOntoThePrizeTable) {
    using P = SSpin::Prize;
    // Both ends of each band are checked. Out of the 100 draws from 0 to 99, the bands take 15,
    // 20, 40, 20 and 5, in table order.
    const std::pair<int, P> cases[] = {{0, P::CommonMonster}, {14, P::CommonMonster}, {15, P::Slot},      {34, P::Slot},
                                       {35, P::Ticket},       {74, P::Ticket},        {75, P::Evolution}, {94, P::Evolution},
                                       {95, P::RareMonster},  {99, P::RareMonster}};
    for (auto [d, prize] : cases) EXPECT_EQ(SSpin::PrizeOf(d), prize) << d;
}

TEST(SpinWheel, AFreeSpinPaysAPrizeAndBackReturnsToTheMainLine) {
    Spin w(0);
    ASSERT_NE(w.spin, nullptr);
    w.Open();
    GameController& gc = w.s.f.gc();
    EXPECT_EQ(w.s.ui->currentScreen, ScreenX::SSpin);
    EXPECT_TRUE(gc.isSpin);
    ASSERT_NE(w.s.f.gc().spinMachine.base, nullptr);
    EXPECT_EQ(w.s.f.gc().spinMachine.balls.size(), 30u);
    EXPECT_EQ(gc.currentMap, nullptr) << "the map is taken away";
    EXPECT_FALSE(gc.sea->activeSelf());
    EXPECT_EQ(w.spin->txtTicket->text, "0");

    // The tumbling balls stay in the bowl.
    w.s.f.ts().StepSeconds(4.f);
    engine::Vec3 c = w.BowlCentre();
    // Each ball's distance from the bowl's centre must stay below 1.2 units. The same centre is
    // used again after the spin.
    for (engine::Node* b : w.s.f.gc().spinMachine.balls) EXPECT_LT(glm::length(b->position() - c), 1.2f);

    // No ticket: the spin button does nothing.
    w.s.Tap(w.Button(w.spin->btnSpin));
    EXPECT_FALSE(w.spin->spinning);
    // The free spin runs, pays and leaves the panel open.
    w.s.Tap(w.Button(w.spin->btnSpinAds));
    EXPECT_TRUE(w.spin->spinning);
    // Waits for the prize panel rather than a fixed time, with 20 as the limit. A spin that never
    // pays stops the test here, before the text is read.
    ASSERT_TRUE(w.s.f.ts().StepUntil([&] { return w.spin->rewardPanel->activeSelf(); }, 20.f));
    const std::string text = w.spin->rewardText->text;
    // The draw is not forced in this test, so any of the five prize texts is accepted.
    EXPECT_TRUE(text == "+1 Monster Lv1" || text == "+1 Monster Slot" || text == "+1 Spin Ticket" || text == "Evolve Monster" ||
                text == "+1 Monster VIP")
        << text;
    for (engine::Node* b : w.s.f.gc().spinMachine.balls) EXPECT_LT(glm::length(b->position() - c), 1.2f) << "after the hard pushes too";

    // Back does nothing while the prize is shown.
    w.s.Tap(w.Button(w.spin->btnBack));
    EXPECT_EQ(w.s.ui->currentScreen, ScreenX::SSpin);
    // Closing the prize is what frees the Back button: the same tap that did nothing above now
    // leaves the screen.
    w.s.Tap(w.spin->rewardPanel->Find("btnClose")->GetComponent<engine::ui::Button>());
    EXPECT_FALSE(w.spin->spinning);
    w.s.Tap(w.Button(w.spin->btnBack));
    w.s.f.ts().Step();
    EXPECT_EQ(w.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_FALSE(gc.isSpin);
    // Leaving removes the machine and its balls, so BowlCentre cannot be used from here on.
    EXPECT_EQ(w.s.f.gc().spinMachine.base, nullptr);
    EXPECT_TRUE(w.s.f.gc().spinMachine.balls.empty());
    EXPECT_NE(gc.currentMap, nullptr) << "the level is loaded again";
    EXPECT_TRUE(gc.sea->activeSelf());
}

TEST(SpinWheel, ATicketSpinCostsOneTicket) {
    Spin w(2);
    w.Open();
    w.s.Tap(w.Button(w.spin->btnSpin));
    EXPECT_TRUE(w.spin->spinning);
    EXPECT_EQ(w.s.f.GetInt(SS::saveTicket), 1);
    EXPECT_EQ(w.spin->txtTicket->text, "1");
    // One ticket is still left at this point, so the second tap is refused because a spin is
    // running and not for lack of tickets. That is why the test starts with two.
    w.s.Tap(w.Button(w.spin->btnSpin));
    EXPECT_EQ(w.s.f.GetInt(SS::saveTicket), 1) << "one spin at a time";
}

TEST(SpinWheel, TheEvolutionPrizeEvolvesTheFirstMonsterThatCan) {
    Spin w(0);
    MonsterView* bar = w.s.ui->monsterView;
    // Has to come before RewardMonster, while the bar is still empty. The reward is called
    // directly, without opening the wheel.
    EXPECT_FALSE(w.spin->RewardEvolveMonster()) << "an empty bar has nothing to evolve";
    MonsterInfo* one = w.s.f.gc().FindMonster(1);
    ASSERT_NE(one, nullptr);
    // The test needs a monster with a next form; without one the evolve call below would have
    // nothing to work on.
    ASSERT_GT(one->IDMonsterEvolve, 0);
    bar->RewardMonster(one);
    EXPECT_TRUE(w.spin->RewardEvolveMonster());
    EXPECT_EQ(w.spin->rewardText->text, "Evolve Monster");
    int evolved = 0;
    // Counts the slots that now hold the evolved id, leaving out index 0. Exactly one match shows
    // that the monster was changed and not copied.
    for (size_t i = 1; i < bar->allBallButton.size(); ++i) evolved += bar->allBallButton[i]->slot->IDMonster == one->IDMonsterEvolve;
    EXPECT_EQ(evolved, 1);
}

TEST(SpinWheel, ATicketPrizeShowsTheNewTicketCountUnderIt) {
    Spin w(2);
    w.Open();
    w.s.Tap(w.Button(w.spin->btnSpin));
    EXPECT_EQ(w.spin->txtTicket->text, "1");
    // The prize is read from this saved value when the spin pays, so overwriting it during the
    // spin decides the outcome. The draw 50 falls in the ticket band, 35 to 74, and -1 stands for
    // no monster.
    w.s.f.gc().prefs->SetString(SS::saveSpinPrize, "50,-1");  // this spin's draw: a ticket
    ASSERT_TRUE(w.s.f.ts().StepUntil([&] { return w.spin->rewardPanel->activeSelf(); }, 20.f));
    EXPECT_EQ(w.spin->rewardText->text, "+1 Spin Ticket");
    // Two tickets, minus one for the spin, plus one as the prize, makes 2 again.
    EXPECT_EQ(w.s.f.GetInt(SS::saveTicket), 2);
    EXPECT_EQ(w.spin->txtTicket->text, "2") << "the count under the prize is the new one";
}

// A spin paid for and then quit before its ball bursts pays its prize on the next start; the
// prize was fixed when the ticket was taken.
TEST(SpinWheel, APrizePaidForIsGivenOnTheNextStartAfterAQuit) {
    namespace fs = std::filesystem;
    // Each draw lies inside its band: 20 is a slot (15 to 34), 50 a ticket (35 to 74) and 3 a
    // common monster (0 to 14).
    const std::pair<const char*, int> draws[] = {{"slot", 20}, {"ticket", 50}, {"monster", 3}};
    for (auto [what, d] : draws) {
        fs::path dir = fs::path(testing::TempDir()) / (std::string("spin-quit-") + what);
        // Each kind has its own save folder, emptied first so that saves from an earlier run
        // cannot change the counts.
        fs::remove_all(dir);
        // Declared outside the inner block because the checks after the restart still need them
        // once the first game is gone.
        size_t slots = 0;
        int monster = -1;
        {
            testing_support::GameFixture g(5, dir);
            g.SetInt(SS::checkFirstTimePlay, 0);
            g.SetInt(SS::saveLevel, 5);
            g.SetInt(SS::saveTicket, 3);
            g.ts().StepSeconds(1.f);
            auto* spin = dynamic_cast<SSpin*>(UIManager::ins->sSpin);
            UIManager::ins->home()->BtnSpin();
            g.ts().StepSeconds(1.2f);
            spin->BtnSpin();
            auto owed = SSpin::OwedPrize();
            ASSERT_TRUE(owed.has_value()) << what << ": the prize is fixed when the ticket is taken";
            // Force the kind under test, keeping the drawn monster when there is one.
            monster = d == 3 ? std::max(owed->monster, 0) : -1;
            // Saved as the draw, a comma and the monster index, so the slot case writes "20,-1".
            g.gc().prefs->SetString(SS::saveSpinPrize, std::to_string(d) + "," + std::to_string(monster));
            slots = UIManager::ins->monsterView->allBallButton.size();
            g.ts().StepSeconds(4.f);  // still shaking: nothing paid yet
            EXPECT_FALSE(spin->rewardPanel->activeSelf());
            EXPECT_EQ(g.GetInt(SS::saveTicket), 2);
        }  // the game is closed mid-spin
        // Opens on the same folder, so it starts from what the first game saved. That game must
        // already be destroyed, which the block above ensures.
        testing_support::GameFixture again(6, dir);
        again.ts().Step(3);
        // Fetched anew, since pointers taken from the first game are no longer valid.
        MonsterView* bar = UIManager::ins->monsterView;
        EXPECT_FALSE(SSpin::OwedPrize().has_value()) << what << ": paid once";
        if (d == 20) { EXPECT_EQ(bar->allBallButton.size(), slots + 1) << what; }
        // The spin took the count from 3 to 2, and the prize brings it back to 3.
        if (d == 50) { EXPECT_EQ(again.GetInt(SS::saveTicket), 3) << what; }
        if (d == 3) {
            int id = again.gc().allMonster[size_t(monster)]->ID;
            int n = 0;
            for (size_t i = 1; i < bar->allBallButton.size(); ++i) n += bar->allBallButton[i]->slot->IDMonster == id;
            EXPECT_EQ(n, 1) << what;
            // A monster prize must be recorded in the collection as well as placed in the bar.
            auto caught = again.gc().LoadMonsterCollection();
            EXPECT_NE(std::find(caught.begin(), caught.end(), id), caught.end()) << what;
        }
        // A few more steps check that the debt stays cleared after it has been paid.
        again.ts().Step(3);
        EXPECT_FALSE(SSpin::OwedPrize().has_value());
    }
}
