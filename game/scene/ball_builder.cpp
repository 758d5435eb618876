/*
 * Turns the ball file into templates: four kinds of ball, the release burst, the holder of the
 * small monster and the catch beam. LoadBalls reads and checks the numbers up front and stores
 * them by value inside the template functions, which build nodes later, when a template is
 * instantiated. The order inside LoadBalls matters, because the ball templates capture a copy of
 * the content gathered so far and need the burst, holder and material in it. Each ball template
 * also keeps its own mesh cache, so balls of one kind can share geometry.
 */
#include "game/scene/ball_builder.h"

#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "game/player/boss_ball.h"
#include "game/player/catch_beam.h"
#include "game/player/player_ball_auto.h"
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

// One ball's entry from the file. It is copied into that ball's template, so it must not point at
// anything owned by the loader.
struct BallLook {
    std::string name, behaviour;
    Color shell, base, band, gem;
    bool crest = false;
};

// A faceted orb: a translucent shell over a cradle, so the monster inside shows.
Node* BuildBall(engine::Scene& s, Node* parent, const BallLook& look, float radius, float shellAlpha,
                const BallContent& refs, wj::MeshCache& meshes) {
    // The cache outlives this call and serves the later balls of the same template, hence the
    // restart before the first Get. Meshes taken through it should depend only on values fixed for
    // the template, such as `look` and `radius`.
    meshes.Restart();
    Node* root = s.CreateNode(look.name, parent);
    root->SetLayer(layers::kBall);
    auto* rb = root->AddComponent<engine::Rigidbody>();
    // The ball begins kinematic and without gravity, so it stays where it is put until other code
    // releases it.
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    auto* col = root->AddComponent<engine::SphereCollider>();
    col->SetRadius(radius);
    col->SetMaterial(refs.ballPhysicMat);

    Node* model = s.CreateNode("Model", root);
    // Only 7 by 5 segments, which gives the shell its facets.
    auto* shell = wj::AddMesh(model, "Shell", meshes.Get([&] { return m::Sphere(radius, 7, 5, look.shell); }));
    // The shell's colour is already in the mesh, so the renderer's colour stays white and carries
    // just the transparency.
    shell->color = Color(1.f, 1.f, 1.f, shellAlpha);
    wj::AddMesh(model, "Frame", meshes.Get([&] {
        // Cradle below, a tilted orbit ring and three fins around it, a point on top.
        std::vector<std::pair<engine::MeshPtr, engine::Mat4>> parts = {
            {m::Cylinder(radius * 0.78f, radius * 0.34f, 7, look.base), m::Place(Vec3(0, -radius * 0.72f, 0))},
            {m::Cone(radius * 0.78f, radius * 0.3f, 7, look.base), m::Place(Vec3(0, -radius * 1.02f, 0), Vec3(180, 0, 0))},
            {m::Torus(radius * 1.08f, radius * 0.07f, 18, 5, look.band), m::Place(Vec3(0.f), Vec3(18, 0, 12))},
            {m::Cone(radius * 0.16f, radius * 0.5f, 5, look.gem), m::Place(Vec3(0, radius * 1.12f, 0))},
        };
        // Three fins at 30, 150 and 270 degrees, each turned by its own angle to face outward. The
        // first sits at x = 0.41 and z = 0.71 times the radius, as sin 30 and cos 30 are scaled by
        // 0.82.
        for (int i = 0; i < 3; ++i) {
            float a = glm::radians(120.f * float(i) + 30.f);
            parts.push_back({m::Box(Vec3(radius * 0.08f, radius * 0.42f, radius * 0.34f), look.band),
                             m::Place(Vec3(std::sin(a), 0.f, std::cos(a)) * (radius * 0.82f) + Vec3(0, -radius * 0.55f, 0),
                                      Vec3(0, glm::degrees(a), 0))});
        }
        if (look.crest) {
            // Final forms and evolved monsters: a crown of points around the top.
            for (int i = 0; i < 5; ++i) {
                // Five points 72 degrees apart, each leaning 30 degrees outward. At angle 0 the
                // point stands towards +Z and the lean is all about X; at 90 degrees it would be
                // all about Z, with the sign flipped to tip towards +X.
                float a = glm::radians(72.f * float(i));
                Vec3 p(std::sin(a) * radius * 0.5f, radius * 0.84f, std::cos(a) * radius * 0.5f);
                parts.push_back({m::Cone(radius * 0.1f, radius * 0.36f, 4, look.band),
                                 m::Place(p, Vec3(std::cos(a) * 30.f, 0.f, -std::sin(a) * 30.f))});
            }
        }
        // Merging makes the whole frame a single mesh under one renderer, apart from the
        // translucent shell.
        return m::Merge(parts);
    }));

    // LoadBalls lets through just "boss" and "auto", so the else branch means "auto". The two
    // behaviours take the same references; a new shared field has to be set in both branches.
    if (look.behaviour == "boss") {
        auto* b = root->AddComponent<BossBall>();
        b->rb = rb;
        b->freeMonsterFX = refs.freeMonsterFX;
        b->monsterInBoxPrefabs = refs.monsterInBox;
    } else {
        auto* b = root->AddComponent<PlayerBallAuto>();
        b->rb = rb;
        b->freeMonsterFX = refs.freeMonsterFX;
        b->monsterInBoxPrefabs = refs.monsterInBox;
    }
    return root;
}

// Values for the release burst. The two-element arrays hold minimum then maximum, and `a` and `b`
// are the two colours that the main burst and its ring use in opposite order.
struct Burst {
    Color a, b;
    int count;
    float speed[2], life[2], size[2];
};

// The main burst goes from colour `a` to `b` and the ring from `b` to `a`, both ending at alpha 0
// so that the sparks fade out instead of vanishing at once.
Node* BuildBurst(engine::Scene& s, Node* parent, const Burst& d) {
    Node* root = s.CreateNode("FreeMonsterFX", parent);
    root->SetLayer(layers::kEffect);
    auto* ps = root->AddComponent<engine::ParticleSystem>();
    ps->duration = 0.3f;
    ps->looping = false;
    ps->burstCount = d.count;
    ps->speedMin = d.speed[0], ps->speedMax = d.speed[1];
    ps->lifetimeMin = d.life[0], ps->lifetimeMax = d.life[1];
    ps->sizeMin = d.size[0], ps->sizeMax = d.size[1];
    ps->startColor = d.a;
    ps->endColor = Color(d.b.r, d.b.g, d.b.b, 0.f);
    ps->gravity = 2.f;
    ps->drag = 1.5f;
    ps->additive = true;
    // A ring of sparks under the main burst.
    Node* ring = s.CreateNode("Ring", root);
    auto* rp = ring->AddComponent<engine::ParticleSystem>();
    rp->duration = 0.2f;
    rp->looping = false;
    // Integer halving: a count of 41 gives the ring 20 sparks, and a count of 1 gives none.
    rp->burstCount = d.count / 2;
    rp->shape = engine::ParticleSystem::Shape::Hemisphere;
    // The ring is slower than the main burst: a speed range of 2 to 5 becomes 1 to 3 here.
    rp->speedMin = d.speed[0] * 0.5f, rp->speedMax = d.speed[1] * 0.6f;
    rp->lifetimeMin = d.life[0], rp->lifetimeMax = d.life[1] * 0.8f;
    rp->sizeMin = d.size[0] * 0.6f, rp->sizeMax = d.size[1] * 0.8f;
    rp->startColor = d.b;
    rp->endColor = Color(d.a.r, d.a.g, d.a.b, 0.f);
    rp->additive = true;
    return root;
}

// LoadBalls fills this by position in a braced list, so moving or inserting a field means changing
// that list too.
struct BeamLook {
    float maxLength, hitOffset, width[2], mainLen, noiseLen;
    Color start, end, hit;
};

// Builds the line, the glow at the start and the hit effect at the far end, and hands each to the
// CatchBeam component through its fields. CatchBeam drives them from there; nothing here starts
// the particles.
Node* BuildBeam(engine::Scene& s, Node* parent, const BeamLook& d) {
    Node* root = s.CreateNode("CatchBeam", parent);
    root->SetLayer(layers::kEffect);
    auto* beam = root->AddComponent<CatchBeam>();
    beam->MaxLength = d.maxLength;
    beam->HitOffset = d.hitOffset;
    beam->MainTextureLength = d.mainLen;
    beam->NoiseTextureLength = d.noiseLen;
    // The two texture lengths are stored twice over: 1 and 2 give (1, 2, 1, 2).
    beam->Length = engine::Vec4(d.mainLen, d.noiseLen, d.mainLen, d.noiseLen);

    Node* line = s.CreateNode("Line", root);
    auto* lr = line->AddComponent<engine::LineRenderer>();
    lr->style = engine::LineRenderer::Style::Glow;
    lr->startWidth = d.width[0];
    lr->endWidth = d.width[1];
    lr->startColor = d.start;
    lr->endColor = d.end;
    lr->tiling = d.mainLen;
    lr->scrollSpeed = 6.f;
    // A full-length line along local +Z, so the renderer has two valid points before the beam
    // first updates.
    lr->SetPositions({Vec3(0.f), Vec3(0.f, 0.f, d.maxLength)});
    lr->SetEnabled(false);  // shown on the first update
    beam->Laser = lr;

    Node* glow = s.CreateNode("LaserObject", root);
    auto* gm = wj::AddMesh(glow, "Glow", m::Sphere(0.06f, 8, 6, d.hit));
    gm->unlit = true;
    auto* sparks = glow->AddComponent<engine::ParticleSystem>();
    sparks->looping = true;
    // With no burst and no play on awake, sparks appear only after something starts the system,
    // and then at the steady rate below.
    sparks->playOnAwake = false;
    sparks->burstCount = 0;
    sparks->rateOverTime = 30.f;
    sparks->speedMin = 0.2f, sparks->speedMax = 0.6f;
    sparks->sizeMin = 0.04f, sparks->sizeMax = 0.09f;
    sparks->lifetimeMin = 0.2f, sparks->lifetimeMax = 0.4f;
    sparks->startColor = d.start;
    sparks->additive = true;
    glow->SetActive(false);
    beam->LaserObject = glow;
    beam->Effects.push_back(sparks);

    Node* hit = s.CreateNode("HitEffect", root);
    // Waits at the end of the unobstructed beam, matching the line's second point.
    hit->SetLocalPosition(Vec3(0.f, 0.f, d.maxLength));
    auto* hp = hit->AddComponent<engine::ParticleSystem>();
    hp->looping = true;
    hp->playOnAwake = false;
    hp->burstCount = 0;
    hp->rateOverTime = 45.f;
    hp->shape = engine::ParticleSystem::Shape::Hemisphere;
    hp->speedMin = 0.5f, hp->speedMax = 1.5f;
    hp->sizeMin = 0.08f, hp->sizeMax = 0.2f;
    hp->lifetimeMin = 0.2f, hp->lifetimeMax = 0.45f;
    hp->startColor = d.hit;
    hp->additive = true;
    beam->HitEffect = hit;
    beam->Hit.push_back(hp);
    return root;
}

// Reads a [min, max] pair into `out`. Equal ends are accepted, as in [2, 2], while [3, 1] throws.
// The negated form also turns down a NaN, since comparisons with it are false.
void Range2(const nlohmann::json& j, const char* field, const Where& at, float out[2]) {
    engine::Vec2 v = wj::RequireVec2(j, field, at);
    if (!(v.x >= 0.f && v.x <= v.y && v.y <= 1000.f)) throw ContentError(at.file, (at / field).path, "must be [min, max] in 0..1000");
    out[0] = v.x, out[1] = v.y;
}

}  // namespace

// Reads the whole file before returning, so a bad field throws here and not when a ball is first
// thrown. The templates it returns own copies of their settings and do not need the JSON any more.
BallContent LoadBalls(const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    Where at{file.string(), ""};
    BallContent out;
    float radius = content::RequireIn(j, "radius", at, 0.01f, 5.f);
    float shellAlpha = content::RequireIn(j, "shellAlpha", at, 0.f, 1.f);
    const auto& pm = content::RequireNode(j, "physicMaterial", at);
    out.ballPhysicMat.friction = content::RequireIn(pm, "friction", at / "physicMaterial", 0.f, 10.f);
    out.ballPhysicMat.bounciness = content::RequireIn(pm, "bounciness", at / "physicMaterial", 0.f, 1.f);

    const auto& jb = content::RequireNode(j, "burst", at);
    Where bw = at / "burst";
    const auto& bc = content::RequireNode(jb, "colors", bw);
    // The array check comes before the indexing below, which relies on exactly two entries.
    if (!bc.is_array() || bc.size() != 2) throw ContentError(bw.file, bw.path + ".colors", "needs two colours");
    Burst burst{wj::ColorOf(bc[0], (bw / "colors")[0]), wj::ColorOf(bc[1], (bw / "colors")[1]),
                content::RequireIn(jb, "count", bw, 0, 500), {}, {}, {}};
    Range2(jb, "speed", bw, burst.speed);
    Range2(jb, "life", bw, burst.life);
    Range2(jb, "size", bw, burst.size);
    // Captured by value because the local `burst` is gone by the time the template runs.
    out.freeMonsterFX = engine::MakeTemplate("fx/free-monster", [burst](engine::Scene& s, Node* p) { return BuildBurst(s, p, burst); });

    out.monsterInBox = engine::MakeTemplate("ball/monster-in-box", [](engine::Scene& s, Node* p) {
        Node* n = s.CreateNode("MonsterInBox", p);
        n->AddComponent<engine::MeshRenderer>();  // takes the species' mesh when filled
        return n;
    });

    const auto& list = content::RequireNode(j, "balls", at);
    // Users pick a ball by its position in `monsterBall`, so the count is fixed and the order in
    // the file carries meaning.
    if (!list.is_array() || list.size() != 4) throw ContentError(at.file, "balls", "needs exactly four balls");
    // Taken after the material, burst and holder are set, since each ball template keeps this
    // copy. In it `monsterBall` is still empty and `catchBeam` is null, so BuildBall must not use
    // those two.
    BallContent refs = out;
    for (size_t i = 0; i < list.size(); ++i) {
        Where w = (at / "balls")[i];
        BallLook look;
        look.name = content::Require<std::string>(list[i], "name", w);
        look.behaviour = content::Require<std::string>(list[i], "behaviour", w);
        if (look.behaviour != "boss" && look.behaviour != "auto")
            throw ContentError(w.file, w.path + ".behaviour", "must be boss or auto");
        look.shell = wj::RequireColor(list[i], "shell", w);
        look.base = wj::RequireColor(list[i], "base", w);
        look.band = wj::RequireColor(list[i], "band", w);
        look.gem = wj::RequireColor(list[i], "gem", w);
        look.crest = content::Require<bool>(list[i], "crest", w);
        // The cache is made once for each ball kind and held by shared pointer, so copies of the
        // function still use the same one.
        out.monsterBall.push_back(engine::MakeTemplate("ball/" + look.name, [look, radius, shellAlpha, refs, meshes = std::make_shared<wj::MeshCache>()](engine::Scene& s, Node* p) {
            return BuildBall(s, p, look, radius, shellAlpha, refs, *meshes);
        }));
    }

    const auto& jm = content::RequireNode(j, "beam", at);
    Where mw = at / "beam";
    // The empty width and the two zeros hold places in the list; they are filled from checked
    // values below, before the beam template copies the struct.
    BeamLook beam{content::RequireIn(jm, "maxLength", mw, 0.1f, 1000.f), content::RequireIn(jm, "hitOffset", mw, -10.f, 10.f), {}, 0.f, 0.f,
                  wj::RequireColor(jm, "start", mw), wj::RequireColor(jm, "end", mw), wj::RequireColor(jm, "hitColor", mw)};
    engine::Vec2 wdt = wj::RequireVec2(jm, "width", mw);
    if (!(wdt.x >= 0.f && wdt.y >= 0.f && wdt.x <= 10.f && wdt.y <= 10.f))
        throw ContentError(mw.file, mw.path + ".width", "must be two numbers in 0..10");
    beam.width[0] = wdt.x, beam.width[1] = wdt.y;
    beam.mainLen = content::RequireIn(jm, "mainTextureLength", mw, 0.01f, 1000.f);
    beam.noiseLen = content::RequireIn(jm, "noiseTextureLength", mw, 0.01f, 1000.f);
    out.catchBeam = engine::MakeTemplate("fx/catch-beam", [beam](engine::Scene& s, Node* p) { return BuildBeam(s, p, beam); });
    return out;
}

}  // namespace scene
