// Monster templates from the shipped catalogue: every species builds with the parts, states
// and events the game relies on; bad look fields stop loading with the file and field named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/node.h"
#include "engine/core/paths.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/monsters/monster_info.h"
#include "game/ui/ui_health_bar.h"
#include "game/player/projectile_mover.h"
#include "game/scene/content_error.h"
#include "game/scene/gallery_monsters.h"
#include "game/scene/monster_builder.h"
#include "game/scene/portraits.h"
#include "tests/support/harness.h"

using namespace engine;

namespace {

std::filesystem::path CataloguePath() { return ContentDir() / "catalogue.json"; }

// Loaded once and shared by the tests that only read it. Tests that make portraits load their own
// library, because portraits change what later templates contain.
std::shared_ptr<MonsterLibrary> Shipped() {
    static std::shared_ptr<MonsterLibrary> lib = MonsterLibrary::Load(CataloguePath());
    return lib;
}

// The state a transition starts from is not looked at: one match of trigger and target anywhere in
// the controller is enough.
bool HasTrigger(const AnimatorController& c, const std::string& trigger, const std::string& to) {
    for (const auto& t : c.transitions)
        if (t.trigger == trigger && t.to == to) return true;
    return false;
}

// Counts the attack events the model's clip delivers to the monster.
class AttackProbe : public Component {
public:
    // Scene times at which the event arrived, so a test can check both how many strikes there were
    // and when they fell.
    std::vector<double> times;
    // The handler is registered in Awake, so the probe must be added before the attack it is meant
    // to witness.
    void Awake() override {
        HandleEvent("AttackEvents", [this] { times.push_back(node()->scene()->time.time); });
    }
};

}  // namespace

TEST(MonsterTemplates, EverySpeciesBuildsWithWhatTheGameReads) {
    testing_support::TestScene ts;
    auto lib = Shipped();
    ASSERT_EQ(lib->species().size(), 210u);
    // Prototypes come in catalogue order, which the loop relies on to pair protos[i] with
    // species()[i]. The size check before it keeps that index in range.
    auto protos = BuildMonsterPrototypes(ts.scene(), *lib);
    ASSERT_EQ(protos.size(), lib->species().size());
    for (size_t i = 0; i < protos.size(); ++i) {
        const MonsterRecipe& r = lib->species()[i];
        SCOPED_TRACE("species " + std::to_string(r.ID));
        Node* root = protos[i];
        // Prototypes stay inactive, so they take no part in the scene while they wait to be
        // copied.
        ASSERT_FALSE(root->activeInHierarchy());
        auto* info = root->GetComponent<MonsterInfo>();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ID, r.ID);
        EXPECT_EQ(info->IDMonsterEvolve, r.IDMonsterEvolve);
        EXPECT_EQ(info->monsterName, r.monsterName);
        EXPECT_FLOAT_EQ(info->maxHealth, r.maxHealth);
        EXPECT_FLOAT_EQ(info->moveSpeed, r.moveSpeed);
        // Each world on the component must be one the catalogue lists. This runs one way only, so
        // the next check pins the first entry, the one that decides the species' effects.
        for (int w : info->world) EXPECT_TRUE(std::find(r.world.begin(), r.world.end(), w) != r.world.end()) << w;
        EXPECT_EQ(info->world[0], r.world[0]);

        // The mesh is the root's second child, with bounds.
        ASSERT_GE(root->childCount(), 2);
        // The order of children is fixed: child 0 carries the health bar and child 1 the mesh. A
        // new child placed in front of either would break these lookups.
        auto* mr = root->GetChild(1)->GetComponent<MeshRenderer>();
        ASSERT_TRUE(mr && mr->mesh);
        EXPECT_GT(mr->mesh->bounds().extents.y, 0.2f);
        EXPECT_GT(mr->mesh->bounds().extents.x, 0.1f);

        // State machine: states, triggers, clips and the strike event.
        ASSERT_NE(info->animator, nullptr);
        // The animator sits on the root beside MonsterInfo, and not on the mesh child.
        EXPECT_EQ(info->animator->node(), root);
        const AnimatorController* c = info->animator->controller();
        ASSERT_NE(c, nullptr);
        // "Move" and "move" are two separate states that differ only in case. The trigger "move"
        // leads to "Move", while the lower-case state is entered by playing it by name.
        for (const char* s : {"Idle", "Move", "move", "Attack"}) EXPECT_NE(c->FindState(s), nullptr) << s;
        EXPECT_TRUE(HasTrigger(*c, "idle", "Idle"));
        EXPECT_TRUE(HasTrigger(*c, "move", "Move"));
        EXPECT_TRUE(HasTrigger(*c, "attack", "Attack"));
        EXPECT_TRUE(c->Validate().empty());
        // The name in a MonsterClip is looked up as a state here, so it has to match a state's
        // name and not merely a clip's.
        for (const MonsterClip* clip : {&info->animIdle, &info->animRun, &info->animAttack}) {
            ASSERT_NE(c->FindState(clip->name), nullptr) << clip->name;
            EXPECT_GT(clip->length, 0.f);
        }
        // Goes from the state to its clip's name and then to the clip, since the events belong to
        // the clip.
        const AnimClip* attack = c->FindClip(c->FindState("Attack")->clip);
        ASSERT_NE(attack, nullptr);
        // Exactly one event, because each one is a strike: a second would hit twice in one pass of
        // the looping clip. It must also fall strictly between the clip's ends.
        ASSERT_EQ(attack->events.size(), 1u);
        EXPECT_EQ(attack->events[0].name, "AttackEvents");
        EXPECT_GT(attack->events[0].time, 0.f);
        EXPECT_LT(attack->events[0].time, attack->length);

        // Body, health bar and effects.
        EXPECT_NE(info->rb, nullptr);
        auto* bar = root->GetChild(0)->GetComponent<UIHealthBar>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->node()->parent(), root);
        ASSERT_TRUE(info->imgFillHealthBar && info->healthBar);
        // The bar component and MonsterInfo must hold the same image and slider; with separate
        // ones a change made through one would not show in the other.
        EXPECT_EQ(bar->imgFillHealthBar, info->imgFillHealthBar);
        EXPECT_EQ(bar->healthBarSlider, info->healthBar);
        Node* fillParent = info->imgFillHealthBar->node()->parent();
        ASSERT_GE(fillParent->childCount(), 2);
        // The overlay is found by position, as child 1 of the fill's parent, and must be an image
        // other than the fill itself.
        auto* overlay = fillParent->GetChild(1)->GetComponent<ui::Image>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_NE(overlay, info->imgFillHealthBar);
        // The slider's range is the species' full health rather than 0 to 1.
        EXPECT_FLOAT_EQ(info->healthBar->maxValue, r.maxHealth);
        for (const auto& fx : {info->dyingFX, info->catchingFX1, info->catchingFX2, info->catchingFX3, info->attackFX})
            EXPECT_TRUE(fx);
    }
}

TEST(MonsterTemplates, EffectsSuitTheWorldAndCarryTheirParts) {
    testing_support::TestScene ts;
    auto lib = Shipped();
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE("world " + std::to_string(w));
        // CreatePrefab turns a template into a node whose parts can be inspected, without setting
        // a live shot going.
        Node* shot = ts->CreatePrefab(lib->AttackFX(w));
        EXPECT_TRUE(shot->CompareTag("AttackFX"));
        auto* pm = shot->GetComponent<ProjectileMover>();
        ASSERT_NE(pm, nullptr);
        EXPECT_FLOAT_EQ(pm->speed, 15.f);
        EXPECT_TRUE(pm->hit && pm->flash);
        EXPECT_NE(pm->rb, nullptr);
        // The one detached part must start out beneath the projectile, so it travels with it at
        // first.
        ASSERT_EQ(pm->Detached.size(), 1u);
        EXPECT_TRUE(pm->Detached[0]->IsChildOf(shot));
        // Every effect, including the hit and flash of the projectile, needs a duration above
        // zero.
        for (const auto& fx : {lib->DyingFX(w), lib->CatchingFX(w, 1), lib->CatchingFX(w, 2), lib->CatchingFX(w, 3), pm->hit, pm->flash})
            EXPECT_GT(ParticleSystem::DurationOf(ts->CreatePrefab(fx)), 0.f) << fx->id;
    }
    // Different worlds fire different projectiles; a species fires its own world's.
    EXPECT_NE(lib->AttackFX(0)->id, lib->AttackFX(1)->id);
    // Species 2 belongs to world 1, so its attack effect must be the very template AttackFX(1)
    // returns, not an equal copy.
    Node* fire = ts->CreatePrefab(lib->Template(2));
    EXPECT_EQ(lib->Find(2)->world[0], 1);
    EXPECT_EQ(fire->GetComponent<MonsterInfo>()->attackFX, lib->AttackFX(1));
}

TEST(MonsterTemplates, AttackClipRaisesTheEventAtTheStrikeAndTriggersSwitchStates) {
    testing_support::TestScene ts;
    auto lib = Shipped();
    Node* m = ts->Instantiate(lib->Template(1));
    // Added before the first step, so that its handler is in place before any clip plays.
    auto* probe = m->AddComponent<AttackProbe>();
    auto* info = m->GetComponent<MonsterInfo>();
    ts.Step();
    EXPECT_TRUE(info->animator->IsName("Idle"));
    info->animator->SetTrigger("move");
    // Two frames give the trigger time to be taken up and the change of state to finish.
    ts.Step(2);
    EXPECT_TRUE(info->animator->IsName("Move"));
    EXPECT_TRUE(probe->times.empty());

    double start = ts->time.time;
    info->animator->SetTrigger("attack");
    ts.Step();
    EXPECT_TRUE(info->animator->IsName("Attack"));
    // One frame has already run since the trigger, so this stops about two frames short of the
    // clip's end. The first pass has struck by then and the second has not begun.
    ts.StepSeconds(info->animAttack.length - ts.dt() * 3);
    ASSERT_EQ(probe->times.size(), 1u) << "one strike per pass of the clip";
    // Measured from the trigger, the strike must come after the first fifth of the clip, which
    // leaves a visible wind-up.
    EXPECT_GT(probe->times[0] - start, info->animAttack.length * 0.2);
    // One more clip length carries the animation to just before the end of its second pass, past
    // exactly one further strike.
    ts.StepSeconds(info->animAttack.length);
    EXPECT_EQ(probe->times.size(), 2u) << "the attack loops while the monster keeps attacking";

    info->animator->SetTrigger("idle");
    ts.Step(2);
    EXPECT_TRUE(info->animator->IsName("Idle"));
    // Play takes effect at once: the next check runs with no step in between, unlike the triggers
    // above.
    EXPECT_TRUE(info->animator->Play("move"));
    EXPECT_TRUE(info->animator->IsName("move"));
}

TEST(MonsterTemplates, EvolvedFormsAreLargerAndKeepTheirLine) {
    auto lib = Shipped();
    int lines = 0;
    for (const MonsterRecipe& r : lib->species()) {
        // An ID of zero or less marks a species that does not evolve.
        if (r.IDMonsterEvolve <= 0) continue;
        const MonsterRecipe* next = lib->Find(r.IDMonsterEvolve);
        ASSERT_NE(next, nullptr);
        SCOPED_TRACE(std::to_string(r.ID) + " -> " + std::to_string(next->ID));
        // Sizes come from the meshes themselves, so a larger scaleIndex alone would not satisfy
        // these checks.
        Vec3 a = lib->Mesh(r.ID)->bounds().size(), b = lib->Mesh(next->ID)->bounds().size();
        EXPECT_GT(b.y, a.y);
        // The box around the evolved form must hold over 1.2 times the volume. Growing 10% along
        // each axis gives 1.33 and passes; 5% gives only 1.16 and fails.
        EXPECT_GT(b.x * b.y * b.z, a.x * a.y * a.z * 1.2f);
        EXPECT_GT(lib->Mesh(next->ID)->triangleCount(), lib->Mesh(r.ID)->triangleCount()) << "grander: more parts";
        // The body plan and ears have to carry over, so that both forms read as one line.
        EXPECT_EQ(next->look.plan, r.look.plan);
        EXPECT_EQ(next->look.ears, r.look.ears);
        ++lines;
    }
    // Pins the number of evolution steps. With 210 species, 110 evolve and the other 100 are last
    // in their line; a change to the catalogue's lines has to change this number too.
    EXPECT_EQ(lines, 110);
}

TEST(MonsterTemplates, MeshesAreSharedPerSpecies) {
    testing_support::TestScene ts;
    auto lib = Shipped();
    Node* a = ts->Instantiate(lib->Template(5));
    Node* b = ts->Instantiate(lib->Template(5));
    // Copies share one mesh by pointer, while each has its own health bar, so damage to one does
    // not show on the other.
    EXPECT_EQ(a->GetChild(1)->GetComponent<MeshRenderer>()->mesh, b->GetChild(1)->GetComponent<MeshRenderer>()->mesh);
    EXPECT_NE(a->GetComponent<MonsterInfo>()->healthBar, b->GetComponent<MonsterInfo>()->healthBar);
    // Asking twice returns the same template, and an ID that is not in the catalogue gives null
    // rather than an error.
    EXPECT_EQ(lib->Template(5), lib->Template(5));
    EXPECT_EQ(lib->Template(999), nullptr);
}

TEST(MonsterTemplates, HeadlessPortraitsReachTheTemplatesBuiltAfterThem) {
    testing_support::TestScene ts;
    // A fresh library, so that no template exists yet. Portraits reach only templates built after
    // them, which is why MakeMonsterPortraits has to run before Template(101).
    auto lib = MonsterLibrary::Load(CataloguePath());
    EXPECT_EQ(MakeMonsterPortraits(ts.scene(), nullptr, *lib, 32), 210);
    Node* m = ts->CreatePrefab(lib->Template(101));
    auto* info = m->GetComponent<MonsterInfo>();
    ASSERT_TRUE(info->avatar[0] && info->avatar[1]);
    EXPECT_NE(info->avatar[0], info->avatar[1]);
    // The sprite's name holds the picture's index and then the species ID: picture 0 of species
    // 101.
    EXPECT_EQ(ui::SpriteLibrary::Find("MonsterAvatar0_101"), info->avatar[0]);
    EXPECT_NE(lib->Avatar(1)[1], lib->Avatar(2)[1]);
}

// --- bad content ---------------------------------------------------------------------------

struct BadLook {
    // A label for the failure trace, so that two cases on the same field can be told apart.
    const char* what;
    std::function<void(nlohmann::json&)> spoil;
    // The full path the error must name, with the index counted from zero: species[4] is the fifth
    // entry.
    const char* field;
};

TEST(MonsterCatalogueErrors, AMissingOrMalformedFieldNamesTheFileAndTheField) {
    const nlohmann::json good = content::LoadJson(CataloguePath());
    // The numeric cases probe conversions as well as ranges. 4294967297 is 2^32 + 1 and would turn
    // into the valid ID 1 if cut to 32 bits; 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds. A bad ground layer is reported by its element, a bad world by the
    // whole list.
    const BadLook cases[] = {
        {"eyes not a number", [](auto& j) { j["species"][0]["look"]["eyes"] = "two"; }, "species[0].look.eyes"},
        {"eyes out of range", [](auto& j) { j["species"][4]["look"]["eyes"] = 9; }, "species[4].look.eyes"},
        {"colour not hex", [](auto& j) { j["species"][1]["look"]["primary"] = "green"; }, "species[1].look.primary"},
        {"colour bad digit", [](auto& j) { j["species"][1]["look"]["secondary"] = "#12G456"; }, "species[1].look.secondary"},
        {"unknown plan", [](auto& j) { j["species"][2]["look"]["plan"] = "dragon"; }, "species[2].look.plan"},
        {"unknown body", [](auto& j) { j["species"][2]["look"]["body"] = "cubic"; }, "species[2].look.body"},
        {"tail missing", [](auto& j) { j["species"][3]["look"].erase("tail"); }, "species[3].look.tail"},
        {"head not positive", [](auto& j) { j["species"][7]["look"]["head"] = -1; }, "species[7].look.head"},
        {"look missing", [](auto& j) { j["species"][5].erase("look"); }, "species[5].look"},
        {"bad ground layer", [](auto& j) { j["groundLayers"] = {40}; }, "groundLayers[0]"},
        {"unknown evolution", [](auto& j) { j["species"][0]["IDMonsterEvolve"] = 777; }, "species[0].IDMonsterEvolve"},
        {"bad world", [](auto& j) { j["species"][0]["world"] = {5}; }, "species[0].world"},
        {"no species", [](auto& j) { j["species"] = nlohmann::json::array(); }, "species"},
        {"absurd height", [](auto& j) { j["species"][3]["scaleIndex"] = 1e308; }, "species[3].scaleIndex"},
        {"absurd head", [](auto& j) { j["species"][3]["look"]["head"] = 1e300; }, "species[3].look.head"},
        {"absurd health", [](auto& j) { j["species"][6]["maxHealth"] = 9223372036854775808.0; }, "species[6].maxHealth"},
        {"speed far beyond any", [](auto& j) { j["species"][6]["moveSpeed"] = 5000; }, "species[6].moveSpeed"},
        {"ID beyond an int", [](auto& j) { j["species"][2]["ID"] = 4294967297ll; }, "species[2].ID"},
        {"boolean as a number", [](auto& j) { j["species"][2]["dmg"] = true; }, "species[2].dmg"},
    };
    const auto path = std::filesystem::path(::testing::TempDir()) / "bad_catalogue.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json j = good;
        c.spoil(j);
        // Each case overwrites the same file. The temporary stream closes at the end of the
        // statement, so the loader sees the complete text.
        std::ofstream(path) << j.dump();
        try {
            LoadMonsterCatalogue(path);
            ADD_FAILURE() << "loaded";
        } catch (const content::ContentError& e) {
            EXPECT_EQ(e.field, c.field);
            // The catalogue's error carries the path as it was passed in, not just the file name.
            EXPECT_EQ(e.file, path.string());
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << "one line";
        }
    }
    // The untouched catalogue must load, which shows that the failures above come from the spoiled
    // fields.
    EXPECT_NO_THROW(LoadMonsterCatalogue(CataloguePath()));
}

// --- pictures ------------------------------------------------------------------------------

namespace {

struct GL : ::testing::Test {
    // Declared before ts on purpose: members are destroyed in reverse order, so the scene and its
    // renderer go first, while the window still exists.
    std::unique_ptr<Window> window;
    testing_support::TestScene ts;
    // Owned by the scene, and null until SetUp has opened a window.
    Renderer* renderer = nullptr;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowConfig cfg;
        cfg.width = 64;
        cfg.height = 64;
        cfg.hidden = true;
        cfg.vsync = false;
        std::string err;
        window = Window::Create(cfg, err);
        // Without a window the test is skipped and its body does not run, so no test body sees a
        // null renderer.
        if (!window) GTEST_SKIP() << "no GL: " << err;
        renderer = ts->AddSystem<Renderer>(&ts.scene());
    }
};

// Pixels of a region whose hue lies in [lo, hi) degrees (saturated colours only).
int HueCount(const Bitmap& b, int x0, int y0, int w, int h, float lo, float hi) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* p = b.at(x, y);
            float r = p[0] / 255.f, g = p[1] / 255.f, bl = p[2] / 255.f;
            float mx = std::max({r, g, bl}), mn = std::min({r, g, bl});
            // Drops greys and near-blacks, whose hue means little. It also keeps d above zero for
            // the divisions below, since equal channels always end here.
            if (mx - mn < 0.25f * mx || mx < 0.2f) continue;
            float d = mx - mn, hue;
            // Adding 6 before fmod keeps hues just below red positive: red 1, green 0, blue 0.5
            // gives 5.5, or 330 degrees, rather than -30.
            if (mx == r) hue = 60.f * std::fmod((g - bl) / d + 6.f, 6.f);
            else if (mx == g) hue = 60.f * ((bl - r) / d + 2.f);
            else hue = 60.f * ((r - g) / d + 4.f);
            if (hue >= lo && hue < hi) ++n;
        }
    return n;
}

}  // namespace

using MonsterPictures = GL;

TEST_F(MonsterPictures, PortraitsShowTheModelAndTheBallDisc) {
    auto lib = MonsterLibrary::Load(CataloguePath());
    auto pics = MonsterPortraitPictures(ts.scene(), renderer, *lib, 1, 96);
    int opaque0 = 0, opaque1 = 0;
    for (int i = 0; i < 96 * 96; ++i) {
        // Four bytes to a pixel with alpha last; above 200 counts as opaque, which leaves out soft
        // edges.
        opaque0 += pics[0].pixels[size_t(i) * 4 + 3] > 200;
        opaque1 += pics[1].pixels[size_t(i) * 4 + 3] > 200;
    }
    // Picture 0 is the model on its disc and picture 1 the model alone. Of 9216 pixels the first
    // must cover more than 4608 and the second more than 921, but fewer than the first.
    EXPECT_GT(opaque0, 96 * 96 / 2) << "the disc fills most of the in-ball portrait";
    EXPECT_GT(opaque1, 96 * 96 / 10) << "the model shows";
    EXPECT_LT(opaque1, opaque0);
    EXPECT_EQ(pics[0].pixels[3], 0) << "corners stay clear";
}

TEST_F(MonsterPictures, GalleryWritesSheetsWhoseWorldsReadAsTheirPalettes) {
    auto dir = std::filesystem::path(::testing::TempDir()) / "monster_gallery";
    // Clears sheets left by an earlier run, so that the one read below must have been written now.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(GalleryMonsters(ts.scene(), *renderer, dir), 7);
    Bitmap sheet = ReadPng((dir / "monsters_01.png").string());
    ASSERT_EQ(sheet.width, 6 * 240);
    // Species 1, 2, 3 are grass, fire and water: the first three cells of the first row.
    const int cell = 240, view = 200;
    // The region starts 20 pixels into the cell and is 200 wide, which leaves 20 on the right
    // before the next cell at 240.
    auto grass = [&](int c) { return HueCount(sheet, c * cell + 20, 6, view, view, 70.f, 165.f); };
    // Red lies at both ends of the hue circle, so the warm range is counted in two parts, 0 to 55
    // and 335 upwards.
    auto fire = [&](int c) { return HueCount(sheet, c * cell + 20, 6, view, view, 0.f, 55.f) + HueCount(sheet, c * cell + 20, 6, view, view, 335.f, 361.f); };
    auto water = [&](int c) { return HueCount(sheet, c * cell + 20, 6, view, view, 180.f, 250.f); };
    // The cell's own palette must outnumber each of the others by more than four to one, so a few
    // accents in another hue are allowed.
    EXPECT_GT(grass(0), 4 * std::max(fire(0), water(0)));
    EXPECT_GT(fire(1), 4 * std::max(grass(1), water(1)));
    EXPECT_GT(water(2), 4 * std::max(grass(2), fire(2)));
    // A floor of 4500 matching pixels over the three views, so that the ratios above cannot pass
    // on a handful of pixels.
    EXPECT_GT(grass(0) + fire(1) + water(2), 3 * 1500);
}

TEST_F(MonsterPictures, ALiveMonsterStandsInTheSceneWithItsBarAboveIt) {
    auto lib = MonsterLibrary::Load(CataloguePath());
    Node* cam = ts->CreateNode("Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition(Vec3(0.f, 1.2f, -3.2f));
    cam->LookAt(Vec3(0.f, 0.9f, 0.f));
    auto* c = cam->AddComponent<Camera>();
    // A plain white background, which neither the orange nor the red test below can match. Fog is
    // turned off further down so that it cannot tint the colours.
    c->clearFlags = Camera::Clear::SolidColor;
    c->backgroundColor = Color(1.f, 1.f, 1.f);
    ts->CreateNode("Key")->AddComponent<Light>();
    RenderSettings::Of(ts.scene()).fog = false;
    Node* m = ts->Instantiate(lib->Template(2));
    m->SetLocalEulerAngles(Vec3(0.f, 180.f, 0.f));  // facing the camera
    m->SetLocalScale(Vec3(lib->Find(2)->scaleIndex * 1.5f));
    // The scene has to run a few frames before the capture, so that the new monster and its bar
    // are set up and placed.
    ts.Step(3);
    Bitmap img = renderer->Capture(240, 320);
    WritePng((std::filesystem::path(::testing::TempDir()) / "monster_live.png").string(), img);
    // The bar's orange fill sits above the red model.
    auto orange = [](const uint8_t* p) { return p[0] > 220 && p[1] > 90 && p[1] < 150 && p[2] < 60; };
    // Red needs green below 70 and orange needs it above 90, so no pixel can count as both bar and
    // model.
    auto red = [](const uint8_t* p) { return p[0] > 120 && p[1] < 70 && p[2] < 70; };
    // -1 means not found yet. Rows are scanned from the top and the search ends once both have
    // been seen, so each value is the highest row of its colour.
    int barTop = -1, modelTop = -1;
    for (int y = 0; y < img.height && (barTop < 0 || modelTop < 0); ++y)
        for (int x = 0; x < img.width; ++x) {
            if (barTop < 0 && orange(img.at(x, y))) barTop = y;
            if (modelTop < 0 && red(img.at(x, y))) modelTop = y;
        }
    ASSERT_GE(barTop, 0) << "health bar drawn";
    ASSERT_GE(modelTop, 0) << "model drawn";
    EXPECT_LT(barTop, modelTop);
}
