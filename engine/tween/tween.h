#pragma once
// Tweens: a value moves from where it is when the tween starts (after its delay) to a target
// over a duration with an ease (out-quad unless set). A tween whose node is destroyed is killed
// silently. A tween added during a frame first advances in the next frame.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace engine {

class Node;
class Random;

enum class LoopType { Restart, Yoyo };

class Tween {
public:
    Tween& SetEase(Ease e) { ease_ = e; return *this; }
    Tween& SetDelay(float d) { delay_ = d; return *this; }
    Tween& SetUnscaled(bool u = true) { unscaled_ = u; return *this; }
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart) { loops_ = loops; loopType_ = type; return *this; }
    Tween& OnComplete(std::function<void()> fn) { onComplete_ = std::move(fn); return *this; }
    Tween& OnUpdate(std::function<void()> fn) { onUpdate_ = std::move(fn); return *this; }
    Tween& SetTarget(const void* target) { target_ = target; return *this; }

    // Stops the tween; with complete, jumps to the end value and runs the completion callback.
    void Kill(bool complete = false);
    bool IsActive() const { return !killed_; }
    bool IsComplete() const { return completed_; }
    float duration() const { return duration_; }
    float elapsed() const { return elapsed_; }
    const void* target() const { return target_; }

private:
    friend class TweenManager;
    bool Advance(float dt);  // true when finished
    void Apply(float raw);
    void Finish(bool runCallback);

    const void* target_ = nullptr;
    std::weak_ptr<Node> node_;
    bool hasNode_ = false;
    float duration_ = 0.f;
    float delay_ = 0.f;
    float elapsed_ = 0.f;
    float delayElapsed_ = 0.f;
    Ease ease_ = Ease::OutQuad;
    bool unscaled_ = false;
    int loops_ = 1;
    int loopsDone_ = 0;
    LoopType loopType_ = LoopType::Restart;
    bool started_ = false;
    bool killed_ = false;
    bool completed_ = false;
    std::function<void()> capture_;
    std::function<void(float eased, float raw)> apply_;
    std::function<void()> onComplete_;
    std::function<void()> onUpdate_;
};

using TweenPtr = std::shared_ptr<Tween>;

class TweenManager {
public:
    explicit TweenManager(Random* random = nullptr) : random_(random) {}
    void SetRandom(Random* r) { random_ = r; }

    // The general form: `capture` runs when the tween starts, `apply` every step with the
    // eased progress and the raw progress in [0, 1].
    TweenPtr Add(const void* target, Node* lifeNode, float duration, std::function<void()> capture,
                 std::function<void(float eased, float raw)> apply);

    TweenPtr Move(Node* n, Vec3 to, float duration);
    TweenPtr LocalMove(Node* n, Vec3 to, float duration);
    TweenPtr Rotate(Node* n, Vec3 eulerTo, float duration);       // world Euler, shortest way
    TweenPtr LocalRotate(Node* n, Vec3 eulerTo, float duration);  // local Euler, shortest way
    TweenPtr RotateQuat(Node* n, Quat to, float duration);
    TweenPtr Scale(Node* n, Vec3 to, float duration);
    TweenPtr Float(const void* target, std::function<float()> get, std::function<void(float)> set, float to, float duration,
                   Node* lifeNode = nullptr);
    TweenPtr Vec2To(const void* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float duration,
                    Node* lifeNode = nullptr);
    TweenPtr Vec3To(const void* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float duration,
                    Node* lifeNode = nullptr);
    TweenPtr ColorTo(const void* target, std::function<Color()> get, std::function<void(Color)> set, Color to, float duration,
                     Node* lifeNode = nullptr);
    // A do-nothing tween used as a timer; its completion does the work.
    TweenPtr Timer(float duration, const void* target = nullptr);
    // Arcs to `end` in `numJumps` hops of `jumpPower` height; lands exactly on `end`.
    TweenPtr Jump(Node* n, Vec3 end, float jumpPower, int numJumps, float duration);
    // Shakes the position around where it starts and returns exactly there.
    TweenPtr ShakePosition(Node* n, float duration, Vec3 strength, int vibrato = 10, float randomness = 90.f,
                           bool snapping = false, bool fadeOut = true);
    TweenPtr ShakePosition(Node* n, float duration, float strength, int vibrato = 10, float randomness = 90.f,
                           bool snapping = false, bool fadeOut = true) {
        return ShakePosition(n, duration, Vec3(strength), vibrato, randomness, snapping, fadeOut);
    }

    // Kills every tween of the target; returns how many.
    int KillTarget(const void* target, bool complete = false);
    void KillAll(bool complete = false);
    size_t ActiveCount() const;
    // Whether a tween tied to `root` or to a node under it is still running (one waiting out
    // its delay counts). Tweens longer than `longest` seconds in all, delay and loops included,
    // are left out: they are timers or standing animations, not moves.
    bool AnyRunningUnder(const Node* root, float longest) const;

    void Update(float dt, float unscaledDt);

private:
    Random* random_;
    std::vector<TweenPtr> tweens_;
    std::vector<TweenPtr> pending_;
    bool updating_ = false;
};

}  // namespace engine
