#pragma once
// A play scene for aiming, throwing and catching: the game controller with a small catalogue,
// the meadow map, the avatar and its hand from the real content, the five pools, a bar of
// slots, the sounds by name, and the in-game touch field over the whole screen. Everything the
// player does goes through pointer events and stepped frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/engine_systems.h"
#include "engine/platform/screen.h"
#include "engine/store/preference_store.h"
#include "engine/ui/builder.h"
#include "engine/ui/event_system.h"
#include "game/data/static_string.h"
#include "game/data/text_table.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/enemy_monster.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/player_monster.h"
#include "game/player/ball_model.h"
#include "game/player/catch_beam.h"
#include "game/ui/fixed_touch_field.h"
#include "game/player/hand_events.h"
#include "game/player/monster_ball.h"
#include "game/player/player_ball_auto.h"
#include "game/player/player_controller.h"
#include "game/scene/avatar_builder.h"
#include "game/scene/ball_builder.h"
#include "game/scene/hand_builder.h"
#include "game/foundation/layers.h"
#include "game/scene/map_builder.h"
#include "game/scene/monster_builder.h"
#include "game/services/audio_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/game/data/data_fixture.h"
#include "tests/support/harness.h"

namespace throw_test {

namespace fs = std::filesystem;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

inline fs::path Content(const std::string& f) { return fs::path(VELMORA_CONTENT_DIR) / f; }

// Content shared by every test (read once; templates outlive the scenes that use them).
struct SharedContent {
    std::shared_ptr<MonsterLibrary> library;
    std::vector<int> ids;  // the species of the small catalogue
    GloveSet gloves;
    scene::BallContent balls;
    scene::MapEntry meadow;
};

inline const SharedContent& Shared() {
    static SharedContent c = [] {
        SharedContent out;
        MonsterCatalogue cat = LoadMonsterCatalogue(Content("catalogue.json"));
        // Three base forms, their evolutions, and one final form.
        std::vector<MonsterRecipe> keep;
        int finals = 0;
        for (const auto& r : cat.species) {
            bool base = r.ID <= 3, evolved = r.ID >= 101 && r.ID <= 103, final = r.IDMonsterEvolve < 0 && finals == 0;
            if (base || evolved || final) {
                keep.push_back(r);
                if (final && !base && !evolved) ++finals;
            }
        }
        cat.species = keep;
        for (const auto& r : keep) out.ids.push_back(r.ID);
        out.library = MonsterLibrary::Create(cat);
        out.gloves = LoadGloves(Content("gloves.json"));
        out.balls = scene::LoadBalls(Content("balls.json"));
        out.meadow = scene::LoadMap(Content("maps/meadow.json"));
        return out;
    }();
    return c;
}

class ThrowScene : public data_test::DataDirTest {
protected:
    testing_support::TestScene ts;
    engine::Scene& s = ts.scene();
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::Open(":memory:");
    game::TextTable script;
    engine::ui::EventSystem* events = nullptr;
    GameController* gc = nullptr;
    PlayerController* pc = nullptr;
    MonsterView* bar = nullptr;
    FixedTouchField* field = nullptr;
    MapController* map = nullptr;
    AudioManager* audio = nullptr;

    // Level script: level 1 a normal level, level 2 a boss level.
    static std::string Script() {
        return "level,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,upgrades,kind\n"
               "1,1,2,,,,,,,,,,,0,0\n"
               "2,1,2,,,,,,,,,,,0,1\n";
    }

    void SetUp() override {
        DataDirTest::SetUp();
        engine::EnsureEngineSystems(s);
        s.AddSystem<engine::PhysicsWorld>(s);
        auto& screen = engine::Screen::Of(s);
        screen.width = 720;
        screen.height = 1280;
        events = &engine::ui::EventSystem::Of(s);
        script = game::TextTable(Script());
        const SharedContent& c = Shared();

        // Sounds by name, long enough to be seen playing for the whole test.
        Node* an = s.CreateNode("Audio");
        an->SetActive(false);
        audio = an->AddComponent<AudioManager>();
        audio->prefs = prefs.get();
        for (const char* name : {"Throw", "Pop", "ThrowFail", "LazerFire", "CatchingSFX1", "Dead0", "Dead1", "Dead2",
                                 "Dead3", "Dead4"}) {
            auto clip = std::make_shared<engine::audio::AudioClip>();
            clip->name = name;
            clip->samples.assign(44100 * 30, 0);
            audio->sounds.push_back(Sound{name, clip, 1.f, 1.f, false, false});
        }
        an->SetActive(true);

        for (auto add : {+[](Node* n) { n->AddComponent<PoolMap>(); }, +[](Node* n) { n->AddComponent<PoolEnemyMonster>(); },
                         +[](Node* n) { n->AddComponent<PoolPlayerMonster>(); },
                         +[](Node* n) { n->AddComponent<PoolMonsterBall>(); }, +[](Node* n) { n->AddComponent<PoolVFX>(); }})
            add(s.CreateNode("Pool"));

        // Screens: the bar and the touch field over the whole screen.
        engine::ui::Canvas* canvas = engine::ui::CreateCanvas(s, "Canvas");
        Node* um = s.CreateNode("UIManager");
        auto* ui = um->AddComponent<UIManager>();
        Node* fieldNode = engine::ui::CreateImage(canvas->node(), "TouchField", Vec2(0.f), Vec2(720.f, 1280.f),
                                                  engine::Color(1, 1, 1, 0))
                              ->node();
        field = fieldNode->AddComponent<FixedTouchField>();
        Node* barNode = s.CreateNode("MonsterView", canvas->node());
        bar = barNode->AddComponent<MonsterView>();
        bar->SetTeam(s.CreateNode("Team")->AddComponent<Team>());
        ui->monsterView = bar;
        for (int i = 0; i < 8; ++i) {
            Node* n = s.CreateNode("Slot" + std::to_string(i), barNode);
            auto* b = n->AddComponent<BtnChoseMonster>();
            b->thisText = engine::ui::CreateText(n, "Text", "", Vec2(-300.f + 80.f * float(i), -600.f), Vec2(80.f, 30.f), 16.f);
            bar->AddEntry(b);
        }

        // The game controller.
        prefs->SetInt(game::StaticString::checkFirstTimePlay, 0);
        prefs->SetInt(game::StaticString::saveLevel, 1);
        Node* gn = s.CreateNode("GameController");
        gn->SetActive(false);
        gc = gn->AddComponent<GameController>();
        gc->prefs = prefs.get();
        gc->txtLevelScript = &script;
        for (Node* p : BuildMonsterPrototypes(s, *c.library)) gc->allMonster.push_back(p->GetComponent<MonsterInfo>());
        for (const auto& t : c.gloves.allGloves) gc->allGloves.push_back(s.CreatePrefab(t)->GetComponent<HandEvents>());
        for (const auto& t : c.balls.monsterBall) gc->monsterBall.push_back(s.CreatePrefab(t));
        scene::AvatarObjects av = scene::BuildAvatar(s, nullptr, Content("avatar.json"), c.balls);
        pc = av.player;
        gc->player = pc;
        gc->mainCam = av.mainCam;
        gn->SetActive(true);
        ts.Step();  // the controller's first frame (no maps configured: it loads nothing)

        map = s.Instantiate(c.meadow.tpl)->GetComponent<MapController>();
        gc->currentMap = map;
        pc->node()->SetPosition(map->playerPos[0]->position());
        // The hand sits where the gloves are drawn for.
        pc->handPos->SetLocalPosition(c.gloves.handPosPosition);
        pc->handPos->SetLocalEulerAngles(c.gloves.handPosEuler);
        pc->Setup();
        gc->isPlaying = true;
        ts.Step();
    }

    // ---- the bar ------------------------------------------------------------------------

    BtnChoseMonster* Slot(int i) { return bar->allBallButton[size_t(i)]; }
    void FillSlot(int i, int ID) {
        Slot(i)->slot->IDMonster = ID;
        Slot(i)->thisText->SetText(gc->FindMonster(ID)->monsterName);
    }
    // What tapping a slot does: it becomes the current one and the hand takes its ball.
    void Choose(int i) {
        gc->chosenMonster = Slot(i)->slot->IDMonster;
        gc->currentBtnChoseMonster = Slot(i)->slot;
        pc->animator->SetTrigger("GetBall");
    }
    void ChooseAndHold(int i) {
        Choose(i);
        ASSERT_TRUE(ts.StepUntil([&] { return pc->animator->IsName("getMons"); }, 1.f));
        ASSERT_TRUE(ts.StepUntil([&] { return pc->animator->IsName(pc->clipHoldMons); }, 2.f));
    }

    // ---- pointer --------------------------------------------------------------------------

    Vec2 pointer{360.f, 640.f};
    void Press() {
        events->PointerDown(pointer);
        ts.Step();
    }
    void Release() {
        events->PointerUp(pointer);
        ts.Step();
    }
    // Moves the pressed pointer by `delta` pixels over `frames` frames, then one more frame.
    void MoveBy(Vec2 delta, int frames = 6) {
        Vec2 from = pointer;
        for (int i = 1; i <= frames; ++i) {
            pointer = from + delta * (float(i) / float(frames));
            events->PointerMove(pointer);
            ts.Step();
        }
        ts.Step();
    }
    // A whole drag: press, move, release.
    void Drag(Vec2 delta) {
        Press();
        MoveBy(delta);
        Release();
    }

    // ---- aiming ---------------------------------------------------------------------------

    float PixelsPerDegree() const { return 10.f / pc->mouseSensitivity; }
    // Drags (while pressed) until the ray from `origin()` along `forward()` points at `target`.
    template <typename O, typename F> void SteerTowards(Vec3 target, O origin, F forward) {
        for (int iter = 0; iter < 6; ++iter) {
            Vec3 to = glm::normalize(target - origin());
            Vec3 f = forward();
            float yawErr = engine::DeltaAngle(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::atan2(to.x, to.z)));
            float pitchErr = glm::degrees(std::asin(std::clamp(to.y, -1.f, 1.f))) -
                             glm::degrees(std::asin(std::clamp(f.y, -1.f, 1.f)));
            if (std::abs(yawErr) < 0.05f && std::abs(pitchErr) < 0.05f) return;
            MoveBy(Vec2(yawErr, pitchErr) * PixelsPerDegree(), 3);
        }
    }
    // Aims the crosshair at `target` (pointer already pressed).
    void AimCrosshair(Vec3 target) {
        SteerTowards(target, [&] { return pc->transMainCam->position(); }, [&] { return pc->transMainCam->forward(); });
    }
    // Lays the catch beam on `target` (pointer pressed, beam on).
    void AimBeam(Vec3 target) {
        SteerTowards(target, [&] { return pc->laser->node()->position(); }, [&] { return pc->laser->node()->forward(); });
    }

    // ---- the map ----------------------------------------------------------------------------

    EnemyMonster* SpawnWild(int ID, Vec3 at) {
        Node* n = gc->SpawnEnemyMonster(gc->FindMonster(ID), at, engine::Euler(0.f, 180.f, 0.f));
        return n ? n->GetComponent<EnemyMonster>() : nullptr;
    }
    static Vec3 Centre(Node* n) {
        engine::Bounds b;
        return ball_model::TreeBounds(n, b) ? b.center : n->position();
    }
    // A wall of the map's prop kind standing across the aim, `distance` ahead of the avatar.
    Node* Wall(float distance) {
        Node* w = s.CreateNode("Wall");
        w->SetLayer(layers::kProp);
        w->SetPosition(pc->node()->position() + Vec3(0.f, 2.f, distance));
        w->AddComponent<engine::BoxCollider>()->SetSize(Vec3(8.f, 4.f, 0.4f));
        return w;
    }

    // ---- observation --------------------------------------------------------------------------

    // How many times the sound has started within its clip length (the clips are long).
    int Plays(const std::string& name) {
        int n = 0;
        for (auto* src : audio->audioSourceOncePlay)
            if (src && src->IsAlive() && src->clip && src->clip->name == name && src->isPlaying()) ++n;
        return n;
    }
    int BeamCount() { return int(s.FindObjectsOfType<CatchBeam>().size()); }
    std::vector<MonsterBall*> FlyingHandBalls() { return s.FindObjectsOfType<MonsterBall>(); }
};

}  // namespace throw_test
