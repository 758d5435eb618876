#pragma once
// Layer masks: one bit per node layer (0..31).
#include <cstdint>

namespace engine {

inline constexpr uint32_t kAllLayers = 0xffffffffu;
inline constexpr uint32_t LayerBit(int layer) { return 1u << (layer & 31); }

}  // namespace engine
