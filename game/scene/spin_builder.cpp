/*
 * Builds the node trees of a ball machine and its balls from generated meshes and simple
 * colliders, and packs them as templates. The machine is a stand, a bowl with an unseen cage of
 * boxes, and an outlet; the cage, not the round glass mesh, is what holds balls in. Each ball is a
 * rigid body whose look sits on a child node. The balls differ only in colour, so one builder
 * serves them all.
 */
#include "game/scene/spin_builder.h"

#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "game/foundation/layers.h"

namespace scene {

namespace {

namespace m = engine::meshes;
using engine::Color;
using engine::Node;
using engine::Vec3;

constexpr float kBowlRadius = 1.1f;
constexpr float kBowlHeight = 2.05f;  // the bowl's centre above the stand's foot
// Sets the collider and the model together, so a change keeps the two in step.
constexpr float kBallRadius = 0.18f;

// The node is created in the parent's scene, and the renderer is returned so that a caller can
// adjust it, as the bowl does with its colour.
engine::MeshRenderer* Mesh(Node* parent, const char* name, engine::MeshPtr mesh, Vec3 at = Vec3(0.f)) {
    Node* n = parent->scene()->CreateNode(name, parent);
    n->SetLocalPosition(at);
    auto* mr = n->AddComponent<engine::MeshRenderer>();
    mr->mesh = std::move(mesh);
    return mr;
}

// A static box of the cage, placed and turned in the bowl holder's space.
void Wall(Node* holder, Vec3 at, Vec3 size, float yaw) {
    Node* n = holder->scene()->CreateNode("Cage", holder);
    n->SetLocalPosition(at);
    n->SetLocalEulerAngles(Vec3(0.f, yaw, 0.f));
    n->AddComponent<engine::BoxCollider>()->SetSize(size);
}

Node* BuildMachine(engine::Scene& s, Node* parent) {
    Node* root = s.CreateNode("SpinBase", parent);
    const Color red = Color::FromHex(0xE8454A), cream = Color::FromHex(0xFFF3DC), gold = Color::FromHex(0xF4B93A);

    Node* stand = s.CreateNode("Stand", root);
    Mesh(stand, "Foot", m::Merge({{m::Cylinder(1.05f, 0.25f, 16, red), m::Place(Vec3(0, 0.12f, 0))},
                                  {m::Cylinder(0.72f, 0.75f, 16, cream), m::Place(Vec3(0, 0.6f, 0))},
                                  {m::Torus(0.76f, 0.07f, 20, 6, gold), m::Place(Vec3(0, 0.98f, 0))}}));
    stand->AddComponent<engine::BoxCollider>()->SetSize(Vec3(1.4f, 1.f, 1.4f));

    Node* holder = s.CreateNode("BowlHolder", root);
    // The holder's origin is the bowl's centre, so the cap, rings and cage are placed relative to
    // it. The glass reaches down to 2.05 - 1.1 = 0.95, just into the stand's gold ring at 0.98.
    holder->SetLocalPosition(Vec3(0.f, kBowlHeight, 0.f));
    auto* bowl = Mesh(holder, "Bowl", m::Sphere(kBowlRadius, 20, 14, Color::FromHex(0x9AD8FF)));
    // The alpha of 0.35 applies to the whole renderer, which is why the opaque cap and rings are a
    // separate mesh.
    bowl->color = Color(1.f, 1.f, 1.f, 0.35f);
    // At 0.7 of the radius above or below the centre, a sphere's cross-section is sqrt(1 - 0.49) =
    // 0.714 of the radius, so rings of 0.72 hug the glass there.
    Mesh(holder, "Cap", m::Merge({{m::Cylinder(0.32f, 0.22f, 12, red), m::Place(Vec3(0, kBowlRadius - 0.02f, 0))},
                                  {m::Sphere(0.16f, 10, 6, gold), m::Place(Vec3(0, kBowlRadius + 0.2f, 0))},
                                  {m::Torus(kBowlRadius * 0.72f, 0.06f, 24, 5, gold), m::Place(Vec3(0, -kBowlRadius * 0.7f, 0))},
                                  {m::Torus(kBowlRadius * 1.01f, 0.035f, 28, 4, Color(1, 1, 1, 1)), engine::Mat4(1.f)},
                                  {m::Torus(kBowlRadius * 0.72f, 0.035f, 24, 4, Color(1, 1, 1, 1)), m::Place(Vec3(0, kBowlRadius * 0.7f, 0))}}));
    // The cage: a floor, a lid and twelve walls just inside the glass.
    const float r = kBowlRadius * 0.92f;
    Wall(holder, Vec3(0.f, -r, 0.f), Vec3(2.f * r, 0.2f, 2.f * r), 0.f);
    Wall(holder, Vec3(0.f, r, 0.f), Vec3(2.f * r, 0.2f, 2.f * r), 0.f);
    // Twelve walls stand 30 degrees apart, each turned by its own angle to face the centre. For
    // neighbours to meet, a wall must be 2r * tan(15 degrees) wide, about 2r * 0.268; the factor
    // 0.27 just covers that. Fewer walls would need both the angle and the factor raised, or balls
    // could slip through the gaps.
    for (int i = 0; i < 12; ++i) {
        float a = 30.f * float(i);
        float rad = glm::radians(a);
        Wall(holder, Vec3(std::sin(rad) * r, 0.f, std::cos(rad) * r), Vec3(2.f * r * 0.27f, 2.f * r, 0.2f), a);
    }

    Node* outlet = s.CreateNode("Outlet", root);
    // The chute is 0.5 deep around z = 0.95, so its back edge at 0.70 just enters the stand's
    // column of radius 0.72 and no gap shows.
    outlet->SetLocalPosition(Vec3(0.f, 0.62f, 0.95f));
    Mesh(outlet, "Chute", m::Merge({{m::Box(Vec3(0.6f, 0.1f, 0.5f), gold), m::Place(Vec3(0, -0.24f, 0))},
                                    {m::Torus(0.27f, 0.05f, 16, 5, red), m::Place(Vec3(0, 0, -0.15f), Vec3(90, 0, 0))}}));
    return root;
}

Node* BuildBall(engine::Scene& s, Node* parent, Color top) {
    Node* root = s.CreateNode("SpinBall", parent);
    root->SetLayer(layers::kBall);
    auto* rb = root->AddComponent<engine::Rigidbody>();
    rb->SetMass(10.f);
    rb->SetDrag(0.3f);
    root->AddComponent<engine::SphereCollider>()->SetRadius(kBallRadius);
    // The band and the button reach about 1.08 and 1.17 times the ball's radius. They are visual
    // only: the collider stays a plain sphere, so they do not affect rolling.
    Mesh(root, "Model", m::Merge({{m::Sphere(kBallRadius, 10, 7, top), engine::Mat4(1.f)},
                                  {m::Torus(kBallRadius * 0.98f, kBallRadius * 0.1f, 14, 4, Color(1, 1, 1, 1)), engine::Mat4(1.f)},
                                  {m::Sphere(kBallRadius * 0.22f, 6, 4, Color(1, 1, 1, 1)),
                                   m::Place(Vec3(0, 0, kBallRadius * 0.95f))}}));
    return root;
}

}  // namespace

SpinContent MakeSpinContent() {
    SpinContent c;
    c.machine = engine::MakeTemplate("SpinBase", [](engine::Scene& s, Node* parent) { return BuildMachine(s, parent); });
    const uint32_t looks[] = {0xFF5A5F, 0x4AA8FF, 0x5AD06A, 0xFFC83A};
    for (size_t i = 0; i < std::size(looks); ++i) {
        Color top = Color::FromHex(looks[i]);
        // The colour is captured by value, since `top` ends with each pass of the loop. Templates
        // are named SpinBall0 to SpinBall3 in the order of `looks`, while the root node inside is
        // called SpinBall in each.
        c.balls.push_back(engine::MakeTemplate("SpinBall" + std::to_string(i),
                                               [top](engine::Scene& s, Node* parent) { return BuildBall(s, parent, top); }));
    }
    return c;
}

}  // namespace scene
