/*
 * Each wait only records its condition in the promise of the suspended routine: the kind, the
 * current frame number and a due time or predicate. Without a scene, time and frame count as 0.
 */
#include "engine/routine/routine.h"

#include "engine/core/scene.h"

namespace engine {

static void Suspend(Routine::Handle h, Routine::Wait w) {
    auto& p = h.promise();
    p.wait = w;
    p.suspendFrame = p.scene ? p.scene->time.frameCount : 0;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, Routine::Wait::Seconds);
    // At game time 10.0 a wait of 0.75 stores 10.75.
    h.promise().resumeAt = (h.promise().scene ? h.promise().scene->time.time : 0.0) + double(seconds);
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, Routine::Wait::RealSeconds);
    h.promise().resumeAt = (h.promise().scene ? h.promise().scene->time.unscaledTime : 0.0) + double(seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept { Suspend(h, Routine::Wait::Frame); }

void WaitUntil::await_suspend(Routine::Handle h) const noexcept {
    Suspend(h, Routine::Wait::Until);
    h.promise().until = pred;
}

}  // namespace engine
