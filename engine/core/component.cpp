/*
 * Runs a component's callbacks when it is switched on or off, and passes its routines to the
 * node's scene, which holds them.
 */
#include "engine/core/component.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine {

Scene* Component::scene() const { return node_ ? node_->scene() : nullptr; }

bool Component::isActiveAndEnabled() const { return alive_ && enabled_ && node_ && node_->activeInHierarchy(); }

// Awake runs once at most, and OnDisable only answers an OnEnable already delivered; the flags are
// set before each callback.
void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // The new setting is kept even though no callback runs for an inactive node.
    if (!node_ || !node_->activeInHierarchy() || !alive_) return;
    if (e) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        if (!onEnableCalled_) {
            onEnableCalled_ = true;
            OnEnable();
            if (!started_) node_->scene()->QueueStart(this);
        }
    } else if (onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

Routine* Component::StartRoutine(Routine routine) {
    if (!node_ || !node_->activeInHierarchy() || !alive_) return nullptr;
    return node_->scene()->StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(Routine* routine) {
    if (node_) node_->scene()->StopRoutine(routine);
}

void Component::StopAllRoutines() {
    if (node_) node_->scene()->StopRoutines(this);
}

}  // namespace engine
