/*
 * Keeps a Bullet world matched to the scene's bodies and colliders. Registering, unregistering and
 * MarkDirty mostly just record what changed; Resolve later turns that record into Bullet objects,
 * and PushTransforms copies moved nodes into them. FixedStep runs both, loads velocities and
 * forces, steps Bullet once, writes the resulting poses back to the nodes and then reports new
 * contacts. Every Bullet object's user pointer leads back to its Object entry, which is how the
 * pair filter, contacts and rays find the node and collider. Raycast syncs first as well, so it
 * sees changes made since the last step.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
// The component order differs: Bullet stores x, y, z, w while this constructor takes w first.
// Bullet's identity (0, 0, 0, 1) must come out as Quat(1, 0, 0, 0).
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// Carries rotation and translation only. Scale never enters a Bullet transform here; it is built
// into the shape through MakeShape.
btTransform Pose(Vec3 p, Quat r) { return btTransform(ToBt(glm::normalize(r)), ToBt(p)); }

// Mirroring is dropped and each axis is kept at 0.0001 or more, so a flattened node still gives a
// shape with some thickness. A scale of (-2, 0, 1) becomes (2, 0.0001, 1).
Vec3 AbsScale(const Node* n) {
    Vec3 s = glm::abs(n->lossyScale());
    return glm::max(s, Vec3(1e-4f));
}

// The tolerance grows with the scale, so rounding in a rotated hierarchy does not trigger a shape
// rebuild. At scale 10 the allowed difference is 0.00001 + 0.001 = 0.00101 per axis.
bool SameScale(Vec3 a, Vec3 b) { return glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3(1e-5f) + 1e-4f * glm::abs(a))); }

// Unity-like combination: the average of both materials.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Friction 0.6 against 0.2 gives 0.4, where Bullet's default product would give 0.12.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// A pair counts as touching from the first point this close (or closer)...
constexpr float kTouchDistance = 0.005f;
// ...until Bullet drops the last point of the pair.

class NodeMotionState : public btMotionState {
public:
    // Pose of the Bullet body, with the single-collider offset included, not the pose of the node.
    // Bullet reads it when a body is constructed and again each step for a kinematic body, so
    // PushTransforms must write it whenever such a body moves.
    btTransform xform = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = xform; }
    void setWorldTransform(const btTransform& t) override { xform = t; }
};

}  // namespace

// Says what moves the object, as PairAllowed needs it. A standalone collider takes the kind of the
// body that carries it, so it can be Dynamic here while its Bullet object is flagged kinematic.
enum class Kind { Static, Kinematic, Dynamic };

// One entry per Bullet collision object. Bullet holds raw pointers to obj and its shape, and obj
// points back here, so an entry stays at one heap address and must be taken out of the Bullet
// world before it is erased.
struct PhysicsWorld::Object {
    uint64_t id = 0;
    Kind kind = Kind::Static;
    bool trigger = false;
    bool isBody = false;           // a Rigidbody's compound body
    Rigidbody* rb = nullptr;       // the body, or the body a standalone collider moves with
    Collider* collider = nullptr;  // standalone collider
    Node* node = nullptr;          // the node whose transform the object follows
    std::vector<Collider*> parts;  // a body's solid colliders, by compound child index
    // Transform version and scale last seen for each part, under the same index as parts.
    // Unregister shortens parts alone; the lists line up again once Resolve has rebuilt the body,
    // which Sync does before PushTransforms reads them.
    std::vector<uint64_t> partVersions;
    std::vector<Vec3> partScales;
    std::unique_ptr<btCollisionObject> obj;
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<NodeMotionState> motion;
    // A body of one collider uses its shape directly, placed at this offset from the node.
    bool single = false;
    // Body pose = node pose * offset, and PullTransforms undoes it with the inverse. It stays
    // identity for a compound, whose children carry their own poses.
    btTransform offset = btTransform::getIdentity();
    uint64_t version = ~0ull;  // node transform version the object matches
    Vec3 scale{1.f};
    bool inWorld = false;

    Node* owner() const { return rb ? rb->node() : (collider ? collider->node() : node); }
    // For a body this is the layer of the Rigidbody's node, whatever layers the nodes of its parts
    // have. Pair filtering uses it; rays test each part's own layer instead.
    int layer() const { return node->layer(); }
    // The downcast holds because Resolve gives a btRigidBody to isBody entries only. The result is
    // also null for a body that has not been built yet.
    btRigidBody* body() const { return isBody ? static_cast<btRigidBody*>(obj.get()) : nullptr; }
};

// Bullet asks this when the bounding boxes of two objects start to overlap. An installed callback
// replaces the usual group and mask test, so the filter values passed when adding objects do not
// decide pairs.
struct PairFilter : public btOverlapFilterCallback {
    PhysicsWorld* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<PhysicsWorld::Object*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<PhysicsWorld::Object*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return a && b && world->PairAllowed(*a, *b);
    }
};

// The world's bookkeeping is ordered by when a body or collider first joined a world, never by
// its address: the order objects enter Bullet and are updated decides contact order and solver
// results, and it must be the same on every run for a seed to replay a play.
struct JoinOrder {
    template <typename T> bool operator()(const T* a, const T* b) const { return a->joinOrder() < b->joinOrder(); }
};
// Numbers start at 1 because 0 means never joined, so looking up an unregistered collider matches
// no entry. An object keeps its number for life and returns to the same place in the maps after
// being disabled and enabled.
uint64_t NextJoinOrder() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Declaration order matters. The world keeps pointers to the config, dispatcher, broadphase and
// solver, so they are built before it and destroyed after it. The object maps come later and are
// destroyed first, which is why the destructor empties the world by hand.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;
    std::map<Rigidbody*, std::unique_ptr<Object>, JoinOrder> bodyObjects;
    std::map<Collider*, std::unique_ptr<Object>, JoinOrder> standaloneObjects;
    std::set<Rigidbody*, JoinOrder> dirtyBodies;
    bool structureDirty = false;
    uint64_t nextId = 1;

    std::unordered_set<uint64_t> touching;  // hashed pair ids currently touching
    struct Event {
        // Weak, because a callback for an earlier event may destroy the node before this one is
        // delivered.
        std::weak_ptr<Node> a, b;
        Vec3 point, normalOnA;
        bool trigger;
    };
    std::vector<Event> events;
};

// The same key for either order of the ids, with the smaller one in the upper 32 bits: (7, 3) and
// (3, 7) both give 3 * 2^32 + 7. Keys stay unique while ids fit in 32 bits.
static uint64_t PairKey(uint64_t a, uint64_t b) {
    if (a > b) std::swap(a, b);
    return (a << 32) ^ b;
}

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    matrix_.fill(kAllLayers);
    impl_->filter.world = this;
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
    impl_->world.setGravity(ToBt(gravity_));
    // Bullet now refreshes bounding boxes during a step only for active objects. Anything moved by
    // hand needs its own updateSingleAabb call, as PushTransforms does.
    impl_->world.setForceUpdateAllAabbs(false);
    // These two hooks are globals of the Bullet library, so they apply to every Bullet world in
    // the process.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    // Bodies and colliders made before the world joins now.
    for (auto* rb : scene.FindObjectsOfType<Rigidbody>())
        if (rb->isActiveAndEnabled()) Register(rb);
    for (auto* c : scene.FindObjectsOfType<Collider>())
        if (c->isActiveAndEnabled()) Register(c);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto* c : impl_->colliders) {
        c->world_ = nullptr;
        c->entry_ = nullptr;
    }
    for (auto* rb : impl_->bodies) {
        rb->world_ = nullptr;
        rb->entry_ = nullptr;
    }
    // Bullet's world walks its remaining objects when it is destroyed, and by then the maps owning
    // them are gone, so each one has to leave here.
    for (auto& [k, o] : impl_->standaloneObjects)
        if (o->inWorld) impl_->world.removeCollisionObject(o->obj.get());
    for (auto& [k, o] : impl_->bodyObjects)
        if (o->inWorld) impl_->world.removeRigidBody(o->body());
}

void PhysicsWorld::SetGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(ToBt(g));
    // Bodies opt out of the world's gravity and get their own value in Resolve, so each needs a
    // rebuild to pick up the change. The rebuild also wakes it.
    for (auto* rb : impl_->bodies) MarkDirty(rb);
}

// Both rows are written to keep the matrix symmetric, which lets PairAllowed and
// GetIgnoreLayerCollision test one direction only. Layers wrap into 0..31, so 33 means 1.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    a &= 31;
    b &= 31;
    if (ignore) {
        matrix_[size_t(a)] &= ~LayerBit(b);
        matrix_[size_t(b)] &= ~LayerBit(a);
    } else {
        matrix_[size_t(a)] |= LayerBit(b);
        matrix_[size_t(b)] |= LayerBit(a);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !(matrix_[size_t(a & 31)] & LayerBit(b)); }

bool PhysicsWorld::PairAllowed(const Object& a, const Object& b) const {
    if (!(matrix_[size_t(a.layer())] & LayerBit(b.layer()))) return false;
    // Holds for triggers too: a static trigger does not notice static colliders.
    if (a.kind == Kind::Static && b.kind == Kind::Static) return false;
    if (a.rb && a.rb == b.rb) return false;  // parts of one body
    // Without a dynamic object nothing can be pushed, so the pair matters only if one side is a
    // trigger. A kinematic lift ignores a static floor, but a kinematic door still sets off a
    // static trigger.
    if (a.kind != Kind::Dynamic && b.kind != Kind::Dynamic && !a.trigger && !b.trigger) return false;
    return true;
}

// Counts standalone colliders as well as bodies, as of the last Resolve.
int PhysicsWorld::bodyCount() const { return impl_->world.getNumCollisionObjects(); }

// ---- registration -----------------------------------------------------------------------

void PhysicsWorld::Register(Collider* c) {
    if (c->world_ == this) return;
    c->world_ = this;
    if (!c->joinOrder_) c->joinOrder_ = NextJoinOrder();
    impl_->colliders.push_back(c);
    impl_->structureDirty = true;
}

void PhysicsWorld::Unregister(Collider* c) {
    if (c->world_ != this) return;
    c->world_ = nullptr;
    auto& v = impl_->colliders;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    if (auto it = impl_->standaloneObjects.find(c); it != impl_->standaloneObjects.end()) {
        if (it->second->inWorld) impl_->world.removeCollisionObject(it->second->obj.get());
        impl_->standaloneObjects.erase(it);
    }
    // The pointer leaves the part list at once, so no body refers to a collider that may be about
    // to be destroyed. The body keeps its old shape until the next Resolve.
    for (auto& [rb, o] : impl_->bodyObjects) {
        auto& p = o->parts;
        if (std::find(p.begin(), p.end(), c) != p.end()) {
            p.erase(std::remove(p.begin(), p.end(), c), p.end());
            impl_->dirtyBodies.insert(rb);
        }
    }
    impl_->structureDirty = true;
}

void PhysicsWorld::Register(Rigidbody* rb) {
    if (rb->world_ == this) return;
    rb->world_ = this;
    if (!rb->joinOrder_) rb->joinOrder_ = NextJoinOrder();
    impl_->bodies.push_back(rb);
    impl_->structureDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody* rb) {
    if (rb->world_ != this) return;
    rb->world_ = nullptr;
    auto& v = impl_->bodies;
    v.erase(std::remove(v.begin(), v.end(), rb), v.end());
    if (auto it = impl_->bodyObjects.find(rb); it != impl_->bodyObjects.end()) {
        if (it->second->inWorld) impl_->world.removeRigidBody(it->second->body());
        impl_->bodyObjects.erase(it);
    }
    // The set orders its keys by reading joinOrder through the pointer, so a body must leave it
    // while it is still alive.
    impl_->dirtyBodies.erase(rb);
    // Standalone colliders that moved with it must be rebuilt.
    for (auto it = impl_->standaloneObjects.begin(); it != impl_->standaloneObjects.end();) {
        if (it->second->rb == rb) {
            if (it->second->inWorld) impl_->world.removeCollisionObject(it->second->obj.get());
            it = impl_->standaloneObjects.erase(it);
        } else {
            ++it;
        }
    }
    impl_->structureDirty = true;
}

void PhysicsWorld::MarkDirty(Collider* c) {
    // Trigger flag, material or shape: rebuild the object that holds it.
    if (auto it = impl_->standaloneObjects.find(c); it != impl_->standaloneObjects.end()) {
        // The replacement gets a new id, so a touch that was already reported counts as new and
        // can fire enter again. A rebuilt body keeps its entry and id, so its ongoing touches are
        // still recognised.
        if (it->second->inWorld) impl_->world.removeCollisionObject(it->second->obj.get());
        impl_->standaloneObjects.erase(it);
    }
    for (auto& [rb, o] : impl_->bodyObjects)
        if (std::find(o->parts.begin(), o->parts.end(), c) != o->parts.end()) impl_->dirtyBodies.insert(rb);
    impl_->structureDirty = true;
}

void PhysicsWorld::MarkDirty(Rigidbody* rb) {
    if (rb->world_ != this) return;
    impl_->dirtyBodies.insert(rb);
    impl_->structureDirty = true;
}

// False before the world has built the body. A kinematic body also gives false, because its state
// is DISABLE_DEACTIVATION.
bool Rigidbody::IsSleeping() const {
    if (!world_ || !entry_) return false;
    auto* o = static_cast<PhysicsWorld::Object*>(entry_);
    return o->obj && o->obj->getActivationState() == ISLAND_SLEEPING;
}

// ---- building Bullet objects ------------------------------------------------------------

namespace {

// Walks from the collider's own node towards the root and takes the first Rigidbody found in the
// given map. One that is not registered is passed over, so a body further up can take the collider
// instead.
template <typename Bodies> Rigidbody* RegisteredBodyFor(const Collider* c, const Bodies& bodies) {
    for (Node* n = c->node(); n; n = n->parent())
        for (auto& comp : n->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && bodies.count(rb)) return rb;
    return nullptr;
}

// Pose of a collider's shape relative to its body's node (rotation and translation only).
btTransform PartPose(const Collider* c, const Node* bodyNode) {
    // Example: with the body's node at (5, 0, 0) turned 90 degrees about y and the collider's
    // centre at (5, 0, -2) in the world, the difference (0, 0, -2) turns back into a local offset
    // of (2, 0, 0).
    Vec3 worldCenter = c->node()->TransformPoint(c->center());
    Quat inv = glm::inverse(bodyNode->rotation());
    return Pose(inv * (worldCenter - bodyNode->position()), inv * c->node()->rotation());
}

float DampingPerStep(float perSecond, float dt) {
    // Bullet damps as (1 - d)^dt; match v / (1 + drag * dt) per step.
    if (perSecond <= 0.f) return 0.f;
    // Solves (1 - d)^dt = 1 / (1 + drag * dt) for d. Drag 5 at dt 0.02 gives 1 / 1.1 = 0.909 per
    // step, so d = 1 - 0.909^50, about 0.9915, and a speed of 10 drops to 9.09 in one step. dt
    // must be above zero.
    return std::clamp(1.f - std::pow(1.f / (1.f + perSecond * dt), 1.f / dt), 0.f, 1.f);
}

}  // namespace

// Works in a fixed order: bodies get entries first, because colliders can attach only to a body
// that has one; then every collider becomes a part or an object of its own; last, bodies with
// changed parts or settings are rebuilt. Returns at once when nothing was recorded.
void PhysicsWorld::Resolve() {
    if (!impl_->structureDirty) return;
    impl_->structureDirty = false;
    auto& I = *impl_;

    // One compound body per Rigidbody.
    for (auto* rb : I.bodies) {
        auto& slot = I.bodyObjects[rb];
        if (!slot) {
            slot = std::make_unique<Object>();
            slot->id = I.nextId++;
            slot->isBody = true;
            slot->rb = rb;
            slot->node = rb->node();
            I.dirtyBodies.insert(rb);
        }
        rb->entry_ = slot.get();
    }

    // Assign every collider: a part of its body, or an object of its own.
    std::map<Rigidbody*, std::vector<Collider*>, JoinOrder> parts;
    for (auto* c : I.colliders) {
        Rigidbody* rb = RegisteredBodyFor(c, I.bodyObjects);
        // A trigger needs its own object because the no-response flag applies to a whole Bullet
        // object. Static-only shapes cannot be simulated as moving masses, so they join a
        // kinematic body but stay separate from a dynamic one.
        bool standalone = !rb || c->isTrigger() || (c->staticOnly() && !rb->isKinematic());
        if (!standalone) {
            parts[rb].push_back(c);
            // The collider used to stand alone, for instance before its trigger flag was cleared.
            // Leaving the old object would make it collide twice.
            if (auto it = I.standaloneObjects.find(c); it != I.standaloneObjects.end()) {
                if (it->second->inWorld) I.world.removeCollisionObject(it->second->obj.get());
                I.standaloneObjects.erase(it);
            }
            c->entry_ = I.bodyObjects[rb].get();
            continue;
        }
        auto& slot = I.standaloneObjects[c];
        Kind kind = !rb ? Kind::Static : rb->isKinematic() ? Kind::Kinematic : Kind::Dynamic;
        // Collision flags and activation state are set only on creation, so a new carrier or kind
        // needs a new object.
        if (slot && (slot->rb != rb || slot->kind != kind)) {
            if (slot->inWorld) I.world.removeCollisionObject(slot->obj.get());
            slot.reset();
        }
        if (!slot) {
            auto o = std::make_unique<Object>();
            o->id = I.nextId++;
            o->collider = c;
            o->rb = rb;
            o->node = c->node();
            o->trigger = c->isTrigger();
            o->kind = kind;
            o->scale = AbsScale(c->node());
            o->shape.reset(c->MakeShape(o->scale));
            o->obj = std::make_unique<btCollisionObject>();
            o->obj->setCollisionShape(o->shape.get());
            o->obj->setUserPointer(o.get());
            int flags = o->obj->getCollisionFlags();
            // A carried collider is kinematic to Bullet even under a dynamic body: its pose comes
            // from the node, not from the solver.
            flags |= rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
            if (o->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o->obj->setCollisionFlags(flags);
            o->obj->setFriction(c->material().friction);
            o->obj->setRestitution(c->material().bounciness);
            // Bullet skips a pair when both objects are inactive. A carried collider therefore
            // stays awake, while a static one sleeps and relies on the other side being active.
            o->obj->setActivationState(rb ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            o->obj->setWorldTransform(Pose(c->node()->TransformPoint(c->center()), c->node()->rotation()));
            o->version = c->node()->transformVersion();
            I.world.addCollisionObject(o->obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            o->inWorld = true;
            slot = std::move(o);
        }
        c->entry_ = slot.get();
    }

    for (auto& [rb, o] : I.bodyObjects) {
        // Indexing creates an empty list for a body with no colliders, so losing the last part
        // also shows up as a change. The order counts too, because the first part supplies the
        // material.
        auto& want = parts[rb];
        if (want != o->parts) {
            o->parts = want;
            I.dirtyBodies.insert(rb);
        }
    }

    // Rebuild bodies whose shape or settings changed; velocities live on the Rigidbody.
    for (auto* rb : I.dirtyBodies) {
        auto it = I.bodyObjects.find(rb);
        if (it == I.bodyObjects.end()) continue;
        Object& o = *it->second;
        if (o.inWorld) I.world.removeRigidBody(o.body());
        o.inWorld = false;
        Node* n = rb->node();
        o.kind = rb->isKinematic() ? Kind::Kinematic : Kind::Dynamic;
        o.single = o.parts.size() == 1;
        // The body's origin is its centre of mass in Bullet. With one collider that is the
        // collider's centre; with several it is the node's origin.
        o.offset = o.single ? PartPose(o.parts[0], n) : btTransform::getIdentity();
        auto compound = o.single ? nullptr : std::make_unique<btCompoundShape>(true, int(o.parts.size()));
        o.childShapes.clear();
        o.partVersions.clear();
        o.partScales.clear();
        // Smallest half-thickness among the parts, used for the sweep settings below. With no
        // parts it stays at 1e9, which fails the 1e8 test and leaves sweeping off.
        float smallest = 1e9f;
        for (auto* c : o.parts) {
            Vec3 s = AbsScale(c->node());
            o.childShapes.emplace_back(c->MakeShape(s));
            if (compound) compound->addChildShape(PartPose(c, n), o.childShapes.back().get());
            o.partVersions.push_back(c->node()->transformVersion());
            o.partScales.push_back(s);
            btVector3 mn, mx;
            o.childShapes.back()->getAabb(btTransform::getIdentity(), mn, mx);
            btVector3 half = (mx - mn) * 0.5f;
            smallest = std::min(smallest, half[half.minAxis()]);
        }
        o.scale = AbsScale(n);
        float mass = o.kind == Kind::Dynamic ? rb->mass() : 0.f;
        btVector3 inertia(0, 0, 0);
        // Bullet needs a shape even for a body without colliders. Its inertia stays zero, which
        // Bullet treats as impossible to turn by torque, though forces still move it.
        if (!compound && o.parts.empty()) compound = std::make_unique<btCompoundShape>(true, 0);
        btCollisionShape* used = compound ? static_cast<btCollisionShape*>(compound.get()) : o.childShapes[0].get();
        if (mass > 0.f && !o.parts.empty()) used->calculateLocalInertia(mass, inertia);
        if (!o.motion) o.motion = std::make_unique<NodeMotionState>();
        o.motion->xform = Pose(n->position(), n->rotation()) * o.offset;
        btRigidBody::btRigidBodyConstructionInfo info(mass, o.motion.get(), used, inertia);
        if (!o.parts.empty()) {
            // A Bullet body has one friction and one restitution, so the first part's material
            // stands for all parts.
            info.m_friction = o.parts.front()->material().friction;
            info.m_restitution = o.parts.front()->material().bounciness;
        }
        info.m_linearDamping = DampingPerStep(rb->drag(), scene_.time.fixedDeltaTime);
        info.m_angularDamping = DampingPerStep(rb->angularDrag(), scene_.time.fixedDeltaTime);
        o.obj = std::make_unique<btRigidBody>(info);
        // Null for a single collider, whose shape is owned by childShapes instead.
        o.shape = std::move(compound);
        btRigidBody* b = o.body();
        b->setUserPointer(&o);
        // The first flag keeps addRigidBody from writing the world's gravity over the body's own.
        // Clearing the second leaves gyroscopic torque out of the spin.
        b->setFlags((b->getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        int flags = b->getCollisionFlags();
        if (o.kind == Kind::Kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            b->setActivationState(DISABLE_DEACTIVATION);
        }
        b->setCollisionFlags(flags);
        uint32_t k = rb->constraints();
        // A factor of 0 locks an axis: FreezePositionY alone gives (1, 0, 1). FixedStep multiplies
        // velocities by the same factors, so a velocity set from outside cannot break the lock.
        b->setLinearFactor(btVector3(k & FreezePositionX ? 0 : 1, k & FreezePositionY ? 0 : 1, k & FreezePositionZ ? 0 : 1));
        b->setAngularFactor(btVector3(k & FreezeRotationX ? 0 : 1, k & FreezeRotationY ? 0 : 1, k & FreezeRotationZ ? 0 : 1));
        if (o.kind == Kind::Dynamic && smallest < 1e8f && smallest > 0.f) {
            // Fast small bodies (thrown balls) sweep instead of tunnelling.
            b->setCcdMotionThreshold(smallest);
            b->setCcdSweptSphereRadius(smallest * 0.8f);
        }
        I.world.addRigidBody(b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        b->setGravity(rb->useGravity() && o.kind == Kind::Dynamic ? ToBt(gravity_) : btVector3(0, 0, 0));
        o.inWorld = true;
        o.version = n->transformVersion();
        rb->wake_ = true;
    }
    I.dirtyBodies.clear();
}

// ---- stepping ---------------------------------------------------------------------------

void PhysicsWorld::Sync() {
    Resolve();
    PushTransforms();
}

void PhysicsWorld::PushTransforms() {
    auto& I = *impl_;
    for (auto& [c, op] : I.standaloneObjects) {
        Object& o = *op;
        Node* n = o.node;
        // PullTransforms stores the version left by its own writes, so simulated movement is not
        // mistaken here for a move made by game code.
        if (n->transformVersion() == o.version) continue;
        o.version = n->transformVersion();
        Vec3 s = AbsScale(n);
        if (!SameScale(s, o.scale)) {
            o.scale = s;
            o.shape.reset(c->MakeShape(s));
            o.obj->setCollisionShape(o.shape.get());
        }
        o.obj->setWorldTransform(Pose(n->TransformPoint(c->center()), n->rotation()));
        // Rays and pair finding rely on this box, and the step itself will not refresh it for a
        // sleeping static object.
        I.world.updateSingleAabb(o.obj.get());
    }
    for (auto& [rb, op] : I.bodyObjects) {
        Object& o = *op;
        btRigidBody* b = o.body();
        if (!b) continue;
        Node* n = o.node;
        // Parts on child nodes that moved or were scaled relative to the body.
        bool partsMoved = false, offsetMoved = false;
        for (size_t i = 0; i < o.parts.size(); ++i) {
            Collider* c = o.parts[i];
            if (c->node() == n && o.version == n->transformVersion()) continue;
            if (c->node()->transformVersion() == o.partVersions[i]) continue;
            o.partVersions[i] = c->node()->transformVersion();
            Vec3 s = AbsScale(c->node());
            if (!SameScale(s, o.partScales[i])) {
                MarkDirty(rb);  // rescaled: the body is rebuilt below
                partsMoved = false;
                break;
            }
            if (o.single) {
                btTransform off = PartPose(c, n);
                // An exact comparison is enough: any difference only causes the pose to be pushed
                // again, even if the body's own node did not move.
                offsetMoved = !(off == o.offset);
                o.offset = off;
            } else {
                // Passing false puts off the compound's bounds, which are then recomputed once
                // after all parts have moved.
                static_cast<btCompoundShape*>(o.shape.get())->updateChildTransform(int(i), PartPose(c, n), false);
                partsMoved = true;
            }
        }
        if (partsMoved) static_cast<btCompoundShape*>(o.shape.get())->recalculateLocalAabb();
        if (n->transformVersion() != o.version || offsetMoved) {
            o.version = n->transformVersion();
            btTransform t = Pose(n->position(), n->rotation()) * o.offset;
            o.motion->xform = t;
            b->setWorldTransform(t);
            // A kinematic body keeps its old interpolation pose on purpose: Bullet derives its
            // velocity from the difference to the new one. For a dynamic body both are set, so the
            // move is a teleport, and a sleeping body wakes.
            if (o.kind == Kind::Dynamic) {
                b->setInterpolationWorldTransform(t);
                b->activate(true);
            }
            I.world.updateSingleAabb(b);
        }
    }
    // A rescaled part marked its body above. The rebuild waits until the loop is over, because
    // Resolve replaces the Bullet bodies that the loop holds pointers to.
    if (I.structureDirty) Resolve();
}

void PhysicsWorld::FixedStep(float dt) {
    auto& I = *impl_;
    Sync();
    for (auto& [rb, op] : I.bodyObjects) {
        Object& o = *op;
        btRigidBody* b = o.body();
        if (!b || o.kind != Kind::Dynamic) continue;
        if (rb->wake_) {
            b->activate(true);
            rb->wake_ = false;
        }
        // A sleeping body gets no velocity, and its pending forces stay on the Rigidbody until it
        // is active again.
        if (!b->isActive()) continue;
        b->setLinearVelocity(ToBt(rb->velocity_) * b->getLinearFactor());
        // The angular acceleration is applied here as a velocity change: a spin of 1 with
        // acceleration 10 at dt 0.02 becomes 1.2.
        b->setAngularVelocity(ToBt(rb->angularVelocity_ + rb->angularAccel_ * dt) * b->getAngularFactor());
        if (rb->force_ != Vec3(0.f)) b->applyCentralForce(ToBt(rb->force_));
        if (rb->torque_ != Vec3(0.f)) b->applyTorque(ToBt(rb->torque_));
        // Changes the angular velocity immediately, so it must come after setAngularVelocity,
        // which would overwrite it.
        if (rb->torqueImpulse_ != Vec3(0.f)) b->applyTorqueImpulse(ToBt(rb->torqueImpulse_));
        rb->force_ = rb->torque_ = rb->torqueImpulse_ = rb->angularAccel_ = Vec3(0.f);
    }
    // Zero substeps makes Bullet advance by exactly dt once, without collecting leftover time or
    // interpolating.
    I.world.stepSimulation(dt, 0, dt);
    // Nodes are updated before events go out, so callbacks see poses from after the step. Contacts
    // are copied into events first, because a callback may remove objects whose manifolds would
    // still be being read.
    PullTransforms();
    CollectContacts();
    DeliverContacts();
}

void PhysicsWorld::PullTransforms() {
    for (auto& [rb, op] : impl_->bodyObjects) {
        Object& o = *op;
        btRigidBody* b = o.body();
        if (!b) continue;
        if (o.kind == Kind::Kinematic) {
            // The node drives a kinematic body, so only the velocity Bullet derived from its
            // movement comes back.
            rb->velocity_ = FromBt(b->getLinearVelocity());
            rb->angularVelocity_ = FromBt(b->getAngularVelocity());
            continue;
        }
        if (!b->isActive()) {
            rb->velocity_ = rb->angularVelocity_ = Vec3(0.f);
            continue;
        }
        const btTransform& t = b->getWorldTransform();
        // Undoes body = node * offset. With an offset of (0, 1, 0) and no rotation, a body at (5,
        // 3, 0) puts the node at (5, 2, 0).
        btTransform np = o.single ? t * o.offset.inverse() : t;
        Node* n = o.node;
        n->SetPosition(FromBt(np.getOrigin()));
        n->SetRotation(FromBt(np.getRotation()));
        o.version = n->transformVersion();
        // Parts on child nodes moved along with the body. Recording their versions stops the next
        // push from recomputing unchanged poses.
        for (size_t i = 0; i < o.parts.size(); ++i) o.partVersions[i] = o.parts[i]->node()->transformVersion();
        o.motion->xform = t;
        rb->velocity_ = FromBt(b->getLinearVelocity());
        rb->angularVelocity_ = FromBt(b->getAngularVelocity());
    }
}

// Reports only the start of a touch, with different limits for start and end. Points at 0.01 do
// not start one; 0.004 does; going back to 0.01 keeps it alive while Bullet still holds a point,
// so jitter does not repeat the event.
void PhysicsWorld::CollectContacts() {
    auto& I = *impl_;
    std::unordered_set<uint64_t> now;
    int n = I.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = I.dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        auto* a = static_cast<Object*>(m->getBody0()->getUserPointer());
        auto* b = static_cast<Object*>(m->getBody1()->getUserPointer());
        if (!a || !b) continue;
        uint64_t key = PairKey(a->id, b->id);
        // Two objects can own several manifolds, such as one per compound part. The first that
        // counts settles the pair, so one touch gives one event.
        if (now.count(key)) continue;
        bool was = I.touching.count(key) > 0;
        int deepest = -1;
        // Starting at the limit means only points at or below it qualify. Distance is negative in
        // penetration, so of 0.003 and -0.01 the second is chosen.
        float best = kTouchDistance;
        for (int p = 0; p < count; ++p) {
            float d = m->getContactPoint(p).getDistance();
            if (d <= best) {
                best = d;
                deepest = p;
            }
        }
        if (was) {
            now.insert(key);
            continue;
        }
        if (deepest < 0) continue;
        now.insert(key);
        const btManifoldPoint& pt = m->getContactPoint(deepest);
        Impl::Event e;
        e.a = a->owner()->weak();
        e.b = b->owner()->weak();
        e.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        e.normalOnA = FromBt(pt.m_normalWorldOnB);  // from B towards A
        e.trigger = a->trigger || b->trigger;
        I.events.push_back(std::move(e));
    }
    // Replacing the whole set forgets separated pairs, so their next touch counts as an enter
    // again.
    I.touching = std::move(now);
}

namespace {
void Deliver(Node* self, Node* other, Vec3 point, Vec3 normal, bool trigger) {
    if (!self || !self->IsAlive() || !self->activeInHierarchy()) return;
    Collision c{other, point, normal};
    // Works on a copy of the list, since a callback may add or remove components. The checks
    // inside the loop are repeated for each component because an earlier callback may have
    // destroyed or disabled it or its node.
    auto comps = self->components();
    for (auto& comp : comps) {
        if (!comp->IsAlive() || !comp->enabled() || !self->activeInHierarchy()) continue;
        if (trigger) comp->OnTriggerEnter(c);
        else comp->OnCollisionEnter(c);
    }
}
}  // namespace

void PhysicsWorld::DeliverContacts() {
    // Taking the list out first keeps this loop intact if a callback leads to new events being
    // queued.
    auto events = std::move(impl_->events);
    impl_->events.clear();
    for (auto& e : events) {
        auto a = e.a.lock();
        auto b = e.b.lock();
        if (!a || !b) continue;
        Deliver(a.get(), b.get(), e.point, e.normalOnA, e.trigger);
        // The normal is flipped so that each side receives one pointing from the other node
        // towards itself. The locked pointers keep both nodes in memory even if the first callback
        // destroys one; Deliver then skips it.
        Deliver(b.get(), a.get(), e.point, -e.normalOnA, e.trigger);
    }
}

// ---- queries ----------------------------------------------------------------------------

namespace {
struct MaskedRay : public btCollisionWorld::ClosestRayResultCallback {
    uint32_t mask;
    bool hitTriggers;
    Collider* collider = nullptr;
    MaskedRay(const btVector3& from, const btVector3& to, uint32_t m, bool t)
        : ClosestRayResultCallback(from, to), mask(m), hitTriggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<PhysicsWorld::Object*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        if (!o) return false;
        if (o->trigger && !hitTriggers) return false;
        // The parts of a body can lie on different layers, so the mask cannot be applied to the
        // body as a whole. It is checked per part in addSingleResult.
        if (o->isBody) return !o->parts.empty();
        return (mask & LayerBit(o->layer())) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        auto* o = static_cast<PhysicsWorld::Object*>(r.m_collisionObject->getUserPointer());
        Collider* c = o->collider;
        if (o->isBody) {
            // For a compound, Bullet passes the child index here, which matches the order of
            // parts. A lone box or sphere comes without shape info and means part 0.
            int i = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            if (i < 0 || i >= int(o->parts.size())) return m_closestHitFraction;
            c = o->parts[size_t(i)];
            // Returning the fraction unchanged ignores this hit and lets the ray go on to whatever
            // lies behind it.
            if (!(mask & LayerBit(c->node()->layer()))) return m_closestHitFraction;
        }
        collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask, bool hitTriggers) {
    hit = RaycastHit{};
    float len = glm::length(direction);
    // Written as negated comparisons so that NaN is rejected too. The hit has already been reset,
    // so a failed call leaves no old result in it.
    if (!(len > 1e-8f) || !(maxDistance > 0.f)) return false;
    Vec3 dir = direction / len;
    // The cap keeps the end point finite when the caller passes an infinite or huge distance.
    float dist = std::min(maxDistance, 1e5f);
    Sync();
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    MaskedRay cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.collider) return false;
    auto* o = static_cast<Object*>(cb.m_collisionObject->getUserPointer());
    hit.collider = cb.collider;
    hit.rigidbody = o->rb;
    // For a collider on a child of a body, hit.collider names the part that was struck while
    // hit.node is the body's node.
    hit.node = o->owner();
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(FromBt(cb.m_hitNormalWorld));
    // The fraction runs along the from-to segment, so 0.25 of a 40 unit ray is 10 units, whatever
    // the length of the direction passed in.
    hit.distance = cb.m_closestHitFraction * dist;
    return true;
}

}  // namespace engine
