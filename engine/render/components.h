#pragma once
// What the renderer draws: cameras, lights, meshes, particles, lines and the sea, plus the
// scene-wide render settings (sky, ambient light, fog). All of it works without a GL context;
// the renderer only reads these components.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"

namespace engine {

struct ViewRay {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    enum class Clear { Sky, SolidColor, DepthOnly, Nothing };
    float fieldOfView = 60.f;  // vertical, degrees
    // On screens narrower than this aspect (width / height) the vertical view widens so that
    // the horizontal view stays what it is at this aspect; 0 keeps the vertical view always.
    float minAspect = 0.f;
    float nearClip = 0.1f;
    float farClip = 500.f;
    int depth = 0;             // cameras draw in increasing depth
    Clear clearFlags = Clear::Sky;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
    uint32_t cullingMask = 0xffffffffu;  // bit per node layer

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix(float aspect) const;
    // Rays and projections against a screen of `screen` pixels (origin bottom-left).
    ViewRay ScreenPointToRay(Vec2 pixel, Vec2 screen) const;
    ViewRay ViewportPointToRay(Vec2 viewport) const;  // (0,0) bottom-left .. (1,1) top-right
    Vec3 WorldToScreenPoint(Vec3 world, Vec2 screen) const;  // z = distance along forward

    // The camera tagged "MainCamera" that is active and enabled, else the one with the highest
    // depth; nullptr when none.
    static Camera* Main(Scene& scene);
};

// A directional light. The renderer uses the brightest as key light and the next as fill.
class Light : public Component {
public:
    Color color{1.f, 0.96f, 0.9f, 1.f};
    float intensity = 1.f;
    // The light shines along the node's forward.
};

class MeshRenderer : public Component {
public:
    MeshPtr mesh;
    Color color{1.f, 1.f, 1.f, 1.f};  // multiplies vertex colours; alpha < 1 draws translucent
    bool unlit = false;
    Bounds worldBounds() const;
};

// Billboard particles: bursts and loops with colour and size over their life.
class ParticleSystem : public Component {
public:
    enum class Shape { Sphere, Hemisphere, Cone };
    float duration = 1.f;        // one emission cycle, seconds
    bool looping = false;
    bool playOnAwake = true;     // start when enabled (see OnEnable)
    float startDelay = 0.f;
    float lifetimeMin = 0.6f, lifetimeMax = 1.f;
    float speedMin = 1.f, speedMax = 3.f;
    float sizeMin = 0.2f, sizeMax = 0.4f;
    Color startColor{1.f, 1.f, 1.f, 1.f};
    Color endColor{1.f, 1.f, 1.f, 0.f};  // colour at the end of a particle's life
    float sizeOverLifeStart = 1.f, sizeOverLifeEnd = 0.2f;
    float rateOverTime = 0.f;    // particles per second while emitting
    int burstCount = 20;         // particles at the start of each cycle
    Shape shape = Shape::Sphere;
    float shapeRadius = 0.1f;
    float coneAngle = 25.f;      // degrees, around the node's forward
    float gravity = 0.f;         // downward acceleration
    float drag = 0.f;
    int maxParticles = 300;
    bool additive = false;
    bool worldSpace = true;

    struct Particle {
        Vec3 position, velocity;
        float age, lifetime, size;
    };

    void Play();
    // Stops emitting; live particles fade out over the rest of their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear();
    bool isPlaying() const { return playing_; }
    // True while emitting or while particles are still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return int(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // How long one play stays visible: delay + duration + the longest particle life.
    float TotalDuration() const { return startDelay + duration + lifetimeMax; }
    // Seconds until the last live particle dies (0 when none is alive).
    float RemainingLife() const;
    // How long an effect stays visible once played: the longest TotalDuration of the systems
    // on the node and below it (0 when there is none). An effect despawned or destroyed after
    // this long has stopped emitting and let its last particle fade.
    static float DurationOf(const Node* node);
    // Ends an effect that may loop: every system on the node and below it stops emitting and
    // its particles fade. Returns the seconds until the last of them dies, after which the
    // effect can go without cutting a particle short.
    static float StopEmitting(Node* node);
    // Seed for this system's own random numbers (particles never touch the scene's Random).
    void SetSeed(uint32_t seed) { rng_ = seed ? seed : 1u; }

    // playOnAwake starts the system in its first frame after it is enabled (so a template's
    // settings are in place); disabling clears it.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Simulate(float dt);

private:
    float Rand01();
    void Emit(int count);
    bool playing_ = false;
    bool pendingPlay_ = false;
    float time_ = 0.f;
    float emitCarry_ = 0.f;
    uint32_t rng_ = 0x9e3779b9u;
    std::vector<Particle> particles_;
};

// A camera-facing strip through points, with a scrolling procedural texture (beams).
class LineRenderer : public Component {
public:
    enum class Style { Solid, Stripes, Glow };
    std::vector<Vec3> positions;   // world space, or local when useWorldSpace is false
    bool useWorldSpace = true;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor{1.f, 1.f, 1.f, 1.f}, endColor{1.f, 1.f, 1.f, 1.f};
    Style style = Style::Stripes;
    float tiling = 4.f;            // texture repeats per world unit
    float scrollSpeed = 3.f;       // texture offset per second
    bool additive = true;
    void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }
    void SetPosition(int i, Vec3 p);
    int positionCount() const { return int(positions.size()); }
};

// An animated translucent sea plane centred on the node (xz plane).
class Sea : public Component {
public:
    Vec2 size{200.f, 200.f};
    int cells = 48;
    Color shallowColor{0.25f, 0.7f, 0.85f, 0.8f};
    Color deepColor{0.05f, 0.3f, 0.6f, 0.9f};
    float waveHeight = 0.12f;
    float waveLength = 4.f;
    float waveSpeed = 1.f;
};

// A gradient sky: top, horizon and bottom colours, an optional sun and stars.
struct SkyMaterial {
    std::string name;
    Color top{0.25f, 0.5f, 0.9f}, horizon{0.75f, 0.88f, 1.f}, bottom{0.6f, 0.7f, 0.8f};
    float horizonSharpness = 2.f;  // higher: a thinner band of horizon colour
    Color sunColor{1.f, 0.95f, 0.8f};
    Vec3 sunDirection{0.3f, 0.6f, 0.75f};  // towards the sun
    float sunSize = 0.03f;                  // 0: no sun disc
    float stars = 0.f;                      // 0..1 star density (night)

    static SkyMaterial Day(int variant);    // variants 0..3
    static SkyMaterial Night(int variant);  // variants 0..2
    static int DayVariants() { return 4; }
    static int NightVariants() { return 3; }
};
using SkyPtr = std::shared_ptr<SkyMaterial>;

// Scene-wide look: sky, flat ambient light, fog.
class RenderSettings : public SceneSystem {
public:
    SkyPtr skybox = std::make_shared<SkyMaterial>(SkyMaterial::Day(0));
    Color ambientLight{0.45f, 0.47f, 0.52f, 1.f};
    bool fog = true;
    Color fogColor{0.75f, 0.85f, 0.95f, 1.f};
    float fogStart = 40.f, fogEnd = 160.f;  // linear fog, distance from the camera
    static RenderSettings& Of(Scene& scene);
};

}  // namespace engine
