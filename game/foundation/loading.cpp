/*
 * Shows the load of the next scene on a slider and a text: OnStart resets both, then a routine
 * starts the load and passes its progress to Show once per frame.
 */
#include "game/foundation/loading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string Loading::FormatHashDot00(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", double(value));
    std::string s = buf;
    // "#" prints no digit for a zero integer part.
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    return s;
}

void Loading::Show(float progress) {
    if (loadSceneSlider) loadSceneSlider->SetValue(progress);
    if (txtLoadScene) txtLoadScene->SetText(FormatHashDot00(progress * 100.f) + "%");
}

void Loading::OnStart() {
    if (loadSceneSlider) loadSceneSlider->SetValue(0.f);
    if (txtLoadScene) txtLoadScene->SetText("0.00%");
    // The 1 must stay equal to kSceneMain in boot.h.
    StartRoutine(IELoadScene(1));
}

engine::Routine Loading::IELoadScene(int sceneIndex) {
    co_await engine::WaitSeconds(0.25f);
    auto op = node()->scene()->LoadSceneAsync(sceneIndex);
    while (!op->isDone) {
        // Progress 0.45 shows as 50.00%, and 0.9 or more fills the bar.
        Show(std::clamp(op->progress / 0.9f, 0.f, 1.f));
        co_await engine::NextFrame();
    }
}
