/*
 * Builds the three-page species album when shown and hands out its milestone rewards. Show counts
 * the caught species per world while it spawns the items, sets the sliders' scale from the totals
 * and passes the counts to SpawnReward, which places the reward buttons along the sliders. A claim
 * goes through Claim to ClaimMonster or ClaimMonsterBall, which act on the monster bar, and is
 * then saved under the reward's ID. A saved status of true means still unclaimed. CheckReward
 * answers from saved data alone, so it works without the screen being open.
 */
#include "game/ui/s_collection.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/store/preference_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"

using SS = game::StaticString;
using engine::Color;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

bool InWorld(const MonsterInfo* m, int w) { return std::find(m->world.begin(), m->world.end(), w) != m->world.end(); }

// Caught monsters per page: each caught species counts once on every page of its worlds.
std::array<int, 3> CaughtPerWorld() {
    std::array<int, 3> n{0, 0, 0};
    auto* gc = GameController::ins;
    if (!gc) return n;
    std::vector<int> ids = gc->LoadMonsterCollection();
    std::set<int> caught(ids.begin(), ids.end());
    // The loop runs over the species and not over the saved IDs, so an ID saved twice adds no more
    // than one saved once, and a saved ID that no species has adds nothing.
    for (MonsterInfo* m : gc->allMonster)
        if (m && caught.count(m->ID))
            for (int w = 0; w < 3; ++w) n[size_t(w)] += InWorld(m, w) ? 1 : 0;
    return n;
}

// Used as tints: white leaves a portrait in its own colours, black reduces it to a silhouette.
const Color kWhite(1.f, 1.f, 1.f, 1.f);
const Color kBlack(0.f, 0.f, 0.f, 1.f);

}  // namespace

// ---- one reward -------------------------------------------------------------------------

void CollectionReward::OnSpawn(ClaimMode _claimMode, Vec2 anchoredPosition, engine::Vec4 anchor, int _rewardPoint,
                               int _currentPoint, bool status, int _ID, int _IDMonsterReward) {
    claimMode = _claimMode;
    rewardPoint = _rewardPoint;
    currentPoint = _currentPoint;
    thisID = _ID;
    IDMonsterReward = _IDMonsterReward;
    // `status` is true while the reward is unclaimed. With 15 needed, 14 caught leaves the button
    // off and 15 turns it on, unless the reward was already claimed.
    if (thisBtn) thisBtn->interactable = currentPoint >= rewardPoint && status;
    std::string unclaimed;
    if (thisImg) {
        if (claimMode == ClaimMode::claimMonster) {
            MonsterInfo* m = GameController::ins ? GameController::ins->FindMonster(IDMonsterReward) : nullptr;
            thisImg->sprite = m ? m->avatar[1] : nullptr;
            thisImg->color = kBlack;
            unclaimed = "???";
        } else {
            thisImg->sprite = spriteBox;
            thisImg->color = kWhite;
        }
    }
    if (txtRewardPoint) txtRewardPoint->SetText(std::to_string(rewardPoint));
    if (txtClaimStatus) {
        if (status) {
            txtClaimStatus->SetText(unclaimed);
            txtClaimStatus->color = kWhite;
            txtClaimStatus->fontSize = 40.f;
        } else {
            ShowClaimed();
        }
    }
    // The handle's anchors are copied along with its position, because the same anchoredPosition
    // under other anchors would land somewhere else on the bar.
    if (auto* rt = ui::RectTransform::Of(node())) {
        rt->anchorMin = Vec2(anchor.x, anchor.y);
        rt->anchorMax = Vec2(anchor.z, anchor.w);
        rt->anchoredPosition = anchoredPosition;
    }
}

// Does not test the caught count itself; it relies on OnSpawn having enabled the button only for a
// reached, unclaimed reward. The false saved under thisID is what SpawnReward and CheckReward
// later read as claimed.
void CollectionReward::Claim() {
    PlayUiSound("Win");
    auto* screen = UIManager::ins ? dynamic_cast<SCollection*>(UIManager::ins->sCollection) : nullptr;
    if (claimMode == ClaimMode::claimMonster) {
        if (screen) screen->ClaimMonster(IDMonsterReward);
    } else if (screen) {
        screen->ClaimMonsterBall();
    }
    // The reward object stays on the bar until the next Show rebuilds it, so its button has to go
    // off here to stop a second claim.
    if (thisBtn) thisBtn->interactable = false;
    if (GameController::ins) GameController::ins->SaveCollectionReward(thisID, false);
    ShowClaimed();
}

// "Claimed" in its small red face at once: in the large face it would run onto the next reward.
void CollectionReward::ShowClaimed() {
    if (!txtClaimStatus) return;
    txtClaimStatus->SetText("Claimed");
    txtClaimStatus->color = Color(1.f, 0.f, 0.f, 1.f);
    txtClaimStatus->fontSize = 25.f;
}

// ---- the screen -------------------------------------------------------------------------

void SCollection::AutoAnchorPosBottomLeft(ui::RectTransform* rect, Vec2 anchoredPosition) {
    if (!rect) return;
    // With anchors and pivot all at zero, the position is the distance from the parent's lower
    // left corner to the rectangle's own lower left corner.
    rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(0.f);
    rect->anchoredPosition = anchoredPosition;
}

void SCollection::ClearPages() {
    for (ui::RectTransform* content : contentOfList) {
        if (!content) continue;
        // Iterates over a copy of the child list, so the loop does not depend on what Destroy does
        // to the live one. Items and number labels are both children of the content, so both go.
        for (auto& child : std::vector(content->node()->children())) node()->scene()->Destroy(child.get());
    }
}

// The order matters: old items go first, the new ones are counted as they spawn, the sliders get
// their maximum, and only then can SpawnReward measure positions on them.
void SCollection::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    auto* gc = GameController::ins;
    if (!gc) return;
    for (ui::RectTransform* content : contentOfList)
        if (content) content->anchoredPosition.x = 0.f;
    if (imgBGCollection) imgBGCollection->anchoredPosition = Vec2(0, -2000);
    ClearPages();  // a screen left without its back button keeps no stale items

    std::vector<int> ids = gc->LoadMonsterCollection();
    std::set<int> caught(ids.begin(), ids.end());
    std::array<int, 3> items{0, 0, 0}, upper{0, 0, 0}, lower{0, 0, 0}, caughtCount{0, 0, 0};
    engine::Scene& s = *node()->scene();
    for (MonsterInfo* m : gc->allMonster) {
        if (!m) continue;
        for (int w = 0; w < 3; ++w) {
            if (!InWorld(m, w) || !contentOfList[size_t(w)]) continue;
            ui::RectTransform* content = contentOfList[size_t(w)];
            engine::Node* n = imgMonsterInCollectionPrefabs ? s.Instantiate(imgMonsterInCollectionPrefabs, content->node()) : nullptr;
            auto* item = n ? n->GetComponent<MonsterInCollection>() : nullptr;
            if (!item) continue;
            item->IDMonster = m->ID;
            if (item->thisImg) item->thisImg->sprite = m->avatar[1];
            // Species that can evolve fill the upper row, the others the lower one, each row with
            // its own column counter. The third item of a row has counter 2 and lands at x = 256 *
            // 2 + 45 = 557.
            if (m->IDMonsterEvolve >= 1) AutoAnchorPosBottomLeft(item->rect, Vec2(256.f * float(upper[size_t(w)]++) + 45.f, 250.f));
            else AutoAnchorPosBottomLeft(item->rect, Vec2(256.f * float(lower[size_t(w)]++) + 45.f, 0.f));
            bool isCaught = caught.count(m->ID) > 0;
            // The picture keeps the item's size whatever the portrait's resolution.
            if (item->thisImg) item->thisImg->color = isCaught ? kWhite : kBlack;
            if (isCaught) ++caughtCount[size_t(w)];
            // Numbering runs through both rows of a page together and starts at 1. Label 1 lands
            // at x = 45 and label 2 at 301, the same column grid as the items; 7 is printed as
            // #007.
            int k = ++items[size_t(w)];
            if (txtMonsterPrefabs) {
                engine::Node* label = s.Instantiate(txtMonsterPrefabs, content->node());
                AutoAnchorPosBottomLeft(ui::RectTransform::Of(label), Vec2(256.f * float(k) - 211.f, 450.f));
                if (auto* t = label->GetComponent<ui::Text>()) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "#%03d", k);
                    t->SetText(buf);
                }
            }
        }
    }
    // Opens on the first page through SelectPage, so the tab sprites are set, and the click sound
    // and the slide play here too.
    BtnGrass();
    for (int w = 0; w < 3; ++w) {
        if (slideReward[size_t(w)]) slideReward[size_t(w)]->maxValue = float(items[size_t(w)]);
        if (txtReward[size_t(w)]) txtReward[size_t(w)]->SetText(std::to_string(caughtCount[size_t(w)]));
    }
    // The previous show's rewards sit beside the slider handles, where ClearPages does not reach.
    // They must be gone and the list empty before SpawnReward appends new ones.
    for (CollectionReward* r : allCollectionReward)
        if (r && r->IsAlive()) s.Destroy(r->node());
    allCollectionReward.clear();
    SpawnReward(caughtCount[0], caughtCount[1], caughtCount[2]);
    // 128 is half the 256 column step, because two rows share the columns: 40 items give a width
    // of 5152.
    for (int w = 0; w < 3; ++w)
        if (contentOfList[size_t(w)]) contentOfList[size_t(w)]->sizeDelta = Vec2(128.f * float(items[size_t(w)]) + 32.f, 485.f);
    // The panel rises from -2000, overshoots to 100 and settles back at 0.
    if (auto* panel = imgBGCollection)
        ui::TweenAnchorPos(panel, Vec2(0, 100), 0.4f)->OnComplete([panel] { ui::TweenAnchorPos(panel, Vec2(0, 0), 0.15f); });
}

// Uses the slider as a ruler: it is set to a reward's threshold, the handle's resulting place is
// copied to the reward, and at the end the slider gets the real count. On a scale of 0 to 60, the
// reward for 15 stands at a quarter of the bar.
void SCollection::SpawnReward(int _countRG, int _countRF, int _countRW) {
    auto* gc = GameController::ins;
    if (!gc) return;
    std::vector<bool> status = gc->LoadCollectionReward();
    const int counts[3] = {_countRG, _countRF, _countRW};
    for (int w = 0; w < 3; ++w) {
        ui::Slider* bar = slideReward[size_t(w)];
        if (!bar || !bar->handleRect || !collectionRewardPrefabs) continue;
        ui::RectTransform* handle = bar->handleRect;
        engine::Node* area = handle->node()->parent();
        for (const Reward& r : kRewards[size_t(w)]) {
            // Without notifying, because these values are just for measuring and listeners should
            // not take them for progress.
            bar->SetValueWithoutNotify(float(r.needed));
            engine::Node* n = node()->scene()->Instantiate(collectionRewardPrefabs, area);
            auto* reward = n ? n->GetComponent<CollectionReward>() : nullptr;
            if (!reward) continue;
            // An ID beyond the end of the saved list counts as unclaimed, so a short or empty save
            // leaves its rewards open.
            bool unclaimed = size_t(r.id) < status.size() ? status[size_t(r.id)] : true;
            reward->OnSpawn(r.mode, handle->anchoredPosition,
                            engine::Vec4(handle->anchorMin.x, handle->anchorMin.y, handle->anchorMax.x, handle->anchorMax.y),
                            r.needed, counts[w], unclaimed, r.id, r.monster);
            allCollectionReward.push_back(reward);
        }
        // The rewards were added after the handle; moving it to the end draws it over them again.
        handle->node()->SetAsLastSibling();
        bar->SetValueWithoutNotify(float(counts[w]));
    }
}

// Applies the same condition as the button in OnSpawn. With 31 caught on a page, its first reward
// claimed and its second not, the threshold of 30 makes this true.
bool SCollection::CheckReward() {
    auto* gc = GameController::ins;
    if (!gc) return false;
    std::array<int, 3> caught = CaughtPerWorld();
    std::vector<bool> status = gc->LoadCollectionReward();
    for (int w = 0; w < 3; ++w)
        for (const Reward& r : kRewards[size_t(w)])
            if (caught[size_t(w)] >= r.needed && (size_t(r.id) >= status.size() || status[size_t(r.id)])) return true;
    return false;
}

void SCollection::SelectPage(int page) {
    PlayUiSound("Click");
    for (int i = 0; i < 3; ++i) {
        ui::Image* tab = btnTab[size_t(i)];
        if (!tab) continue;
        // Sprite 1 is the selected look, 0 the unselected one. The native size is then taken
        // again, since the two sprites may differ in size.
        tab->sprite = spritesBtnTab[size_t(i)][i == page ? 1 : 0];
        if (tab->sprite) tab->SetNativeSize();
    }
    // The pages lie side by side, 720 apart, and the whole strip moves: page 2 comes into view at
    // -720. `page` indexes this table directly, so it must be 0, 1 or 2.
    static constexpr float kX[3] = {720.f, 0.f, -720.f};
    if (allMonsterView) ui::TweenAnchorPosX(allMonsterView, kX[page], 0.25f);
}

void SCollection::BtnGrass() { SelectPage(0); }
void SCollection::BtnFire() { SelectPage(1); }
void SCollection::BtnWater() { SelectPage(2); }

void SCollection::BtnBack() {
    PlayUiSound("Click");
    // The tweens may finish after the screen is destroyed; the weak reference lets `leave` notice
    // that before it touches a member.
    std::weak_ptr<engine::Component> self = weak();
    auto leave = [self, this] {
        if (self.expired()) return;
        ClearPages();
        if (UIManager::ins) UIManager::ins->ShowScreen(ScreenX::SHome);
    };
    auto* panel = imgBGCollection;
    if (!panel) {
        leave();
        return;
    }
    // Show's entrance in reverse: a small lift, then the drop out of view. The pages are cleared
    // only after the drop, so they do not empty while still visible.
    ui::TweenAnchorPos(panel, Vec2(0, 100), 0.15f)->OnComplete([panel, leave] { ui::TweenAnchorPos(panel, Vec2(0, -2000), 0.4f)->OnComplete(leave); });
}

void SCollection::ClaimMonsterBall() {
    PlayUiSound("Click");
    auto* gc = GameController::ins;
    if (UIManager::ins && UIManager::ins->monsterView) UIManager::ins->monsterView->AddEmptyButtonNotScroll();
    if (gc) {
        gc->SaveMonsterView();  // the new slot outlives a restart
        // This key gets 2 after a slot reward and 3 after a monster reward in ClaimMonster.
        if (gc->prefs) gc->prefs->SetInt(SS::saveCollectionRewardClaimed, 2);
    }
}

// The species is looked up through the GameController, so without one nothing is handed over or
// stored.
void SCollection::ClaimMonster(int IDMonsterReward) {
    PlayUiSound("Click");
    auto* gc = GameController::ins;
    if (!gc) return;
    if (UIManager::ins && UIManager::ins->monsterView) UIManager::ins->monsterView->RewardMonster(gc->FindMonster(IDMonsterReward));
    if (gc->prefs) gc->prefs->SetInt(SS::saveCollectionRewardClaimed, 3);
}
