#pragma once
// UI tweens over the scene's tween system (default ease): anchored position, size, scale,
// colour and fill. Each is killed when its node is destroyed.
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"

namespace engine::ui {

TweenPtr TweenAnchorPos(RectTransform* rt, Vec2 to, float duration);
TweenPtr TweenAnchorPosX(RectTransform* rt, float to, float duration);
TweenPtr TweenAnchorPosY(RectTransform* rt, float to, float duration);
TweenPtr TweenSize(RectTransform* rt, Vec2 to, float duration);
TweenPtr TweenScale(RectTransform* rt, Vec3 to, float duration);
TweenPtr TweenColor(Graphic* g, Color to, float duration);
TweenPtr TweenAlpha(Graphic* g, float to, float duration);
TweenPtr TweenFill(Image* img, float to, float duration);

}  // namespace engine::ui
