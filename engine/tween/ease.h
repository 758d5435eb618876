#pragma once

namespace engine {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Eased progress for t in [0, 1]; every ease maps 0 to 0 and 1 to 1 exactly.
float Evaluate(Ease ease, float t);

}  // namespace engine
