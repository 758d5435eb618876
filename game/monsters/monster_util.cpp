/*
 * Works out distances, headings and reach for monsters and carries animation events between nodes.
 * TurnUpright flattens the way to a point and lets RotateTowards limit the step, while ReachTo
 * adds up two BodyRadius results. RelayEvent leaves a small component on the animator's node that
 * passes an event on for as long as its receiver lives.
 */
#include "game/monsters/monster_util.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "game/monsters/monster_info.h"

namespace monster_util {

float GroundDistance(engine::Vec3 a, engine::Vec3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

engine::Vec3 RotateTowards(engine::Vec3 from, engine::Vec3 to, float maxRadians) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    float cosA = glm::clamp(glm::dot(from, to), -1.f, 1.f);
    float angle = std::acos(cosA);
    if (angle <= maxRadians || angle < 1e-6f) return to;
    engine::Vec3 axis = glm::cross(from, to);
    // Opposite vectors have no cross product to normalise, so the half turn goes round the
    // vertical axis.
    if (glm::length(axis) < 1e-6f) axis = engine::kUp;
    return glm::angleAxis(maxRadians, glm::normalize(axis)) * from;
}

engine::Vec3 TurnUpright(engine::Node* node, engine::Vec3 point) {
    engine::Vec3 direction = point - node->position();
    engine::Vec3 to = direction;
    to.y = 0.f;
    // A point straight above or below gives no heading, so the node keeps its rotation.
    if (glm::length(to) < 1e-5f) return direction;
    // A frame of 0.02 s allows 0.08 radians, about 4.6 degrees.
    float maxRad = 4.f * node->scene()->time.deltaTime;
    engine::Vec3 f = RotateTowards(node->forward(), glm::normalize(to), maxRad);
    f.y = 0.f;
    if (glm::length(f) > 1e-5f) node->SetRotation(engine::LookRotation(f));
    return direction;
}

engine::Vec3 MeshCenter(const engine::Node* root) {
    if (!root) return engine::Vec3(0.f);
    if (engine::Node* mesh = root->GetChild(1))
        if (auto* r = mesh->GetComponentInChildren<engine::MeshRenderer>(true)) return r->worldBounds().center;
    return root->position();
}

namespace {
// Forwards one named event to a component on another node.
class EventRelay : public engine::Component {
public:
    void Forward(const std::string& name, std::weak_ptr<engine::Component> to) {
        // The weak pointer lets the relay outlive its receiver; the event is then dropped.
        HandleEvent(name, [to, name] {
            if (auto c = to.lock()) c->node()->SendEvent(name);
        });
    }
};
}  // namespace

void RelayEvent(const engine::Component* animatedInfo, const std::string& eventName, engine::Component* receiver) {
    auto* info = dynamic_cast<const MonsterInfo*>(animatedInfo);
    if (!info || !info->animator || !receiver) return;
    engine::Node* animNode = info->animator->node();
    // On a shared node the relay would send the event back to itself without end.
    if (animNode == receiver->node()) return;
    auto* relay = animNode->GetComponent<EventRelay>();
    if (!relay) relay = animNode->AddComponent<EventRelay>();
    relay->Forward(eventName, receiver->weak());
}

float BodyRadius(const engine::Node* monster) {
    auto* c = monster ? monster->GetComponent<engine::CapsuleCollider>() : nullptr;
    if (!c) return 0.f;
    // The capsule may sit off the node's centre (a long model): count that side too.
    engine::Vec3 s = glm::abs(monster->lossyScale()), off = c->center();
    // Radius 0.5 with an offset of 0.3 and 0.4 (length 0.5) at scale 2 gives 2.
    return (c->radius() + glm::length(engine::Vec2(off.x, off.z))) * std::max(s.x, s.z);
}

float ReachTo(const engine::Node* self, float reach, const engine::Node* target) {
    // Bodies of 0.8 and 0.9 raise a reach of 1 to 1.95.
    return std::max(reach, BodyRadius(self) + BodyRadius(target) + 0.25f);
}

engine::Vec3 PointAlong(const std::vector<engine::Vec3>& corners, float distance) {
    if (corners.empty()) return engine::Vec3(0.f);
    for (size_t i = 1; i < corners.size(); ++i) {
        float leg = glm::distance(corners[i - 1], corners[i]);
        // With legs of 3 and 4, distance 5 ends 2 into the second leg. The floor avoids 0 / 0 when
        // two corners coincide and the distance is 0.
        if (leg >= distance) return corners[i - 1] + (corners[i] - corners[i - 1]) * (distance / std::max(leg, 1e-6f));
        distance -= leg;
    }
    return corners.back();
}

}  // namespace monster_util
