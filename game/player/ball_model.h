#pragma once
// Helpers shared by the balls and the hand: the bounds of a model, and the small spinning copy
// of a monster shown inside a box or a ball.
#include "engine/core/node.h"
#include "engine/core/template.h"
#include "engine/render/mesh.h"
#include "game/foundation/kerno.h"

class MonsterInfo;

// Turns its node about its own vertical axis by a fixed angle every frame.
class SpinInBox : public Kerno::KernoBehaviour {
public:
    float degreesPerFrame = 0.5f;

protected:
    void OnUpdate() override;
};

namespace ball_model {

// The world-space box around every mesh of `root`'s tree, inactive parts included; false when
// the tree has no mesh.
bool TreeBounds(const engine::Node* root, engine::Bounds& out);

// Creates `holder` under `parent` showing `monster`'s mesh, spinning, placed at `reference`'s
// position raised by `raise` along its up and turned like it, and scaled to half the largest
// per-axis ratio of the reference's size to the model's. Returns the model node (null without
// a holder or a monster).
engine::Node* FillMonsterModel(const engine::TemplatePtr& holder, engine::Node* parent, const MonsterInfo* monster,
                               const engine::Node* reference, float raise);

}  // namespace ball_model
