/*
 * Builds the world from content under one root node and photographs it into five PNG sheets: maps,
 * boss viewpoints, bosses, balls and avatar pictures. For each map the avatar is moved to the
 * player's place and the view captured; bosses and balls are pictured as single models. Sheet
 * tiles the pictures and Paste copies them in. Subjects are switched off, not destroyed, once
 * captured. The result counts the sheets written, and a standard exception turns it into -1.
 */
#include "game/scene/gallery_world.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "game/player/boss_controller.h"
#include "game/scene/avatar_builder.h"
#include "game/scene/ball_builder.h"
#include "game/scene/boss_builder.h"
#include "game/scene/content_error.h"
#include "game/scene/environment_builder.h"
#include "game/scene/map_builder.h"
#include "game/scene/world_json.h"

using engine::Bitmap;
using engine::Node;
using engine::Vec3;

namespace {

// Copies unscaled and crops at the right and bottom only, so `x` and `y` must not be negative.
void Paste(Bitmap& dst, const Bitmap& src, int x, int y) {
    for (int sy = 0; sy < src.height && y + sy < dst.height; ++sy)
        for (int sx = 0; sx < src.width && x + sx < dst.width; ++sx) {
            const uint8_t* s = src.at(sx, sy);
            uint8_t* d = dst.at(x + sx, y + sy);
            float a = s[3] / 255.f;
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(s[c] * a + d[c] * (1.f - a));
            d[3] = 255;
        }
}

// The first tile sets the cell size, so all tiles should be equally large; a bigger one would run
// into its neighbours. Five 270-wide tiles in 5 columns give 5 * 276 + 6 = 1386 pixels.
Bitmap Sheet(const std::vector<Bitmap>& tiles, int cols) {
    if (tiles.empty()) return {};
    int w = tiles[0].width, h = tiles[0].height, gap = 6;
    int rows = (int(tiles.size()) + cols - 1) / cols;
    Bitmap out(cols * (w + gap) + gap, rows * (h + gap) + gap);
    for (size_t i = 0; i < out.pixels.size(); i += 4) out.pixels[i] = 40, out.pixels[i + 1] = 40, out.pixels[i + 2] = 48, out.pixels[i + 3] = 255;
    for (size_t i = 0; i < tiles.size(); ++i)
        Paste(out, tiles[i], gap + int(i % size_t(cols)) * (w + gap), gap + int(i / size_t(cols)) * (h + gap));
    return out;
}

// Little stand-ins where the wild side, the player's monsters and the boss will stand.
Node* Markers(engine::Scene& s, Node* parent, const MapController& mc, const scene::BossSet& bosses, bool withBoss) {
    namespace m = engine::meshes;
    for (auto* p : mc.enemiesPos)
        scene::wj::AddMesh(parent, "Enemy", m::Capsule(0.35f, 1.0f, 8, 2, engine::Color::FromHex(0xe83a5a)), p->position() + Vec3(0, 0.5f, 0));
    for (auto* p : mc.playerMonsterPos)
        scene::wj::AddMesh(parent, "Mine", m::Cylinder(0.3f, 0.05f, 10, engine::Color::FromHex(0x3a8ae8)), p->position() + Vec3(0, 0.03f, 0));
    if (withBoss) {
        Node* b = s.Instantiate(bosses.boss, parent);
        // Slot 1 is the boss's; GalleryWorld puts the avatar on slot 0.
        b->SetPosition(mc.playerPos[1]->position());
        b->SetRotation(mc.playerPos[1]->rotation());
        b->SetLocalScale(Vec3(4.f));
        return b;
    }
    return nullptr;
}

}  // namespace

int GalleryWorld(engine::Scene& s, engine::Renderer& r, const std::filesystem::path& dir) {
    // One try spans all steps, so a ContentError and a failed create_directories, which throws in
    // this form, both end as -1.
    try {
        std::filesystem::create_directories(dir);
        auto contentDir = engine::ContentDir();
        Node* root = s.CreateNode("Gallery");
        auto env = scene::BuildEnvironment(s, root, contentDir / "environment.json");
        auto balls = scene::LoadBalls(contentDir / "balls.json");
        auto bosses = scene::LoadBosses(contentDir / "bosses.json");
        auto avatar = scene::BuildAvatar(s, root, contentDir / "avatar.json", balls);
        auto maps = scene::LoadMaps(contentDir / "maps");
        int written = 0;

        // Maps, from the avatar's eyes, at their placed scale and height.
        std::vector<Bitmap> tiles, bossViews;
        for (auto& e : maps.all) {
            Node* holder = s.CreateNode("Holder " + e.name, root);
            Node* map = s.Instantiate(e.tpl, holder);
            map->SetLocalScale(Vec3(e.placedScale));
            // Other kinds, such as boss and arena, keep the height they were instantiated with.
            if (e.kind == "normal" || e.kind == "evolve" || e.kind == "exchange") map->SetPosition(Vec3(0, 2, 0));
            auto* mc = map->GetComponent<MapController>();
            // An exchange map gets a boss figure too, but the second picture below is for boss and
            // arena maps only.
            Node* boss = Markers(s, holder, *mc, bosses, e.kind != "normal" && e.kind != "evolve");
            avatar.avatar->SetPosition(mc->playerPos[0]->position());
            avatar.avatar->SetRotation(mc->playerPos[0]->rotation());
            tiles.push_back(r.Capture(270, 480));
            if (boss && (e.kind == "boss" || e.kind == "arena")) {
                // The intro's first viewpoint, looking at the boss as the boss-view rig does.
                Node* cam = avatar.player->transMainCam;
                // The same camera takes the next map's picture, so its rotation is saved before
                // LookAt and restored after the capture. The avatar needs no such care, as the
                // next map places it anew.
                Vec3 camRest = cam->localEulerAngles();
                avatar.avatar->SetPosition(mc->camPos[0]->position());
                cam->LookAt(boss->position() + Vec3(0.f, avatar.player->vSubCam->lookAtHeight, 0.f));
                bossViews.push_back(r.Capture(270, 480));
                cam->SetLocalEulerAngles(camRest);
            }
            // Hidden before the next map appears, as the maps share the same space.
            holder->SetActive(false);
            engine::log::Info("gallery: map {} ({})", e.name, e.file);
        }
        if (engine::WritePng((dir / "world_maps.png").string(), Sheet(tiles, 5))) ++written;
        if (engine::WritePng((dir / "world_boss_views.png").string(), Sheet(bossViews, 4))) ++written;

        // Bosses: every hat with every hair style, in a row per boss.
        std::vector<Bitmap> bossTiles;
        int cols = 0;
        for (auto& tpl : {bosses.boss, bosses.superBoss, bosses.exchangeBoss}) {
            Node* b = s.Instantiate(tpl, root);
            auto* bc = b->GetComponent<BossController>();
            // Hats and hair advance together, the shorter list wrapping round: 3 hats and 2 hair
            // styles give the pairs 0-0, 1-1 and 2-0. Each item shows up at least once, but not
            // each pairing. An empty list's loop does not run, so there is no modulo by zero.
            int n = int(std::max(bc->hat.size(), bc->hair.size()));
            cols = std::max(cols, n + 1);
            for (int i = 0; i < n; ++i) {
                for (size_t k = 0; k < bc->hat.size(); ++k) bc->hat[k]->SetActive(int(k) == i % int(bc->hat.size()));
                for (size_t k = 0; k < bc->hair.size(); ++k) bc->hair[k]->SetActive(int(k) == i % int(bc->hair.size()));
                bossTiles.push_back(r.RenderModelPicture(b, 240, 320, Vec3(-0.35f, -0.15f, -1.f)));
            }
            // Hair alone, no hat.
            for (auto* h : bc->hat) h->SetActive(false);
            // Hair stays as the last round left it. Blank tiles then fill up to a multiple of
            // four, the column count given to Sheet below, so each boss starts a new row.
            bossTiles.push_back(r.RenderModelPicture(b, 240, 320, Vec3(0.5f, -0.1f, -1.f)));
            while (bossTiles.size() % 4) bossTiles.push_back(Bitmap(240, 320));
            b->SetActive(false);
        }
        if (engine::WritePng((dir / "world_bosses.png").string(), Sheet(bossTiles, 4))) ++written;

        // Balls and the catch beam's parts.
        std::vector<Bitmap> ballTiles;
        for (auto& tpl : balls.monsterBall) {
            Node* b = s.Instantiate(tpl, root);
            ballTiles.push_back(r.RenderModelPicture(b, 200, 200, Vec3(-0.3f, -0.35f, -1.f)));
            b->SetActive(false);
        }
        if (engine::WritePng((dir / "world_balls.png").string(), Sheet(ballTiles, 4))) ++written;

        // Avatar pictures.
        std::vector<Bitmap> faces = avatar.pictures;
        // These pictures came with the avatar from BuildAvatar, so nothing is rendered here.
        if (engine::WritePng((dir / "world_avatars.png").string(), Sheet(faces, 4))) ++written;
        // Everything created above hangs under `root`, so this hides it all, lights and sea
        // included.
        root->SetActive(false);
        return written;
    } catch (const std::exception& e) {
        engine::log::Error("gallery: {}", e.what());
        return -1;
    }
}
