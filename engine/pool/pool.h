#pragma once
// Object pool: spawns templates, keeps despawned instances deactivated, hands them back on the
// next spawn of the same template. One sub-pool per template, made on its first spawn.
// An instance destroyed while spawned simply leaves the pool.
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
    // After `delay` seconds of game time, unless the instance was despawned (and perhaps
    // spawned again) before then.
    void Despawn(Node* instance, float delay);
    void DespawnAll();

    bool IsSpawned(const Node* instance) const;
    int SpawnedCount() const;
    int FreeCount(const std::string& templateId) const;
    std::vector<Node*> Spawned() const;  // in spawn order

    void Update() override;

    // How many despawned instances are kept for reuse: of one template, and in all (0: no
    // limit). Beyond a limit the instance despawned longest ago is destroyed, so a pool that
    // meets many templates stops growing.
    int keepPerTemplate = 0;
    int keepTotal = 0;
    int FreeTotal() const;

private:
    struct SubPool {
        TemplatePtr tpl;
        Vec3 pos{0.f};
        Quat rot = Identity();
        Vec3 scale{1.f};
        bool placementKnown = false;
        struct Free { std::weak_ptr<Node> node; uint64_t serial; };
        std::vector<Free> free;  // oldest first
    };
    struct Entry { std::string id; std::weak_ptr<Node> node; uint64_t serial; };
    Node* SpawnImpl(const TemplatePtr& tpl, const Vec3* pos, const Quat* rot);
    const Entry* Find(const Node* instance) const;
    void Trim(SubPool& sub);
    void PruneDestroyed();
    std::unordered_map<std::string, SubPool> pools_;
    std::unordered_map<const Node*, Entry> spawned_;
    uint64_t serial_ = 0;
    struct Delayed { std::weak_ptr<Node> node; double at; uint64_t serial; };
    std::vector<Delayed> delayed_;
};

}  // namespace engine
