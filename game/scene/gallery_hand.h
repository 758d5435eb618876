#pragma once
// Contact sheets of the hands: every glove in first person as in play (holding a box) with its
// icon on its background, and the three box models. Needs a GL context.
#include <filesystem>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"

// Reads content/gloves.json from the content folder; writes gloves.png and boxes.png into
// `dir` (and hand_clips.png, the starter hand in its clips). Returns 0 on success, 1 when content or a file could not be written.
int GalleryHand(engine::Scene& scene, engine::Renderer& renderer, const std::filesystem::path& dir);
