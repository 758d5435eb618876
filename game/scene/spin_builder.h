#pragma once
// The prize machine of the spin wheel: a stand, a clear bowl with a cage of colliders that keeps
// its loose balls in, and an outlet; plus the loose capsule balls in four looks.
#include <vector>

#include "engine/core/template.h"

namespace scene {

struct SpinContent {
    // The machine: child 0 the stand, child 1 the bowl holder (its child 0 the bowl), child 2
    // the outlet where the prize ball comes out.
    engine::TemplatePtr machine;
    std::vector<engine::TemplatePtr> balls;
};

SpinContent MakeSpinContent();

}  // namespace scene
