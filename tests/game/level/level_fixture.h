#pragma once
// A small level: a game controller with a four-species catalogue, a five-row level script,
// two normal maps and an evolve map on walkable ground, the five pools, an avatar whose hand
// state machine keeps its triggers visible, the real monster bar on a 720 x 1280 screen, and
// a private data folder. The controller's first frame loads level 1 (two or three wild
// monsters of species 1 and 2); tests that want their own map call ClearMap().
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/paths.h"
#include "engine/nav/nav_graph.h"
#include "engine/physics/collider.h"
#include "engine/platform/screen.h"
#include "engine/store/preference_store.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"
#include "game/foundation/map_controller.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/hand_events.h"
#include "game/player/player_controller.h"
#include "game/foundation/layers.h"
#include "game/scene/monster_bar_builder.h"
#include "game/scene/monster_builder.h"
#include "game/ui/ui_manager.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

namespace level_test {

// A screen that counts how often it was shown.
class CountingScreen : public UIController {
public:
    int shown = 0;
    void Show(bool value) override {
        UIController::Show(value);
        if (value) ++shown;
    }
};

inline MonsterRecipe Species(int ID, int evolvesTo, const std::string& name, float dmg, float health) {
    MonsterRecipe r;
    r.ID = ID;
    r.IDMonsterEvolve = evolvesTo;
    r.monsterName = name;
    r.world = {0};
    r.moveSpeed = 3.f;
    r.scaleIndex = 1.f;
    r.scanPlayerZone = 1.f;  // wild monsters ignore a far avatar unless a test says otherwise
    r.attackZone = 2.f;
    r.dmg = dmg;
    r.maxHealth = health;
    r.look.body = "round";
    r.look.primary = engine::Color(0.4f, 0.8f, 0.3f);
    r.look.secondary = engine::Color(0.8f, 0.9f, 0.5f);
    r.look.plan = "biped";
    r.look.ears = "round";
    r.look.extra = "none";
    r.look.pattern = "plain";
    return r;
}

class LevelWorld : public ::testing::Test {
protected:
    testing_support::TestScene ts{11, 1.f / 30.f};
    std::filesystem::path dir;
    std::unique_ptr<engine::PreferenceStore> store;
    // Rows 0..4: kinds 1 and 2, no evolved monsters, normal levels.
    game::TextTable script{
        "0,1,2,,,,,,,,,,,0,0\n1,1,2,,,,,,,,,,,0,0\n2,1,2,,,,,,,,,,,0,0\n3,1,2,,,,,,,,,,,0,0\n4,1,2,,,,,,,,,,,0,0"};
    std::shared_ptr<MonsterLibrary> lib;
    GameController* gc = nullptr;
    UIManager* ui = nullptr;
    MonsterView* bar = nullptr;
    PlayerController* player = nullptr;
    HandEvents* hand = nullptr;
    engine::NavGraph* graph = nullptr;
    CountingScreen *sWin = nullptr, *sLose = nullptr, *sEvolve = nullptr, *sHome = nullptr;
    engine::Node* poolsNode = nullptr;

    // Runs before the monster templates are built (portraits set here reach them).
    virtual void BeforePrototypes() {}
    // Unlock levels of the bar's initial slots.
    virtual std::vector<int> SlotUnlockLevels() const { return {0, 0, 0, 0}; }

    void SetUp() override {
        dir = testing_support::TestScratchPath("velmora-level");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        game::StaticString::Init(dir);
        store = engine::PreferenceStore::Open(":memory:");
        engine::PreferenceStore::SetInstance(store.get());

        engine::Scene& s = ts.scene();
        auto& screen = engine::Screen::Of(s);
        screen.width = 720;
        screen.height = 1280;
        s.AddSystem<engine::NavSystem>(s);

        poolsNode = s.CreateNode("Pools");
        poolsNode->AddComponent<PoolMap>();
        poolsNode->AddComponent<PoolEnemyMonster>();
        poolsNode->AddComponent<PoolPlayerMonster>();
        poolsNode->AddComponent<PoolMonsterBall>();
        poolsNode->AddComponent<PoolVFX>();

        MonsterCatalogue cat;
        cat.settings.groundLayerMask = layers::kWalkableMask;
        cat.species = {Species(1, 101, "Sprout", 8.f, 50.f), Species(2, -1, "Pebble", 8.f, 50.f),
                       Species(12, -1, "Ember", 8.f, 50.f), Species(101, -1, "Grove", 10.f, 80.f),
                       Species(170, -1, "Reef", 8.f, 50.f)};
        lib = MonsterLibrary::Create(cat);
        BeforePrototypes();
        auto protos = BuildMonsterPrototypes(s, *lib);

        engine::Node* gcNode = s.CreateNode("GameController");
        gcNode->SetActive(false);
        gc = gcNode->AddComponent<GameController>();
        gc->prefs = store.get();
        gc->txtLevelScript = &script;
        for (engine::Node* p : protos) gc->allMonster.push_back(p->GetComponent<MonsterInfo>());
        for (int i = 0; i < 2; ++i) gc->allNormalMaps.push_back(MapPrototype("Meadow" + std::to_string(i)));
        gc->evolveMaps = MapPrototype("Evolve");

        engine::Node* gNode = s.CreateNode("PathGraph");
        graph = gNode->AddComponent<engine::NavGraph>();
        graph->size = {60.f, 20.f, 60.f};
        graph->settings.walkableMask = layers::kWalkableMask;
        gc->pathGraph = graph;

        MakePlayer();
        gc->player = player;

        engine::Node* uiNode = s.CreateNode("UIManager");
        ui = uiNode->AddComponent<UIManager>();
        sWin = Screen("SWin");
        sLose = Screen("SLose");
        sEvolve = Screen("SEvolve");
        sHome = Screen("SHome");
        ui->sWin = sWin;
        ui->sLose = sLose;
        ui->sEvolve = sEvolve;
        ui->sHome = sHome;

        gcNode->SetActive(true);  // awake: first-run defaults
        store->SetInt(game::StaticString::checkFirstTimePlay, 0);
        store->SetInt(game::StaticString::saveLevel, 1);
        store->SetInt(game::StaticString::saveBuff, 4);  // no buff

        bar = BuildBar(SlotUnlockLevels());
        ui->monsterView = bar;
    }

    void TearDown() override {
        engine::PreferenceStore::SetInstance(nullptr);
        std::filesystem::remove_all(dir);
    }

    MonsterView* BuildBar(const std::vector<int>& unlockLevels) {
        scene::MonsterBarConfig cfg = scene::LoadMonsterBarConfig(engine::ContentDir() / "monster_bar.json");
        cfg.unlockAtLevel = unlockLevels;
        return scene::BuildMonsterBar(ts.scene(), cfg);
    }

    CountingScreen* Screen(const std::string& name) {
        engine::Node* n = ts->CreateNode(name);
        auto* c = n->AddComponent<CountingScreen>();
        n->SetActive(false);
        return c;
    }

    // A flat map 40 x 40 with three wild places ahead of the avatar's place.
    MapController* MapPrototype(const std::string& name) {
        auto tpl = engine::MakeTemplate("map-" + name, [name](engine::Scene& sc, engine::Node* parent) {
            engine::Node* root = sc.CreateNode(name, parent);
            auto* mc = root->AddComponent<MapController>();
            mc->world = World::Grass;
            engine::Node* ground = sc.CreateNode("Ground", root);
            ground->SetLayer(layers::kGround);
            ground->SetTag("Plane");
            ground->AddComponent<engine::PlaneCollider>()->SetSize({40.f, 40.f});
            auto place = [&](const std::string& n, engine::Vec3 p) {
                engine::Node* m = sc.CreateNode(n, root);
                m->SetLocalPosition(p);
                return m;
            };
            mc->enemiesPos = {place("Enemy0", {0, 0, 8}), place("Enemy1", {-5, 0, 10}), place("Enemy2", {5, 0, 10})};
            mc->playerPos = {place("Player0", {0, 0, -8})};
            for (int i = 0; i < 5; ++i) mc->playerMonsterPos.push_back(place("Mine" + std::to_string(i), {i - 2.f, 0, -4}));
            mc->monsterBuffPos = place("Buff", {0, 0, -5});
            return root;
        });
        return ts->CreatePrefab(tpl)->GetComponent<MapController>();
    }

    void MakePlayer() {
        auto ctrl = std::make_shared<engine::AnimatorController>();
        for (const char* c : {"Idle1", "getMons", "HoldMons", "Win", "Lose"}) {
            engine::AnimClip clip;
            clip.name = c;
            clip.length = std::string(c) == "Win" ? 1.5f : 1.f;
            ctrl->clips.push_back(clip);
            ctrl->states.push_back({c, c, 1.f});
        }
        ctrl->defaultState = "Idle1";
        engine::Node* p = ts->CreateNode("Player");
        p->SetTag("Player");
        p->SetPosition({0, 0, -30});  // far from everything unless a test moves it
        engine::Node* cam = ts->CreateNode("Camera", p);
        engine::Node* handNode = ts->CreateNode("Hand", cam);
        auto* anim = handNode->AddComponent<engine::Animator>(ctrl);
        hand = handNode->AddComponent<HandEvents>();
        player = p->AddComponent<PlayerController>();
        player->transMainCam = cam;
        player->animator = anim;
        player->handEvents = hand;
        hand->player = player;
        hand->handAnimator = anim;
        player->clipIdle1 = hand->clipIdle1 = "Idle1";
        player->clipHoldMons = hand->clipHoldMons = "HoldMons";
        player->clipWin = hand->clipWin = "Win";
        player->clipLose = hand->clipLose = "Lose";
        player->clipCatch2 = hand->clipCatch2 = "Idle1";
    }

    // Empties the map of wild and player monsters and lets the removals finish.
    void ClearMap() {
        ts.Step();  // first frame: the level loads
        gc->ResetMonsterBallBoss(true);
        ts.StepSeconds(0.2f);
    }

    engine::Node* Wild(int ID, engine::Vec3 at) { return gc->SpawnEnemyMonster(gc->FindMonster(ID), at, engine::Identity()); }

    // A thrown monster out of `slot` (null: slotless), as the ball's landing makes it.
    PlayerMonster* Mine(int ID, engine::Vec3 at, BtnChoseMonster* slot) {
        engine::Node* n = PoolPlayerMonster::pool->Spawn(gc->FindMonster(ID)->node(), at, engine::Identity());
        n->RemoveComponent<PlayerMonster>();
        auto* pm = n->AddComponent<PlayerMonster>();
        if (slot) {
            gc->currentBtnChoseMonster = slot->slot;
            slot->slot->isSpawnedObj = true;
            pm->OnSpawn();
        } else {
            pm->OnSpawnBuff();
        }
        return pm;
    }

    BtnChoseMonster* Slot(int i) { return bar->allBallButton[size_t(i)]; }

    // Fills slot i with a species, as a catch does.
    void Fill(int i, int ID) {
        MonsterInfo* m = gc->FindMonster(ID);
        bar->AddMonsterToBtn(m->monsterName, m->ID, m->avatar[0], Slot(i));
    }

    // A pointer tap at the centre of a UI element, then one frame; like a player, it waits for
    // a sliding screen to settle first.
    void Tap(engine::Node* element) {
        ts.StepUntil([&] { return !engine::ui::EventSystem::Of(ts.scene()).Sliding(); }, 2.f);
        engine::ui::Rect r = engine::ui::RectTransform::Of(element)->ScreenRect();
        engine::ui::EventSystem::Of(ts.scene()).Click(r.center());
        ts.Step();
    }

    bool TriggerSet(const std::string& t) const { return player->animator->IsTriggerSet(t); }
    engine::Color ButtonColor(BtnChoseMonster* b) const { return b->ButtonImage()->color; }
};

}  // namespace level_test
