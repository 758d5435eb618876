#include "game/level/monster_view.h"

#include "engine/render/components.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"

static int SavedLevel() {
    auto* gc = GameController::ins;
    return gc && gc->prefs ? gc->prefs->GetInt(game::StaticString::saveLevel) : 0;
}

std::string BtnChoseMonster::text() const { return thisText ? thisText->text : std::string(); }

bool BtnChoseMonster::IsDead() const { return isSpawnedObj && text() == "X"; }

void BtnChoseMonster::MarkDead() {
    if (thisText) thisText->SetText("X");
    if (thisBtn)
        if (auto* img = thisBtn->node()->GetComponent<engine::ui::Image>()) img->color = engine::Color(1, 0, 0, 1);
    monsterSpawned = nullptr;
    isSpawnedObj = true;
}

void BtnChoseMonster::SetInteractable(bool value) {
    if (thisBtn) thisBtn->SetInteractable(value);
}

void BtnChoseMonster::OnSpawn() {
    auto* gc = GameController::ins;
    if (IDMonster > 0 && gc) {
        for (MonsterInfo* m : gc->allMonster)
            if (m && m->ID == IDMonster) {
                if (thisText) thisText->SetText(m->monsterName);
                if (imgAvatar) imgAvatar->sprite = m->avatar[0];
                break;
            }
        if (thisBtn)
            if (auto* img = thisBtn->node()->GetComponent<engine::ui::Image>()) img->color = engine::Color(1, 1, 1, 1);
    } else if (unlockAtLevel <= SavedLevel() && imgAvatar) {
        imgAvatar->sprite = defaultAvatar;
    }
    bool unlocked = unlockAtLevel <= SavedLevel();
    SetInteractable(unlocked);
    isSpawnedObj = false;
}

void BtnChoseMonster::ChooseMonster(bool isPlayerClick) {
    auto* gc = GameController::ins;
    if (!gc || IsDead() || !gc->listBallSpawned.empty()) return;
    gc->chosenMonster = IDMonster;
    gc->currentBtnChoseMonster = this;
    (void)isPlayerClick;
}

void MonsterView::SortBtn() {
    allBtnMonster.clear();
    allBtnEmpty.clear();
    allBtnWatchVideo.clear();
    allBtnLock.clear();
    tempAllBallButton.clear();
    if (allBallButton.empty()) return;
    allBtnWatchVideo.push_back(allBallButton[0]);
    int level = SavedLevel();
    for (size_t i = 1; i < allBallButton.size(); ++i) {
        BtnChoseMonster* b = allBallButton[i];
        b->OnSpawn();
        if (b->IDMonster > 0) allBtnMonster.push_back(b);
        else if (level < b->unlockAtLevel) allBtnLock.push_back(b);
        else allBtnEmpty.push_back(b);
    }
    for (auto* group : {&allBtnMonster, &allBtnEmpty, &allBtnWatchVideo, &allBtnLock})
        tempAllBallButton.insert(tempAllBallButton.end(), group->begin(), group->end());
}

void MonsterView::AddMonsterToBtn(const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar,
                                  BtnChoseMonster* btn) {
    if (!btn && GameController::ins) btn = GameController::ins->currentBtnChoseMonster;
    if (!btn) return;
    btn->IDMonster = ID;
    if (btn->thisText) btn->thisText->SetText(nameOfMonster);
    if (btn->imgAvatar) btn->imgAvatar->sprite = std::move(avatar);
}

void MonsterView::AddEmptyButtonNotScroll() {
    BtnChoseMonster* b = makeSlot ? makeSlot(*this) : nullptr;
    if (!b) {
        engine::Node* n = node()->scene()->CreateNode("Slot", node());
        b = n->AddComponent<BtnChoseMonster>();
    }
    b->IDMonster = -1;
    allBallButton.push_back(b);
}

void MonsterView::SetSlotsInteractable(bool value) {
    for (size_t i = 1; i < allBallButton.size(); ++i) allBallButton[i]->SetInteractable(value);
}

void MonsterView::Access::SetSlot(int i, int IDMonster, int unlockAtLevel) {
    auto* b = v_.allBallButton[size_t(i)];
    b->IDMonster = IDMonster;
    b->unlockAtLevel = unlockAtLevel;
}
