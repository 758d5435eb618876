#pragma once
// A scene object: name, tag, layer, active flag, a transform in a hierarchy, and components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/template.h"

namespace engine {

class Component;
class Scene;

class Node : public std::enable_shared_from_this<Node> {
public:
    Node(Scene* scene, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene* scene() const { return scene_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);

    // Active flag: a node is active in the hierarchy when it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // False once Destroy has been asked for (the node itself goes at the end of the frame).
    bool IsAlive() const { return alive_; }

    // Hierarchy.
    Node* parent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Node* GetChild(int i) const;
    Node* Find(std::string_view path);  // "a/b/c" below this node
    int SiblingIndex() const;
    // Moves the node to the end of its parent's children (drawn last, on top of its siblings).
    void SetAsLastSibling();
    // Reparents the node; keeps its world placement when worldPositionStays.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    bool IsChildOf(const Node* ancestor) const;

    // Local transform.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return EulerAngles(localRot_); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Euler(e)); }

    // World transform.
    const Mat4& localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    void SetEulerAngles(Vec3 e) { SetRotation(Euler(e)); }
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    void LookAt(Vec3 target, Vec3 worldUp = kUp);
    void LookAt(const Node& target, Vec3 worldUp = kUp) { LookAt(target.position(), worldUp); }
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    void Rotate(Vec3 eulerDegrees);  // local-space rotation, as a turn about the node's own axes
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }

    // Bumped whenever the world transform of this node changes (for caches such as physics).
    uint64_t transformVersion() const { return transformVersion_; }

    // Components.
    template <typename T, typename... Args> T* AddComponent(Args&&... args);
    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent() const;
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T> bool RemoveComponent();
    void RemoveComponent(Component* c);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Animation or message events by name, to every enabled component that handles the name.
    void SendEvent(const std::string& eventName);

    // The template this node's tree was built from (set on the root of an instance), if any.
    const TemplatePtr& sourceTemplate() const { return sourceTemplate_; }
    void SetSourceTemplate(TemplatePtr t) { sourceTemplate_ = std::move(t); }

    std::shared_ptr<Node> shared() { return shared_from_this(); }
    std::weak_ptr<Node> weak() { return weak_from_this(); }

private:
    friend class Scene;
    friend class Component;
    Component* AttachComponent(std::shared_ptr<Component> c);
    void MarkWorldDirty();
    void UpdateActiveInHierarchy(bool parentActive);
    void MarkDestroyed();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool alive_ = true;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::shared_ptr<Component>> components_;

    Vec3 localPos_{0.f};
    Quat localRot_ = Identity();
    Vec3 localScale_{1.f};
    TemplatePtr sourceTemplate_;
    mutable Mat4 world_{1.f};
    mutable bool worldDirty_ = true;
    uint64_t transformVersion_ = 0;
};

}  // namespace engine

#include "engine/core/component.h"

namespace engine {

template <typename T, typename... Args> T* Node::AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

template <typename T> T* Node::GetComponent() const {
    for (auto& c : components_)
        if (c->alive_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T> T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T> T* Node::GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
        if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
}

template <typename T> std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (auto& c : components_)
        if (c->alive_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) {
        auto sub = ch->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <typename T> bool Node::RemoveComponent() {
    if (auto* t = GetComponent<T>()) {
        RemoveComponent(t);
        return true;
    }
    return false;
}

}  // namespace engine
