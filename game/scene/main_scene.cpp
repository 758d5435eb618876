/*
 * Loads and checks the game's content files, then turns them into the main scene. LoadContent runs
 * first, possibly on a worker, and stops at the first broken file. MainSceneDef returns a list of
 * build steps, and its first step waits for that content through GameRuntime::AwaitContent. The
 * steps share one Build record: earlier ones put prototypes, the avatar, the lights and the
 * navigation graph in it, and the last copies them into the game controller before that wakes. The
 * steps must therefore run in order, and the GameRuntime must outlive them.
 */
#include "game/scene/main_scene.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/spare_time.h"
#include "engine/nav/nav_graph.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/store/folder_lock.h"
#include "engine/store/preference_store.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/ui/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/player/boss_controller.h"
#include "game/player/hand_events.h"
#include "game/ui/mask_effect.h"
#include "game/player/player_controller.h"
#include "game/scene/arena_builder.h"
#include "game/scene/avatar_builder.h"
#include "game/scene/content_error.h"
#include "game/scene/environment_builder.h"
#include "game/foundation/layers.h"
#include "game/scene/result_screens_builder.h"
#include "game/scene/screens_builder.h"
#include "game/scene/spin_builder.h"
#include "engine/ui/builder.h"
#include "engine/ui/font.h"
#include "game/data/static_string.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/fixed_touch_field.h"
#include "game/ui/layout_helpers.h"
#include "game/ui/danger_warning.h"
#include "game/ui/s_ingame.h"
#include "game/ui/save_warning.h"
#include "engine/core/paths.h"
#include "game/scene/portraits.h"
#include "game/scene/table_checks.h"
#include "game/services/audio_manager.h"
#include "game/services/manager_ads.h"
#include "game/services/remote_config_manager.h"
#include "game/services/send_event_manager.h"
#include "game/ui/ui_manager.h"

namespace scene {

// Defined here and not in the header, which only forward-declares PreferenceStore and
// AnalyticsSink; unique_ptr needs the full types to delete them. Members go in reverse order of
// declaration, so the store and the sink are destroyed before the folder lock is released.
GameRuntime::~GameRuntime() = default;

// Does nothing when the content is already set or no job was given, so whenContentReady runs at
// most once and not at all for content assigned directly. Otherwise it blocks until the worker is
// done. After a failed load `content` stays null and the shared future stays valid, so another
// call throws the same error again.
void GameRuntime::AwaitContent() {
    if (content || !contentJob.valid()) return;
    content = contentJob.get();  // rethrows a content error
    if (whenContentReady) whenContentReady(*content);
}

static game::TextTable LoadTable(const std::filesystem::path& path) {
    // The table may be at most 1 MiB; the cap is passed to the reader so an oversized file is
    // refused there.
    return game::TextTable(content::ReadContentFile(path, 1024 * 1024));
}

namespace {

// True when `s` is UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::string_view s) {
    // Walks one code point at a time. The lead byte's high bits give the length n and its low bits
    // start cp; each following byte adds six bits. For example 0xC3 0xA9 has n = 2 and cp = 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9. A stray continuation byte such as 0x80 matches no lead
    // pattern and gets n = 0.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
        // Must come before the inner loop: it keeps s[i + k] inside the text when a sequence is
        // cut off at the end.
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // The bit patterns alone let through values that UTF-8 forbids. 0xC0 0x80 decodes to 0,
        // which fits in one byte and so is overlong at n = 2; 0xF4 0x90 0x80 0x80 decodes to
        // 0x110000, just past the last code point.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10ffff ||
            (cp >= 0xd800 && cp < 0xe000))
            return false;
        i += n;
    }
    return true;
}

// Checks in two stages and keeps nothing: first the file as such, then whether the font reader
// accepts it. The reader's reason goes into the ContentError, so the message says more than that
// the font failed.
void CheckFont(const std::filesystem::path& file) {
    content::ReadContentFile(file);  // there, a regular file, not empty, within the cap
    std::string why;
    if (!engine::ui::Font::CanRead(file.string(), why)) throw content::ContentError(file.string(), "(file)", why);
}

}  // namespace

std::vector<std::string> LoadArenaNames(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::string text = content::ReadContentFile(file, 64 * 1024);
    if (!IsUtf8(text)) throw content::ContentError(name, "(file)", "is not UTF-8");
    // back() needs a non-empty string, which holds because ReadContentFile refuses an empty file.
    // The final line feed matters because the loop below only takes lines that end in one; a last
    // name without it would be dropped silently.
    if (text.back() != '\n') throw content::ContentError(name, "(file)", "must end with a line feed");
    std::vector<std::string> names;
    size_t start = 0;
    // `start` is the first byte of the line and `at` its line feed. For "A\nBo\n" the first pass
    // takes bytes 0 to 1, \"A\"; then start = 2 and at = 4 give \"Bo\"; then start = 5 finds
    // nothing and the loop ends.
    for (size_t at = text.find('\n'); at != std::string::npos; start = at + 1, at = text.find('\n', start)) {
        std::string line = text.substr(start, at - start);
        // Each accepted line adds one name, so the count so far plus one is the number of the
        // current line.
        std::string where = "line " + std::to_string(names.size() + 1);
        // The limit counts bytes, not characters: a name of accented letters at two bytes each can
        // have 16 of them.
        if (line.empty() || line.size() > 32) throw content::ContentError(name, where, "must hold a name of 1 to 32 bytes");
        // The cast is needed where char is signed: bytes of 0x80 and up would be negative there,
        // compare below 0x20 and get every accented name refused. A carriage return is a control
        // character too, so a file with CR LF line ends is rejected.
        if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ','; }))
            throw content::ContentError(name, where, "holds a control character or a comma");
        names.push_back(std::move(line));
        // One name too many is enough to fail the count below, so a long file is not read to its
        // end.
        if (names.size() > game::StaticString::arenaName.size()) break;
    }
    // The count must match exactly, because the scene's first step copies all the names into the
    // fixed arenaName table without a check of its own.
    if (names.size() != game::StaticString::arenaName.size())
        throw content::ContentError(name, "(file)",
                                    "must hold exactly " + std::to_string(game::StaticString::arenaName.size()) + " names");
    return names;
}

// Nothing is returned unless every read and check passes; the first failure throws and the partly
// filled content is freed. With Later, meshes and samples are queued instead of made here, but the
// files are still read and checked in full before the return.
std::shared_ptr<GameContent> LoadContent(const std::filesystem::path& dir, ContentPrep prep) {
    const bool later = prep == ContentPrep::Later;
    auto c = std::make_shared<GameContent>();
    c->monsters = MonsterLibrary::Load(dir / "catalogue.json");
    if (!later) {
        c->monsters->MakeMeshes();
    } else {
        // One job per species, so the work can be spread out. Each holds only a weak pointer and a
        // copy of the ID: queued jobs don't keep the library alive, and one that runs after the
        // content is gone does nothing.
        for (const MonsterRecipe& r : c->monsters->species())
            engine::spare::Post([lib = std::weak_ptr<MonsterLibrary>(c->monsters), ID = r.ID] {
                if (auto l = lib.lock()) l->Mesh(ID);
            });
    }
    c->levelScript = LoadTable(dir / "level_script.csv");
    c->arenaTop100 = LoadTable(dir / "arena_top100.csv");
    // Both tables name monsters by id, and these ids are looked up in the catalogue, so the
    // monsters must be loaded before the two checks.
    auto known = [&](int id) { return c->monsters->Find(id) != nullptr; };
    CheckLevelScript(c->levelScript, (dir / "level_script.csv").string(), known);
    CheckArenaTable(c->arenaTop100, (dir / "arena_top100.csv").string(), known);
    c->maps = LoadMaps(dir / "maps");
    c->balls = LoadBalls(dir / "balls.json");
    c->bosses = LoadBosses(dir / "bosses.json");
    c->gloves = LoadGloves(dir / "gloves.json");
    c->sounds = LoadSounds(dir / "sounds.json", 44100, later ? SynthesisTime::Later : SynthesisTime::Now);
    if (later) {
        // The music first: home starts it.
        for (const auto* group : {&c->sounds.music, &c->sounds.effects})
            for (const engine::audio::ClipPtr& clip : *group)
                engine::spare::Post([weak = std::weak_ptr<engine::audio::AudioClip>(clip)] {
                    if (auto clip = weak.lock()) clip->Fill();
                });
    }
    c->bar = LoadMonsterBarConfig(dir / "monster_bar.json");
    c->services = LoadServicesConfig(dir / "services.json");
    c->arenaNames = LoadArenaNames(dir / "arena_names.txt");
    // Only the paths are kept; the scene step that builds the world reads the files.
    c->avatarFile = dir / "avatar.json";
    c->environmentFile = dir / "environment.json";
    // Read while the scene is built; checked now, so a broken one stops start-up here too.
    for (const char* later : {"avatar.json", "environment.json", "arena.json", "results.json", "ui.json"})
        content::LoadJson(dir / later);
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) CheckFont(dir / "fonts" / font);
    return c;
}

namespace {

// Templates that yield no prefab, or a prefab without a T, are skipped and leave no gap. The
// result can thus be shorter than the input, and its indexes match the template indexes only when
// nothing was skipped.
template <typename T> std::vector<T*> Prototypes(engine::Scene& s, const std::vector<engine::TemplatePtr>& tpls) {
    std::vector<T*> out;
    for (auto& t : tpls)
        if (engine::Node* n = s.CreatePrefab(t))
            if (auto* c = n->GetComponent<T>()) out.push_back(c);
    return out;
}

// Gives null for a null template, a failed prefab or a missing component, so callers must allow
// for null.
template <typename T> T* Prototype(engine::Scene& s, const engine::TemplatePtr& t) {
    engine::Node* n = t ? s.CreatePrefab(t) : nullptr;
    return n ? n->GetComponent<T>() : nullptr;
}

// Everything the steps share while the scene is built.
struct Build {
    // Not owned. The record itself is shared by the step functions and lives as long as one of
    // them does.
    GameRuntime* rt = nullptr;
    std::vector<MonsterInfo*> monsters;
    std::vector<engine::Node*> balls;
    std::vector<MapController*> normal, boss, arena;
    MapController* evolve = nullptr;
    MapController* exchange = nullptr;
    std::vector<BossController*> bosses;
    BossController* exchangeBoss = nullptr;
    std::vector<HandEvents*> gloves;
    AvatarObjects avatar;
    EnvironmentObjects env;
    engine::NavGraph* graph = nullptr;
    MonsterView* bar = nullptr;
};

}  // namespace

// Builds nothing yet: it only fills the list of steps. They keep a pointer to `rt`, so it must
// stay alive and in place until the last one has run.
engine::SceneDef MainSceneDef(GameRuntime& rt) {
    auto b = std::make_shared<Build>();
    b->rt = &rt;
    engine::SceneDef def{"Main", {}};

    // Pools first, so nothing spawns before they exist; the engine's systems with them.
    def.steps.push_back([b](engine::Scene& s) {
        // Has to come first, since this step and the later ones dereference rt->content without a
        // check. A content error leaves the step here, before anything is built.
        b->rt->AwaitContent();
        // Writes as many entries as the content holds; this stays inside arenaName because
        // LoadArenaNames accepts only that exact number.
        std::copy(b->rt->content->arenaNames.begin(), b->rt->content->arenaNames.end(), game::StaticString::arenaName.begin());
        if (!s.GetSystem<engine::PhysicsWorld>()) s.AddSystem<engine::PhysicsWorld>(s);
        if (!s.GetSystem<engine::NavSystem>()) s.AddSystem<engine::NavSystem>(s);
        engine::Node* pools = s.CreateNode("Pools");
        s.CreateNode("PoolMap", pools)->AddComponent<PoolMap>();
        // Monsters come in some two hundred kinds: keep a few waves' worth, not every one met.
        pools->SetActive(false);
        auto* enemies = s.CreateNode("PoolEnemyMonster", pools)->AddComponent<PoolEnemyMonster>();
        auto* players = s.CreateNode("PoolPlayerMonster", pools)->AddComponent<PoolPlayerMonster>();
        // The limits are set while the parent is inactive, before the pools wake. Each of the two
        // pools has its own: three kinds with 5 spares each already reach its total of 15.
        enemies->keepPerTemplate = players->keepPerTemplate = 5;
        enemies->keepTotal = players->keepTotal = 15;
        s.CreateNode("PoolMonsterBall", pools)->AddComponent<PoolMonsterBall>();
        s.CreateNode("PoolVFX", pools)->AddComponent<PoolVFX>();
        pools->SetActive(true);
    });
    // The monster catalogue, with its portraits.
    def.steps.push_back([b](engine::Scene& s) {
        auto& lib = *b->rt->content->monsters;
        MakeMonsterPortraits(s, s.GetSystem<engine::Renderer>(), lib);
        for (engine::Node* n : BuildMonsterPrototypes(s, lib))
            if (auto* m = n->GetComponent<MonsterInfo>()) b->monsters.push_back(m);
    });
    // Maps, bosses, balls and gloves.
    def.steps.push_back([b](engine::Scene& s) {
        auto& c = *b->rt->content;
        b->normal = Prototypes<MapController>(s, c.maps.normal);
        b->boss = Prototypes<MapController>(s, c.maps.boss);
        b->arena = Prototypes<MapController>(s, c.maps.arena);
        b->evolve = Prototype<MapController>(s, c.maps.evolve);
        b->exchange = Prototype<MapController>(s, c.maps.exchange);
        // The order counts: the boss comes first and the super boss second, and the game
        // controller receives the list in this order.
        b->bosses = Prototypes<BossController>(s, {c.bosses.boss, c.bosses.superBoss});
        b->exchangeBoss = Prototype<BossController>(s, c.bosses.exchangeBoss);
        for (auto& t : c.balls.monsterBall)
            if (engine::Node* n = s.CreatePrefab(t)) b->balls.push_back(n);
        // Fills allGlovesAvatar and allGlovesBg inside the shared content; the managers' step
        // copies both lists later, so this must run before it. Without a renderer the pointer is
        // null and the icons are painted.
        RegisterGloveSprites(c.gloves, s, s.GetSystem<engine::Renderer>());
        b->gloves = Prototypes<HandEvents>(s, c.gloves.allGloves);
    });
    // The world: lights, skies, sea, the avatar and the navigation graph.
    def.steps.push_back([b](engine::Scene& s) {
        auto& c = *b->rt->content;
        engine::Node* world = s.CreateNode("World");
        b->env = BuildEnvironment(s, world, c.environmentFile);
        b->avatar = BuildAvatar(s, world, c.avatarFile, c.balls);
        // The camera's full-screen pass: a light tint and vignette.
        if (b->avatar.mainCam) b->avatar.mainCam->AddComponent<MaskEffect>()->mat = b->env.mask;
        // The hand's place comes from the gloves' content, not the avatar's, so it is applied
        // after BuildAvatar has made the player.
        if (b->avatar.player && b->avatar.player->handPos) {
            b->avatar.player->handPos->SetLocalPosition(c.gloves.handPosPosition);
            b->avatar.player->handPos->SetLocalEulerAngles(c.gloves.handPosEuler);
        }
        engine::Node* nav = s.CreateNode("PathGraph", world);
        b->graph = nav->AddComponent<engine::NavGraph>();
        // The graph only gets its settings here: which layers can be walked on and which block the
        // way.
        b->graph->settings.walkableMask = layers::kWalkableMask;
        b->graph->settings.obstacleMask = layers::kObstacleMask;
    });
    // The managers. The game controller is filled before it wakes, as a scene file would.
    def.steps.push_back([b](engine::Scene& s) {
        auto& rt = *b->rt;
        auto& c = *rt.content;
        engine::Node* services = s.CreateNode("Services");

        engine::Node* audioNode = s.CreateNode("AudioManager", services);
        // Kept inactive while its fields and child sources are filled, so that AudioManager wakes
        // with its store, clips and sources in place. The event and remote config nodes below
        // follow the same pattern.
        audioNode->SetActive(false);
        auto* audio = audioNode->AddComponent<AudioManager>();
        audio->prefs = rt.prefs.get();
        audio->audioClips = c.sounds.effects;
        audio->CreateSound();
        for (auto& m : c.sounds.music) audio->soundsBackGround.push_back(Sound{m->name, m, 1.f, 1.f, true, false});
        audio->sourceBackGround = s.CreateNode("Music", audioNode)->AddComponent<engine::audio::AudioSource>();
        audio->sourceBackGround->bus = engine::audio::Bus::Music;
        auto& mixer = engine::audio::AudioSystem::Of(s);
        mixer.SetBusVolume(engine::audio::Bus::Music, c.sounds.musicVolume);
        mixer.SetBusVolume(engine::audio::Bus::Effects, c.sounds.effectsVolume);
        mixer.Prepare(c.sounds.music);
        mixer.Prepare(c.sounds.effects);
        audio->sourceClick = s.CreateNode("Click", audioNode)->AddComponent<engine::audio::AudioSource>();
        audio->sourceClick->clip = c.sounds.FindEffect("Click");
        audio->audioSourceOncePlay.push_back(s.CreateNode("OncePlay", audioNode)->AddComponent<engine::audio::AudioSource>());
        audioNode->SetActive(true);

        engine::Node* events = s.CreateNode("SendEventManager", services);
        events->SetActive(false);
        // A plain pointer; the runtime keeps ownership of the sink, so the runtime must outlive
        // this scene. The same goes for the store given to the audio manager and the game
        // controller.
        events->AddComponent<SendEventManager>()->sink = rt.analytics.get();
        events->SetActive(true);
        s.CreateNode("AttributionTracker", services)->AddComponent<AttributionTracker>();
        s.CreateNode("ManagerAds", services)->AddComponent<ManagerAds>();
        engine::Node* remote = s.CreateNode("RemoteConfigManager", services);
        remote->SetActive(false);
        ConfigureRemoteConfigManager(*remote->AddComponent<RemoteConfigManager>(), c.services);
        remote->SetActive(true);

        engine::Node* uiNode = s.CreateNode("UIManager");
        auto* ui = uiNode->AddComponent<UIManager>();
        // Set before the screens are built, because BuildScreens receives this manager and the
        // flag is read during the build.
        ui->debugTools = rt.debugTools;
        b->bar = BuildMonsterBar(s, c.bar, uiNode);
        ui->monsterView = b->bar;
        // The order is fixed by what is passed on: the result and arena builders take the screens
        // made here, and the arena builder also takes the monster bar made above.
        ScreenObjects screens = BuildScreens(s, *ui, engine::ContentDir() / "ui.json");
        BuildResultScreens(s, *ui, screens, engine::ContentDir() / "results.json");
        BuildArenaScreens(s, *ui, screens, b->bar, engine::ContentDir() / "arena.json");
        if (screens.ingame) {
            // The touch field covers the play area, below the HUD and the bar.
            engine::ui::Canvas* touch = CreateScaledCanvas(s, "TouchFieldCanvas", uiNode);
            touch->sortingOrder = 5;
            // White with zero alpha, so the image covers the area without being seen. The size
            // given here is only a start; Stretch on the next line makes it fill its parent.
            auto* img = engine::ui::CreateImage(touch->node(), "TouchField", {0.f, 0.f}, {720.f, 1280.f}, engine::Color(1, 1, 1, 0));
            img->node()->GetComponent<engine::ui::RectTransform>()->Stretch();
            screens.ingame->touchField = img->node()->AddComponent<FixedTouchField>();
            // The red edge of a wild monster about to strike: over the field, under the bar and the HUD.
            if (DangerWarning* w = screens.ingame->dangerWarning) w->node()->SetParent(touch->node(), false);
            // Left switched off at the end of the build; the touch field does nothing until its
            // canvas is activated.
            touch->node()->SetActive(false);
        }
        // 8 lies above the touch canvas's 5, so the bar is drawn over the touch field and the
        // danger edge.
        if (auto* barCanvas = b->bar->node()->GetComponentInParent<engine::ui::Canvas>()) barCanvas->sortingOrder = 8;
        SaveWarning::Create(s, uiNode);

        engine::Node* gcNode = s.CreateNode("GameController");
        gcNode->SetActive(false);
        auto* gc = gcNode->AddComponent<GameController>();
        gc->prefs = rt.prefs.get();
        // Without a clock in the runtime, the controller keeps the one it has; an empty function
        // is not copied over it.
        if (rt.clock) gc->clock = rt.clock;
        // These point into the shared content and are not copies, so the content must stay alive
        // as long as the controller uses the tables.
        gc->txtLevelScript = &c.levelScript;
        gc->txtArenaTop100 = &c.arenaTop100;
        gc->mainCam = b->avatar.mainCam;
        gc->player = b->avatar.player;
        gc->pathGraph = b->graph;
        gc->allMonster = b->monsters;
        gc->monsterBall = b->balls;
        gc->evolveMaps = b->evolve;
        gc->exchangeMaps = b->exchange;
        gc->allNormalMaps = b->normal;
        gc->allBossMaps = b->boss;
        gc->allArenaMaps = b->arena;
        gc->mainLight = b->env.mainLight;
        gc->fillLight = b->env.fillLight;
        gc->skyDay = b->env.skyDay;
        gc->skyNight = b->env.skyNight;
        gc->sea = b->env.sea;
        gc->exchangeBoss = b->exchangeBoss;
        gc->allBoss = b->bosses;
        gc->allGloves = b->gloves;
        gc->allGlovesAvatar = c.gloves.allGlovesAvatar;
        gc->allGlovesBg = c.gloves.allGlovesBg;
        gc->allAvatar = b->avatar.allAvatar;
        gc->whiteHealthBar = b->env.whiteHealthBar;
        scene::SpinContent machine = scene::MakeSpinContent();
        gc->spinMachine.basePrefab = machine.machine;
        gc->spinMachine.ballPrefabs = machine.balls;
        // The player and the controller refer to each other; both links are in place before the
        // controller wakes on the next line.
        if (b->avatar.player) b->avatar.player->gameController = gc;
        gcNode->SetActive(true);
        // Comes last: the controller is awake by now, and its lights, skies and sea are assigned.
        gc->ChangeTime(true);
    });
    // Two parts a frame: the loading screen still moves, and the game is ready sooner than with
    // one part a frame at the screen's refresh rate.
    auto parts = std::move(def.steps);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared before the
    // pairs are added.
    def.steps.clear();
    // Joins neighbours and keeps their order. The five parts become three steps: 0 with 1, 2 with
    // 3, and 4 alone, since at i = 4 there is no partner left.
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (i + 1 == parts.size()) {
            def.steps.push_back(parts[i]);
        } else {
            def.steps.push_back([first = parts[i], second = parts[i + 1]](engine::Scene& s) {
                // Order matters within a pair as well: the second part may use what the first put
                // into the Build record, and it doesn't run if the first throws.
                first(s);
                second(s);
            });
        }
    }
    return def;
}

}  // namespace scene
