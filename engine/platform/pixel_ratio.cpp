#include "engine/platform/pixel_ratio.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
double Median(std::vector<double> v) {
    auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}
}  // namespace

PixelRatioGovernor::PixelRatioGovernor(double deviceRatio) { Reset(deviceRatio); }

void PixelRatioGovernor::Reset(double deviceRatio) {
    device_ = std::isfinite(deviceRatio) && deviceRatio > 0.0 ? deviceRatio : 1.0;
    ratio_ = device_;
    Skip();
    settle_ = 0;
}

void PixelRatioGovernor::Resume(double ratio) {
    if (std::isfinite(ratio) && ratio > 0.0) ratio_ = std::clamp(ratio, floor(), device_);
}

double PixelRatioGovernor::floor() const { return std::min(1.0, device_); }

void PixelRatioGovernor::Skip() {
    intervals_.clear();
    work_.clear();
}

bool PixelRatioGovernor::Frame(double interval, double work) {
    if (!(interval > 0.0) || !std::isfinite(interval)) return false;
    if (settle_ > 0) {
        --settle_;
        return false;
    }
    intervals_.push_back(interval);
    work_.push_back(std::max(0.0, work));
    if (intervals_.size() < kWindow) return false;
    const double late = Median(intervals_);
    const double busy = Median(work_);
    Skip();
    // Late frames whose own work fills the budget would not be helped by fewer pixels.
    if (late <= kFrameBudget * kSlowFactor || busy >= kFrameBudget * 0.8) return false;
    if (ratio_ <= floor()) return false;
    // Steps land on whole and half ratios (3 → 2.5 → 2 …), the first from wherever the device is.
    double next = std::ceil(ratio_ / kStep - 1e-6) * kStep - kStep;
    ratio_ = std::max(floor(), next);
    settle_ = kSettle;
    return true;
}

}  // namespace engine
