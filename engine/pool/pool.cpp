/*
 * Hands out instances of templates and takes them back switched off, so that later spawns can
 * reuse them. A spawn tries the template's free list first and builds a new instance when no live
 * one is left there; a despawn moves the entry from the spawned map to that list and then applies
 * the keep limits. One counter stamps spawns and despawns alike, so a stamp identifies one
 * particular spawn and also orders free instances by age. Delayed despawns wait in a queue that
 * Update works through.
 */
#include "engine/pool/pool.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

// Both loops run over copies, because a hook may add or remove components or children and would
// invalidate iterators into the node's own lists.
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
    PruneDestroyed();
    // Creates the sub-pool on first use. The reference survives spawns nested in this one, since
    // unordered_map does not move its elements when it grows.
    SubPool& sp = pools_[tpl->id];
    if (!sp.tpl) sp.tpl = tpl;
    Node* inst = nullptr;
    // Takes the most recently despawned instance and discards entries whose node has been
    // destroyed since.
    while (!sp.free.empty() && !inst) {
        auto n = sp.free.back().node.lock();
        sp.free.pop_back();
        if (n && n->IsAlive()) inst = n.get();
    }
    if (inst) {
        // A reused instance still has the placement of its last use, so the one recorded at the
        // first build is put back.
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
        // Switched off itself before leaving the inactive holder; otherwise moving it under an
        // active pool node would wake it before it is placed.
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
    // Registered before activation and hooks, so code they run can already find or despawn the
    // instance.
    spawned_[inst] = {tpl->id, inst->weak(), ++serial_};
    inst->SetActive(true);
    SendSpawnHook(inst, true);
    return inst;
}

const ObjectPool::Entry* ObjectPool::Find(const Node* instance) const {
    auto it = spawned_.find(instance);
    if (it == spawned_.end()) return nullptr;
    // A node destroyed while spawned may have left its address to a newer node.
    auto n = it->second.node.lock();
    return n && n.get() == instance ? &it->second : nullptr;
}

void ObjectPool::PruneDestroyed() {
    for (auto it = spawned_.begin(); it != spawned_.end();) {
        auto n = it->second.node.lock();
        if (!n || !n->IsAlive()) it = spawned_.erase(it);
        else ++it;
    }
}

void ObjectPool::Despawn(Node* instance) {
    if (!instance) return;
    const Entry* s = Find(instance);
    if (!s) {
        log::Warn("ObjectPool: {} is not spawned by this pool", instance->name());
        spawned_.erase(instance);
        return;
    }
    // Copied because the erase destroys what s points to. Erasing before the hooks means a hook
    // that despawns the same instance again finds no entry and only gets the warning.
    Entry entry = *s;
    spawned_.erase(instance);
    if (!instance->IsAlive()) return;
    SendSpawnHook(instance, false);
    instance->SetActive(false);
    if (instance->parent() != node()) instance->SetParent(node(), false);
    SubPool& sub = pools_[entry.id];
    sub.free.push_back({entry.node, ++serial_});
    Trim(sub);
}

// Free lists are oldest first, so dropping index 0 removes the longest unused: with
// keepPerTemplate 2 and a, b, c free, a goes.
void ObjectPool::Trim(SubPool& sub) {
    auto drop = [&](std::vector<SubPool::Free>& list, size_t i) {
        if (auto n = list[i].node.lock(); n && n->IsAlive()) scene()->Destroy(n.get());
        list.erase(list.begin() + long(i));
    };
    while (keepPerTemplate > 0 && int(sub.free.size()) > keepPerTemplate) drop(sub.free, 0);
    while (keepTotal > 0 && FreeTotal() > keepTotal) {
        SubPool* oldest = nullptr;
        // Comparing the front entries is enough to find the oldest overall: fronts stamped 5 and 9
        // lose the 5.
        for (auto& [id, p] : pools_)
            if (!p.free.empty() && (!oldest || p.free.front().serial < oldest->free.front().serial)) oldest = &p;
        if (!oldest) break;
        drop(oldest->free, 0);
    }
}

int ObjectPool::FreeTotal() const {
    int n = 0;
    for (auto& [id, p] : pools_) n += int(p.free.size());
    return n;
}

void ObjectPool::Despawn(Node* instance, float delay) {
    if (!instance) return;
    if (delay <= 0.f) {
        Despawn(instance);
        return;
    }
    const Entry* s = Find(instance);
    // Real stamps start at 1, so 0 marks an instance that was not spawned here, and Update drops
    // the request.
    delayed_.push_back({instance->weak(), scene()->time.time + delay, s ? s->serial : 0});
}

void ObjectPool::DespawnAll() {
    for (Node* n : Spawned()) Despawn(n);
    spawned_.clear();
    delayed_.clear();
}

bool ObjectPool::IsSpawned(const Node* instance) const { return Find(instance) != nullptr; }

int ObjectPool::SpawnedCount() const {
    int n = 0;
    for (auto& [k, v] : spawned_) n += Find(k) != nullptr;
    return n;
}

int ObjectPool::FreeCount(const std::string& id) const {
    auto it = pools_.find(id);
    if (it == pools_.end()) return 0;
    int n = 0;
    for (auto& f : it->second.free) n += !f.node.expired();
    return n;
}

std::vector<Node*> ObjectPool::Spawned() const {
    // In spawn order, so what follows from the list does not depend on where nodes live.
    std::vector<std::pair<uint64_t, Node*>> live;
    for (auto& [n, v] : spawned_)
        if (Find(n)) live.emplace_back(v.serial, const_cast<Node*>(n));
    std::sort(live.begin(), live.end());
    std::vector<Node*> out;
    for (auto& [serial, n] : live) out.push_back(n);
    return out;
}

void ObjectPool::Update() {
    if (delayed_.empty()) return;
    double now = scene()->time.time;
    // Moved out first, since despawn hooks may queue new delays while the loop runs.
    auto due = std::move(delayed_);
    delayed_.clear();
    for (auto& d : due) {
        auto n = d.node.lock();
        if (!n) continue;
        const Entry* s = Find(n.get());
        if (!s || s->serial != d.serial) continue;  // despawned already; a later spawn is not ours
        if (now + 1e-6 >= d.at) Despawn(n.get());
        else delayed_.push_back(d);
    }
}

}  // namespace engine
