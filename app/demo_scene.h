#pragma once
// A small scene shown until the game's screens exist: ground, shapes, a sky, the sea, a
// particle fountain, a button and a line of text. It survives scene loads.
#include "engine/core/scene.h"

// Node names the screenshot test looks for: "DemoTitle" (text), "DemoButton".
engine::Node* BuildDemoScene(engine::Scene& scene);
