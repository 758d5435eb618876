#pragma once
// The per-monster descriptor: a species' identity and stats, its model's state machine and
// clips, its effect templates and its floating health bar. Every field but `health`,
// `isCatching` and `isGrounded` is configured on the template.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/template.h"
#include "engine/ui/sprite.h"
#include "game/foundation/kerno.h"

namespace engine {
class Animator;
class Rigidbody;
namespace ui {
class Image;
class Slider;
}  // namespace ui
}  // namespace engine

// A clip of the model's state machine as the game refers to it: the state of the same name is
// played, and the length (seconds at speed 1) times sequences.
struct MonsterClip {
    std::string name;
    float length = 0.f;
};

class MonsterInfo : public Kerno::KernoBehaviour {
public:
    std::array<engine::ui::SpritePtr, 2> avatar;  // [0] in its ball, [1] out on the map
    int ID = 0;
    int IDMonsterEvolve = -1;
    std::string monsterName = "Monster";
    float moveSpeed = 0.f;
    float scaleIndex = 1.f;
    engine::Rigidbody* rb = nullptr;
    engine::ui::Image* imgFillHealthBar = nullptr;
    uint32_t groundLayerMask = 0;
    bool isGrounded = false;
    float scanPlayerZone = 0.f;
    float attackZone = 0.f;
    float dmg = 0.f;
    engine::ui::Slider* healthBar = nullptr;
    float maxHealth = 0.f;
    float health = 0.f;
    engine::Animator* animator = nullptr;
    MonsterClip animIdle, animRun, animAttack;
    engine::TemplatePtr dyingFX;
    engine::TemplatePtr catchingFX1, catchingFX2, catchingFX3;
    engine::TemplatePtr attackFX;  // a ProjectileMover template
    std::array<int, 3> world{0, 0, 0};  // 0 grass, 1 fire, 2 water
    bool isCatching = false;

    // Sets the playback speed and plays the state named like the clip (or the named state).
    void PlayAnim(const MonsterClip& anim, float speed);
    void PlayAnim(const std::string& stateName, float speed);
    // Fires the trigger, then sets the speed: "move" a random 1.35 to 1.6 times faster,
    // "attack" slower for the heavy species.
    void SetAnimTrigger(const std::string& triggerName, float speed);
    // Full health and the bar's maximum, colour and segment marks, by side and buff.
    void SetHealthInfo();

    struct HealthLook {
        engine::Color color;
        float divisor;
    };
    static HealthLook HealthLookFor(bool playerSide, float barMaximum);

    void OnTriggerEnter(const engine::Collision& c) override;

    // How far below the ground of the map in play a monster counts as fallen out of the world
    // (below the sea's volume, where a map has one).
    static constexpr float kBelowMap = 10.f;
    bool BelowTheMap() const;

protected:
    // The ground probe; the body held still while its agent walks it; the fall out of the world.
    void OnUpdate() override;

private:
    bool fellOut_ = false;  // below the map and already on its way out
    // The sea: one of the player's monsters goes back into its slot (or dies without one), a
    // wild one dies.
    void LeaveTheMap();
};
