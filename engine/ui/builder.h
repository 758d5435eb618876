#pragma once
// Shorthands that build common UI trees from nodes and components, the way a scene file would.
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

// A screen-space canvas with a layout scaler.
Canvas* CreateCanvas(Scene& scene, const std::string& name, Vec2 referenceResolution = {720.f, 1280.f},
                     float match = 0.f, Node* parent = nullptr);
// A child element with a RectTransform at `pos` (anchored at the parent's centre) of `size`.
RectTransform* CreateRect(Node* parent, const std::string& name, Vec2 pos = Vec2(0.f), Vec2 size = Vec2(100.f));
Image* CreateImage(Node* parent, const std::string& name, Vec2 pos, Vec2 size, Color color = {},
                   const std::string& sprite = "");
Text* CreateText(Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size,
                 float fontSize = 28.f, Color color = Color(0.1f, 0.1f, 0.1f, 1.f));
// A sliced "Button" image with a centred label child named "Text".
Button* CreateButton(Node* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                     Color color = Color(0.3f, 0.75f, 0.35f, 1.f));
// Background, fill area with fill, handle area with handle.
Slider* CreateSlider(Node* parent, const std::string& name, Vec2 pos, Vec2 size, bool withHandle = true);
// Viewport (masked) with a content child; horizontal or vertical.
ScrollRect* CreateScrollList(Node* parent, const std::string& name, Vec2 pos, Vec2 size, bool horizontalList);
InputField* CreateInputField(Node* parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& placeholder);

}  // namespace engine::ui
