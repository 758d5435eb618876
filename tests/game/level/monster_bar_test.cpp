// The monster bar driven by taps on its real buttons: layout, choosing, recall, dead slots,
// freeing, locks, the slot reward and the bar file.
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "game/scene/content_error.h"
#include "tests/game/level/level_fixture.h"

using namespace level_test;
using engine::Vec3;

namespace {

// Builds a small level world, taps the monster bar's buttons and checks the results: the chosen
// slot in the game controller, the hand's animator triggers, the slots' look and the saved values.
// Entry 0 of a bar's button list is the slot reward, so monster slots count from 1. A test usually
// fills slots, sets gc->isPlaying to pick level or home behaviour, and calls Show to refresh the
// bar before tapping. A test that builds another bar must assign it to ui->monsterView before the
// controller saves or loads, because the controller reaches the bar through that pointer.
const engine::Color kWhite(1, 1, 1, 1), kRed(1, 0, 0, 1);

class MonsterBar : public LevelWorld {
protected:
    void SetUp() override {
        // The base set-up comes first, as it creates the world that ClearMap then works on.
        LevelWorld::SetUp();
        ClearMap();
    }
    // This is the place within the strip's content, so scrolling the strip doesn't change it.
    float X(BtnChoseMonster* b) const { return b->Rect()->anchoredPosition.x; }
    // Scrolls the strip so that entry `b` sits mid-screen, and lets the occlusion catch up.
    void ScrollTo(BtnChoseMonster* b) {
        // 360 is the middle of the screen in bar units. An entry at 480 shifts the content by
        // -120; one at 75 would need +285, which is cut to 0 so the strip doesn't leave its left
        // edge.
        bar->contentListPlayerMonster->anchoredPosition.x = std::min(0.f, -(X(b) - 360.f));
        ts.Step();
    }
};

}  // namespace

TEST_F(MonsterBar, LaysOutMonstersThenEmptyThenRewardThenLocked) {
    struct Case {
        int level;
        std::vector<int> unlock, ids;
        std::vector<float> x;  // per entry, reward first
        float width;
    };
    // Places run from 75 in steps of 135, and the width is 135 per entry plus 15. In the first
    // case the monster takes 75, the empty slot 210, the reward 345 and the slot locked until
    // level 30 takes 480, so four entries make 555.
    const Case cases[] = {
        {10, {0, 0, 30}, {12, -1, -1}, {345, 75, 210, 480}, 555},
        {5, {0, 0, 0, 20}, {-1, 2, -1, -1}, {480, 210, 75, 345, 615}, 690},
        {1, {5, 5}, {-1, -1}, {75, 210, 345}, 420},
        {3, {0, 0, 0}, {1, 2, 12}, {480, 75, 210, 345}, 555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // The level decides which slots are locked, so it's stored before the bar is built and
        // sorted.
        store->SetInt(game::StaticString::saveLevel, c.level);
        MonsterView* v = BuildBar(c.unlock);
        ui->monsterView = v;
        // The case's ids leave out the reward, hence the shift by one.
        for (size_t i = 0; i < c.ids.size(); ++i) v->allBallButton[i + 1]->slot->IDMonster = c.ids[i];
        v->SortBtn();
        v->UpdateBtnGroupSize();
        ASSERT_EQ(v->allBallButton.size(), c.x.size());
        for (size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_FLOAT_EQ(v->allBallButton[i]->Rect()->anchoredPosition.x, c.x[i]) << "entry " << i;
            EXPECT_FLOAT_EQ(v->allBallButton[i]->Rect()->anchoredPosition.y, 0.f);
        }
        EXPECT_FLOAT_EQ(v->contentListPlayerMonster->sizeDelta.x, c.width);
        EXPECT_EQ(v->tempAllBallButton.size(), c.x.size());
        EXPECT_EQ(v->allBtnWatchVideo.size(), 1u);
    }
}

TEST_F(MonsterBar, TappingASlotChoosesItAndTheHandTakesItsBall) {
    gc->isPlaying = true;
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1)->slot);  // showing the bar takes up entry 1
    // Showing the bar chose entry 1 and may have set this trigger. Clearing it means the check
    // after the tap can only see the tap's own effect.
    player->animator->ResetTrigger("GetBall");

    Tap(Slot(2)->node());
    EXPECT_EQ(gc->chosenMonster, 2);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(2)->slot);
    EXPECT_TRUE(TriggerSet("GetBall"));
    EXPECT_TRUE(Slot(2)->imgBorder->node()->activeSelf());
    EXPECT_FALSE(Slot(1)->imgBorder->node()->activeSelf());

    // An empty slot gives the empty capture ball.
    player->animator->ResetTrigger("GetBall");
    Tap(Slot(3)->node());
    EXPECT_EQ(gc->chosenMonster, -1);
    EXPECT_TRUE(TriggerSet("GetBall"));
}

// Here isPlaying keeps its initial value. The choice is still recorded at home, but the hand isn't
// told to take a ball.
TEST_F(MonsterBar, OutsideALevelAChoiceFiresNoBall) {
    Fill(1, 1);
    bar->Show(true);
    player->animator->ResetTrigger("GetBall");
    Tap(Slot(1)->node());
    EXPECT_EQ(gc->chosenMonster, 1);
    EXPECT_FALSE(TriggerSet("GetBall"));
}

TEST_F(MonsterBar, TappingTheSlotOfAMonsterOnTheMapRecallsItUnlessNearlyDead) {
    struct Case {
        float healthOfMax;
        bool recalled;
    };
    // The limit for a recall lies between a fifth and a quarter of full health: 0.25 still comes
    // back, 0.2 doesn't.
    for (Case c : {Case{0.5f, true}, Case{0.25f, true}, Case{0.2f, false}, Case{0.05f, false}}) {
        SCOPED_TRACE(c.healthOfMax);
        gc->isPlaying = true;
        Fill(1, 1);
        Fill(2, 2);
        bar->Show(true);
        PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
        ts.Step();
        // Slot 2 is chosen first, so the final choice shows whether the tap on slot 1 was accepted
        // or refused.
        Tap(Slot(2)->node());
        pm->info->health = c.healthOfMax * pm->info->maxHealth;
        player->animator->ResetTrigger("GetBall");

        Tap(Slot(1)->node());
        ts.StepSeconds(0.2f);
        bool inList = std::find(gc->listPlayerMonster.begin(), gc->listPlayerMonster.end(), pm) != gc->listPlayerMonster.end();
        EXPECT_EQ(inList, !c.recalled);
        EXPECT_EQ(Slot(1)->slot->isSpawnedObj, !c.recalled);
        EXPECT_EQ(gc->currentBtnChoseMonster, c.recalled ? Slot(1)->slot : Slot(2)->slot);
        EXPECT_EQ(TriggerSet("GetBall"), c.recalled);
        // A refused recall must not mark the slot dead; the monster is still on the map.
        EXPECT_FALSE(Slot(1)->IsDead());
        if (c.recalled) {
            EXPECT_FALSE(pm->node()->activeSelf());
            EXPECT_EQ(Slot(1)->slot->monsterSpawned, nullptr);
            EXPECT_EQ(ButtonColor(Slot(1)), kWhite);
            EXPECT_EQ(Slot(1)->text(), "Sprout");
        }
        // The cases share one world, so the map is cleared and given time to settle before the
        // next one fills the slots again.
        gc->ResetMonsterBallBoss(true);
        ts.StepSeconds(0.2f);
    }
}

TEST_F(MonsterBar, ADeadSlotCannotBeChosenUntilTheBarIsShownAgain) {
    gc->isPlaying = true;
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    PlayerMonster* pm = Mine(1, Vec3(0, 0, 0), Slot(1));
    Tap(Slot(2)->node());
    // A wild monster's killing hit.
    bar->team->MarkDead(Slot(1)->slot);
    pm->OnDespawn(true);
    ts.StepSeconds(0.2f);
    EXPECT_TRUE(Slot(1)->IsDead());
    EXPECT_EQ(Slot(1)->text(), "X");
    EXPECT_EQ(ButtonColor(Slot(1)), kRed);

    player->animator->ResetTrigger("GetBall");
    Tap(Slot(1)->node());
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(2)->slot);
    EXPECT_EQ(gc->chosenMonster, 2);
    EXPECT_FALSE(TriggerSet("GetBall"));
    // A dead slot refuses the game's own call as well as a tap, unlike the blocks for a flying
    // ball or a full hand, which stop only taps.
    Slot(1)->ChooseMonster(false);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(2)->slot);

    // The next showing of the bar restores the slot.
    bar->Show(true);
    EXPECT_FALSE(Slot(1)->IsDead());
    EXPECT_EQ(Slot(1)->text(), "Sprout");
    EXPECT_EQ(ButtonColor(Slot(1)), kWhite);
}

TEST_F(MonsterBar, TapsAreIgnoredWhileABallFliesOrTheChosenMonsterIsInHand) {
    gc->isPlaying = true;
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    Tap(Slot(1)->node());

    engine::Node* ball = ts->CreateNode("Ball");
    // Any node in this list counts as a ball in flight, so a bare one is enough to block the tap.
    gc->listBallSpawned.push_back(ball);
    Tap(Slot(2)->node());
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1)->slot);
    // The list is emptied so that only the hand's state can block the next tap.
    gc->listBallSpawned.clear();

    player->animator->Play("HoldMons");
    player->animator->ResetTrigger("GetBall");
    Tap(Slot(1)->node());
    EXPECT_FALSE(TriggerSet("GetBall"));
    // The game's own call still goes through.
    Slot(1)->ChooseMonster(false);
    EXPECT_TRUE(TriggerSet("GetBall"));
}

TEST_F(MonsterBar, ATapDuringACatchCancelsIt) {
    gc->isPlaying = true;
    Fill(1, 1);
    bar->Show(true);
    Tap(Slot(2)->node());
    engine::Node* beam = ts->CreateNode("Beam");
    // A catch in progress is recognised by its effects, so one plain node in the list stands for a
    // running catch.
    player->allCatchFX.push_back(beam);
    Tap(Slot(1)->node());
    EXPECT_TRUE(TriggerSet("CatchCancel"));
    EXPECT_TRUE(TriggerSet("Catching"));
    // The tap is used up by the cancel: the choice stays on slot 2, and a second tap would be
    // needed to change it.
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(2)->slot);
}

// The hurt-monster hint of the tutorial waits for the player's own tap: a slot the game picks
// itself (a new slot from the slot button) does not close it.
TEST_F(MonsterBar, OnlyThePlayersTapClosesTheHurtMonsterHint) {
    gc->isPlaying = true;
    Fill(1, 1);
    bar->Show(true);
    ui->currentPopup = Popup::PTutorial4;
    Slot(2)->ChooseMonster(false);
    EXPECT_EQ(ui->currentPopup, Popup::PTutorial4);
    Tap(Slot(1)->node());
    EXPECT_EQ(ui->currentPopup, Popup::None);
    EXPECT_EQ(gc->currentBtnChoseMonster, Slot(1)->slot);
}

TEST_F(MonsterBar, ASlotUnlockedAtThisLevelCelebratesOnceAtHome) {
    store->SetInt(game::StaticString::saveLevel, 4);
    // At level 4 the slots needing 0, 4 and 9 are unlocked earlier, unlocked just now and still
    // locked. Only the middle one may celebrate.
    bar = BuildBar({0, 4, 9});
    ui->monsterView = bar;
    bar->Show(true);
    // The flag is still set right after Show and drops once the effect has had its time, which 2.6
    // seconds covers.
    EXPECT_TRUE(Slot(2)->canPlayFX);
    ts.StepSeconds(2.6f);
    EXPECT_FALSE(Slot(2)->canPlayFX);
    EXPECT_TRUE(Slot(1)->canPlayFX);  // unlocked earlier
    EXPECT_TRUE(Slot(3)->canPlayFX);  // still locked
}

TEST_F(MonsterBar, SmallButtonsShowOutsideALevelByWhatTheSlotHolds) {
    Fill(1, 1);   // evolves
    Fill(2, 2);   // final form
    bar->Show(true);
    // The free button needs a monster in the slot; the evolve button also needs that monster to
    // have a further form.
    EXPECT_TRUE(Slot(1)->btnFreeMonster->node()->activeSelf());
    EXPECT_TRUE(Slot(1)->btnEvolve->node()->activeSelf());
    EXPECT_TRUE(Slot(2)->btnFreeMonster->node()->activeSelf());
    EXPECT_FALSE(Slot(2)->btnEvolve->node()->activeSelf());
    EXPECT_FALSE(Slot(3)->btnFreeMonster->node()->activeSelf());
    EXPECT_FALSE(Slot(3)->btnEvolve->node()->activeSelf());

    gc->isPlaying = true;
    bar->Show(true);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(Slot(i)->btnFreeMonster->node()->activeSelf());
        EXPECT_FALSE(Slot(i)->btnEvolve->node()->activeSelf());
    }
}

TEST_F(MonsterBar, FreeingASlotEmptiesItAndSavesTheBar) {
    Fill(1, 1);
    Fill(2, 2);
    bar->Show(true);
    Tap(Slot(1)->btnFreeMonster->node());
    EXPECT_EQ(Slot(1)->slot->IDMonster, -1);
    EXPECT_EQ(Slot(1)->text(), "Empty");
    EXPECT_EQ(Slot(1)->imgAvatar->sprite, Slot(1)->defaultAvatar);
    EXPECT_FALSE(Slot(1)->btnFreeMonster->node()->activeSelf());

    // Nothing here saves by hand, so a second bar that loads the freed state proves that freeing
    // wrote the file. Slot 2 holding 2 shows that the load really took place, since -1 alone could
    // be an untouched empty slot.
    MonsterView* fresh = BuildBar({0, 0, 0, 0});
    ui->monsterView = fresh;
    gc->LoadMonsterView();
    EXPECT_EQ(fresh->allBallButton[1]->slot->IDMonster, -1);
    EXPECT_EQ(fresh->allBallButton[2]->slot->IDMonster, 2);
}

TEST_F(MonsterBar, LockedSlotShowsItsLevelAndTakesNoTap) {
    store->SetInt(game::StaticString::saveLevel, 10);
    bar = BuildBar({0, 0, 30});
    ui->monsterView = bar;
    gc->isPlaying = true;
    bar->Show(true);
    BtnChoseMonster* locked = Slot(3);
    EXPECT_TRUE(locked->btnUnlockAtLv->node()->activeSelf());
    EXPECT_EQ(locked->btnUnlockAtLv->node()->GetComponentInChildren<engine::ui::Text>()->text, "Level 30");
    EXPECT_EQ(locked->ButtonImage()->sprite, locked->lockSprite);
    EXPECT_FALSE(locked->thisBtn->interactable);
    EXPECT_FALSE(Slot(2)->btnUnlockAtLv->node()->activeSelf());
    EXPECT_EQ(Slot(2)->ButtonImage()->sprite, Slot(2)->normalSprite);

    TeamSlot* before = gc->currentBtnChoseMonster;
    // The locked slot is brought on screen first, so that the tap fails because of the lock and
    // not because it missed the button.
    ScrollTo(locked);
    Tap(locked->node());
    EXPECT_EQ(gc->currentBtnChoseMonster, before);
}

TEST_F(MonsterBar, SlotRewardAddsAtMostSixSlots) {
    bar->Show(true);
    size_t start = bar->allBallButton.size();
    BtnChoseMonster* reward = bar->slotReward();
    for (int press = 1; press <= 7; ++press) {
        SCOPED_TRACE(press);
        ScrollTo(reward);
        Tap(reward->node());
        ts.StepSeconds(0.8f);
        // Six presses add a slot each. The sixth also switches the button off, so the seventh tap
        // changes neither the bar nor the saved count.
        size_t added = std::min(press, 6);
        EXPECT_EQ(bar->allBallButton.size(), start + added);
        EXPECT_EQ(store->GetInt(game::StaticString::saveWatchVideoMonsterBox), int(added));
        EXPECT_EQ(reward->thisBtn->interactable, press < 6);
    }
    // Calling the handler directly goes past the disabled button, so the limit has to hold inside
    // the handler too.
    bar->BtnWatchAds();  // even a direct press adds nothing more
    EXPECT_EQ(bar->allBallButton.size(), start + 6);
    // The new slots are empty, full size, and the last one is chosen.
    BtnChoseMonster* last = bar->allBallButton.back();
    EXPECT_EQ(last->slot->IDMonster, -1);
    EXPECT_EQ(last->text(), "Empty");
    EXPECT_FLOAT_EQ(last->node()->localScale().x, 1.f);
    // Each added slot becomes the chosen one, so after six the choice rests on the newest.
    EXPECT_EQ(gc->currentBtnChoseMonster, last->slot);
    EXPECT_FLOAT_EQ(bar->contentListPlayerMonster->sizeDelta.x, float(start + 6) * 135.f + 15.f);
    // Showing the bar again keeps the button off.
    bar->Show(true);
    // The button must stay off after a refresh; otherwise showing the bar again would hand out
    // more slots.
    EXPECT_FALSE(reward->thisBtn->interactable);
}

TEST_F(MonsterBar, AnAddedSlotTakesTheRewardPlaceAndPushesLockedSlotsRight) {
    store->SetInt(game::StaticString::saveLevel, 1);
    bar = BuildBar({0, 20});
    ui->monsterView = bar;
    bar->Show(true);  // empty 75, reward 210, locked 345
    BtnChoseMonster* reward = bar->slotReward();
    BtnChoseMonster* locked = Slot(2);
    ASSERT_FLOAT_EQ(X(reward), 210.f);
    bar->AddEmptyButton();
    // New slots go to the end of the button list whatever their place on screen, so list order and
    // screen order differ until the bar is sorted.
    BtnChoseMonster* added = bar->allBallButton.back();
    // The slot starts at size zero on the reward's old place, 210. While it grows, the reward
    // moves to 345 and the locked slot to 480, one step of 135 each.
    EXPECT_FLOAT_EQ(added->node()->localScale().x, 0.f);
    EXPECT_FLOAT_EQ(X(added), 210.f);
    ts.StepSeconds(0.8f);
    EXPECT_FLOAT_EQ(X(reward), 345.f);
    EXPECT_FLOAT_EQ(X(locked), 480.f);
    EXPECT_FLOAT_EQ(added->node()->localScale().x, 1.f);

    bar->AddEmptyButtonNotScroll();  // no tween: at once, and the locked slot makes room
    EXPECT_FLOAT_EQ(X(bar->allBallButton.back()), 345.f);
    EXPECT_FLOAT_EQ(X(reward), 480.f);
    EXPECT_FLOAT_EQ(X(locked), 615.f) << "the reward button must not sit on the locked slot";
    EXPECT_FLOAT_EQ(bar->allBallButton.back()->node()->localScale().x, 1.f);

    bar->RewardMonster(gc->FindMonster(12));  // a daily or spin prize: the same place-taking
    EXPECT_FLOAT_EQ(X(bar->allBallButton.back()), 480.f);
    EXPECT_FLOAT_EQ(X(reward), 615.f);
    EXPECT_FLOAT_EQ(X(locked), 750.f);
}

TEST_F(MonsterBar, ABarFileOfEightEntriesGrowsABarOfFive) {
    // Seven slots and the reward make eight entries. The last three need levels 3, 5 and 9, which
    // the smaller bar below knows nothing about.
    MonsterView* big = BuildBar({0, 0, 0, 0, 3, 5, 9});
    ASSERT_EQ(big->allBallButton.size(), 8u);
    // The first number only fills the reward's place, so that the indexes match the button list;
    // the loops start at 1.
    const int ids[] = {0, 1, -1, 2, 12, -1, 101, -1};
    for (size_t i = 1; i < 8; ++i) big->allBallButton[i]->slot->IDMonster = ids[i];
    ui->monsterView = big;
    gc->SaveMonsterView();

    MonsterView* small = BuildBar({0, 0, 0, 0});
    ASSERT_EQ(small->allBallButton.size(), 5u);
    ui->monsterView = small;
    gc->LoadMonsterView();
    ASSERT_EQ(small->allBallButton.size(), 8u);
    for (size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(small->allBallButton[i]->slot->IDMonster, ids[i]) << i;
        // The unlock levels must come from the file as well, because the three entries added while
        // loading have no level of their own in the small bar.
        EXPECT_EQ(small->allBallButton[i]->slot->unlockAtLevel, big->allBallButton[i]->slot->unlockAtLevel) << i;
    }
    small->Show(true);
    EXPECT_FLOAT_EQ(small->contentListPlayerMonster->sizeDelta.x, 8 * 135.f + 15.f);
}

TEST_F(MonsterBar, RewardMonsterAddsAFilledSlotAndRecordsTheSpecies) {
    bar->Show(true);
    size_t n = bar->allBallButton.size();
    bar->RewardMonster(gc->FindMonster(12));
    ASSERT_EQ(bar->allBallButton.size(), n + 1);
    BtnChoseMonster* b = bar->allBallButton.back();
    EXPECT_EQ(b->slot->IDMonster, 12);
    EXPECT_EQ(b->text(), "Ember");
    BtnChoseMonster* empty = nullptr;
    // This picks out some other empty slot, whose caption size is the reference for the rewarded
    // slot now and again after it is freed.
    for (BtnChoseMonster* s : bar->allBallButton)
        if (s->slot->IDMonster <= 0 && s->text() == "Empty") empty = s;
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(b->thisText->fontSize, empty->thisText->fontSize) << "a caught name in the bar's one caption size";
    auto collection = gc->LoadMonsterCollection();
    EXPECT_NE(std::find(collection.begin(), collection.end(), 12), collection.end());
    bar->Show(true);
    // The reward was added behind the empty slots; showing the bar sorts it to the front. It gets
    // the first place because no other slot here holds a monster.
    EXPECT_FLOAT_EQ(X(b), 75.f);  // monsters lead the bar
    // Freed, the slot's "Empty" looks like every other one.
    b->BtnFreeMonster();
    EXPECT_EQ(b->text(), "Empty");
    EXPECT_FLOAT_EQ(b->thisText->fontSize, empty->thisText->fontSize);
}

TEST_F(MonsterBar, AFullBarGrowsNoMoreAndARewardedMonsterTakesAnEmptySlot) {
    bar->Show(true);
    const size_t n = bar->allBallButton.size();
    // The limit counts the reward entry too, so this leaves room for exactly one more slot. Of the
    // additions below only the first succeeds.
    bar->team->maxSlots = int(n) + 1;
    bar->AddEmptyButtonNotScroll();
    bar->AddEmptyButtonNotScroll();
    bar->AddEmptyButton();
    // The count is set to 0 so that the six-slot limit can't be what stops the press, and so that
    // a count made without a slot would show.
    store->SetInt(game::StaticString::saveWatchVideoMonsterBox, 0);
    bar->BtnWatchAds();
    ASSERT_EQ(bar->allBallButton.size(), n + 1);
    EXPECT_TRUE(bar->IsFull());
    EXPECT_EQ(store->GetInt(game::StaticString::saveWatchVideoMonsterBox), 0) << "no slot, no count";

    bar->RewardMonster(gc->FindMonster(12));
    ASSERT_EQ(bar->allBallButton.size(), n + 1);
    int held = 0;
    for (size_t i = 1; i < bar->allBallButton.size(); ++i) held += bar->allBallButton[i]->slot->IDMonster == 12;
    EXPECT_EQ(held, 1) << "the first empty slot took it";
    // Filling every unlocked slot leaves the next reward neither an empty slot nor room to grow.
    // The monster then gets no slot but must still enter the collection.
    for (size_t i = 1; i < bar->allBallButton.size(); ++i)
        if (bar->allBallButton[i]->IsUnlocked()) bar->allBallButton[i]->slot->IDMonster = 1;
    bar->RewardMonster(gc->FindMonster(2));
    EXPECT_EQ(bar->allBallButton.size(), n + 1);
    auto collection = gc->LoadMonsterCollection();
    EXPECT_NE(std::find(collection.begin(), collection.end(), 2), collection.end()) << "still collected";

    // A bar file of the most slots the bar holds restores whole, and no more than that.
    gc->SaveMonsterView();
    MonsterView* other = BuildBar({0});
    // The limit is set before loading. The saved bar has more entries than this, so the load must
    // stop at three, the reward included.
    other->team->maxSlots = 3;
    ui->monsterView = other;
    gc->LoadMonsterView();
    EXPECT_EQ(other->allBallButton.size(), 3u);
}

TEST(MonsterBarFile, MissingOrBadFieldsNameTheField) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test runs at the same time from overwriting each
    // other's file.
    fs::path dir = fs::path(testing::TempDir()) / ("velmora-barfile-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each case spoils the shipped file in one place, so the error can only be about that field.
    nlohmann::json good = content::LoadJson(engine::ContentDir() / "monster_bar.json");
    struct Case {
        std::string field;
        std::function<void(nlohmann::json&)> spoil;
    };
    const Case cases[] = {
        {"slots", [](nlohmann::json& j) { j.erase("slots"); }},
        {"slots", [](nlohmann::json& j) { j["slots"] = nlohmann::json::array(); }},
        {"slots[1].unlockAtLevel", [](nlohmann::json& j) { j["slots"][1].erase("unlockAtLevel"); }},
        {"slots[0].unlockAtLevel", [](nlohmann::json& j) { j["slots"][0]["unlockAtLevel"] = -2; }},
        {"colors.border", [](nlohmann::json& j) { j["colors"].erase("border"); }},
        {"barHeight", [](nlohmann::json& j) { j["barHeight"] = "tall"; }},
    };
    for (const Case& c : cases) {
        // Working on a copy keeps one case's damage out of the next.
        nlohmann::json j = good;
        c.spoil(j);
        fs::path f = dir / "monster_bar.json";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the loader opens the file.
        std::ofstream(f) << j.dump();
        try {
            scene::LoadMonsterBarConfig(f);
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.field;
        } catch (const content::ContentError& e) {
            EXPECT_EQ(e.field, c.field);
            // The error gives the bare file name, without the folder.
            EXPECT_EQ(e.file, "monster_bar.json");
        }
    }
    fs::remove_all(dir);
    auto shipped = scene::LoadMonsterBarConfig(engine::ContentDir() / "monster_bar.json");
    EXPECT_GE(shipped.unlockAtLevel.size(), 4u);
    // The first slot must be open from level 0, so that a new player has somewhere to put a first
    // catch.
    EXPECT_EQ(shipped.unlockAtLevel[0], 0);
}
