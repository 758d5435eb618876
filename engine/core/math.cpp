/*
 * Rotation, angle and colour helpers for the y-up, +z-forward convention. Euler and EulerAngles
 * are a pair and must keep the same axis order.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat Euler(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    // Rounding noise such as -0.00001 would wrap to just under 360, so values that close to a full
    // turn become 0.
    if (a >= 360.f - 1e-4f) a = 0.f;
    return a;
}

Vec3 EulerAngles(Quat q) {
    // Decompose q = Ry * Rx * Rz.
    Mat4 m = glm::mat4_cast(glm::normalize(q));
    // glm indexes by column first, so m[2][1] is the y part of the rotated forward axis, which is
    // -sin(x). The clamp keeps rounding from pushing asin into NaN.
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = ±90 degrees y and z turn about the same axis, so z is fixed at 0 and y takes
        // the whole turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 dir, Vec3 up) {
    float len = glm::length(dir);
    if (len < 1e-6f) return Identity();
    Vec3 f = dir / len;
    // An up vector nearly parallel to the direction gives no usable side axis, so another is used:
    // looking straight up takes +z.
    if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = std::abs(f.y) > 0.9f ? kForward : kUp;
    return glm::quatLookAtLH(f, up);
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

float MoveTowards(float c, float t, float d) {
    if (std::abs(t - c) <= d) return t;
    return c + (t > c ? d : -d);
}

Vec3 MoveTowards(Vec3 c, Vec3 t, float d) {
    Vec3 diff = t - c;
    float len = glm::length(diff);
    if (len <= d || len == 0.f) return t;
    return c + diff / len * d;
}

float DeltaAngle(float a, float b) {
    // fmod leaves a value within ±360, so one correction is enough: from 350 to 10 gives -340,
    // then 20.
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
}

Color Color::FromHex(unsigned rgb, float a) {
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}

Color Color::Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace engine
