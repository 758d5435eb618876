#pragma once
// The running program as the game sees it: the game asks to quit and the frame loop that owns
// the window answers by ending after the frame.
#include "engine/core/scene.h"

namespace engine {

class Application : public SceneSystem {
public:
    // The scene's application; added when missing.
    static Application& Of(Scene& scene);
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    bool quitRequested_ = false;
};

}  // namespace engine
