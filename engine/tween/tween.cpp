/*
 * Plays timed changes of values. A tween is a pair of callbacks, one that records the starting
 * value and one that sets the value for a given progress; the factory methods build such pairs and
 * hand them to Add, which parks the tween in pending_. Update advances the running tweens, drops
 * the killed ones and then takes in the pending ones. killed_ marks a tween as over, whether it
 * finished, was stopped or lost its node, and the lists are cleaned of such tweens only in Update.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"

namespace engine {

void Tween::Apply(float raw) {
    float r = raw;
    if (loopType_ == LoopType::Yoyo && (loopsDone_ % 2) == 1) r = 1.f - raw;
    if (apply_) apply_(Evaluate(ease_, r), r);
}

void Tween::Finish(bool runCallback) {
    completed_ = true;
    killed_ = true;
    if (runCallback && onComplete_) {
        // Moved to a local first, so the running function stays alive even if it sets a new
        // completion callback on this tween.
        auto fn = std::move(onComplete_);
        onComplete_ = nullptr;
        fn();
    }
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    if (complete) {
        // A tween killed before its start has recorded nothing yet. ShakePosition, for one, ends
        // on its recorded start and would put the node at zero without this.
        if (!started_) {
            started_ = true;
            if (capture_) capture_();
        }
        Apply(1.f);
        Finish(true);
    } else {
        killed_ = true;
    }
}

bool Tween::Advance(float dt) {
    if (killed_) return true;
    // hasNode_ tells a tween tied to no node from one whose node is gone, as node_ locks to null
    // in both cases. The callbacks hold plain node pointers, so this check comes before they run.
    if (hasNode_) {
        auto n = node_.lock();
        if (!n || !n->IsAlive()) {
            killed_ = true;
            return true;
        }
    }
    // Time beyond the delay goes into the motion: with a delay of 0.5 and 0.45 already waited, a
    // step of 0.1 leaves 0.05 to play.
    if (delayElapsed_ < delay_) {
        delayElapsed_ += dt;
        if (delayElapsed_ + 1e-6f < delay_) return false;
        dt = delayElapsed_ - delay_;
        delayElapsed_ = delay_;
    }
    if (!started_) {
        started_ = true;
        if (capture_) capture_();
    }
    elapsed_ += dt;
    // One step can cross several passes, each brought to its end with its own onUpdate_. With a
    // duration of 0.2, three loops and 0.5 elapsed, two passes end and the third is set to 0.1 /
    // 0.2 = 0.5.
    for (;;) {
        if (duration_ <= 0.f || elapsed_ + 1e-6f >= duration_) {
            Apply(1.f);
            if (onUpdate_) onUpdate_();
            ++loopsDone_;
            if (loops_ < 0 || loopsDone_ < loops_) {
                elapsed_ = duration_ > 0.f ? std::max(0.f, elapsed_ - duration_) : 0.f;
                if (loopType_ == LoopType::Restart && capture_) Apply(0.f);
                // Without a duration each turn of this loop would end a pass at once, and an
                // endless tween would hang here; it gets one pass per Update instead.
                if (duration_ <= 0.f) return false;
                continue;
            }
            loopsDone_ = loops_ - 1;  // keep the yoyo direction of the last pass
            Finish(true);
            return true;
        }
        Apply(elapsed_ / duration_);
        if (onUpdate_) onUpdate_();
        return false;
    }
}

// With a null lifeNode the tween runs until it ends or is killed. Nothing runs inside Add, so the
// caller can still chain setters on the result.
TweenPtr TweenManager::Add(const void* target, Node* lifeNode, float duration, std::function<void()> capture,
                           std::function<void(float, float)> apply) {
    auto t = std::make_shared<Tween>();
    t->target_ = target;
    if (lifeNode) {
        t->node_ = lifeNode->weak();
        t->hasNode_ = true;
    }
    t->duration_ = std::max(0.f, duration);
    t->capture_ = std::move(capture);
    t->apply_ = std::move(apply);
    pending_.push_back(t);
    return t;
}

TweenPtr TweenManager::Move(Node* n, Vec3 to, float d) {
    // The two lambdas are separate objects, so the start lives in a shared Vec3 that the first
    // fills when the tween starts and the second reads.
    auto from = std::make_shared<Vec3>();
    return Add(n, n, d, [n, from] { *from = n->position(); },
               [n, from, to](float e, float) { n->SetPosition(e >= 1.f ? to : *from + (to - *from) * e); });
}

TweenPtr TweenManager::LocalMove(Node* n, Vec3 to, float d) {
    auto from = std::make_shared<Vec3>();
    return Add(n, n, d, [n, from] { *from = n->localPosition(); },
               [n, from, to](float e, float) { n->SetLocalPosition(e >= 1.f ? to : *from + (to - *from) * e); });
}

// Each axis turns on its own, by a share of the difference DeltaAngle gives. Callers end on `to`
// itself, since start plus difference can be a whole turn away from it.
static Vec3 EulerLerp(Vec3 from, Vec3 to, float e) {
    return {from.x + DeltaAngle(from.x, to.x) * e, from.y + DeltaAngle(from.y, to.y) * e, from.z + DeltaAngle(from.z, to.z) * e};
}

TweenPtr TweenManager::Rotate(Node* n, Vec3 to, float d) {
    auto from = std::make_shared<Vec3>();
    return Add(n, n, d, [n, from] { *from = n->eulerAngles(); },
               [n, from, to](float e, float) { n->SetRotation(Euler(e >= 1.f ? to : EulerLerp(*from, to, e))); });
}

TweenPtr TweenManager::LocalRotate(Node* n, Vec3 to, float d) {
    auto from = std::make_shared<Vec3>();
    return Add(n, n, d, [n, from] { *from = n->localEulerAngles(); },
               [n, from, to](float e, float) { n->SetLocalRotation(Euler(e >= 1.f ? to : EulerLerp(*from, to, e))); });
}

TweenPtr TweenManager::RotateQuat(Node* n, Quat to, float d) {
    auto from = std::make_shared<Quat>();
    return Add(n, n, d, [n, from] { *from = n->rotation(); },
               [n, from, to](float e, float) { n->SetRotation(e >= 1.f ? to : glm::slerp(*from, to, e)); });
}

TweenPtr TweenManager::Scale(Node* n, Vec3 to, float d) {
    auto from = std::make_shared<Vec3>();
    return Add(n, n, d, [n, from] { *from = n->localScale(); },
               [n, from, to](float e, float) { n->SetLocalScale(e >= 1.f ? to : *from + (to - *from) * e); });
}

// `get` runs when the tween starts and `set` at each step, so what they refer to must outlive the
// tween or be covered by `life`.
template <typename T, typename Mix>
static TweenPtr ValueTween(TweenManager& m, const void* target, std::function<T()> get, std::function<void(T)> set, T to,
                           float d, Node* life, Mix mix) {
    auto from = std::make_shared<T>();
    return m.Add(target, life, d, [get, from] { *from = get(); },
                 [set, from, to, mix](float e, float) { set(e >= 1.f ? to : mix(*from, to, e)); });
}

TweenPtr TweenManager::Float(const void* target, std::function<float()> get, std::function<void(float)> set, float to, float d,
                             Node* life) {
    return ValueTween<float>(*this, target, std::move(get), std::move(set), to, d, life,
                             [](float a, float b, float e) { return a + (b - a) * e; });
}

TweenPtr TweenManager::Vec2To(const void* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to, float d,
                              Node* life) {
    return ValueTween<Vec2>(*this, target, std::move(get), std::move(set), to, d, life,
                            [](Vec2 a, Vec2 b, float e) { return a + (b - a) * e; });
}

TweenPtr TweenManager::Vec3To(const void* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 to, float d,
                              Node* life) {
    return ValueTween<Vec3>(*this, target, std::move(get), std::move(set), to, d, life,
                            [](Vec3 a, Vec3 b, float e) { return a + (b - a) * e; });
}

TweenPtr TweenManager::ColorTo(const void* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                               float d, Node* life) {
    return ValueTween<Color>(*this, target, std::move(get), std::move(set), to, d, life,
                             [](Color a, Color b, float e) {
                                 return Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e,
                                              a.a + (b.a - a.a) * e};
                             });
}

// No node is tied to it: destroying the target does not stop the timer, but KillTarget with the
// same pointer does.
TweenPtr TweenManager::Timer(float d, const void* target) { return Add(target, nullptr, d, nullptr, nullptr); }

TweenPtr TweenManager::Jump(Node* n, Vec3 end, float power, int numJumps, float d) {
    auto from = std::make_shared<Vec3>();
    numJumps = std::max(1, numJumps);
    auto t = Add(n, n, d, [n, from] { *from = n->position(); },
                 [n, from, end, power, numJumps](float e, float raw) {
                     if (raw >= 1.f) {
                         n->SetPosition(end);
                         return;
                     }
                     // x and z follow the eased progress, height the raw one, so hops stay evenly
                     // timed under another ease. 4f(1 - f) is 0 at both ends of a hop and 1 in its
                     // middle: with 2 jumps, raw 0.25 gives f = 0.5 and the full `power`, raw 0.5
                     // gives f = 0.
                     Vec3 p = *from + (end - *from) * e;
                     float f = raw * float(numJumps);
                     f -= std::floor(f);
                     p.y = from->y + (end.y - from->y) * raw + power * 4.f * f * (1.f - f);
                     n->SetPosition(p);
                 });
    t->SetEase(Ease::Linear);
    return t;
}

TweenPtr TweenManager::ShakePosition(Node* n, float d, Vec3 strength, int vibrato, float randomness, bool snapping,
                                     bool fadeOut) {
    struct Shake {
        Vec3 start{0.f};
        std::vector<Vec3> points;  // offsets at evenly spaced times; the last is zero
    };
    auto s = std::make_shared<Shake>();
    // Taken now but used when the tween starts, so the generator must live until then.
    Random* rnd = random_;
    auto t = Add(n, n, d,
                 [n, s, d, strength, vibrato, randomness, fadeOut, rnd] {
                     s->start = n->position();
                     // vibrato counts offsets per second, with at least 2 in all: 10 over 0.5
                     // seconds gives 5.
                     int count = std::max(2, int(std::round(float(vibrato) * d)));
                     s->points.clear();
                     float angle = rnd ? rnd->Range(0.f, 360.f) : 0.f;
                     for (int i = 0; i < count; ++i) {
                         float k = fadeOut ? 1.f - float(i) / float(count) : 1.f;
                         float a = glm::radians(angle);
                         Vec3 dir(std::cos(a), std::sin(a), rnd ? rnd->Range(-1.f, 1.f) : 0.f);
                         s->points.push_back(dir * strength * k);
                         float r = rnd ? rnd->Range(-randomness, randomness) : 0.f;
                         // Half a turn, give or take up to `randomness` degrees, throws the next
                         // offset towards the other side. Without a generator the shake runs along
                         // x.
                         angle += 180.f + r;
                     }
                     s->points.push_back(Vec3(0.f));
                 },
                 [n, s, snapping](float, float raw) {
                     if (raw >= 1.f || s->points.empty()) {
                         n->SetPosition(s->start);
                         return;
                     }
                     // Segment i leads from the offset before it to points[i], the first one from
                     // zero. With 6 entries, raw 0.3 gives x = 1.5, halfway from points[0] to
                     // points[1].
                     float x = raw * float(s->points.size() - 1);
                     size_t i = size_t(x);
                     float f = x - float(i);
                     Vec3 prev = i == 0 ? Vec3(0.f) : s->points[i - 1];
                     Vec3 off = prev + (s->points[i] - prev) * f;
                     Vec3 p = s->start + off;
                     if (snapping) p = glm::round(p);
                     n->SetPosition(p);
                 });
    t->SetEase(Ease::Linear);
    return t;
}

int TweenManager::KillTarget(const void* target, bool complete) {
    // Timers may have a null target, so null has to match nothing here.
    if (!target) return 0;
    int count = 0;
    // Kill can run completion callbacks that add tweens and so grow pending_; the copy keeps the
    // loop valid and leaves those new tweens alone.
    auto snapshot = tweens_;
    snapshot.insert(snapshot.end(), pending_.begin(), pending_.end());
    for (auto& t : snapshot)
        if (t->target_ == target && !t->killed_) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

void TweenManager::KillAll(bool complete) {
    auto snapshot = tweens_;
    snapshot.insert(snapshot.end(), pending_.begin(), pending_.end());
    for (auto& t : snapshot) t->Kill(complete);
}

size_t TweenManager::ActiveCount() const {
    size_t n = 0;
    for (auto& t : tweens_) n += !t->killed_;
    for (auto& t : pending_) n += !t->killed_;
    return n;
}

bool TweenManager::AnyRunningUnder(const Node* root, float longest) const {
    if (!root) return false;
    auto under = [&](const TweenPtr& t) {
        if (t->killed_ || !t->hasNode_) return false;
        // Endless tweens are left out as well. Time already played is not taken off: a delay of
        // 0.2 and 2 loops of 0.3 count as 0.8 to the end.
        if (t->loops_ < 1 || t->delay_ + t->duration_ * float(t->loops_) > longest) return false;
        auto n = t->node_.lock();
        return n && n->IsAlive() && (n.get() == root || n->IsChildOf(root));
    };
    return std::any_of(tweens_.begin(), tweens_.end(), under) || std::any_of(pending_.begin(), pending_.end(), under);
}

void TweenManager::Update(float dt, float unscaledDt) {
    updating_ = true;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        auto t = tweens_[i];  // a completion callback may add tweens; keep this one alive
        t->Advance(t->unscaled_ ? unscaledDt : dt);
    }
    updating_ = false;
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) { return t->killed_; }), tweens_.end());
    for (auto& t : pending_)
        if (!t->killed_) tweens_.push_back(t);
    pending_.clear();
}

}  // namespace engine
