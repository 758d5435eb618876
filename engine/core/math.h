#pragma once
// Vector and rotation types shared by every engine and game module.
// Convention: y is up and a node's forward is +z (left-handed, as the game's maps are laid out).
#define GLM_FORCE_RADIANS
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.f, 0.f, 1.f};
inline constexpr Vec3 kUp{0.f, 1.f, 0.f};
inline constexpr Vec3 kRight{1.f, 0.f, 0.f};

inline Quat Identity() { return Quat(1.f, 0.f, 0.f, 0.f); }

// Rotation from Euler angles in degrees, applied z, then x, then y (yaw last).
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// Euler angles in degrees, each in [0, 360), inverse of Euler().
Vec3 EulerAngles(Quat q);

// Rotation whose forward (+z) points along dir with the given up; identity when dir is zero.
Quat LookRotation(Vec3 dir, Vec3 up = kUp);

float Lerp(float a, float b, float t);
float Clamp01(float v);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
float DeltaAngle(float a, float b);  // shortest signed difference in degrees

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    static Color FromHex(unsigned rgb, float a = 1.f);
    static Color Lerp(Color a, Color b, float t);
    bool operator==(const Color&) const = default;
};

}  // namespace engine
