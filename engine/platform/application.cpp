/*
 * Finds the scene's Application, creating the engine systems first when it is absent.
 */
#include "engine/platform/application.h"

#include "engine/platform/engine_systems.h"

namespace engine {

Application& Application::Of(Scene& scene) {
    if (auto* a = scene.GetSystem<Application>()) return *a;
    EnsureEngineSystems(scene);
    return *scene.GetSystem<Application>();
}

}  // namespace engine
