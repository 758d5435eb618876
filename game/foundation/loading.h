#pragma once
// The loading scene: shows the main scene's load progress on a bar and as a percentage.
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "game/foundation/kerno.h"

class Loading : public Kerno::KernoBehaviour {
public:
    engine::ui::Slider* loadSceneSlider = nullptr;
    engine::ui::Text* txtLoadScene = nullptr;

    engine::Routine IELoadScene(int sceneIndex);

    // `value` with exactly two decimals and no leading zero: 45.5 -> "45.50", 0.5 -> ".50".
    static std::string FormatHashDot00(float value);

protected:
    void OnStart() override;

private:
    void Show(float progress);
};
