// Mesh builders, cameras and particle timing: the parts of rendering game logic relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/node.h"
#include "engine/render/components.h"
#include "engine/platform/screen.h"
#include "tests/support/harness.h"

using namespace engine;

namespace {

// Holds a function and not a finished mesh, so building happens inside the loop. The extents are
// half sizes: a box of 2 by 1 by 4 has extents 1, 0.5 and 2.
struct BuilderCase {
    const char* name;
    std::function<MeshPtr()> build;
    Vec3 extents;
};

TEST(RenderMeshes, BuildersAreClosedOutwardFacingAndBounded) {
    // For the torus the ring radius and tube radius add up sideways, 2 + 0.5 = 2.5, while its
    // height comes from the tube alone. The capsule's 3 is its whole height with the caps, hence
    // 1.5.
    const BuilderCase cases[] = {
        {"box", [] { return meshes::Box(Vec3(2.f, 1.f, 4.f)); }, {1.f, 0.5f, 2.f}},
        {"sphere", [] { return meshes::Sphere(1.5f, 16, 8); }, {1.5f, 1.5f, 1.5f}},
        {"capsule", [] { return meshes::Capsule(0.5f, 3.f); }, {0.5f, 1.5f, 0.5f}},
        {"cylinder", [] { return meshes::Cylinder(1.f, 2.f, 24); }, {1.f, 1.f, 1.f}},
        {"cone", [] { return meshes::Cone(1.f, 2.f, 24); }, {1.f, 1.f, 1.f}},
        {"torus", [] { return meshes::Torus(2.f, 0.5f, 24, 12); }, {2.5f, 0.5f, 2.5f}},
    };
    for (auto& c : cases) {
        MeshPtr m = c.build();
        ASSERT_GT(m->triangleCount(), 0) << c.name;
        // The tolerance leaves room for round shapes made of flat pieces, whose corners need not
        // reach the exact radius on each axis.
        EXPECT_NEAR(glm::length(m->bounds().extents - c.extents), 0.f, 0.02f) << c.name;
        EXPECT_NEAR(glm::length(m->bounds().center), 0.f, 1e-4f) << c.name;
        // Outward: each face normal agrees with its winding and, for convex shapes, points away
        // from the centre; the torus points away from its tube's ring.
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            const Vertex& a = m->vertices[m->indices[i]];
            const Vertex& b = m->vertices[m->indices[i + 1]];
            const Vertex& d = m->vertices[m->indices[i + 2]];
            // The order of the corners gives the direction of the face. A triangle without area
            // has no such direction: normalising yields NaN, and the comparison below then fails.
            Vec3 n = glm::normalize(glm::cross(b.position - a.position, d.position - a.position));
            // A dot product of 0.99 allows about 8 degrees between the stored normal and the face,
            // so normals smoothed across coarse facets would not pass.
            ASSERT_GT(glm::dot(n, a.normal), 0.99f) << c.name;
            Vec3 mid = (a.position + b.position + d.position) / 3.f;
            // Subtracts the nearest point on the ring of radius 2. A face at (1.5, 0, 0) becomes
            // (-0.5, 0, 0), so on the inner side outward means towards the axis. The name is made
            // a string because comparing char pointers would compare addresses.
            Vec3 from = std::string(c.name) == "torus" ? mid - glm::normalize(Vec3(mid.x, 0.f, mid.z)) * 2.f : mid;
            ASSERT_GT(glm::dot(n, from), -1e-3f) << c.name << " face " << i / 3;
        }
    }
}

TEST(RenderMeshes, MergeTintAndMirroredPartsKeepTheirFaces) {
    MeshPtr box = meshes::Box(Vec3(1.f), Color(1.f, 1.f, 1.f));
    // The second part is mirrored by a scale of -1 on x. Mirroring reverses the corner order, so
    // the merge must turn those triangles round again or they would face inwards.
    MeshPtr merged = meshes::Merge({{box, meshes::Place(Vec3(-2.f, 0.f, 0.f))},
                                    {box, meshes::Place(Vec3(2.f, 0.f, 0.f), Vec3(0.f), Vec3(-1.f, 1.f, 1.f))}});
    EXPECT_EQ(merged->triangleCount(), 2 * box->triangleCount());
    // Unit boxes centred at -2 and 2 reach half a unit further, to 2.5 on either side.
    EXPECT_NEAR(merged->bounds().extents.x, 2.5f, 1e-4f);
    for (size_t i = 0; i < merged->indices.size(); i += 3) {
        const Vertex& a = merged->vertices[merged->indices[i]];
        const Vertex& b = merged->vertices[merged->indices[i + 1]];
        const Vertex& d = merged->vertices[merged->indices[i + 2]];
        // Only the sign matters here, so the cross product is not normalised.
        EXPECT_GT(glm::dot(glm::cross(b.position - a.position, d.position - a.position), a.normal), 0.f);
    }
    uint64_t before = merged->version();
    meshes::Tint(merged, Color(0.5f, 1.f, 1.f, 1.f));
    EXPECT_FLOAT_EQ(merged->vertices[0].color.r, 0.5f);
    EXPECT_GT(merged->version(), before);  // renderers upload it again
}

TEST(RenderCamera, RaysAndProjectionsAgree) {
    testing_support::TestScene ts;
    // Set before the camera is asked for a viewport ray: that call receives no screen size, so the
    // aspect has to come from here.
    Screen::Of(ts.scene()).width = 450;
    Screen::Of(ts.scene()).height = 800;
    Node* n = ts->CreateNode("Cam");
    n->SetPosition(Vec3(1.f, 2.f, -5.f));
    n->LookAt(Vec3(1.f, 0.f, 5.f));
    auto* cam = n->AddComponent<Camera>();
    ViewRay centre = cam->ViewportPointToRay(Vec2(0.5f));
    EXPECT_NEAR(glm::length(centre.direction - n->forward()), 0.f, 1e-4f);
    // The ray starts on the near plane, not at the camera itself.
    EXPECT_NEAR(glm::length(centre.origin - n->position()), cam->nearClip, 0.05f);

    Vec2 screen(450.f, 800.f);
    Vec3 world(2.f, 1.f, 3.f);
    Vec3 sp = cam->WorldToScreenPoint(world, screen);
    EXPECT_GT(sp.x, 225.f);  // right of the camera appears right of centre
    ViewRay r = cam->ScreenPointToRay(Vec2(sp), screen);
    // Projects the world point onto the ray, which needs a direction of length 1. A distance near
    // zero means that going to the screen and back leads through the same point.
    Vec3 closest = r.origin + r.direction * glm::dot(world - r.origin, r.direction);
    EXPECT_NEAR(glm::length(closest - world), 0.f, 1e-3f);
    EXPECT_EQ(Camera::Main(ts.scene()), cam);
}

// A screen narrower than the camera's minAspect keeps the width of view; wider screens keep
// the height of view.
TEST(RenderCamera, NarrowScreensKeepTheWidthOfView) {
    testing_support::TestScene ts;
    auto* cam = ts->CreateNode("Cam")->AddComponent<Camera>();
    cam->fieldOfView = 60.f;
    cam->minAspect = 9.f / 16.f;
    // The first diagonal entries of a perspective matrix are the reciprocals of half the width and
    // half the height seen at distance 1, so inverting them gives sizes that can be compared.
    auto halfWidth = [&](float aspect) { return 1.f / cam->ProjectionMatrix(aspect)[0][0]; };
    auto halfHeight = [&](float aspect) { return 1.f / cam->ProjectionMatrix(aspect)[1][1]; };
    const float tan30 = std::tan(glm::radians(30.f));
    // 9/16 equals minAspect and still belongs to the wide side: half the height stays at the
    // tangent of 30 degrees, about 0.577.
    for (float aspect : {9.f / 16.f, 1.f, 16.f / 9.f, 32.f / 9.f}) EXPECT_NEAR(halfHeight(aspect), tan30, 1e-5f) << aspect;
    // At 9/16 half the width is 0.577 * 0.5625, about 0.325. Keeping that at an aspect of 1/3
    // needs half a height of about 0.974, so narrow screens see more above and below.
    for (float aspect : {1.f / 3.f, 0.45f}) {
        EXPECT_NEAR(halfWidth(aspect), halfWidth(9.f / 16.f), 1e-5f) << aspect;
        EXPECT_GT(halfHeight(aspect), tan30) << aspect;
    }
    // No aspect is below zero, so this turns the widening off and even a narrow screen keeps its
    // height of view.
    cam->minAspect = 0.f;
    EXPECT_NEAR(halfHeight(1.f / 3.f), tan30, 1e-5f);
}

TEST(RenderParticles, BurstsLiveForTheirLifetimeAndTheDurationIsReadable) {
    testing_support::TestScene ts;
    Node* fx = ts->CreateNode("Fx");
    Node* child = ts->CreateNode("Burst", fx);
    auto* ps = child->AddComponent<ParticleSystem>();
    ps->duration = 0.5f;
    ps->burstCount = 30;
    ps->lifetimeMin = ps->lifetimeMax = 0.8f;
    ps->Play();
    // 0.5 s of emission plus a life of 0.8 s. The system sits on a child, so the whole subtree is
    // searched; a node without a system gives 0.
    EXPECT_FLOAT_EQ(ParticleSystem::DurationOf(fx), 1.3f);  // emission and the last particle's life
    EXPECT_FLOAT_EQ(ParticleSystem::DurationOf(ts->CreateNode("Empty")), 0.f);
    EXPECT_EQ(ps->particleCount(), 30);
    // Past the duration of 0.5 but short of the lifetime of 0.8: emission is over while all 30
    // particles remain. The next 0.3 s takes them to 0.9 and ends them.
    ts.StepSeconds(0.6f);
    EXPECT_FALSE(ps->isPlaying());  // one cycle, not looping
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_EQ(ps->particleCount(), 30);
    ts.StepSeconds(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());

    ps->looping = true;
    ps->Play();
    // Longer than one cycle and than one particle's life, so particles still present come from a
    // later cycle.
    ts.StepSeconds(1.2f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GT(ps->particleCount(), 0);
    // Passing true also removes the live particles instead of letting them fade.
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(RenderParticles, ALoopingEffectStoppedFadesOutAndSaysWhenItsLastParticleDies) {
    testing_support::TestScene ts;
    Node* trail = ts->CreateNode("Trail");
    auto* a = trail->AddComponent<ParticleSystem>();
    Node* glow = ts->CreateNode("Glow", trail);
    auto* b = glow->AddComponent<ParticleSystem>();
    for (auto* ps : {a, b}) {
        ps->looping = true;
        // Without a burst particles appear steadily, so at the moment of stopping there are some
        // of different ages.
        ps->burstCount = 0;
        ps->rateOverTime = 50.f;
    }
    a->lifetimeMin = a->lifetimeMax = 0.3f;
    b->lifetimeMin = b->lifetimeMax = 0.5f;
    ts.StepSeconds(1.f);
    ASSERT_TRUE(a->isPlaying() && b->isPlaying());
    ASSERT_GT(a->particleCount(), 0);
    EXPECT_FLOAT_EQ(ParticleSystem::DurationOf(trail), 1.5f);  // one cycle of the longer-lived system

    // Stops both systems under the node and returns the time until the last particle is gone. That
    // is decided by the child's newest particles, which have most of their 0.5 s left, more than
    // the parent's whole 0.3 s.
    float left = ParticleSystem::StopEmitting(trail);
    EXPECT_GT(left, 0.3f);
    EXPECT_LE(left, 0.5f);
    EXPECT_FALSE(a->isPlaying() || b->isPlaying());
    int before = a->particleCount() + b->particleCount();
    ts.Step();
    // Less than before + 1 means at most as many as before: particles may die during the step but
    // none may be added.
    EXPECT_LT(a->particleCount() + b->particleCount(), before + 1);  // nothing new
    EXPECT_GT(a->particleCount() + b->particleCount(), 0);           // the live ones fade out
    // One step has already passed since the call, so waiting the full returned time takes both
    // systems beyond their last particle.
    ts.StepSeconds(left);
    EXPECT_FALSE(a->IsAlive() || b->IsAlive());
    EXPECT_FLOAT_EQ(ParticleSystem::StopEmitting(trail), 0.f);
}

}  // namespace
