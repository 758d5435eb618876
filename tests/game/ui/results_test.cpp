// The win and lose screens, driven through taps on their buttons in the real main scene.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/platform/screen.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/scene/result_screens_builder.h"
#include "game/services/send_event_manager.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_bot.h"

using SS = game::StaticString;
using testing_support::GameFixture;
using testing_support::PlayerBot;

namespace {

// A normal row of the test script, and the same row with another level kind.
std::string Row(int kind) { return "1,,,,,,,,,,,,0," + std::to_string(kind); }

// Holds one running game with its result screens, so a case that builds a new ResultGame starts
// from fresh objects. The usual order is Prepare, then any direct changes to the controller, then
// ShowWin or ShowLose. The raw pointers are looked up once in the constructor and point at objects
// the game owns.
class ResultGame {
public:
    ResultGame() : bot(g) {
        ui = UIManager::ins;
        // The main scene may already build these screens; otherwise build them here.
        if (!ui->sWin) {
            ScreenObjects s;
            s.home = ui->home();
            BuildResultScreens(g.scene(), *ui, s, engine::ContentDir() / "results.json");
        }
        // A slot that is empty or holds another type gives null here. The first test checks both
        // pointers, and the other tests use them directly.
        win = dynamic_cast<SWin*>(ui->sWin);
        lose = dynamic_cast<SLose*>(ui->sLose);
        // The first frames bring up the home screen and, on a first play, its hint. Closing popups
        // must come after these steps, or the hint would open afterwards and lie over the result
        // screen's buttons.
        g.ts().Step(2);
        ui->ShowPopup(Popup::None);
    }
    // Starts at `level` (the tutorial when `firstPlay`) with `exchange` points and glove 0 at `glove`.
    void Prepare(int level, bool firstPlay, int exchange, float glove) {
        // These are saved values that the result screens work from, so Prepare has to run before a
        // screen is shown.
        g.SetInt(SS::saveLevel, level);
        g.SetInt(SS::checkFirstTimePlay, firstPlay ? 1 : 0);
        g.SetInt(SS::saveExchangePoint, exchange);
        g.SetInt(SS::saveRewardGloves, 0);
        g.gc().SaveGloves(0, glove);
    }
    // Reads the saved progress again on each call, so a test sees what the game stored and not a
    // copy from before. An empty list would throw at `at(0)`.
    float Glove() { return g.gc().LoadGloves().at(0); }
    // Opens the win screen directly, without playing a level, and then runs one frame.
    void ShowWin() {
        ui->ShowScreen(ScreenX::SWin);
        g.ts().Step();
    }
    // Goes through the controller instead of opening the screen, so the controller's own losing
    // steps run too and the lose screen follows from them.
    void ShowLose() {
        g.gc().Lose();
        g.ts().Step();
    }
    // Runs frames until the screen is reached and returns true, or gives up after `seconds` of
    // game time and returns false. Leaving a screen takes an animation, so the change can't be
    // expected right after a tap.
    bool WaitFor(ScreenX s, float seconds = 3.f) {
        return g.ts().StepUntil([&] { return ui->currentScreen == s; }, seconds);
    }

    // Must be declared before `bot`: members are built in declaration order, and the bot is
    // constructed from this game.
    GameFixture g;
    PlayerBot bot;
    UIManager* ui = nullptr;
    SWin* win = nullptr;
    SLose* lose = nullptr;
};

}  // namespace

TEST(ResultScreens, AreWiredIntoTheManager) {
    ResultGame r;
    ASSERT_NE(r.win, nullptr);
    ASSERT_NE(r.lose, nullptr);
    // The slot already has this type, so the check is simply that something fills it.
    EXPECT_NE(dynamic_cast<UIController*>(r.ui->sEvolve), nullptr);
    EXPECT_FALSE(r.win->node()->activeInHierarchy());
    EXPECT_FALSE(r.lose->node()->activeInHierarchy());
}

TEST(ResultScreens, ReportTheLevelsFinishWithItsResultAndTime) {
    // The same checks run for both results. Only the way the screen is opened and the expected
    // result word differ.
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "win" : "lose");
        ResultGame r;
        r.Prepare(6, false, 0, 0.f);
        r.g.gc().gameMode = "Normal";
        r.g.gc().levelType = "Boss";
        r.g.gc().levelNumber = 6;
        // Puts the level's start 12.5 s into the past, so the reported time should be now minus
        // start, about 12.5. The 0.1 tolerance below leaves room for the frame that runs while the
        // screen opens.
        r.g.gc().timeStartLevel = float(r.g.scene().time.time) - 12.5f;
        // The event is static and outlives a game. Without clearing it, the win's event could
        // satisfy the checks of the lose round.
        LevelFinish::analyticsEvent = {};
        if (won) r.ShowWin();
        else r.ShowLose();
        const AnalyticsEvent& e = LevelFinish::analyticsEvent;
        EXPECT_EQ(e.nameEvent, "level_finish");
        // Stops here on a wrong count, because the lines below index the list up to 4.
        ASSERT_EQ(e.parameters.size(), 5u);
        const char* keys[] = {"game_mode", "level_type", "level_number", "result", "time"};
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(e.parameters[i].first, keys[i]);
        // `std::get` throws when the value holds another type, so these lines fix the type of each
        // parameter as well as its value.
        EXPECT_EQ(std::get<std::string>(e.parameters[1].second), "Boss");
        EXPECT_EQ(std::get<int>(e.parameters[2].second), 6);
        EXPECT_EQ(std::get<std::string>(e.parameters[3].second), won ? "Win" : "Lose");
        EXPECT_NEAR(std::get<float>(e.parameters[4].second), 12.5f, 0.1f);
    }
}

struct WinCase {
    const char* name;
    bool firstPlay;
    int level;
    int levelAfter;
};

// Both cases start with 2 exchange points and a glove at 0.25. Level 3 becomes 4, while the
// tutorial's win leaves level 1 as it is. The points go to 3 and the glove to 0.375 either way.
TEST(ResultScreens, WinNextRaisesTheLevelExceptAfterTheTutorial) {
    for (const WinCase& c : {WinCase{"normal level", false, 3, 4}, WinCase{"tutorial's first win", true, 1, 1}}) {
        SCOPED_TRACE(c.name);
        ResultGame r;
        r.Prepare(c.level, c.firstPlay, 2, 0.25f);
        r.ShowWin();
        ASSERT_TRUE(r.win->node()->activeInHierarchy());
        // Next waits for the glove's fill.
        EXPECT_FALSE(r.win->btnNext->interactable);
        // A tap on the disabled button must change nothing: the level stays unsaved and the win
        // screen stays up.
        r.bot.Tap(r.win->btnNext->node());
        EXPECT_EQ(r.g.GetInt(SS::saveLevel), c.level);
        EXPECT_EQ(r.ui->currentScreen, ScreenX::SWin);

        ASSERT_TRUE(r.g.ts().StepUntil([&] { return r.win->btnNext->interactable; }, 5.f));
        // One win adds 0.125, so 0.25 becomes 0.375. That is below 1, so the glove isn't complete
        // and the claim button stays hidden.
        EXPECT_FLOAT_EQ(r.Glove(), 0.375f);
        // The picture is compared more loosely than the saved value, since it may stop about a
        // hundredth away from it.
        EXPECT_NEAR(r.win->imgRewardGloves->fillAmount, 0.375f, 0.011f);
        EXPECT_FALSE(r.win->btnClaimGloves->node()->activeSelf());
        r.bot.Tap(r.win->btnNext->node());
        EXPECT_EQ(r.g.GetInt(SS::saveLevel), c.levelAfter);
        // Holds in both cases: the tutorial's win clears the first-play flag, and a normal level
        // leaves it at 0.
        EXPECT_EQ(r.g.GetInt(SS::checkFirstTimePlay), 0);
        EXPECT_EQ(r.g.GetInt(SS::saveExchangePoint), 3);
        EXPECT_EQ(r.ui->currentScreen, ScreenX::SHome);
        EXPECT_FALSE(r.g.gc().isLosing);
    }
}

TEST(ResultScreens, CompletedGloveIsClaimedAndTheNextOneChosen) {
    ResultGame r;
    r.Prepare(5, false, 0, 0.95f);
    r.ShowWin();
    ASSERT_TRUE(r.g.ts().StepUntil([&] { return r.win->btnNext->interactable; }, 5.f));
    EXPECT_TRUE(r.win->btnClaimGloves->node()->activeSelf());
    // The win takes 0.95 to 1.075, which completes the glove. A completed glove waiting for its
    // claim is stored with 1.5 on top, giving 2.575.
    EXPECT_FLOAT_EQ(r.Glove(), 0.95f + 0.125f + 1.5f);
    r.bot.Tap(r.win->btnClaimGloves->node());
    // Claiming replaces the 1.5 mark with 3, giving 4.075. The two marks don't add up.
    EXPECT_FLOAT_EQ(r.Glove(), 0.95f + 0.125f + 3.f);
    EXPECT_EQ(r.g.GetInt(SS::saveLevel), 6);
    EXPECT_EQ(r.g.GetInt(SS::saveExchangePoint), 1);
    // Glove 0 was the one being filled, so any other index shows that a new one was chosen.
    EXPECT_NE(r.g.GetInt(SS::saveRewardGloves), 0);
    EXPECT_EQ(r.ui->currentScreen, ScreenX::SHome);
}

TEST(ResultScreens, TryAgainRestartsTheSameLevel) {
    ResultGame r;
    r.Prepare(4, false, 1, 0.5f);
    r.ShowLose();
    ASSERT_EQ(r.ui->currentScreen, ScreenX::SLose);
    ASSERT_TRUE(r.lose->node()->activeInHierarchy());
    r.g.ts().StepSeconds(0.6f);  // the buttons slide in
    r.bot.Tap(r.lose->btnTryAgain->node());
    ASSERT_TRUE(r.WaitFor(ScreenX::SIngame));
    EXPECT_TRUE(r.g.ts().StepUntil([&] { return r.g.gc().isPlaying; }, 3.f));
    EXPECT_EQ(r.g.GetInt(SS::saveLevel), 4);
    // A loss is worth 2 exchange points, 1 + 2 = 3, where a win gives 1.
    EXPECT_EQ(r.g.GetInt(SS::saveExchangePoint), 3);
    // Trying again costs no glove progress, unlike giving up, which takes 0.1.
    EXPECT_FLOAT_EQ(r.Glove(), 0.5f);
    EXPECT_FALSE(r.g.gc().isLosing);
}

TEST(ResultScreens, TryAgainAfterASpecialWorldSaysWhichLevelItStarts) {
    ResultGame r;
    r.Prepare(7, false, 0, 0.f);
    // Must be set before the loss, because the caption is chosen as the lose screen opens.
    r.g.gc().isInSpecialWorld = true;
    r.ShowLose();
    ASSERT_NE(r.lose->txtTryAgain, nullptr);
    EXPECT_EQ(r.lose->txtTryAgain->text, "BACK TO LEVEL 7");
    r.bot.Tap(r.lose->btnTryAgain->node());
    ASSERT_TRUE(r.WaitFor(ScreenX::SIngame));
    EXPECT_FALSE(r.g.gc().isInSpecialWorld);
    EXPECT_EQ(r.g.gc().levelNumber, 7) << "the main-line level the label named";

    // A main-line loss tries the same level again, as the label says.
    r.g.gc().isPlaying = true;
    r.ShowLose();
    EXPECT_EQ(r.lose->txtTryAgain->text, "TRY AGAIN");
}

struct GiveUpCase {
    const char* name;
    int kind;          // of the lost level
    bool specialWorld;
    float glove;
    int levelAfter;    // from level 10
    float gloveAfter;
    const char* label;  // on the decline button
};

// Giving up takes 0.1 from the glove, with a floor of 0: 0.5 becomes 0.4 and 0.05 becomes 0. From
// level 10 a boss costs one level and a super boss two. In a special world the level stays at 10,
// even though the main-line row is a boss.
TEST(ResultScreens, GivingUpLowersTheLevelOnlyAfterAMainLineBoss) {
    const GiveUpCase cases[] = {
        {"normal level", 0, false, 0.5f, 10, 0.4f, "No, thanks"},
        {"boss level", 1, false, 0.5f, 9, 0.4f, "Back to level 9"},
        {"super-boss level", 2, false, 0.05f, 8, 0.f, "Back to level 8"},
        {"special world over a boss level", 1, true, 0.f, 10, 0.f, "No, thanks"},
    };
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResultGame r;
        // Only row 10 gets the case's kind in its last column. Level 10 is also the saved level,
        // so this row decides what was lost.
        r.g.UseLevelScript(GameFixture::ScriptWith(20, {{10, Row(c.kind)}}));
        r.Prepare(10, false, 4, c.glove);
        r.g.gc().isInSpecialWorld = c.specialWorld;
        r.ShowLose();
        r.g.ts().StepSeconds(0.6f);
        auto* no = r.lose->groupBtn->node()->Find("btnNo");
        ASSERT_NE(no, nullptr);
        EXPECT_EQ(r.lose->txtNo->text, c.label) << "the button says where it leads";
        r.bot.Tap(no);
        ASSERT_TRUE(r.WaitFor(ScreenX::SHome));
        EXPECT_EQ(r.g.GetInt(SS::saveLevel), c.levelAfter);
        EXPECT_EQ(r.g.GetInt(SS::saveExchangePoint), 6);
        EXPECT_NEAR(r.Glove(), c.gloveAfter, 1e-5f);
        EXPECT_FALSE(r.g.gc().isInSpecialWorld);
    }
}

// Pictures of the result screens for a person to look at: written to VELMORA_SCREENS_DIR when
// set, else to a scratch folder (needs a GL context; SDL_VIDEODRIVER=offscreen works headless).
TEST(ResultScreenPictures, WritesWinAndLose) {
    std::string scratch = (std::filesystem::path(testing::TempDir()) / "result-pictures").string();
    const char* dir = std::getenv("VELMORA_SCREENS_DIR");
    // `dir` points into `scratch`, so that string has to live as long as the pictures are being
    // written.
    if (!dir) dir = scratch.c_str();
    std::filesystem::create_directories(dir);
    // The final 0 keeps a driver the caller has already set. The call must come before the window
    // is created, as SDL reads the variable when its video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int w = 450, h = 800;
    engine::WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string err;
    // Created before the game and so destroyed after it, which keeps the GL context alive while
    // the renderer is torn down.
    auto window = engine::Window::Create(cfg, err);
    ASSERT_TRUE(window) << err;
    ResultGame r;
    auto& screen = engine::Screen::Of(r.g.scene());
    screen.width = w;
    screen.height = h;
    auto* renderer = r.g.scene().AddSystem<engine::Renderer>(&r.g.scene());
    // The steps below needn't draw. A picture is rendered when Capture is called.
    renderer->enabled = false;
    r.Prepare(7, false, 0, 0.5f);
    auto shot = [&](const std::string& name) {
        engine::Bitmap img = renderer->Capture(w, h);
        EXPECT_TRUE(engine::WritePng(std::string(dir) + "/" + name, img)) << name;
    };
    r.ShowWin();
    r.g.ts().StepSeconds(1.5f);
    shot("win.png");
    r.ShowLose();
    r.g.ts().StepSeconds(1.f);
    shot("lose.png");
}

// The lose screen's captions in their longest wordings keep off the rounded ends of their
// pill-shaped buttons (a quarter of the height in from each end).
TEST(ResultScreens, LoseCaptionsKeepOffTheirButtonsRoundEnds) {
    ResultGame r;
    const std::string far = "465";
    std::string back = r.lose->noBackText, again = r.lose->backToLevelText;
    // "{level}" is 7 characters long. If a text lacked it, `find` would return npos and `replace`
    // would throw, so the test would fail instead of measuring the wrong caption.
    back.replace(back.find("{level}"), 7, far);
    again.replace(again.find("{level}"), 7, far);
    struct Case {
        engine::ui::Button* button;
        engine::ui::Text* caption;
        std::string text;
    } cases[] = {{r.lose->backButton, r.lose->txtNo, r.lose->noText},
                 {r.lose->backButton, r.lose->txtNo, back},
                 {r.lose->backButton, r.lose->txtNo, r.lose->arenaNoText},
                 {r.lose->btnTryAgain, r.lose->txtTryAgain, r.lose->tryAgainText},
                 {r.lose->btnTryAgain, r.lose->txtTryAgain, again},
                 {r.lose->btnTryAgain, r.lose->txtTryAgain, r.lose->arenaTryAgainText}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.caption->SetText(c.text);
        auto* rt = engine::ui::RectTransform::Of(c.caption->node());
        const engine::ui::Rect pill = engine::ui::RectTransform::Of(c.button->node())->rect();
        // Half the button's width less a quarter of its height, measured from the centre. A button
        // 300 wide and 80 high gives 150 - 20 = 130 to either side.
        const float reach = pill.width * 0.5f - pill.height * 0.25f;
        float left = 0.f, right = 0.f;
        for (auto& g : c.caption->Layout(rt->rect(), 0.625f).glyphs) {  // the window's default scale
            // Adding the caption's anchored position moves the glyph from the caption's own
            // coordinates to the button's, and the outline widens it. Starting `left` and `right`
            // at 0 makes both distances count from the centre.
            left = std::min(left, g.min.x + rt->anchoredPosition.x - c.caption->outlineWidth);
            right = std::max(right, g.max.x + rt->anchoredPosition.x + c.caption->outlineWidth);
        }
        EXPECT_GE(left, -reach);
        EXPECT_LE(right, reach);
    }
}
