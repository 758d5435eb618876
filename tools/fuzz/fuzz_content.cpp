// libFuzzer target for the content loader: the first byte picks a content file (a map, the
// balls, bosses, gloves, sounds, the monster bar, the environment or the services), the rest is
// its text.
// A malformed file must be refused with a ContentError naming it; whatever it accepts must
// also build into a scene and run a frame without a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_graph.h"
#include "engine/physics/physics_world.h"
#include "game/scene/ball_builder.h"
#include "game/scene/boss_builder.h"
#include "game/scene/content_error.h"
#include "game/scene/environment_builder.h"
#include "game/scene/hand_builder.h"
#include "game/scene/map_builder.h"
#include "game/scene/monster_bar_builder.h"
#include "game/scene/services_builder.h"
#include "game/scene/sound_builder.h"

namespace fs = std::filesystem;

static fs::path gDir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsoleEnabled(false);
    char tmpl[] = "/tmp/velmora-fuzz-content-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    gDir = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(gDir, ec);
    });
    return 0;
}

namespace {

// A scene with the systems the templates attach to, stepped once after building.
struct Stage {
    engine::Scene s{1};
    Stage() {
        s.AddSystem<engine::PhysicsWorld>(s);
        s.AddSystem<engine::NavSystem>(s);
    }
    void Build(const engine::TemplatePtr& t) {
        if (t) s.Instantiate(t);
    }
    ~Stage() { s.Step(1.f / 60.f); }
};

void Load(uint8_t kind, const fs::path& file) {
    switch (kind % 8) {
        case 0: {
            auto m = scene::LoadMap(file);
            Stage st;
            st.Build(m.tpl);
            break;
        }
        case 1: {
            auto b = scene::LoadBalls(file);
            Stage st;
            for (auto& t : b.monsterBall) st.Build(t);
            st.Build(b.monsterInBox);
            st.Build(b.freeMonsterFX);
            st.Build(b.catchBeam);
            break;
        }
        case 2: {
            auto b = scene::LoadBosses(file);
            Stage st;
            st.Build(b.boss);
            st.Build(b.superBoss);
            st.Build(b.exchangeBoss);
            break;
        }
        case 3: {
            auto g = LoadGloves(file);
            Stage st;
            for (auto& t : g.allGloves) st.Build(t);
            st.Build(g.emptyBox);
            st.Build(g.normalBox);
            st.Build(g.vipBox);
            break;
        }
        case 4: (void)LoadSounds(file, 8000); break;
        case 5: {
            auto c = scene::LoadMonsterBarConfig(file);
            Stage st;
            scene::BuildMonsterBar(st.s, c);
            break;
        }
        case 6: {
            Stage st;
            scene::BuildEnvironment(st.s, st.s.CreateNode("Environment"), file);
            break;
        }
        case 7: (void)LoadServicesConfig(file); break;  // read only: its addresses are never fetched here
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fs::path file = gDir / "content.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    try {
        Load(data[0], file);
    } catch (const content::ContentError&) {
        // refused with a reason: what a broken file should get
    }
    return 0;
}
