/*
 * Keeps one scene pointer for the program, null until assigned.
 */
#include "game/foundation/kerno.h"

namespace Kerno {
engine::Scene*& ActiveScene() {
    static engine::Scene* scene = nullptr;
    return scene;
}
}  // namespace Kerno
