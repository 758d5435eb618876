/*
 * Sets up a scene's surroundings from one JSON document: two lights, day and night skies, ambient
 * light, fog, a sea, a health-bar sprite and a screen mask. BuildEnvironment reads the sections in
 * order and applies each as it goes, with MakeLight and Skies doing the repeated work. A bad field
 * throws out of the build, so the EnvironmentObjects is returned only after the whole document has
 * been read.
 */
#include "game/scene/environment_builder.h"

#include <algorithm>

#include "game/ui/mask_effect.h"

#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/scene/world_json.h"

namespace scene {

using content::Where;
using engine::Vec3;

namespace {

// `name` is both the JSON key and the name of the new node. The angles go on the node, the colour
// and intensity on its Light.
engine::Light* MakeLight(engine::Scene& s, engine::Node* parent, const char* name, const nlohmann::json& j,
                         const Where& at) {
    const auto& l = content::RequireNode(j, name, at);
    Where w = at / name;
    engine::Node* n = s.CreateNode(name, parent);
    n->SetEulerAngles(wj::RequireVec3(l, "euler", w));
    auto* light = n->AddComponent<engine::Light>();
    light->color = wj::RequireColor(l, "color", w);
    light->intensity = content::RequireIn(l, "intensity", w, 0.f, 10.f);
    return light;
}

// `night` chooses which family of built-in variants `base` indexes. The result holds 1 to 16
// skies, in file order.
std::vector<engine::SkyPtr> Skies(const nlohmann::json& j, const char* field, const Where& at, bool night) {
    const auto& list = content::RequireList(j, field, at, 1, 16);
    std::vector<engine::SkyPtr> out;
    for (size_t i = 0; i < list.size(); ++i) {
        Where w = (at / field)[i];
        int base = content::Require<int>(list[i], "base", w);
        // The engine's own count sets the limit: with 4 variants, base 0 to 3 pass and 4 is
        // refused.
        int count = night ? engine::SkyMaterial::NightVariants() : engine::SkyMaterial::DayVariants();
        if (base < 0 || base >= count) throw content::ContentError(w.file, w.path + ".base", "is not a sky variant");
        // Each entry gets its own material that starts as the variant, so a colour or star value
        // left out of the JSON keeps the variant's.
        auto sky = std::make_shared<engine::SkyMaterial>(night ? engine::SkyMaterial::Night(base) : engine::SkyMaterial::Day(base));
        sky->name = content::Require<std::string>(list[i], "name", w);
        sky->top = wj::OptionalColor(list[i], "top", w, sky->top);
        sky->horizon = wj::OptionalColor(list[i], "horizon", w, sky->horizon);
        sky->bottom = wj::OptionalColor(list[i], "bottom", w, sky->bottom);
        sky->stars = content::OptionalIn(list[i], "stars", w, sky->stars, 0.f, 1.f);
        out.push_back(sky);
    }
    if (out.empty()) throw content::ContentError(at.file, (at / field).path, "needs at least one sky");
    return out;
}

}  // namespace

EnvironmentObjects BuildEnvironment(engine::Scene& s, engine::Node* parent, const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    // The empty path makes messages start at the top-level key, as in "fog.start".
    Where at{file.string(), ""};
    EnvironmentObjects env;
    env.mainLight = MakeLight(s, parent, "mainLight", j, at);
    env.fillLight = MakeLight(s, parent, "fillLight", j, at);
    env.skyDay = Skies(j, "skyDay", at, false);
    env.skyNight = Skies(j, "skyNight", at, true);

    auto& rs = engine::RenderSettings::Of(s);
    rs.ambientLight = wj::RequireColor(j, "ambient", at);
    const auto& fog = content::RequireNode(j, "fog", at);
    rs.fogColor = wj::RequireColor(fog, "color", at / "fog");
    rs.fogStart = content::RequireIn(fog, "start", at / "fog", 0.f, 10000.f);
    // The start just read is the lower limit: with a start of 50, an end of 40 is refused and 50
    // is accepted.
    rs.fogEnd = content::RequireIn(fog, "end", at / "fog", rs.fogStart, 10000.f);
    // front() needs a non-empty list, which Skies ensures.
    rs.skybox = env.skyDay.front();

    const auto& js = content::RequireNode(j, "sea", at);
    Where sw = at / "sea";
    env.sea = s.CreateNode("Sea", parent);
    env.sea->SetPosition(wj::RequireVec3(js, "position", sw));
    auto* sea = env.sea->AddComponent<engine::Sea>();
    sea->size = wj::RequireVec2(js, "size", sw);
    // Written as a negated conjunction so that a NaN would fail too.
    if (!(sea->size.x > 0.f && sea->size.y > 0.f && sea->size.x <= 10000.f && sea->size.y <= 10000.f))
        throw content::ContentError(sw.file, sw.path + ".size", "must lie in 0..10000 and not be 0");
    // The integer limits make this an int read, so 32.5 is refused as not whole.
    sea->cells = content::RequireIn(js, "cells", sw, 1, 512);
    sea->shallowColor = wj::RequireColor(js, "shallow", sw);
    sea->deepColor = wj::RequireColor(js, "deep", sw);
    sea->waveHeight = content::RequireIn(js, "waveHeight", sw, 0.f, 10.f);
    sea->waveLength = content::RequireIn(js, "waveLength", sw, 0.01f, 1000.f);

    const auto& hb = content::RequireNode(j, "whiteHealthBar", at);
    Where hw = at / "whiteHealthBar";
    int w = content::RequireIn(hb, "width", hw, 1, 1024), h = content::RequireIn(hb, "height", hw, 1, 1024);
    // The radius may reach half the shorter side: a 40 by 20 bar allows at most 10.
    float r = content::RequireIn(hb, "radius", hw, 0.f, float(std::min(w, h)) / 2.f);
    // White, so the bar's image colour alone decides its look; nine-sliced at the corners.
    auto bmp = engine::ui::paint::RoundedRect(w, h, r, engine::ui::paint::Solid(engine::Color(1.f, 1.f, 1.f)));
    // The slice border is one pixel wider than the radius, 11 for a radius of 10, which keeps the
    // curved corners out of the stretched middle.
    env.whiteHealthBar = engine::ui::SpriteLibrary::Register(content::Require<std::string>(hb, "name", hw), bmp,
                                                            engine::Vec4(r + 1.f));
    // Created even when the file has no "mask", so callers get a valid pointer with the material's
    // default values.
    env.mask = std::make_shared<ScreenMaterial>();
    if (j.contains("mask")) {
        const auto& m = content::RequireNode(j, "mask", at);
        auto tint = content::Require<std::vector<float>>(m, "tint", at / "mask");
        // Alpha is compulsory here, unlike in content::RequireColorList, which fills it in.
        if (tint.size() != 4 || std::any_of(tint.begin(), tint.end(), [](float v) { return v < 0.f || v > 1.f; }))
            throw content::ContentError(at.file, "mask.tint", "needs 4 numbers in 0..1");
        env.mask->name = content::Optional<std::string>(m, "name", at / "mask", "CameraMask");
        env.mask->tint = engine::Color(tint[0], tint[1], tint[2], tint[3]);
        env.mask->vignette = content::RequireIn(m, "vignette", at / "mask", 0.f, 1.f);
    }
    return env;
}

}  // namespace scene
