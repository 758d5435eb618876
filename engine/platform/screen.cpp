/*
 * Looks up the scene's drawing size, adding the engine systems when none exists.
 */
#include "engine/platform/screen.h"

#include "engine/platform/engine_systems.h"

namespace engine {

Screen& Screen::Of(Scene& scene) {
    if (auto* s = scene.GetSystem<Screen>()) return *s;
    EnsureEngineSystems(scene);
    return *scene.GetSystem<Screen>();
}

}  // namespace engine
