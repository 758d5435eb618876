// Every sound the game plays by name exists, sounds, and lasts as its moment needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/scene/content_error.h"
#include "game/scene/sound_builder.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

fs::path SoundsFile() { return fs::path(VELMORA_CONTENT_DIR) / "sounds.json"; }

// The bank loads on the first call and is then shared by the tests that only read it. If the load
// throws, the static stays unset and the next call tries again.
const SoundBank& Bank() {
    static SoundBank bank = LoadSounds(SoundsFile(), 22050);
    return bank;
}

// The floor of 1e-9 keeps silence finite: Db(0) gives -180 instead of minus infinity. Db(1.0) is 0
// and Db(0.5) is about -6.
double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

// Level of a clip played at `volume`, in dB of full scale.
double RmsDb(const engine::audio::AudioClip& c, double volume) {
    double sq = 0;
    // Dividing by 32768 maps 16-bit samples onto -1..1, so -32768 becomes exactly -1.
    for (int16_t s : c.samples) sq += (s / 32768.0) * (s / 32768.0);
    // An empty clip divides by 1 instead of 0 and comes out at -180 dB. Volume scales the
    // amplitude inside the logarithm, so 0.5 lowers the level by about 6 dB.
    return Db(std::sqrt(sq / double(std::max<size_t>(1, c.samples.size()))) * volume);
}

int Peak(const engine::audio::AudioClip& c) {
    int peak = 0;
    // The result is an int because the magnitude of -32768 does not fit in int16_t. An empty clip
    // gives 0.
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

}  // namespace

TEST(Sounds, EveryNamePlayedByTheGameHasAnAudibleClip) {
    const char* kNames[] = {"Click", "Win", "Lose", "Bell", "Buff", "Throw", "ThrowFail", "Pop", "CatchingSFX1", "Caught",
                            "Dead0", "Dead1", "Dead2", "Dead3", "Dead4", "Attack", "MeleeAttack", "ChooseMonster",
                            "FreeMonster", "LazerFire", "Evolve", "EvolveSuccess", "Jump", "Boss1Out", "Boss2Out",
                            "Boss1In0", "Boss1In1", "Boss2In0", "Boss2In1", "TradeConfirmed", "Buy", "Danger"};
    for (const char* name : kNames) {
        auto clip = Bank().FindEffect(name);
        // Stops the test at the first missing name, since the checks below dereference the clip.
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_GT(clip->length(), 0.f) << name;
        EXPECT_LT(clip->length(), 5.f) << name << " is an effect, not a track";
        // 3000 of 32768 is about 0.09 of full scale, or roughly -21 dB.
        EXPECT_GT(Peak(*clip), 3000) << name << " is audible";
    }
    EXPECT_FALSE(Bank().FindEffect("BG1")) << "music is not an effect";
}

// Held sounds get a lower bound and clicks an upper one. With the 5 s ceiling on effects above,
// the beam's hum has to last between 2 and 5 seconds.
TEST(Sounds, HeldSoundsOutlastTheirMomentAndClicksStayShort) {
    // The beam's hum plays once and is stopped when the beam goes off, so it must outlast a catch
    // (1.25 s of dwell); the evolve sound spans the evolution; a click never drags.
    EXPECT_GE(Bank().FindEffect("LazerFire")->length(), 2.f);
    EXPECT_GE(Bank().FindEffect("Evolve")->length(), 2.5f);
    EXPECT_LE(Bank().FindEffect("Click")->length(), 0.15f);
    EXPECT_LE(Bank().FindEffect("Pop")->length(), 0.3f);
}

TEST(Sounds, MusicLoopExistsAndIsLong) {
    auto bg = Bank().FindMusic("BG1");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->name, "BG1");
    EXPECT_GT(bg->length(), 10.f);
    EXPECT_GT(Peak(*bg), 3000);
}

TEST(Sounds, BadRecipesNameTheFileAndField) {
    // Each case spoils a fresh copy of the game's own recipes in one place, so the reported field
    // can be traced to that one edit.
    nlohmann::json good = content::LoadJson(SoundsFile());
    struct Case {
        const char* field;
        std::function<void(nlohmann::json&)> spoil;
    };
    // Indexes in the field paths count from 0, and a duplicate name is reported on the later
    // entry. Wrong types are refused, not converted: true is no duration and 1 is no boolean.
    const std::vector<Case> cases = {
        {"effects[1].name", [](nlohmann::json& j) { j["effects"][1]["name"] = j["effects"][0]["name"]; }},
        {"effects[2].wave", [](nlohmann::json& j) { j["effects"][2]["wave"] = "sawtooth"; }},
        {"effects[3].duration", [](nlohmann::json& j) { j["effects"][3].erase("duration"); }},
        {"effects[0].frequency", [](nlohmann::json& j) { j["effects"][0]["frequency"] = "high"; }},
        {"music[0].bpm", [](nlohmann::json& j) { j["music"][0].erase("bpm"); }},
        {"music", [](nlohmann::json& j) { j.erase("music"); }},
        {"effects[0].volume", [](nlohmann::json& j) { j["effects"][0]["volume"] = "loud"; }},
        {"effects[0].duration", [](nlohmann::json& j) { j["effects"][0]["duration"] = true; }},
        {"effects[1].release", [](nlohmann::json& j) { j["effects"][1]["release"] = 1e308; }},
        {"effects[1].chord", [](nlohmann::json& j) { j["effects"][1]["chord"] = {"a", "b"}; }},
        {"effects[2].sustain", [](nlohmann::json& j) { j["effects"][2]["sustain"] = nlohmann::json::object(); }},
        {"music[0].bars", [](nlohmann::json& j) { j["music"][0]["bars"] = 2.5; }},
        {"music[0].seed", [](nlohmann::json& j) { j["music"][0]["seed"] = -3; }},
        {"music[0].minor", [](nlohmann::json& j) { j["music"][0]["minor"] = 1; }},
        {"mix.effects", [](nlohmann::json& j) { j["mix"]["effects"] = 1.5; }},
        {"mix.music", [](nlohmann::json& j) { j["mix"]["music"] = "loud"; }},
    };
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::path(testing::TempDir()) / ("velmora_sounds_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& c : cases) {
        nlohmann::json j = good;
        c.spoil(j);
        fs::path file = dir / "sounds.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // LoadSounds opens it.
        std::ofstream(file) << j.dump();
        try {
            LoadSounds(file, 8000);
            ADD_FAILURE() << c.field << ": loaded";
        } catch (const content::ContentError& e) {
            // The error carries the bare file name, not the full path written above.
            EXPECT_EQ(e.file, "sounds.json") << c.field;
            EXPECT_EQ(e.field, c.field) << e.what();
        }
    }
    fs::remove_all(dir);
}

// The mix: effects as the game plays them (volume 1, "Pop" 0.5) sit near the music (played at
// 0.5), not far above it, and each leaves room for others to sound with it.
TEST(Sounds, EffectsSitWithTheMusicAndLeaveHeadroom) {
    const SoundBank& b = Bank();
    double music = RmsDb(*b.FindMusic("BG1"), 0.5 * b.musicVolume);
    std::vector<double> levels;
    for (const auto& e : b.effects) {
        double v = (e->name == "Pop" ? 0.5 : 1.0) * b.effectsVolume;
        levels.push_back(RmsDb(*e, v));
        // At -6 dB the peak, after volume, is about half of full scale: roughly 16400 of 32768 for
        // a volume of 1.
        EXPECT_LE(Db(Peak(*e) / 32768.0 * v), -6.0) << e->name << " peaks too near full scale";
    }
    std::sort(levels.begin(), levels.end());
    // The median (the upper one for an even count, such as the third of four) keeps one very loud
    // or quiet effect from deciding the result.
    double typical = levels[levels.size() / 2];
    // With music at -20 dB, the typical effect has to lie between -26 and -14 dB.
    EXPECT_LE(typical - music, 6.0) << "effects drown the music";
    EXPECT_GE(typical - music, -6.0) << "effects are lost under the music";
}
