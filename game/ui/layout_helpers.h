#pragma once
// Helpers that adapt the layout to the screen's shape. The screen ratio compares the screen
// with the reference size: (baseHeight / H) / (baseWidth / W); above 1 the screen is wider
// than the reference, below 1 taller.
#include "engine/core/math.h"
#include "game/foundation/kerno.h"

namespace engine::ui {
class CanvasScaler;
}

float ScreenRatio(float baseWidth, float baseHeight, float screenWidth, float screenHeight);

// On creation: the layout scaler on the same node follows the height (1) on screens at least
// as wide as the reference, the width (0) on taller ones. A window can be resized, so the
// choice is made again whenever the screen's size changes.
class ScaleUI : public Kerno::KernoBehaviour {
public:
    float baseWidth = 1280.f;
    float baseHeight = 720.f;
    float ratio = 0.f;

protected:
    void OnAwake() override;
    void OnUpdate() override;

private:
    engine::Vec2 seen_{0.f};
};

class ScalerUI : public Kerno::KernoBehaviour {
public:
    float baseWidth = 1280.f;
    float baseHeight = 720.f;
    engine::ui::CanvasScaler* scaler = nullptr;
    float ratio = 0.f;

protected:
    void OnAwake() override;
    void OnUpdate() override;

private:
    engine::Vec2 seen_{0.f};
};

// On creation: local scale = currentScale x the screen ratio.
class ObjScaler : public Kerno::KernoBehaviour {
public:
    float baseWidth = 1280.f;
    float baseHeight = 720.f;
    float ratio = 0.f;
    engine::Vec3 currentScale{1.f};

protected:
    void OnAwake() override;
};

namespace HelperDev {

// Scales its node by the screen ratio; while `match` is above 0 and changes, its direct
// children get currentScale x clamp(ratio - step x match, 0, 1).
class CanvasScaler : public Kerno::KernoBehaviour {
public:
    float baseWidth = 1280.f;
    float baseHeight = 720.f;
    float ratio = 0.f;
    float ratioChild = 0.f;
    engine::Vec3 currentScale{1.f};
    float match = 0.f;
    float oldMatch = 0.f;
    float step = 0.f;

protected:
    void OnAwake() override;
    void OnUpdate() override;
};

}  // namespace HelperDev

// Marks an object as a slot of a list.
class ItemSlot : public Kerno::KernoBehaviour {};
