#pragma once
// Monster templates from the catalogue: a low-poly model built from primitives by the species'
// look recipe, its state machine and clips, body, collider, path agent, health bar and the
// effect and projectile templates of its world.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/mesh.h"
#include "engine/ui/sprite.h"

namespace engine {
class AnimatorController;
}

// The catalogue's "look" of a species.
struct MonsterLook {
    std::string body;            // build: round, tall, long, winged or spiky
    engine::Color primary, secondary;
    int eyes = 2;
    int horns = 0;
    bool tail = false;
    std::string plan;            // biped, quadruped, blob, bird, serpent or fish
    std::string ears;            // none, pointed, round or long
    std::string extra;           // none, wings, fins or spikes
    std::string pattern;         // plain, belly, stripes or spots
    float head = 1.f;            // head size factor
    float legs = 1.f;            // leg length factor
};

// One species of the catalogue as the builder reads it.
struct MonsterRecipe {
    int ID = 0;
    int IDMonsterEvolve = -1;
    std::string monsterName;
    std::vector<int> world;      // 0 grass, 1 fire, 2 water
    float moveSpeed = 0.f, scaleIndex = 1.f, scanPlayerZone = 0.f, attackZone = 0.f, dmg = 0.f, maxHealth = 0.f;
    bool ranged = false;
    MonsterLook look;
    // 0 for a base form (1-100), 1 for its evolution (101-200), 2 for a final form (201+).
    int stage() const { return ID > 200 ? 2 : ID > 100 ? 1 : 0; }
    int mainWorld() const { return world.empty() ? 0 : world.front(); }
};

// Settings shared by every monster template (the catalogue's top-level fields).
struct MonsterTemplateSettings {
    uint32_t groundLayerMask = 0;
};

// Reads the catalogue; a missing or malformed field throws content::ContentError naming the
// file and the field (for example "species[3].look.eyes").
struct MonsterCatalogue {
    MonsterTemplateSettings settings;
    std::vector<MonsterRecipe> species;
};
MonsterCatalogue LoadMonsterCatalogue(const std::filesystem::path& file);

// The species, their shared meshes and effect templates, and their portraits. Templates keep
// what they need, so they outlive the library safely.
class MonsterLibrary {
public:
    static std::shared_ptr<MonsterLibrary> Create(MonsterCatalogue catalogue);
    static std::shared_ptr<MonsterLibrary> Load(const std::filesystem::path& cataloguePath);

    const std::vector<MonsterRecipe>& species() const { return catalogue_.species; }
    const MonsterTemplateSettings& settings() const { return catalogue_.settings; }
    const MonsterRecipe* Find(int ID) const;

    // The species' model mesh (built once, origin at its feet, facing +z).
    engine::MeshPtr Mesh(int ID);
    // Builds every species' mesh now (start-up does it while the content is read on a worker,
    // so the main thread only puts the models together).
    void MakeMeshes();
    // The species' template (made once); null for an unknown ID.
    engine::TemplatePtr Template(int ID);
    // Effect templates of a world (0 grass, 1 fire, 2 water).
    engine::TemplatePtr DyingFX(int world);
    engine::TemplatePtr CatchingFX(int world, int stage);  // stage 1..3
    engine::TemplatePtr AttackFX(int world);
    // The state machine every monster shares.
    std::shared_ptr<const engine::AnimatorController> Controller();

    // Portraits set here are given to every monster built afterwards.
    void SetAvatar(int ID, engine::ui::SpritePtr inBall, engine::ui::SpritePtr onMap);
    std::array<engine::ui::SpritePtr, 2> Avatar(int ID) const;

private:
    explicit MonsterLibrary(MonsterCatalogue c);
    void MakeEffects();
    MonsterCatalogue catalogue_;
    std::unordered_map<int, size_t> index_;
    std::unordered_map<int, engine::MeshPtr> meshes_;
    std::unordered_map<int, engine::TemplatePtr> templates_;
    using AvatarTable = std::unordered_map<int, std::array<engine::ui::SpritePtr, 2>>;
    std::shared_ptr<AvatarTable> avatars_ = std::make_shared<AvatarTable>();
    std::array<engine::TemplatePtr, 3> dying_, attack_;
    std::array<std::array<engine::TemplatePtr, 3>, 3> catching_;
    std::shared_ptr<const engine::AnimatorController> controller_;
};

// One inactive prototype for each species, in catalogue order: the game controller's allMonster.
std::vector<engine::Node*> BuildMonsterPrototypes(engine::Scene& scene, MonsterLibrary& library);

// Just the species' model (a node with its mesh) under `parent`, for pictures.
engine::Node* BuildMonsterModel(engine::Scene& scene, MonsterLibrary& library, int ID, engine::Node* parent = nullptr);

// Names of the clip events and states the game relies on.
namespace monster_anim {
inline const char* const kAttackEvent = "AttackEvents";
}
