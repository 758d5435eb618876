#pragma once
// The world: owns every node, runs the frame, and loads scenes across frames.
//
// Frame order (Step): fixed physics steps of `fixedDeltaTime` with their contact callbacks
// -> input events -> Start of components created since the last frame -> Update -> resumed
// routines -> tweens -> LateUpdate -> deferred destroys -> render.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"

namespace engine {

class TweenManager;

// A service stepped by the scene at fixed points of the frame (physics, navigation, input,
// rendering). Each hook is optional.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float dt) {}   // physics phase, once per fixed step
    virtual void Input() {}               // input phase
    virtual void PreUpdate(float dt) {}   // after Start, before Update
    virtual void PostUpdate(float dt) {}  // after LateUpdate, before destroys
    virtual void Render() {}              // render phase
    // A node was destroyed (before it is freed) or changed active state.
    virtual void OnNodeDestroyed(Node*) {}
    virtual void OnNodeActiveChanged(Node*, bool active) {}
};

// A scene's content, built one step per frame while loading.
struct SceneDef {
    std::string name;
    std::vector<std::function<void(Scene&)>> steps;
};

// Progress of a background scene load, as the loading screen polls it.
struct AsyncLoad {
    float progress = 0.f;  // 0 .. 0.9 while building; 1 when done
    bool isDone = false;
};

class Scene {
public:
    explicit Scene(uint64_t seed = 1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Nodes. A node without a parent goes under the current scene's root.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    Node* Instantiate(const Template& tpl, Node* parent = nullptr);
    // Also records the template on the new root (Node::sourceTemplate).
    Node* Instantiate(const TemplatePtr& tpl, Node* parent = nullptr);
    // A prototype: an instance of the template kept inactive for good (its components never
    // wake), whose configured values the game reads, and which pools and Instantiate can copy
    // through its sourceTemplate. Prototypes survive scene loads.
    Node* CreatePrefab(const TemplatePtr& tpl);
    Node* prefabRoot() const { return prefabRoot_.get(); }
    // Destroy at the end of this frame (or after `delay` seconds of game time).
    void Destroy(Node* node, float delay = 0.f);
    void Destroy(Component* component);
    // Keeps the node (a root-level node) alive across scene loads.
    void DontDestroyOnLoad(Node* node);
    Node* root() const { return sceneRoot_.get(); }
    Node* persistentRoot() const { return persistentRoot_.get(); }
    Node* FindNode(std::string_view name) const;  // first active node with this name

    // First live, active-and-enabled component of type T anywhere (or inactive too).
    template <typename T> T* FindObjectOfType(bool includeInactive = false) const;
    template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // The frame.
    void Step(float dt);
    Time time;
    Random random;
    TweenManager& tweens() { return *tweens_; }

    // Systems (physics, navigation, input, renderer), one per type.
    template <typename T, typename... Args> T* AddSystem(Args&&... args);
    template <typename T> T* GetSystem() const;

    // Routines (normally started through Component::StartRoutine).
    Routine* StartRoutine(Component* owner, Routine routine);
    void StopRoutine(Routine* routine);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const;

    // Scene loading.
    void RegisterScene(int index, SceneDef def);
    // Builds the scene now, replacing the current one (nodes kept by DontDestroyOnLoad stay).
    void LoadScene(int index);
    // Builds the scene across frames (one step per frame) and switches when done.
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int index);
    int currentSceneIndex() const { return currentIndex_; }
    bool isLoading() const { return loading_ != nullptr; }  // a scene is being built across frames

    // Internal: called by Node and Component.
    void OnComponentAdded(Component* c);
    void OnNodeActivated(Node* n, bool active);
    void QueueStart(Component* c);
    void NotifyDestroyed(Node* n);

private:
    void RunStarts();
    void RunRoutines();
    void ProcessDestroys();
    void AdvanceLoad();
    void SwitchToLoaded();
    void CollectComponents(const Node* n, std::vector<Component*>& out, bool includeInactive) const;

    std::shared_ptr<Node> sceneRoot_;
    std::shared_ptr<Node> persistentRoot_;
    std::shared_ptr<Node> prefabRoot_;
    std::vector<Component*> components_;  // update order = creation order; pruned when destroyed
    std::vector<std::weak_ptr<Component>> pendingStart_;
    struct RoutineEntry;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    struct DelayedDestroy { std::weak_ptr<Node> node; double at; };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::shared_ptr<Node>> destroyQueue_;
    std::vector<std::shared_ptr<Component>> componentDestroyQueue_;
    std::unique_ptr<TweenManager> tweens_;
    std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
    std::unordered_map<int, SceneDef> sceneDefs_;
    int currentIndex_ = -1;
    struct Loading { int index; size_t step; std::shared_ptr<Node> root; std::shared_ptr<AsyncLoad> op; };
    std::unique_ptr<Loading> loading_;
    bool buildingStep_ = false;
    float fixedAccumulator_ = 0.f;
};

template <typename T> T* Scene::FindObjectOfType(bool includeInactive) const {
    for (const Node* r : {persistentRoot_.get(), sceneRoot_.get()}) {
        if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <typename T> std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const Node* r : {persistentRoot_.get(), sceneRoot_.get()}) {
        auto v = r->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

template <typename T, typename... Args> T* Scene::AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = s.get();
    for (auto& [type, sys] : systems_)
        if (type == std::type_index(typeid(T))) {
            sys = std::move(s);
            return raw;
        }
    systems_.emplace_back(std::type_index(typeid(T)), std::move(s));
    return raw;
}

template <typename T> T* Scene::GetSystem() const {
    for (auto& [type, sys] : systems_)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(sys.get());
    return nullptr;
}

}  // namespace engine
