#pragma once
// Base behaviours: hooks for creation, first frame and every frame, and the singleton helpers.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace Kerno {

class KernoBehaviour : public engine::Component {
public:
    void Awake() override { OnAwake(); }
    void Start() override { OnStart(); }
    void Update() override { OnUpdate(); }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
};

// The scene whose objects Instance searches; set by whoever owns the running scene.
engine::Scene*& ActiveScene();

template <typename T> class Singleton : public KernoBehaviour {
public:
    static T* Instance() {
        if (!Alive(_instance) && ActiveScene()) _instance = ActiveScene()->FindObjectOfType<T>();
        return Alive(_instance) ? _instance : nullptr;
    }
    ~Singleton() override {
        if (_instance == this) _instance = nullptr;
    }

protected:
    static bool Alive(T* t) { return t && t->IsAlive(); }
    static inline T* _instance = nullptr;
};

template <typename T> class SingletonPersist : public KernoBehaviour {
public:
    static T* Instance() {
        if (!Alive(_instance) && ActiveScene()) _instance = ActiveScene()->FindObjectOfType<T>();
        return Alive(_instance) ? _instance : nullptr;
    }
    ~SingletonPersist() override {
        if (_instance == this) _instance = nullptr;
    }

protected:
    // The first instance survives scene loads; a later one destroys its own node.
    void OnAwake() override {
        KernoBehaviour::OnAwake();
        T* existing = Alive(_instance) ? _instance : nullptr;
        if (!existing) {
            for (T* t : node()->scene()->template FindObjectsOfType<T>(true))
                if (t != this && t->IsAlive() && t->node() != node()) {
                    existing = t;
                    break;
                }
        }
        if (existing && existing->node() != node()) {
            node()->scene()->Destroy(node());
            return;
        }
        _instance = static_cast<T*>(this);
        node()->scene()->DontDestroyOnLoad(node());
    }
    static bool Alive(T* t) { return t && t->IsAlive(); }
    static inline T* _instance = nullptr;
    static inline std::shared_ptr<void> _lock = std::make_shared<int>(0);
};

}  // namespace Kerno

namespace Helper {
// The component of type T on the behaviour's own node.
template <typename T> T* Cast(const engine::Component* behaviour) {
    return behaviour && behaviour->node() ? behaviour->node()->template GetComponent<T>() : nullptr;
}
}  // namespace Helper
