#pragma once
// Adds the engine's always-present scene systems (Screen, Application, RenderSettings,
// EventSystem, AudioSystem with the null backend, MainThreadQueue) when missing. Every
// `X::Of(scene)` calls this, so the first look-up creates them all at once and later look-ups
// never add a system while the scene is running its systems. Call it once after creating a scene.
#include "engine/core/scene.h"

namespace engine {

void EnsureEngineSystems(Scene& scene);

}  // namespace engine
