/*
 * Keeps a tree of nodes with lazily computed world matrices and an active state that is pushed
 * down to components. Setters change local values and mark the subtree dirty; localToWorld
 * rebuilds a matrix on the next read. A change of parent or active flag ends in
 * UpdateActiveInHierarchy, which drives Awake, OnEnable and OnDisable and queues Start with the
 * scene.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/scene.h"

namespace engine {

Node::Node(Scene* scene, std::string name) : scene_(scene), name_(std::move(name)) {}
Node::~Node() = default;

void Node::SetLayer(int l) { layer_ = std::clamp(l, 0, 31); }

Node* Node::GetChild(int i) const {
    if (i < 0 || i >= int(children_.size())) return nullptr;
    return children_[size_t(i)].get();
}

// Takes the first child with a matching name at each level and does not backtrack to a later one
// of the same name. An empty path returns this node.
Node* Node::Find(std::string_view path) {
    Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Node* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return cur;
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return int(i);
    return 0;
}

bool Node::IsChildOf(const Node* ancestor) const {
    // The walk starts at the node itself, so a node counts as its own child.
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

void Node::SetAsLastSibling() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](const std::shared_ptr<Node>& c) { return c.get() == this; });
    if (it == sib.end()) return;
    std::shared_ptr<Node> self = *it;
    sib.erase(it);
    sib.push_back(std::move(self));
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (!newParent) newParent = scene_->root();
    // Moving a node below itself or one of its descendants would make a cycle, so such calls do
    // nothing.
    if (newParent == parent_ || newParent == this || newParent->IsChildOf(this)) return;
    // World values depend on the parent chain, so they must be read before parent_ changes.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    // The parent's list holds an owning reference; this one keeps the node alive between the erase
    // and the push.
    std::shared_ptr<Node> self = shared_from_this();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
    }
    parent_ = newParent;
    newParent->children_.push_back(self);
    if (worldPositionStays) {
        Mat4 inv = glm::inverse(newParent->localToWorld());
        localPos_ = Vec3(inv * Vec4(wp, 1.f));
        localRot_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
        Vec3 ps = newParent->lossyScale();
        // A world scale of 6 under a parent scale of 2 gives a local 3. A zero parent scale cannot
        // be divided out, so the world value is used as it is.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    MarkWorldDirty();
    // Runs last, so callbacks triggered by the move see the new parent and placement.
    UpdateActiveInHierarchy(newParent->activeInHierarchy_);
}

void Node::SetLocalPosition(Vec3 p) {
    localPos_ = p;
    MarkWorldDirty();
}
void Node::SetLocalRotation(Quat q) {
    localRot_ = glm::normalize(q);
    MarkWorldDirty();
}
void Node::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkWorldDirty();
}

// A dirty node's descendants are all dirty (a world transform is computed parent first), so the
// walk stops at nodes that are dirty already.
void Node::MarkWorldDirty() {
    // Counted before the early return, so a change to an already dirty node still shows in its
    // version.
    ++transformVersion_;
    if (worldDirty_) return;
    worldDirty_ = true;
    for (auto& c : children_) c->MarkWorldDirty();
}

// Hot: every world placement goes through here, so its matrix maths is always inlined.
[[gnu::flatten]] const Mat4& Node::localToWorld() const {
    if (worldDirty_) {
        // Applied right to left: a point is scaled, then turned, then moved.
        Mat4 local = glm::translate(Mat4(1.f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.f), localScale_);
        world_ = parent_ ? parent_->localToWorld() * local : local;
        worldDirty_ = false;
    }
    return world_;
}

Mat4 Node::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Node::position() const { return Vec3(localToWorld()[3]); }

// Multiplies the quaternions up the parent chain rather than extracting a rotation from the
// matrix, where scale would distort it.
Quat Node::rotation() const {
    Quat r = localRot_;
    for (const Node* p = parent_; p; p = p->parent_) r = p->localRot_ * r;
    return r;
}

// A per-axis product that ignores rotation, so below a rotated parent with uneven scale it only
// approximates the true size.
Vec3 Node::lossyScale() const {
    Vec3 s = localScale_;
    for (const Node* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

[[gnu::flatten]] void Node::SetPosition(Vec3 p) {
    if (parent_) {
        SetLocalPosition(Vec3(glm::inverse(parent_->localToWorld()) * Vec4(p, 1.f)));
    } else {
        SetLocalPosition(p);
    }
}

void Node::SetRotation(Quat q) {
    if (parent_) SetLocalRotation(glm::inverse(parent_->rotation()) * q);
    else SetLocalRotation(q);
}

void Node::LookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - position();
    // A target at the node's own position gives no direction; returning keeps the current
    // rotation, where LookRotation would give identity.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

void Node::Rotate(Vec3 e) { SetLocalRotation(localRot_ * Euler(e)); }

Vec3 Node::TransformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1.f)); }
Vec3 Node::InverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1.f)); }

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Without a parent, only the scene root and the persistent root can become active. The prefab
    // root and a root still being loaded stay inactive.
    UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : (this == scene_->root() || this == scene_->persistentRoot()));
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_ && alive_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // A copy, because callbacks may add components to this node while the loop runs.
    auto comps = components_;
    for (auto& c : comps) {
        if (!c->alive_) continue;
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Awake may have switched the node off again, hence the second look at
            // activeInHierarchy_. onEnableCalled_ pairs each OnEnable with one OnDisable.
            if (c->enabled_ && !c->onEnableCalled_ && activeInHierarchy_) {
                c->onEnableCalled_ = true;
                c->OnEnable();
                if (!c->started_) scene_->QueueStart(c.get());
            }
        } else if (c->onEnableCalled_) {
            c->onEnableCalled_ = false;
            c->OnDisable();
        }
    }
    scene_->OnNodeActivated(this, now);
    // Children get the current flag rather than now, since a callback may have changed it, and a
    // child moved to another parent meanwhile is skipped.
    auto kids = children_;
    for (auto& ch : kids)
        if (ch->parent_ == this) ch->UpdateActiveInHierarchy(activeInHierarchy_);
}

Component* Node::AttachComponent(std::shared_ptr<Component> c) {
    c->node_ = this;
    components_.push_back(c);
    scene_->OnComponentAdded(c.get());
    // On an inactive node nothing runs yet; UpdateActiveInHierarchy calls Awake at the first
    // activation.
    if (activeInHierarchy_) {
        c->awoken_ = true;
        c->Awake();
        // Awake may have destroyed the component or toggled the node, in which case OnEnable must
        // not run or has already run.
        if (c->alive_ && c->enabled_ && activeInHierarchy_ && !c->onEnableCalled_) {
            c->onEnableCalled_ = true;
            c->OnEnable();
            scene_->QueueStart(c.get());
        }
    }
    return c.get();
}

void Node::RemoveComponent(Component* c) { scene_->Destroy(c); }

void Node::SendEvent(const std::string& eventName) {
    auto comps = components_;
    for (auto& c : comps) {
        // Checked just before each call, so a component destroyed by an earlier handler is
        // skipped. The node's own active state is not considered.
        if (!c->alive_ || !c->enabled_) continue;
        auto it = c->events_.find(eventName);
        if (it != c->events_.end()) it->second();
    }
}

// Only sets flags, for the whole subtree at once, so lookups skip these components and a second
// Destroy is ignored. The callbacks run later in Scene::ProcessDestroys.
void Node::MarkDestroyed() {
    alive_ = false;
    for (auto& c : components_) c->alive_ = false;
    for (auto& ch : children_) ch->MarkDestroyed();
}

}  // namespace engine
