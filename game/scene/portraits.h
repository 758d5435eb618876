#pragma once
// The two portraits of every species: avatar[0] shows it on a ball-coloured disc (in its ball),
// avatar[1] on its own (out on the map).
#include <array>

#include "engine/core/scene.h"
#include "engine/render/image.h"
#include "engine/ui/sprite.h"

namespace engine {
class Renderer;
}
class MonsterLibrary;

// Makes both portraits of every species of the library at `size` pixels and records them
// there (so monsters built afterwards carry them) and in the sprite library as
// "MonsterAvatar0_<ID>" and "MonsterAvatar1_<ID>". With a renderer they are pictures of the
// model, painted by the renderer over the first frames (at once when one is drawn), so they
// do not hold up start-up; without one (headless) a cheap drawn stand-in in the species'
// colours, made at once. Returns the number of species.
int MakeMonsterPortraits(engine::Scene& scene, engine::Renderer* renderer, MonsterLibrary& library, int size = 128);

// Both portraits of one species as pictures ([0] in its ball, [1] out on the map); `renderer`
// may be null for the drawn stand-in.
std::array<engine::Bitmap, 2> MonsterPortraitPictures(engine::Scene& scene, engine::Renderer* renderer,
                                                      MonsterLibrary& library, int ID, int size);

// A picture of the species' model on a transparent background, seen along `viewDir`. It touches
// no scene object (`scene` is not used).
engine::Bitmap MonsterPicture(engine::Scene& scene, engine::Renderer& renderer, MonsterLibrary& library, int ID,
                              int w, int h, engine::Vec3 viewDir);

// Pictures over pictures: `src` drawn onto `dst` at (x, y) with alpha blending.
void BlitOver(engine::Bitmap& dst, const engine::Bitmap& src, int x, int y);
