/*
 * Reads a sound file into a SoundBank, checking each recipe before it is parsed and turned into a
 * clip. One helper walks both lists and checks names, then hands each record to a lambda for its
 * kind. Depending on the synthesis time, that lambda either stores a deferred clip at once or
 * starts a job whose result is collected at the end. Lookups afterwards are plain searches by
 * name.
 */
#include <future>
#include "game/scene/sound_builder.h"

#include <algorithm>
#include <set>

#include "engine/audio/synth.h"
#include "game/scene/content_error.h"

namespace {
engine::audio::ClipPtr FindIn(const std::vector<engine::audio::ClipPtr>& v, const std::string& name) {
    // Null entries are skipped before their name is read. The search is linear, which suits lists
    // capped at 256 entries.
    for (auto& c : v)
        if (c && c->name == name) return c;
    return nullptr;
}
// Optional number fields of a recipe: when present, of the right type and in range.
struct NumberField {
    const char* name;
    float lo, hi;
};
void CheckFields(const nlohmann::json& j, const content::Where& w, std::initializer_list<NumberField> fields) {
    // The value read is thrown away, since this call is made for its checks alone. The low bound
    // doubles as the fallback because it is sure to lie in the range.
    for (const NumberField& f : fields) content::OptionalIn(j, f.name, w, f.lo, f.lo, f.hi);
}

// An optional list of at most `most` numbers in [lo, hi].
template <typename T> void CheckList(const nlohmann::json& j, const char* field, const content::Where& w, T lo, T hi, size_t most) {
    auto v = content::Optional<std::vector<T>>(j, field, w, {});
    // An absent or empty list passes, as all_of is true for no elements.
    bool ok = v.size() <= most && std::all_of(v.begin(), v.end(), [&](T x) { return x >= lo && x <= hi; });
    if (!ok)
        throw content::ContentError(w.file, (w / field).path,
                                    "must hold at most " + std::to_string(most) + " numbers in " + std::to_string(int(lo)) + ".." +
                                        std::to_string(int(hi)));
}

}  // namespace

engine::audio::ClipPtr SoundBank::FindEffect(const std::string& name) const { return FindIn(effects, name); }
engine::audio::ClipPtr SoundBank::FindMusic(const std::string& name) const { return FindIn(music, name); }

SoundBank LoadSounds(const std::filesystem::path& file, int sampleRate, SynthesisTime when) {
    const std::string fname = file.filename().string();
    nlohmann::json doc = content::LoadJson(file);
    content::Where top{fname, ""};
    SoundBank bank;
    // Shared by effects and music, so a music loop cannot take the name of an effect either.
    std::set<std::string> seen;
    // If a later record throws, these futures are destroyed during unwinding, and a future from
    // std::async waits for its job there. The error therefore reaches the caller only after the
    // jobs already started have finished.
    std::vector<std::future<engine::audio::ClipPtr>> effectJobs, musicJobs;
    auto list = [&](const char* field, auto make) {
        const auto& arr = content::RequireList(doc, field, top, 0, 256);
        for (size_t i = 0; i < arr.size(); ++i) {
            content::Where w = (top / field)[i];
            std::string name = content::Require<std::string>(arr[i], "name", w);
            if (name.empty()) throw content::ContentError(fname, (w / "name").path, "is empty");
            if (!seen.insert(name).second) throw content::ContentError(fname, (w / "name").path, "repeats '" + name + "'");
            make(arr[i], w);
        }
    };
    list("effects", [&](const nlohmann::json& j, const content::Where& w) {
        // These checks come before RecipeFromJson, so a bad field is reported with its file and
        // path and no job starts for that record.
        content::RequireIn(j, "duration", w, 0.01f, 30.f);
        content::RequireIn(j, "frequency", w, 1.f, 20000.f);
        CheckFields(j, w, {{"frequencyEnd", 0.f, 20000.f}, {"attack", 0.f, 30.f}, {"decay", 0.f, 30.f}, {"sustain", 0.f, 1.f},
                           {"release", 0.f, 30.f}, {"volume", 0.f, 1.f}, {"noise", 0.f, 1.f}, {"duty", 0.f, 1.f},
                           {"stepTime", 0.001f, 10.f}, {"vibratoRate", 0.f, 100.f}, {"vibratoDepth", 0.f, 12.f}});
        CheckList<float>(j, "chord", w, -48.f, 48.f, 16);
        CheckList<float>(j, "arpeggio", w, -48.f, 48.f, 256);
        std::string wave = content::Require<std::string>(j, "wave", w);
        if (!std::set<std::string>{"sine", "square", "triangle", "saw", "noise"}.count(wave))
            throw content::ContentError(fname, (w / "wave").path, "is not a wave name");
        auto r = engine::audio::RecipeFromJson(j);
        // The job copies the recipe and the rate, because `r` goes out of scope while the job may
        // still be running.
        if (when == SynthesisTime::Later) bank.effects.push_back(engine::audio::SynthesizeLater(r, sampleRate));
        else effectJobs.push_back(std::async(std::launch::async, [r, sampleRate] { return engine::audio::Synthesize(r, sampleRate); }));
    });
    list("music", [&](const nlohmann::json& j, const content::Where& w) {
        content::RequireIn(j, "bpm", w, 40.f, 240.f);
        content::RequireIn(j, "bars", w, 1, 64);
        content::OptionalIn(j, "rootNote", w, 57, 0, 127);
        content::Optional<bool>(j, "minor", w, false);
        // The upper bound 0xffffffff does not fit a signed 32-bit int, hence the explicit 64-bit
        // type.
        content::OptionalIn<int64_t>(j, "seed", w, 7, 0, 0xffffffffll);
        CheckFields(j, w, {{"volume", 0.f, 1.f}});
        CheckList<int>(j, "progression", w, 0, 6, 256);
        auto m = engine::audio::MusicFromJson(j);
        if (when == SynthesisTime::Later) bank.music.push_back(engine::audio::SynthesizeMusicLater(m, sampleRate));
        else musicJobs.push_back(std::async(std::launch::async, [m, sampleRate] { return engine::audio::SynthesizeMusic(m, sampleRate); }));
    });
    // The block may be left out, which keeps both volumes at 1; once present, it must give both.
    if (doc.contains("mix")) {
        const auto& mix = doc["mix"];
        content::Where w = top / "mix";
        bank.musicVolume = content::RequireIn(mix, "music", w, 0.f, 1.f);
        bank.effectsVolume = content::RequireIn(mix, "effects", w, 0.f, 1.f);
    }
    // Every clip is synthesised on its own thread (the recipes are independent); order is kept.
    for (auto& f : effectJobs) bank.effects.push_back(f.get());
    // Results are taken in launch order, so clip i belongs to record i whichever job ends first.
    // An exception thrown inside a job comes out of get(). With SynthesisTime::Later the job lists
    // are empty and the clips are already in place.
    for (auto& f : musicJobs) bank.music.push_back(f.get());
    return bank;
}
