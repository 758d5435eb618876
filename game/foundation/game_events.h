#pragma once
// What happened in play, told to whoever listens (the screens). The game logic emits here and
// never reaches a screen itself; a screen connects in its own Awake and keeps the Connection.
// Emitting is synchronous: every listener has run when Emit returns, so the order of work in
// a frame is the order of the calls, as if the logic had called the screen itself.
#include "engine/core/scene.h"
#include "engine/core/signal.h"

// What ended, for the screens to show what follows: the win or lose screen, the arena's lobby
// after its exits, the home screen after the evolution on show.
struct LevelEnd {
    enum class How { Won, Lost, Left };
    enum class What { Level, Tutorial, Boss, SuperBoss, SpecialWorld, Arena, Evolution };
    How how = How::Won;
    What what = What::Level;
    bool operator==(const LevelEnd&) const = default;
};

struct GameEvents : engine::SceneSystem {
    // The scene's events for a listener, added when missing.
    static GameEvents& Of(engine::Scene& scene) {
        if (auto* e = scene.GetSystem<GameEvents>()) return *e;
        return *scene.AddSystem<GameEvents>();
    }
    // For an emitter: null while nobody has ever listened in this scene.
    static GameEvents* Find(engine::Scene& scene) { return scene.GetSystem<GameEvents>(); }

    engine::Signal<bool> hudInput;   // the HUD's touch field and back button work, or not
    engine::Signal<bool> crossHair;  // the main view is on: the crosshair shows
    engine::Signal<bool> skipButton;  // a boss level's skip button shows, or not
    engine::Signal<int> arenaMemberFell;  // a monster of the player's arena team fell: its ID
    engine::Signal<LevelEnd> levelEnded;  // a level, match or show is over: the next screen
};
