#include "game/ui/s_ingame.h"

#include "game/ui/buff.h"

#include "game/ui/fixed_touch_field.h"

#include "engine/anim/animator.h"
#include "engine/store/preference_store.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/modes/arena_match.h"
#include "game/ui/s_arena.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

// Between the last wild monster leaving a main-line or special-world map and the win screen.
// (Boss levels hide the back button for their own win sequence; a map without wild monsters
// there is still being fought over by the boss.)
static bool LevelBeingWon(const GameController& gc) {
    if (gc.winChecked) return true;
    if (!gc.isPlaying || gc.isInArena || !gc.listEnemyMonster.empty()) return false;
    return gc.isInSpecialWorld || gc.LevelKind() == 0;
}

static engine::ui::RectTransform* RectOf(engine::Component* c) {
    return c ? c->node()->GetComponent<ui::RectTransform>() : nullptr;
}

void SIngame::HudInput(bool on) {
    if (touchField) touchField->SetEnabled(on);
    if (btnBack) btnBack->node()->SetActive(on);
}

void SIngame::ShowCrossHair(bool on) {
    if (crossHair) crossHair->node()->SetActive(on);
}

void SIngame::Show(bool value) {
    UIController::Show(value);
    // The touch field lives on its own canvas below the HUD's buttons and comes and goes with it.
    if (touchField) touchField->node()->parent()->SetActive(value);
    if (!value) return;
    if (btnSkip) btnSkip->node()->SetActive(false);
    auto* gc = GameController::ins;
    SHome* home = UIManager::ins ? UIManager::ins->home() : nullptr;
    if (gc && gc->isInArena) {
        if (home && home->groupShowLevel) home->groupShowLevel->node()->SetActive(false);
        StartRoutine(IEArenaCountdown());
    } else if (home) {
        bool superBoss = home->ShowLevel(false);
        if (auto* g = home->groupShowLevel) {
            g->node()->SetActive(true);
            g->anchoredPosition = Vec2(superBoss ? 30.f : 75.f, 250.f);
            ui::TweenAnchorPosY(g, -150.f, 0.5f);
        }
    }
    if (btnNo) btnNo->SetActive(gc && gc->isChoosingBuff);
    if (auto* back = RectOf(btnBack)) {
        back->anchoredPosition = Vec2(75, 150);
        ui::TweenAnchorPos(back, Vec2(75, -125), 0.35f)->OnComplete([back] { ui::TweenAnchorPos(back, Vec2(75, -75), 0.15f); });
    }
}

engine::Routine SIngame::IEArenaCountdown() {
    if (auto* lobby = UIManager::ins ? dynamic_cast<SArena*>(UIManager::ins->sArena) : nullptr) lobby->IntroArena();
    co_await engine::WaitSeconds(10.f);
    ArenaStartBattle();
    // An opponent team drawn with every place empty throws nothing: nothing would ever end
    // the match, so a field still empty once the balls have landed counts as cleared.
    co_await engine::WaitSeconds(3.f);
    auto* gc = GameController::ins;
    if (gc && gc->isInArena && gc->isPlaying && gc->listEnemyMonster.empty() && gc->listBallSpawned.empty()) gc->CheckWin();
}

std::vector<int> SIngame::ChooseBuff() {
    engine::Random& rng = node()->scene()->random;
    int a, b;
    do {
        a = rng.Range(0, 5);
        b = rng.Range(0, 5);
    } while (a == b);
    return {a, b};
}

Buff* SIngame::MakeCard(Vec2 from, Vec2 to) {
    engine::Node* n = node()->scene()->Instantiate(buffPrefabs->node()->sourceTemplate(), node());
    auto* card = n ? n->GetComponent<Buff>() : nullptr;
    if (!card) return nullptr;
    if (card->thisRectTransform) {
        card->thisRectTransform->anchoredPosition = from;
        ui::TweenAnchorPos(card->thisRectTransform, to, 0.35f);
    }
    return card;
}

void SIngame::LoadBuff() {
    auto* gc = GameController::ins;
    if (!gc) return;
    if (!buffPrefabs) {
        StartByLevelKind();
        return;
    }
    gc->BeginBuffChoice();
    if (touchField) touchField->SetEnabled(false);
    if (btnNo) btnNo->SetActive(true);
    buff1 = MakeCard(Vec2(-500, 15), Vec2(-150, 15));
    buff2 = MakeCard(Vec2(500, 15), Vec2(150, 15));
    std::vector<int> pick = ChooseBuff();
    if (buff1) buff1->OnSpawn(pick[0], 1);
    if (buff2) buff2->OnSpawn(pick[1], 2);
}

void SIngame::StartByLevelKind() {
    auto* gc = GameController::ins;
    if (!gc) return;
    if (gc->prefs) gc->prefs->SetInt(SS::saveBuff, -1);
    int kind = SHome::LevelKind(gc->LevelNumber());
    SHome* home = UIManager::ins ? UIManager::ins->home() : nullptr;
    MonsterView* bar = UIManager::ins ? UIManager::ins->monsterView : nullptr;
    if (kind == 2 || kind == 1) {
        if (btnSkip) btnSkip->node()->SetActive(false);
        if (kind == 1 && bar) bar->SetSlotsInteractable(false);
        if (home) home->IntroSpecialMap();
    } else {
        if (btnSkip) btnSkip->node()->SetActive(true);
        if (bar) bar->SetSlotsInteractable(true);
        gc->StartPlaying();
    }
    gc->EndBuffChoice();
}

void SIngame::BtnNo() {
    if (AudioManager::ins) AudioManager::ins->PlayOther("Click", 1);
    if (btnNo) btnNo->SetActive(false);
    auto finish = [this] {
        // The field comes back first; a boss level's intro switches it off again until play begins.
        if (touchField) touchField->SetEnabled(true);
        StartByLevelKind();
        DestroyCards();
    };
    if (!buff1 || !buff2 || !buff1->thisRectTransform || !buff2->thisRectTransform) {
        finish();
        return;
    }
    ui::TweenAnchorPosX(buff1->thisRectTransform, -500.f, 0.25f);
    ui::TweenAnchorPosX(buff2->thisRectTransform, 500.f, 0.25f)->OnComplete(finish);
}

void SIngame::DestroyCards() {
    for (Buff** b : {&buff1, &buff2}) {
        if (*b && (*b)->IsAlive()) node()->scene()->Destroy((*b)->node());
        *b = nullptr;
    }
}

void SIngame::BtnSkipLevel() {
    auto skip = [this] {
        if (btnSkip) btnSkip->node()->SetActive(false);
        auto* gc = GameController::ins;
        if (!gc) return;
        auto list = gc->listEnemyMonster;  // each despawn removes itself from the list later
        for (EnemyMonster* e : list)
            if (e) e->OnDespawn(true);
    };
    if (ManagerAds::ins) ManagerAds::ins->ShowRewarded(skip, "Unknown");
    else skip();
}

void SIngame::BtnBack() {
    if (AudioManager::ins) AudioManager::ins->PlayOther("Click", 1);
    if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial(nullptr, "BtnHome");
    auto* gc = GameController::ins;
    if (gc && (gc->isMoving || !gc->listBallSpawned.empty())) return;
    // A cleared map is being judged or cheered: the level is won and the win screen comes.
    if (gc && LevelBeingWon(*gc)) return;
    if (buff1 && buff2 && buff1->IsAlive() && buff2->IsAlive() && buff1->thisRectTransform && buff2->thisRectTransform) {
        ui::TweenAnchorPos(buff1->thisRectTransform, Vec2(-500, 15), 0.35f);
        ui::TweenAnchorPos(buff2->thisRectTransform, Vec2(500, 15), 0.35f);
    }
    auto* back = RectOf(btnBack);
    if (!back) {
        LeaveLevel();
        return;
    }
    ui::TweenAnchorPos(back, Vec2(75, -125), 0.15f)->OnComplete([this, back] {
        ui::TweenAnchorPos(back, Vec2(75, 75), 0.175f)->OnComplete([this] {
            // Leaving a match is losing it: the lose screen's exit runs while it stays hidden.
            auto* g = GameController::ins;
            auto* lose = UIManager::ins ? dynamic_cast<SLose*>(UIManager::ins->sLose) : nullptr;
            if (g && g->isInArena && lose) lose->BtnNo();
            else LeaveLevel();
        });
    });
}

void SIngame::LeaveLevel() {
    auto* gc = GameController::ins;
    if (gc) {
        gc->StopLevel();
        gc->ResetMonsterBallBoss(true);
        gc->LoadMonsterView();
        if (SHome::IsFirstPlay()) {
            gc->LoadTutorial();
        } else {
            if (gc->prefs) gc->prefs->SetInt(SS::checkFirstTimePlay, 0);
            gc->LoadLevel();
        }
        if (auto* p = gc->player) {
            if (p->animator && !p->clipIdle1.empty()) p->animator->Play(p->clipIdle1);
            p->DisableLaser();
            if (p->handEvents) p->handEvents->DropHeld();
        }
    }
    // Cards still offered or shown go; the field they switched off comes back for the next play.
    DestroyCards();
    if (touchField) touchField->SetEnabled(true);
    if (auto* ui = UIManager::ins) {
        // An aiming hint of the first play does not follow the player home; home's own does.
        if (ui->currentPopup >= Popup::PTutorial1) ui->ShowPopup(SHome::IsFirstPlay() ? Popup::PTutorial5 : Popup::None);
        ui->ShowScreen(ScreenX::SHome);
    }
}
