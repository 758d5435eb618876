/*
 * Runs the caller's callback straight away at each ad gate, and counts and logs app-open requests.
 */
#include "game/services/manager_ads.h"

#include "engine/core/log.h"

ManagerAds::~ManagerAds() {
    if (ins == this) ins = nullptr;
}

void ManagerAds::ShowRewarded(const std::function<void()>& callback, const std::string& placement) {
    // The callback runs before this method returns, so the caller must be ready for its effects;
    // an empty one is skipped.
    engine::log::Debug("rewarded gate {} passed", placement);
    if (callback) callback();
}

void ManagerAds::ShowInterstitial(const std::function<void()>& callback, const std::string& placement) {
    engine::log::Debug("interstitial gate {} passed", placement);
    if (callback) callback();
}

void ManagerAds::ShowAppOpenAds() {
    ++appOpenRequests;
    engine::log::Info("app-open ad requested (no ad service here)");
}
