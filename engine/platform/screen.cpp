#include "engine/platform/screen.h"

namespace engine {

Screen& Screen::Of(Scene& scene) {
    if (auto* s = scene.GetSystem<Screen>()) return *s;
    return *scene.AddSystem<Screen>();
}

}  // namespace engine
