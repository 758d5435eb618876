#pragma once
// Animation state machines as data. A controller describes clips (length, loop, events,
// procedural tracks), states (a clip and a playback speed) and transitions (on a trigger, on
// exit time, from one state or from any state). An Animator plays a controller on a node:
// it advances after every Update (in LateUpdate), sends clip events by name to the node's
// components (Node::SendEvent) once per pass, and poses the node's model from the clip.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

struct AnimEvent {
    float time = 0.f;  // seconds into the clip
    std::string name;  // delivered with Node::SendEvent
};

// A keyed offset from a node's rest pose: position (added), rotation (Euler degrees, applied
// after the rest rotation) or scale (multiplied). Keys are at normalised clip time 0..1.
struct AnimTrack {
    enum class Property { Position, Rotation, Scale };
    std::string node;  // path below the animated node ("" = the node itself)
    Property property = Property::Position;
    struct Key { float t; Vec3 value; };
    std::vector<Key> keys;
    bool smooth = true;  // ease between keys instead of straight lines
    Vec3 Sample(float normalisedTime) const;
};

struct AnimClip {
    std::string name;
    float length = 1.f;  // seconds at speed 1
    bool loop = true;
    std::vector<AnimEvent> events;
    std::vector<AnimTrack> tracks;
    // Optional code-made motion: poses the animated node's model at normalised time 0..1.
    std::function<void(Node& root, float normalisedTime)> pose;
};

struct AnimState {
    std::string name;
    std::string clip;  // name of a clip of the controller ("" = none)
    float speed = 1.f;
};

struct AnimTransition {
    std::string from;     // state name, or "*" for any state
    std::string to;
    std::string trigger;  // "" = no trigger needed
    // Normalised time of the clip at which it may fire (1 = the clip's end); < 0 = none.
    float exitTime = -1.f;
    bool canTransitionToSelf = false;  // for "*" transitions
};

class AnimatorController {
public:
    std::vector<AnimClip> clips;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::string defaultState;  // "" = the first state

    const AnimClip* FindClip(const std::string& name) const;
    const AnimState* FindState(const std::string& name) const;
    // Checks names and values; returns the problems found (empty when sound).
    std::vector<std::string> Validate() const;

    // Reads the JSON form (see animator.cpp); returns null and logs on malformed content.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j, std::string* error = nullptr);
    nlohmann::json ToJson() const;
};

class Animator : public Component {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    // Playback speed of the whole machine (multiplies each state's own speed).
    float speed = 1.f;

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const { return triggers_.count(name) > 0; }

    // Jumps to a state at a normalised time; false (and a warning) for an unknown name.
    bool Play(const std::string& stateName, float normalisedTime = 0.f);
    bool HasState(const std::string& stateName) const;

    struct StateInfo {
        std::string name;
        float normalizedTime = 0.f;  // whole passes + fraction
        float length = 0.f;          // clip length in seconds at speed 1
        float speed = 1.f;           // state speed
        bool loop = false;
        bool IsName(const std::string& n) const { return n == name; }
    };
    StateInfo GetCurrentStateInfo() const;
    bool IsName(const std::string& n) const { return current_ && current_->name == n; }
    const std::string& currentStateName() const;

    // Advances the machine by dt seconds of game time (LateUpdate calls this each frame).
    void Advance(float dt);

    void Awake() override;
    void LateUpdate() override;

private:
    void Enter(const AnimState* s, float seconds);
    const AnimTransition* ReadyTransition() const;
    void FireEvents(float from, float to);
    void ApplyPose();
    float Rate() const;

    std::shared_ptr<const AnimatorController> controller_;
    const AnimState* current_ = nullptr;
    const AnimClip* clip_ = nullptr;
    float time_ = 0.f;  // seconds into the state, at clip speed 1
    std::unordered_set<std::string> triggers_;
    struct Rest { std::weak_ptr<Node> node; Vec3 pos; Quat rot; Vec3 scale; };
    std::vector<std::pair<std::string, Rest>> rest_;  // rest poses of animated nodes by path
    Rest* RestOf(const std::string& path);
};

}  // namespace engine
