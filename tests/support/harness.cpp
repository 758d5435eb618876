/*
 * Drives a scene by fixed frames, records log lines and runs programs through the shell. A
 * TestScene makes itself the active scene while it lives, and a LogCapture listens from
 * construction to destruction.
 */
#include "tests/support/harness.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>

#include "game/foundation/kerno.h"

namespace testing_support {

TestScene::TestScene(uint64_t seed, float dt) : scene_(seed), dt_(dt) {
    Kerno::ActiveScene() = &scene_;
    engine::log::SetConsoleLevel(engine::log::Level::Warn);
}

TestScene::~TestScene() {
    if (Kerno::ActiveScene() == &scene_) Kerno::ActiveScene() = nullptr;
}

void TestScene::Step(int frames) {
    for (int i = 0; i < frames; ++i) scene_.Step(dt_);
}

void TestScene::StepSeconds(float seconds) {
    // Rounding noise must not add a frame: 0.3f / 0.1f is about 3.00000007, which would round up
    // to 4 without the small subtraction.
    int frames = int(std::ceil(double(seconds) / double(dt_) - 1e-6));
    Step(frames);
}

LogCapture::LogCapture() {
    // The listener holds this, so the destructor must remove it. Both vectors grow together, and
    // Count by level relies on matching indexes.
    id_ = engine::log::AddListener([this](engine::log::Level l, std::string_view m) {
        lines_.emplace_back(m);
        levels_.push_back(l);
    });
}

LogCapture::~LogCapture() { engine::log::RemoveListener(id_); }

bool LogCapture::Contains(const std::string& part) const { return Count(part) > 0; }

int LogCapture::Count(const std::string& part) const {
    int n = 0;
    for (auto& l : lines_)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

int LogCapture::Count(const std::string& part, engine::log::Level level) const {
    int n = 0;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (levels_[i] == level && lines_[i].find(part) != std::string::npos) ++n;
    return n;
}

int RunApp(const std::string& envAndArgs, std::string& err) {
    // The order matters: errors go to the pipe first, then only normal output is discarded.
    std::string cmd = envAndArgs + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) err += buf;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace testing_support
