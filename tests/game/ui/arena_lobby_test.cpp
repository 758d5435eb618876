// The arena lobby and its team editor on the real main scene: the player's card, the list of
// the top 100, the team filled by taps on the monster bar, the name and the avatar.
#include <gtest/gtest.h>

#include "engine/store/preference_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/ui/monster_view.h"
#include "game/modes/arena_ranking.h"
#include "game/monsters/monster_info.h"
#include "game/ui/p_arena_loading.h"
#include "game/ui/p_change_info.h"
#include "game/ui/s_arena.h"
#include "tests/game/ui/screens_fixture.h"

using SS = game::StaticString;
using testing_support::ScreensFixture;
namespace ui = engine::ui;

namespace {

// Each test builds its own Arena, and the loops over ranks build one per case, so stored values
// and chosen teams don't carry over between cases.
struct Arena {
    ScreensFixture s;
    SArena* lobby = nullptr;
    PChangeInfo* editor = nullptr;

    // The fixture s is the first member, so the main scene's screens exist before this body looks
    // them up. Both casts give null if the scene holds another type there. The one-second step
    // lets home settle before a test taps anything.
    Arena() {
        s.f.SetInt(SS::checkFirstTimePlay, 0);
        s.f.SetInt(SS::saveLevel, 5);
        lobby = dynamic_cast<SArena*>(s.ui->sArena);
        editor = dynamic_cast<PChangeInfo*>(s.ui->pChangeInfo);
        s.f.ts().StepSeconds(1.f);
    }
    engine::PreferenceStore& prefs() { return *s.f.gc().prefs; }
    MonsterView& bar() { return *s.ui->monsterView; }
    // Returns the bar button that took the new monster. RewardMonster's result isn't used, so the
    // button is found as one whose slot has this id and that no earlier call returned. Give(5)
    // twice therefore yields two different buttons, which the tests on duplicates need. Null means
    // the bar shows no further button with that id.
    BtnChoseMonster* Give(int id) {
        bar().RewardMonster(s.f.gc().FindMonster(id));
        for (BtnChoseMonster* b : bar().allBallButton)
            if (b->slot->IDMonster == id && std::count(given.begin(), given.end(), b) == 0) {
                given.push_back(b);
                return b;
            }
        return nullptr;
    }
    // Goes through the real home button, so home must be the current screen. The button is looked
    // up in the right column first and then in the left, so the test doesn't depend on which side
    // holds it. The 0.7 seconds cover the change of screen.
    void Open() {
        s.Tap(s.home->groupRightBtn->node()->Find("btnArena") ? s.home->groupRightBtn->node()->Find("btnArena")->GetComponent<ui::Button>()
                                                               : s.home->groupLeftBtn->node()->Find("btnArena")->GetComponent<ui::Button>());
        s.f.ts().StepSeconds(0.7f);
    }
    // Needs the lobby on screen, as it taps the edit button on the player's card. The wait lets
    // the popup finish opening before its buttons are tapped.
    void OpenEditor() {
        s.Tap(lobby->imgBG->node()->Find("Card/btnChangeInfo")->GetComponent<ui::Button>());
        s.f.ts().StepSeconds(0.6f);
    }
    // The path is relative to the editor's background node and must name an existing node, because
    // the result of Find is used directly.
    ui::Button* Button(const char* path) { return editor->imgBG->node()->Find(path)->GetComponent<ui::Button>(); }
    std::vector<BtnChoseMonster*> given;
};

// An empty picture may be a missing image, a fully transparent one or one without a sprite. This
// treats the three alike, so a check for an empty place doesn't depend on how the lobby hides it.
bool Shows(ui::Image* img) { return img && img->color.a > 0.f && img->sprite; }

}  // namespace

TEST(ArenaLobby, TheCardShowsAMedalForTheTopThreeAndTheNumberBelow) {
    struct Case {
        int rank;
        bool medal;
        const char* text;
    };
    // Ranks 3 and 4 are the two sides of the medal limit, and 1500 is a rank far outside the list
    // of 100. A medal rank must also leave the number text empty, so the two never show together.
    for (Case c : {Case{1, true, ""}, Case{2, true, ""}, Case{3, true, ""}, Case{4, false, "4"}, Case{1500, false, "1500"}}) {
        Arena a;
        ASSERT_NE(a.lobby, nullptr);
        // The values are stored before the lobby opens, since the card is expected to pick them up
        // on opening.
        a.prefs().SetInt(SS::saveArenaRank, c.rank);
        a.prefs().SetInt(SS::saveArenaPoint, 1234);
        a.prefs().SetString(SS::saveArenaName, "Ana");
        a.Open();
        EXPECT_EQ(a.s.ui->currentScreen, ScreenX::SArena);
        EXPECT_EQ(a.lobby->txtMainRank->text, c.text) << c.rank;
        EXPECT_EQ(a.lobby->imgMainTopRank->color.a > 0.f, c.medal) << c.rank;
        // Ranks count from 1 and the sprites from 0, so rank 3 must use spriteTopRank[2].
        if (c.medal) { EXPECT_EQ(a.lobby->imgMainTopRank->sprite, a.lobby->spriteTopRank[size_t(c.rank - 1)]); }
        EXPECT_EQ(a.lobby->txtMainPoint->text, "1234");
        EXPECT_EQ(a.lobby->txtMainName->text, "Ana");
        EXPECT_TRUE(Shows(a.lobby->playerMainAvatar)) << "avatar 1 on a fresh install";
    }
}

TEST(ArenaLobby, TheCardsRankNumberStaysClearOfTheCardsEdgeAndThePicture) {
    for (int rank : {1403, 1997, 99999, 123456}) {
        Arena a;
        a.prefs().SetInt(SS::saveArenaRank, rank);
        a.Open();
        ui::Text* t = a.lobby->txtMainRank;
        ASSERT_EQ(t->text, std::to_string(rank));
        auto* card = ui::RectTransform::Of(t->node()->parent());
        ui::Rect box = ui::RectTransform::Of(t->node())->rect();
        // The laid-out text is measured instead of its box, because the box can be wider than the
        // digits it holds.
        ui::TextLayout l = t->Layout(box, 1.f);
        // The text and the picture are placed relative to the middle of the card, so the card's
        // left edge is at minus half its width. A number 80 wide centred at -200, for example,
        // spans -240 to -160.
        float centre = ui::RectTransform::Of(t->node())->anchoredPosition.x;
        float left = centre - l.size.x / 2.f, right = centre + l.size.x / 2.f;
        EXPECT_GE(left, -card->rect().width / 2.f + 20.f) << rank << ": clear of the card's rim";
        // The left edge of the picture: the position comes from the avatar's parent, and half the
        // width from the avatar itself.
        float picture = ui::RectTransform::Of(a.lobby->playerMainAvatar->node()->parent())->anchoredPosition.x -
                        a.lobby->playerMainAvatar->node()->GetComponent<ui::RectTransform>()->rect().width / 2.f;
        EXPECT_LE(right, picture) << rank << ": clear of the avatar";
    }
}

TEST(ArenaLobby, HundredRowsAreMadeOnceAndTheOwnRowShowsTheCurrentData) {
    Arena a;
    a.prefs().SetInt(SS::saveArenaRank, 7);
    a.prefs().SetInt(SS::saveArenaPoint, 777);
    a.prefs().SetString(SS::saveArenaName, "Me now");
    a.Open();
    ASSERT_EQ(a.lobby->allArenaPlayerInfor.size(), 100u);
    // The expected names and points come from the same table the game loads, so the test holds no
    // copy of the data.
    auto table = a.s.f.gc().LoadAllDataRank();
    for (int i = 0; i < 100; ++i) {
        ArenaPlayerInfor* row = a.lobby->allArenaPlayerInfor[size_t(i)];
        ASSERT_NE(row, nullptr);
        // The first three rows have a background each and the others share the fourth: row 0 uses
        // sprite 0, row 2 uses sprite 2, and rows 3 to 99 use sprite 3.
        EXPECT_EQ(row->background->sprite, a.lobby->bGArenaPlayerInfo[size_t(std::min(i, 3))]) << i;
        EXPECT_EQ(row->txtRank->text, i < 3 ? std::string() : std::to_string(i + 1)) << i;
        EXPECT_EQ(row->topRank->color.a > 0.f, i < 3) << i;
        // Row i stands for rank i + 1, so the player at rank 7 takes row 6. That row must show the
        // stored name and points in place of the table's entry.
        if (i + 1 == 7) {
            EXPECT_EQ(row->txtName->text, "Me now");
            EXPECT_EQ(row->txtPoint->text, "777");
        } else {
            EXPECT_EQ(row->txtName->text, *table[size_t(i)].nameArena) << i;
            EXPECT_EQ(row->txtPoint->text, std::to_string(table[size_t(i)].pointArena)) << i;
            EXPECT_TRUE(Shows(row->monsterAvatar[0])) << i;
        }
        // Rows are 110 apart and start 60 below the top: row 0 at -60, row 1 at -170, row 99 at
        // -10950.
        EXPECT_FLOAT_EQ(ui::RectTransform::Of(row->node())->anchoredPosition.y, -110.f * float(i) - 60.f);
    }
    // A copy of the row pointers. Comparing it after the second opening shows that the same
    // objects are still in use, not just the same number of them.
    std::vector<ArenaPlayerInfor*> first = a.lobby->allArenaPlayerInfor;
    a.s.Tap(a.lobby->imgBG->node()->Find("btnBack")->GetComponent<ui::Button>());
    a.s.f.ts().StepSeconds(0.8f);
    EXPECT_EQ(a.s.ui->currentScreen, ScreenX::SHome);
    // Rank 2000 is outside the list, so no row belongs to the player now, and row 6 must go back
    // to the table's name instead of keeping "Me now".
    a.prefs().SetInt(SS::saveArenaRank, 2000);
    a.Open();
    EXPECT_EQ(a.lobby->allArenaPlayerInfor, first) << "the rows are reused";
    EXPECT_EQ(a.lobby->content->node()->children().size(), 100u);
    EXPECT_EQ(a.lobby->allArenaPlayerInfor[6]->txtName->text, *table[6].nameArena) << "refilled in place";
}

TEST(ArenaLobby, ATeamMemberThatLeftTheBarShowsEmptyAndIsStoredAsZero) {
    Arena a;
    // Only monster 12 is put in the bar, so of the two stored members the first is valid and the
    // second isn't. Opening the lobby is what checks the stored team against the bar.
    a.Give(12);
    a.prefs().SetInt(SS::saveArenaMonster0, 12);
    a.prefs().SetInt(SS::saveArenaMonster1, 150);  // not in the bar
    a.Open();
    EXPECT_TRUE(Shows(a.lobby->monsterMainAvatar[0]));
    EXPECT_FALSE(Shows(a.lobby->monsterMainAvatar[1]));
    EXPECT_EQ(a.prefs().GetInt(SS::saveArenaMonster0), 12);
    EXPECT_EQ(a.prefs().GetInt(SS::saveArenaMonster1), 0);
    // One remaining member out of five places is enough for a battle.
    EXPECT_TRUE(SArena::CheckBattle());
    a.OpenEditor();
    EXPECT_EQ(a.editor->allSlotMonster[0]->IDMonster, 12);
    // The same empty place reads 0 in the preferences and -1 in the editor's slot.
    EXPECT_EQ(a.editor->allSlotMonster[1]->IDMonster, -1);
}

TEST(ArenaLobby, EditPressedAsTheLobbyLeavesOpensNothingOverHome) {
    Arena a;
    a.Give(5);
    a.Open();
    a.s.Tap(a.lobby->imgBG->node()->Find("btnBack")->GetComponent<ui::Button>());
    // No time is stepped here between the two taps, so the edit button is hit while the lobby is
    // still leaving. The popup must not open then, or it would end up over home.
    a.s.Tap(a.lobby->imgBG->node()->Find("Card/btnChangeInfo")->GetComponent<ui::Button>());
    a.s.f.ts().StepSeconds(0.8f);
    EXPECT_EQ(a.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_EQ(a.s.ui->currentPopup, Popup::None);
    EXPECT_FALSE(a.editor->node()->activeSelf());
    EXPECT_TRUE(a.bar().node()->activeInHierarchy()) << "home keeps its monster bar";
}

TEST(ArenaEditor, SavingUpdatesTheOwnRowOfAPlayerInTheTableAsWellAsTheCard) {
    Arena a;
    BtnChoseMonster* b = a.Give(9);
    a.prefs().SetInt(SS::saveArenaRank, 3);
    a.Open();
    a.OpenEditor();
    a.s.Tap(a.editor->inputName);
    // Typed text goes to the selected field, so the name field has to be tapped first.
    ui::EventSystem::Of(a.s.f.scene()).Type("Kai");
    a.s.f.ts().Step();
    a.s.Tap(b->thisBtn);
    a.s.Tap(a.Button("btnSaveChange"));
    a.s.f.ts().StepSeconds(0.6f);
    ASSERT_EQ(a.s.ui->currentPopup, Popup::None);
    // Rank 3 is row 2. The check on row 1 further down makes sure that the neighbour isn't
    // overwritten.
    ArenaPlayerInfor* own = a.lobby->allArenaPlayerInfor[2];
    EXPECT_EQ(a.lobby->txtMainName->text, "Kai");
    EXPECT_EQ(own->txtName->text, "Kai");
    EXPECT_EQ(own->monsterAvatar[0]->sprite, a.s.f.gc().FindMonster(9)->avatar[1]);
    EXPECT_TRUE(Shows(own->monsterAvatar[0]));
    EXPECT_EQ(own->topRank->sprite, a.lobby->spriteTopRank[2]) << "still the bronze row";
    EXPECT_NE(a.lobby->allArenaPlayerInfor[1]->txtName->text, "Kai");
}

TEST(ArenaEditor, TheBarOnlyPicksTheTeamWhileTheEditorIsOpen) {
    Arena a;
    BtnChoseMonster* b = a.Give(5);
    // The evolve button is expected to vanish in the editor. With a monster that can't evolve,
    // that check would prove nothing, so this and the two asserts below first establish that both
    // buttons were there.
    ASSERT_NE(a.s.f.gc().FindMonster(5)->IDMonsterEvolve, -1) << "a monster that can evolve";
    a.s.f.ts().Step();
    ASSERT_TRUE(b->btnFreeMonster->node()->activeSelf());
    ASSERT_TRUE(b->btnEvolve->node()->activeSelf());
    a.Open();
    a.OpenEditor();
    EXPECT_FALSE(b->btnFreeMonster->node()->activeSelf()) << "no release from the editor";
    EXPECT_FALSE(b->btnEvolve->node()->activeSelf()) << "no evolution from the editor";
    a.s.Tap(b->thisBtn);
    EXPECT_EQ(a.editor->allSlotMonster[0]->IDMonster, 5);
    // The editor is left before the lobby, because the back button tapped next belongs to the
    // lobby underneath.
    a.s.Tap(a.Button("btnQuit"));
    a.s.f.ts().StepSeconds(0.6f);
    a.s.Tap(a.lobby->imgBG->node()->Find("btnBack")->GetComponent<ui::Button>());
    a.s.f.ts().StepSeconds(0.8f);
    ASSERT_EQ(a.s.ui->currentScreen, ScreenX::SHome);
    EXPECT_TRUE(b->btnFreeMonster->node()->activeSelf()) << "home offers both again";
    EXPECT_TRUE(b->btnEvolve->node()->activeSelf());
    // Picking the monster for the team must not take it out of the bar.
    EXPECT_EQ(b->slot->IDMonster, 5);
}

TEST(ArenaEditor, BarTapsFillTheTeamOncePerBarButtonAndSaveStoresIt) {
    Arena a;
    BtnChoseMonster* five1 = a.Give(5);
    BtnChoseMonster* five2 = a.Give(5);
    BtnChoseMonster* nine = a.Give(9);
    ASSERT_TRUE(five1 && five2 && nine);
    a.Open();
    EXPECT_FALSE(SArena::CheckBattle());
    // Battle with no one available opens the editor instead.
    a.s.Tap(a.lobby->imgBG->node()->Find("btnBattle")->GetComponent<ui::Button>());
    a.s.f.ts().StepSeconds(0.6f);
    ASSERT_EQ(a.s.ui->currentPopup, Popup::PChangeInfo);
    EXPECT_TRUE(a.bar().node()->activeInHierarchy()) << "the monster bar shows with the editor";

    // The taps run 5, 5, 5, 9, the third on a button already used. It must not take a place, so 9
    // lands in place 2 and places 3 and 4 stay empty.
    for (BtnChoseMonster* b : {five1, five2, five1, nine}) a.s.Tap(b->thisBtn);
    auto ids = [&] {
        std::vector<int> v;
        for (auto* s : a.editor->allSlotMonster) v.push_back(s->IDMonster);
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<int>{5, 5, 9, -1, -1})) << "two buttons hold 5: a third tap does nothing";
    EXPECT_TRUE(a.editor->allSlotMonster[0]->btnUnchoose->node()->activeSelf());
    EXPECT_FALSE(a.editor->allSlotMonster[3]->btnUnchoose->node()->activeSelf());
    // Removing the middle member leaves a gap at place 1, and 9 doesn't move up. The next tap must
    // fill that gap, not place 3.
    a.s.Tap(a.editor->allSlotMonster[1]->btnUnchoose);
    EXPECT_EQ(ids(), (std::vector<int>{5, -1, 9, -1, -1}));
    a.s.Tap(five2->thisBtn);
    EXPECT_EQ(ids(), (std::vector<int>{5, 5, 9, -1, -1})) << "the first empty place takes it";

    // An empty name keeps the stored one.
    std::string name = a.prefs().GetString(SS::saveArenaName);
    a.s.Tap(a.Button("btnSaveChange"));
    a.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(a.s.ui->currentPopup, Popup::None);
    EXPECT_FALSE(a.bar().node()->activeInHierarchy());
    EXPECT_EQ(a.prefs().GetString(SS::saveArenaName), name);
    // The slots are read again after saving, so each stored value is compared with what the editor
    // holds now, empty places included.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.prefs().GetInt(*game::ArenaRanking::TeamKey(i)), ids()[size_t(i)]);
    EXPECT_TRUE(Shows(a.lobby->monsterMainAvatar[2])) << "the card is refreshed";
    EXPECT_TRUE(SArena::CheckBattle());

    // Quit discards team changes.
    a.OpenEditor();
    // The member is removed only in the editor. After quitting, the preferences must still hold 5
    // in place 0.
    a.s.Tap(a.editor->allSlotMonster[0]->btnUnchoose);
    a.s.Tap(a.Button("btnQuit"));
    a.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(a.prefs().GetInt(SS::saveArenaMonster0), 5);
}

TEST(ArenaEditor, ATypedNameIsStoredAsTypedAndShownCutToFit) {
    Arena a;
    a.Give(3);
    a.Open();
    a.OpenEditor();
    // The name mixes characters outside ASCII with 200 wide letters, so it tests both storing
    // without loss and a text far too long for its box.
    const std::string name = "Zoë 🐉 " + std::string(200, 'W');
    a.s.Tap(a.editor->inputName);
    auto& events = ui::EventSystem::Of(a.s.f.scene());
    events.Compose("ka", 2);  // an input method at work: shown, not typed yet
    a.s.f.ts().Step();
    EXPECT_EQ(a.editor->inputName->text(), "");
    EXPECT_EQ(a.editor->inputName->textComponent->text, "ka");
    // Typing ends the composition: the field must hold just the name, with no "ka" left in front
    // of it.
    events.Type(name);
    a.s.f.ts().Step();
    EXPECT_EQ(a.editor->inputName->text(), name);
    a.s.Tap(a.Button("btnSaveChange"));
    a.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(a.prefs().GetString(SS::saveArenaName), name);

    // Card and row show it whole in their texts, drawn cut to their boxes.
    a.s.Tap(a.lobby->imgBG->node()->Find("btnBack")->GetComponent<ui::Button>());
    a.s.f.ts().StepSeconds(0.8f);
    // Rank 40 puts the player in row 39, so after reopening the same long name appears on the card
    // and in an ordinary row without a medal.
    a.prefs().SetInt(SS::saveArenaRank, 40);
    a.Open();
    for (ui::Text* t : {a.lobby->txtMainName, a.lobby->allArenaPlayerInfor[39]->txtName}) {
        EXPECT_EQ(t->text, name);
        ui::Rect r = ui::RectTransform::Of(t->node())->rect();
        ui::TextLayout l = t->Layout(r, 1.f);
        // Half a unit is allowed for rounding in the layout. The glyph count below guards the
        // other side, as a text cut down to almost nothing would also fit.
        EXPECT_LE(l.size.x, r.width + 0.5f);
        EXPECT_GT(l.glyphs.size(), 4u) << "the start of the name, then the mark";
    }
}

TEST(ArenaEditor, TheAvatarIsSavedAtOnceFromTheCaughtMonsters) {
    Arena a;
    // The ids are out of numeric order on purpose for the checks: index 5 must be 42, as in the
    // order caught. Sorted by id, index 5 would be 23.
    for (int id : {4, 8, 15, 16, 23, 42, 7}) a.s.f.gc().SaveMonsterCollection(id);
    a.Open();
    a.OpenEditor();
    ASSERT_EQ(a.editor->arenaAvatars.size(), 7u);
    // Four avatars fit in a row and each row is 200 high. Seven need two rows, hence 400, and
    // index 4 starts the second row at x 0 and y -200.
    EXPECT_FLOAT_EQ(a.editor->avatarContent->sizeDelta.y, 400.f);
    EXPECT_EQ(a.editor->arenaAvatars[0]->IDMonster, 4);
    EXPECT_FLOAT_EQ(ui::RectTransform::Of(a.editor->arenaAvatars[4]->node())->anchoredPosition.x, 0.f);
    EXPECT_FLOAT_EQ(ui::RectTransform::Of(a.editor->arenaAvatars[4]->node())->anchoredPosition.y, -200.f);
    a.s.Tap(a.Button("btnAllChooseAvatar"));
    a.s.f.ts().StepSeconds(0.4f);
    EXPECT_EQ(a.editor->btnAllChooseAvatar->sprite, a.editor->spritesChooseAvatar[1]);
    EXPECT_FLOAT_EQ(a.editor->allChooseAvatar->anchoredPosition.x, 0.f);
    a.s.Tap(a.editor->arenaAvatars[5]);
    // The preference changes with the tap itself, before any save button, which is why quitting
    // later can't undo it.
    EXPECT_EQ(a.prefs().GetInt(SS::saveAvatar), 42);
    EXPECT_TRUE(a.editor->arenaAvatars[5]->imgBorder->node()->activeSelf());
    EXPECT_FALSE(a.editor->arenaAvatars[0]->imgBorder->node()->activeSelf());
    EXPECT_EQ(a.editor->mainAvatar->sprite, a.s.f.gc().FindMonster(42)->avatar[1]);
    a.s.Tap(a.Button("btnQuit"));
    a.s.f.ts().StepSeconds(0.6f);
    EXPECT_EQ(a.prefs().GetInt(SS::saveAvatar), 42) << "quitting keeps the avatar";
    EXPECT_TRUE(a.editor->arenaAvatars.empty());
}

TEST(ArenaEditor, NoCaughtMonsterOffersMonsterOne) {
    Arena a;
    a.Open();
    a.OpenEditor();
    // With nothing caught the list isn't empty: it offers monster 1, already marked as the chosen
    // one.
    ASSERT_EQ(a.editor->arenaAvatars.size(), 1u);
    EXPECT_EQ(a.editor->arenaAvatars[0]->IDMonster, 1);
    EXPECT_TRUE(a.editor->arenaAvatars[0]->imgBorder->node()->activeSelf()) << "avatar 1 is the first-run avatar";
}

TEST(ArenaLoading, TheProgressTextHasTwoDecimalsAndNoLeadingZero) {
    // The fraction is multiplied by 100 and a zero before the point is dropped, but both decimals
    // stay: 0.002 becomes 0.20 and reads ".20%".
    EXPECT_EQ(PArenaLoading::ProgressText(0.002f), ".20%");
    EXPECT_EQ(PArenaLoading::ProgressText(0.f), ".00%");
    EXPECT_EQ(PArenaLoading::ProgressText(0.5f), "50.00%");
    EXPECT_EQ(PArenaLoading::ProgressText(1.f), "100.00%");
    // 250 steps of the bar read 50.00%.
    float v = 0.f;
    // Adding 0.002f 250 times may not give exactly 0.5, as each float addition can round. The text
    // must still read 50.00%.
    for (int i = 0; i < 250; ++i) v += 0.002f;
    EXPECT_EQ(PArenaLoading::ProgressText(v), "50.00%");
}

// The editor's close button sits over the lobby's, so no second one peeks out beside it.
TEST(ArenaEditor, ItsCloseButtonCoversTheLobbys) {
    Arena a;
    a.Open();
    a.OpenEditor();
    // The layout has to come to rest before positions on screen are compared.
    a.s.Settle();
    ui::Rect lobbyClose = ScreensFixture::Rect(a.lobby->imgBG->node()->Find("btnBack"))->ScreenRect();
    ui::Rect editorClose = ScreensFixture::Rect(a.editor->imgBG->node()->Find("btnQuit"))->ScreenRect();
    // The four checks together say that the editor's button contains the lobby's on each side,
    // with half a unit of slack. Comparing only centres would miss a smaller button on top.
    EXPECT_LE(editorClose.x, lobbyClose.x + 0.5f);
    EXPECT_LE(editorClose.y, lobbyClose.y + 0.5f);
    EXPECT_GE(editorClose.x + editorClose.width, lobbyClose.x + lobbyClose.width - 0.5f);
    EXPECT_GE(editorClose.y + editorClose.height, lobbyClose.y + lobbyClose.height - 0.5f);
}
