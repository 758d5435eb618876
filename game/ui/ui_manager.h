#pragma once
// Screens and popups: at most one screen and one managed popup are shown at a time, and only
// through UIManager.
#include <vector>

#include "game/foundation/kerno.h"

class MonsterView;

enum class ScreenX { None = 0, SHome, SIngame, SLose, SWin, SEvolve, SShop, SCollection, SExchange, SSpin, SGloves, SArena };
enum class Popup { None = 0, PSettings, PChangeInfo, PArenaLoading, PDaily, PTutorial1, PTutorial2, PTutorial3, PTutorial4, PTutorial5 };
enum class EnumMonsterView { None = 0, NormalMonsterView = 1, ArenaMonsterView = 2 };

// Base of every screen and popup: Show(true) activates its node, Show(false) hides it.
class UIController : public Kerno::KernoBehaviour {
public:
    virtual void Show(bool value);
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
    ScreenX currentScreen = ScreenX::None;

    void ShowScreen(ScreenX s);
    void ShowPopup(Popup p);
    void ShowMonsterView(EnumMonsterView mv);
    bool IsPopup(Popup p) const { return currentPopup == p; }

    ~UIManager() override;

protected:
    void OnAwake() override { ins = this; }
};
