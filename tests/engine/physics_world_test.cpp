/*
 * Runs the physics world inside small simulated scenes and checks what game code sees of it: node
 * positions, velocities, contact and trigger callbacks, and ray hits. The fixture owns a stepped
 * scene with a world attached, and its helpers build nodes that log their contacts. A test places
 * nodes, steps the scene so the simulation advances and callbacks arrive, then reads the logs and
 * positions. Two tests build their own scenes instead, because the moment the world joins, or the
 * heap layout, is what they vary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::TestScene;

namespace {

// Records contacts by value, so a test can examine them long after the callback's reference has
// gone.
struct ContactLog : Component {
    std::vector<Collision> collisions, triggers;
    std::function<void(const Collision&)> onCollision;
    void OnCollisionEnter(const Collision& c) override {
        // Logged before the handler runs, so the contact is on record even when the handler
        // deactivates this very node.
        collisions.push_back(c);
        if (onCollision) onCollision(c);
    }
    void OnTriggerEnter(const Collision& c) override { triggers.push_back(c); }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Must stay declared above world: members initialise in declaration order, and the world's
    // initialiser already uses the scene.
    TestScene ts{7, 0.02f};
    PhysicsWorld* world = ts->AddSystem<PhysicsWorld>(ts.scene());

    Node* Ground(int layer = 0) {
        Node* g = ts->CreateNode("Ground");
        g->SetTag("Plane");
        g->SetLayer(layer);
        g->AddComponent<PlaneCollider>();
        g->AddComponent<ContactLog>();
        return g;
    }
    // The layer stays at its default here; a test that needs another one sets it on the returned
    // node.
    Node* Ball(Vec3 at, float radius = 0.25f, PhysicsMaterial mat = {}) {
        Node* b = ts->CreateNode("Ball");
        b->SetPosition(at);
        auto* s = b->AddComponent<SphereCollider>();
        s->SetRadius(radius);
        s->SetMaterial(mat);
        b->AddComponent<Rigidbody>();
        b->AddComponent<ContactLog>();
        return b;
    }
    // Adds no Rigidbody, so the box is a static collider until a test adds one. The size is the
    // full edge length: a box 0.2 deep at z = 8 has its near face at 7.9.
    Node* Box(const char* name, Vec3 at, Vec3 size, int layer = 0, bool trigger = false) {
        Node* n = ts->CreateNode(name);
        n->SetPosition(at);
        n->SetLayer(layer);
        auto* c = n->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetTrigger(trigger);
        n->AddComponent<ContactLog>();
        return n;
    }
    // Dereferences without a check, so the node must carry a ContactLog. The three helpers above
    // add one; nodes built by hand in a test do not have it.
    static ContactLog& Log(Node* n) { return *n->GetComponent<ContactLog>(); }
};

TEST_F(PhysicsTest, ThrownBallFliesFallsAndTouchesTheGroundOnce) {
    Node* ground = Ground();
    Node* ball = Ball({0, 1, 0});
    ts.Step();
    // With a mass of 1 this is a launch at 4 up and 3 forward: the ball climbs 16 / (2 * 9.81),
    // about 0.8, to an apex near 1.8, and flies for almost a second. Both limits of 1.5 below
    // leave room for that.
    ball->GetComponent<Rigidbody>()->AddForce({0, 4, 3}, ForceMode::Impulse);

    float apex = 0.f;
    // The time limit turns a ball that never lands into a failed assertion below instead of an
    // endless loop.
    while (Log(ball).collisions.empty() && ts->time.time < 5.0) {
        ts.Step();
        apex = std::max(apex, ball->position().y);
    }
    ASSERT_EQ(Log(ball).collisions.size(), 1u);
    EXPECT_GT(apex, 1.5f);                    // rose under the impulse
    EXPECT_GT(ball->position().z, 1.5f);      // and flew forward
    EXPECT_NEAR(ball->position().y, 0.25f, 0.1f);

    const Collision& onBall = Log(ball).collisions[0];
    EXPECT_EQ(onBall.other, ground);
    EXPECT_NEAR(onBall.normal.y, 1.f, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(onBall.point.y, 0.f, 0.05f);
    ASSERT_EQ(Log(ground).collisions.size(), 1u);
    EXPECT_EQ(Log(ground).collisions[0].other, ball);
    EXPECT_NEAR(Log(ground).collisions[0].normal.y, -1.f, 1e-3f);

    ts.StepSeconds(2.f);  // rolling and resting on the ground is still the same contact
    EXPECT_EQ(Log(ball).collisions.size(), 1u);
    EXPECT_EQ(Log(ground).collisions.size(), 1u);
    EXPECT_TRUE(Log(ball).triggers.empty());
}

TEST_F(PhysicsTest, TriggerVolumeReportsEntryWithoutStoppingTheBody) {
    Node* ground = Ground();
    // Centred at 1.5 and 1 high, the volume spans y = 1 to 2, squarely in the path of a ball
    // dropped from 4.
    Node* sea = Box("Sea", {0, 1.5f, 0}, {4, 1, 4}, 0, true);
    sea->SetTag("Sea");
    Node* ball = Ball({0, 4, 0});

    // The fall to the ground takes roughly 0.9 s, which leaves about a second to settle before the
    // height is checked.
    ts.StepSeconds(2.f);
    ASSERT_EQ(Log(ball).triggers.size(), 1u);
    EXPECT_EQ(Log(ball).triggers[0].other, sea);
    ASSERT_EQ(Log(sea).triggers.size(), 1u);
    EXPECT_EQ(Log(sea).triggers[0].other, ball);
    EXPECT_TRUE(Log(sea).collisions.empty());
    // It fell straight through the volume onto the ground below.
    EXPECT_NEAR(ball->position().y, 0.25f, 0.05f);
    ASSERT_EQ(Log(ball).collisions.size(), 1u);
    EXPECT_EQ(Log(ball).collisions[0].other, ground);
    (void)ground;
}

TEST_F(PhysicsTest, BouncinessDecidesTheRebound) {
    struct Case { float bounciness; bool rebounds; };
    for (Case c : {Case{0.f, false}, Case{0.9f, true}}) {
        SCOPED_TRACE(c.bounciness);
        // A scene of its own for each case, so the ball and ground of the first case cannot affect
        // the second.
        TestScene local{7, 0.02f};
        local->AddSystem<PhysicsWorld>(local.scene());
        Node* g = local->CreateNode("Ground");
        g->AddComponent<PlaneCollider>()->SetMaterial({0.6f, c.bounciness});
        Node* b = local->CreateNode("Ball");
        b->SetPosition({0, 3, 0});
        b->AddComponent<SphereCollider>()->SetMaterial({0.6f, c.bounciness});
        b->AddComponent<Rigidbody>();
        local.StepSeconds(0.8f);  // lands after about 0.75 s
        // Measured only from here on, over 40 steps of 0.02 s. Starting earlier would count the
        // drop height of 3 and make both cases look like a rebound.
        float rise = 0.f;
        for (int i = 0; i < 40; ++i) {
            local.Step();
            rise = std::max(rise, b->position().y);
        }
        EXPECT_EQ(rise > 1.f, c.rebounds) << "highest point after landing " << rise;
    }
}

TEST_F(PhysicsTest, GravityVelocityAndFreezePerBody) {
    Node* floating = Ball({0, 5, 0});
    auto* rbFloat = floating->GetComponent<Rigidbody>();
    rbFloat->SetUseGravity(false);
    rbFloat->SetVelocity({1, 0, 0});
    Node* frozen = Ball({5, 5, 0});
    auto* rbFrozen = frozen->GetComponent<Rigidbody>();
    rbFrozen->SetConstraints(FreezeAll);
    // An impulse that would lift a free body; with all axes frozen neither it nor gravity may
    // shift the node.
    rbFrozen->AddForce({0, 10, 0}, ForceMode::Impulse);
    // The control body: no ground exists in this test, so it is still in free fall after one
    // second, at a speed of about 9.8.
    Node* falling = Ball({10, 5, 0});

    ts.StepSeconds(1.f);
    EXPECT_NEAR(floating->position().y, 5.f, 1e-3f);
    EXPECT_NEAR(floating->position().x, 1.f, 0.05f);
    EXPECT_NEAR(rbFloat->velocity().x, 1.f, 1e-3f);
    EXPECT_NEAR(glm::distance(frozen->position(), Vec3(5, 5, 0)), 0.f, 1e-3f);
    EXPECT_LT(falling->position().y, 1.f);  // 5 - g/2 about 0.1
    EXPECT_LT(falling->GetComponent<Rigidbody>()->velocity().y, -9.f);
}

TEST_F(PhysicsTest, NodesAndBodiesFollowEachOther) {
    Ground();
    // A moved static collider and a moved kinematic body are where their nodes are.
    Node* wall = Box("Wall", {0, 1, 5}, {2, 2, 0.2f});
    Node* mover = Box("Mover", {10, 1, 5}, {2, 2, 0.2f});
    auto* kin = mover->AddComponent<Rigidbody>();
    kin->SetKinematic(true);
    ts.Step();
    RaycastHit hit;
    wall->SetPosition({0, 1, 8});
    // No step between moving the wall and casting: a static collider's new place has to count at
    // once. The near face is at 8 - 0.1 = 7.9.
    ASSERT_TRUE(world->Raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.9f, 1e-3f);
    mover->SetPosition({10, 1, 3});
    // The kinematic body, unlike the static wall, is given a step to take over its node's position
    // before the ray is cast.
    ts.Step();
    ASSERT_TRUE(world->Raycast({10, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.node, mover);
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    EXPECT_NEAR(mover->position().z, 3.f, 1e-5f);  // the world never moves a kinematic node

    // A dynamic body teleported by its node carries on from there.
    Node* ball = Ball({0, 5, 20});
    ts.Step(5);
    // After six steps of falling the speed is only about 1.2, so one step from y = 10 drops the
    // ball by some 0.02. A height between 9.5 and 10 therefore shows that it was moved there and
    // goes on falling.
    ball->SetPosition({3, 10, 20});
    ts.Step();
    EXPECT_NEAR(ball->position().x, 3.f, 1e-3f);
    EXPECT_GT(ball->position().y, 9.5f);
    EXPECT_LT(ball->position().y, 10.f);
}

TEST_F(PhysicsTest, KinematicBodyPushesDynamicOnes) {
    Ground();
    Node* ball = Ball({0, 0.25f, 1});
    Node* pusher = Box("Pusher", {0, 0.5f, -1}, {2, 1, 0.5f});
    pusher->AddComponent<Rigidbody>()->SetKinematic(true);
    ts.Step();
    // 50 moves of 0.05 carry the pusher from z = -1 to 1.5, so its front face ends at 1.75. A ball
    // of radius 0.25 kept ahead of it has its centre at about 2 or beyond, hence the limit of 1.8.
    for (int i = 0; i < 50; ++i) {
        pusher->Translate({0, 0, 0.05f});
        ts.Step();
    }
    EXPECT_GT(ball->position().z, 1.8f);
    EXPECT_EQ(Log(ball).collisions.size(), 2u);  // the ground, then the pusher
}

TEST_F(PhysicsTest, RaycastHitsNearestColliderOnMaskedLayers) {
    Box("Near", {0, 0, 5}, {1, 1, 1}, 1);
    Box("Middle", {0, 0, 10}, {1, 1, 1}, 2);
    Box("Far", {0, 0, 15}, {1, 1, 1}, 3);
    Box("Volume", {0, 0, 2}, {1, 1, 1}, 1, true);
    // A null expect means that the ray must miss. Distances run to the near face: the box centred
    // at 5 with edge 1 is met at 4.5.
    struct Case { const char* what; uint32_t mask; float maxDistance; bool triggers; const char* expect; float distance; };
    const Case cases[] = {
        {"every layer", kAllLayers, 100.f, false, "Near", 4.5f},
        {"near layer masked out", ~LayerBit(1), 100.f, false, "Middle", 9.5f},
        {"only the far layer", LayerBit(3), 100.f, false, "Far", 14.5f},
        {"layer with nothing on it", LayerBit(4), 100.f, false, nullptr, 0.f},
        {"too short", kAllLayers, 4.f, false, nullptr, 0.f},
        {"triggers when asked", kAllLayers, 100.f, true, "Volume", 1.5f},
    };
    ts.Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // The direction has length 3 on purpose: maxDistance and hit.distance are in world units,
        // not multiples of the vector given. Without normalising, the distances below would come
        // out wrong.
        bool got = world->Raycast({0, 0, 0}, {0, 0, 3}, hit, c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(got, c.expect != nullptr);
        // A miss leaves nothing to compare, and hit.node must not be dereferenced then.
        if (!got) continue;
        EXPECT_EQ(hit.node->name(), c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    }
}

TEST_F(PhysicsTest, RaycastReportsTheBodyNodeOfAChildCollider) {
    Node* monster = ts->CreateNode("Monster");
    monster->SetTag("Enemy Monster");
    monster->SetPosition({0, 0, 6});
    monster->AddComponent<Rigidbody>()->SetUseGravity(false);
    Node* mesh = ts->CreateNode("Mesh", monster);
    // Puts the capsule's centre at (0, 1, 6). A ray at height 1 from z = 0 that meets it at 5.5
    // implies a radius of 0.5.
    mesh->SetLocalPosition({0, 1, 0});
    mesh->AddComponent<CapsuleCollider>();
    ts.Step();
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 1, 0}, {0, 0, 1}, hit));
    // The hit names the node that carries the Rigidbody, so game code finds the tag there, while
    // hit.collider still tells which child shape was struck.
    EXPECT_EQ(hit.node, monster);
    EXPECT_EQ(hit.collider, mesh->GetComponent<CapsuleCollider>());
    EXPECT_EQ(hit.rigidbody, monster->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 5.5f, 5e-3f);  // convex casts are approximate
    // The probe straight down from above the capsule finds its top.
    ASSERT_TRUE(world->Raycast({0, 5, 6}, {0, -1, 0}, hit, 10.f));
    EXPECT_NEAR(hit.point.y, 2.f, 5e-3f);
}

TEST_F(PhysicsTest, LayerMatrixLetsBodiesPassThrough) {
    Ground(8);
    Node* ghost = Ball({0, 2, 0});
    ghost->SetLayer(9);
    Node* solid = Ball({3, 2, 0});
    // Set as (8, 9) and read back as (9, 8): the order of the two layers must not matter.
    world->IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(world->GetIgnoreLayerCollision(9, 8));
    ts.StepSeconds(1.5f);
    EXPECT_LT(ghost->position().y, -2.f);
    EXPECT_TRUE(Log(ghost).collisions.empty());
    // The second ball keeps its default layer and lands, so the ground itself still collides and
    // only the ignored pair passes through.
    EXPECT_NEAR(solid->position().y, 0.25f, 0.05f);
}

TEST_F(PhysicsTest, DeactivatedNodesLeaveTheWorldAndComeBack) {
    Node* box = Box("Crate", {0, 0, 5}, {1, 1, 1});
    ts.Step();
    EXPECT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}));
    box->SetActive(false);
    // Activation changes reach ray queries without a step in between; the destroyed box further
    // down is checked after one.
    EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}));
    box->SetActive(true);
    EXPECT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}));
    ts->Destroy(box);
    ts.Step();
    EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(world->bodyCount(), 0);
}

TEST_F(PhysicsTest, ContactHandlerMayRemoveTheBall) {
    // A ball that despawns itself on its first contact: the ground still hears of it, and the
    // pooled ball comes back as a fresh body.
    Node* ground = Ground();
    Node* ball = Ball({0, 1, 0});
    // Runs while contacts are being delivered, so the world has to cope with a body leaving in the
    // middle of that. The handler stays installed and fires again on the second landing.
    Log(ball).onCollision = [&](const Collision&) {
        ball->GetComponent<Rigidbody>()->Stop();
        ball->SetActive(false);
    };
    ts.StepSeconds(1.f);
    EXPECT_FALSE(ball->activeSelf());
    EXPECT_EQ(Log(ground).collisions.size(), 1u);
    // Moved while inactive, so the ball rejoins above the ground. The drop of 0.75 takes about 0.4
    // s, well within the second simulated, and must count as a new contact.
    ball->SetPosition({0, 1, 0});
    ball->SetActive(true);
    ts.StepSeconds(1.f);
    EXPECT_EQ(Log(ground).collisions.size(), 2u);
}

// Does not use the fixture, whose world exists before a test can create its first node. Half a
// second of free fall covers about 1.2, which takes the ball from 5 to below 4.
TEST(PhysicsWorldJoin, BodiesMadeBeforeTheWorldAreSimulated) {
    TestScene ts{7, 0.02f};
    Node* b = ts->CreateNode("Ball");
    b->SetPosition({0, 5, 0});
    b->AddComponent<SphereCollider>();
    b->AddComponent<Rigidbody>();
    ts->AddSystem<PhysicsWorld>(ts.scene());
    ts.StepSeconds(0.5f);
    EXPECT_LT(b->position().y, 4.f);
}

TEST_F(PhysicsTest, ShrinkingChildColliderShrinksTheBody) {
    Node* ground = Ground();
    Node* monster = ts->CreateNode("Monster");
    monster->SetPosition({0, 1, 0});
    // Rotation is frozen so the box stays upright and its resting height equals half its height.
    monster->AddComponent<Rigidbody>()->SetConstraints(FreezeRotation);
    monster->AddComponent<BoxCollider>()->SetSize({1, 2, 1});  // bottom 1 below the origin
    ts.StepSeconds(1.f);
    EXPECT_NEAR(monster->position().y, 1.f, 0.05f);
    // Halving the scale makes the box 1 high, with its bottom 0.5 below the origin. The body must
    // drop to 0.5; staying at 1 would mean that the simulated shape kept its old size.
    monster->SetLocalScale(Vec3(0.5f));
    ts.StepSeconds(1.f);
    EXPECT_NEAR(monster->position().y, 0.5f, 0.05f);
    (void)ground;
}

}  // namespace

// A pile of balls tumbling into a pit, built on a heap laid out differently each time (other
// allocations in between): where each object sits in memory must not change the outcome.
TEST(PhysicsWorldDeterminism, OutcomeDoesNotDependOnWhereObjectsSitInMemory) {
    // Plays one whole simulation and returns the final ball positions; padding changes only the
    // sizes of the unrelated allocations.
    auto play = [](size_t padding) {
        std::vector<std::unique_ptr<char[]>> spacers;
        TestScene ts{7, 0.02f};
        ts->AddSystem<PhysicsWorld>(ts.scene());
        ts->CreateNode("Ground")->AddComponent<PlaneCollider>();
        for (int wall = 0; wall < 4; ++wall) {
            Node* w = ts->CreateNode("Wall");
            // Walls 0 and 1 stand at x = -2 and 2, walls 2 and 3 at z = -2 and 2, enclosing a
            // square pit.
            float s = wall % 2 ? 1.f : -1.f;
            w->SetPosition(wall < 2 ? Vec3(2.f * s, 1.f, 0.f) : Vec3(0.f, 1.f, 2.f * s));
            w->AddComponent<BoxCollider>()->SetSize(wall < 2 ? Vec3(0.2f, 2.f, 4.f) : Vec3(4.f, 2.f, 0.2f));
        }
        std::vector<Node*> balls;
        for (int i = 0; i < 40; ++i) {
            // Block sizes vary between 1 and 13 times padding: with padding 8, ball 0 is preceded
            // by 8 bytes and ball 1 by 24. The blocks are kept, so later nodes cannot move into
            // their space.
            spacers.emplace_back(new char[padding * size_t(1 + (i * 7919) % 13)]);
            Node* b = ts->CreateNode("Ball");
            // i / 5 is an integer division, giving eight layers of five. Ball 7 starts at (0, 1.6,
            // 0). Neighbours in a layer overlap at first, which makes many simultaneous contacts
            // whose solving order could show in the result.
            b->SetPosition({0.3f * float(i % 5) - 0.6f, 1.f + 0.6f * float(i / 5), 0.3f * float(i % 3) - 0.3f});
            b->AddComponent<SphereCollider>()->SetRadius(0.25f);
            b->AddComponent<Rigidbody>();
            balls.push_back(b);
        }
        ts.StepSeconds(3.f);
        std::vector<Vec3> at;
        for (Node* b : balls) at.push_back(b->position());
        return at;
    };
    std::vector<Vec3> first = play(8);
    for (size_t padding : {24u, 200u, 4096u}) {
        std::vector<Vec3> again = play(padding);
        ASSERT_EQ(again.size(), first.size());
        // Compares bits, not values within a tolerance: a tiny difference in one contact grows in
        // a pile, so the smallest deviation already counts as a failure.
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(std::memcmp(&again[i], &first[i], sizeof(Vec3)), 0) << "ball " << i << " with padding " << padding;
    }
}
