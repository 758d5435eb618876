/*
 * Builds a small map with one wall, scans it into a navigation graph, and steps the scene while
 * path agents walk to their targets. The fixture only arranges the map and the graph's masks; a
 * test must call Scan before its agents have a mesh to stand on. After that a test moves, holds,
 * disables or destroys parts of the scene between steps and reads the agents' positions and
 * states. An agent without a usable mesh is expected to stand exactly where it is.
 */
#include <gtest/gtest.h>

#include "engine/nav/nav_graph.h"
#include "engine/nav/path_agent.h"
#include "engine/physics/collider.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::LogCapture;
using testing_support::TestScene;

namespace {

// The two layers feed different masks of the graph. The test of empty scans uses layer 3 as one
// that holds no ground, so neither constant may become 3.
constexpr int kGround = 8, kProps = 9;

class NavTest : public ::testing::Test {
protected:
    TestScene ts{7, 1.f / 30.f};
    // Built from ts, so it must stay declared after it: members are initialised in declaration
    // order.
    NavSystem* nav = ts->AddSystem<NavSystem>(ts.scene());
    Node* map = nullptr;
    NavGraph* graph = nullptr;

    // A 30 x 30 map: ground, and a wall across the middle from x = -6 to 6.
    void SetUp() override {
        // Ground and wall are children of this node, so moving it or switching it off takes both
        // along. The graph sits on a node of its own and has to be moved separately.
        map = ts->CreateNode("Map");
        Node* ground = ts->CreateNode("Ground", map);
        ground->SetLayer(kGround);
        ground->AddComponent<PlaneCollider>()->SetSize({30, 30});
        Node* wall = ts->CreateNode("Wall", map);
        wall->SetLayer(kProps);
        // Half the wall's height of 2, so that it stands on the ground and reaches from y = 0 to y
        // = 2.
        wall->SetLocalPosition({0, 1, 0});
        wall->AddComponent<BoxCollider>()->SetSize({12, 2, 1});
        Node* g = ts->CreateNode("Graph");
        graph = g->AddComponent<NavGraph>();
        graph->size = {40, 10, 40};
        graph->settings.walkableMask = LayerBit(kGround);
        graph->settings.obstacleMask = LayerBit(kProps);
    }
    PathAgent* Agent(Vec3 at, Node* target = nullptr) {
        Node* n = ts->CreateNode("Agent");
        n->SetPosition(at);
        auto* a = n->AddComponent<PathAgent>();
        a->maxSpeed = 4.f;
        a->SetTarget(target);
        return a;
    }
    Node* Marker(Vec3 at) {
        Node* n = ts->CreateNode("Target");
        n->SetPosition(at);
        return n;
    }
    // Looks at the footprint only and ignores height. The map's origin is subtracted first: (103,
    // 0, 0.2) on a map at (100, 0, 0) becomes (3, 0, 0.2), which is inside.
    static bool InsideWall(Vec3 p, Vec3 mapOrigin = Vec3(0.f)) {
        p -= mapOrigin;
        return std::abs(p.x) < 6.f && std::abs(p.z) < 0.5f;
    }
};

TEST_F(NavTest, AgentWalksAroundTheObstacleToItsTargetOnTheGround) {
    ASSERT_TRUE(graph->Scan());
    Node* target = Marker({0, 0, 8});
    PathAgent* agent = Agent({0, 0, -8}, target);
    bool crossedWall = false;
    float worstHeight = 0.f;
    // The condition also gathers the wall and height checks, so they cover the walk and not just
    // its end. The way round the wall is a little over 19 units, about 5 seconds at speed 4, well
    // inside the limit of 15.
    bool arrived = ts.StepUntil([&] {
        Vec3 p = agent->node()->position();
        crossedWall |= InsideWall(p);
        worstHeight = std::max(worstHeight, std::abs(p.y));
        return glm::distance(p, target->position()) < 0.5f;
    }, 15.f);
    ASSERT_TRUE(arrived) << "stuck at x " << agent->node()->position().x << " z " << agent->node()->position().z;
    EXPECT_FALSE(crossedWall);
    EXPECT_LT(worstHeight, 0.3f);  // kept to the ground
    // Arrival above means within 0.5 of the target, when the agent may still be moving; the extra
    // second lets it come to rest.
    ts.StepSeconds(1.f);
    EXPECT_TRUE(agent->reachedDestination());
    EXPECT_LT(glm::length(agent->velocity()), 0.2f);
}

TEST_F(NavTest, ZeroSpeedHoldsTheAgentAndSpeedResumesIt) {
    ASSERT_TRUE(graph->Scan());
    Node* target = Marker({10, 0, -8});
    PathAgent* agent = Agent({-10, 0, -8}, target);
    ts.StepSeconds(1.f);
    Vec3 moving = agent->node()->position();
    // A full second at speed 4 would reach x = -6, so this leaves room for the agent to get going.
    EXPECT_GT(moving.x, -8.f);
    agent->maxSpeed = 0.f;
    ts.Step();
    Vec3 held = agent->node()->position();
    ts.StepSeconds(1.f);
    EXPECT_LT(glm::distance(agent->node()->position(), held), 1e-4f);
    // The one step between the two positions lasts 1/30 s, which at speed 4 is at most about 0.13
    // units.
    EXPECT_LT(glm::distance(held, moving), 0.2f);  // stopped at once, no slide
    agent->maxSpeed = 4.f;
    ts.StepSeconds(1.f);
    EXPECT_GT(agent->node()->position().x, held.x + 2.f);
}

TEST_F(NavTest, AHeldAgentIsNotPushedByOthers) {
    ASSERT_TRUE(graph->Scan());
    PathAgent* still = Agent({0, 0, -8});
    // Set before the target is given, so the agent has no step in which it could start walking.
    still->maxSpeed = 0.f;
    // Both agents aim at the spot where the held one stands, so the walker runs right up against
    // it.
    Node* target = Marker({0, 0, -8});
    still->SetTarget(target);
    PathAgent* walker = Agent({-6, 0, -8}, target);
    ts.StepSeconds(3.f);
    EXPECT_LT(glm::distance(still->node()->position(), Vec3(0, 0, -8)), 1e-3f);
    EXPECT_GT(glm::distance(walker->node()->position(), Vec3(0, 0, -8)), 0.5f);  // kept apart
}

TEST_F(NavTest, AgentFollowsAMovingTarget) {
    ASSERT_TRUE(graph->Scan());
    Node* target = Marker({-10, 0, -10});
    PathAgent* agent = Agent({-10, 0, -5}, target);
    // Waits for the first arrival, so the move that follows has to set an agent going again that
    // was already done. The new target lies across the wall from it.
    ASSERT_TRUE(ts.StepUntil([&] { return agent->reachedDestination(); }, 5.f));
    target->SetPosition({10, 0, 10});
    ASSERT_TRUE(ts.StepUntil([&] { return glm::distance(agent->node()->position(), target->position()) < 0.5f; }, 15.f));
}

TEST_F(NavTest, RescanOfAMovedMapKeepsAgentsWorking) {
    ASSERT_TRUE(graph->Scan());
    Node* target = Marker({5, 0, 8});
    PathAgent* carried = Agent({-5, 0, -8}, target);
    PathAgent* leftBehind = Agent({5, 0, -8}, target);
    ts.StepSeconds(0.5f);

    // The next map: the same template placed 100 units away; monsters are put on its spawns.
    Vec3 origin(100, 0, 0);
    map->SetPosition(origin);
    // Moving the map does not move the area to scan, so the centre has to follow before the next
    // Scan.
    graph->center = origin;
    carried->node()->SetPosition(origin + Vec3(-5, 0, -8));
    target->SetPosition(origin + Vec3(5, 0, 8));
    ASSERT_TRUE(graph->Scan());

    EXPECT_TRUE(carried->isOnMesh());
    EXPECT_FALSE(leftBehind->isOnMesh());
    Vec3 stranded = leftBehind->node()->position();
    bool crossedWall = false;
    ASSERT_TRUE(ts.StepUntil([&] {
        crossedWall |= InsideWall(carried->node()->position(), origin);
        return glm::distance(carried->node()->position(), target->position()) < 0.5f;
    }, 15.f));
    EXPECT_FALSE(crossedWall);
    // Compared exactly, without a tolerance: even a tiny drift would fail.
    EXPECT_EQ(leftBehind->node()->position(), stranded);  // off the mesh: stands, untouched

    // A new agent spawned on the new map walks too.
    PathAgent* fresh = Agent(origin + Vec3(-10, 0, 10), target);
    // The carried agent already stands near the target and agents keep each other apart, so this
    // one is allowed to stop further away than 0.5.
    ASSERT_TRUE(ts.StepUntil([&] { return glm::distance(fresh->node()->position(), target->position()) < 1.2f; }, 15.f));
}

TEST_F(NavTest, AgentsMayLeaveDuringAWalkAndTheGraphMayGo) {
    ASSERT_TRUE(graph->Scan());
    Node* target = Marker({0, 0, 8});
    PathAgent* a = Agent({-3, 0, -8}, target);
    PathAgent* b = Agent({3, 0, -8}, target);
    PathAgent* c = Agent({0, 0, -8}, a->node());  // follows an agent that will vanish
    ts.StepSeconds(0.5f);
    // Two ways to leave in mid-walk: one agent is switched off and comes back later, the other is
    // destroyed for good.
    a->node()->SetActive(false);
    ts->Destroy(b->node());
    ts.StepSeconds(0.5f);
    // Fails only if c still has a destination and a target that is active; dropping either, or
    // keeping the inactive node, is accepted.
    EXPECT_FALSE(c->hasDestination() && c->target() && c->target()->activeInHierarchy());
    a->node()->SetActive(true);
    ts.StepSeconds(0.5f);
    EXPECT_TRUE(a->isOnMesh());
    // The agent outlives the graph here, so its pointer to the graph must be cleared and not left
    // dangling.
    ts->Destroy(graph->node());
    ts.StepSeconds(0.5f);
    EXPECT_FALSE(a->isOnMesh());
    EXPECT_EQ(a->graph(), nullptr);
}

TEST_F(NavTest, ScanWithoutWalkableGeometryGivesAnEmptyGraphAndStandingAgents) {
    struct Case { const char* what; std::function<void()> arrange; };
    const Case cases[] = {
        {"bounds away from the map", [&] { graph->center = {500, 0, 500}; }},
        {"ground not on a walkable layer", [&] { graph->settings.walkableMask = LayerBit(3); }},
        {"map switched off", [&] { map->SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils one of these three settings, so all are restored first. The good scan
        // that follows gives the agent a mesh, which the failing scan then has to replace with an
        // empty one.
        graph->center = Vec3(0.f);
        graph->settings.walkableMask = LayerBit(kGround);
        map->SetActive(true);
        ASSERT_TRUE(graph->Scan());
        Node* target = Marker({0, 0, 8});
        PathAgent* agent = Agent({-3, 0, -8}, target);
        ts.Step();
        c.arrange();
        // Starts after the good scan, so the count covers the failing one alone.
        LogCapture logs;
        EXPECT_FALSE(graph->Scan());
        EXPECT_TRUE(graph->isEmpty());
        EXPECT_EQ(logs.Count("empty after scan"), 1);
        Vec3 before = agent->node()->position();
        ts.StepSeconds(1.f);
        EXPECT_EQ(agent->node()->position(), before);
        EXPECT_FALSE(agent->isOnMesh());
        std::vector<Vec3> path;
        EXPECT_FALSE(graph->FindPath({0, 0, -8}, {0, 0, 8}, path));
        ts->Destroy(agent->node());
        ts->Destroy(target);
        ts.Step();
    }
}

TEST_F(NavTest, PropsBlockButAreNotWalkable) {
    ASSERT_TRUE(graph->Scan());
    Vec3 onTop;
    // The query point lies on the wall's top, at y = 2. Ground within the radius of 3 can be at
    // most about 2.2 units away sideways, since 2 squared plus 2.2 squared is just under 9.
    ASSERT_TRUE(graph->SamplePosition({0, 2.f, 0}, 3.f, onTop));
    EXPECT_LT(onTop.y, 0.5f);         // the nearest mesh point is on the ground
    EXPECT_FALSE(InsideWall(onTop));  // beside the wall, not on it
    std::vector<Vec3> path;
    ASSERT_TRUE(graph->FindPath({0, 0, -8}, {0, 0, 8}, path));
    // A straight path would have only its start and its end; going round the wall needs at least
    // one corner between them.
    ASSERT_GE(path.size(), 3u);  // turns round an end of the wall
    float widest = 0.f;
    for (Vec3 p : path) widest = std::max(widest, std::abs(p.x));
    EXPECT_GT(widest, 6.f);
}

TEST(NavWithoutGraph, AgentsStandWhenNoGraphExists) {
    TestScene ts{7, 1.f / 30.f};
    ts->AddSystem<NavSystem>(ts.scene());
    Node* n = ts->CreateNode("Agent");
    n->SetPosition({1, 0, 1});
    auto* a = n->AddComponent<PathAgent>();
    a->SetDestination({5, 0, 5});
    ts.StepSeconds(0.5f);
    EXPECT_EQ(n->position(), Vec3(1, 0, 1));
    EXPECT_FALSE(a->isOnMesh());
}

}  // namespace
