#pragma once
// The catch beam: a line from the empty capture box along its forward, with hit effects where it
// meets something, and the dwell counter of the catch.
#include <vector>

#include "engine/core/math.h"
#include "engine/render/components.h"
#include "game/foundation/kerno.h"

class CatchBeam : public Kerno::KernoBehaviour {
public:
    // Drawing, configured on the template.
    engine::Node* HitEffect = nullptr;     // placed where the beam ends
    float HitOffset = 0.f;                 // distance of the hit effect from the surface
    float MaxLength = 20.f;
    engine::LineRenderer* Laser = nullptr; // the line
    engine::Node* LaserObject = nullptr;   // the beam's visible object (glow at the box)
    float MainTextureLength = 1.f;         // texture repeats per unit of beam length
    float NoiseTextureLength = 1.f;
    engine::Vec4 Length{1.f, 1.f, 1.f, 1.f};
    std::vector<engine::ParticleSystem*> Effects;  // on the beam
    std::vector<engine::ParticleSystem*> Hit;      // at the hit point
    bool LaserSaver = false;               // switched on
    bool UpdateSaver = false;              // updating stopped

    // Catch.
    float catchingTimeCounter = 0.f;
    engine::Node* lastHit = nullptr;

    // Hides the line and the beam object, stops the effects and the updates.
    void DisablePrepare();

    // Seconds on one wild monster after which its catch starts.
    static constexpr float kCatchDwell = 1.25f;

protected:
    void OnStart() override;   // finds the line and the effects when not configured
    void OnUpdate() override;  // draws the beam and counts the dwell

private:
    bool shown_ = false;
};
