#include "engine/platform/frame_pacer.h"

#include <chrono>
#include <thread>

namespace engine {

namespace {
constexpr double kSlack = 0.001;  // seconds
}  // namespace

double SystemPacerClock::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemPacerClock::SleepUntil(double time) {
    double left = time - Now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

FramePacer::FramePacer(PacerClock& clock, double refreshHz) : clock_(clock) { SetRefreshRate(refreshHz); }

void FramePacer::SetRefreshRate(double hz) { period_ = 1.0 / (hz > 0.0 ? hz : kDefaultRate); }

double FramePacer::EndFrame() {
    double now = clock_.Now();
    if (deadline_ < 0.0 || now >= deadline_) {
        // The first frame, or one that used its whole slot (vsync waited, or the frame was slow).
        deadline_ = now + period_;
        return 0.0;
    }
    if (deadline_ - now < kSlack) {
        // All but on time: vsync most likely holds the frames, and a sleep could miss a refresh.
        deadline_ += period_;
        return 0.0;
    }
    clock_.SleepUntil(deadline_);
    double slept = clock_.Now() - now;
    deadline_ += period_;
    // Overslept past the next slot too (a busy machine): start afresh instead of rushing.
    if (clock_.Now() >= deadline_) deadline_ = clock_.Now() + period_;
    return slept;
}

}  // namespace engine
