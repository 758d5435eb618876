/*
 * Plays named effects through a pool of audio sources and music through one separate source.
 * Effects reuse an idle pool source or add a temporary one, and the pool is pruned of destroyed
 * sources before it is walked. The saved switches are read when a sound is started, so turning one
 * off does not stop what already plays. Pausing the music runs as a routine that resumes it later,
 * unless continuing the music cancels that routine first.
 */
#include "game/services/audio_manager.h"

#include "engine/core/log.h"
#include "engine/store/preference_store.h"
#include "game/data/static_string.h"

AudioManager::~AudioManager() {
    // A duplicate that is destroyed must not clear the pointer to the surviving instance.
    if (ins == this) ins = nullptr;
}

void AudioManager::OnAwake() {
    if (ins && ins != this && ins->IsAlive()) {
        node()->scene()->Destroy(node());
        return;
    }
    ins = this;
    node()->scene()->DontDestroyOnLoad(node());
}

bool AudioManager::SwitchOn(const std::string& key) const {
    engine::PreferenceStore* p = prefs ? prefs : engine::PreferenceStore::Instance();
    // Without a preference store sound counts as on; with one, a value of 0 means off.
    return !p || p->GetInt(key) != 0;
}

engine::audio::AudioSource* AudioManager::NewPoolSource() {
    engine::Node* n = node()->scene()->CreateNode("OncePlay", node());
    auto* s = n->AddComponent<engine::audio::AudioSource>();
    if (!audioSourceOncePlay.empty() && audioSourceOncePlay[0]) s->volume = audioSourceOncePlay[0]->volume;
    return s;
}

void AudioManager::PlayOther(const std::string& nameSound, float _volume) {
    if (!SwitchOn(game::StaticString::saveSound)) return;
    const Sound* entry = nullptr;
    for (auto& s : sounds)
        if (s.name == nameSound) {
            entry = &s;
            break;
        }
    if (!entry) {
        engine::log::Warn("Not Found {}", nameSound);
        return;
    }
    // Must come before the loop, which calls through raw pointers that may belong to sources
    // already freed.
    PrunePool();
    for (auto* s : audioSourceOncePlay)
        if (!s->isPlaying()) {
            s->loop = entry->loop;
            s->clip = entry->clip;
            s->SetVolume(_volume);
            s->Play();
            return;
        }
    auto* s = NewPoolSource();
    // Both lists grow together, because PrunePool pairs them by index.
    audioSourceOncePlay.push_back(s);
    poolLife_.push_back(s->weak());
    s->loop = entry->loop;
    s->clip = entry->clip;
    s->SetVolume(_volume);
    s->Play();
    // The extra source lives for the length of its clip; its pointer stays in the pool until the
    // next PrunePool drops it.
    node()->scene()->Destroy(s->node(), entry->clip ? entry->clip->length() : 0.f);
}

// Sources destroyed since the last call leave the pool. The pool's sources are known by weak
// references too, because an extra source is freed after its clip ends.
void AudioManager::PrunePool() {
    // The pool list is public and can be filled from outside, which leaves the sizes unequal. The
    // rebuild calls through the raw pointers, so they must still be valid here; a null one gets an
    // empty reference and is dropped below.
    if (poolLife_.size() != audioSourceOncePlay.size()) {
        poolLife_.clear();
        for (auto* s : audioSourceOncePlay) poolLife_.push_back(s ? s->weak() : std::weak_ptr<engine::Component>{});
    }
    std::vector<engine::audio::AudioSource*> kept;
    std::vector<std::weak_ptr<engine::Component>> keptLife;
    for (size_t i = 0; i < audioSourceOncePlay.size(); ++i) {
        auto c = poolLife_[i].lock();
        // Drops a source whose memory is gone as well as one that still exists but is no longer
        // alive.
        if (!c || !c->IsAlive()) continue;
        kept.push_back(audioSourceOncePlay[i]);
        keptLife.push_back(poolLife_[i]);
    }
    audioSourceOncePlay = std::move(kept);
    poolLife_ = std::move(keptLife);
}

void AudioManager::StopOther(const std::string& nameSound) {
    const Sound* entry = nullptr;
    for (auto& s : sounds)
        if (s.name == nameSound) {
            entry = &s;
            break;
        }
    if (!entry || !entry->clip) return;
    PrunePool();
    // A source does not hold the name of its sound, so the clip's name identifies it; the search
    // ends at the first match.
    for (auto* s : audioSourceOncePlay)
        if (s->clip && s->clip->name == entry->clip->name) {
            s->Stop();
            return;
        }
}

void AudioManager::StopAllSound() {
    PrunePool();
    for (auto* s : audioSourceOncePlay) s->Stop();
}

void AudioManager::Click() {
    if (sourceClick && SwitchOn(game::StaticString::saveSound)) sourceClick->Play();
}

void AudioManager::PlayBackGround(const std::string& names) {
    if (!SwitchOn(game::StaticString::saveMusic) || !sourceBackGround) return;
    // Asking for the track that is already playing leaves it running instead of restarting it.
    if (sourceBackGround->isPlaying() && sourceBackGround->clip && sourceBackGround->clip->name == names) return;
    for (auto& s : soundsBackGround)
        if (s.name == names) {
            sourceBackGround->loop = true;
            sourceBackGround->clip = s.clip;
            sourceBackGround->SetVolume(0.5f);
            sourceBackGround->Play();
            return;
        }
    engine::log::Warn("Sound: {} not found", names);
}

void AudioManager::StopBackGround() {
    if (sourceBackGround) sourceBackGround->Stop();
}

void AudioManager::PauseBg(bool win) { StartRoutine(IePause(win)); }

engine::Routine AudioManager::IePause(bool win) {
    if (sourceBackGround) sourceBackGround->Pause();
    co_await engine::WaitSeconds(win ? 2.7f : 4.f);
    // The pointer is tested again because the field can change during the wait of 2.7 seconds
    // after a win or 4 otherwise.
    if (sourceBackGround) sourceBackGround->UnPause();
}

void AudioManager::ContinueBg() {
    if (!sourceBackGround || !sourceBackGround->clip) return;
    // Ends a waiting IePause, which would otherwise unpause the music later, perhaps after a newer
    // pause.
    StopAllRoutines();
    if (sourceBackGround->isPaused()) sourceBackGround->UnPause();
    else sourceBackGround->Play();
}

void AudioManager::CreateSound() {
    // Clearing first lets this run again without duplicates, but it also discards entries added by
    // other means. A null clip gets an entry with an empty name.
    sounds.clear();
    for (auto& c : audioClips) sounds.push_back(Sound{c ? c->name : std::string(), c, 2.f, 1.f, false, false});
}
