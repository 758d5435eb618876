/*
 * Turns the species file into everything a monster needs in the scene: checked recipes, procedural
 * meshes, animations, world-themed effects and ready templates. LoadMonsterCatalogue validates the
 * JSON and stops at the first bad field, so the later stages rely on its ranges without checking
 * again. MonsterLibrary indexes that catalogue, makes the effects and the shared animator
 * controller at once, and builds meshes and monster templates on first request, keeping both by
 * ID. ModelMaker shapes a mesh from a recipe; Template wraps that mesh with health bar, physics,
 * path agent and MonsterInfo, looking avatars up only when a monster is created.
 */
#include "game/scene/monster_builder.h"

#include <algorithm>
#include <mutex>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/monsters/monster_info.h"
#include "game/ui/ui_health_bar.h"
#include "game/player/projectile_mover.h"
#include "game/scene/content_error.h"

using namespace engine;
using content::Where;

// --- reading ------------------------------------------------------------------------------

namespace {

// Accepts exactly seven characters, a hash and six hex digits in either case, and folds the digits
// into one number: "#0A10ff" becomes 0x0A10FF. Six digits need only 24 bits, so v cannot overflow.
// Short forms such as "#FFF" and forms with an alpha part are refused.
Color ParseColor(const nlohmann::json& obj, const char* field, const Where& at) {
    auto s = content::Require<std::string>(obj, field, at);
    auto bad = [&] { return content::ContentError(at.file, (at / field).path, "is not a colour \"#RRGGBB\""); };
    if (s.size() != 7 || s[0] != '#') throw bad();
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        // The cast to unsigned char comes first because std::tolower is undefined for negative
        // values, which a plain char holding a non-ASCII byte may have.
        char c = char(std::tolower(static_cast<unsigned char>(s[i])));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) throw bad();
        v = v * 16 + unsigned(d);
    }
    return Color::FromHex(v);
}

// The match is exact and case-sensitive, and the word comes back unchanged for ModelMaker to
// compare again. The list of allowed words is put together only once the match has failed, for the
// error text.
std::string OneOf(const nlohmann::json& obj, const char* field, const Where& at,
                  std::initializer_list<const char*> allowed) {
    auto s = content::Require<std::string>(obj, field, at);
    for (const char* a : allowed)
        if (s == a) return s;
    std::string list;
    for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
    throw content::ContentError(at.file, (at / field).path, "must be one of " + list + " (is \"" + s + "\")");
}

// A number above 0 (or from 0 with `allowZero`) and at most `most`.
float Positive(const nlohmann::json& obj, const char* field, const Where& at, float most, bool allowZero = false) {
    float v = content::Require<float>(obj, field, at);
    // Both bounds are written as a negated comparison, so that a NaN, for which every ordering
    // test is false, is refused rather than let through.
    if (!(allowZero ? v >= 0.f : v > 0.f))
        throw content::ContentError(at.file, (at / field).path, allowZero ? "must not be negative" : "must be positive");
    if (!(v <= most)) throw content::ContentError(at.file, (at / field).path, "must be at most " + std::to_string(int(most)));
    return v;
}

// Both ends are inclusive: with 1 and 3, the values 1, 2 and 3 pass, while 0 and 4 throw.
int Ranged(const nlohmann::json& obj, const char* field, const Where& at, int lo, int hi) {
    int v = content::Require<int>(obj, field, at);
    if (v < lo || v > hi)
        throw content::ContentError(at.file, (at / field).path,
                                    "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// The words allowed here are the ones ModelMaker branches on, so a new word needs a branch there
// as well. Without one it falls through quietly: an unknown plan is built as a biped, and an
// unknown ear or extra word draws nothing.
MonsterLook ReadLook(const nlohmann::json& j, const Where& at) {
    MonsterLook l;
    l.body = OneOf(j, "body", at, {"round", "tall", "long", "winged", "spiky"});
    l.primary = ParseColor(j, "primary", at);
    l.secondary = ParseColor(j, "secondary", at);
    l.eyes = Ranged(j, "eyes", at, 1, 3);
    l.horns = Ranged(j, "horns", at, 0, 3);
    l.tail = content::Require<bool>(j, "tail", at);
    l.plan = OneOf(j, "plan", at, {"biped", "quadruped", "blob", "bird", "serpent", "fish"});
    l.ears = OneOf(j, "ears", at, {"none", "pointed", "round", "long"});
    l.extra = OneOf(j, "extra", at, {"none", "wings", "fins", "spikes"});
    l.pattern = OneOf(j, "pattern", at, {"plain", "belly", "stripes", "spots"});
    l.head = Positive(j, "head", at, 10.f);
    l.legs = Positive(j, "legs", at, 10.f);
    return l;
}

}  // namespace

// Works in two passes. The first reads and checks each species on its own; the second checks the
// evolution links, which needs the full list because a species may evolve into one that stands
// later in the file. Any failure throws with the file and the path of the field, so a caller never
// receives a half-read catalogue.
MonsterCatalogue LoadMonsterCatalogue(const std::filesystem::path& file) {
    const nlohmann::json j = content::LoadJson(file);
    const Where root{file.string(), ""};
    MonsterCatalogue cat;
    const auto& layers = content::RequireList(j, "groundLayers", root, 0, 32);
    for (size_t i = 0; i < layers.size(); ++i) {
        // The type test must stay first: the short circuit keeps get<int>() away from entries that
        // are not integers. A layer listed twice does no harm, as its bit is merely set again, and
        // an empty list adds no bits.
        if (!layers[i].is_number_integer() || layers[i].get<int>() < 0 || layers[i].get<int>() > 31)
            throw content::ContentError(root.file, (root / "groundLayers")[i].path, "must be a layer 0..31");
        cat.settings.groundLayerMask |= LayerBit(layers[i].get<int>());
    }
    const auto& list = content::RequireNode(j, "species", root);
    if (!list.is_array() || list.empty() || list.size() > 10000)
        throw content::ContentError(root.file, "species", "must be a list of 1 to 10000 species");
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& e = list[i];
        const Where at = (root / "species")[i];
        MonsterRecipe r;
        r.ID = content::Require<int>(e, "ID", at);
        if (r.ID <= 0 || r.ID > 1000000) throw content::ContentError(at.file, (at / "ID").path, "must lie in 1..1000000");
        // IDs must be unique because the library keys its index, meshes and templates by them.
        // This compares against the species read so far, so the work grows with the square of the
        // list: about 50 million comparisons at the limit of 10000.
        for (const auto& other : cat.species)
            if (other.ID == r.ID) throw content::ContentError(at.file, (at / "ID").path, "repeats " + std::to_string(r.ID));
        // The value -1 stands for no evolution; the link check below skips anything that is zero
        // or negative.
        r.IDMonsterEvolve = content::Optional<int>(e, "IDMonsterEvolve", at, -1);
        r.monsterName = content::Optional<std::string>(e, "monsterName", at, "Monster");
        r.world = content::Require<std::vector<int>>(e, "world", at);
        if (r.world.empty() || r.world.size() > 3)
            throw content::ContentError(at.file, (at / "world").path, "must hold 1 to 3 worlds");
        for (int w : r.world)
            if (w < 0 || w > 2) throw content::ContentError(at.file, (at / "world").path, "holds a world outside 0..2");
        // Bounds far beyond any species, that keep speeds, sizes and sums of health finite.
        r.moveSpeed = Positive(e, "moveSpeed", at, 100.f);
        r.scaleIndex = Positive(e, "scaleIndex", at, 20.f);
        r.scanPlayerZone = Positive(e, "scanPlayerZone", at, 1000.f);
        r.attackZone = Positive(e, "attackZone", at, 100.f);
        r.dmg = Positive(e, "dmg", at, 100000.f, true);
        r.maxHealth = Positive(e, "maxHealth", at, 100000.f);
        // When the file does not say, reach decides: an attackZone of 5 or more counts as ranged,
        // 4.9 does not. The default uses r.attackZone, so that field has to be read before this
        // line.
        r.ranged = content::Optional<bool>(e, "ranged", at, r.attackZone >= 5.f);
        r.look = ReadLook(content::RequireNode(e, "look", at), at / "look");
        cat.species.push_back(std::move(r));
    }
    // Runs after all species are in, so forward references work: the first species may name the
    // last one. The index i still matches the position in the file, because the first pass appends
    // exactly one recipe per entry, and so the error path points at the right entry.
    for (size_t i = 0; i < cat.species.size(); ++i) {
        int to = cat.species[i].IDMonsterEvolve;
        if (to <= 0) continue;
        bool found = std::any_of(cat.species.begin(), cat.species.end(), [&](const MonsterRecipe& s) { return s.ID == to; });
        if (!found)
            throw content::ContentError(root.file, ((root / "species")[i] / "IDMonsterEvolve").path,
                                        "names unknown species " + std::to_string(to));
    }
    return cat;
}

// --- models -------------------------------------------------------------------------------

namespace {

// Unit primitives, built once and shared by every model (white; parts get their colour as
// they are added).
const Mesh& UnitSphere(int seg, int rings) {
    static std::unordered_map<int, MeshPtr> cache;
    static std::mutex lock;  // meshes may be built on a worker while the game starts
    std::lock_guard<std::mutex> hold(lock);
    // Packs both counts into one key, so 10 segments and 7 rings give 1007. Keys stay distinct as
    // long as rings is below 100. The reference handed out stays valid after the lock is released,
    // because the cache owns the mesh and no entry is ever removed.
    MeshPtr& m = cache[seg * 100 + rings];
    if (!m) m = meshes::Sphere(1.f, seg, rings);
    return *m;
}
const Mesh& UnitCone(int seg) {
    static std::unordered_map<int, MeshPtr> cache;
    static std::mutex lock;  // meshes may be built on a worker while the game starts
    std::lock_guard<std::mutex> hold(lock);
    // Radius and height are both 1, so the scale passed at placement is directly the wanted radius
    // and height.
    MeshPtr& m = cache[seg];
    if (!m) m = meshes::Cone(1.f, 1.f, seg);
    return *m;
}
const Mesh& UnitBox() {
    static const MeshPtr m = meshes::Box(Vec3(1.f));  // made once, thread-safely
    return *m;
}

// One mesh grown part by part: each part placed by its matrix (after a model-wide scale) and
// painted one colour.
class MeshAccumulator {
public:
    // The scale is applied after each part's own placement, so it also stretches the distances
    // between parts. It works about the model's origin, which keeps feet standing near y = 0 on
    // the ground for larger forms.
    explicit MeshAccumulator(float scale) : global_(glm::scale(Mat4(1.f), Vec3(scale))) {}
    // Copies the part's vertices in their final place and colour, then its triangles with shifted
    // indices. The placement must not flatten any axis to zero, because the normal matrix needs an
    // inverse.
    void Add(const Mesh& part, const Mat4& placement, Color c) {
        const Mat4 t = global_ * placement;
        const glm::mat3 basis(t);
        // Normals need the inverse transpose: under an uneven scale, such as a wing far thinner
        // than it is wide, the plain matrix would tilt them off the surface and spoil the
        // lighting.
        const glm::mat3 nm = glm::transpose(glm::inverse(basis));
        const Vec3 offset(t[3]);
        const Vec4 col(c.r, c.g, c.b, c.a);
        // Taken before the part's vertices are appended. The part counts its indices from 0, so
        // with 66 vertices already present its index 0 has to become 66.
        const uint32_t base = uint32_t(mesh_->vertices.size());
        for (const Vertex& v : part.vertices) {
            Vertex o;
            o.position = basis * v.position + offset;
            Vec3 n = nm * v.normal;
            float len = glm::length(n);
            o.normal = len > 1e-9f ? n / len : v.normal;
            o.color = col;
            mesh_->vertices.push_back(o);
        }
        // A placement with a negative determinant turns triangles inside out. Swapping the last
        // two indices, 0 1 2 into 0 2 1, restores the winding so the faces still point outwards.
        const bool mirrored = glm::determinant(basis) < 0.f;
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            mesh_->indices.push_back(base + part.indices[i]);
            mesh_->indices.push_back(base + part.indices[mirrored ? i + 2 : i + 1]);
            mesh_->indices.push_back(base + part.indices[mirrored ? i + 1 : i + 2]);
        }
    }
    // Hands out the accumulator's own mesh, not a copy, so anything added afterwards would also
    // change the mesh the caller holds. Call it last.
    MeshPtr Done() {
        mesh_->MarkChanged();
        return mesh_;
    }

private:
    Mat4 global_;
    MeshPtr mesh_ = std::make_shared<Mesh>();
};

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }
Color Lighten(Color c, float t) { return Mix(c, Color(1.f, 1.f, 1.f), t); }
// Scales the colour channels towards black and leaves alpha alone: 0.8 darkened by 0.25 becomes
// 0.6.
Color Darken(Color c, float t) { return Color(c.r * (1.f - t), c.g * (1.f - t), c.b * (1.f - t), c.a); }
// Sum of the three channel differences, from 0 for equal colours to 3 between black and white;
// alpha is ignored.
float Distance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Scales first, then rotates, then moves. Scale factors therefore apply along the part's own axes,
// which lets Cone squash a fin in its thickness whichever way the fin points.
Mat4 TRS(Vec3 p, Quat q = Identity(), Vec3 s = Vec3(1.f)) {
    return glm::translate(Mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.f), s);
}
// Turns +y onto `dir` (cones point along +y).
Quat Along(Vec3 dir) { return glm::rotation(kUp, glm::normalize(dir)); }

// World look: the element a species belongs to tints its accents and effects.
struct WorldStyle {
    Color accent, accent2, glow;
};
// World 0 and any value outside 1 and 2 take the green style, so there is always a usable result.
WorldStyle StyleOf(int world) {
    switch (world) {
        case 1: return {Color::FromHex(0xFF7A1A), Color::FromHex(0xFFD23F), Color::FromHex(0xFF5A1F)};
        case 2: return {Color::FromHex(0x3FC4F0), Color::FromHex(0xBFF1FF), Color::FromHex(0x3A9BFF)};
        default: return {Color::FromHex(0x4CC94C), Color::FromHex(0xC9F27A), Color::FromHex(0x7BE06A)};
    }
}

// The attachment points a body plan leaves for the steps after it. Each plan method fills in the
// centres, radii, tail root and back line it used, and the face, ears, horns, wings and spikes are
// placed from these alone, without knowing which plan drew the body.
struct Anatomy {
    Vec3 headC{0.f};
    float headR = 0.25f;
    // Set by the plans that draw no separate head sphere. headC and headR then describe a sphere
    // inside the body, and Face makes the eyes a fifth smaller.
    bool headIsBody = false;
    Vec3 bodyC{0.f};
    Vec3 bodyR{0.3f};
    Vec3 tailBase{0.f};
    std::vector<Vec3> backLine;  // points along the top of the back, front to back
};

// Builds one mesh from one recipe. It keeps references to the recipe and its look, so the recipe
// must outlive it, and the mesh only ever grows, so one instance serves a single Build call.
// Colours and proportions are settled in the constructor; the drawing methods only add parts.
class ModelMaker {
public:
    explicit ModelMaker(const MonsterRecipe& r) : r_(r), look_(r.look), stage_(r.stage()), style_(StyleOf(r.mainWorld())) {
        primary_ = look_.primary;
        // Patterns vanish if both colours are nearly alike, so a close secondary is replaced by a
        // lighter primary. For example (0.50, 0.50, 0.50) against (0.52, 0.50, 0.45) differ by
        // 0.07, below 0.12, and the secondary becomes (0.75, 0.75, 0.75).
        secondary_ = Distance(look_.primary, look_.secondary) < 0.12f ? Lighten(look_.primary, 0.5f) : look_.secondary;
        limb_ = Darken(primary_, 0.18f);
        dark_ = Darken(primary_, 0.55f);
        // Reads secondary_ after the replacement above, so the order of these lines matters.
        trim_ = stage_ == 2 ? Color::FromHex(0xFFD23F) : stage_ == 1 ? Lighten(secondary_, 0.35f) : secondary_;
        horn_ = stage_ == 2 ? Color::FromHex(0xFFE08A) : Color(0.97f, 0.93f, 0.82f);
        // The seed depends only on the ID, so a species gets the same spots each time it is built.
        // IDs that are 100 apart share a seed: 7 and 107 both start from 7.
        uint32_t h = uint32_t((r.ID - 1) % 100 + 1) * 2654435761u;
        // The generator in Rand only shifts and xors, so a seed of zero would yield zero for ever.
        seed_ = h ? h : 1u;
        // Only three body words change the proportions. The words "winged" and "spiky" keep the
        // plain shape here and take effect in Build, where they supply the extra.
        bodyMul_ = look_.body == "round" ? Vec3(1.15f, 0.95f, 1.1f)
                 : look_.body == "tall"  ? Vec3(0.9f, 1.2f, 0.9f)
                 : look_.body == "long"  ? Vec3(0.95f, 0.92f, 1.28f)
                                         : Vec3(1.f);
    }

    // The plan method must run first, since everything after it reads the Anatomy it fills. The
    // later steps only add parts and do not depend on one another's output, apart from the
    // resolved extra word, which decides between wings, fins and spikes.
    MeshPtr Build() {
        Anatomy a;
        const std::string& plan = look_.plan;
        if (plan == "quadruped") Quadruped(a);
        else if (plan == "blob") Blob(a);
        else if (plan == "bird") Bird(a);
        else if (plan == "serpent") Serpent(a);
        else if (plan == "fish") Fish(a);
        else Biped(a);
        Pattern(a);
        Face(a);
        Ears(a);
        Horns(a);
        Accent(a);
        // Fish and bird draw tails of their own in their plan methods, so the general tail would
        // double them.
        if (look_.tail && plan != "fish" && plan != "bird") Tail(a);
        // An explicit extra wins over the body word: a "winged" body with "fins" gets fins, and
        // one with "none" gets wings.
        std::string extra = look_.extra;
        if (extra == "none" && look_.body == "winged") extra = "wings";
        if (extra == "none" && look_.body == "spiky") extra = "spikes";
        // A bird has wings whatever the recipe says. With "spikes" it gets both, as the wing test
        // below also looks at the plan; with "fins" the fins are dropped in favour of wings.
        if (plan == "bird") extra = extra == "spikes" ? "spikes" : "wings";
        if (extra == "wings" || plan == "bird") Wings(a);
        if (extra == "fins") Fins(a);
        if (extra == "spikes") Spikes(a, 3 + 2 * stage_);
        if (stage_ >= 1) {
            Grandeur(a);
            // Evolved forms get a ridge of 3 or 5 spikes even without the extra. Forms that
            // already have spikes (5 or 7 at those stages) or a back fin are left out, so the two
            // do not overlap on the same back line.
            if (extra != "spikes" && extra != "fins") Spikes(a, 1 + 2 * stage_);
        }
        return out_.Done();
    }

private:
    // A xorshift step; the lowest 24 bits divided by 2^24 give a value from 0 up to but not
    // including 1. It changes seed_, so an added call shifts all values drawn after it and alters
    // existing models.
    float Rand() {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return float(seed_ & 0xffffff) / float(0x1000000);
    }
    void Sphere(Vec3 c, Vec3 radii, Color col, Quat q = Identity(), int seg = 10, int rings = 7) {
        out_.Add(UnitSphere(seg, rings), TRS(c, q, radii), col);
    }
    void Cone(Vec3 base, Vec3 dir, float radius, float height, Color col, Vec3 squash = Vec3(1.f), int seg = 6) {
        Quat q = Along(dir);
        // The given base is the centre of the cone's foot, while the unit cone is placed by its
        // middle, hence the shift by half the height. dir may have any length except zero.
        Vec3 c = base + glm::normalize(dir) * (height * 0.5f);
        out_.Add(UnitCone(seg), TRS(c, q, Vec3(radius, height, radius) * squash), col);
    }
    void Limb(Vec3 from, Vec3 to, float radius, Color col) {
        Vec3 d = to - from;
        // The ends must differ, or there is no direction to turn the capsule to. A radius is added
        // at both ends so the rounded caps reach past the joints: a 0.2 long limb of radius 0.07
        // asks for 0.34. Each limb makes its own mesh, because stretching a shared one would
        // distort the caps.
        float len = glm::length(d);
        out_.Add(*meshes::Capsule(radius, len + radius * 2.f, 7, 2), TRS((from + to) * 0.5f, Along(d)), col);
    }
    Vec3 OnHead(const Anatomy& a, Vec3 dir) const { return a.headC + glm::normalize(dir) * a.headR; }
    // Scales the unit direction by the three radii, which lands exactly on the ellipsoid. With
    // radii (0.3, 0.34, 0.27) the direction (0, 0.6, 0.8) gives the offset (0, 0.204, 0.216).
    Vec3 OnBody(const Anatomy& a, Vec3 dir) const { return a.bodyC + glm::normalize(dir) * a.bodyR; }

    void Biped(Anatomy& a) {
        float legH = 0.26f * look_.legs;
        a.bodyR = Vec3(0.3f, 0.34f, 0.27f) * bodyMul_;
        // The overlaps hide the seams. With legs and head at 1 and a plain body, the centre lies
        // at 0.26 + 0.306 = 0.566 and the body top at 0.906; the head centre is then at 1.081 with
        // radius 0.25, so the head sinks 0.075 into the body.
        a.bodyC = Vec3(0.f, legH + a.bodyR.y * 0.9f, 0.f);
        for (float s : {-1.f, 1.f}) {
            Limb(Vec3(s * 0.15f, 0.06f, 0.f), Vec3(s * 0.15f, legH + 0.08f, 0.f), 0.085f, limb_);
            Sphere(Vec3(s * 0.15f, 0.05f, 0.05f), Vec3(0.1f, 0.06f, 0.14f), dark_);
            Vec3 shoulder(s * (a.bodyR.x * 0.9f), a.bodyC.y + a.bodyR.y * 0.3f, 0.04f);
            Limb(shoulder, shoulder + Vec3(s * 0.16f, -0.26f, 0.08f), 0.065f, limb_);
        }
        Sphere(a.bodyC, a.bodyR, primary_);
        a.headR = 0.25f * look_.head;
        a.headC = Vec3(0.f, a.bodyC.y + a.bodyR.y + a.headR * 0.7f, 0.04f);
        Sphere(a.headC, Vec3(a.headR), primary_);
        a.tailBase = a.bodyC + Vec3(0.f, -a.bodyR.y * 0.4f, -a.bodyR.z * 0.9f);
        // The offsets give z directions of -0.25, -0.6 and -1.0, so the line runs from the upper
        // back down, in the front-to-back order that Spikes interpolates along.
        for (float t : {0.35f, 0.f, -0.4f}) a.backLine.push_back(OnBody(a, Vec3(0.f, 0.75f, -0.6f + t)));
    }

    void Quadruped(Anatomy& a) {
        float legH = 0.24f * look_.legs;
        a.bodyR = Vec3(0.27f, 0.24f, 0.42f) * bodyMul_;
        a.bodyC = Vec3(0.f, legH + a.bodyR.y * 0.8f, 0.f);
        for (float sx : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f}) {
                Vec3 foot(sx * 0.17f, 0.05f, sz * a.bodyR.z * 0.6f);
                // The leg runs well into the body: with plain proportions it ends at 0.35, while
                // the underside of the body is at 0.192. That leaves room for the leg to stay
                // attached at the edges, where the body curves upwards.
                Limb(foot, foot + Vec3(0.f, legH + 0.06f, 0.f), 0.08f, limb_);
                Sphere(foot + Vec3(0.f, -0.01f, 0.03f), Vec3(0.09f, 0.05f, 0.11f), dark_);
            }
        Sphere(a.bodyC, a.bodyR, primary_);
        a.headR = 0.22f * look_.head;
        a.headC = Vec3(0.f, a.bodyC.y + a.bodyR.y * 0.75f, a.bodyR.z + a.headR * 0.45f);
        Sphere(a.headC, Vec3(a.headR), primary_);
        Sphere(a.headC + Vec3(0.f, -a.headR * 0.3f, a.headR * 0.8f), Vec3(a.headR * 0.5f, a.headR * 0.38f, a.headR * 0.45f),
               Lighten(primary_, 0.3f));
        a.tailBase = a.bodyC + Vec3(0.f, a.bodyR.y * 0.3f, -a.bodyR.z * 0.95f);
        for (float z : {0.45f, 0.1f, -0.25f, -0.6f}) a.backLine.push_back(OnBody(a, Vec3(0.f, 1.f, z)));
    }

    void Blob(Anatomy& a) {
        a.bodyR = Vec3(0.42f, 0.38f, 0.4f) * bodyMul_;
        a.bodyC = Vec3(0.f, a.bodyR.y + 0.02f, 0.f);
        Sphere(a.bodyC, a.bodyR, primary_, Identity(), 12, 8);
        for (float s : {-1.f, 1.f}) {
            Sphere(Vec3(s * 0.2f, 0.04f, 0.12f), Vec3(0.11f, 0.06f, 0.13f), dark_);
            Sphere(OnBody(a, Vec3(s, -0.1f, 0.25f)), Vec3(0.09f, 0.12f, 0.09f), limb_);
        }
        a.headIsBody = true;
        a.headR = std::min(a.bodyR.x, a.bodyR.y) * look_.head;
        // No head sphere is drawn, so this only places the face. Pulling the centre back by headR
        // makes the front of the imagined head touch the front of the body: radii 0.4 and 0.38 put
        // it at z = 0.02, and 0.02 + 0.38 is 0.4 again. The eyes thus sit near the surface at any
        // head size.
        a.headC = a.bodyC + Vec3(0.f, 0.04f, a.bodyR.z - a.headR);
        a.tailBase = a.bodyC + Vec3(0.f, -a.bodyR.y * 0.4f, -a.bodyR.z * 0.92f);
        for (float z : {0.3f, -0.1f, -0.5f}) a.backLine.push_back(OnBody(a, Vec3(0.f, 1.f, z)));
    }

    void Bird(Anatomy& a) {
        float legH = 0.22f * look_.legs;
        a.bodyR = Vec3(0.26f, 0.3f, 0.32f) * bodyMul_;
        a.bodyC = Vec3(0.f, legH + a.bodyR.y * 0.85f, -0.02f);
        Color beak = Color::FromHex(0xF7B32B);
        for (float s : {-1.f, 1.f}) {
            Limb(Vec3(s * 0.1f, 0.04f, 0.f), Vec3(s * 0.1f, legH + 0.06f, 0.f), 0.035f, beak);
            for (float t : {-0.5f, 0.f, 0.5f}) Cone(Vec3(s * 0.1f, 0.02f, 0.f), Vec3(t, 0.f, 1.f), 0.025f, 0.12f, beak);
        }
        Sphere(a.bodyC, a.bodyR, primary_);
        a.headR = 0.2f * look_.head;
        a.headC = Vec3(0.f, a.bodyC.y + a.bodyR.y + a.headR * 0.5f, 0.1f);
        Sphere(a.headC, Vec3(a.headR), primary_);
        Cone(a.headC + Vec3(0.f, -a.headR * 0.15f, a.headR * 0.85f), Vec3(0.f, -0.15f, 1.f), a.headR * 0.38f, a.headR * 0.9f, beak);
        // Three flat feathers fanned to the sides stand in for the tail that Build skips for
        // birds; they lengthen with each stage.
        for (float t : {-0.35f, 0.f, 0.35f})
            Cone(a.bodyC + Vec3(t * 0.2f, 0.02f, -a.bodyR.z * 0.85f), Vec3(t, 0.55f, -1.f), 0.08f, 0.34f + 0.06f * stage_,
                 secondary_, Vec3(1.f, 1.f, 0.35f));
        a.tailBase = a.bodyC + Vec3(0.f, 0.f, -a.bodyR.z);
        for (float z : {0.3f, -0.1f, -0.5f}) a.backLine.push_back(OnBody(a, Vec3(0.f, 1.f, z)));
    }

    void Serpent(Anatomy& a) {
        const int n = 6;
        std::vector<Vec3> seg;
        // Six balls from the tail tip forwards, growing from 0.09 to 0.18 in radius before the
        // body factor. Each is centred at its own radius above the ground, so its underside rests
        // at y = 0, and the sine bends the row from side to side.
        for (int i = 0; i < n; ++i) {
            float t = float(i) / float(n - 1);
            float r = (0.09f + 0.09f * t) * bodyMul_.x;
            Vec3 p(0.14f * std::sin(float(i) * 1.3f), r, (-0.62f + 0.16f * float(i)) * bodyMul_.z);
            seg.push_back(p);
            // Stripes are coloured here, on every second ball, because Pattern leaves the serpent
            // early and handles only its spots.
            bool band = look_.pattern == "stripes" && i % 2 == 1;
            Sphere(p, Vec3(r * 1.12f, r, r * 1.12f), band ? secondary_ : primary_);
        }
        Vec3 n1(0.f, 0.3f, 0.3f * bodyMul_.z), n2(0.f, 0.48f, 0.38f * bodyMul_.z);
        Sphere(n1, Vec3(0.17f), primary_);
        Sphere(n2, Vec3(0.16f), primary_);
        a.headR = 0.21f * look_.head;
        a.headC = Vec3(0.f, 0.66f, 0.47f * bodyMul_.z);
        Sphere(a.headC, Vec3(a.headR, a.headR * 0.9f, a.headR * 1.1f), primary_);
        Sphere(n1 + Vec3(0.f, -0.02f, 0.11f), Vec3(0.12f, 0.14f, 0.08f), secondary_);
        // No single body is drawn for this plan. These values merely span the coils, so that
        // methods working from bodyC and bodyR, such as Wings, have something to attach to.
        a.bodyC = Vec3(0.f, 0.2f, -0.1f);
        a.bodyR = Vec3(0.22f, 0.2f, 0.55f * bodyMul_.z);
        a.tailBase = seg.front() + Vec3(0.f, 0.f, -0.06f);
        // Walks the balls backwards because they were stored tail first, while the back line must
        // run front to back. The tip, ball 0, is left out.
        for (int i = n - 1; i >= 1; --i) a.backLine.push_back(seg[size_t(i)] + Vec3(0.f, seg[size_t(i)].y * 0.9f, 0.f));
    }

    void Fish(Anatomy& a) {
        a.bodyR = Vec3(0.22f, 0.3f, 0.42f) * bodyMul_;
        // The height is fixed, so the fish hovers and the legs value of its look has no effect.
        a.bodyC = Vec3(0.f, 0.52f, 0.f);
        Sphere(a.bodyC, a.bodyR, primary_, Identity(), 12, 8);
        a.headIsBody = true;
        a.headR = 0.27f * look_.head;
        a.headC = a.bodyC + Vec3(0.f, 0.03f, a.bodyR.z - a.headR * 0.8f);
        // Tail fin in two lobes and a little stand of bubbles or mist under it.
        Vec3 tail = a.bodyC + Vec3(0.f, 0.f, -a.bodyR.z * 0.9f);
        for (float s : {-1.f, 1.f})
            Cone(tail, Vec3(0.f, s * 0.7f, -1.f), 0.13f, 0.36f + 0.08f * stage_, secondary_, Vec3(0.3f, 1.f, 1.f));
        Cone(a.bodyC + Vec3(0.f, a.bodyR.y * 0.8f, -0.05f), Vec3(0.f, 1.f, -0.7f), 0.15f, 0.3f + 0.06f * stage_, secondary_,
             Vec3(0.25f, 1.f, 1.f));
        for (float s : {-1.f, 1.f})
            Cone(OnBody(a, Vec3(s, -0.4f, 0.1f)), Vec3(s, -0.6f, -0.6f), 0.09f, 0.2f, secondary_, Vec3(1.f, 1.f, 0.3f));
        Color mist = Lighten(style_.accent, 0.45f);
        mist.a = 1.f;
        // The puffs reach down to y = -0.01 before the model-wide scale (0.07 - 0.08 and 0.09 -
        // 0.10). The mesh bounds therefore extend to the ground although the body floats, and
        // Template sizes the collider from those bounds.
        for (int i = 0; i < 3; ++i)
            Sphere(Vec3(0.12f * float(i - 1), 0.07f + 0.02f * float(i % 2), 0.05f * float(i % 2)), Vec3(0.08f + 0.02f * float(i % 2)),
                   mist, Identity(), 6, 4);
        a.tailBase = tail;
        for (float z : {0.2f, -0.2f, -0.55f}) a.backLine.push_back(OnBody(a, Vec3(0.f, 1.f, z)));
    }

    // Adds the secondary colour as extra shapes that stand slightly proud of the body, since each
    // part has just one colour. "plain" matches no branch and adds nothing.
    void Pattern(const Anatomy& a) {
        if (look_.plan == "serpent") {
            if (look_.pattern == "spots")
                for (const Vec3& p : a.backLine) Sphere(p + Vec3(0.f, -0.02f, 0.f), Vec3(0.05f), secondary_, Identity(), 6, 4);
            return;
        }
        if (look_.pattern == "belly") {
            // The patch is centred at 0.52 of the body depth and is 0.52 deep, so it reaches 1.04
            // and shows 4 percent in front of the body. Moving either factor can make the belly
            // disappear inside.
            Vec3 c = a.bodyC + Vec3(0.f, -a.bodyR.y * 0.12f, a.bodyR.z * 0.52f);
            Sphere(c, a.bodyR * Vec3(0.72f, 0.74f, 0.52f), secondary_);
        } else if (look_.pattern == "stripes") {
            // Bands are spaced along the longer of the depth and the height: a quadruped of 0.42
            // by 0.24 is ringed from front to back, an upright biped from bottom to top. The
            // factor 1.04 lifts them just clear of the skin.
            bool alongZ = a.bodyR.z > a.bodyR.y;
            for (float t : {-0.45f, 0.f, 0.45f}) {
                if (alongZ)
                    Sphere(a.bodyC + Vec3(0.f, 0.f, t * a.bodyR.z), a.bodyR * Vec3(1.04f, 1.04f, 0.14f), Darken(secondary_, 0.1f));
                else
                    Sphere(a.bodyC + Vec3(0.f, t * a.bodyR.y, 0.f), a.bodyR * Vec3(1.04f, 0.13f, 1.04f), Darken(secondary_, 0.1f));
            }
        } else if (look_.pattern == "spots") {
            for (int i = 0; i < 6; ++i) {
                // The ranges are lopsided on purpose of placement: x covers -1 to 1, y only -0.2
                // to 1 and z -0.9 to 0.5. Spots gather on the back and upper sides and mostly keep
                // off the belly and face.
                Vec3 d(Rand() * 2.f - 1.f, Rand() * 1.2f - 0.2f, Rand() * 1.4f - 0.9f);
                // A direction close to zero cannot be normalised reliably, so it is replaced by
                // one pointing sideways.
                if (glm::length(d) < 0.1f) d = Vec3(1.f, 0.f, 0.f);
                Sphere(OnBody(a, d), Vec3(0.06f), secondary_, Identity(), 6, 4);
            }
        }
    }

    void Face(const Anatomy& a) {
        const float hr = a.headR;
        // A single eye is larger than one of several, and eyes set in a body are reduced. For a
        // head radius of 0.25 that means 0.105 for one eye, 0.075 for two or three.
        const float eyeR = hr * (look_.eyes == 1 ? 0.42f : 0.3f) * (a.headIsBody ? 0.8f : 1.f);
        std::vector<Vec3> dirs;
        if (look_.eyes == 1) dirs = {Vec3(0.f, 0.25f, 1.f)};
        else if (look_.eyes == 2) dirs = {Vec3(-0.45f, 0.22f, 1.f), Vec3(0.45f, 0.22f, 1.f)};
        else dirs = {Vec3(-0.5f, 0.1f, 1.f), Vec3(0.5f, 0.1f, 1.f), Vec3(0.f, 0.62f, 1.f)};
        const Color white(0.98f, 0.98f, 0.98f), pupil(0.07f, 0.07f, 0.1f);
        // A fierce brow marks evolved forms.
        for (Vec3 d : dirs) {
            Vec3 n = glm::normalize(d);
            Vec3 p = a.headC + n * hr * 0.9f;
            Sphere(p, Vec3(eyeR), white, Identity(), 8, 6);
            // Centred 0.62 of the eye radius outwards with a radius of 0.52, so it reaches 1.14
            // and shows through the white. The glint on the next line goes further out for the
            // same reason.
            Sphere(p + n * eyeR * 0.62f, Vec3(eyeR * 0.52f), pupil, Identity(), 8, 5);
            Sphere(p + n * eyeR * 0.9f + Vec3(eyeR * 0.2f, eyeR * 0.25f, 0.f), Vec3(eyeR * 0.16f), white, Identity(), 5, 4);
            // The tilt follows the eye's side: 0.45 to the right gives -12.6 degrees, the left eye
            // the opposite, and a single central eye keeps a level brow.
            if (stage_ >= 1)
                out_.Add(UnitBox(), TRS(p + Vec3(0.f, eyeR * 1.05f, eyeR * 0.3f), Euler(0.f, 0.f, d.x * -28.f),
                                        Vec3(eyeR * 2.2f, eyeR * 0.45f, eyeR * 0.6f)), dark_);
        }
        // Birds have a beak from their plan method, so the mouth and the fangs are left out.
        if (look_.plan != "bird") {
            Vec3 m = a.headC + glm::normalize(Vec3(0.f, -0.42f, 1.f)) * hr * 0.95f;
            Sphere(m, Vec3(hr * 0.22f, hr * 0.08f, hr * 0.08f), Darken(primary_, 0.7f), Identity(), 6, 4);
            if (stage_ >= 1)
                for (float s : {-1.f, 1.f})
                    Cone(m + Vec3(s * hr * 0.12f, 0.f, 0.f), Vec3(0.f, -1.f, 0.3f), hr * 0.05f, hr * 0.16f, white);
        }
    }

    void Ears(const Anatomy& a) {
        const float hr = a.headR;
        Color inner = Lighten(secondary_, 0.2f);
        // Both ears come from one pass with s as the sign of x, which keeps the head symmetrical.
        // The inner part is smaller and set slightly forward, otherwise it would be buried in the
        // outer one. "none" matches no branch.
        for (float s : {-1.f, 1.f}) {
            if (look_.ears == "pointed") {
                Cone(OnHead(a, Vec3(s * 0.6f, 0.75f, -0.1f)) - Vec3(s * 0.02f, 0.03f, 0.f), Vec3(s * 0.5f, 1.f, -0.1f), hr * 0.3f,
                     hr * 0.8f, primary_, Vec3(1.f, 1.f, 0.45f));
                Cone(OnHead(a, Vec3(s * 0.6f, 0.75f, -0.1f)) + Vec3(0.f, 0.f, 0.02f), Vec3(s * 0.5f, 1.f, -0.1f), hr * 0.17f,
                     hr * 0.55f, inner, Vec3(1.f, 1.f, 0.45f));
            } else if (look_.ears == "round") {
                Sphere(OnHead(a, Vec3(s * 0.72f, 0.72f, -0.1f)), Vec3(hr * 0.34f, hr * 0.34f, hr * 0.14f), primary_);
                Sphere(OnHead(a, Vec3(s * 0.72f, 0.72f, -0.1f)) + Vec3(0.f, 0.f, hr * 0.06f), Vec3(hr * 0.2f, hr * 0.2f, hr * 0.1f), inner);
            } else if (look_.ears == "long") {
                Vec3 b = OnHead(a, Vec3(s * 0.35f, 0.9f, -0.15f));
                Limb(b, b + Vec3(s * 0.22f, hr * 1.3f, -0.1f), hr * 0.14f, primary_);
                Sphere(b + Vec3(s * 0.22f, hr * 1.3f, -0.1f), Vec3(hr * 0.17f), trim_, Identity(), 6, 4);
            }
        }
    }

    void Horns(const Anatomy& a) {
        const float hr = a.headR;
        std::vector<float> xs;
        if (look_.horns == 1) xs = {0.f};
        else if (look_.horns == 2) xs = {-0.45f, 0.45f};
        else if (look_.horns == 3) xs = {-0.5f, 0.f, 0.5f};
        for (float x : xs) {
            Vec3 d(x, 0.9f, 0.35f);
            // A middle horn is taller than side ones, and each stage adds a quarter. On a head of
            // radius 0.25 the middle horn grows from 0.2375 to 0.356 at stage 2.
            float h = hr * (x == 0.f ? 0.95f : 0.75f) * (1.f + 0.25f * float(stage_));
            // Sunk 0.02 into the head so that the flat foot of the cone does not show above the
            // curve.
            Cone(OnHead(a, d) - glm::normalize(d) * 0.02f, Vec3(x * 0.7f, 1.f, 0.25f), hr * 0.17f, h, horn_);
        }
    }

    // The element on the head: a leaf sprout, a flame tuft or a water fin.
    void Accent(const Anatomy& a) {
        const float hr = a.headR;
        // Growth of 1, 1.35 and 1.7 over the stages. It scales both size and offsets, so the
        // pieces of the accent stay together as they grow.
        const float g = 1.f + 0.35f * float(stage_);
        Vec3 top = OnHead(a, Vec3(0.f, 1.f, -0.45f));
        switch (r_.mainWorld()) {
            case 1:
                Cone(top - Vec3(0.f, 0.02f, 0.f), Vec3(0.f, 1.f, -0.4f), hr * 0.3f * g, hr * 0.9f * g, style_.accent, Vec3(1.f), 5);
                Cone(top + Vec3(hr * 0.16f, -0.02f, 0.f), Vec3(0.4f, 1.f, -0.3f), hr * 0.2f * g, hr * 0.6f * g, style_.accent2, Vec3(1.f), 5);
                Cone(top + Vec3(-hr * 0.16f, -0.02f, 0.f), Vec3(-0.4f, 1.f, -0.3f), hr * 0.2f * g, hr * 0.55f * g, Color::FromHex(0xE8351E), Vec3(1.f), 5);
                break;
            case 2:
                Cone(top - Vec3(0.f, 0.03f, 0.f), Vec3(0.f, 1.f, -0.9f), hr * 0.32f * g, hr * 0.9f * g, style_.accent, Vec3(0.25f, 1.f, 1.f));
                break;
            default:
                Limb(top - Vec3(0.f, 0.02f, 0.f), top + Vec3(0.f, hr * 0.35f * g, 0.f), hr * 0.05f, Color::FromHex(0x3B7D2B));
                for (float s : {-1.f, 1.f})
                    Sphere(top + Vec3(s * hr * 0.28f * g, hr * 0.42f * g, 0.f), Vec3(hr * 0.3f * g, hr * 0.06f, hr * 0.15f * g),
                           style_.accent, Euler(0.f, 0.f, s * 25.f));
                break;
        }
    }

    void Tail(const Anatomy& a) {
        Vec3 d = glm::normalize(Vec3(0.f, 0.45f, -1.f));
        Vec3 p0 = a.tailBase;
        // The tail rises in two steps, the second steeper than the first. Both limbs share the
        // joint p1, where their rounded ends overlap and close the bend. The tip at p2 then
        // carries the element of the main world.
        Vec3 p1 = p0 + d * 0.2f + Vec3(0.f, 0.05f, 0.f);
        Vec3 p2 = p1 + glm::normalize(Vec3(0.f, 0.9f, -0.6f)) * 0.2f;
        Limb(p0, p1, 0.07f, primary_);
        Limb(p1, p2, 0.055f, primary_);
        float g = 1.f + 0.3f * float(stage_);
        switch (r_.mainWorld()) {
            case 1:
                Cone(p2, Vec3(0.f, 1.f, -0.2f), 0.1f * g, 0.28f * g, style_.accent, Vec3(1.f), 5);
                Cone(p2 + Vec3(0.f, 0.02f, 0.02f), Vec3(0.f, 1.f, -0.1f), 0.06f * g, 0.2f * g, style_.accent2, Vec3(1.f), 5);
                break;
            case 2:
                Cone(p2, Vec3(0.f, 0.6f, -1.f), 0.12f * g, 0.26f * g, style_.accent, Vec3(0.25f, 1.f, 1.f));
                break;
            default:
                Sphere(p2 + Vec3(0.f, 0.08f * g, -0.03f), Vec3(0.06f * g, 0.14f * g, 0.1f * g), style_.accent, Euler(-20.f, 0.f, 0.f));
                break;
        }
    }

    void Wings(const Anatomy& a) {
        float ws = (look_.plan == "bird" ? 1.f : 0.85f) * (1.f + 0.2f * float(stage_));
        Color c = look_.plan == "bird" ? Darken(primary_, 0.12f) : secondary_;
        // Each wing is a sphere squeezed to a thin plate. Offsets and angles both carry the sign
        // s, so one wing mirrors the other; changing only one of them would break the symmetry.
        // Evolved forms get a second, higher plate in the trim colour.
        for (float s : {-1.f, 1.f}) {
            Vec3 root = a.bodyC + Vec3(s * a.bodyR.x * 0.75f, a.bodyR.y * 0.35f, -a.bodyR.z * 0.25f);
            Sphere(root + Vec3(s * 0.26f * ws, 0.1f * ws, -0.05f), Vec3(0.3f * ws, 0.045f, 0.2f * ws), c,
                   Euler(0.f, s * 15.f, s * 28.f));
            if (stage_ >= 1)
                Sphere(root + Vec3(s * 0.34f * ws, 0.2f * ws, -0.12f), Vec3(0.26f * ws, 0.035f, 0.13f * ws), trim_,
                       Euler(0.f, s * 25.f, s * 42.f));
        }
    }

    void Fins(const Anatomy& a) {
        // Uses the middle of the back line, or the top of the body should no line have been filled
        // in.
        const Vec3 top = a.backLine.empty() ? a.bodyC + Vec3(0.f, a.bodyR.y, 0.f) : a.backLine[a.backLine.size() / 2];
        Cone(top - Vec3(0.f, 0.03f, 0.f), Vec3(0.f, 1.f, -0.8f), 0.16f, 0.3f + 0.08f * float(stage_), secondary_, Vec3(0.22f, 1.f, 1.f));
        for (float s : {-1.f, 1.f})
            Cone(OnHead(a, Vec3(s, 0.f, -0.3f)), Vec3(s, 0.3f, -0.6f), 0.1f, 0.22f, secondary_, Vec3(1.f, 1.f, 0.25f));
    }

    void Spikes(const Anatomy& a, int count) {
        // Two points are needed to interpolate between. With fewer, size() - 2 below would wrap
        // round to a huge unsigned number.
        if (a.backLine.size() < 2) return;
        Color c = stage_ >= 1 ? trim_ : Darken(secondary_, 0.15f);
        for (int k = 0; k < count; ++k) {
            // Spreads the spikes evenly over the line, however many points it has. With 3 spikes
            // on 4 points, f is 0, 1.5 and 3 and i is 0, 1 and 2: the cap on i keeps i + 1 inside
            // the list, and the last spike lands fully on the last point. A lone spike sits in the
            // middle, which also avoids dividing by zero.
            float t = count == 1 ? 0.5f : float(k) / float(count - 1);
            float f = t * float(a.backLine.size() - 1);
            size_t i = std::min(size_t(f), a.backLine.size() - 2);
            Vec3 p = glm::mix(a.backLine[i], a.backLine[i + 1], f - float(i));
            // The sine makes the ridge swell in the middle: at stage 0 the ends are 0.12 high and
            // the centre 0.22.
            float h = 0.12f + 0.1f * std::sin(t * 3.14159f) + 0.03f * float(stage_);
            Cone(p - Vec3(0.f, 0.02f, 0.f), Vec3(0.f, 1.f, -0.35f), 0.06f, h, c);
        }
    }

    // What an evolution adds: a crest, shoulder guards and, for a final form, a crown.
    void Grandeur(const Anatomy& a) {
        const float hr = a.headR;
        // Three crest blades go backwards over the head at z directions -0.15, -0.5 and -0.85,
        // each shorter and leaning further back than the one before.
        for (int k = 0; k < 3; ++k) {
            float z = -0.15f - 0.35f * float(k);
            Cone(OnHead(a, Vec3(0.f, 1.f, z)) - Vec3(0.f, 0.03f, 0.f), Vec3(0.f, 1.f, -0.6f - 0.3f * float(k)), hr * 0.12f,
                 hr * (0.55f - 0.12f * float(k)), trim_, Vec3(0.35f, 1.f, 1.f));
        }
        // The other plans have no shoulders to put guards on. On a quadruped the guards move
        // forward, above the front legs.
        if (look_.plan == "biped" || look_.plan == "quadruped" || look_.plan == "blob") {
            for (float s : {-1.f, 1.f}) {
                Vec3 sh = OnBody(a, Vec3(s * 0.9f, 0.6f, look_.plan == "quadruped" ? 0.5f : 0.f));
                Sphere(sh, Vec3(0.1f, 0.07f, 0.1f), trim_, Identity(), 6, 4);
                Cone(sh + Vec3(0.f, 0.03f, 0.f), Vec3(s * 0.6f, 1.f, 0.f), 0.05f, 0.16f, horn_);
            }
        }
        // Chest gem.
        Vec3 chest = look_.plan == "serpent" ? Vec3(0.f, 0.33f, 0.4f) : OnBody(a, Vec3(0.f, 0.2f, 1.f));
        // Four segments and two rings leave so few faces that the sphere reads as a cut stone. The
        // serpent takes a fixed chest point because its bodyR does not describe a drawn surface.
        Sphere(chest, Vec3(0.06f, 0.07f, 0.04f) * (stage_ == 2 ? 1.4f : 1.f), trim_, Euler(0.f, 0.f, 45.f), 4, 2);
        if (stage_ == 2) {
            Vec3 crownC = OnHead(a, Vec3(0.f, 1.f, 0.15f)) + Vec3(0.f, hr * 0.05f, 0.f);
            out_.Add(*meshes::Torus(hr * 0.42f, hr * 0.07f, 10, 4), TRS(crownC), trim_);
            for (int k = 0; k < 5; ++k) {
                float ang = float(k) / 5.f * 6.28318f;
                // Uses the same 0.42 of the head radius as the ring, so the five points, 72
                // degrees apart, stand on it.
                Vec3 p = crownC + Vec3(std::cos(ang), 0.f, std::sin(ang)) * hr * 0.42f;
                Cone(p, Vec3(0.f, 1.f, 0.f), hr * 0.08f, hr * 0.32f, trim_, Vec3(1.f), 4);
            }
        }
    }

    const MonsterRecipe& r_;
    const MonsterLook& look_;
    // Must be declared before out_, whose initialiser reads it: members are initialised in the
    // order of declaration.
    int stage_;
    WorldStyle style_;
    Color primary_, secondary_, limb_, dark_, trim_, horn_;
    Vec3 bodyMul_{1.f};
    uint32_t seed_;
    // Evolved forms are larger as models too, on top of their larger scaleIndex.
    MeshAccumulator out_{stage_ == 2 ? 1.3f : stage_ == 1 ? 1.15f : 1.f};
};

// --- state machine ------------------------------------------------------------------------

AnimTrack Track(AnimTrack::Property p, std::vector<AnimTrack::Key> keys) {
    AnimTrack t;
    // Tracks find their target by name, so this must stay equal to the name of the child that
    // Template gives the mesh. Animating that child leaves the root, which carries the rigidbody
    // and the health bar, untouched.
    t.node = "Model";
    t.property = p;
    t.keys = std::move(keys);
    return t;
}

// One controller serves all species. Key times are fractions of the clip from 0 to 1, whereas clip
// lengths and event times are in seconds. In the looping clips the first and last keys are equal,
// so the repeat shows no jump.
std::shared_ptr<AnimatorController> MakeController() {
    auto c = std::make_shared<AnimatorController>();
    using P = AnimTrack::Property;
    AnimClip idle{"Idle", 1.2f, true, {}, {}, nullptr};
    idle.tracks.push_back(Track(P::Position, {{0.f, Vec3(0.f)}, {0.5f, Vec3(0.f, 0.045f, 0.f)}, {1.f, Vec3(0.f)}}));
    idle.tracks.push_back(Track(P::Scale, {{0.f, Vec3(1.04f, 0.96f, 1.04f)}, {0.5f, Vec3(0.98f, 1.03f, 0.98f)}, {1.f, Vec3(1.04f, 0.96f, 1.04f)}}));
    AnimClip run{"Move", 0.5f, true, {}, {}, nullptr};
    run.tracks.push_back(Track(P::Rotation, {{0.f, Vec3(0.f, 0.f, -9.f)}, {0.5f, Vec3(0.f, 0.f, 9.f)}, {1.f, Vec3(0.f, 0.f, -9.f)}}));
    run.tracks.push_back(Track(P::Position, {{0.f, Vec3(0.f)}, {0.25f, Vec3(0.f, 0.07f, 0.f)}, {0.5f, Vec3(0.f)},
                                             {0.75f, Vec3(0.f, 0.07f, 0.f)}, {1.f, Vec3(0.f)}}));
    // Wind up, lunge at the strike (the event), settle back.
    const float strike = 0.5f;
    // The event time is the strike fraction turned into seconds, 0.9 * 0.5 = 0.45, so the hit
    // falls on the key of the furthest lunge. If the clip length changes, the factor 0.9 here has
    // to change with it.
    AnimClip attack{"Attack", 0.9f, true, {{0.9f * strike, monster_anim::kAttackEvent}}, {}, nullptr};
    attack.tracks.push_back(Track(P::Position, {{0.f, Vec3(0.f)}, {0.35f, Vec3(0.f, 0.02f, -0.1f)}, {strike, Vec3(0.f, 0.05f, 0.32f)},
                                                {0.75f, Vec3(0.f, 0.f, 0.08f)}, {1.f, Vec3(0.f)}}));
    attack.tracks.push_back(Track(P::Rotation, {{0.f, Vec3(0.f)}, {0.35f, Vec3(-12.f, 0.f, 0.f)}, {strike, Vec3(14.f, 0.f, 0.f)},
                                                {1.f, Vec3(0.f)}}));
    attack.tracks.push_back(Track(P::Scale, {{0.f, Vec3(1.f)}, {0.35f, Vec3(1.06f, 0.92f, 1.06f)}, {strike, Vec3(0.96f, 1.06f, 1.04f)},
                                             {1.f, Vec3(1.f)}}));
    c->clips = {idle, run, attack};
    // "move" answers too: the game plays states by the name it was given.
    c->states = {{"Idle", "Idle", 1.f}, {"Move", "Move", 1.f}, {"move", "Move", 1.f}, {"Attack", "Attack", 1.f}};
    // The star lets each trigger lead to its state from whichever state is playing, so no pairs of
    // states have to be listed.
    c->transitions = {{"*", "Idle", "idle", -1.f, false}, {"*", "Move", "move", -1.f, false}, {"*", "Attack", "attack", -1.f, false}};
    c->defaultState = "Idle";
    return c;
}

// --- effects ------------------------------------------------------------------------------

ParticleSystem* Burst(Node* n, int count, Color from, Color to, float speedMin, float speedMax, float size, float life) {
    auto* ps = n->AddComponent<ParticleSystem>();
    ps->duration = 0.2f;
    ps->burstCount = count;
    ps->startColor = from;
    ps->endColor = to;
    ps->speedMin = speedMin;
    ps->speedMax = speedMax;
    // Sizes and lifetimes vary between 60 and 100 percent of the given value, so 0.5 yields 0.3 to
    // 0.5. The system is returned so that callers can add gravity, shape or blending for their
    // effect.
    ps->sizeMin = size * 0.6f;
    ps->sizeMax = size;
    ps->lifetimeMin = life * 0.6f;
    ps->lifetimeMax = life;
    ps->drag = 2.f;
    return ps;
}

Color Alpha(Color c, float a) { return Color(c.r, c.g, c.b, a); }

// The style is captured by value because the builder runs each time the effect is created, long
// after this function has returned. The same holds for the other effect templates.
TemplatePtr DyingTemplate(int world) {
    WorldStyle st = StyleOf(world);
    return MakeTemplate("MonsterFX.Dying." + std::to_string(world), [st](Scene& s, Node* parent) {
        Node* n = s.CreateNode("DyingFX", parent);
        auto* puff = Burst(n, 28, Alpha(Lighten(st.accent, 0.3f), 0.95f), Color(1.f, 1.f, 1.f, 0.f), 1.2f, 3.2f, 0.5f, 0.9f);
        puff->gravity = -0.8f;
        Node* sparks = s.CreateNode("Sparks", n);
        auto* sp = Burst(sparks, 18, Alpha(st.accent2, 1.f), Alpha(st.accent, 0.f), 3.f, 6.f, 0.18f, 0.7f);
        sp->additive = true;
        sp->gravity = 4.f;
        return n;
    });
}

// The stage selects one of three looks for the same capture, and any value other than 1 or 2 gives
// the flash. MakeEffects calls it with 1 to 3. The stage is also part of the template's name,
// which keeps the nine variants apart.
TemplatePtr CatchingTemplate(int world, int stage) {
    WorldStyle st = StyleOf(world);
    return MakeTemplate("MonsterFX.Catching" + std::to_string(stage) + "." + std::to_string(world), [st, stage](Scene& s, Node* parent) {
        Node* n = s.CreateNode("CatchingFX" + std::to_string(stage), parent);
        auto* ps = n->AddComponent<ParticleSystem>();
        ps->additive = true;
        ps->shape = ParticleSystem::Shape::Sphere;
        if (stage == 1) {  // a glow gathering on the monster
            ps->duration = 0.8f;
            ps->burstCount = 0;
            ps->rateOverTime = 45.f;
            ps->shapeRadius = 0.7f;
            ps->speedMin = 0.2f;
            ps->speedMax = 0.8f;
            ps->sizeMin = 0.12f;
            ps->sizeMax = 0.25f;
            ps->startColor = Alpha(Lighten(st.glow, 0.5f), 1.f);
            ps->endColor = Alpha(st.glow, 0.f);
            ps->gravity = -1.5f;
        } else if (stage == 2) {  // sparks drawn inwards as it shrinks
            ps->duration = 0.6f;
            ps->burstCount = 34;
            ps->shapeRadius = 1.1f;
            // Negative speeds turn the motion round, so particles born about the sphere of radius
            // 1.1 travel towards its centre.
            ps->speedMin = -2.2f;
            ps->speedMax = -1.2f;
            ps->sizeMin = 0.1f;
            ps->sizeMax = 0.22f;
            ps->lifetimeMin = 0.4f;
            ps->lifetimeMax = 0.6f;
            ps->startColor = Color(1.f, 1.f, 0.9f, 1.f);
            ps->endColor = Alpha(st.accent2, 0.f);
        } else {  // the flash as it goes into the ball
            ps->duration = 0.2f;
            ps->burstCount = 46;
            ps->speedMin = 3.f;
            ps->speedMax = 7.f;
            ps->sizeMin = 0.15f;
            ps->sizeMax = 0.35f;
            ps->lifetimeMin = 0.3f;
            ps->lifetimeMax = 0.6f;
            ps->drag = 3.f;
            ps->startColor = Color(1.f, 1.f, 1.f, 1.f);
            ps->endColor = Alpha(st.accent, 0.f);
            Node* ring = s.CreateNode("Glow", n);
            Burst(ring, 10, Alpha(Lighten(st.glow, 0.6f), 0.9f), Color(1.f, 1.f, 1.f, 0.f), 0.1f, 0.4f, 1.1f, 0.45f)->additive = true;
        }
        return n;
    });
}

// The shot is modelled facing +z, with trailing pieces such as the flame and the small bubble on
// the -z side, so it has to fly along its local z axis to look right.
MeshPtr ProjectileMesh(int world) {
    WorldStyle st = StyleOf(world);
    switch (world) {
        case 1:
            return meshes::Merge({{meshes::Sphere(0.2f, 8, 6, st.accent), Mat4(1.f)},
                                  {meshes::Sphere(0.13f, 6, 4, st.accent2), TRS(Vec3(0.f, 0.f, 0.09f))},
                                  {meshes::Cone(0.16f, 0.36f, 6, Color::FromHex(0xE8351E)), TRS(Vec3(0.f, 0.f, -0.22f), Along(Vec3(0.f, 0.f, -1.f)))}});
        case 2:
            return meshes::Merge({{meshes::Sphere(0.2f, 10, 7, Alpha(st.accent, 1.f)), Mat4(1.f)},
                                  {meshes::Sphere(0.06f, 5, 4, Color(1.f, 1.f, 1.f)), TRS(Vec3(0.07f, 0.09f, 0.1f))},
                                  {meshes::Sphere(0.09f, 6, 4, st.accent2), TRS(Vec3(0.f, 0.f, -0.26f))}});
        default:
            // Two crossed leaves, so the shot reads edge-on too.
            return meshes::Merge({{meshes::Sphere(1.f, 8, 5, st.accent), TRS(Vec3(0.f), Euler(0.f, 0.f, 45.f), Vec3(0.2f, 0.045f, 0.34f))},
                                  {meshes::Sphere(1.f, 8, 5, Darken(st.accent, 0.2f)), TRS(Vec3(0.f), Euler(0.f, 0.f, -45.f), Vec3(0.2f, 0.045f, 0.34f))},
                                  {meshes::Box(Vec3(0.03f, 0.03f, 0.56f), Color::FromHex(0x2E6B22)), Mat4(1.f)},
                                  {meshes::Sphere(1.f, 6, 4, st.accent2), TRS(Vec3(0.f, 0.f, 0.08f), Identity(), Vec3(0.08f))}});
    }
}

// The hit and flash templates and the mesh are made once and captured, so all projectiles of a
// world share them and only nodes and components are created per shot.
TemplatePtr AttackTemplate(int world) {
    WorldStyle st = StyleOf(world);
    auto hit = MakeTemplate("MonsterFX.Hit." + std::to_string(world), [st](Scene& s, Node* parent) {
        Node* n = s.CreateNode("HitFX", parent);
        auto* ps = Burst(n, 22, Alpha(st.accent2, 1.f), Alpha(st.accent, 0.f), 2.f, 5.f, 0.28f, 0.5f);
        ps->shape = ParticleSystem::Shape::Hemisphere;
        ps->gravity = 3.f;
        Node* g = s.CreateNode("Glow", n);
        Burst(g, 4, Alpha(Lighten(st.glow, 0.5f), 0.9f), Color(1.f, 1.f, 1.f, 0.f), 0.f, 0.2f, 0.9f, 0.25f)->additive = true;
        return n;
    });
    auto flash = MakeTemplate("MonsterFX.Flash." + std::to_string(world), [st](Scene& s, Node* parent) {
        Node* n = s.CreateNode("FlashFX", parent);
        auto* ps = Burst(n, 12, Alpha(Lighten(st.accent2, 0.4f), 1.f), Alpha(st.accent, 0.f), 1.5f, 3.5f, 0.22f, 0.3f);
        ps->shape = ParticleSystem::Shape::Cone;
        ps->coneAngle = 30.f;
        ps->additive = true;
        return n;
    });
    MeshPtr mesh = ProjectileMesh(world);
    return MakeTemplate("MonsterFX.Attack." + std::to_string(world), [st, hit, flash, mesh, world](Scene& s, Node* parent) {
        Node* n = s.CreateNode("AttackFX", parent);
        n->SetTag("AttackFX");
        auto* rb = n->AddComponent<Rigidbody>();
        // Without gravity the shot keeps its height and flies straight at the speed given to the
        // mover below.
        rb->SetUseGravity(false);
        rb->SetMass(0.1f);
        n->AddComponent<SphereCollider>()->SetRadius(0.22f);
        Node* model = s.CreateNode("Model", n);
        auto* mr = model->AddComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->unlit = world == 1;
        if (world == 2) mr->color = Color(1.f, 1.f, 1.f, 0.8f);
        Node* trail = s.CreateNode("Trail", n);
        auto* ps = trail->AddComponent<ParticleSystem>();
        ps->looping = true;
        ps->burstCount = 0;
        // With no burst and lifetimes of 0.2 to 0.4 seconds, 50 particles a second keep about 15
        // alive at a time.
        ps->rateOverTime = 50.f;
        ps->shapeRadius = 0.12f;
        ps->speedMin = 0.f;
        ps->speedMax = 0.3f;
        ps->sizeMin = 0.1f;
        ps->sizeMax = 0.22f;
        ps->lifetimeMin = 0.2f;
        ps->lifetimeMax = 0.4f;
        ps->startColor = Alpha(st.accent2, 0.9f);
        ps->endColor = Alpha(st.accent, 0.f);
        ps->additive = world != 0;
        auto* pm = n->AddComponent<ProjectileMover>();
        pm->speed = 15.f;
        pm->hitOffset = 0.1f;
        pm->UseFirePointRotation = false;
        pm->rotationOffset = Vec3(0.f);
        pm->hit = hit;
        pm->flash = flash;
        pm->rb = rb;
        // Hands the trail node to the mover separately from the body; the hit and flash templates
        // and the rigidbody go with it, so those must exist before this block.
        pm->Detached = {trail};
        return n;
    });
}

// --- health bar ---------------------------------------------------------------------------

ui::SpritePtr SegmentSprite() {
    static const char* kName = "HealthBarSegment";
    // The sprite lives in the library under its name, so it is painted for the first health bar
    // and found again for all later ones.
    if (auto s = ui::SpriteLibrary::Find(kName)) return s;
    Bitmap b(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = b.at(x, y);
            // Only the two rightmost columns are visible, dark at alpha 170; the rest is
            // transparent. Repeated side by side over the fill, each tile therefore contributes
            // one thin divider.
            bool line = x >= 14;
            p[0] = p[1] = p[2] = 20;
            p[3] = line ? 170 : 0;
        }
    return ui::SpriteLibrary::Register(kName, b);
}

// The inset only matters together with stretch; otherwise the caller sets the size itself.
ui::RectTransform* MakeRect(Node* n, bool stretch, float inset = 0.f) {
    auto* rt = ui::RectTransform::Of(n);
    if (stretch) rt->Stretch(inset);
    return rt;
}

// Builds the bar as a child of the monster and wires the same fill and slider into both
// UIHealthBar and MonsterInfo. It must be called before the model node is created, because the bar
// has to be the monster's first child.
UIHealthBar* BuildHealthBar(Scene& s, Node* monster, float height, float maxHealth, MonsterInfo* info) {
    Node* root = s.CreateNode("HealthBar", monster);
    root->SetLocalPosition(Vec3(0.f, height, 0.f));
    // The rect is laid out in canvas units and shrunk for the world: 100 by 16 units become 1.1 by
    // 0.176 before the monster's own scale. initScale below records the x value alone, which
    // suffices because the scale is uniform.
    root->SetLocalScale(Vec3(0.011f));
    MakeRect(root, false)->SetSize(Vec2(100.f, 16.f));
    auto* canvas = root->AddComponent<ui::Canvas>();
    canvas->renderMode = ui::Canvas::RenderMode::WorldSpace;
    auto* bar = root->AddComponent<UIHealthBar>();

    Node* sliderNode = s.CreateNode("Slider", root);
    MakeRect(sliderNode, true);
    auto* bg = sliderNode->AddComponent<ui::Image>();
    bg->sprite = ui::SpriteLibrary::Find("Bar");
    bg->type = ui::Image::Type::Sliced;
    bg->color = Color(0.08f, 0.08f, 0.12f, 0.85f);
    bg->raycastTarget = false;
    Node* area = s.CreateNode("Fill Area", sliderNode);
    MakeRect(area, true, 2.f);
    Node* fillNode = s.CreateNode("Fill", area);
    auto* fillRt = MakeRect(fillNode, true);
    auto* fill = fillNode->AddComponent<ui::Image>();
    fill->sprite = ui::SpriteLibrary::Find("Bar");
    fill->type = ui::Image::Type::Sliced;
    fill->color = Color(1.f, 0.47f, 0.f, 1.f);
    fill->raycastTarget = false;
    Node* overlayNode = s.CreateNode("Segments", area);  // second child of the fill's parent
    MakeRect(overlayNode, true);
    auto* overlay = overlayNode->AddComponent<ui::Image>();
    overlay->sprite = SegmentSprite();
    overlay->type = ui::Image::Type::Tiled;
    overlay->raycastTarget = false;

    auto* slider = sliderNode->AddComponent<ui::Slider>();
    // The bar only displays. It takes no input, and its images are no raycast targets, so they do
    // not catch presses meant for something behind them.
    slider->interactable = false;
    slider->targetGraphic = bg;
    slider->fillRect = fillRt;
    slider->minValue = 0.f;
    slider->maxValue = maxHealth;
    // The range is set first and the bar then starts full, without announcing a change of value.
    slider->SetValueWithoutNotify(maxHealth);

    bar->imgFillHealthBar = fill;
    bar->healthBarSlider = slider;
    bar->initScale = root->localScale().x;
    info->imgFillHealthBar = fill;
    info->healthBar = slider;
    return bar;
}

}  // namespace

// --- library ------------------------------------------------------------------------------

MonsterLibrary::MonsterLibrary(MonsterCatalogue c) : catalogue_(std::move(c)) {
    // Stores positions in the list rather than pointers. IDs are expected to be unique, as the
    // loader ensures; in a catalogue made by hand, the last of two equal IDs would win.
    for (size_t i = 0; i < catalogue_.species.size(); ++i) index_[catalogue_.species[i].ID] = i;
    MakeEffects();
    controller_ = MakeController();
}

std::shared_ptr<MonsterLibrary> MonsterLibrary::Create(MonsterCatalogue catalogue) {
    return std::shared_ptr<MonsterLibrary>(new MonsterLibrary(std::move(catalogue)));
}

std::shared_ptr<MonsterLibrary> MonsterLibrary::Load(const std::filesystem::path& cataloguePath) {
    return Create(LoadMonsterCatalogue(cataloguePath));
}

// Returns null for an unknown ID. The pointer leads into the library's own list, so it must not be
// kept longer than the library.
const MonsterRecipe* MonsterLibrary::Find(int ID) const {
    auto it = index_.find(ID);
    return it == index_.end() ? nullptr : &catalogue_.species[it->second];
}

void MonsterLibrary::MakeEffects() {
    for (int w = 0; w < 3; ++w) {
        dying_[size_t(w)] = DyingTemplate(w);
        attack_[size_t(w)] = AttackTemplate(w);
        // Stages count from 1 but slots from 0, so stage 1 lies in slot 0; CatchingFX subtracts
        // the same 1 when reading.
        for (int k = 0; k < 3; ++k) catching_[size_t(w)][size_t(k)] = CatchingTemplate(w, k + 1);
    }
}

TemplatePtr MonsterLibrary::DyingFX(int world) { return dying_[size_t(std::clamp(world, 0, 2))]; }
TemplatePtr MonsterLibrary::CatchingFX(int world, int stage) {
    // Out-of-range values are moved to the nearest valid one instead of failing: stage 0 gives
    // slot 0 and stage 7 gives slot 2. The world is treated the same way here and in the two
    // neighbouring getters.
    return catching_[size_t(std::clamp(world, 0, 2))][size_t(std::clamp(stage, 1, 3) - 1)];
}
TemplatePtr MonsterLibrary::AttackFX(int world) { return attack_[size_t(std::clamp(world, 0, 2))]; }
std::shared_ptr<const AnimatorController> MonsterLibrary::Controller() { return controller_; }

// Builds on the first request and returns the same mesh from then on, so all monsters of a species
// share it. An unknown ID gives null and leaves no entry. Nothing here locks meshes_, so calls on
// one library must not overlap between threads.
MeshPtr MonsterLibrary::Mesh(int ID) {
    auto it = meshes_.find(ID);
    if (it != meshes_.end()) return it->second;
    const MonsterRecipe* r = Find(ID);
    if (!r) return nullptr;
    MeshPtr m = ModelMaker(*r).Build();
    meshes_[ID] = m;
    return m;
}

// Fills the mesh cache up front, so that later calls to Mesh and Template need not stop to model a
// species.
void MonsterLibrary::MakeMeshes() {
    for (const MonsterRecipe& r : catalogue_.species) Mesh(r.ID);
}

// Writes into the table that existing templates hold as well, so a sprite set after Template was
// called still reaches the monsters created from then on. Monsters already in the scene are not
// updated.
void MonsterLibrary::SetAvatar(int ID, ui::SpritePtr inBall, ui::SpritePtr onMap) {
    (*avatars_)[ID] = {std::move(inBall), std::move(onMap)};
}

std::array<ui::SpritePtr, 2> MonsterLibrary::Avatar(int ID) const {
    auto it = avatars_->find(ID);
    // The first entry is the picture in the ball, the second the one on the map; both are empty
    // pointers for an ID that was never set.
    return it == avatars_->end() ? std::array<ui::SpritePtr, 2>{} : it->second;
}

// Returns null for an unknown ID, otherwise one template per species, made once. The outer part
// runs now and gathers the shared pieces; the lambda runs for each monster and creates its nodes.
// Recipe, mesh and Shared are captured by value or shared pointer, so a template still works after
// the library is gone.
TemplatePtr MonsterLibrary::Template(int ID) {
    auto it = templates_.find(ID);
    if (it != templates_.end()) return it->second;
    const MonsterRecipe* r = Find(ID);
    if (!r) return nullptr;
    MeshPtr mesh = Mesh(ID);
    // What the builder needs, captured by value so templates keep no hold on the library.
    struct Shared {
        std::shared_ptr<const AnimatorController> controller;
        // Shared with the library rather than copied, which is what makes avatars set later
        // visible to the lambda.
        std::shared_ptr<AvatarTable> avatars;
        uint32_t groundLayerMask;
        TemplatePtr dying, catching1, catching2, catching3, attack;
    };
    const int w = r->mainWorld();
    auto shared = std::make_shared<const Shared>(Shared{controller_, avatars_, catalogue_.settings.groundLayerMask, DyingFX(w),
                                                        CatchingFX(w, 1), CatchingFX(w, 2), CatchingFX(w, 3), AttackFX(w)});
    const MonsterRecipe recipe = *r;
    auto tpl = MakeTemplate("Monster." + std::to_string(ID), [shared, recipe, mesh](Scene& s, Node* parent) {
        // Measured from the finished mesh, which already includes the stage scale, so the bar
        // height, collider and path agent follow the model's real size.
        const Bounds b = mesh->bounds();
        Node* root = s.CreateNode(recipe.monsterName, parent);
        auto* info = root->AddComponent<MonsterInfo>();
        // Child 0: the health bar; child 1: the model.
        BuildHealthBar(s, root, b.max().y + 0.3f, recipe.maxHealth, info);
        Node* model = s.CreateNode("Model", root);
        model->AddComponent<MeshRenderer>()->mesh = mesh;

        auto* animator = root->AddComponent<Animator>(shared->controller);
        auto* rb = root->AddComponent<Rigidbody>();
        rb->SetMass(1.f);
        rb->SetConstraints(FreezeRotation);
        auto* col = root->AddComponent<CapsuleCollider>();
        // Uses the narrower horizontal half-width so that long bodies do not get an overly wide
        // capsule. Half-widths of 0.5 and 0.4 give 0.34, and very slim models are held at 0.15.
        float radius = std::max(0.15f, std::min(b.extents.x, b.extents.z) * 0.85f);
        col->SetRadius(radius);
        // A capsule cannot be lower than its two round ends. A model 0.6 high with radius 0.34
        // therefore gets a height of 0.68.
        col->SetHeight(std::max(b.size().y, radius * 2.f));
        col->SetCenter(Vec3(0.f, b.center.y, b.center.z));
        auto* agent = root->AddComponent<PathAgent>();
        agent->maxSpeed = recipe.moveSpeed;
        agent->radius = radius;
        agent->height = b.size().y;

        if (auto it = shared->avatars->find(recipe.ID); it != shared->avatars->end()) info->avatar = it->second;
        info->ID = recipe.ID;
        info->IDMonsterEvolve = recipe.IDMonsterEvolve;
        info->monsterName = recipe.monsterName;
        info->moveSpeed = recipe.moveSpeed;
        // Only passed on: nothing in this builder scales the node by it, so the collider and agent
        // sizes above are those of the unscaled model.
        info->scaleIndex = recipe.scaleIndex;
        info->rb = rb;
        info->groundLayerMask = shared->groundLayerMask;
        info->scanPlayerZone = recipe.scanPlayerZone;
        info->attackZone = recipe.attackZone;
        info->dmg = recipe.dmg;
        info->maxHealth = recipe.maxHealth;
        info->health = recipe.maxHealth;
        info->animator = animator;
        const AnimatorController* c = shared->controller.get();
        // The clip is used without a null check, so these three names must match the clips made in
        // MakeController. Taking the length from the clip keeps MonsterInfo in step when a clip is
        // retimed.
        info->animIdle = {"Idle", c->FindClip("Idle")->length};
        info->animRun = {"Move", c->FindClip("Move")->length};
        info->animAttack = {"Attack", c->FindClip("Attack")->length};
        info->dyingFX = shared->dying;
        info->catchingFX1 = shared->catching1;
        info->catchingFX2 = shared->catching2;
        info->catchingFX3 = shared->catching3;
        info->attackFX = shared->attack;
        // Unused entries repeat the last world, so membership tests never see a world the
        // species does not have.
        for (size_t i = 0; i < info->world.size(); ++i)
            info->world[i] = recipe.world[std::min(i, recipe.world.size() - 1)];
        return root;
    });
    templates_[ID] = tpl;
    return tpl;
}

// Returns the prototypes in catalogue order, one per species, so positions in the result match
// library.species(). Each template exists, because the IDs come from the catalogue itself.
std::vector<Node*> BuildMonsterPrototypes(Scene& scene, MonsterLibrary& library) {
    std::vector<Node*> out;
    out.reserve(library.species().size());
    for (const auto& r : library.species()) out.push_back(scene.CreatePrefab(library.Template(r.ID)));
    return out;
}

// For showing a species without the game around it: just the shared mesh on a node, with no health
// bar, physics or MonsterInfo. An unknown ID gives null, and no node is created in that case.
Node* BuildMonsterModel(Scene& scene, MonsterLibrary& library, int ID, Node* parent) {
    MeshPtr mesh = library.Mesh(ID);
    if (!mesh) return nullptr;
    Node* n = scene.CreateNode("MonsterModel." + std::to_string(ID), parent);
    n->AddComponent<MeshRenderer>()->mesh = mesh;
    return n;
}
