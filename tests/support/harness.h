#pragma once
// Test harness: a scene stepped with a fixed frame time, and captured log lines.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace testing_support {

class TestScene {
public:
    explicit TestScene(uint64_t seed = 7, float dt = 1.f / 60.f);
    ~TestScene();
    engine::Scene& scene() { return scene_; }
    engine::Scene* operator->() { return &scene_; }
    float dt() const { return dt_; }
    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of game time have passed.
    void StepSeconds(float seconds);
    // Steps until pred() holds or maxSeconds pass; returns whether it held.
    template <typename F> bool StepUntil(F pred, float maxSeconds) {
        double end = scene_.time.time + maxSeconds;
        while (!pred()) {
            if (scene_.time.time >= end) return false;
            Step();
        }
        return true;
    }

private:
    engine::Scene scene_;
    float dt_;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(const std::string& part) const;
    int Count(const std::string& part) const;
    // Lines holding `part` that were written at `level`.
    int Count(const std::string& part, engine::log::Level level) const;
    void Clear() { lines_.clear(); levels_.clear(); }

private:
    int id_;
    std::vector<std::string> lines_;
    std::vector<engine::log::Level> levels_;
};

// Runs a shell command (an environment prefix, the program, its arguments); returns its exit
// status (-1 if it did not exit) and appends its standard error to `err`.
int RunApp(const std::string& envAndArgs, std::string& err);

}  // namespace testing_support
