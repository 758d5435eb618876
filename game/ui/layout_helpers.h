#pragma once
// Helpers that adapt the layout to the screen's shape. The screen ratio compares the screen
// with the reference size: (baseHeight / H) / (baseWidth / W); above 1 the screen is wider
// than the reference, below 1 taller.
#include <string>

#include "engine/core/math.h"
#include "game/foundation/kerno.h"

namespace engine {
class MeshRenderer;
class Node;
class Scene;
}
namespace engine::ui {
class Canvas;
class CanvasScaler;
}

float ScreenRatio(float baseWidth, float baseHeight, float screenWidth, float screenHeight);

// A screen-space canvas of the game's portrait reference size whose scaler follows the screen
// ratio (ScaleUI): on any window the reference layout fits whole, matching the height on windows
// wider than the reference and the width on taller ones. Every canvas of the game is made so.
engine::ui::Canvas* CreateScaledCanvas(engine::Scene& scene, const std::string& name, engine::Node* parent = nullptr,
                                       engine::Vec2 reference = engine::Vec2(720.f, 1280.f));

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

enum class SortingOrigin { Pivot = 0, Bottom = 1, Top = 2, Left = 3, Right = 4 };
enum class SortingAxis { X = 0, Y = 1 };

// Derives a 2D draw order from where an object stands: lower (or further left) objects draw
// later. Refreshed at most every `_updateFrequency` seconds, or once with `_runOnlyOnce`.
// 3D meshes have no draw order of their own here: the order is kept in `sortingOrder` and
// given to `canvas` when `isCanvas`.
class LayerSorter : public Kerno::KernoBehaviour {
public:
    int _originOrder = 2;
    float _precision = 1.f;
    int _offset = 0;
    bool _runOnlyOnce = false;
    SortingOrigin _sortingSelector = SortingOrigin::Pivot;
    SortingAxis _sortingAxis = SortingAxis::Y;
    engine::MeshRenderer* _renderer = nullptr;
    float _timeLeft = 0.f;
    float _updateFrequency = 0.1f;
    bool isCanvas = false;
    engine::ui::Canvas* canvas = nullptr;
    int sortingOrder = 0;  // the order last computed

    void UpdateSortOrder();
    void LateUpdate() override { UpdateSortOrder(); }

protected:
    void OnAwake() override;
    void OnStart() override;
};
