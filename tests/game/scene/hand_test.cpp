// The hands: every glove's template, its state machine driven by the game's trigger
// sequences, the box models, the pictures and bad content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/node.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "game/player/hand_events.h"
#include "game/scene/content_error.h"
#include "game/scene/gallery_hand.h"
#include "game/scene/hand_builder.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using engine::Node;

namespace {

fs::path GlovesFile() { return fs::path(VELMORA_CONTENT_DIR) / "gloves.json"; }

// The function-local static loads gloves.json on the first call and hands every later caller the
// same set. It is const, so a test that has to change a set loads its own copy.
const GloveSet& Gloves() {
    static GloveSet set = LoadGloves(GlovesFile());
    return set;
}

// Writes down the hand's animation events in the order they arrive.
class EventLog : public engine::Component {
public:
    std::vector<std::string> seen;
    EventLog() {
        // Each handler captures e by value. It points at a string literal, which lives for the
        // whole run, so the handler may outlast the loop. The order of names here has no bearing
        // on the order recorded in seen.
        for (const char* e : {"GetBall", "ThrowBall", "AutoThrowBall", "EnableLaser"})
            HandleEvent(e, [this, e] { seen.push_back(e); });
    }
};

// One step of a sequence: fire the triggers (comma separated) or play a state ("play:Name"),
// advance `run` seconds in 1/60 s frames, then expect the state and the events since the
// previous step.
struct Op {
    // An empty string fires nothing, so the step only lets time pass.
    std::string fire;
    // Seconds, played as whole frames: 0.05 is three frames and 0.9 is fifty-four.
    float run;
    std::string state;
    // The exact list, in order. An empty list asserts that no event arrived during the step, not
    // that events are ignored.
    std::vector<std::string> events;
};

// A sequence starts from a fresh hand in its idle state and its steps build on one another, so
// removing or shortening one step shifts what the later ones see.
struct Sequence {
    const char* name;
    std::vector<Op> ops;
};

// These two steps are copied into kSequences while it is being initialised. Objects at namespace
// scope in one file are initialised in the order they are defined, so both must stay above it.
const Op kTake{"GetBall", 0.9f, "HoldMons", {"GetBall"}};
const Op kStartCatch{"StartCatching", 0.4f, "Catch2", {"EnableLaser"}};

// Events are checked per step, so the split of the times matters. In the release case 0.1 s after
// ThrowMons no event has come yet, the next 0.9 s bring ThrowBall and the return to Idle1, and the
// last 3 s prove that the throw does not repeat. Triggers joined by a comma land before the same
// first frame, as when a press and its cancel come together.
const std::vector<Sequence> kSequences = {
    {"choosing a slot takes the ball into the holding state",
     {{"GetBall", 0.05f, "getMons", {}}, {"", 0.85f, "HoldMons", {"GetBall"}}, {"", 2.f, "HoldMons", {}}}},
    {"release throws once and returns to idle",
     {kTake, {"ThrowMons", 0.1f, "ThrowMons", {}}, {"", 0.9f, "Idle1", {"ThrowBall"}}, {"", 3.f, "Idle1", {}}}},
    {"a press with the box starts catching and switches the beam on once",
     {kTake, {"StartCatching", 0.05f, "Catch2", {}}, {"", 0.35f, "Catch2", {"EnableLaser"}}, {"", 3.f, "Catch2", {}}}},
    {"a catch that succeeds takes up the caught monster's ball",
     {kTake, kStartCatch, {"Catching", 1.5f, "CatchHold", {}}, {"CatchSuccessful", 0.1f, "CatchSuccess", {}},
      {"", 2.f, "HoldMons", {"GetBall"}}}},
    {"a catch that fails reaches the beam's end and holds the box again",
     {kTake, kStartCatch, {"Catching", 1.5f, "CatchHold", {}}, {"CatchCancel", 0.1f, "CatchCancel", {"ThrowBall"}},
      {"", 0.7f, "HoldMons", {}}}},
    {"a tap never catches: the cancel ends the beam and the box stays in hand",
     {kTake, {"StartCatching", 0.03f, "Catch2", {}}, {"Catching,CatchCancel", 0.1f, "CatchCancel", {"ThrowBall"}},
      {"", 0.7f, "HoldMons", {}}}},
    {"a release in the catching state cancels the beam",
     {kTake, kStartCatch, {"Catching,CatchCancel", 0.1f, "CatchCancel", {"ThrowBall"}}, {"", 0.7f, "HoldMons", {}}}},
    {"a tap while holding a monster throws; the cancel triggers change nothing",
     {kTake, {"Catching,CatchCancel,ThrowMons", 0.1f, "ThrowMons", {}}, {"", 0.9f, "Idle1", {"ThrowBall"}}}},
    {"auto-throw from idle and from holding returns to idle",
     {{"AutoThrow", 0.1f, "AutoThrow", {}}, {"", 1.f, "Idle1", {"AutoThrowBall"}}, kTake,
      {"AutoThrow", 0.1f, "AutoThrow", {}}, {"", 1.f, "Idle1", {"AutoThrowBall"}}}},
    {"choosing another slot while taking a ball takes that one",
     {{"GetBall", 0.4f, "getMons", {"GetBall"}}, {"GetBall", 0.05f, "getMons", {}}, {"", 0.85f, "HoldMons", {"GetBall"}}}},
    {"a slot chosen during a throw is taken after it",
     {kTake, {"ThrowMons", 0.2f, "ThrowMons", {}}, {"GetBall", 0.7f, "getMons", {"ThrowBall"}},
      {"", 0.9f, "HoldMons", {"GetBall"}}}},
    {"win and lose play by name and a new level's ball leaves them",
     {{"play:Win", 2.f, "Win", {}}, {"play:Lose", 2.f, "Lose", {}}, {"GetBall", 0.9f, "HoldMons", {"GetBall"}},
      {"play:Win", 0.5f, "Win", {}}, {"GetBall", 0.9f, "HoldMons", {"GetBall"}}}},
    {"throwing or catching needs a ball in hand",
     {{"ThrowMons", 1.f, "Idle1", {}}, {"StartCatching", 1.f, "Idle1", {}}}},
};

// Empty parts are dropped, so "" gives no triggers at all, while "Catching,CatchCancel" gives two
// in the written order.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

// Turning the lists into text lets a failed comparison print both in full, such as
// "[GetBall,ThrowBall]" against "[]".
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (auto& e : v) s += (s.empty() ? "" : ",") + e;
    return "[" + s + "]";
}

}  // namespace

TEST(HandGraph, GameTriggerSequencesReachTheRightStatesAndEvents) {
    const auto& set = Gloves();
    for (size_t g = 0; g < set.allGloves.size(); ++g) {
        for (const auto& seq : kSequences) {
            // A new scene for each glove and sequence keeps a trigger or state left by one run
            // from leaking into the next.
            testing_support::TestScene ts;
            Node* hand = ts->Instantiate(set.allGloves[g]);
            // The log goes onto the hand's root node, where the template also puts the Animator,
            // and it must be there before the first frame is advanced or early events would be
            // missed.
            auto* log = hand->AddComponent<EventLog>();
            auto* an = hand->GetComponent<HandEvents>()->handAnimator;
            ASSERT_TRUE(an->IsName(set.clipIdle1));
            // Index of the first event not yet claimed by a step. The log is never cleared; each
            // step reads from here to the end and then moves the index on.
            size_t seen = 0;
            for (size_t k = 0; k < seq.ops.size(); ++k) {
                const Op& op = seq.ops[k];
                // rfind with position 0 can match only at the start, which makes it a prefix test.
                // The prefix "play:" is five characters, hence substr(5) below.
                if (op.fire.rfind("play:", 0) == 0) {
                    ASSERT_TRUE(an->Play(op.fire.substr(5)));
                } else {
                    // Every trigger is set before any time passes, so the state machine meets them
                    // together in its next Advance.
                    for (auto& t : Split(op.fire)) an->SetTrigger(t);
                }
                // The animator is advanced directly and the scene is never stepped, so nothing but
                // the animation moves. The 1e-4 margin absorbs rounding in the summed t: without
                // it a sum that ends a hair below run would play one frame too many.
                for (float t = 0.f; t < op.run - 1e-4f; t += 1.f / 60.f) an->Advance(1.f / 60.f);
                std::vector<std::string> now(log->seen.begin() + long(seen), log->seen.end());
                seen = log->seen.size();
                std::string where = std::string(seq.name) + ", glove " + std::to_string(g) + ", step " + std::to_string(k);
                EXPECT_EQ(an->currentStateName(), op.state) << where;
                EXPECT_EQ(Join(now), Join(op.events)) << where;
            }
        }
    }
}

TEST(HandGraph, ClipFieldsNameStatesAndEveryTriggerIsKnown) {
    const auto& set = Gloves();
    const auto* c = set.handController.get();
    // Each of these names is used both as a state and as a clip, so the controller has to know it
    // in both roles.
    for (const std::string* clip : {&set.clipIdle1, &set.clipHoldMons, &set.clipLose, &set.clipWin, &set.clipCatch2})
        EXPECT_TRUE(c->FindState(*clip) && c->FindClip(*clip)) << *clip;
    EXPECT_TRUE(c->FindState("getMons"));
    std::set<std::string> triggers;
    for (auto& t : c->transitions)
        if (!t.trigger.empty()) triggers.insert(t.trigger);
    // Comparing whole sets works both ways: a trigger missing from the content fails, and so does
    // a new one that is not listed here.
    EXPECT_EQ(triggers, (std::set<std::string>{"GetBall", "ThrowMons", "StartCatching", "Catching", "CatchSuccessful",
                                                "CatchCancel", "AutoThrow"}));
}

TEST(HandTemplates, EveryGloveBuildsAConfiguredHandWithItsOwnLook) {
    const auto& set = Gloves();
    ASSERT_GE(set.allGloves.size(), 10u);
    testing_support::TestScene ts;
    std::set<int> kinds;
    std::set<std::set<uint32_t>> looks;
    for (size_t g = 0; g < set.allGloves.size(); ++g) {
        SCOPED_TRACE("glove " + std::to_string(g));
        Node* hand = ts->Instantiate(set.allGloves[g]);
        auto* he = hand->GetComponent<HandEvents>();
        ASSERT_TRUE(he);
        // The first glove in the file has to be the starter, so the order of entries in
        // gloves.json matters.
        if (g == 0) {
            EXPECT_EQ(he->handType, HandType::Starter);
        }
        kinds.insert(int(he->handType));
        // A template must not carry links to a running game; these three have to be empty in a
        // fresh copy.
        EXPECT_EQ(he->player, nullptr);
        EXPECT_EQ(he->newBall, nullptr);
        EXPECT_EQ(he->monsterOnHand, nullptr);
        ASSERT_TRUE(he->handRenderer && he->handRenderer->mesh);
        EXPECT_GT(he->handRenderer->mesh->bounds().size().z, 0.3f) << "a forearm reaching back to the camera";
        EXPECT_EQ(he->handAnimator, hand->GetComponent<engine::Animator>());
        ASSERT_TRUE(he->attackPos);
        EXPECT_TRUE(he->attackPos->IsChildOf(he->handRenderer->node())) << "the throw point follows the animated arm";
        // Pairs each box node on the hand with the template it should have come from, so that a
        // swapped pair, such as normal and vip, fails the comparison of templates.
        const std::pair<Node*, engine::TemplatePtr> boxes[] = {
            {he->emptyBox, set.emptyBox}, {he->normalBox, set.normalBox}, {he->vipBox, set.vipBox}};
        for (auto& [box, tpl] : boxes) {
            ASSERT_TRUE(box);
            EXPECT_FALSE(box->activeSelf()) << "box models are hidden until copied into the hand";
            EXPECT_EQ(box->parent(), he->attackPos);
            EXPECT_EQ(box->sourceTemplate(), tpl) << "the game copies a box through its template";
        }
        ASSERT_TRUE(he->monsterOnHandPrefab);
        EXPECT_EQ(he->clipHoldMons, set.clipHoldMons);
        EXPECT_EQ(he->clipCatch2, set.clipCatch2);
        // The distinct vertex colours of the arm, each packed as 0xRRGGBB. A colour of (1, 0.5, 0)
        // becomes 255, 127, 0 and so 0xFF7F00, since the conversion cuts off the fraction.
        std::set<uint32_t> colours;
        for (auto& v : he->handRenderer->mesh->vertices)
            colours.insert(uint32_t(v.color.r * 255) << 16 | uint32_t(v.color.g * 255) << 8 | uint32_t(v.color.b * 255));
        // A set of sets: two gloves with exactly the same colours would collapse into one entry
        // and leave looks smaller than the number of gloves. One differing colour is enough to
        // tell two apart.
        looks.insert(colours);
        ts->Destroy(hand);
    }
    EXPECT_EQ(kinds.size(), set.allGloves.size()) << "each glove its own kind";
    EXPECT_EQ(looks.size(), set.allGloves.size()) << "no two gloves share their colours";
}

TEST(HandTemplates, BoxesAndModelHolder) {
    const auto& set = Gloves();
    testing_support::TestScene ts;
    std::set<uint32_t> bases;
    for (const auto& tpl : {set.emptyBox, set.normalBox, set.vipBox}) {
        SCOPED_TRACE(tpl->id);
        Node* box = ts->Instantiate(tpl);
        auto* mr = box->GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(mr && mr->mesh);
        auto b = mr->worldBounds();
        EXPECT_GT(b.size().x, 0.05f);
        EXPECT_GT(b.size().y, 0.1f);
        EXPECT_NEAR(b.min().y, 0.f, 1e-3f) << "standing on its origin, so a model sits 0.05 up inside it";
        auto* glass = box->GetComponentInChildren<engine::MeshRenderer>();
        auto all = box->GetComponentsInChildren<engine::MeshRenderer>();
        // The search includes the box's own renderer, so two means the box plus one child, the
        // glass. This must be an ASSERT because all[1] is read next.
        ASSERT_EQ(all.size(), 2u);
        EXPECT_LT(all[1]->color.a, 1.f) << "the monster inside shows through the glass";
        (void)glass;
        // The first vertex's colour stands for the whole base. It is packed as in the glove test,
        // and three equal boxes would leave one entry in bases.
        auto c = mr->mesh->vertices.front().color;
        bases.insert(uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 | uint32_t(c.b * 255));
    }
    EXPECT_EQ(bases.size(), 3u) << "the three boxes look different";
    Node* holder = ts->Instantiate(set.monsterOnHandPrefab);
    auto* mr = holder->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(mr);
    EXPECT_FALSE(mr->mesh) << "the holder takes the species' mesh";
    EXPECT_EQ(holder->childCount(), 0);
}

TEST(HandTemplates, EventHooksAreRegisteredByName) {
    testing_support::TestScene ts;
    Node* n = ts->CreateNode("Hand");
    auto* he = n->AddComponent<HandEvents>();
    // No frame has been stepped and the node has no model, so the hooks must be in place as soon
    // as AddComponent returns.
    for (const char* e : {"GetBall", "ThrowBall", "AutoThrowBall", "EnableLaser"}) EXPECT_TRUE(he->Handles(e)) << e;
    // Left unset until the lookup succeeds. It is read only after the "Frost" lookup, and the last
    // check shows that names are matched with their case.
    HandType t;
    EXPECT_TRUE(HandTypeFromName("Frost", t));
    EXPECT_EQ(t, HandType::Frost);
    EXPECT_EQ(std::string(HandTypeName(t)), "Frost");
    EXPECT_FALSE(HandTypeFromName("frost", t));
}

TEST(HandPictures, HeadlessSpritesAreRegisteredPerGlove) {
    // A set of its own rather than the shared const one, because registering fills in the set's
    // avatar and background lists.
    GloveSet set = LoadGloves(GlovesFile());
    testing_support::TestScene ts;
    // With a null renderer nothing can be drawn, yet every glove must still get sprites with a
    // usable size.
    RegisterGloveSprites(set, ts.scene(), nullptr);
    ASSERT_EQ(set.allGlovesAvatar.size(), set.allGloves.size());
    ASSERT_EQ(set.allGlovesBg.size(), set.allGloves.size());
    for (size_t i = 0; i < set.allGloves.size(); ++i) {
        // Pointer equality: the library entry "Glove3" and allGlovesAvatar[3] must be one sprite,
        // not two alike.
        EXPECT_EQ(engine::ui::SpriteLibrary::Find("Glove" + std::to_string(i)), set.allGlovesAvatar[i]);
        EXPECT_EQ(engine::ui::SpriteLibrary::Find("GloveBg" + std::to_string(i)), set.allGlovesBg[i]);
        EXPECT_GT(set.allGlovesAvatar[i]->size.x, 0.f);
    }
}

TEST(HandContent, BadFieldsNameTheFileAndField) {
    nlohmann::json good = content::LoadJson(GlovesFile());
    struct Case {
        const char* field;
        std::function<void(nlohmann::json&)> spoil;
    };
    // The field is the exact path the error must report. Faults inside a list carry the index,
    // while a transition to an unknown state is reported for "animator" as a whole and an empty
    // list under its own name.
    const std::vector<Case> cases = {
        {"gloves[0].glove", [](nlohmann::json& j) { j["gloves"][0].erase("glove"); }},
        {"gloves[1].handType", [](nlohmann::json& j) { j["gloves"][1]["handType"] = "Banana"; }},
        {"gloves[2].animSpeed", [](nlohmann::json& j) { j["gloves"][2]["animSpeed"] = 0; }},
        {"gloves[3].accent", [](nlohmann::json& j) { j["gloves"][3]["accent"] = "red"; }},
        {"clips.clipCatch2", [](nlohmann::json& j) { j["clips"]["clipCatch2"] = "Nope"; }},
        {"boxes.vip.glassAlpha", [](nlohmann::json& j) { j["boxes"]["vip"]["glassAlpha"] = "clear"; }},
        {"boxes.empty", [](nlohmann::json& j) { j["boxes"].erase("empty"); }},
        {"animator", [](nlohmann::json& j) { j["animator"]["transitions"][0]["to"] = "Nowhere"; }},
        {"handPos.position", [](nlohmann::json& j) { j["handPos"]["position"] = {1, 2}; }},
        {"gloves", [](nlohmann::json& j) { j["gloves"] = nlohmann::json::array(); }},
    };
    // The process ID keeps test processes running side by side from writing over each other's
    // file.
    fs::path dir = fs::path(testing::TempDir()) / ("velmora_gloves_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    testing_support::LogCapture quiet;
    for (const auto& c : cases) {
        // Each case spoils its own copy, so the faults do not pile up and the reported field can
        // only come from this case.
        nlohmann::json j = good;
        c.spoil(j);
        fs::path file = dir / "gloves.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadGloves reads it.
        std::ofstream(file) << j.dump();
        try {
            LoadGloves(file);
            ADD_FAILURE() << c.field << ": loaded";
        } catch (const content::ContentError& e) {
            // Only the bare file name is expected here, not the path the file was loaded from.
            EXPECT_EQ(e.file, "gloves.json") << c.field;
            EXPECT_EQ(e.field, c.field) << e.what();
        }
    }
    fs::remove_all(dir);
}

TEST(HandGallery, SheetsShowEveryGloveAndTheBoxes) {
    // The final 0 means do not overwrite, so a video driver chosen by the caller stays in force.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowConfig cfg;
    cfg.width = 64;
    cfg.height = 64;
    cfg.hidden = true;
    cfg.vsync = false;
    std::string err;
    auto window = engine::Window::Create(cfg, err);
    ASSERT_TRUE(window) << err;
    {
        // The inner block destroys the scene, and with it the renderer, while the window is still
        // open.
        testing_support::TestScene ts;
        auto* renderer = ts->AddSystem<engine::Renderer>(&ts.scene());
        // When this variable is set the sheets are written there and left for a person to look at;
        // otherwise they go to a temporary folder that is removed at the end.
        const char* keep = std::getenv("VELMORA_GALLERY_DIR");
        fs::path dir = keep ? fs::path(keep) : fs::path(testing::TempDir()) / ("velmora_gallery_" + std::to_string(::getpid()));
        ASSERT_EQ(GalleryHand(ts.scene(), *renderer, dir), 0);
        engine::Bitmap sheet = engine::ReadPng((dir / "gloves.png").string());
        const int n = int(Gloves().allGloves.size());
        ASSERT_EQ(sheet.width, 4 * 270);
        // Four shots to a row, with the row count rounded up: 10 gloves give (10 + 3) / 4 = 3
        // rows, so 1890 pixels.
        ASSERT_EQ(sheet.height, (n + 3) / 4 * 630);
        // In every first-person shot the lower right (the hand) differs from the upper left (sky).
        for (int i = 0; i < n; ++i) {
            // The top left corner of this glove's cell. Glove 5 is in column 1 of row 1, at x 270
            // and y 630.
            int x = (i % 4) * 270, y = (i / 4) * 630;
            const uint8_t* sky = sheet.at(x + 20, y + 20);
            int differ = 0;
            // Sampling every tenth pixel gives 14 rows of 11 points, 154 in all. More than 40 must
            // differ from the sky, so about a quarter of the region has to be covered.
            for (int yy = y + 330; yy < y + 470; yy += 10)
                for (int xx = x + 150; xx < x + 260; xx += 10) {
                    const uint8_t* p = sheet.at(xx, yy);
                    // The summed channel difference must pass 60, so a slight shade in the sky
                    // does not count as hand.
                    if (std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) > 60) ++differ;
                }
            EXPECT_GT(differ, 40) << "glove " << i << " shows its hand";
        }
        engine::Bitmap boxes = engine::ReadPng((dir / "boxes.png").string());
        ASSERT_EQ(boxes.width, 900);
        for (int k = 0; k < 3; ++k) {
            // Each box has a 300 pixel square, so the centre of box 1 is at x 450. The corner
            // point serves as background, and any difference at all is enough.
            const uint8_t* centre = boxes.at(300 * k + 150, 150);
            const uint8_t* corner = boxes.at(300 * k + 5, 5);
            EXPECT_NE(std::abs(centre[0] - corner[0]) + std::abs(centre[1] - corner[1]) + std::abs(centre[2] - corner[2]), 0)
                << "box " << k;
        }
        if (!keep) fs::remove_all(dir);
    }
}
