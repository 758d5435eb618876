#include <future>
#include "game/scene/sound_builder.h"

#include <set>

#include "engine/audio/synth.h"
#include "game/scene/content_error.h"

namespace {
engine::audio::ClipPtr FindIn(const std::vector<engine::audio::ClipPtr>& v, const std::string& name) {
    for (auto& c : v)
        if (c && c->name == name) return c;
    return nullptr;
}
}  // namespace

engine::audio::ClipPtr SoundBank::FindEffect(const std::string& name) const { return FindIn(effects, name); }
engine::audio::ClipPtr SoundBank::FindMusic(const std::string& name) const { return FindIn(music, name); }

SoundBank LoadSounds(const std::filesystem::path& file, int sampleRate) {
    const std::string fname = file.filename().string();
    nlohmann::json doc = content::LoadJson(file);
    content::Where top{fname, ""};
    SoundBank bank;
    std::set<std::string> seen;
    std::vector<std::future<engine::audio::ClipPtr>> effectJobs, musicJobs;
    auto list = [&](const char* field, auto make) {
        const auto& arr = content::RequireNode(doc, field, top);
        if (!arr.is_array()) throw content::ContentError(fname, field, "is not a list");
        for (size_t i = 0; i < arr.size(); ++i) {
            content::Where w = (top / field)[i];
            std::string name = content::Require<std::string>(arr[i], "name", w);
            if (name.empty()) throw content::ContentError(fname, (w / "name").path, "is empty");
            if (!seen.insert(name).second) throw content::ContentError(fname, (w / "name").path, "repeats '" + name + "'");
            make(arr[i], w);
        }
    };
    list("effects", [&](const nlohmann::json& j, const content::Where& w) {
        for (const char* f : {"duration", "frequency"}) content::Require<float>(j, f, w);
        std::string wave = content::Require<std::string>(j, "wave", w);
        if (!std::set<std::string>{"sine", "square", "triangle", "saw", "noise"}.count(wave))
            throw content::ContentError(fname, (w / "wave").path, "is not a wave name");
        auto r = engine::audio::RecipeFromJson(j);
        effectJobs.push_back(std::async(std::launch::async, [r, sampleRate] { return engine::audio::Synthesize(r, sampleRate); }));
    });
    list("music", [&](const nlohmann::json& j, const content::Where& w) {
        for (const char* f : {"bpm", "bars"}) content::Require<float>(j, f, w);
        auto m = engine::audio::MusicFromJson(j);
        musicJobs.push_back(std::async(std::launch::async, [m, sampleRate] { return engine::audio::SynthesizeMusic(m, sampleRate); }));
    });
    // Every clip is synthesised on its own thread (the recipes are independent); order is kept.
    for (auto& f : effectJobs) bank.effects.push_back(f.get());
    for (auto& f : musicJobs) bank.music.push_back(f.get());
    return bank;
}
