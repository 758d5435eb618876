/*
 * Maps are checked in full while loading and built later, on demand. LoadMaps reads the list,
 * LoadMap has ParseMap turn one JSON file into a MapDef, and the returned template keeps that
 * MapDef alive and hands it to BuildMap at each instantiation. BuildMap creates the ground, sea,
 * props and spawn points and stores the spawn nodes in a MapController on the root. The builders
 * do no range checks of their own, so they rely on the limits ParseMap enforces. Builds of one map
 * share its mesh cache, which is restarted before each build.
 */
#include "game/scene/map_builder.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "game/scene/content_error.h"
#include "game/foundation/layers.h"
#include "game/scene/world_json.h"

namespace scene {

using content::ContentError;
using content::Where;
using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;
namespace m = engine::meshes;

namespace {

// A prop with its defaults resolved: ParseMap fills in the palette colours, so BuildProp needs no
// knowledge of the world.
struct Prop {
    std::string type;
    Vec3 pos{0.f};
    float scale = 1.f;
    float yaw = 0.f;
    // A pond reads x and z too, as factors that stretch its round pool. The other types ignore it.
    Vec3 size{1.f};  // walls
    Color color, color2;
};

// A checked map ready to build. It stays alive as long as its template, and building changes
// nothing in it except the mesh cache.
struct MapDef {
    MapEntry entry;
    wj::MeshCache meshes;  // shared by every build of this map
    Vec2 groundSize{18.f, 28.f};
    Vec2 groundCenter{0.f, 2.f};
    Color ground, ground2, edge, path;
    // Set by the presence of the "path" key, whose value is the lane's colour.
    bool hasPath = false;
    float pathWidth = 2.4f;
    bool sea = false;
    std::vector<Vec3> playerPos, camPos, enemiesPos, playerMonsterPos;
    Vec3 monsterBuffPos{0.f};
    std::vector<Prop> props;
};

// The match is exact and case-sensitive: "grass" is refused. The error carries the position the
// caller passes in `at`.
World WorldOf(const std::string& s, const Where& at) {
    static const std::map<std::string, World> names = {
        {"Special", World::Special}, {"Grass", World::Grass}, {"Fire", World::Fire}, {"Water", World::Water}};
    auto it = names.find(s);
    if (it == names.end()) throw ContentError(at.file, at.path, "must be Special, Grass, Fire or Water");
    return it->second;
}

// Points of a map that must stand on its ground (`margin` further out is allowed), at most 50
// units above or below it.
std::vector<Vec3> Points(const nlohmann::json& j, const char* field, const Where& at, size_t minCount, const MapDef& d,
                         float margin = 0.f) {
    const auto& list = content::RequireNode(j, field, at);
    Where w = at / field;
    if (!list.is_array() || list.size() < minCount || list.size() > 64)
        throw ContentError(w.file, w.path, "needs " + std::to_string(minCount) + " to 64 points");
    std::vector<Vec3> out;
    for (size_t i = 0; i < list.size(); ++i) {
        Vec3 p = wj::Vec3Of(list[i], w[i]);
        // Bounds are measured from the ground's centre, so the ground must be parsed first. With
        // size 18 x 28 and centre (0, 2), x may run from -9 to 9 and z from -12 to 16, edges
        // included. A margin of 100 widens that to -109..109 and -112..116.
        engine::Vec2 off = engine::Vec2(p.x, p.z) - d.groundCenter;
        if (std::abs(off.x) > d.groundSize.x / 2.f + margin || std::abs(off.y) > d.groundSize.y / 2.f + margin ||
            std::abs(p.y) > 50.f)
            throw ContentError(w.file, w[i].path, "lies off the map's ground");
        out.push_back(p);
    }
    return out;
}

// Default colours of each prop type, per world palette.
const std::map<std::string, std::pair<unsigned, unsigned>>& PropColors(World w) {
    // The three tables hold the same twelve keys, and ParseMap also uses them as the list of known
    // types. A new prop type needs a row in each table and a branch in BuildProp; with no branch
    // it would be a node without mesh or collider.
    static const std::map<std::string, std::pair<unsigned, unsigned>> grass = {
        {"tree", {0x8a5a34, 0x4caf3c}}, {"pine", {0x7a4e2e, 0x2f8f4a}}, {"rock", {0x9a9a90, 0x80807a}},
        {"bush", {0x3f9f36, 0x5fc24a}}, {"wall", {0xb8a58a, 0x9c8a70}}, {"crystal", {0x9be0ff, 0x6ab8f0}},
        {"pillar", {0xd8cfc0, 0xb8ad9c}}, {"mountain", {0x6f8f6a, 0xf4f4f0}}, {"flower", {0xffd23c, 0xff6fa8}},
        {"pond", {0x4aa8e0, 0x4aa8e0}}, {"coral", {0xff7f6a, 0xffb36a}}, {"torch", {0x6a4a30, 0xffa020}}};
    static const std::map<std::string, std::pair<unsigned, unsigned>> fire = {
        {"tree", {0x4a3026, 0xd8542a}}, {"pine", {0x3a2620, 0xb8402a}}, {"rock", {0x5a3a34, 0x402a26}},
        {"bush", {0xc0502a, 0xe8782a}}, {"wall", {0x7a3a2a, 0x5a2a20}}, {"crystal", {0xffb02a, 0xff6a1a}},
        {"pillar", {0x8a4a36, 0x6a3428}}, {"mountain", {0x6a2e26, 0xff8a2a}}, {"flower", {0xffd23c, 0xff5a2a}},
        {"pond", {0xff6a10, 0xffc02a}}, {"coral", {0xff7f3a, 0xffb32a}}, {"torch", {0x4a3026, 0xffa020}}};
    static const std::map<std::string, std::pair<unsigned, unsigned>> water = {
        {"tree", {0x8a6a44, 0x3cc0a0}}, {"pine", {0x7a5a3e, 0x2a9a8a}}, {"rock", {0x8aa0b0, 0x6a8294}},
        {"bush", {0x2ab0a0, 0x5ad0c0}}, {"wall", {0xe8dcc0, 0xc8b898}}, {"crystal", {0x8af0ff, 0x4ac0f0}},
        {"pillar", {0xf0ece0, 0xd0c8b8}}, {"mountain", {0x5a7a9a, 0xf0f8ff}}, {"flower", {0xffffff, 0x6ad0ff}},
        {"pond", {0x2a90e0, 0x2a90e0}}, {"coral", {0xff7fa0, 0xffa07a}}, {"torch", {0x6a4a30, 0x6af0ff}}};
    switch (w) {
        case World::Fire: return fire;
        case World::Water: return water;
        // Special has no palette of its own and shares the grass one.
        default: return grass;
    }
}

// Reads fields in an order that matters: the world picks the prop palette, and the ground's size
// and centre bound the points. The first bad field throws, so a MapDef that is returned has passed
// the checks here.
MapDef ParseMap(const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    Where at{file.string(), ""};
    MapDef d;
    d.entry.file = file.filename().string();
    d.entry.name = content::Require<std::string>(j, "name", at);
    d.entry.kind = content::Require<std::string>(j, "kind", at);
    static const char* kinds[] = {"normal", "boss", "arena", "evolve", "exchange"};
    // LoadMaps sorts maps by these same words and has no branch for others, so a new kind must be
    // added in both places.
    if (std::find(std::begin(kinds), std::end(kinds), d.entry.kind) == std::end(kinds))
        throw ContentError(at.file, "kind", "must be normal, boss, arena, evolve or exchange");
    d.entry.world = WorldOf(content::Require<std::string>(j, "world", at), at / "world");
    // The lower limit keeps the division by placedScale in BuildMap away from zero.
    d.entry.placedScale = content::OptionalIn(j, "placedScale", at, 1.f, 0.01f, 100.f);

    const auto& g = content::RequireNode(j, "ground", at);
    Where gw = at / "ground";
    d.groundSize = wj::RequireVec2(g, "size", gw);
    // Maps are small; the ground's facets grow with the square of its size.
    constexpr float kMaxGround = 400.f;
    // Written as a negated "all in range" test so that NaN, which fails every comparison, is
    // refused as well.
    if (!(d.groundSize.x > 0.f && d.groundSize.y > 0.f && d.groundSize.x <= kMaxGround && d.groundSize.y <= kMaxGround))
        throw ContentError(gw.file, gw.path + ".size", "must be positive and at most 400");
    if (g.contains("center")) d.groundCenter = wj::RequireVec2(g, "center", gw);
    if (!(std::abs(d.groundCenter.x) <= kMaxGround && std::abs(d.groundCenter.y) <= kMaxGround))
        throw ContentError(gw.file, gw.path + ".center", "must lie within 400 of the origin");
    d.ground = wj::RequireColor(g, "color", gw);
    // Without a second colour the ground blends a colour with itself and comes out plain.
    d.ground2 = wj::OptionalColor(g, "color2", gw, d.ground);
    d.edge = wj::RequireColor(g, "edge", gw);
    d.hasPath = g.contains("path");
    d.path = wj::OptionalColor(g, "path", gw, d.ground);
    d.pathWidth = content::OptionalIn(g, "pathWidth", gw, 2.4f, 0.f, kMaxGround);
    d.sea = content::Optional<bool>(j, "sea", at, false);

    // The lane in BuildMap reads the first two player positions, which is why at least two are
    // required here.
    d.playerPos = Points(j, "playerPos", at, 2, d);
    // Cameras may stand up to 100 units beyond the ground's edges, as they look at the map from
    // outside.
    d.camPos = Points(j, "camPos", at, 3, d, 100.f);
    d.enemiesPos = Points(j, "enemiesPos", at, 5, d);
    d.playerMonsterPos = Points(j, "playerMonsterPos", at, 5, d);
    // Unlike the spawn lists this point is not tied to the ground; each coordinate just has to
    // stay within 1000 of zero.
    d.monsterBuffPos = wj::RequireVec3(j, "monsterBuffPos", at);
    if (glm::any(glm::greaterThan(glm::abs(d.monsterBuffPos), Vec3(1000.f))))
        throw ContentError(at.file, "monsterBuffPos", "lies more than 1000 from the map");

    const auto& colors = PropColors(d.entry.world);
    if (j.contains("props")) {
        const auto& props = content::RequireList(j, "props", at, 0, 256);
        for (size_t i = 0; i < props.size(); ++i) {
            Where pw = (at / "props")[i];
            const auto& jp = props[i];
            Prop p;
            p.type = content::Require<std::string>(jp, "type", pw);
            // The palette lookup does two jobs: it rejects unknown types and supplies the fallback
            // colours used further down.
            auto it = colors.find(p.type);
            if (it == colors.end()) throw ContentError(pw.file, pw.path + ".type", "is not a known prop: " + p.type);
            const auto& pos = content::RequireNode(jp, "pos", pw);
            // Two numbers mean x and z at ground height: [3, -4] becomes (3, 0, -4). Anything else
            // is read as a full three-number position.
            if (pos.is_array() && pos.size() == 2) {
                Vec2 xz = wj::Vec2Of(pos, pw / "pos");
                p.pos = Vec3(xz.x, 0.f, xz.y);
            } else {
                p.pos = wj::Vec3Of(pos, pw / "pos");
            }
            // Props may stand well off the ground, as backdrop mountains do, so the limit is wide
            // and measured from the origin.
            if (glm::any(glm::greaterThan(glm::abs(p.pos), Vec3(1000.f))))
                throw ContentError(pw.file, pw.path + ".pos", "lies more than 1000 from the map");
            p.scale = content::OptionalIn(jp, "scale", pw, 1.f, 0.01f, 100.f);
            p.yaw = content::OptionalIn(jp, "yaw", pw, 0.f, -3600.f, 3600.f);
            if (jp.contains("size")) {
                p.size = wj::RequireVec3(jp, "size", pw);
                // Zero is accepted for a side, and so is 1000. The first half is negated so that
                // NaN is refused.
                if (!glm::all(glm::greaterThanEqual(p.size, Vec3(0.f))) || glm::any(glm::greaterThan(p.size, Vec3(1000.f))))
                    throw ContentError(pw.file, pw.path + ".size", "must be three numbers in 0..1000");
            }
            // Each colour falls back on its own, so a prop can override one and keep the palette's
            // other.
            p.color = wj::OptionalColor(jp, "color", pw, Color::FromHex(it->second.first));
            p.color2 = wj::OptionalColor(jp, "color2", pw, Color::FromHex(it->second.second));
            d.props.push_back(p);
        }
    }
    return d;
}

// Used by the branches of BuildProp that block; flower and pond skip it and move their node to the
// default layer instead.
template <typename C> C* AddCollider(Node* n) {
    n->SetLayer(layers::kProp);
    return n->AddComponent<C>();
}

// One prop: a model from primitives plus the static collider that stops balls.
void BuildProp(Node* parent, const Prop& p, uint32_t seed, wj::MeshCache& cache) {
    Node* n = parent->scene()->CreateNode(p.type, parent);
    n->SetLocalPosition(p.pos);
    n->SetLocalEulerAngles(Vec3(0.f, p.yaw, 0.f));
    n->SetLocalScale(Vec3(p.scale));
    n->SetLayer(layers::kProp);
    // The geometry is made inside the function given to the cache, so `make` runs when the cache
    // calls for it and not on every call of `add`. The seed fixes the variation Facets applies.
    auto add = [&](auto make) {
        auto* mr = n->AddComponent<engine::MeshRenderer>();
        mr->mesh = cache.Get([&] { return wj::Facets(make(), 0.07f, seed); });
    };
    if (p.type == "tree") {
        // Cylinders and cones are centred on their own middle, so a 1.6 high trunk is placed at
        // 0.8 to stand on the ground. The small upper sphere is a lighter shade of the crown, with
        // each channel capped at 1.
        add([&] { return m::Merge({{m::Cylinder(0.22f, 1.6f, 6, p.color), m::Place(Vec3(0, 0.8f, 0))},
                      {m::Sphere(1.05f, 7, 5, p.color2), m::Place(Vec3(0, 2.2f, 0), Vec3(0, 20, 0), Vec3(1, 0.9f, 1))},
                      {m::Sphere(0.7f, 6, 4, Color(std::min(1.f, p.color2.r * 1.15f), std::min(1.f, p.color2.g * 1.15f), std::min(1.f, p.color2.b * 1.1f))),
                       m::Place(Vec3(0.45f, 2.75f, 0.2f))}}); });
        // The box runs from 0 to 3.2 in height but is 1.6 wide, narrower than the 2.1 wide crown,
        // so the outer leaves do not block.
        auto* c = AddCollider<engine::BoxCollider>(n);
        c->SetSize(Vec3(1.6f, 3.2f, 1.6f));
        c->SetCenter(Vec3(0, 1.6f, 0));
    } else if (p.type == "pine") {
        // The three cones overlap in height (0.8 to 2.4, 1.7 to 3.1, 2.55 to 3.75), which leaves
        // no gap between the tiers. Each is turned 25 degrees more than the one below so their
        // edges do not line up.
        add([&] { return m::Merge({{m::Cylinder(0.2f, 1.0f, 6, p.color), m::Place(Vec3(0, 0.5f, 0))},
                      {m::Cone(1.2f, 1.6f, 7, p.color2), m::Place(Vec3(0, 1.6f, 0))},
                      {m::Cone(0.95f, 1.4f, 7, p.color2), m::Place(Vec3(0, 2.4f, 0), Vec3(0, 25, 0))},
                      {m::Cone(0.65f, 1.2f, 7, p.color2), m::Place(Vec3(0, 3.15f, 0), Vec3(0, 50, 0))}}); });
        auto* c = AddCollider<engine::BoxCollider>(n);
        c->SetSize(Vec3(1.8f, 3.8f, 1.8f));
        c->SetCenter(Vec3(0, 1.9f, 0));
    } else if (p.type == "rock") {
        add([&] { return m::Merge({{m::Sphere(0.8f, 6, 4, p.color), m::Place(Vec3(0, 0.35f, 0), Vec3(0, 0, 8), Vec3(1.2f, 0.8f, 1.f))},
                      {m::Sphere(0.45f, 5, 3, p.color2), m::Place(Vec3(0.7f, 0.2f, 0.3f), Vec3(10, 30, 0))}}); });
        // One sphere around the main stone stands for both; its centre is low, so part of it lies
        // under the ground.
        auto* c = AddCollider<engine::SphereCollider>(n);
        c->SetRadius(0.85f);
        c->SetCenter(Vec3(0, 0.35f, 0));
    } else if (p.type == "bush") {
        add([&] { return m::Merge({{m::Sphere(0.55f, 6, 4, p.color), m::Place(Vec3(0, 0.4f, 0))},
                      {m::Sphere(0.42f, 6, 4, p.color2), m::Place(Vec3(0.5f, 0.32f, 0.1f))},
                      {m::Sphere(0.38f, 6, 4, p.color2), m::Place(Vec3(-0.45f, 0.3f, -0.1f))}}); });
        auto* c = AddCollider<engine::SphereCollider>(n);
        c->SetRadius(0.7f);
        c->SetCenter(Vec3(0, 0.35f, 0));
    } else if (p.type == "wall") {
        // The cap rests on top of the body and juts out 0.1 on each side: a wall 2 high has its
        // body at 0 to 2 and its cap at 2 to 2.18.
        add([&] { return m::Merge({{m::Box(p.size, p.color), m::Place(Vec3(0, p.size.y * 0.5f, 0))},
                      {m::Box(Vec3(p.size.x + 0.2f, 0.18f, p.size.z + 0.2f), p.color2), m::Place(Vec3(0, p.size.y + 0.09f, 0))}}); });
        auto* c = AddCollider<engine::BoxCollider>(n);
        // The collider follows the body alone, so the cap's overhang and thickness do not block.
        c->SetSize(p.size);
        c->SetCenter(Vec3(0, p.size.y * 0.5f, 0));
    } else if (p.type == "crystal") {
        add([&] { return m::Merge({{m::Cone(0.35f, 1.8f, 5, p.color), m::Place(Vec3(0, 0.9f, 0))},
                      {m::Cone(0.25f, 1.2f, 5, p.color2), m::Place(Vec3(0.35f, 0.5f, 0.1f), Vec3(0, 0, -22))},
                      {m::Cone(0.22f, 1.0f, 5, p.color2), m::Place(Vec3(-0.3f, 0.42f, -0.1f), Vec3(10, 0, 25))}}); });
        auto* c = AddCollider<engine::BoxCollider>(n);
        c->SetSize(Vec3(1.f, 1.8f, 1.f));
        c->SetCenter(Vec3(0, 0.9f, 0));
    } else if (p.type == "pillar") {
        add([&] { return m::Merge({{m::Cylinder(0.45f, 3.2f, 8, p.color), m::Place(Vec3(0, 1.6f, 0))},
                      {m::Box(Vec3(1.2f, 0.3f, 1.2f), p.color2), m::Place(Vec3(0, 0.15f, 0))},
                      {m::Box(Vec3(1.2f, 0.3f, 1.2f), p.color2), m::Place(Vec3(0, 3.3f, 0))}}); });
        auto* c = AddCollider<engine::BoxCollider>(n);
        // Covers the shaft and both slabs: the upper slab is centred at 3.3 and 0.3 thick, so it
        // ends at 3.45.
        c->SetSize(Vec3(1.2f, 3.45f, 1.2f));
        c->SetCenter(Vec3(0, 1.72f, 0));
    } else if (p.type == "mountain") {
        // Backdrop: far, big, snow- or ember-capped.
        add([&] { return m::Merge({{m::Cone(5.f, 7.f, 7, p.color), m::Place(Vec3(0, 3.5f, 0))},
                      {m::Cone(1.75f, 2.45f, 7, p.color2), m::Place(Vec3(0, 5.78f, 0))}}); });
        // The box is 6 wide against a base 10 across, so the foot of the slope lies outside it.
        auto* c = AddCollider<engine::BoxCollider>(n);
        c->SetSize(Vec3(6.f, 7.f, 6.f));
        c->SetCenter(Vec3(0, 3.5f, 0));
    } else if (p.type == "torch") {
        // The middle cone is turned upside down to form the bowl, from 1.8 to 2.3. The flame on
        // top has a fixed yellow whatever the palette, and it rises above the collider's 2.2.
        add([&] { return m::Merge({{m::Cylinder(0.12f, 1.8f, 6, p.color), m::Place(Vec3(0, 0.9f, 0))},
                      {m::Cone(0.22f, 0.5f, 6, p.color2), m::Place(Vec3(0, 2.05f, 0), Vec3(180, 0, 0))},
                      {m::Cone(0.16f, 0.5f, 5, Color(1.f, 0.9f, 0.4f)), m::Place(Vec3(0, 2.45f, 0))}}); });
        auto* c = AddCollider<engine::BoxCollider>(n);
        c->SetSize(Vec3(0.5f, 2.2f, 0.5f));
        c->SetCenter(Vec3(0, 1.1f, 0));
    } else if (p.type == "coral") {
        add([&] { return m::Merge({{m::Cylinder(0.16f, 1.2f, 5, p.color), m::Place(Vec3(0, 0.6f, 0))},
                      {m::Cylinder(0.12f, 0.8f, 5, p.color2), m::Place(Vec3(0.25f, 0.7f, 0), Vec3(0, 0, -35))},
                      {m::Cylinder(0.12f, 0.7f, 5, p.color2), m::Place(Vec3(-0.22f, 0.8f, 0.05f), Vec3(0, 0, 40))},
                      {m::Sphere(0.2f, 5, 3, p.color2), m::Place(Vec3(0, 1.25f, 0))}}); });
        auto* c = AddCollider<engine::SphereCollider>(n);
        c->SetRadius(0.6f);
        c->SetCenter(Vec3(0, 0.6f, 0));
    } else if (p.type == "flower") {
        // Ground decoration: no collider, so it stops nothing and blocks no path.
        n->SetLayer(layers::kDefault);
        add([&] { return m::Merge({{m::Cylinder(0.03f, 0.35f, 4, Color::FromHex(0x3f8f2f)), m::Place(Vec3(0, 0.17f, 0))},
                      {m::Sphere(0.12f, 5, 3, p.color), m::Place(Vec3(0, 0.38f, 0))},
                      {m::Sphere(0.06f, 4, 3, p.color2), m::Place(Vec3(0, 0.45f, 0.05f))}}); });
    } else if (p.type == "pond") {
        // A flat pool (water or lava) lying on the ground; walkable like the ground around it.
        n->SetLayer(layers::kDefault);
        auto* mr = n->AddComponent<engine::MeshRenderer>();
        // Bypasses `add` so the surface is not passed through Facets and stays flat.
        mr->mesh = cache.Get([&] { return m::Cylinder(1.6f, 0.04f, 10, p.color); });
        // The disc is 0.04 thick, so raising its centre by 0.03 puts it at 0.01 to 0.05, clear of
        // the ground plane and free of flicker.
        n->SetLocalPosition(p.pos + Vec3(0, 0.03f, 0));
        // Replaces the uniform scale set earlier. Height stays at 1, so a big pond gets wider but
        // not thicker: scale 2 with size x 1.5 gives a radius of 4.8 along x.
        n->SetLocalScale(Vec3(p.scale * p.size.x, 1.f, p.scale * p.size.z));
    }
}

// Runs once per instantiation. Nodes are new each time, while meshes come through the cache in
// MapDef, which is why `d` is not const.
Node* BuildMap(engine::Scene& s, Node* parent, MapDef& d) {
    // Must come before the first Get. Requests carry no name or key, so each build has to make
    // them in the same order: the ground first, then the props in list order.
    d.meshes.Restart();
    Node* root = s.CreateNode("Map " + d.entry.name, parent);
    auto* mc = root->AddComponent<MapController>();
    mc->world = d.entry.world;
    // Everything sits under a layout node scaled so the map reads right at its placed scale.
    Node* layout = s.CreateNode("Layout", root);
    // Cancels the scale the game applies later. A map placed at 0.5 gets a layout scaled by 2, so
    // its units come out at 1.
    layout->SetLocalScale(Vec3(1.f / d.entry.placedScale));

    // Ground: a faceted plane on a thick slab whose sides show as a cliff edge.
    Node* ground = s.CreateNode("Ground", layout);
    ground->SetTag("Plane");
    ground->SetLayer(layers::kGround);
    ground->SetLocalPosition(Vec3(d.groundCenter.x, 0.f, d.groundCenter.y));
    const float slab = 2.f;
    auto* gmr = ground->AddComponent<engine::MeshRenderer>();
    gmr->mesh = d.meshes.Get([&] {
        // One division per 1.5 units, with at least 2 a side: 18 x 28 gives 12 by 18. The 400
        // limit on the size caps this at 266 by 266.
        int cx = std::max(2, int(d.groundSize.x / 1.5f)), cz = std::max(2, int(d.groundSize.y / 1.5f));
        auto top = m::Plane(d.groundSize, cx, cz, d.ground);
        // Checker the facets between the two ground colours for a soft, painted texture.
        {
            auto& v = top->vertices;
            auto& idx = top->indices;
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                Vec3 c = (v[idx[t]].position + v[idx[t + 1]].position + v[idx[t + 2]].position) / 3.f;
                // The product of sine and cosine lies in -1..1, so k stays in 0..1. A facet
                // centred at the origin gets 0.5, an even mix of both colours.
                float k = 0.5f + 0.5f * std::sin(c.x * 0.9f + 0.4f * c.z) * std::cos(c.z * 0.7f - 0.3f * c.x);
                Color col = Color::Lerp(d.ground, d.ground2, k);
                for (int j = 0; j < 3; ++j) v[idx[t + j]].color = engine::Vec4(col.r, col.g, col.b, 1.f);
            }
            // The colours were written straight into the vertex array, so the mesh is told about
            // it once they are complete.
            top->MarkChanged();
        }
        std::vector<std::pair<engine::MeshPtr, engine::Mat4>> parts = {
            {wj::Facets(top, 0.05f, 11u), m::Place(Vec3(0.f))},
            {m::Box(Vec3(d.groundSize.x, slab, d.groundSize.y), d.edge), m::Place(Vec3(0, -slab * 0.5f - 0.01f, 0))},
        };
        if (d.hasPath) {
            // A lighter lane from the avatar to the wild side.
            float z0 = d.playerPos[0].z - 1.5f, z1 = d.playerPos[1].z + 1.f;
            auto lane = m::Plane(Vec2(d.pathWidth, z1 - z0), 2, std::max(2, int((z1 - z0) / 2.f)), d.path);
            parts.push_back({wj::Facets(lane, 0.08f, 5u),
                             m::Place(Vec3(-d.groundCenter.x, 0.015f, (z0 + z1) * 0.5f - d.groundCenter.y))});
        }
        return m::Merge(parts);
    });
    auto* gc = ground->AddComponent<engine::BoxCollider>();
    gc->SetSize(Vec3(d.groundSize.x, slab, d.groundSize.y));
    // Top face at exactly 0, the height that flat prop positions and the plane use.
    gc->SetCenter(Vec3(0, -slab * 0.5f, 0));

    if (d.sea) {
        // Below the ground and around it: whatever falls off the map lands in the sea.
        Node* sea = s.CreateNode("SeaVolume", layout);
        sea->SetTag("Sea");
        sea->SetLayer(layers::kSea);
        // The volume is 6 high around y = -4, so it spans -7 to -1. Its top is 1 below the walking
        // surface, so nothing standing on the ground touches it. It reaches 20 units past each
        // side of the ground.
        sea->SetLocalPosition(Vec3(d.groundCenter.x, -4.f, d.groundCenter.y));
        auto* sc = sea->AddComponent<engine::BoxCollider>();
        sc->SetSize(Vec3(d.groundSize.x + 40.f, 6.f, d.groundSize.y + 40.f));
        // A trigger reports contact without stopping what falls in.
        sc->SetTrigger(true);
    }

    Node* props = s.CreateNode("Props", layout);
    // Seeds follow the list position (3, 10, 17 and so on), so a rebuild gives the same shapes.
    // Inserting a prop mid-list changes the seeds of those after it.
    for (size_t i = 0; i < d.props.size(); ++i) BuildProp(props, d.props[i], uint32_t(i * 7 + 3), d.meshes);

    // Makes a group node with one child per point, named by group and index such as CamPos0. The
    // returned order is the file's order, so index i in the controller is entry i in the JSON.
    auto points = [&](const char* name, const std::vector<Vec3>& pts, float yaw) {
        std::vector<Node*> out;
        Node* group = s.CreateNode(name, layout);
        for (size_t i = 0; i < pts.size(); ++i) {
            Node* p = s.CreateNode(std::string(name) + std::to_string(i), group);
            p->SetLocalPosition(pts[i]);
            p->SetLocalEulerAngles(Vec3(0.f, yaw, 0.f));
            out.push_back(p);
        }
        return out;
    };
    // The avatar looks down +z; the wild side and the boss face back towards it.
    mc->playerPos = points("PlayerPos", d.playerPos, 0.f);
    if (mc->playerPos.size() > 1) mc->playerPos[1]->SetLocalEulerAngles(Vec3(0.f, 180.f, 0.f));
    mc->camPos = points("CamPos", d.camPos, 0.f);
    mc->enemiesPos = points("EnemiesPos", d.enemiesPos, 180.f);
    mc->playerMonsterPos = points("PlayerMonsterPos", d.playerMonsterPos, 0.f);
    // A list of one goes through the same helper, so the result has exactly one node and index 0
    // is valid.
    mc->monsterBuffPos = points("MonsterBuffPos", {d.monsterBuffPos}, 0.f)[0];
    return root;
}

}  // namespace

// All reading and checking happens here; a bad file throws now and not when the map is first
// placed.
MapEntry LoadMap(const std::filesystem::path& file) {
    // Held by shared pointer so that the template's function can own it after LoadMap returns.
    auto def = std::make_shared<MapDef>(ParseMap(file));
    // The template goes into this copy and not into def->entry. Storing it there would make the
    // definition and its template keep each other alive.
    MapEntry e = def->entry;
    e.tpl = engine::MakeTemplate("map/" + file.stem().string(),
                                 [def](engine::Scene& s, Node* parent) { return BuildMap(s, parent, *def); });
    return e;
}

// Checks every listed name and the folder's contents before the first map is parsed.
MapSet LoadMaps(const std::filesystem::path& dir) {
    const std::filesystem::path listFile = dir / "maps.txt";
    const std::string list = content::ReadContentFile(listFile, 64 * 1024);
    std::vector<std::filesystem::path> files;
    std::set<std::string> named;
    size_t start = 0, line = 0;
    // Splits on newlines; a last line without one still counts. A carriage return is not stripped,
    // so a name that ends in one fails the .json test below.
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        start = end + 1;
        ++line;
        // Skipped after the count has gone up, so line numbers in errors match the text file with
        // its blank lines.
        if (name.empty()) continue;
        const std::string where = "line " + std::to_string(line);
        // A plain file name of this folder, never a path elsewhere.
        bool plain = name.size() > 5 && name.ends_with(".json") && name[0] != '.' &&
                     std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; });
        if (!plain) throw ContentError(listFile.string(), where, "must name a map file of this folder, such as meadow.json");
        if (!named.insert(name).second) throw ContentError(listFile.string(), where, "names " + name + " twice");
        // Checked after the insert, so 64 names pass and the 65th throws.
        if (named.size() > 64) throw ContentError(listFile.string(), where, "lists more than 64 maps");
        files.push_back(dir / name);
    }
    std::error_code ec;
    // If the folder cannot be opened, the error code is set and the loop has nothing to visit; the
    // test after it then reports the failure. Other extensions, such as maps.txt itself, are
    // passed over.
    for (auto& f : std::filesystem::directory_iterator(dir, ec))
        if (f.path().extension() == ".json" && !named.count(f.path().filename().string()))
            throw ContentError(f.path().string(), "(file)", "is not listed in " + listFile.string());
    if (ec) throw ContentError(dir.string(), "(folder)", "cannot be read");
    // Makes the order of the set independent of the order of lines in maps.txt.
    std::sort(files.begin(), files.end());
    MapSet set;
    for (auto& f : files) {
        MapEntry e = LoadMap(f);
        if (e.kind == "normal") set.normal.push_back(e.tpl);
        else if (e.kind == "boss") set.boss.push_back(e.tpl);
        else if (e.kind == "arena") set.arena.push_back(e.tpl);
        else if (e.kind == "evolve") set.evolve = e.tpl;
        else if (e.kind == "exchange") set.exchange = e.tpl;
        // Moved last, because the branches above still read the kind and template from it.
        set.all.push_back(std::move(e));
    }
    // Boss and arena maps may be absent; these three kinds may not.
    if (set.normal.empty()) throw ContentError(dir.string(), "kind", "no normal map");
    if (!set.evolve) throw ContentError(dir.string(), "kind", "no evolve map");
    if (!set.exchange) throw ContentError(dir.string(), "kind", "no exchange map");
    return set;
}

}  // namespace scene
