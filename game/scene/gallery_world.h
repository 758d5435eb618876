#pragma once
// Picture sheets of the world content: every map as the avatar sees it, the bosses with their
// hats and hair, and the balls and beam. Needs a GL context (the renderer).
#include <filesystem>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"

// Writes PNG sheets into `dir`; returns the number of sheets written, -1 on error.
int GalleryWorld(engine::Scene& s, engine::Renderer& r, const std::filesystem::path& dir);
