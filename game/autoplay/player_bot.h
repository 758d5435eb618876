#pragma once
// Plays the game as a person does: taps on buttons and slots, presses, drags and releases on
// the touch field, with frames stepped at a fixed time. Drives the whole-game scenarios and the
// built-in autoplay.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"

class EnemyMonster;
class BtnChoseMonster;
class PlayerMonster;

namespace autoplay {

class PlayerBot {
public:
    // `step` advances one frame (the scene at a fixed time, and in a window also the drawing).
    PlayerBot(engine::Scene& scene, std::function<void()> step);

    void Step(int frames = 1);
    void StepSeconds(float seconds);
    template <typename F> bool StepUntil(F pred, float maxSeconds) {
        double end = scene_.time.time + maxSeconds;
        while (!pred()) {
            if (scene_.time.time >= end) return false;
            Step();
        }
        return true;
    }

    void Tap(engine::Node* element);
    void WaitForStillScreen();
    // Drags the monster bar sideways, as a finger does, until the slot stands whole in view
    // (entries scrolled out are neither drawn nor hit); false when it cannot be brought in.
    bool RevealSlot(BtnChoseMonster* slot);
    // Brings the slot into view and taps `element` on it (default: the slot's own button).
    void TapSlot(BtnChoseMonster* slot, engine::Node* element = nullptr);
    // Taps PLAY on the home screen and waits until the level is being played.
    bool StartLevel(float maxSeconds = 5.f);
    // With buff cards on offer, takes the left one; then waits until the level is played.
    bool TakeBuffAndPlay(float maxSeconds = 20.f);
    // On the home screen before PLAY, as a player tends the bar: takes every extra slot the
    // slot-reward button gives, evolves every monster that can evolve (waiting out each cut
    // scene), and frees the weakest monster of a full bar when the coming normal level offers a
    // species that ends clearly stronger. Returns the number of evolutions.
    int PrepareAtHome();
    // Taps the slot of each of the player's monsters on the map that is nearly beaten but can
    // still be called back (above a fifth of its species' health), or that has been running
    // for 4 s of game time without getting anywhere: it returns to the bar unhurt and can be
    // thrown again. Returns the number of recalls.
    int RecallHurt();
    // The first empty unlocked slot, or the first slot holding `ID`.
    BtnChoseMonster* EmptySlot();
    BtnChoseMonster* SlotWith(int ID);
    // Chooses the slot and waits until the hand holds its ball.
    bool ChooseAndHold(BtnChoseMonster* slot, float maxSeconds = 3.f);

    void Press();
    void Release();
    void MoveBy(engine::Vec2 pixels, int frames = 4);
    // Drags (pointer pressed) until the crosshair or the beam points at `target`.
    void AimCrosshair(engine::Vec3 target);
    void AimBeam(engine::Vec3 target);

    // Catches the monster with an empty slot; true when it joined the bar.
    bool Catch(EnemyMonster* wild, float maxSeconds = 12.f);
    // On the home screen: evolves every bar monster that can evolve, one after the other, each
    // through its evolve button and the whole sequence; returns how many evolved.
    int EvolveBar(float maxSecondsEach = 40.f);
    // After a result: waits for the home screen, declining the trade when the exchange opens first.
    bool BackToHome(float maxSeconds = 10.f);
    // Throws the slot's monster at the ground before the wild monster.
    bool ThrowAt(BtnChoseMonster* slot, EnemyMonster* wild, float maxSeconds = 6.f);

private:
    template <typename O, typename F> void Steer(engine::Vec3 target, O origin, F forward);
    engine::Scene& scene_;
    std::function<void()> step_;
    engine::Vec2 pointer_{360.f, 700.f};
    std::function<bool()> steerValid_ = [] { return true; };
    // Where each of the player's monsters on the map last got somewhere, and when.
    struct Progress {
        std::weak_ptr<engine::Node> node;
        engine::Vec3 at{0.f};
        double since = 0.0;
    };
    std::vector<Progress> progress_;
};

}  // namespace autoplay
