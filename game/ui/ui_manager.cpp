/*
 * Switches between the game's views and passes game events on to them. OnAwake connects the events
 * and the back key, and the first OnUpdate opens home; after that ShowScreen and ShowPopup go
 * through their whole list of views, show the one asked for and hide the rest. The two lean on
 * each other through currentScreen and currentPopup: a screen change can close a hint, and closing
 * a popup over home can bring the play hint back. Events are answered only by the manager that
 * `ins` names.
 */
#include "game/ui/ui_manager.h"

#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "engine/ui/rect_transform.h"
#include "game/data/static_string.h"
#include "game/foundation/game_events.h"
#include "game/foundation/tutorial_progress.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/ui/popups.h"
#include "game/ui/s_home.h"
#include "game/ui/s_ingame.h"
#include "game/ui/s_exchange.h"
#include "game/ui/s_spin.h"
#include "game/ui/tutorial.h"
#include "game/services/audio_manager.h"

void UIController::Show(bool value) { node()->SetActive(value); }

// A button that cannot be pressed still returns true, so the key stops here and does not reach the
// screen under a popup.
bool UIController::Back() {
    if (!backButton) return false;
    if (backButton->IsInteractable()) backButton->onClick.Invoke();
    return true;
}

void UIManager::OnAwake() {
    ins = this;
    Listen();
    // The event system keeps the handler and may outlive this manager, so the handler holds a weak
    // pointer and does nothing once the manager is gone.
    std::weak_ptr<engine::Component> self = weak();
    engine::ui::EventSystem::Of(*node()->scene()).SetBackHandler([self] {
        auto c = self.lock();
        if (c && c->IsAlive()) static_cast<UIManager*>(c.get())->Back();
    });
}

UIController* UIManager::ScreenView(ScreenX s) const {
    switch (s) {
    case ScreenX::None: return nullptr;
    case ScreenX::SHome: return sHome;
    case ScreenX::SIngame: return sIngame;
    case ScreenX::SLose: return sLose;
    case ScreenX::SWin: return sWin;
    case ScreenX::SEvolve: return sEvolve;
    case ScreenX::SShop: return sShop;
    case ScreenX::SCollection: return sCollection;
    case ScreenX::SExchange: return sExchange;
    case ScreenX::SSpin: return sSpin;
    case ScreenX::SGloves: return sGloves;
    case ScreenX::SArena: return sArena;
    }
    return nullptr;
}

UIController* UIManager::PopupView(Popup p) const {
    switch (p) {
    case Popup::None: return nullptr;
    case Popup::PSettings: return pSettings;
    case Popup::PChangeInfo: return pChangeInfo;
    case Popup::PArenaLoading: return pArenaLoading;
    case Popup::PDaily: return pDaily;
    case Popup::PTutorial1: return pTutorial1;
    case Popup::PTutorial2: return pTutorial2;
    case Popup::PTutorial3: return pTutorial3;
    case Popup::PTutorial4: return pTutorial4;
    case Popup::PTutorial5: return pTutorial5;
    }
    return nullptr;
}

void UIManager::Back() {
    auto shown = [](UIController* v) { return v && v->IsAlive() && v->node()->activeInHierarchy(); };
    // A popup without a back button returns false, and the key then falls through to the screen
    // below.
    if (UIController* p = PopupView(currentPopup); shown(p) && p->Back()) return;
    if (UIController* s = ScreenView(currentScreen); shown(s)) s->Back();
}

void UIManager::Listen() {
    GameEvents& e = GameEvents::Of(*node()->scene());
    heard_.clear();
    heard_.push_back(e.hudInput.Connect([this](bool on) {
        if (SIngame* hud = ins == this ? ingame() : nullptr) hud->HudInput(on);
    }));
    heard_.push_back(e.crossHair.Connect([this](bool on) {
        if (SIngame* hud = ins == this ? ingame() : nullptr) hud->ShowCrossHair(on);
    }));
    heard_.push_back(e.skipButton.Connect([this](bool on) {
        if (SIngame* hud = ins == this ? ingame() : nullptr)
            if (hud->btnSkip) hud->btnSkip->node()->SetActive(on);
    }));
    heard_.push_back(e.arenaMemberFell.Connect([this](int id) {
        if (ins == this) RedArenaSlot(id);
    }));
    heard_.push_back(e.levelEnded.Connect([this](const LevelEnd& end) {
        if (ins == this) ShowScreen(ScreenAfter(end));
    }));
    TutorialProgress& t = TutorialProgress::Of(*node()->scene());
    // The answer travels back through the reference: held becomes true only when the throw hint is
    // now on screen, and stays untouched if another manager has taken over.
    heard_.push_back(t.caught.Connect([this](bool& held) {
        if (ins == this) held = tutorial::AfterCatch();
    }));
    heard_.push_back(t.playerMonsterHurt.Connect([this](MonsterInfo* hurt) {
        if (ins == this) tutorial::PlayerMonsterHurt(hurt);
    }));
}

// The arena bar's portraits are named by the monster's ID; the first of that species whose slot
// is not red yet turns red.
void UIManager::RedArenaSlot(int id) {
    if (!arenaMonsterView) return;
    const std::string name = std::to_string(id);
    const engine::Color red(1.f, 0.f, 0.f, 1.f);
    auto images = arenaMonsterView->node()->GetComponentsInChildren<engine::ui::Image>(true);
    for (engine::ui::Image* img : images) {
        // The name sits on the portrait, but the colour changes on its parent's image. With two
        // members of ID 7, the first fall reddens the first slot; the second fall finds that one
        // red, skips it and reddens the next.
        if (img->node()->name() != name || !img->node()->parent()) continue;
        auto* bg = img->node()->parent()->GetComponent<engine::ui::Image>();
        if (!bg || bg->color == red) continue;
        bg->color = red;
        return;
    }
}

ScreenX UIManager::ScreenAfter(const LevelEnd& end) {
    switch (end.how) {
    case LevelEnd::How::Won: return ScreenX::SWin;
    case LevelEnd::How::Lost: return ScreenX::SLose;
    case LevelEnd::How::Left: return end.what == LevelEnd::What::Arena ? ScreenX::SArena : ScreenX::SHome;
    }
    return ScreenX::SHome;
}

// A newer manager may have put itself in `ins` already, and its entry must survive this one's end.
UIManager::~UIManager() {
    if (ins == this) ins = nullptr;
}

SHome* UIManager::home() const { return dynamic_cast<SHome*>(sHome); }
SIngame* UIManager::ingame() const { return dynamic_cast<SIngame*>(sIngame); }
PSettings* UIManager::settings() const { return dynamic_cast<PSettings*>(pSettings); }

// The first frame's work runs in its update, after every first-frame start, so the game
// controller has loaded the level (and its boss) the home screen reads.
void UIManager::OnUpdate() {
    if (firstFrameDone_) return;
    // Set before the work, so it is not started again next frame even if a step below throws.
    firstFrameDone_ = true;
    ShowScreen(ScreenX::SHome);
    auto* gc = GameController::ins;
    bool firstPlay = gc && gc->prefs && gc->prefs->GetInt(game::StaticString::checkFirstTimePlay) == 1 && gc->CollectionIsEmpty();
    // Popup::None is worth the call too: it runs Show(false) on each popup, whatever state its
    // node was built in.
    ShowPopup(firstPlay ? Popup::PTutorial5 : Popup::None);
    // What was paid for before the last quit is given now.
    SExchange::CompleteStoredTrade();
    if (auto* spin = dynamic_cast<SSpin*>(sSpin)) {
        // The call is made whether or not a toast is set; only the message depends on it. An empty
        // string means there is nothing to tell.
        std::string prize = spin->PayPrizeOwedFromLastRun();
        if (!prize.empty() && toast) toast(prize);
    }
}

// Home and the HUD share one level group, so ShowScreen moves it under whichever of them is about
// to show. Other screens leave it where it was last.
void UIManager::AdoptLevelGroup(UIController* owner) {
    SHome* h = home();
    if (!h || !h->groupShowLevel || !owner) return;
    engine::Node* group = h->groupShowLevel->node();
    if (group->parent() == owner->node()) return;
    // Both owners fill the canvas, so the anchored position means the same place under either.
    group->SetParent(owner->node(), false);
}

void UIManager::ShowScreen(ScreenX s) {
    if (s == ScreenX::SHome) {
        AdoptLevelGroup(sHome);
        ShowMonsterView(EnumMonsterView::NormalMonsterView);
    } else if (s == ScreenX::SIngame) {
        AdoptLevelGroup(sIngame);
        auto* gc = GameController::ins;
        ShowMonsterView(gc && gc->isInArena ? EnumMonsterView::ArenaMonsterView : EnumMonsterView::NormalMonsterView);
        // Counting starts at 1, so entry 0 keeps whatever state it had.
        if (monsterView)
            for (size_t i = 1; i < monsterView->allBallButton.size(); ++i)
                if (monsterView->allBallButton[i]) monsterView->allBallButton[i]->SetInteractable(true);
    } else {
        ShowMonsterView(EnumMonsterView::None);
    }
    // The two lists are matched by index, as sLose at 2 goes with ScreenX::SLose at 2. A new
    // screen needs its entry at the same place in both, and a case in ScreenView for the back key.
    UIController* screens[] = {sHome, sIngame, sLose, sWin, sEvolve, sShop, sCollection, sExchange, sSpin, sGloves, sArena};
    ScreenX ids[] = {ScreenX::SHome, ScreenX::SIngame, ScreenX::SLose, ScreenX::SWin, ScreenX::SEvolve, ScreenX::SShop,
                     ScreenX::SCollection, ScreenX::SExchange, ScreenX::SSpin, ScreenX::SGloves, ScreenX::SArena};
    // Set before the views are shown and before ShowPopup below, which reads it to decide whether
    // the play hint belongs on screen.
    currentScreen = s;
    auto& events = engine::ui::EventSystem::Of(*node()->scene());
    // Views are handled in list order, not old one first: going from the win screen to home shows
    // home before the win screen is told to hide. A view's Show must not count on the others being
    // hidden already.
    for (size_t i = 0; i < std::size(screens); ++i)
        if (screens[i]) {
            // While a screen slides in or out, taps wait for it to settle.
            events.HoldPointerDuringSlides(screens[i]->node());
            screens[i]->Show(ids[i] == s);
        }
    // A tutorial hint goes with its screen; home shows its own again while the first play waits.
    if (tutorial::IsHint(currentPopup) && tutorial::ScreenOf(currentPopup) != s) ShowPopup(Popup::None);
    // This covers arriving at home with no popup open. When a HUD hint was open instead, the
    // ShowPopup(None) above has already turned into PTutorial5, so the test for None fails and the
    // hint is not shown twice.
    if (s == ScreenX::SHome && currentPopup == Popup::None && SHome::IsFirstPlay()) ShowPopup(Popup::PTutorial5);
}

void UIManager::ShowPopup(Popup p) {
    // Closing a popup opened over home before the first play brings the play hint back.
    if (p == Popup::None && currentScreen == ScreenX::SHome && currentPopup != Popup::None && currentPopup != Popup::PTutorial5 &&
        SHome::IsFirstPlay())
        p = Popup::PTutorial5;
    // The order must follow the Popup enum without its None: index i stands for value i + 1.
    // PDaily has value 4 and sits at index 3, while None is 0, matches no index and so hides them
    // all.
    UIController* popups[] = {pSettings, pChangeInfo, pArenaLoading, pDaily, pTutorial1, pTutorial2, pTutorial3, pTutorial4, pTutorial5};
    auto& events = engine::ui::EventSystem::Of(*node()->scene());
    for (size_t i = 0; i < std::size(popups); ++i)
        if (popups[i]) {
            events.HoldPointerDuringSlides(popups[i]->node());
            popups[i]->Show(int(i) + 1 == int(p));
        }
    // Updated after the loop, so code that runs inside a popup's Show still reads the previous
    // popup here.
    currentPopup = p;
    // Tells the rest of the scene which lesson is on screen. Any popup other than these two hints
    // resets it to None, also one that replaces a hint.
    TutorialProgress::Of(*node()->scene()).shown = p == Popup::PTutorial3   ? TutorialProgress::Hint::Throw
                                                   : p == Popup::PTutorial4 ? TutorialProgress::Hint::Recall
                                                                            : TutorialProgress::Hint::None;
    // Screens other than home and the HUD hide the monster bar, so this popup turns it on itself.
    // It stays on after the popup closes, until the next ShowScreen decides again.
    if (p == Popup::PChangeInfo) ShowMonsterView(EnumMonsterView::NormalMonsterView);
}

// Both bars are told each time, so switching to one hides the other and None hides both.
void UIManager::ShowMonsterView(EnumMonsterView mv) {
    if (monsterView) monsterView->Show(mv == EnumMonsterView::NormalMonsterView);
    if (arenaMonsterView) arenaMonsterView->Show(mv == EnumMonsterView::ArenaMonsterView);
}

void UIManager::ShowComingSoon() {
    if (toast) toast("Coming soon");
}

void PlayUiSound(const char* name) {
    if (AudioManager::ins) AudioManager::ins->PlayOther(name, 1);
}

engine::PreferenceStore* GamePrefs() { return GameController::ins ? GameController::ins->prefs : nullptr; }
