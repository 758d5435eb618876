#pragma once
// Screens and popups: at most one screen and one managed popup are shown at a time, and only
// through UIManager.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "game/foundation/game_events.h"
#include "game/foundation/kerno.h"

namespace engine {
class PreferenceStore;
}
namespace engine::ui {
class Button;
}

class MonsterView;
class SHome;
class SIngame;
class PSettings;

enum class ScreenX { None = 0, SHome, SIngame, SLose, SWin, SEvolve, SShop, SCollection, SExchange, SSpin, SGloves, SArena };
enum class Popup { None = 0, PSettings, PChangeInfo, PArenaLoading, PDaily, PTutorial1, PTutorial2, PTutorial3, PTutorial4, PTutorial5 };
enum class EnumMonsterView { None = 0, NormalMonsterView = 1, ArenaMonsterView = 2 };

// Base of every screen and popup: Show(true) activates its node, Show(false) hides it.
// An override calls the base first and runs its entry work only when shown.
class UIController : public Kerno::KernoBehaviour {
public:
    // The view's own way back (its back, close or "no" button), which the back key presses.
    engine::ui::Button* backButton = nullptr;

    virtual void Show(bool value);
    // Answers the back key (Esc, the platform back); returns whether this view took it. A view
    // with a back button always takes it and presses the button when a tap could, so while the
    // button is hidden or switched off (an intro, a result still counting up) nothing happens.
    // A view without one leaves it to the view below (a hint popup to its screen).
    virtual bool Back();
};

class UIManager : public Kerno::KernoBehaviour {
public:
    static inline UIManager* ins = nullptr;

    UIController* sHome = nullptr;
    UIController* sIngame = nullptr;
    UIController* sLose = nullptr;
    UIController* sWin = nullptr;
    MonsterView* monsterView = nullptr;
    UIController* arenaMonsterView = nullptr;
    UIController* sEvolve = nullptr;
    UIController* sShop = nullptr;
    UIController* sCollection = nullptr;
    UIController* sExchange = nullptr;
    UIController* sSpin = nullptr;
    UIController* sGloves = nullptr;
    UIController* sArena = nullptr;
    UIController* pSettings = nullptr;
    UIController* pChangeInfo = nullptr;
    UIController* pArenaLoading = nullptr;
    UIController* pDaily = nullptr;
    UIController* pTutorial1 = nullptr;
    UIController* pTutorial2 = nullptr;
    UIController* pTutorial3 = nullptr;
    UIController* pTutorial4 = nullptr;
    UIController* pTutorial5 = nullptr;
    Popup currentPopup = Popup::None;
    // The screen most recently asked for (a convenience for callers; the manager decides
    // nothing by it).
    ScreenX currentScreen = ScreenX::None;

    void ShowScreen(ScreenX s);
    void ShowPopup(Popup p);
    void ShowMonsterView(EnumMonsterView mv);
    bool IsPopup(Popup p) const { return currentPopup == p; }
    // The back key: the open popup answers first, then the shown screen.
    void Back();
    UIController* ScreenView(ScreenX s) const;
    UIController* PopupView(Popup p) const;
    // The one mapping from what ended to the screen that follows: a win to the win screen, a
    // loss to the lose screen, the arena's exits to its lobby, the evolution's end to home.
    static ScreenX ScreenAfter(const LevelEnd& end);
    // Debug tools (the home screen's "+ALL", the shop's level jump) are shown only when set.
    bool debugTools = false;

    // The typed screens, or nullptr when the configured object is not one.
    SHome* home() const;
    SIngame* ingame() const;
    PSettings* settings() const;

    // Shows "Coming soon" briefly for a button whose screen is not there yet.
    void ShowComingSoon();
    // Set by the screens builder: shows a short message over everything.
    std::function<void(const std::string&)> toast;

    ~UIManager() override;

protected:
    void OnAwake() override;
    void OnUpdate() override;

private:
    bool firstFrameDone_ = false;
    // What the game tells the screens; only the manager that `ins` names answers.
    void Listen();
    // Reddens the arena bar's slot of a fallen member.
    void RedArenaSlot(int id);
    std::vector<engine::Connection> heard_;
    // Moves the home screen's level group under `owner`, keeping its place on screen.
    void AdoptLevelGroup(UIController* owner);
};

// A sound of the screens (a click, a win), played once at full volume.
void PlayUiSound(const char* name);
// The game's preference store, or null before the game controller exists.
engine::PreferenceStore* GamePrefs();
