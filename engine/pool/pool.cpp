#include "engine/pool/pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

static void SendSpawnHook(Node* n, bool spawned) {
    for (auto& c : std::vector(n->components())) {
        if (!c->IsAlive()) continue;
        if (spawned) c->OnSpawned();
        else c->OnDespawned();
    }
    for (auto& ch : std::vector(n->children())) SendSpawnHook(ch.get(), spawned);
}

Node* ObjectPool::Spawn(const TemplatePtr& tpl) { return SpawnImpl(tpl, nullptr, nullptr); }

Node* ObjectPool::Spawn(const TemplatePtr& tpl, Vec3 position, Quat rotation) { return SpawnImpl(tpl, &position, &rotation); }

Node* ObjectPool::SpawnImpl(const TemplatePtr& tpl, const Vec3* pos, const Quat* rot) {
    if (!tpl) {
        log::Error("ObjectPool: spawn of an empty template");
        return nullptr;
    }
    SubPool& sp = pools_[tpl->id];
    if (!sp.tpl) sp.tpl = tpl;
    Node* inst = nullptr;
    while (!sp.free.empty() && !inst) {
        auto n = sp.free.back().lock();
        sp.free.pop_back();
        if (n && n->IsAlive()) inst = n.get();
    }
    if (inst) {
        inst->SetLocalPosition(sp.pos);
        inst->SetLocalRotation(sp.rot);
        inst->SetLocalScale(sp.scale);
    } else {
        // Build inactive so the instance wakes up where it is placed.
        Node* holder = scene()->CreateNode("__spawn", node());
        holder->SetActive(false);
        inst = scene()->Instantiate(tpl, holder);
        if (!inst) {
            scene()->Destroy(holder);
            return nullptr;
        }
        inst->SetActive(false);
        inst->SetParent(node(), false);
        scene()->Destroy(holder);
        if (!sp.placementKnown) {
            sp.pos = inst->localPosition();
            sp.rot = inst->localRotation();
            sp.scale = inst->localScale();
            sp.placementKnown = true;
        }
    }
    if (pos) inst->SetPosition(*pos);
    if (rot) inst->SetRotation(*rot);
    spawned_[inst] = {tpl->id, inst->weak(), nextOrder_++};
    inst->SetActive(true);
    SendSpawnHook(inst, true);
    return inst;
}

void ObjectPool::Despawn(Node* instance) {
    if (!instance) return;
    auto it = spawned_.find(instance);
    if (it == spawned_.end()) {
        log::Warn("ObjectPool: {} is not spawned by this pool", instance->name());
        return;
    }
    std::string id = it->second.id;
    std::weak_ptr<Node> weak = it->second.node;
    spawned_.erase(it);
    if (!instance->IsAlive()) return;
    SendSpawnHook(instance, false);
    instance->SetActive(false);
    if (instance->parent() != node()) instance->SetParent(node(), false);
    pools_[id].free.push_back(weak);
}

void ObjectPool::Despawn(Node* instance, float delay) {
    if (!instance) return;
    if (delay <= 0.f) {
        Despawn(instance);
        return;
    }
    delayed_.push_back({instance->weak(), scene()->time.time + delay});
}

void ObjectPool::DespawnAll() {
    for (Node* n : Spawned()) Despawn(n);
    delayed_.clear();
}

bool ObjectPool::IsSpawned(const Node* instance) const { return spawned_.count(instance) > 0; }

int ObjectPool::SpawnedCount() const { return int(spawned_.size()); }

int ObjectPool::FreeCount(const std::string& id) const {
    auto it = pools_.find(id);
    if (it == pools_.end()) return 0;
    int n = 0;
    for (auto& w : it->second.free) n += !w.expired();
    return n;
}

std::vector<Node*> ObjectPool::Spawned() const {
    std::vector<const Out*> live;
    for (auto& [n, v] : spawned_)
        if (!v.node.expired()) live.push_back(&v);
    std::sort(live.begin(), live.end(), [](const Out* a, const Out* b) { return a->order < b->order; });
    std::vector<Node*> out;
    for (const Out* v : live) out.push_back(v->node.lock().get());
    return out;
}

void ObjectPool::Update() {
    if (delayed_.empty()) return;
    double now = scene()->time.time;
    auto due = delayed_;
    delayed_.clear();
    for (auto& d : due) {
        auto n = d.node.lock();
        if (!n) continue;
        if (now + 1e-6 >= d.at) {
            if (IsSpawned(n.get())) Despawn(n.get());
        } else {
            delayed_.push_back(d);
        }
    }
}

}  // namespace engine
