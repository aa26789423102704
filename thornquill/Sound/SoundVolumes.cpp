/*
 * Keeps the volumes in the preferences and passes them, together with the stored sound switch, to
 * the audio system. The setters store first and then call Apply, which reads everything back, so
 * what is heard is what was stored.
 */
#include "thornquill/Sound/SoundVolumes.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"

namespace Thornquill::Sound {
namespace {

float Stored(const char* key) {
  const float v = engine::PrefsStore::GetFloat(key, 1.f);
  // NaN fails both comparisons of the range test below, so it has to be caught first. A stored 1.4
  // goes on to read as 1 and -0.2 as 0.
  if (!std::isfinite(v)) {
    engine::Log::Warning("Sound settings: stored \"{}\" is not a number; the volume stays full", key);
    return 1.f;
  }
  if (v < 0.f || v > 1.f) {
    const float kept = std::clamp(v, 0.f, 1.f);
    engine::Log::Warning("Sound settings: stored \"{}\" = {} is outside 0…1; {} is used", key, v, kept);
    return kept;
  }
  return v;
}

}  // namespace

bool SoundVolumes::SoundOn() { return engine::PrefsStore::GetString(kSoundStateKey, "On") != "Off"; }

float SoundVolumes::MasterVolume() { return Stored(kMasterKey); }

float SoundVolumes::EffectsVolume() { return Stored(kEffectsKey); }

void SoundVolumes::SetMasterVolume(float v) {
  if (!std::isfinite(v)) return;
  engine::PrefsStore::SetFloat(kMasterKey, std::clamp(v, 0.f, 1.f));
  Apply();
}

void SoundVolumes::SetEffectsVolume(float v) {
  if (!std::isfinite(v)) return;
  engine::PrefsStore::SetFloat(kEffectsKey, std::clamp(v, 0.f, 1.f));
  Apply();
}

void SoundVolumes::Apply() { Apply(SoundOn()); }

void SoundVolumes::Apply(bool soundOn) {
  auto& audio = engine::audio::AudioSystem::Get();
  // Silence comes from the master volume alone; the stored volumes stay as they are for when the
  // sound returns.
  audio.SetMasterVolume(soundOn ? MasterVolume() : 0.f);
  audio.SetEffectsVolume(EffectsVolume());
}

}  // namespace Thornquill::Sound
