/*
 * Plays keyframed clips on a node and its children through a state machine loaded from JSON.
 * AnimatorController holds the data: FromJson builds it and returns it only if Validate finds
 * nothing wrong. Animator runs it: LateUpdate calls Advance, which takes transitions, moves the
 * time on, fires the events passed and ends in ApplyPose. Poses are offsets from a rest pose that
 * RestOf records when a track first needs a node. The current state and clip are raw pointers into
 * the controller, so they must be dropped whenever it is replaced.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
// Keeps divisions by a clip's length finite. A state without a clip counts as 0.0001 s long, so an
// exit time of 1 is reached almost at once.
constexpr float kMinLength = 1e-4f;
float LengthOf(const AnimClip* c) { return c ? std::max(c->length, kMinLength) : kMinLength; }

// These words must match the ones FromJson accepts, or a saved controller will not load again.
const char* PropertyName(AnimTrack::Property p) {
    switch (p) {
        case AnimTrack::Property::Position: return "position";
        case AnimTrack::Property::Rotation: return "rotation";
        case AnimTrack::Property::Scale: return "scale";
    }
    return "position";
}
}  // namespace

// ---- data -------------------------------------------------------------------------------

Vec3 AnimTrack::Sample(float t) const {
    // A track without keys must change nothing: ApplyPose multiplies scale by the result but adds
    // position, hence 1 against 0.
    if (keys.empty()) return property == Property::Scale ? Vec3(1.f) : Vec3(0.f);
    if (t <= keys.front().t) return keys.front().value;
    if (t >= keys.back().t) return keys.back().value;
    // Finds the first key strictly later than t. The two checks above rule out both ends of the
    // list, so the key before it exists too. Of several keys at one time the last becomes the left
    // one, which makes a jump.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.t; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    float span = b.t - a.t;
    float u = span > 0.f ? (t - a.t) / span : 1.f;
    // Eases in and out: a quarter of the way, 0.25, becomes 0.0625 * 2.5 = 0.15625, while 0, 0.5
    // and 1 stay put.
    if (smooth) u = u * u * (3.f - 2.f * u);
    return glm::mix(a.value, b.value, u);
}

// The pointer leads into the clips list and holds only while that list is unchanged. With
// duplicate names the first one wins.
const AnimClip* AnimatorController::FindClip(const std::string& name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

const AnimState* AnimatorController::FindState(const std::string& name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Gathers every problem instead of stopping at the first, so FromJson can report them together. An
// empty result means the controller is usable.
std::vector<std::string> AnimatorController::Validate() const {
    std::vector<std::string> out;
    if (states.empty()) out.push_back("no states");
    // An empty default is allowed: Awake then starts in the first state.
    if (!defaultState.empty() && !FindState(defaultState)) out.push_back("default state '" + defaultState + "' does not exist");
    for (auto& c : clips) {
        // Range checks written as a negated comparison also reject NaN, which fails every
        // comparison.
        if (!(c.length > 0.f)) out.push_back("clip '" + c.name + "' has no length");
        if (!(c.length <= 600.f)) out.push_back("clip '" + c.name + "' is longer than 600 s");
        bool wild = false;
        for (auto& t : c.tracks)
            for (auto& k : t.keys)
                wild = wild || !(k.t >= 0.f && k.t <= 600.f) || !glm::all(glm::lessThanEqual(glm::abs(k.value), Vec3(1e4f)));
        if (wild) out.push_back("a key of clip '" + c.name + "' lies outside 0..600 s or beyond 10000");
        // In a looping clip an event exactly at the length is refused, because FireEvents excludes
        // the end of each pass and would never send it. In a clip that plays once the end is
        // allowed.
        for (auto& e : c.events)
            if (e.time < 0.f || e.time > c.length || (c.loop && e.time >= c.length))
                out.push_back("event '" + e.name + "' of clip '" + c.name + "' lies outside the clip");
        // Sample searches the keys by halving, which needs them in order.
        for (auto& t : c.tracks)
            if (!std::is_sorted(t.keys.begin(), t.keys.end(), [](auto& a, auto& b) { return a.t < b.t; }))
                out.push_back("a track of clip '" + c.name + "' has keys out of order");
    }
    for (auto& s : states) {
        // A state may name no clip at all; entering it puts the moved nodes back to rest.
        if (!s.clip.empty() && !FindClip(s.clip)) out.push_back("state '" + s.name + "' plays unknown clip '" + s.clip + "'");
        if (!(s.speed >= 0.f && s.speed <= 100.f)) out.push_back("state '" + s.name + "' has a speed outside 0..100");
    }
    for (auto& t : transitions) {
        if (t.from != "*" && !FindState(t.from)) out.push_back("transition from unknown state '" + t.from + "'");
        if (!FindState(t.to)) out.push_back("transition to unknown state '" + t.to + "'");
        // Such a transition could never fire: ReadyTransition needs a trigger and Advance needs an
        // exit time.
        if (t.trigger.empty() && t.exitTime < 0.f) out.push_back("transition " + t.from + " -> " + t.to + " has neither trigger nor exit time");
        if (!(t.exitTime <= 100.f)) out.push_back("transition " + t.from + " -> " + t.to + " has an exit time beyond 100");
    }
    return out;
}

// JSON form:
// { "defaultState": "Idle",
//   "clips": [ { "name": "attack", "length": 0.8, "loop": false,
//                "events": [ { "time": 0.4, "name": "AttackEvents" } ],
//                "tracks": [ { "node": "Body", "property": "position", "smooth": true,
//                              "keys": [ [0, 0,0,0], [0.5, 0,0,0.3], [1, 0,0,0] ] } ] } ],
//   "states": [ { "name": "Attack", "clip": "attack", "speed": 1 } ],
//   "transitions": [ { "from": "*", "to": "Attack", "trigger": "attack" },
//                    { "from": "Attack", "to": "Idle", "exitTime": 1 } ] }
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AnimatorController> {
        log::Error("Animator controller: {}", why);
        if (error) *error = why;
        return nullptr;
    };
    auto c = std::make_shared<AnimatorController>();
    // Far beyond any controller, and small enough that none costs much.
    auto tooLong = [](const nlohmann::json& parent, const char* list, size_t most) {
        // A missing list passes here, and so does a parent that is no object; the reading below
        // deals with both.
        return parent.is_object() && parent.contains(list) && (!parent.at(list).is_array() || parent.at(list).size() > most);
    };
    try {
        if (!j.is_object()) return fail("not an object");
        if (tooLong(j, "clips", 64) || tooLong(j, "states", 64) || tooLong(j, "transitions", 256))
            return fail("clips and states must be lists of at most 64, transitions of at most 256");
        // All list sizes are checked in a pass of their own, before any clip is built.
        for (auto& jc : j.value("clips", nlohmann::json::array())) {
            if (tooLong(jc, "events", 32) || tooLong(jc, "tracks", 64)) return fail("a clip holds more than 32 events or 64 tracks");
            if (jc.contains("tracks"))
                for (auto& jt : jc.at("tracks"))
                    if (tooLong(jt, "keys", 256)) return fail("a track holds more than 256 keys");
        }
        c->defaultState = j.value("defaultState", std::string());
        for (auto& jc : j.value("clips", nlohmann::json::array())) {
            AnimClip clip;
            clip.name = jc.at("name").get<std::string>();
            clip.length = jc.value("length", 1.f);
            clip.loop = jc.value("loop", true);
            for (auto& je : jc.value("events", nlohmann::json::array()))
                clip.events.push_back({je.at("time").get<float>(), je.at("name").get<std::string>()});
            for (auto& jt : jc.value("tracks", nlohmann::json::array())) {
                AnimTrack t;
                t.node = jt.value("node", std::string());
                std::string prop = jt.value("property", std::string("position"));
                if (prop == "position") t.property = AnimTrack::Property::Position;
                else if (prop == "rotation") t.property = AnimTrack::Property::Rotation;
                else if (prop == "scale") t.property = AnimTrack::Property::Scale;
                else return fail("clip '" + clip.name + "': unknown track property '" + prop + "'");
                t.smooth = jt.value("smooth", true);
                for (auto& k : jt.at("keys")) {
                    if (!k.is_array() || k.size() != 4 || !std::all_of(k.begin(), k.end(), [](auto& x) { return x.is_number(); }))
                        return fail("clip '" + clip.name + "': a key is not [t, x, y, z]");
                    t.keys.push_back({k[0].get<float>(), Vec3(k[1].get<float>(), k[2].get<float>(), k[3].get<float>())});
                }
                clip.tracks.push_back(std::move(t));
            }
            c->clips.push_back(std::move(clip));
        }
        // States are the one required list: at() throws when it is missing, while clips and
        // transitions default to empty.
        for (auto& js : j.at("states")) {
            AnimState s;
            s.name = js.at("name").get<std::string>();
            s.clip = js.value("clip", std::string());
            s.speed = js.value("speed", 1.f);
            c->states.push_back(std::move(s));
        }
        for (auto& jt : j.value("transitions", nlohmann::json::array())) {
            AnimTransition t;
            t.from = jt.value("from", std::string("*"));
            t.to = jt.at("to").get<std::string>();
            t.trigger = jt.value("trigger", std::string());
            // A negative exit time means none, so the transition waits for its trigger alone.
            t.exitTime = jt.value("exitTime", -1.f);
            t.canTransitionToSelf = jt.value("canTransitionToSelf", false);
            c->transitions.push_back(std::move(t));
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(e.what());
    }
    auto problems = c->Validate();
    if (!problems.empty()) {
        std::string all;
        for (auto& p : problems) all += (all.empty() ? "" : "; ") + p;
        return fail(all);
    }
    return c;
}

// Writes the form FromJson reads. A clip's pose function is not written, so a controller that
// relies on one loses it on the way through JSON.
nlohmann::json AnimatorController::ToJson() const {
    nlohmann::json j;
    j["defaultState"] = defaultState;
    j["clips"] = nlohmann::json::array();
    for (auto& c : clips) {
        nlohmann::json jc{{"name", c.name}, {"length", c.length}, {"loop", c.loop}};
        jc["events"] = nlohmann::json::array();
        for (auto& e : c.events) jc["events"].push_back({{"time", e.time}, {"name", e.name}});
        jc["tracks"] = nlohmann::json::array();
        for (auto& t : c.tracks) {
            nlohmann::json jt{{"node", t.node}, {"property", PropertyName(t.property)}, {"smooth", t.smooth}};
            jt["keys"] = nlohmann::json::array();
            for (auto& k : t.keys) jt["keys"].push_back({k.t, k.value.x, k.value.y, k.value.z});
            jc["tracks"].push_back(std::move(jt));
        }
        j["clips"].push_back(std::move(jc));
    }
    j["states"] = nlohmann::json::array();
    for (auto& s : states) j["states"].push_back({{"name", s.name}, {"clip", s.clip}, {"speed", s.speed}});
    j["transitions"] = nlohmann::json::array();
    for (auto& t : transitions) {
        nlohmann::json jt{{"from", t.from}, {"to", t.to}};
        if (!t.trigger.empty()) jt["trigger"] = t.trigger;
        // Unset options are left out; reading supplies the same defaults, such as -1 for the exit
        // time.
        if (t.exitTime >= 0.f) jt["exitTime"] = t.exitTime;
        if (t.canTransitionToSelf) jt["canTransitionToSelf"] = true;
        j["transitions"].push_back(std::move(jt));
    }
    return j;
}

// ---- Animator ---------------------------------------------------------------------------

Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {}

// Starts over with another controller, or stops when given null.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // Both pointers lead into the old controller, which may just have been freed. Clearing the
    // state also lets Awake below enter the new one's start state.
    current_ = nullptr;
    clip_ = nullptr;
    triggers_.clear();
    for (auto& [path, r] : rest_)
        if (auto n = r.node.lock()) {
            // Nodes go back to rest before the records are dropped; otherwise RestOf would later
            // record a half-played pose as the new rest.
            n->SetLocalPosition(r.pos);
            n->SetLocalRotation(r.rot);
            n->SetLocalScale(r.scale);
        }
    rest_.clear();
    Awake();
}

void Animator::Awake() {
    // A state already entered, for instance by an earlier Play, is kept.
    if (current_ || !controller_ || controller_->states.empty()) return;
    const AnimState* s = controller_->FindState(controller_->defaultState);
    Enter(s ? s : &controller_->states.front(), 0.f);
}

void Animator::LateUpdate() {
    if (Scene* s = scene()) Advance(s->time.deltaTime);
}

// A trigger stays set until a transition uses it, ResetTrigger removes it or the controller is
// replaced. Setting it twice counts once.
void Animator::SetTrigger(const std::string& name) { triggers_.insert(name); }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }

bool Animator::HasState(const std::string& name) const { return controller_ && controller_->FindState(name); }

// Jumps straight to a state, past all transitions; pending triggers stay set. An unknown name
// leaves the current state running.
bool Animator::Play(const std::string& name, float normalisedTime) {
    const AnimState* s = controller_ ? controller_->FindState(name) : nullptr;
    if (!s) {
        log::Warn("Animator on '{}': no state named '{}'", node() ? node()->name() : "", name);
        return false;
    }
    // The start is a fraction of the clip: 0.5 of a 0.8 s clip begins at 0.4 s. Events before that
    // point are not sent.
    Enter(s, std::max(normalisedTime, 0.f) * LengthOf(controller_->FindClip(s->clip)));
    // Shows the new pose now rather than at the next Advance.
    ApplyPose();
    return true;
}

const std::string& Animator::currentStateName() const {
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return current_ ? current_->name : none;
}

Animator::StateInfo Animator::GetCurrentStateInfo() const {
    StateInfo i;
    if (!current_) return i;
    i.name = current_->name;
    i.length = clip_ ? clip_->length : 0.f;
    // Time is not wrapped, so this counts passes: 2.5 is halfway through the third pass of a
    // looping clip.
    i.normalizedTime = time_ / LengthOf(clip_);
    i.speed = current_->speed;
    i.loop = clip_ && clip_->loop;
    return i;
}

// Sets state, clip and time together, since the clip must belong to the state. It neither sends
// events nor moves nodes.
void Animator::Enter(const AnimState* s, float seconds) {
    current_ = s;
    clip_ = s ? controller_->FindClip(s->clip) : nullptr;
    time_ = seconds;
}

float Animator::Rate() const { return current_ ? speed * current_->speed : 0.f; }

// A transition that may fire now without waiting for an exit time.
const AnimTransition* Animator::ReadyTransition() const {
    // Passes through a loop add up here, so an exit time of 1 stays satisfied in later passes.
    float norm = time_ / LengthOf(clip_);
    auto ready = [&](const AnimTransition& t) {
        if (t.trigger.empty() || !triggers_.count(t.trigger)) return false;
        return t.exitTime < 0.f || norm >= t.exitTime;
    };
    // Transitions from any state go before those of the current state, and within each group list
    // order decides. Without canTransitionToSelf, an any-state transition into the running state
    // is skipped and its trigger stays pending.
    for (auto& t : controller_->transitions)
        if (t.from == "*" && (t.to != current_->name || t.canTransitionToSelf) && ready(t)) return &t;
    for (auto& t : controller_->transitions)
        if (t.from == current_->name && ready(t)) return &t;
    return nullptr;
}

// Sends the events between two unwrapped clip times. The start is included, so an event at time 0
// goes out on the state's first step.
void Animator::FireEvents(float from, float to) {
    if (!clip_ || clip_->events.empty() || !(to > from) || !node()) return;
    float L = LengthOf(clip_);
    // Events are collected before any is sent, because a receiver may call Play and change clip_
    // during the sending.
    std::vector<const AnimEvent*> due;
    if (!clip_->loop) {
        if (from > L) return;
        for (auto& e : clip_->events)
            if (e.time >= from && (e.time < to || (to >= L && e.time <= L))) due.push_back(&e);
    } else {
        // The span is cut into passes of the loop. With a length of 1, going from 0.9 to 1.2
        // covers 0.9 up to 1 in pass 0 and 0 up to 0.2 in pass 1. Ends are excluded, so an event
        // on a frame boundary belongs to the later step.
        long first = long(std::floor(from / L)), last = long(std::floor(to / L));
        for (long k = first; k <= last; ++k) {
            float a = std::max(from - float(k) * L, 0.f), b = std::min(to - float(k) * L, L);
            for (auto& e : clip_->events)
                if (e.time >= a && e.time < b) due.push_back(&e);
        }
    }
    for (auto* e : due) node()->SendEvent(e->name);
}

void Animator::Advance(float dt) {
    if (!controller_ || !current_) return;
    // The copy keeps the old controller alive, so the transition and event pointers held in this
    // call stay valid.
    auto keep = controller_;  // an event may swap the controller
    // Real seconds still to spend. One call may cross several states, each with its own rate, so
    // the rest is kept in real time rather than clip time.
    float realLeft = std::max(dt, 0.f);
    // The limit stops transitions that lead round in a circle without using up time from looping
    // forever.
    for (int guard = 0; guard < 16; ++guard) {
        // Triggers are looked at before the time check, so they work even when paused or at speed
        // 0.
        if (const AnimTransition* t = ReadyTransition()) {
            triggers_.erase(t->trigger);
            Enter(controller_->FindState(t->to), 0.f);
            continue;
        }
        float rate = Rate();
        if (realLeft <= 0.f || rate <= 0.f) break;
        float L = LengthOf(clip_);
        float from = time_, to = time_ + realLeft * rate;
        // Earliest exit-time crossing in (from, to], or at the very start of the state.
        const AnimTransition* exit = nullptr;
        float at = 0.f;
        auto consider = [&](const AnimTransition& t) {
            if (t.exitTime < 0.f) return;
            if (!t.trigger.empty() && !triggers_.count(t.trigger)) return;
            if (t.from == "*" && t.to == current_->name && !t.canTransitionToSelf) return;
            float e = t.exitTime * L;
            float c = e;
            // Finds the next pass in which the exit point comes up. With a length of 2, an exit
            // point of 1 and a time of 3.5, ceil(2.5 / 2) = 2 gives 1 + 4 = 5.
            if (clip_ && clip_->loop && from > e) c = e + L * std::ceil((from - e) / L);
            // The start is excluded so that one crossing is not taken twice; an exit time of 0
            // needs the extra case, as nothing comes before it.
            bool crosses = (c > from && c <= to) || (from == 0.f && c == 0.f);
            // The strict comparison lets the first one considered win a tie, so any-state
            // transitions go ahead here too.
            if (crosses && (!exit || c < at)) {
                exit = &t;
                at = c;
            }
        };
        for (auto& t : controller_->transitions)
            if (t.from == "*") consider(t);
        for (auto& t : controller_->transitions)
            if (t.from == current_->name) consider(t);
        const AnimState* before = current_;
        float before_t = time_;
        if (exit) {
            // Events up to the exit point go out before the state is left, or those near the end
            // of a clip would be lost.
            FireEvents(from, at);
            if (current_ != before || time_ != before_t) break;  // an event played another state
            // Only the time needed to reach the exit is spent. At rate 2, from 0.9 to an exit at
            // 1.0 costs 0.05 s; of a 0.1 s frame, 0.05 s goes to the next state.
            realLeft -= (at - from) / rate;
            if (!exit->trigger.empty()) triggers_.erase(exit->trigger);
            Enter(controller_->FindState(exit->to), 0.f);
            continue;
        }
        // The time is set before the events are sent, so a Play called by a receiver is not
        // overwritten.
        time_ = to;
        FireEvents(from, to);
        break;
    }
    ApplyPose();
}

// Returns the recorded rest pose of a node, recording it at the first request, before a track has
// moved it. Null means there is nothing to move.
Animator::Rest* Animator::RestOf(const std::string& path) {
    for (auto& [p, r] : rest_)
        if (p == path) return r.node.expired() ? nullptr : &r;
    Node* n = path.empty() ? node() : node()->Find(path);
    // A path not found is not remembered, so a child added later is picked up by a later call.
    if (!n) return nullptr;
    rest_.push_back({path, Rest{n->weak(), n->localPosition(), n->localRotation(), n->localScale()}});
    return &rest_.back().second;
}

// Rebuilds the pose from rest each time instead of adding to the last one, so offsets do not pile
// up. Once a node is recorded, its local transform set elsewhere is overwritten here.
void Animator::ApplyPose() {
    if (!node() || !current_) return;
    bool hasMotion = clip_ && (!clip_->tracks.empty() || clip_->pose);
    // With nothing to play and nothing to undo, the nodes are left alone.
    if (!hasMotion && rest_.empty()) return;
    float L = LengthOf(clip_);
    float u = time_ / L;
    // A looping clip wraps, 2.3 becoming 0.3; others hold their last pose at 1. Track keys are
    // therefore read as fractions of the clip, not as seconds.
    u = clip_ && clip_->loop ? u - std::floor(u) : std::clamp(u, 0.f, 1.f);
    // Back to rest first, so what the last clip moved and this one does not goes home.
    for (auto& [path, r] : rest_)
        if (auto n = r.node.lock()) {
            n->SetLocalPosition(r.pos);
            n->SetLocalRotation(r.rot);
            n->SetLocalScale(r.scale);
        }
    if (!clip_) return;
    for (auto& t : clip_->tracks) {
        Rest* r = RestOf(t.node);
        if (!r) continue;
        auto n = r->node.lock();
        Vec3 v = t.Sample(u);
        switch (t.property) {
            // Each track starts from rest, so of two tracks for the same property of one node the
            // later one wins.
            case AnimTrack::Property::Position: n->SetLocalPosition(r->pos + v); break;
            case AnimTrack::Property::Rotation: n->SetLocalRotation(r->rot * Euler(v)); break;
            case AnimTrack::Property::Scale: n->SetLocalScale(r->scale * v); break;
        }
    }
    // The clip's own function runs last and can build on or replace what the tracks set.
    if (clip_->pose) clip_->pose(*node(), u);
}

}  // namespace engine
