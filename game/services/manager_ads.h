#pragma once
// Ad gates. No advertisement network exists here: every gate succeeds and finishes at once,
// and the app-open request goes to a local stand-in that logs it.
#include <functional>
#include <string>

#include "game/foundation/kerno.h"

class ManagerAds : public Kerno::KernoBehaviour {
public:
    static inline ManagerAds* ins = nullptr;
    void ShowRewarded(const std::function<void()>& callback, const std::string& placement);
    void ShowInterstitial(const std::function<void()>& callback, const std::string& placement);
    void ShowAppOpenAds();
    int appOpenRequests = 0;
    ~ManagerAds() override;

protected:
    void OnAwake() override { ins = this; }
};
