#pragma once
// The first-person hands: one template per glove (model, state machine, throw point and the
// three box models), the shared box templates, and the glove pictures. Read from gloves.json.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/render/image.h"
#include "engine/ui/sprite.h"
#include "game/player/hand_events.h"

namespace engine { class Renderer; }

struct GloveLook {
    std::string name;
    HandType handType = HandType::Starter;
    engine::Color sleeve, glove, cuff, accent, fingertips;
    std::vector<std::string> decor;  // studs, stripes, dots, claws, crystals, flames, leaves, fins, bolts, spikes, gems, scales
    engine::Color iconBg, iconBg2;
    float animSpeed = 1.f;
};

struct BoxLook {
    engine::Color base, band, frame, glass, cap;
    float glassAlpha = 0.4f;
};

struct GloveSet {
    std::vector<GloveLook> looks;
    std::vector<engine::TemplatePtr> allGloves;           // hand templates by glove index
    std::vector<engine::ui::SpritePtr> allGlovesAvatar;   // filled by RegisterGloveSprites
    std::vector<engine::ui::SpritePtr> allGlovesBg;
    std::shared_ptr<const engine::AnimatorController> handController;
    std::string clipIdle1, clipHoldMons, clipLose, clipWin, clipCatch2;
    engine::TemplatePtr emptyBox, normalBox, vipBox;
    engine::TemplatePtr monsterOnHandPrefab;  // a mesh-only model holder
    // Where the hand sits under the first-person camera (for the avatar's handPos).
    engine::Vec3 handPosPosition{0.f}, handPosEuler{0.f};
};

// Reads gloves.json and makes the templates; a missing or malformed field throws
// content::ContentError naming the file and the field.
GloveSet LoadGloves(const std::filesystem::path& file);

// The hand model of one look, without state machine or boxes. `iconCut` keeps only the glove
// and a stub of the sleeve, for pictures.
engine::MeshPtr BuildHandMesh(const GloveLook& look, bool iconCut = false);

// The glove's picture drawn from its model on a transparent background (needs GL).
engine::Bitmap RenderGloveIcon(const GloveLook& look, engine::Scene& scene, engine::Renderer& renderer, int size = 256);

// Draws the glove pictures and registers them as "Glove<i>" and "GloveBg<i>". With a renderer
// the icon is a picture of the hand model; without one (headless) it is painted.
void RegisterGloveSprites(GloveSet& set, engine::Scene& scene, engine::Renderer* renderer);
