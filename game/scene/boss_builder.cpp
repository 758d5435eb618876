/*
 * Builds the trainers the player fights, as templates made from a JSON file. LoadBosses checks the
 * animator, the clip names and each boss's colours and styles, then stores a template for each id
 * and picks out the three the game asks for. A template function later calls BuildBoss, which
 * assembles the figure from primitive shapes merged into a few meshes per body part. Settings
 * common to the bosses sit in one shared object that the templates keep alive. Hats and hair
 * become separate nodes, so one of each can be shown at a time.
 */
#include "game/scene/boss_builder.h"

#include <map>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"
#include "game/player/boss_controller.h"
#include "game/scene/content_error.h"
#include "game/foundation/layers.h"
#include "game/scene/world_json.h"

namespace scene {

using content::ContentError;
using content::Where;
using engine::Color;
using engine::Node;
using engine::Vec3;
namespace m = engine::meshes;

namespace {

// A hat or hair style with its colour. Pieces checks `type` against a list before the mesh
// functions see it.
struct Piece {
    std::string type;
    Color color;
};

// What sets one boss apart. The cape and apron colours are filled even when the file has none, so
// test `hasCape` and `hasApron` and not the colours.
struct BossLook {
    std::string id, name;
    Color skin, shirt, pants, shoes, accent;
    bool hasCape = false, hasApron = false;
    Color cape, apron;
    std::vector<Piece> hats, hair;
};

// Settings the same for each boss in the file. It is held by shared pointer in the template
// functions, so it lives on after LoadBosses returns.
struct Shared {
    float modelScale;
    Vec3 throwPos;
    std::string action, idle, lose, thr;
    std::shared_ptr<const engine::AnimatorController> controller;
};

// Darkens with k below 1 and leaves alpha alone.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

using Parts = std::vector<std::pair<engine::MeshPtr, engine::Mat4>>;

// Hats sit on a head of radius 0.17 centred on the head node.
engine::MeshPtr HatMesh(const Piece& p) {
    // Positions are relative to the head's centre, with +Y up and +Z the way the face looks. The
    // last return, the wizard hat, also catches any unknown type, so a new style needs a branch
    // here as well as an entry in the list given to Pieces.
    Color c = p.color, d = Shade(p.color, 0.8f);
    if (p.type == "cap")
        return m::Merge({{m::Sphere(0.18f, 10, 6, c), m::Place(Vec3(0, 0.06f, 0), Vec3(-8, 0, 0), Vec3(1, 0.62f, 1))},
                         {m::Box(Vec3(0.22f, 0.02f, 0.16f), d), m::Place(Vec3(0, 0.07f, 0.2f), Vec3(-8, 0, 0))}});
    if (p.type == "tophat")
        return m::Merge({{m::Cylinder(0.13f, 0.28f, 10, c), m::Place(Vec3(0, 0.28f, 0))},
                         {m::Cylinder(0.135f, 0.05f, 10, Color(0.85f, 0.2f, 0.2f)), m::Place(Vec3(0, 0.17f, 0))},
                         {m::Cylinder(0.24f, 0.02f, 12, d), m::Place(Vec3(0, 0.14f, 0))}});
    if (p.type == "beanie")
        return m::Merge({{m::Sphere(0.185f, 10, 6, c), m::Place(Vec3(0, 0.05f, -0.01f), Vec3(0), Vec3(1, 0.78f, 1))},
                         {m::Torus(0.175f, 0.03f, 14, 5, d), m::Place(Vec3(0, 0.04f, 0))},
                         {m::Sphere(0.055f, 6, 4, Color(1, 1, 1)), m::Place(Vec3(0, 0.2f, 0))}});
    if (p.type == "bandana")
        return m::Merge({{m::Torus(0.165f, 0.035f, 14, 5, c), m::Place(Vec3(0, 0.07f, 0), Vec3(-10, 0, 0))},
                         {m::Cone(0.05f, 0.16f, 5, d), m::Place(Vec3(0, 0.06f, -0.2f), Vec3(-70, 0, 0))}});
    if (p.type == "crown") {
        Parts parts = {{m::Cylinder(0.15f, 0.08f, 10, c), m::Place(Vec3(0, 0.17f, 0))}};
        // Six points, 60 degrees apart, on a circle of radius 0.13, just inside the band's 0.15.
        // The first is at the front, since angle 0 gives x = 0 and z = 0.13.
        for (int i = 0; i < 6; ++i) {
            float a = glm::radians(60.f * float(i));
            parts.push_back({m::Cone(0.04f, 0.1f, 4, c), m::Place(Vec3(std::sin(a) * 0.13f, 0.26f, std::cos(a) * 0.13f))});
        }
        parts.push_back({m::Sphere(0.03f, 6, 4, Color(0.9f, 0.1f, 0.3f)), m::Place(Vec3(0, 0.18f, 0.15f))});
        return m::Merge(parts);
    }
    // wizard
    return m::Merge({{m::Cone(0.19f, 0.5f, 9, c), m::Place(Vec3(0, 0.36f, -0.02f), Vec3(-10, 0, 0))},
                     {m::Cylinder(0.28f, 0.02f, 12, d), m::Place(Vec3(0, 0.12f, 0))},
                     {m::Sphere(0.03f, 6, 4, Color(1.f, 0.9f, 0.3f)), m::Place(Vec3(0, 0.3f, 0.09f))}});
}

// Uses the same head space as HatMesh. The caps are a little larger than the head's 0.17 radius
// and most are shifted back, so hair covers the skull while the face stays clear. A type not
// tested for falls through to the mohawk.
engine::MeshPtr HairMesh(const Piece& p) {
    Color c = p.color;
    if (p.type == "spiky") {
        Parts parts = {{m::Sphere(0.176f, 10, 6, c), m::Place(Vec3(0, 0.025f, -0.03f), Vec3(0), Vec3(1, 0.9f, 1))}};
        const float spikes[][3] = {{0, 0.16f, 0}, {-0.1f, 0.13f, -0.05f}, {0.1f, 0.13f, -0.05f}, {0, 0.1f, -0.14f},
                                   {-0.12f, 0.06f, -0.1f}, {0.12f, 0.06f, -0.1f}, {0, 0.14f, 0.08f}};
        // The sideways lean follows from the spike's own offset: x = -0.1 gives -0.1 * -300 = 30
        // degrees about Z, tipping the spike to its own side.
        for (auto& s : spikes)
            parts.push_back({m::Cone(0.06f, 0.16f, 5, c),
                             m::Place(Vec3(s[0], s[1], s[2]), Vec3(s[2] * -300.f, 0, s[0] * -300.f))});
        return m::Merge(parts);
    }
    if (p.type == "bob")
        return m::Merge({{m::Sphere(0.19f, 10, 7, c), m::Place(Vec3(0, 0.0f, -0.045f), Vec3(0), Vec3(1.08f, 1.02f, 1.f))},
                         {m::Box(Vec3(0.3f, 0.06f, 0.1f), c), m::Place(Vec3(0, 0.12f, 0.1f), Vec3(-20, 0, 0))}});
    if (p.type == "ponytail")
        return m::Merge({{m::Sphere(0.178f, 10, 6, c), m::Place(Vec3(0, 0.03f, -0.03f), Vec3(0), Vec3(1, 0.92f, 1))},
                         {m::Capsule(0.06f, 0.3f, 6, 2, c), m::Place(Vec3(0, -0.05f, -0.22f), Vec3(25, 0, 0))},
                         {m::Sphere(0.04f, 6, 4, Color(0.95f, 0.3f, 0.5f)), m::Place(Vec3(0, 0.08f, -0.18f))}});
    // mohawk
    Parts parts;
    // Five plates along an arc from back to front, at -60, -30, 0, 30 and 60 degrees. The middle
    // one sits at y = 0.18, z = 0, the first at y = 0.11 and z about -0.15, and each is tilted by
    // its own angle so that it points away from the skull.
    for (int i = 0; i < 5; ++i) {
        float a = glm::radians(-60.f + 30.f * float(i));
        parts.push_back({m::Box(Vec3(0.05f, 0.14f, 0.07f), c),
                         m::Place(Vec3(0, 0.14f * std::cos(a) + 0.04f, 0.17f * std::sin(a)), Vec3(glm::degrees(a), 0, 0))});
    }
    return m::Merge(parts);
}

// Builds one figure: Model holds Legs and Body, Body holds Torso, the arms and Head, and Head
// holds the hair and hats. Moving Body therefore carries the whole upper half while the feet stay
// on the ground. The controller component is filled in along the way and ends up with the
// animator, clip names, style nodes and throw point.
Node* BuildBoss(engine::Scene& s, Node* parent, const BossLook& b, const Shared& sh) {
    Node* root = s.CreateNode("Boss " + b.name, parent);
    root->SetLayer(layers::kBoss);
    auto* bc = root->AddComponent<BossController>();
    // The controller object is shared by the bosses, while each figure gets its own Animator.
    auto* anim = root->AddComponent<engine::Animator>(sh.controller);
    bc->animator = anim;
    bc->clipAction = sh.action;
    bc->clipIdle = sh.idle;
    bc->clipLose = sh.lose;
    bc->clipThrow = sh.thr;

    Node* model = s.CreateNode("Model", root);
    // Only the Model branch is scaled. ThrowPos hangs from the root, so `throwPos` in the file is
    // in unscaled units and does not move when modelScale changes.
    model->SetLocalScale(Vec3(sh.modelScale));
    // Legs stay put; the body above the hips is what the clips move.
    Parts legs;
    for (float x : {-0.1f, 0.1f}) {
        legs.push_back({m::Capsule(0.085f, 0.78f, 8, 2, b.pants), m::Place(Vec3(x, 0.47f, 0))});
        // A shoe 0.09 high centred at 0.045 puts its sole exactly at y = 0, the model's ground.
        legs.push_back({m::Box(Vec3(0.14f, 0.09f, 0.24f), b.shoes), m::Place(Vec3(x, 0.045f, 0.04f))});
    }
    wj::AddMesh(model, "Legs", m::Merge(legs));

    // Body has no offset of its own, so the heights of the torso, arms and head below are all
    // measured from the ground.
    Node* body = s.CreateNode("Body", model);
    Parts torso = {
        {m::Box(Vec3(0.44f, 0.5f, 0.25f), b.shirt), m::Place(Vec3(0, 1.1f, 0))},
        {m::Box(Vec3(0.46f, 0.07f, 0.27f), Shade(b.pants, 0.8f)), m::Place(Vec3(0, 0.86f, 0))},
        {m::Box(Vec3(0.07f, 0.06f, 0.02f), b.accent), m::Place(Vec3(0, 0.86f, 0.14f))},
        {m::Box(Vec3(0.22f, 0.08f, 0.02f), b.accent), m::Place(Vec3(0, 1.25f, 0.13f))},
        {m::Cylinder(0.06f, 0.1f, 6, Shade(b.skin, 0.9f)), m::Place(Vec3(0, 1.38f, 0))},
    };
    // The cape hangs behind, at negative Z, and tilts 6 degrees; the two flattened spheres are
    // shoulder pads that come with it.
    if (b.hasCape) {
        torso.push_back({m::Box(Vec3(0.5f, 0.95f, 0.03f), b.cape), m::Place(Vec3(0, 0.9f, -0.16f), Vec3(-6, 0, 0))});
        torso.push_back({m::Sphere(0.1f, 8, 5, b.accent), m::Place(Vec3(-0.25f, 1.33f, 0), Vec3(0), Vec3(1, 0.6f, 1))});
        torso.push_back({m::Sphere(0.1f, 8, 5, b.accent), m::Place(Vec3(0.25f, 1.33f, 0), Vec3(0), Vec3(1, 0.6f, 1))});
    }
    // The shirt's front face is at z = 0.125. The apron, 0.02 thick and centred at 0.14, starts at
    // 0.13 and so clears it without flickering surfaces.
    if (b.hasApron) torso.push_back({m::Box(Vec3(0.36f, 0.56f, 0.02f), b.apron), m::Place(Vec3(0, 0.9f, 0.14f))});
    wj::AddMesh(body, "Torso", m::Merge(torso));

    for (int side : {-1, 1}) {
        Node* arm = s.CreateNode(side < 0 ? "ArmL" : "ArmR", body);
        // The arm node sits at the shoulder and its mesh hangs below, so turning the node swings
        // the arm from the shoulder. The hand is 0.56 lower, at a height of 1.3 - 0.56 = 0.74.
        arm->SetLocalPosition(Vec3(0.29f * float(side), 1.3f, 0));
        wj::AddMesh(arm, "Mesh",
                    m::Merge({{m::Capsule(0.065f, 0.36f, 8, 2, b.shirt), m::Place(Vec3(0, -0.13f, 0))},
                              {m::Capsule(0.055f, 0.3f, 8, 2, b.skin), m::Place(Vec3(0, -0.4f, 0))},
                              {m::Sphere(0.07f, 8, 5, b.skin), m::Place(Vec3(0, -0.56f, 0))}}));
    }

    Node* head = s.CreateNode("Head", body);
    // Head space starts here: hat and hair offsets count from this point, so moving the head needs
    // no change to them.
    head->SetLocalPosition(Vec3(0, 1.58f, 0));
    Color dark(0.1f, 0.08f, 0.12f);
    wj::AddMesh(head, "Face",
                m::Merge({{m::Sphere(0.17f, 12, 8, b.skin), m::Place(Vec3(0))},
                          {m::Sphere(0.026f, 6, 4, dark), m::Place(Vec3(-0.06f, 0.02f, 0.155f))},
                          {m::Sphere(0.026f, 6, 4, dark), m::Place(Vec3(0.06f, 0.02f, 0.155f))},
                          {m::Box(Vec3(0.07f, 0.015f, 0.02f), Shade(b.skin, 0.6f)), m::Place(Vec3(0, -0.07f, 0.155f))},
                          {m::Box(Vec3(0.06f, 0.015f, 0.02f), dark), m::Place(Vec3(-0.06f, 0.075f, 0.15f), Vec3(0, 0, 12))},
                          {m::Box(Vec3(0.06f, 0.015f, 0.02f), dark), m::Place(Vec3(0.06f, 0.075f, 0.15f), Vec3(0, 0, -12))},
                          {m::Sphere(0.035f, 6, 4, Shade(b.skin, 0.92f)), m::Place(Vec3(-0.17f, 0, 0))},
                          {m::Sphere(0.035f, 6, 4, Shade(b.skin, 0.92f)), m::Place(Vec3(0.17f, 0, 0))}}));
    // One node for each style, in the file's order, so the controller can switch them by index.
    // Merging them into the face would make that impossible.
    for (size_t i = 0; i < b.hair.size(); ++i) {
        auto* mr = wj::AddMesh(head, "Hair" + std::to_string(i), HairMesh(b.hair[i]));
        bc->hair.push_back(mr->node());
    }
    for (size_t i = 0; i < b.hats.size(); ++i) {
        auto* mr = wj::AddMesh(head, "Hat" + std::to_string(i), HatMesh(b.hats[i]));
        bc->hat.push_back(mr->node());
    }
    // Until OnSpawn picks, the first of each shows.
    for (size_t i = 1; i < bc->hair.size(); ++i) bc->hair[i]->SetActive(false);
    for (size_t i = 1; i < bc->hat.size(); ++i) bc->hat[i]->SetActive(false);

    Node* tp = s.CreateNode("ThrowPos", root);
    tp->SetLocalPosition(sh.throwPos);
    bc->throwPos = tp;
    return root;
}

// Reads a list of styles and returns it in file order with at least one entry, which lets the
// figure always show a first hat and a first hair style.
std::vector<Piece> Pieces(const nlohmann::json& j, const char* field, const Where& at,
                          std::initializer_list<const char*> types) {
    const auto& list = content::RequireList(j, field, at, 0, 32);
    std::vector<Piece> out;
    for (size_t i = 0; i < list.size(); ++i) {
        Where w = (at / field)[i];
        Piece p{content::Require<std::string>(list[i], "type", w), wj::RequireColor(list[i], "color", w)};
        bool known = false;
        // The comparison binds tighter than `|=`, so `known` becomes true once any allowed name
        // matches.
        for (const char* t : types) known |= p.type == t;
        // Without this check a misspelt style would silently turn into the default mesh, a wizard
        // hat or a mohawk.
        if (!known) throw ContentError(w.file, w.path + ".type", "is not a known style: " + p.type);
        out.push_back(p);
    }
    // The range above allows 0 entries, so that an empty list gets this clearer message.
    if (out.empty()) throw ContentError(at.file, (at / field).path, "needs at least one entry");
    return out;
}

}  // namespace

// Throws ContentError at the first problem, before any boss is built. The returned templates can
// be instantiated repeatedly, as each call builds new nodes from the captured look.
BossSet LoadBosses(const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    Where at{file.string(), ""};
    auto sh = std::make_shared<Shared>();
    sh->modelScale = content::RequireIn(j, "modelScale", at, 0.01f, 100.f);
    sh->throwPos = wj::RequireVec3(j, "throwPos", at);
    const auto& clips = content::RequireNode(j, "clips", at);
    sh->action = content::Require<std::string>(clips, "action", at / "clips");
    sh->idle = content::Require<std::string>(clips, "idle", at / "clips");
    sh->lose = content::Require<std::string>(clips, "lose", at / "clips");
    sh->thr = content::Require<std::string>(clips, "throw", at / "clips");
    std::string err;
    // A null result means the JSON did not make a controller, with the reason in `err`. Validate
    // then looks for faults in a controller that did parse, and the first one is reported.
    auto ctrl = engine::AnimatorController::FromJson(content::RequireNode(j, "animator", at), &err);
    if (!ctrl) throw ContentError(at.file, "animator", err);
    auto problems = ctrl->Validate();
    if (!problems.empty()) throw ContentError(at.file, "animator", problems.front());
    // BossController refers to states by name, so a wrong name is caught here at load time and not
    // in the middle of a fight.
    for (const std::string* st : {&sh->action, &sh->idle, &sh->lose, &sh->thr})
        if (!ctrl->FindState(*st)) throw ContentError(at.file, "clips", "names a missing state: " + *st);
    sh->controller = ctrl;

    std::map<std::string, engine::TemplatePtr> byId;
    const auto& list = content::RequireList(j, "bosses", at, 1, 16);
    for (size_t i = 0; i < list.size(); ++i) {
        Where w = (at / "bosses")[i];
        const auto& jb = list[i];
        BossLook b;
        b.id = content::Require<std::string>(jb, "id", w);
        b.name = content::Require<std::string>(jb, "name", w);
        b.skin = wj::RequireColor(jb, "skin", w);
        b.shirt = wj::RequireColor(jb, "shirt", w);
        b.pants = wj::RequireColor(jb, "pants", w);
        b.shoes = wj::RequireColor(jb, "shoes", w);
        b.accent = wj::RequireColor(jb, "accent", w);
        // Presence of the key decides whether the part is built. The shirt colour given as the
        // fallback below just fills the field and is not drawn.
        b.hasCape = jb.contains("cape");
        b.cape = wj::OptionalColor(jb, "cape", w, b.shirt);
        b.hasApron = jb.contains("apron");
        b.apron = wj::OptionalColor(jb, "apron", w, b.shirt);
        b.hats = Pieces(jb, "hats", w, {"cap", "tophat", "beanie", "bandana", "crown", "wizard"});
        b.hair = Pieces(jb, "hair", w, {"spiky", "bob", "ponytail", "mohawk"});
        // The look is copied and the shared settings are held by pointer, so the function needs
        // nothing from this loop later. If two entries have the same id, the later one replaces
        // the earlier.
        byId[b.id] = engine::MakeTemplate("boss/" + b.id, [b, sh](engine::Scene& s, Node* p) { return BuildBoss(s, p, b, *sh); });
    }
    BossSet set;
    // Ties each required id to its slot in `set`. The pairs are copies, but `dst` still points
    // into `set`, so the assignment reaches it. Entries with other ids are checked like the rest
    // and then dropped.
    for (auto [id, dst] : {std::pair{"boss", &set.boss}, {"superBoss", &set.superBoss}, {"exchangeBoss", &set.exchangeBoss}}) {
        auto it = byId.find(id);
        if (it == byId.end()) throw ContentError(at.file, "bosses", std::string("has no entry with id ") + id);
        *dst = it->second;
    }
    return set;
}

}  // namespace scene
