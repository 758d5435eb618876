#pragma once
// Object pool: spawns templates, keeps despawned instances deactivated, hands them back on the
// next spawn of the same template. One sub-pool per template, made on its first spawn.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/template.h"

namespace engine {

class ObjectPool : public Component {
public:
    // At the template's own placement.
    Node* Spawn(const TemplatePtr& tpl);
    Node* Spawn(const TemplatePtr& tpl, Vec3 position, Quat rotation);
    // Spawns the template a prototype (or any instance) was built from.
    Node* Spawn(const Node* prototype) { return prototype ? Spawn(prototype->sourceTemplate()) : nullptr; }
    Node* Spawn(const Node* prototype, Vec3 position, Quat rotation) {
        return prototype ? Spawn(prototype->sourceTemplate(), position, rotation) : nullptr;
    }
    void Despawn(Node* instance);
    void Despawn(Node* instance, float delay);
    void DespawnAll();

    bool IsSpawned(const Node* instance) const;
    int SpawnedCount() const;
    int FreeCount(const std::string& templateId) const;
    std::vector<Node*> Spawned() const;

    void Update() override;

private:
    struct SubPool {
        TemplatePtr tpl;
        Vec3 pos{0.f};
        Quat rot = Identity();
        Vec3 scale{1.f};
        bool placementKnown = false;
        std::vector<std::weak_ptr<Node>> free;
    };
    Node* SpawnImpl(const TemplatePtr& tpl, const Vec3* pos, const Quat* rot);
    std::unordered_map<std::string, SubPool> pools_;
    // Instances out of the pool, with the order they were spawned in: DespawnAll and Spawned go
    // by that order (not by address), so which instance is reused next is the same on every run.
    struct Out { std::string id; std::weak_ptr<Node> node; uint64_t order; };
    std::unordered_map<const Node*, Out> spawned_;
    uint64_t nextOrder_ = 0;
    struct Delayed { std::weak_ptr<Node> node; double at; };
    std::vector<Delayed> delayed_;
};

}  // namespace engine
