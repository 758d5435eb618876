#pragma once
// Keeps a window's frames at the display's refresh rate when presenting does not wait for it
// (no vsync in effect: software GL, many virtual displays), so an idle game sleeps instead of
// drawing as fast as the machine allows. Where vsync does hold each frame back, the frame's
// slot has passed by the time the pacer is asked and it never sleeps.

namespace engine {

// The pacer's time: seconds on a monotonic clock, and a sleep. Tests drive a fake one.
class PacerClock {
public:
    virtual ~PacerClock() = default;
    virtual double Now() = 0;
    virtual void SleepUntil(double time) = 0;
};

// The steady clock of the machine, sleeping the thread.
class SystemPacerClock : public PacerClock {
public:
    double Now() override;
    void SleepUntil(double time) override;
};

class FramePacer {
public:
    static constexpr double kDefaultRate = 60.0;  // when the display does not say
    explicit FramePacer(PacerClock& clock, double refreshHz = 0.0);
    // The display's refresh rate in frames per second; 0 or less when unknown.
    void SetRefreshRate(double hz);
    double period() const { return period_; }
    // Call once per frame, right after presenting it: sleeps away what is left of the frame's
    // slot. A frame that ran late starts the next slot from now rather than rushing to catch
    // up. Returns the seconds slept.
    double EndFrame();

private:
    PacerClock& clock_;
    double period_ = 1.0 / kDefaultRate;
    double deadline_ = -1.0;  // end of the current frame's slot; < 0 before the first frame
};

}  // namespace engine
