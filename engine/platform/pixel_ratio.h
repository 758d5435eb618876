#pragma once
// Chooses how many canvas pixels the page draws per point. A phone's canvas starts at the
// device's pixel ratio; when frames keep missing the display's time because of what they fill
// (a software-rendered browser, a weak GPU), the ratio steps down rather than the frame rate.
// It never goes below one pixel per point (or the device's own ratio, if that is lower), and a
// step that was needed once is not undone while the page's tab lives.
#include <cstddef>
#include <vector>

namespace engine {

class PixelRatioGovernor {
public:
    static constexpr double kFrameBudget = 1.0 / 60.0;  // seconds a frame may take
    static constexpr double kSlowFactor = 1.2;          // a frame this much over budget is late
    static constexpr std::size_t kWindow = 24;          // frames judged together
    static constexpr std::size_t kSettle = 20;          // frames ignored after a change
    static constexpr double kStep = 0.5;                // ratio given up per step

    explicit PixelRatioGovernor(double deviceRatio);

    // The device's own ratio changed (another screen, the page zoomed): start again from it.
    void Reset(double deviceRatio);
    // Goes on from a ratio chosen earlier for this device (a reload of the page), kept between
    // floor() and the device's ratio.
    void Resume(double ratio);
    // A frame while the game runs steadily: the seconds since the previous animation frame and
    // the seconds the game's own work took in it. Returns true when ratio() changed.
    bool Frame(double interval, double work);
    // Frames that say nothing of the drawing cost (a scene loading, the page hidden) are
    // skipped, and the frames seen so far are forgotten.
    void Skip();

    double ratio() const { return ratio_; }
    double deviceRatio() const { return device_; }
    // The lowest ratio it will step down to.
    double floor() const;

private:
    double device_ = 1.0;
    double ratio_ = 1.0;
    std::size_t settle_ = 0;
    std::vector<double> intervals_, work_;
};

}  // namespace engine
