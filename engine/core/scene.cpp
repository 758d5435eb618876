/*
 * Runs a game world one frame at a time through Step: node tree, component life cycle, routines,
 * tweens and scene changes. New components wait in pendingStart_ for their Start, and destroyed
 * objects wait in queues that ProcessDestroys empties near the end of the frame, which lets
 * components_ hold raw pointers. A scene is built step by step under an inactive root that
 * SwitchToLoaded then swaps in. System and component loops in Step go by index, because callbacks
 * may append to those lists.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace engine {

struct Scene::RoutineEntry {
    std::weak_ptr<Component> owner;
    // Null means the routine has no owner, which an expired weak pointer alone could not tell from
    // an owner that is gone.
    Component* ownerRaw = nullptr;
    Routine routine;
    // Stopping only sets this flag; RunRoutines erases the entry after its loop, so a routine can
    // stop itself without its coroutine being destroyed while it runs.
    bool stopped = false;
};

namespace {
Scene* g_currentScene = nullptr;  // the scene whose routines are being resumed or started
}

Scene::Scene(uint64_t seed) : random(seed), tweens_(std::make_unique<TweenManager>(&random)) {
    sceneRoot_ = std::make_shared<Node>(this, "SceneRoot");
    persistentRoot_ = std::make_shared<Node>(this, "DontDestroyOnLoad");
    prefabRoot_ = std::make_shared<Node>(this, "Prefabs");
    // New nodes copy the parent's active state, so whatever is built below this root stays asleep:
    // no Awake, no Start.
    prefabRoot_->activeSelf_ = false;
    sceneRoot_->activeInHierarchy_ = true;
    persistentRoot_->activeInHierarchy_ = true;
}

Scene::~Scene() {
    // Routines and tweens go first, while the nodes they may work on still exist. The destructor
    // itself calls no OnDisable or OnDestroy; it only marks the nodes dead.
    routines_.clear();
    tweens_->KillAll(false);
    sceneRoot_->MarkDestroyed();
    persistentRoot_->MarkDestroyed();
    prefabRoot_->MarkDestroyed();
    if (loading_ && loading_->root) loading_->root->MarkDestroyed();
    systems_.clear();
}

Node* Scene::CreateNode(std::string name, Node* parent) {
    auto n = std::make_shared<Node>(this, std::move(name));
    // Nodes without a parent go under the loading root only while a build step runs. Nodes that
    // game code creates between two steps of an async load still join the current scene.
    Node* p = parent ? parent : (loading_ && loading_->root && buildingStep_ ? loading_->root.get() : sceneRoot_.get());
    n->parent_ = p;
    p->children_.push_back(n);
    // The flag can be copied directly, since a new node has no components that need callbacks.
    n->activeInHierarchy_ = p->activeInHierarchy_;
    return n.get();
}

Node* Scene::Instantiate(const Template& tpl, Node* parent) {
    if (!tpl.build) {
        log::Error("Template '{}' has no builder", tpl.id);
        return nullptr;
    }
    return tpl.build(*this, parent);
}

Node* Scene::Instantiate(const TemplatePtr& tpl, Node* parent) {
    if (!tpl) {
        log::Error("Instantiate of an empty template");
        return nullptr;
    }
    Node* n = Instantiate(*tpl, parent);
    if (n) n->SetSourceTemplate(tpl);
    return n;
}

Node* Scene::CreatePrefab(const TemplatePtr& tpl) { return Instantiate(tpl, prefabRoot_.get()); }

void Scene::Destroy(Node* node, float delay) {
    if (!node || !node->alive_) return;
    // The delay counts scaled game time, so a timeScale of 0 holds it. Until then the node stays
    // alive, and the weak handle allows it to be destroyed earlier.
    if (delay > 0.f) {
        delayedDestroys_.push_back({node->weak(), time.time + delay});
        return;
    }
    node->MarkDestroyed();
    destroyQueue_.push_back(node->shared());
}

void Scene::Destroy(Component* c) {
    if (!c || !c->alive_) return;
    c->alive_ = false;
    componentDestroyQueue_.push_back(c->shared_from_this());
}

void Scene::DontDestroyOnLoad(Node* node) {
    if (!node || node->IsChildOf(persistentRoot_.get())) return;
    node->SetParent(persistentRoot_.get(), true);
}

Node* Scene::FindNode(std::string_view name) const {
    // The stack pops from the back, so the scene root is searched before the persistent root, and
    // children pushed in reverse come out in order. Inactive subtrees are skipped whole.
    std::vector<const Node*> stack{persistentRoot_.get(), sceneRoot_.get()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n->activeInHierarchy_) continue;
        if (n->name_ == name && n != sceneRoot_.get() && n != persistentRoot_.get()) return const_cast<Node*>(n);
        for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void Scene::OnComponentAdded(Component* c) { components_.push_back(c); }

void Scene::QueueStart(Component* c) {
    // A node switched off and on again before its Start would otherwise queue the component twice.
    if (c->startQueued_ || c->started_) return;
    c->startQueued_ = true;
    pendingStart_.push_back(c->weak());
}

void Scene::OnNodeActivated(Node* n, bool active) {
    if (!active) {
        // Routines end when their node goes inactive and do not resume when it becomes active
        // again.
        for (auto& c : n->components_) StopRoutines(c.get());
    }
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->OnNodeActiveChanged(n, active);
}

void Scene::NotifyDestroyed(Node* n) {
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->OnNodeDestroyed(n);
}

// ---- routines ---------------------------------------------------------------------------

Routine* Scene::StartRoutine(Component* owner, Routine routine) {
    if (!routine.valid() || routine.done()) return nullptr;
    auto e = std::make_unique<RoutineEntry>();
    e->owner = owner ? owner->weak() : std::weak_ptr<Component>{};
    e->ownerRaw = owner;
    e->routine = std::move(routine);
    auto h = e->routine.handle();
    h.promise().scene = this;
    // The entry lives on the heap, so this pointer survives growth of routines_. It is valid until
    // RunRoutines erases the finished or stopped entry.
    Routine* out = &e->routine;
    // Listed before the first resume, so a stop requested during that run finds the entry.
    routines_.push_back(std::move(e));
    // Restored afterwards rather than cleared, because this call may be nested inside another
    // routine's resume.
    Scene* prev = g_currentScene;
    g_currentScene = this;
    h.resume();  // runs to its first wait
    g_currentScene = prev;
    return out;
}

void Scene::StopRoutine(Routine* r) {
    for (auto& e : routines_)
        if (&e->routine == r) e->stopped = true;
}

void Scene::StopRoutines(Component* owner) {
    // A null owner matches the routines that were started without one.
    for (auto& e : routines_)
        if (e->ownerRaw == owner) e->stopped = true;
}

size_t Scene::RoutineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->stopped && !e->routine.done()) ++n;
    return n;
}

static bool WaitElapsed(const Routine::promise_type& p, const Time& t) {
    // Resumes in a later frame than suspendFrame at the earliest, so even a wait of zero seconds
    // takes a frame.
    if (t.frameCount <= p.suspendFrame) return false;
    switch (p.wait) {
        case Routine::Wait::None:
        case Routine::Wait::Frame: return true;
        // The small tolerance absorbs rounding in the summed frame times, which could otherwise
        // cost an extra frame.
        case Routine::Wait::Seconds: return t.time + 1e-6 >= p.resumeAt;
        case Routine::Wait::RealSeconds: return t.unscaledTime + 1e-6 >= p.resumeAt;
        case Routine::Wait::Until: return !p.until || p.until();
    }
    return true;
}

void Scene::RunRoutines() {
    Scene* prev = g_currentScene;
    g_currentScene = this;
    // Routines started during this pass are left for the next frame; StartRoutine has already run
    // them to their first wait.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped || e->routine.done()) continue;
        if (e->ownerRaw) {
            auto owner = e->owner.lock();
            if (!owner || !owner->IsAlive()) {  // destroyed this frame: stop at once
                e->stopped = true;
                continue;
            }
        }
        // Nested routines form a chain of children in which the innermost one is waiting, so that
        // one is tested and resumed.
        auto leaf = e->routine.handle();
        while (leaf.promise().child) leaf = leaf.promise().child;
        if (!WaitElapsed(leaf.promise(), time)) continue;
        // Cleared before resuming, because the resumed body sets up its own next wait.
        leaf.promise().wait = Routine::Wait::None;
        leaf.promise().until = nullptr;
        leaf.resume();
    }
    g_currentScene = prev;
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped || e->routine.done(); }),
                    routines_.end());
}

// ---- frame ------------------------------------------------------------------------------

void Scene::RunStarts() {
    // Moving the list out means that components queued by a Start call begin in the next frame.
    auto pending = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& w : pending) {
        auto c = w.lock();
        if (!c) continue;
        // Cleared even when Start is skipped below, so a component that is inactive now can be
        // queued again when it is next enabled.
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
}

// The order carries meaning: starts come before updates, so a component's first Update follows its
// Start, and destroys come before Render, so nodes destroyed in this frame have left the tree.
void Scene::Step(float dt) {
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += dt;
    ++time.frameCount;

    // Fixed steps (physics) for the game time that has passed.
    fixedAccumulator_ += time.deltaTime;
    int steps = 0;
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over to the next
    // frame.
    while (fixedAccumulator_ + 1e-6 >= time.fixedDeltaTime && steps < 8) {
        for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->FixedStep(time.fixedDeltaTime);
        fixedAccumulator_ -= time.fixedDeltaTime;
        time.fixedTime += time.fixedDeltaTime;
        ++steps;
    }
    // After a long stall the remaining time is dropped, so physics falls behind instead of needing
    // ever more steps per frame.
    if (steps == 8) fixedAccumulator_ = 0;

    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->Input();
    // Before RunStarts, so a scene switched in here gets its Start calls in the same frame.
    AdvanceLoad();
    RunStarts();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->PreUpdate(time.deltaTime);

    // Components are freed only at the end of a frame, so the list holds no dangling pointer here.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->Update();
    }
    RunRoutines();
    tweens_->Update(time.deltaTime, time.unscaledDeltaTime);
    n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->PostUpdate(time.deltaTime);
    ProcessDestroys();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si].second->Render();
}

void Scene::ProcessDestroys() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        auto& d = delayedDestroys_[i];
        auto node = d.node.lock();
        if (!node || !node->alive_) {
            // i is not advanced after an erase, because the next entry has moved into this slot.
            delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
            continue;
        }
        if (time.time + 1e-6 >= d.at) {
            delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
            node->MarkDestroyed();
            destroyQueue_.push_back(node);
            continue;
        }
        ++i;
    }
    // Destroy callbacks may destroy more; keep going until nothing is queued. Everything destroyed
    // stays referenced until the component list has been pruned.
    std::vector<std::shared_ptr<Node>> graveNodes;
    std::vector<std::shared_ptr<Component>> graveComps;
    // The limit stops callbacks that keep destroying new objects from hanging the frame; what
    // remains stays queued for the next one.
    for (int guard = 0; guard < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& c : comps) {
            StopRoutines(c.get());
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                c->OnDisable();
            }
            // A component whose node was never active has not had Awake, so it gets no OnDestroy
            // either.
            if (c->awoken_) c->OnDestroy();
            if (Node* n = c->node_) {
                auto& v = n->components_;
                v.erase(std::remove(v.begin(), v.end(), c), v.end());
            }
            graveComps.push_back(c);
        }
        auto nodes = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& node : nodes) {
            // Depth-first: every node of the subtree leaves with its callbacks.
            std::vector<Node*> order;
            std::vector<Node*> stack{node.get()};
            while (!stack.empty()) {
                Node* n = stack.back();
                stack.pop_back();
                order.push_back(n);
                for (auto& ch : n->children_) stack.push_back(ch.get());
            }
            // Two passes, so every enabled component in the subtree gets OnDisable before the
            // first OnDestroy.
            for (Node* n : order) {
                for (auto& c : n->components_) {
                    StopRoutines(c.get());
                    if (c->onEnableCalled_) {
                        c->onEnableCalled_ = false;
                        c->OnDisable();
                    }
                }
            }
            for (Node* n : order) {
                for (auto& c : n->components_)
                    if (c->awoken_) c->OnDestroy();
                n->activeInHierarchy_ = false;
                tweens_->KillTarget(n, false);
                NotifyDestroyed(n);
            }
            // Only the top of the subtree is unlinked; its descendants stay attached and are
            // released along with it.
            if (Node* p = node->parent_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), node), sib.end());
                node->parent_ = nullptr;
            }
            graveNodes.push_back(node);
        }
    }
    if (!graveNodes.empty() || !graveComps.empty())
        components_.erase(std::remove_if(components_.begin(), components_.end(), [](Component* c) { return !c->alive_; }),
                          components_.end());
}

// ---- scene loading ----------------------------------------------------------------------

void Scene::RegisterScene(int index, SceneDef def) { sceneDefs_[index] = std::move(def); }

void Scene::LoadScene(int index) {
    auto it = sceneDefs_.find(index);
    if (it == sceneDefs_.end()) {
        log::Error("Scene {} is not registered", index);
        return;
    }
    // There is one load at a time, so this replaces a load already under way.
    loading_ = std::make_unique<Loading>(Loading{index, 0, std::make_shared<Node>(this, it->second.name), std::make_shared<AsyncLoad>()});
    // Sends nodes created without a parent to the new root while the steps run.
    buildingStep_ = true;
    for (auto& step : it->second.steps) step(*this);
    buildingStep_ = false;
    SwitchToLoaded();
}

std::shared_ptr<AsyncLoad> Scene::LoadSceneAsync(int index) {
    auto it = sceneDefs_.find(index);
    auto op = std::make_shared<AsyncLoad>();
    if (it == sceneDefs_.end()) {
        log::Error("Scene {} is not registered", index);
        return op;
    }
    // Nothing is built yet; AdvanceLoad runs one step per frame.
    loading_ = std::make_unique<Loading>(Loading{index, 0, std::make_shared<Node>(this, it->second.name), op});
    return op;
}

void Scene::AdvanceLoad() {
    if (!loading_) return;
    auto& def = sceneDefs_[loading_->index];
    size_t total = def.steps.size();
    if (loading_->step < total) {
        buildingStep_ = true;
        def.steps[loading_->step](*this);
        buildingStep_ = false;
        ++loading_->step;
        // Building covers the first 90%: three steps give 0.3, 0.6 and 0.9. The switch follows in
        // the next frame and sets 1.
        loading_->op->progress = 0.9f * float(loading_->step) / float(total);
        return;
    }
    SwitchToLoaded();
}

void Scene::SwitchToLoaded() {
    // Taken out of loading_ first, so a callback below can begin another load without it being
    // cleared here.
    auto load = std::move(loading_);
    loading_.reset();
    auto old = sceneRoot_;
    old->activeSelf_ = false;
    // The old scene gets its OnDisable calls before the new one wakes; its OnDestroy calls wait
    // for ProcessDestroys. Nodes under the persistent root are not touched.
    old->UpdateActiveInHierarchy(false);
    Destroy(old.get());
    sceneRoot_ = load->root;
    currentIndex_ = load->index;
    sceneRoot_->activeSelf_ = true;
    // UpdateActiveInHierarchy returns early when nothing changes, so the flag must be false for
    // the next call to walk the new tree, wake it and queue its starts.
    sceneRoot_->activeInHierarchy_ = false;
    sceneRoot_->UpdateActiveInHierarchy(true);
    load->op->progress = 1.f;
    load->op->isDone = true;
}

}  // namespace engine
