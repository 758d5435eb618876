/*
 * Holds the maths and simulation behind the drawn components. Camera rays and screen projections
 * are built from the same view and projection matrices, so they agree with each other. A particle
 * system goes from OnEnable through a pending flag to its next Update, which calls Play; from then
 * on Simulate ages the particles, advances the emission clock and calls Emit. Skies are colour
 * presets, and the render settings are looked up in the scene and set up on demand.
 */
#include "engine/render/components.h"

#include "engine/platform/engine_systems.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/platform/screen.h"

namespace engine {

// ---- Camera ----

Mat4 Camera::ViewMatrix() const {
    const Node* n = node();
    Quat r = n->rotation();
    // The inverse of the node's rotation and position; for a unit quaternion the conjugate is the
    // inverse. The node's scale is left out.
    return glm::mat4_cast(glm::conjugate(r)) * glm::translate(Mat4(1.f), -n->position());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    aspect = std::max(aspect, 1e-4f);
    float fovY = glm::radians(fieldOfView);
    // Widens the vertical angle to hold the horizontal one: 60 degrees with minAspect 1 on an
    // aspect of 0.5 becomes about 98.2. The cap stays below 180, where the projection breaks down.
    if (aspect < minAspect) fovY = std::min(2.f * std::atan(std::tan(fovY * 0.5f) * minAspect / aspect), glm::radians(170.f));
    return glm::perspectiveLH_NO(fovY, aspect, nearClip, farClip);
}

ViewRay Camera::ViewportPointToRay(Vec2 v) const {
    Screen& sc = Screen::Of(*node()->scene());
    Vec2 screen(float(sc.width), float(sc.height));
    return ScreenPointToRay(v * screen, screen);
}

ViewRay Camera::ScreenPointToRay(Vec2 pixel, Vec2 screen) const {
    Mat4 inv = glm::inverse(ProjectionMatrix(screen.x / std::max(screen.y, 1.f)) * ViewMatrix());
    Vec2 ndc = pixel / glm::max(screen, Vec2(1.f)) * 2.f - 1.f;
    // Unprojects the pixel at depths -1 and 1, the near and far planes of this projection, so the
    // ray starts on the near plane and not at the camera's position.
    Vec4 a = inv * Vec4(ndc, -1.f, 1.f), b = inv * Vec4(ndc, 1.f, 1.f);
    Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screen) const {
    Mat4 view = ViewMatrix();
    Vec4 clip = ProjectionMatrix(screen.x / std::max(screen.y, 1.f)) * view * Vec4(world, 1.f);
    // Keeps the division finite for points level with the camera. Points behind it keep a negative
    // w and come out mirrored, so callers must check that the returned z is positive.
    Vec3 ndc = Vec3(clip) / (std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f);
    Vec2 px = (Vec2(ndc) * 0.5f + 0.5f) * screen;
    return {px.x, px.y, (view * Vec4(world, 1.f)).z};
}

Camera* Camera::Main(Scene& scene) {
    Camera* best = nullptr;
    for (Camera* c : scene.FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->node()->CompareTag("MainCamera")) return c;
        // The strict comparison keeps the first camera found when depths are equal.
        if (!best || c->depth > best->depth) best = c;
    }
    return best;
}

// ---- MeshRenderer ----

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return {node()->position(), Vec3(0.f)};
    return mesh->bounds().Transformed(node()->localToWorld());
}

// ---- ParticleSystem ----

float ParticleSystem::Rand01() {
    // A xorshift step, which would stay at zero for ever from a zero state; SetSeed therefore
    // turns 0 into 1. The low 24 bits fit a float exactly, so the result is at least 0 and below
    // 1.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return float(rng_ & 0xffffff) / float(0x1000000);
}

void ParticleSystem::OnEnable() { pendingPlay_ = playOnAwake; }

void ParticleSystem::OnDisable() {
    pendingPlay_ = false;
    Stop(true);
}

void ParticleSystem::Play() {
    pendingPlay_ = false;
    playing_ = true;
    // The clock runs up from minus the delay: with 0.5 it starts at -0.5, and Simulate fires the
    // first burst when it reaches zero.
    time_ = -startDelay;
    emitCarry_ = 0.f;
    if (startDelay <= 0.f) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    const Node* n = node();
    Mat4 m = n->localToWorld();
    Vec3 fwd = glm::normalize(Vec3(m * Vec4(kForward, 0.f)));
    for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
        Vec3 dir;
        if (shape == Shape::Cone) {
            // The square root keeps directions from crowding around the axis: a draw of 0.25 with
            // a 25 degree cone gives 12.5 degrees, not 6.25.
            float a = glm::radians(coneAngle) * std::sqrt(Rand01()), b = 6.2831853f * Rand01();
            Vec3 local(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a));
            dir = glm::normalize(Vec3(m * Vec4(local, 0.f)));
        } else {
            // A uniform z with a uniform angle spreads directions evenly over the sphere; the
            // hemisphere then flips those that point backwards.
            float z = Rand01() * 2.f - 1.f, t = 6.2831853f * Rand01(), r = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = Vec3(r * std::cos(t), r * std::sin(t), z);
            if (shape == Shape::Hemisphere && glm::dot(dir, fwd) < 0.f) dir = -dir;
        }
        Particle p;
        p.position = (worldSpace ? n->position() : Vec3(0.f)) + dir * shapeRadius * Rand01();
        p.velocity = dir * (speedMin + (speedMax - speedMin) * Rand01());
        p.age = 0.f;
        p.lifetime = std::max(0.01f, lifetimeMin + (lifetimeMax - lifetimeMin) * Rand01());
        p.size = sizeMin + (sizeMax - sizeMin) * Rand01();
        particles_.push_back(p);
    }
}

void ParticleSystem::Update() {
    if (pendingPlay_) Play();
    Simulate(node()->scene()->time.deltaTime);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        // The floor stops a particle on a long step instead of reversing it: drag 2 with dt 0.6
        // would give a factor of -0.2.
        if (drag > 0.f) p.velocity *= std::max(0.f, 1.f - drag * dt);
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!playing_) return;
    float before = time_;
    time_ += dt;
    if (before < 0.f && time_ >= 0.f) Emit(burstCount);
    if (time_ < 0.f) return;
    if (rateOverTime > 0.f) {
        // Counts only the part of the step after the delay. From -0.1 with dt 0.25 that is 0.15
        // seconds; at rate 10 this makes 1.5, so one particle is emitted and 0.5 carries over.
        emitCarry_ += rateOverTime * std::min(dt, std::max(0.f, time_));
        int k = int(emitCarry_);
        emitCarry_ -= float(k);
        Emit(k);
    }
    if (time_ >= duration) {
        if (looping) {
            // Keeps the overshoot so cycles don't drift: 1.05 with duration 1 goes on from 0.05.
            // The minimum avoids a NaN from a zero duration.
            time_ = std::fmod(time_, std::max(duration, 1e-3f));
            Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

float ParticleSystem::RemainingLife() const {
    float left = 0.f;
    for (const auto& p : particles_) left = std::max(left, p.lifetime - p.age);
    return left;
}

float ParticleSystem::DurationOf(const Node* node) {
    if (!node) return 0.f;
    float d = 0.f;
    for (auto* ps : node->GetComponentsInChildren<ParticleSystem>(true)) d = std::max(d, ps->TotalDuration());
    return d;
}

float ParticleSystem::StopEmitting(Node* node) {
    if (!node) return 0.f;
    float left = 0.f;
    for (auto* ps : node->GetComponentsInChildren<ParticleSystem>(true)) {
        // Without this, a system enabled but not yet updated would still start playing.
        ps->pendingPlay_ = false;
        ps->Stop();
        left = std::max(left, ps->RemainingLife());
    }
    return left;
}

// ---- LineRenderer ----

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i < 0) return;
    // Fills any gap with the new point: setting index 4 on two points makes indices 2 to 4 equal
    // to p.
    if (size_t(i) >= positions.size()) positions.resize(size_t(i) + 1, p);
    positions[size_t(i)] = p;
}

// ---- Skies ----

SkyMaterial SkyMaterial::Day(int v) {
    SkyMaterial s;
    // Adding 4 before the second remainder wraps negative variants too: 5 gives case 1, and -1
    // gives case 3, the default.
    switch (((v % 4) + 4) % 4) {
        case 0: s.name = "DayClear"; s.top = Color::FromHex(0x3f7fe0); s.horizon = Color::FromHex(0xbfe3ff); s.bottom = Color::FromHex(0x9fc4e0); break;
        case 1: s.name = "DayWarm"; s.top = Color::FromHex(0x4a8ad8); s.horizon = Color::FromHex(0xffe2b8); s.bottom = Color::FromHex(0xd8c0a0);
                s.sunDirection = {-0.4f, 0.35f, 0.8f}; s.sunColor = Color::FromHex(0xfff0c0); break;
        case 2: s.name = "DayTeal"; s.top = Color::FromHex(0x2c9ec8); s.horizon = Color::FromHex(0xc8f4f0); s.bottom = Color::FromHex(0x90d0d0); break;
        default: s.name = "DayPastel"; s.top = Color::FromHex(0x7f8ff0); s.horizon = Color::FromHex(0xf6d8f0); s.bottom = Color::FromHex(0xc8b8e0);
                 s.sunDirection = {0.5f, 0.5f, 0.7f}; break;
    }
    return s;
}

SkyMaterial SkyMaterial::Night(int v) {
    SkyMaterial s;
    s.sunColor = Color::FromHex(0xe8eeff);
    s.sunSize = 0.02f;
    s.stars = 0.6f;
    switch (((v % 3) + 3) % 3) {
        case 0: s.name = "NightBlue"; s.top = Color::FromHex(0x060a24); s.horizon = Color::FromHex(0x28406e); s.bottom = Color::FromHex(0x141c34); break;
        case 1: s.name = "NightPurple"; s.top = Color::FromHex(0x120628); s.horizon = Color::FromHex(0x5a3070); s.bottom = Color::FromHex(0x20102c);
                s.sunDirection = {-0.5f, 0.4f, 0.7f}; break;
        default: s.name = "NightDusk"; s.top = Color::FromHex(0x101838); s.horizon = Color::FromHex(0xc06a50); s.bottom = Color::FromHex(0x302030);
                 s.stars = 0.3f; s.sunSize = 0.f; break;
    }
    return s;
}

RenderSettings& RenderSettings::Of(Scene& scene) {
    if (auto* s = scene.GetSystem<RenderSettings>()) return *s;
    EnsureEngineSystems(scene);
    // Dereferenced without a check, so EnsureEngineSystems has to register a RenderSettings.
    return *scene.GetSystem<RenderSettings>();
}

}  // namespace engine
