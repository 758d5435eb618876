/*
 * Builds first-person gloved hands and the boxes they hold out of coloured primitives, then makes
 * their icons. LoadGloves reads the JSON in dependency order: the animator before the clip names
 * checked against it, and the boxes and looks before the hand templates that use them. For each
 * look, BuildHandMesh collects placed parts, AddDecor adds the decorations, and the parts are
 * merged into one mesh. RegisterGloveSprites works on the looks of a loaded set, so it must run
 * after LoadGloves. Looks, hand templates, icons and backgrounds share one index.
 */
#include "game/scene/hand_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"

using engine::Color;
using engine::Mat4;
using engine::MeshPtr;
using engine::Node;
using engine::Vec3;
namespace meshes = engine::meshes;
using content::Where;

namespace {

// strtoul stops at the first character that is not a hex digit, so "#ff8000" gives 0xff8000 while
// "#12g456" leaves `end` on the g and is refused.
Color ReadColor(const nlohmann::json& obj, const char* field, const Where& at) {
    std::string s = content::Require<std::string>(obj, field, at);
    Where w = at / field;
    if (s.size() != 7 || s[0] != '#') throw content::ContentError(w.file, w.path, "is not a #rrggbb colour");
    char* end = nullptr;
    unsigned v = unsigned(std::strtoul(s.c_str() + 1, &end, 16));
    if (!end || *end) throw content::ContentError(w.file, w.path, "is not a #rrggbb colour");
    return Color::FromHex(v);
}

Vec3 ReadVec3(const nlohmann::json& obj, const char* field, const Where& at) {
    auto v = content::Require<std::vector<float>>(obj, field, at);
    Where w = at / field;
    if (v.size() != 3 || std::any_of(v.begin(), v.end(), [](float x) { return std::abs(x) > 1000.f; }))
        throw content::ContentError(w.file, w.path, "is not [x, y, z] within 1000");
    return Vec3(v[0], v[1], v[2]);
}

// Alpha is kept. A factor above 1 brightens, and nothing is clamped here: 0.9 times 1.25 gives
// 1.125.
Color Shade(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

using Parts = std::vector<std::pair<MeshPtr, Mat4>>;

// Only records the mesh with its placement matrix; the geometry is combined later by
// meshes::Merge.
void Add(Parts& p, MeshPtr m, Vec3 pos, Vec3 euler = Vec3(0.f), Vec3 scale = Vec3(1.f)) {
    p.push_back({std::move(m), meshes::Place(pos, euler, scale)});
}

// Hand space: x right, y up, z forward; a right hand held palm up, fingers forward, the
// forearm reaching back towards the camera. The palm's top centre is at (0, 0.03, 0.06).
constexpr float kFingerX[4] = {-0.062f, -0.021f, 0.021f, 0.062f};
// Pairs with kFingerX by index. Both the fingers and the claws are placed from these two tables,
// so a change here moves them together.
constexpr float kFingerLen[4] = {0.060f, 0.075f, 0.080f, 0.070f};

// Apart from the claws on the fingers, the positions are fixed numbers fitted to the sizes in
// BuildHandMesh, so changing the sleeve, cuff or palm there means adjusting them here.
void AddDecor(Parts& p, const GloveLook& g, const std::string& d) {
    const Color a = g.accent;
    if (d == "stripes") {
        // Rings of radius 0.081 stand just proud of the 0.072 sleeve; the 90 degree pitch lays
        // their axis along the forearm.
        for (float z : {-0.20f, -0.32f})
            Add(p, meshes::Cylinder(0.081f, 0.025f, 10, a), Vec3(0.f, -0.02f, z), Vec3(90.f, 0.f, 0.f));
    } else if (d == "dots") {
        for (int i = 0; i < 5; ++i) {
            // The angles run -60, -30, 0, 30, 60 from straight up, and odd dots sit 0.05 further
            // back, which makes a zigzag. The radius of 0.076 leaves the dots half sunk in the
            // sleeve.
            float ang = -60.f + 30.f * float(i);
            float r = 0.076f, rad = ang * 3.14159f / 180.f;
            Add(p, meshes::Sphere(0.014f, 6, 4, a), Vec3(std::sin(rad) * r, -0.02f + std::cos(rad) * r, -0.24f - 0.05f * float(i % 2)));
        }
    } else if (d == "studs") {
        for (int i = 0; i < 8; ++i) {
            // Eight studs, 45 degrees apart around the cuff. The roll is the stud's angle minus
            // 90: i = 0 sits at +x with roll -90, i = 2 at the top with roll 0.
            float rad = float(i) / 8.f * 6.2832f;
            Add(p, meshes::Cone(0.014f, 0.03f, 6, a), Vec3(std::cos(rad) * 0.1f, -0.02f + std::sin(rad) * 0.1f, -0.075f),
                Vec3(0.f, 0.f, std::atan2(std::sin(rad), std::cos(rad)) * 57.2958f - 90.f));
        }
    } else if (d == "claws") {
        // Claws take the fingertip colour, not the accent.
        Color c = g.fingertips;
        for (int i = 0; i < 4; ++i)
            Add(p, meshes::Cone(0.012f, 0.05f, 5, c), Vec3(kFingerX[i], 0.105f, 0.185f + kFingerLen[i] * 0.3f), Vec3(-20.f, 0.f, 0.f));
        // The thumb's claw, placed at the thumb tip that BuildHandMesh puts at (0.136, 0.087,
        // 0.09).
        Add(p, meshes::Cone(0.012f, 0.045f, 5, c), Vec3(0.135f, 0.085f, 0.09f), Vec3(-15.f, 0.f, -10.f));
    } else if (d == "crystals") {
        // Each row is x, y, z and the crystal's height.
        const float s[5][4] = {{0.f, 0.07f, -0.12f, 0.08f}, {0.04f, 0.06f, -0.22f, 0.06f}, {-0.04f, 0.065f, -0.27f, 0.07f},
                               {0.07f, 0.03f, -0.08f, 0.05f}, {-0.07f, 0.035f, -0.09f, 0.055f}};
        for (int i = 0; i < 5; ++i) {
            // Successive crystals are 0, 15 and 30 percent towards white, then the cycle repeats.
            // The roll below grows with the distance from the middle: x = 0.04 gives -16 degrees,
            // x = -0.07 gives 28.
            Color c = Color::Lerp(a, Color(1.f, 1.f, 1.f), 0.15f * float(i % 3));
            Add(p, meshes::Cone(0.022f, s[i][3], 4, c), Vec3(s[i][0], s[i][1], s[i][2]), Vec3(-25.f, 0.f, -s[i][0] * 400.f));
        }
    } else if (d == "flames") {
        // Each row is x, y, z; colour and height come from the index, with even flames tall in the
        // accent and odd ones short in a fixed colour.
        const float s[6][3] = {{0.f, 0.10f, -0.08f}, {0.05f, 0.085f, -0.1f}, {-0.05f, 0.085f, -0.1f},
                               {0.085f, 0.05f, -0.09f}, {-0.085f, 0.05f, -0.09f}, {0.f, 0.08f, -0.2f}};
        for (int i = 0; i < 6; ++i) {
            Color c = i % 2 ? Color::FromHex(0xffe14a) : a;
            float h = i % 2 ? 0.06f : 0.09f;
            Add(p, meshes::Cone(0.022f, h, 5, c), Vec3(s[i][0], s[i][1], s[i][2]), Vec3(-55.f, 0.f, -s[i][0] * 350.f));
        }
    } else if (d == "leaves") {
        for (int i = 0; i < 5; ++i) {
            // Five leaves fan from -70 to 70 degrees in steps of 35. Uneven scaling flattens each
            // sphere of radius 0.04 to half-sizes of about 0.022, 0.007 and 0.048.
            float rad = (-70.f + 35.f * float(i)) * 3.14159f / 180.f;
            Color c = i % 2 ? a : Shade(g.glove, 0.8f);
            Add(p, meshes::Sphere(0.04f, 6, 4, c), Vec3(std::sin(rad) * 0.1f, -0.02f + std::cos(rad) * 0.1f, -0.1f),
                Vec3(-40.f, 0.f, -rad * 57.3f), Vec3(0.55f, 0.18f, 1.2f));
        }
    } else if (d == "fins") {
        Add(p, meshes::Box(Vec3(0.012f, 0.06f, 0.2f), a), Vec3(0.f, 0.085f, -0.26f), Vec3(-6.f, 0.f, 0.f));
        // The side fins mirror each other, so x and roll change sign together.
        Add(p, meshes::Box(Vec3(0.012f, 0.045f, 0.14f), a), Vec3(0.075f, 0.05f, -0.24f), Vec3(0.f, 0.f, -45.f));
        Add(p, meshes::Box(Vec3(0.012f, 0.045f, 0.14f), a), Vec3(-0.075f, 0.05f, -0.24f), Vec3(0.f, 0.f, 45.f));
    } else if (d == "bolts") {
        // Each bolt is three short bars whose yaw alternates 30, -30, 30. Each bar lies 0.06
        // further back and 0.004 lower than the one before.
        for (float x : {-0.035f, 0.035f}) {
            Add(p, meshes::Box(Vec3(0.02f, 0.012f, 0.07f), a), Vec3(x, 0.072f, -0.16f), Vec3(0.f, 30.f, 0.f));
            Add(p, meshes::Box(Vec3(0.02f, 0.012f, 0.07f), a), Vec3(x + 0.012f, 0.068f, -0.22f), Vec3(0.f, -30.f, 0.f));
            Add(p, meshes::Box(Vec3(0.02f, 0.012f, 0.07f), a), Vec3(x, 0.064f, -0.28f), Vec3(0.f, 30.f, 0.f));
        }
    } else if (d == "spikes") {
        for (int i = 0; i < 3; ++i) {
            // Rows at z = -0.14, -0.23 and -0.32, each with one spike on top and a smaller one on
            // the +x side.
            float z = -0.14f - 0.09f * float(i);
            Add(p, meshes::Cone(0.02f, 0.07f, 5, a), Vec3(0.f, 0.09f, z), Vec3(-30.f, 0.f, 0.f));
            Add(p, meshes::Cone(0.016f, 0.05f, 5, a), Vec3(0.09f, 0.02f, z), Vec3(0.f, 0.f, -80.f));
        }
    } else if (d == "gems") {
        Add(p, meshes::Sphere(0.026f, 6, 4, a), Vec3(0.f, 0.083f, -0.075f), Vec3(0.f), Vec3(1.f, 0.8f, 1.f));
        Add(p, meshes::Sphere(0.018f, 6, 4, Color::Lerp(a, Color(1, 1, 1), 0.4f)), Vec3(0.06f, 0.06f, -0.075f));
        Add(p, meshes::Sphere(0.018f, 6, 4, Color::Lerp(a, Color(1, 1, 1), 0.4f)), Vec3(-0.06f, 0.06f, -0.075f));
    } else if (d == "scales") {
        for (int row = 0; row < 3; ++row)
            for (int k = -1; k <= 1; ++k) {
                // A checkerboard: row 0, k = -1 gives a remainder of -1, which still counts as
                // true and picks the accent. The outer columns sit lower and roll by 28 degrees to
                // follow the round sleeve.
                Color c = (row + k) % 2 ? a : Shade(g.sleeve, 1.35f);
                Add(p, meshes::Box(Vec3(0.04f, 0.012f, 0.05f), c), Vec3(0.042f * float(k), 0.066f - 0.012f * float(std::abs(k)), -0.16f - 0.08f * float(row)),
                    Vec3(-12.f, 0.f, -28.f * float(k)));
            }
    } else {
        // A misspelt name costs the glove that decoration but does not stop loading.
        engine::log::Warn("glove '{}': unknown decoration '{}'", g.name, d);
    }
}

// Solid and glass parts go to separate lists because BoxTemplate gives the glass its own renderer
// and alpha.
void AddBoxParts(Parts& solid, Parts& glass, const BoxLook& b) {
    // A six-sided capture box, 0.14 tall, origin at the bottom centre.
    Add(solid, meshes::Cylinder(0.07f, 0.045f, 6, b.base), Vec3(0.f, 0.0225f, 0.f));
    Add(solid, meshes::Cylinder(0.073f, 0.012f, 6, b.band), Vec3(0.f, 0.045f, 0.f));
    for (int i = 0; i < 6; ++i) {
        // The half step puts the posts at 30, 90, 150 degrees and so on. At 0.064 from the centre
        // they stand just outside the glass radius of 0.062.
        float rad = (float(i) + 0.5f) / 6.f * 6.2832f;
        Add(solid, meshes::Box(Vec3(0.012f, 0.085f, 0.012f), b.frame), Vec3(std::sin(rad) * 0.064f, 0.093f, std::cos(rad) * 0.064f));
    }
    Add(solid, meshes::Cylinder(0.07f, 0.014f, 6, b.frame), Vec3(0.f, 0.137f, 0.f));
    Add(solid, meshes::Cylinder(0.03f, 0.016f, 6, b.cap), Vec3(0.f, 0.151f, 0.f));
    Add(solid, meshes::Box(Vec3(0.03f, 0.02f, 0.01f), b.cap), Vec3(0.f, 0.022f, 0.07f));
    // Same height and centre as the posts, so the glass fills the frame from 0.0505 to 0.1355.
    Add(glass, meshes::Cylinder(0.062f, 0.085f, 6, b.glass), Vec3(0.f, 0.093f, 0.f));
}

// The meshes are merged once here and captured by the builder, so instances of a box share them
// instead of rebuilding the geometry.
engine::TemplatePtr BoxTemplate(const std::string& id, const BoxLook& b) {
    Parts solid, glass;
    AddBoxParts(solid, glass, b);
    MeshPtr solidMesh = meshes::Merge(solid), glassMesh = meshes::Merge(glass);
    float alpha = b.glassAlpha;
    return engine::MakeTemplate(id, [solidMesh, glassMesh, alpha, id](engine::Scene& s, Node* parent) {
        Node* root = s.CreateNode(id, parent);
        root->AddComponent<engine::MeshRenderer>()->mesh = solidMesh;
        Node* g = s.CreateNode("Glass", root);
        auto* mr = g->AddComponent<engine::MeshRenderer>();
        mr->mesh = glassMesh;
        // White leaves the mesh's own colours alone, so this changes only the opacity, and only of
        // the glass node.
        mr->color = Color(1.f, 1.f, 1.f, alpha);
        return root;
    });
}

// All six fields are compulsory. The opacity is a separate number because a #rrggbb colour carries
// no alpha.
BoxLook ReadBox(const nlohmann::json& j, const Where& at) {
    BoxLook b;
    b.base = ReadColor(j, "base", at);
    b.band = ReadColor(j, "band", at);
    b.frame = ReadColor(j, "frame", at);
    b.glass = ReadColor(j, "glass", at);
    b.cap = ReadColor(j, "cap", at);
    b.glassAlpha = content::RequireIn(j, "glassAlpha", at, 0.f, 1.f);
    return b;
}

}  // namespace

const Vec3 kIconView{-0.45f, -0.75f, 0.5f};

// With `iconCut` the sleeve is shortened and parts too far back are dropped, to suit a picture of
// the hand alone; without it this is the mesh worn in play.
MeshPtr BuildHandMesh(const GloveLook& g, bool iconCut) {
    Parts p;
    // Forearm sleeve and the glove's cuff.
    if (iconCut)
        Add(p, meshes::Capsule(0.072f, 0.2f, 10, 3, g.sleeve), Vec3(0.f, -0.02f, -0.14f), Vec3(90.f, 0.f, 0.f));
    else
        Add(p, meshes::Capsule(0.072f, 0.52f, 10, 3, g.sleeve), Vec3(0.f, -0.02f, -0.30f), Vec3(90.f, 0.f, 0.f));
    Add(p, meshes::Cylinder(0.092f, 0.1f, 10, g.cuff), Vec3(0.f, -0.02f, -0.085f), Vec3(90.f, 0.f, 0.f));
    // A lighter rim at the cuff's front edge: the cuff is centred at z = -0.085 and 0.1 long, so
    // it ends at -0.035.
    Add(p, meshes::Torus(0.09f, 0.014f, 12, 6, Shade(g.cuff, 1.25f)), Vec3(0.f, -0.02f, -0.035f), Vec3(90.f, 0.f, 0.f));
    // Palm, facing up, with a padded heel.
    Add(p, meshes::Box(Vec3(0.175f, 0.06f, 0.17f), g.glove), Vec3(0.f, 0.f, 0.06f));
    Add(p, meshes::Box(Vec3(0.15f, 0.03f, 0.06f), Shade(g.glove, 0.85f)), Vec3(0.f, 0.035f, 0.0f));
    // Four fingers curled up around the box; tips in the fingertip colour.
    for (int i = 0; i < 4; ++i) {
        // The length drives both the upright segment and its tip: for 0.08 the segment is centred
        // at y = 0.05 and the tip sits at y = 0.09, z = 0.214. Changing the 0.01 base in one line
        // but not the other would part them.
        float L = kFingerLen[i];
        Add(p, meshes::Box(Vec3(0.036f, 0.038f, 0.05f), g.glove), Vec3(kFingerX[i], 0.008f, 0.165f));
        Add(p, meshes::Box(Vec3(0.034f, L, 0.034f), g.glove), Vec3(kFingerX[i], 0.01f + L * 0.5f, 0.19f), Vec3(-18.f, 0.f, 0.f));
        Add(p, meshes::Box(Vec3(0.036f, 0.018f, 0.036f), g.fingertips), Vec3(kFingerX[i], 0.01f + L, 0.19f + L * 0.3f), Vec3(-18.f, 0.f, 0.f));
    }
    // Thumb on the right, rising beside the box.
    Add(p, meshes::Box(Vec3(0.045f, 0.04f, 0.08f), g.glove), Vec3(0.105f, 0.01f, 0.05f), Vec3(0.f, -25.f, 0.f));
    Add(p, meshes::Box(Vec3(0.038f, 0.07f, 0.038f), g.glove), Vec3(0.13f, 0.05f, 0.085f), Vec3(-10.f, 0.f, -12.f));
    Add(p, meshes::Box(Vec3(0.04f, 0.018f, 0.04f), g.fingertips), Vec3(0.136f, 0.087f, 0.09f), Vec3(-10.f, 0.f, -12.f));
    // Decorations must be added before the cut so that it can remove them. The cut tests the z
    // translation in a part's matrix, its origin and not its extent: a stripe at -0.20 stays and
    // one at -0.32 goes.
    for (auto& d : g.decor) AddDecor(p, g, d);
    // The cut sleeve ends at z = -0.24; decorations further back would float.
    if (iconCut) std::erase_if(p, [](const auto& part) { return part.second[3][2] < -0.235f; });
    return meshes::Merge(p);
}

GloveSet LoadGloves(const std::filesystem::path& file) {
    // Messages thrown from here on carry the bare file name, while those from LoadJson carry the
    // path it was given.
    const std::string name = file.filename().string();
    nlohmann::json doc = content::LoadJson(file);
    Where top{name, ""};
    GloveSet set;

    const auto& hp = content::RequireNode(doc, "handPos", top);
    set.handPosPosition = ReadVec3(hp, "position", top / "handPos");
    set.handPosEuler = ReadVec3(hp, "rotation", top / "handPos");

    std::string err;
    // A null controller means the animator section was rejected; the reason in `err` becomes the
    // ContentError's text.
    auto ctl = engine::AnimatorController::FromJson(content::RequireNode(doc, "animator", top), &err);
    if (!ctl) throw content::ContentError(name, "animator", err);
    set.handController = ctl;

    const auto& clips = content::RequireNode(doc, "clips", top);
    Where wc = top / "clips";
    // Checks each clip name against the controller's states, so a misspelt one stops loading
    // instead of surfacing when the clip is played.
    auto clipName = [&](const char* field) {
        std::string c = content::Require<std::string>(clips, field, wc);
        if (!ctl->FindState(c)) throw content::ContentError(name, (wc / field).path, "names no state of the animator");
        return c;
    };
    set.clipIdle1 = clipName("clipIdle1");
    set.clipHoldMons = clipName("clipHoldMons");
    set.clipLose = clipName("clipLose");
    set.clipWin = clipName("clipWin");
    set.clipCatch2 = clipName("clipCatch2");

    const auto& boxes = content::RequireNode(doc, "boxes", top);
    Where wb = top / "boxes";
    set.emptyBox = BoxTemplate("EmptyBox", ReadBox(content::RequireNode(boxes, "empty", wb), wb / "empty"));
    set.normalBox = BoxTemplate("NormalBox", ReadBox(content::RequireNode(boxes, "normal", wb), wb / "normal"));
    set.vipBox = BoxTemplate("VipBox", ReadBox(content::RequireNode(boxes, "vip", wb), wb / "vip"));
    // The renderer is created with no mesh assigned; this template only provides the node to hang
    // one on.
    set.monsterOnHandPrefab = engine::MakeTemplate("MonsterOnHand", [](engine::Scene& s, Node* parent) {
        Node* n = s.CreateNode("MonsterOnHand", parent);
        n->AddComponent<engine::MeshRenderer>();
        return n;
    });

    const auto& list = content::RequireList(doc, "gloves", top, 1, 64);
    for (size_t i = 0; i < list.size(); ++i) {
        Where w = (top / "gloves")[i];
        const auto& j = list[i];
        GloveLook g;
        g.name = content::Require<std::string>(j, "name", w);
        std::string kind = content::Require<std::string>(j, "handType", w);
        // HandTypeFromName writes the result straight into the look; a false return means the text
        // names no known kind.
        if (!HandTypeFromName(kind, g.handType)) throw content::ContentError(name, (w / "handType").path, "is not a glove kind");
        g.sleeve = ReadColor(j, "sleeve", w);
        g.glove = ReadColor(j, "glove", w);
        g.cuff = ReadColor(j, "cuff", w);
        g.accent = ReadColor(j, "accent", w);
        // Without its own colour the fingertip is the glove at 80 percent, so the glove colour
        // must be read first.
        g.fingertips = j.contains("fingertips") ? ReadColor(j, "fingertips", w) : Shade(g.glove, 0.8f);
        g.decor = content::Optional<std::vector<std::string>>(j, "decor", w, {});
        g.iconBg = ReadColor(j, "iconBg", w);
        g.iconBg2 = ReadColor(j, "iconBg2", w);
        g.animSpeed = content::OptionalIn(j, "animSpeed", w, 1.f, 0.01f, 100.f);
        set.looks.push_back(g);
    }

    // A second pass, so no hand mesh is built until every entry of the list has been read and
    // accepted.
    for (size_t i = 0; i < set.looks.size(); ++i) {
        const GloveLook look = set.looks[i];
        MeshPtr mesh = BuildHandMesh(look);
        // Copied into locals because naming a member of `set` inside the builder below would make
        // [=] capture the entire GloveSet.
        auto emptyT = set.emptyBox, normalT = set.normalBox, vipT = set.vipBox, holderT = set.monsterOnHandPrefab;
        std::string c1 = set.clipIdle1, c2 = set.clipHoldMons, c3 = set.clipLose, c4 = set.clipWin, c5 = set.clipCatch2;
        std::string id = "Hand" + std::to_string(i);
        // The builder holds what it needs by value, so it can still run after LoadGloves has
        // returned.
        set.allGloves.push_back(engine::MakeTemplate(id, [=](engine::Scene& s, Node* parent) {
            Node* root = s.CreateNode(id, parent);
            Node* arm = s.CreateNode("Arm", root);
            auto* mr = arm->AddComponent<engine::MeshRenderer>();
            mr->mesh = mesh;
            Node* attack = s.CreateNode("AttackPos", arm);
            // y = 0.03 is the top of the palm, a box 0.06 high centred at 0. Boxes have their
            // origin at the bottom centre, so they stand on the palm.
            attack->SetLocalPosition(Vec3(0.f, 0.03f, 0.075f));
            auto box = [&](const engine::TemplatePtr& t) {
                // All three boxes are created with the hand and start hidden, so showing one later
                // is a matter of activating its node.
                Node* b = s.Instantiate(t, attack);
                b->SetActive(false);
                return b;
            };
            auto* he = root->AddComponent<HandEvents>();
            he->handType = look.handType;
            he->handRenderer = mr;
            he->monsterOnHandPrefab = holderT;
            he->attackPos = attack;
            he->clipIdle1 = c1;
            he->clipHoldMons = c2;
            he->clipLose = c3;
            he->clipWin = c4;
            he->clipCatch2 = c5;
            he->emptyBox = box(emptyT);
            he->normalBox = box(normalT);
            he->vipBox = box(vipT);
            // Hands share the one controller loaded from the file, while the playback speed is set
            // for each hand.
            auto* an = root->AddComponent<engine::Animator>(ctl);
            an->speed = look.animSpeed;
            he->handAnimator = an;
            return root;
        }));
    }
    return set;
}

// Builds the cut mesh afresh on each call, and the picture is square.
engine::Bitmap RenderGloveIcon(const GloveLook& look, engine::Scene&, engine::Renderer& renderer, int size) {
    return renderer.RenderMeshPicture(BuildHandMesh(look, true), size, size, kIconView);
}

// A null `renderer` selects flat painted icons in place of pictures of the model. Names carry the
// index, such as "Glove0" and "GloveBg0".
void RegisterGloveSprites(GloveSet& set, engine::Scene& scene, engine::Renderer* renderer) {
    namespace paint = engine::ui::paint;
    // Cleared first so that a repeated call replaces the lists and keeps their indices in step
    // with the looks.
    set.allGlovesAvatar.clear();
    set.allGlovesBg.clear();
    // Headless runs never draw: small pictures keep start-up quick.
    const int px = renderer ? 256 : 32;
    for (size_t i = 0; i < set.looks.size(); ++i) {
        const GloveLook& g = set.looks[i];
        const std::string name = "Glove" + std::to_string(i);
        if (renderer) {
            // A picture of the glove's model, painted by the renderer once it draws frames.
            engine::Scene* s = &scene;
            // The picture function copies the look but holds the scene and renderer as raw
            // pointers, so both must stay alive until it has run.
            set.allGlovesAvatar.push_back(engine::ui::SpriteLibrary::RegisterLater(
                name, px, px, [g, s, renderer, px] { return RenderGloveIcon(g, *s, *renderer, px); }, renderer));
        } else {
            // A mitten outline in the glove's colours.
            engine::Bitmap icon = paint::Polygon(px, {{-0.45f, -0.9f}, {0.45f, -0.9f}, {0.5f, 0.3f}, {0.85f, 0.15f}, {0.9f, 0.35f}, {0.5f, 0.75f},
                                                      {0.2f, 0.9f}, {-0.3f, 0.9f}, {-0.5f, 0.6f}},
                                                paint::Gradient(g.glove, Shade(g.glove, 0.75f), Shade(g.cuff, 0.6f), 6.f * px / 256.f));
            set.allGlovesAvatar.push_back(engine::ui::SpriteLibrary::Register(name, icon));
        }
        // The corner radius is given for 256 pixels and scales with the picture: at 32 pixels, 36
        // becomes 4.5.
        engine::Bitmap bg = paint::RoundedRect(px, px, 36.f * px / 256.f, paint::Gradient(g.iconBg, g.iconBg2, Color(1.f, 1.f, 1.f, 0.9f), 6.f));
        set.allGlovesBg.push_back(engine::ui::SpriteLibrary::Register("GloveBg" + std::to_string(i), bg));
    }
}
