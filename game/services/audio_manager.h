#pragma once
// Plays every sound effect by name and the looping background music, obeying the player's
// sound and music switches. One instance survives scene loads; a second destroys itself.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "game/foundation/kerno.h"

namespace engine {
class PreferenceStore;
}

struct Sound {
    std::string name;
    engine::audio::ClipPtr clip;
    float volume = 2.f;
    float pitch = 1.f;
    bool loop = false;
    bool playAwake = false;
};

class AudioManager : public Kerno::KernoBehaviour {
public:
    static inline AudioManager* ins = nullptr;

    std::vector<engine::audio::ClipPtr> audioClips;
    engine::audio::AudioSource* sourceBackGround = nullptr;
    engine::audio::AudioSource* sourceClick = nullptr;
    std::vector<engine::audio::AudioSource*> audioSourceOncePlay;  // [0] is the template source
    std::vector<Sound> sounds;
    std::vector<Sound> soundsBackGround;
    engine::PreferenceStore* prefs = nullptr;  // the store holding the sound and music switches

    void PlayOther(const std::string& nameSound, float _volume);
    void StopOther(const std::string& nameSound);
    void StopAllSound();
    void Click();
    void ClickButton() { Click(); }
    void PlayBackGround(const std::string& names);
    void StopBackGround();
    void PauseBg(bool win);
    void ContinueBg();
    void CreateSound();

    ~AudioManager() override;

protected:
    void OnAwake() override;

private:
    engine::Routine IePause(bool win);
    engine::audio::AudioSource* NewPoolSource();
    bool SwitchOn(const std::string& key) const;
    void PrunePool();
    std::vector<std::weak_ptr<engine::Component>> poolLife_;
};
