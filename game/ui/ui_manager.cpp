#include "game/ui/ui_manager.h"

#include "game/level/monster_view.h"

void UIController::Show(bool value) { node()->SetActive(value); }

UIManager::~UIManager() {
    if (ins == this) ins = nullptr;
}

void UIManager::ShowScreen(ScreenX s) {
    UIController* screens[] = {sHome, sIngame, sLose, sWin, sEvolve, sShop, sCollection, sExchange, sSpin, sGloves, sArena};
    ScreenX ids[] = {ScreenX::SHome, ScreenX::SIngame, ScreenX::SLose, ScreenX::SWin, ScreenX::SEvolve, ScreenX::SShop,
                     ScreenX::SCollection, ScreenX::SExchange, ScreenX::SSpin, ScreenX::SGloves, ScreenX::SArena};
    currentScreen = s;
    for (size_t i = 0; i < std::size(screens); ++i)
        if (screens[i]) screens[i]->Show(ids[i] == s);
    if (s == ScreenX::None) ShowMonsterView(EnumMonsterView::None);
}

void UIManager::ShowPopup(Popup p) {
    UIController* popups[] = {pSettings, pChangeInfo, pArenaLoading, pDaily, pTutorial1, pTutorial2, pTutorial3, pTutorial4, pTutorial5};
    for (size_t i = 0; i < std::size(popups); ++i)
        if (popups[i]) popups[i]->Show(int(i) + 1 == int(p));
    currentPopup = p;
    if (p == Popup::PChangeInfo) ShowMonsterView(EnumMonsterView::NormalMonsterView);
}

void UIManager::ShowMonsterView(EnumMonsterView mv) {
    if (monsterView) monsterView->Show(mv == EnumMonsterView::NormalMonsterView);
    if (arenaMonsterView) arenaMonsterView->Show(mv == EnumMonsterView::ArenaMonsterView);
}
