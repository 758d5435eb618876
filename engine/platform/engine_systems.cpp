/*
 * Looks up each system by type and builds only the absent ones, so repeated calls change nothing
 * and a system added earlier with its own settings is kept.
 */
#include "engine/platform/engine_systems.h"

#include "engine/audio/audio.h"
#include "engine/platform/application.h"
#include "engine/core/main_thread_queue.h"
#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/ui/event_system.h"

namespace engine {

void EnsureEngineSystems(Scene& scene) {
    if (!scene.GetSystem<Screen>()) scene.AddSystem<Screen>();
    if (!scene.GetSystem<Application>()) scene.AddSystem<Application>();
    if (!scene.GetSystem<RenderSettings>()) scene.AddSystem<RenderSettings>();
    // This one and the audio system take the scene's address when built.
    if (!scene.GetSystem<ui::EventSystem>()) scene.AddSystem<ui::EventSystem>(&scene);
    if (!scene.GetSystem<MainThreadQueue>()) scene.AddSystem<MainThreadQueue>();
    if (!scene.GetSystem<audio::AudioSystem>()) scene.AddSystem<audio::AudioSystem>(&scene);
}

}  // namespace engine
