#pragma once
// Where the first play's tutorial stands, as far as play has to know. The tutorial's hints
// set it; the monsters read it: while the throw hint or the recall hint is up, the fight
// waits. Play tells the tutorial what happened through the signals; the hints listen.
#include "engine/core/scene.h"
#include "engine/core/signal.h"

class MonsterInfo;

struct TutorialProgress : engine::SceneSystem {
    static TutorialProgress& Of(engine::Scene& scene) {
        if (auto* t = scene.GetSystem<TutorialProgress>()) return *t;
        return *scene.AddSystem<TutorialProgress>();
    }
    static TutorialProgress* Find(engine::Scene& scene) { return scene.GetSystem<TutorialProgress>(); }

    // The hint up now, of those play waits for.
    enum class Hint { None, Throw, Recall };
    Hint shown = Hint::None;
    bool FightWaits() const { return shown != Hint::None; }
    static bool FightWaits(engine::Scene& scene) {
        auto* t = Find(scene);
        return t && t->FightWaits();
    }

    // A catch: a listener sets the flag when a hint now holds the fight (the level's end
    // waits for it).
    engine::Signal<bool&> caught;
    // One of the player's monsters was hurt.
    engine::Signal<MonsterInfo*> playerMonsterHurt;
};
