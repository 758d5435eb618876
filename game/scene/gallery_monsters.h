#pragma once
// Contact sheets of every species for looking at the content: both portraits and a
// three-quarter view of each, thirty species to a sheet.
#include <filesystem>

#include "engine/core/scene.h"

namespace engine {
class Renderer;
}

// Reads the catalogue from the content folder, renders every species and writes
// "monsters_NN.png" into `dir`. Returns the number of sheets written, -1 on error (logged).
int GalleryMonsters(engine::Scene& scene, engine::Renderer& renderer, const std::filesystem::path& dir);
