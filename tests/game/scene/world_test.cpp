/*
 * Builds the game's world content in test scenes and checks the live result: maps, bosses, balls,
 * the catch beam, the avatar with its camera rigs, the environment and the gallery sheets. Map,
 * boss and ball loaders turn files under Content() into templates, which a test instantiates
 * before reading the components on the new nodes; the avatar and environment builders fill the
 * scene directly. Behaviour that needs time, such as animation events and camera moves, is driven
 * by stepping the scene between an action and its check. Each test makes its own scene, so nothing
 * carries over from one to the next. ASSERT guards the pointers and list sizes that later lines
 * rely on, while EXPECT lets the remaining checks run.
 */
#include <cstdlib>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/paths.h"
#include "engine/nav/nav_graph.h"
#include "engine/physics/collider.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/sprite.h"
#include "game/player/boss_ball.h"
#include "game/player/boss_controller.h"
#include "game/player/catch_beam.h"
#include "game/player/player_ball_auto.h"
#include "game/player/player_controller.h"
#include "game/scene/avatar_builder.h"
#include "game/scene/ball_builder.h"
#include "game/scene/boss_builder.h"
#include "game/scene/content_error.h"
#include "game/scene/environment_builder.h"
#include "game/scene/gallery_world.h"
#include "game/foundation/layers.h"
#include "game/scene/map_builder.h"
#include "tests/support/harness.h"
#include "tests/support/scratch.h"

using engine::Node;
using engine::Vec3;
using testing_support::TestScene;

namespace {

std::filesystem::path Content() { return engine::ContentDir(); }

// Places a map as the game does: boss and arena maps at their placed scale, the others raised by 2.
Node* Place(engine::Scene& s, const scene::MapEntry& e) {
    Node* map = s.Instantiate(e.tpl);
    map->SetLocalScale(Vec3(e.placedScale));
    // Only the kind "normal" is lifted; the other kinds, "exchange" among them, keep the position
    // their template gives them.
    if (e.kind == "normal") map->SetPosition(Vec3(0.f, 2.f, 0.f));
    return map;
}

// Walks the tree with an explicit stack, root included, and also returns inactive nodes because
// activity is not tested. The last child is visited first, so callers must not rely on sibling
// order. The pointers stay owned by the tree, and root must not be null.
std::vector<Node*> Tagged(Node* root, const std::string& tag) {
    std::vector<Node*> out;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->CompareTag(tag)) out.push_back(n);
        for (auto& c : n->children()) stack.push_back(c.get());
    }
    return out;
}

// Distance on the ground plane, ignoring height: from (0, 5, 0) to (3, 1, 4) it is 5.
float Flat(Vec3 a, Vec3 b) { return glm::length(engine::Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

TEST(WorldMaps, ContentOffersEveryKindAndEachSpecialWorld) {
    auto set = scene::LoadMaps(Content() / "maps");
    EXPECT_GE(set.normal.size(), 4u);
    EXPECT_GE(set.boss.size(), 2u);
    EXPECT_GE(set.arena.size(), 2u);
    ASSERT_TRUE(set.evolve);
    ASSERT_TRUE(set.exchange);
    // Indexing creates a missing world with a count of 0, so an absent world fails the check below
    // with its number instead of going unnoticed.
    std::map<World, int> normalByWorld;
    for (auto& e : set.all)
        if (e.kind == "normal") ++normalByWorld[e.world];
    for (World w : {World::Grass, World::Fire, World::Water}) EXPECT_GE(normalByWorld[w], 1) << int(w);
    for (auto& e : set.all)
        if (e.kind == "boss" || e.kind == "arena") { EXPECT_FLOAT_EQ(e.placedScale, 0.5f) << e.file; }
}

// One navigation graph serves all the maps in turn: place a map, check its points, move the graph
// there, scan, query, then switch the map off. The scan has to follow the placing, because scale
// and lift decide where the ground and obstacles are.
TEST(WorldMaps, EveryMapHasItsSpawnPointsGroundAndAWalkableMeshUnderThem) {
    TestScene ts;
    ts->AddSystem<engine::NavSystem>(ts.scene());
    Node* graphNode = ts->CreateNode("Graph");
    auto* graph = graphNode->AddComponent<engine::NavGraph>();
    // The graph takes the game's own layer masks, so what counts as floor or obstacle here matches
    // play. They are set before the first Scan.
    graph->settings.walkableMask = layers::kWalkableMask;
    graph->settings.obstacleMask = layers::kObstacleMask;
    auto set = scene::LoadMaps(Content() / "maps");
    for (auto& e : set.all) {
        SCOPED_TRACE(e.file);
        Node* map = Place(ts.scene(), e);
        auto* mc = map->GetComponent<MapController>();
        ASSERT_NE(mc, nullptr);
        EXPECT_EQ(mc->world, e.world);
        // These minimum sizes also protect the fixed indexes used further down, such as
        // playerPos[1] and enemiesPos[0].
        ASSERT_GE(mc->enemiesPos.size(), 5u);
        ASSERT_GE(mc->playerMonsterPos.size(), 5u);
        ASSERT_GE(mc->playerPos.size(), 2u);
        ASSERT_GE(mc->camPos.size(), 3u);
        ASSERT_NE(mc->monsterBuffPos, nullptr);

        auto ground = Tagged(map, "Plane");
        // Exactly one node may carry the "Plane" tag, as the checks below look at the first one
        // only. A map may have no "Sea" node at all, but each one it has must be a trigger, unlike
        // the solid ground.
        ASSERT_EQ(ground.size(), 1u);
        EXPECT_EQ(ground[0]->layer(), layers::kGround);
        auto* gc = ground[0]->GetComponent<engine::Collider>();
        ASSERT_NE(gc, nullptr);
        EXPECT_FALSE(gc->isTrigger());
        for (Node* sea : Tagged(map, "Sea")) EXPECT_TRUE(sea->GetComponent<engine::Collider>()->isTrigger());

        Vec3 eye = mc->playerPos[0]->position();
        if (e.kind == "exchange") {
            // The two monsters on show stand side by side before the avatar as it turns to them
            // (-135 degrees), out of reach of an attack.
            Vec3 facing = engine::Euler(0.f, -135.f, 0.f) * engine::kForward;
            for (size_t i = 0; i < 2; ++i) {
                Vec3 p = mc->enemiesPos[i]->position();
                EXPECT_GT(Flat(p, eye), 6.5f);
                // A dot product above 0.9 between unit vectors means within about 26 degrees of
                // the facing direction. Height counts here, as p - eye is not flattened.
                EXPECT_GT(glm::dot(glm::normalize(p - eye), facing), 0.9f);
            }
        } else {
            // The avatar sees the wild side down the map, the boss behind it.
            for (auto* p : mc->enemiesPos) {
                float d = Flat(p->position(), eye);
                EXPECT_GE(d, 10.f);
                EXPECT_LE(d, 16.f);
                // Only the sign matters, so the vector is not normalized: a positive value means
                // the point lies in front of the avatar, less than 90 degrees off its forward
                // direction.
                EXPECT_GT(glm::dot(p->position() - eye, mc->playerPos[0]->forward()), 0.f);
            }
            EXPECT_GT(Flat(mc->playerPos[1]->position(), eye), Flat(mc->enemiesPos[0]->position(), eye));
        }

        // The graph follows the map because normal maps are raised by 2; a graph left at the
        // previous centre could miss the ground.
        graph->center = map->position();
        ASSERT_TRUE(graph->Scan());
        EXPECT_GT(graph->polygonCount(), 0);
        // This is a copy, so adding the other points does not change the controller's own list.
        std::vector<Node*> standing = mc->enemiesPos;
        standing.insert(standing.end(), mc->playerMonsterPos.begin(), mc->playerMonsterPos.end());
        standing.push_back(mc->playerPos[0]);
        standing.push_back(mc->monsterBuffPos);
        for (Node* p : standing) {
            Vec3 on;
            // It is not enough that some walkable place is near. The point found may differ by
            // less than 0.3 sideways and at most 0.4 in height, so a spawn point inside a prop's
            // blocked area fails once it is pushed further than that.
            ASSERT_TRUE(graph->SamplePosition(p->position(), 1.f, on)) << p->name();
            EXPECT_LT(Flat(on, p->position()), 0.3f) << p->name();
            EXPECT_NEAR(on.y, p->position().y, 0.4f) << p->name();
        }
        // From the avatar's place a path reaches every wild-side point.
        for (Node* p : mc->enemiesPos) {
            std::vector<Vec3> path;
            ASSERT_TRUE(graph->FindPath(mc->playerMonsterPos[0]->position(), p->position(), path)) << p->name();
            // The last waypoint is compared with the goal, so a path that stops short of it fails
            // too.
            EXPECT_LT(Flat(path.back(), p->position()), 0.3f) << p->name();
        }
        // Maps share the same place, so this one is switched off to keep it from overlapping the
        // next one when that is scanned.
        map->SetActive(false);
    }
}

TEST(WorldMaps, PropsStopBallsAndBlockPaths) {
    TestScene ts;
    auto set = scene::LoadMaps(Content() / "maps");
    Node* map = Place(ts.scene(), set.all.front());
    int solid = 0;
    for (auto* c : map->GetComponentsInChildren<engine::Collider>()) {
        // Ground, sea and other colliders are passed over; only those on the prop layer must be
        // solid and have no rigidbody, which keeps them fixed in place.
        if (c->node()->layer() != layers::kProp) continue;
        EXPECT_FALSE(c->isTrigger()) << c->node()->name();
        EXPECT_EQ(c->attachedRigidbody(), nullptr) << c->node()->name();
        ++solid;
    }
    // Without this count, a map with no props would pass because the loop checked nothing.
    EXPECT_GT(solid, 0);
}

TEST(WorldMaps, ABadFieldNamesTheFileAndTheField) {
    auto good = content::LoadJson(Content() / "maps" / "meadow.json");
    struct Case { const char* what; std::function<void(nlohmann::json&)> edit; const char* field; };
    // Each case makes one edit to a valid map. A list that is too short is reported under its own
    // name, as with three enemiesPos points, while a bad entry is reported with its index: a
    // two-number point at position 1 gives "camPos[1]".
    std::vector<Case> cases = {
        {"missing wild side", [](nlohmann::json& j) { j.erase("enemiesPos"); }, "enemiesPos"},
        {"too few wild points", [](nlohmann::json& j) { j["enemiesPos"] = {{0, 0, 6}, {1, 0, 6}, {2, 0, 6}}; }, "enemiesPos"},
        {"point of two numbers", [](nlohmann::json& j) { j["camPos"][1] = {1, 2}; }, "camPos[1]"},
        {"unknown world", [](nlohmann::json& j) { j["world"] = "Lava"; }, "world"},
        {"colour not hex", [](nlohmann::json& j) { j["ground"]["color"] = "green"; }, "ground.color"},
        {"unknown prop", [](nlohmann::json& j) { j["props"][2]["type"] = "castle"; }, "props[2].type"},
        {"scale of wrong type", [](nlohmann::json& j) { j["placedScale"] = "half"; }, "placedScale"},
        {"unknown kind", [](nlohmann::json& j) { j["kind"] = "secret"; }, "kind"},
        {"ground far too large", [](nlohmann::json& j) { j["ground"]["size"] = {1e30, 30}; }, "ground.size"},
    };
    testing_support::ScratchDir dir("velmora-world-test");
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json j = good;
        c.edit(j);
        auto file = dir / "broken_map.json";
        std::ofstream out(file, std::ios::trunc);
        out << j.dump();
        // Closing first flushes the text, so the check below also catches a failed write and
        // LoadMap reads a complete file.
        out.close();
        ASSERT_TRUE(out) << "cannot write " << file;
        try {
            scene::LoadMap(file);
            ADD_FAILURE() << "no error";
        } catch (const content::ContentError& e) {
            // The file member holds the whole path handed to LoadMap, while the message only has
            // to contain the file name.
            EXPECT_EQ(e.file, file.string());
            EXPECT_EQ(e.field, c.field);
            EXPECT_NE(std::string(e.what()).find("broken_map.json"), std::string::npos);
        }
    }
}

namespace {
// Counts the "ThrowMonster" events that reach its node. The handler is registered in Awake, so the
// probe has to be added before the clip that raises the event is played.
class ThrowProbe : public engine::Component {
public:
    int throws = 0;
    void Awake() override { HandleEvent("ThrowMonster", [this] { ++throws; }); }
};
}  // namespace

TEST(WorldBosses, ThrowClipRaisesThrowMonsterOnceAndReturnsToIdle) {
    TestScene ts;
    auto set = scene::LoadBosses(Content() / "bosses.json");
    for (auto& tpl : {set.boss, set.superBoss, set.exchangeBoss}) {
        SCOPED_TRACE(tpl->id);
        Node* b = ts->Instantiate(tpl);
        auto* bc = b->GetComponent<BossController>();
        ASSERT_NE(bc, nullptr);
        ASSERT_NE(bc->throwPos, nullptr);
        // The controller must drive the animator on the boss's own root node, since the state
        // checks and clips below go through this pointer.
        ASSERT_EQ(bc->animator, b->GetComponent<engine::Animator>());
        for (auto* st : {&bc->clipAction, &bc->clipIdle, &bc->clipLose, &bc->clipThrow}) EXPECT_TRUE(bc->animator->HasState(*st)) << *st;
        auto* probe = b->AddComponent<ThrowProbe>();
        ts.Step();
        ASSERT_TRUE(bc->animator->Play(bc->clipThrow));
        // Two seconds have to cover the whole throw clip and the return to idle, because both the
        // event count and the current state are read afterwards.
        ts.StepSeconds(2.f);
        EXPECT_EQ(probe->throws, 1);
        EXPECT_TRUE(bc->animator->IsName(bc->clipIdle));
        // The action clip throws nothing.
        bc->animator->Play(bc->clipAction);
        ts.StepSeconds(2.f);
        // The counter is not reset, so a total still at 1 shows that the action clip raised no
        // event.
        EXPECT_EQ(probe->throws, 1);
    }
}

TEST(WorldBosses, SpawnShowsOneHatAndOneHairAtScaleFour) {
    TestScene ts;
    auto set = scene::LoadBosses(Content() / "bosses.json");
    Node* b = ts->Instantiate(set.boss);
    auto* bc = b->GetComponent<BossController>();
    ASSERT_GE(bc->hat.size(), 2u);
    ASSERT_GE(bc->hair.size(), 2u);
    std::set<int> rounds;
    // The same boss is spawned 40 times because maxRound varies between spawns and both values
    // must turn up. If 2 and 3 were equally likely, missing one of them would have a chance of
    // about one in 550 billion.
    for (int i = 0; i < 40; ++i) {
        // A value other than 0 is set first, so the check below proves that OnSpawn resets the
        // round.
        bc->bossRound = 5;
        bc->OnSpawn();
        auto shown = [](const std::vector<Node*>& v) {
            int n = 0;
            for (auto* x : v) n += x->activeSelf();
            return n;
        };
        EXPECT_EQ(shown(bc->hat), 1);
        EXPECT_EQ(shown(bc->hair), 1);
        EXPECT_EQ(bc->bossRound, 0);
        rounds.insert(bc->maxRound);
    }
    // Comparing whole sets fails on a missing 2 or 3 and equally on any other value.
    EXPECT_EQ(rounds, (std::set<int>{2, 3}));
    // After 40 spawns the scale is still exactly 4, so OnSpawn must set it and not multiply it:
    // two multiplications would already give 16.
    EXPECT_EQ(b->localScale(), Vec3(4.f));
}

TEST(WorldBalls, FourDistinctTemplatesWithTheirBehaviours) {
    TestScene ts;
    auto balls = scene::LoadBalls(Content() / "balls.json");
    ASSERT_EQ(balls.monsterBall.size(), 4u);
    std::set<std::string> ids;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Node* b = ts->Instantiate(balls.monsterBall[i]);
        ids.insert(balls.monsterBall[i]->id);
        EXPECT_EQ(b->layer(), layers::kBall);
        auto* col = b->GetComponent<engine::SphereCollider>();
        ASSERT_NE(col, nullptr);
        EXPECT_FLOAT_EQ(col->material().bounciness, balls.ballPhysicMat.bounciness);
        engine::Rigidbody* rb = nullptr;
        // Both ball types have the same three members but are read through different classes. The
        // branches copy them into these locals so that the checks after them are written once.
        engine::TemplatePtr fx, holder;
        // The position in the list decides the behaviour: entries 0 and 1 carry BossBall, 2 and 3
        // carry PlayerBallAuto, and no ball has both. Reordering the list would break this.
        if (i < 2) {
            auto* bb = b->GetComponent<BossBall>();
            ASSERT_NE(bb, nullptr);
            rb = bb->rb, fx = bb->freeMonsterFX, holder = bb->monsterInBoxPrefabs;
            EXPECT_EQ(b->GetComponent<PlayerBallAuto>(), nullptr);
        } else {
            auto* pb = b->GetComponent<PlayerBallAuto>();
            ASSERT_NE(pb, nullptr);
            rb = pb->rb, fx = pb->freeMonsterFX, holder = pb->monsterInBoxPrefabs;
            EXPECT_EQ(b->GetComponent<BossBall>(), nullptr);
        }
        EXPECT_EQ(rb, b->GetComponent<engine::Rigidbody>());
        EXPECT_EQ(fx, balls.freeMonsterFX);
        EXPECT_EQ(holder, balls.monsterInBox);
    }
    // A set drops duplicates, so four entries mean four different template ids.
    EXPECT_EQ(ids.size(), 4u);
    Node* fx = ts->Instantiate(balls.freeMonsterFX);
    EXPECT_GT(engine::ParticleSystem::DurationOf(fx), 0.f);
}

TEST(WorldBalls, CatchBeamTemplateHasItsLineAndEffectsAndStops) {
    TestScene ts;
    auto balls = scene::LoadBalls(Content() / "balls.json");
    Node* n = ts->Instantiate(balls.catchBeam);
    auto* beam = n->GetComponent<CatchBeam>();
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(beam->Laser, nullptr);
    ASSERT_NE(beam->HitEffect, nullptr);
    ASSERT_NE(beam->LaserObject, nullptr);
    EXPECT_GT(beam->MaxLength, 10.f);
    EXPECT_FALSE(beam->Effects.empty());
    EXPECT_FALSE(beam->Hit.empty());
    EXPECT_EQ(beam->catchingTimeCounter, 0.f);
    EXPECT_EQ(beam->lastHit, nullptr);
    // The line, the laser object and a hit effect are switched on by hand first; otherwise the
    // checks after DisablePrepare would also pass on a beam that had been off from the start.
    beam->Laser->SetEnabled(true);
    beam->LaserObject->SetActive(true);
    beam->Hit[0]->Play();
    beam->DisablePrepare();
    EXPECT_FALSE(beam->Laser->enabled());
    EXPECT_FALSE(beam->LaserObject->activeSelf());
    EXPECT_FALSE(beam->Hit[0]->isPlaying());
    EXPECT_TRUE(beam->UpdateSaver);
}

TEST(WorldAvatar, AvatarCameraRigsAndPictures) {
    TestScene ts;
    auto balls = scene::LoadBalls(Content() / "balls.json");
    auto av = scene::BuildAvatar(ts.scene(), nullptr, Content() / "avatar.json", balls);
    ASSERT_NE(av.player, nullptr);
    EXPECT_TRUE(av.avatar->CompareTag("Player"));
    auto* pc = av.player;
    ASSERT_NE(pc->transMainCam, nullptr);
    EXPECT_TRUE(pc->transMainCam->CompareTag("MainCamera"));
    EXPECT_EQ(engine::Camera::Main(ts.scene()), pc->fpsCam);
    EXPECT_GT(pc->transMainCam->localPosition().y, 1.f);
    ASSERT_NE(pc->handPos, nullptr);
    // As a child of the camera node, the hand position turns and moves with the view.
    EXPECT_EQ(pc->handPos->parent(), pc->transMainCam);
    ASSERT_NE(pc->vMainCam, nullptr);
    ASSERT_NE(pc->vSubCam, nullptr);
    EXPECT_TRUE(pc->vMainCam->enabled());
    EXPECT_FALSE(pc->vSubCam->enabled());
    // The avatar has to hold the same template objects as the loaded balls, not copies with equal
    // content.
    EXPECT_EQ(pc->laserPrefab, balls.catchBeam);
    EXPECT_EQ(pc->freeMonsterFX, balls.freeMonsterFX);
    EXPECT_GT(pc->mouseSensitivity, 0.f);
    ASSERT_GE(av.allAvatar.size(), 3u);
    // Looking up the sprite's name must return this very object, so each picture has to be
    // registered under a name no other picture has taken over.
    for (auto& sp : av.allAvatar) EXPECT_EQ(engine::ui::SpriteLibrary::Find(sp->name), sp);

    // The boss view turns the camera to its target; the main view gives it back to the avatar.
    Node* target = ts->CreateNode("Boss");
    target->SetPosition(Vec3(6.f, 0.f, 8.f));
    pc->vSubCam->SetLookAt(target);
    pc->vSubCam->SetEnabled(true);
    pc->vMainCam->SetEnabled(false);
    // The camera moves during a scene step, not when a rig is enabled, so one step has to pass
    // after each switch before the view is read.
    ts.Step();
    // The rig aims at a point lookAtHeight above the target's origin, so the same offset goes into
    // the expected direction. A dot product above 0.999 allows an error of about 2.6 degrees.
    Vec3 toTarget = glm::normalize(target->position() + Vec3(0, pc->vSubCam->lookAtHeight, 0) - pc->transMainCam->position());
    EXPECT_GT(glm::dot(pc->transMainCam->forward(), toTarget), 0.999f);
    pc->vSubCam->SetEnabled(false);
    pc->vMainCam->SetEnabled(true);
    ts.Step();
    // Read from right to left: the forward vector is first tilted by the rig's rest pitch and then
    // turned with the avatar.
    Vec3 firstPerson = av.avatar->rotation() * engine::Euler(pc->vMainCam->restPitch, 0.f, 0.f) * engine::kForward;
    EXPECT_GT(glm::dot(pc->transMainCam->forward(), firstPerson), 0.999f);
    EXPECT_LT(firstPerson.y, 0.f);  // a little down the map
}

TEST(WorldAvatar, LookAtTurnsAtMostTheGivenSpeedAndStaysUpright) {
    TestScene ts;
    Node* n = ts->CreateNode("Avatar");
    auto* pc = n->AddComponent<PlayerController>();
    Node* target = ts->CreateNode("Target");
    target->SetPosition(Vec3(10.f, 5.f, 0.f));  // 90 degrees to the right, above
    // The step comes first so that time.deltaTime is set, as the expected turn is computed from
    // it.
    ts.Step();
    pc->LookAt(target, 3.5f);
    // Rounding can push the dot product just above 1, where acos gives NaN; the clamp prevents
    // that.
    float turned = std::acos(std::clamp(glm::dot(n->forward(), engine::kForward), -1.f, 1.f));
    // The speed is in radians per second: with a step of 1/60 s, one call turns about 0.058 rad,
    // or 3.3 degrees.
    EXPECT_NEAR(turned, 3.5f * ts->time.deltaTime, 1e-3f);
    EXPECT_NEAR(n->forward().y, 0.f, 1e-5f);
    // No step runs between these calls, so each one turns by the same amount. At 1/60 s, all 61
    // calls could cover about 3.56 rad, well over the 1.57 needed; the avatar must stop on the
    // target instead of turning past it.
    for (int i = 0; i < 60; ++i) pc->LookAt(target, 3.5f);
    EXPECT_GT(glm::dot(n->forward(), Vec3(1, 0, 0)), 0.999f);
    pc->SimpleLookAt(nullptr);  // ignored
    EXPECT_GT(glm::dot(n->forward(), Vec3(1, 0, 0)), 0.999f);
}

TEST(WorldEnvironment, LightsSkiesSeaAndHealthBar) {
    TestScene ts;
    auto env = scene::BuildEnvironment(ts.scene(), nullptr, Content() / "environment.json");
    ASSERT_NE(env.mainLight, nullptr);
    ASSERT_NE(env.fillLight, nullptr);
    EXPECT_NE(env.mainLight, env.fillLight);
    EXPECT_GE(env.skyDay.size(), 2u);
    EXPECT_GE(env.skyNight.size(), 2u);
    // Only night skies are required to have stars; day skies are not checked for them.
    for (auto& sky : env.skyNight) EXPECT_GT(sky->stars, 0.f) << sky->name;
    ASSERT_NE(env.sea, nullptr);
    EXPECT_NE(env.sea->GetComponent<engine::Sea>(), nullptr);
    ASSERT_NE(env.whiteHealthBar, nullptr);
    EXPECT_EQ(engine::ui::SpriteLibrary::Find(env.whiteHealthBar->name), env.whiteHealthBar);
}

// Writes the picture sheets when VELMORA_GALLERY_DIR names a folder (needs a GL context).
// Writes the sheets to VELMORA_GALLERY_DIR when set (to look at them), else to a scratch folder.
TEST(WorldGallery, WritesItsSheets) {
    std::string scratch = (std::filesystem::path(testing::TempDir()) / "world-gallery").string();
    const char* dir = std::getenv("VELMORA_GALLERY_DIR");
    // dir points into scratch's own buffer, so that string must stay alive and unchanged until the
    // end of the test.
    if (!dir) dir = scratch.c_str();
    std::filesystem::create_directories(dir);
    // The last argument 0 keeps a video driver already chosen in the environment. The call has to
    // come before the window is created, because SDL reads the variable when its video part
    // starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig cfg;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string err;
    auto window = engine::Window::Create(cfg, err);
    ASSERT_TRUE(window) << err;
    {
        // The inner scope destroys the scene and its renderer while the window still exists, so
        // graphics resources are released with their GL context alive.
        TestScene ts;
        auto* r = ts->AddSystem<engine::Renderer>(&ts.scene());
        EXPECT_EQ(GalleryWorld(ts.scene(), *r, dir), 5);
    }
}
