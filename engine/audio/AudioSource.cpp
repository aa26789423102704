/*
 * Connects a scene object to voices in the audio system's mixer. Starting a sound goes through
 * Start to the system, which returns a voice id that the source keeps; later volume, pitch, loop
 * and stop calls reach the mixer by that id. The source tracks one main voice, with 0 for none,
 * and a list of one-shots that is pruned as they end. Settings are stored on the source first, so
 * they hold for later sounds even when no audio service exists yet.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine::audio {
namespace {
// Playing makes the audio service if need be; everything else only talks to one that exists
// (stopping a source at shutdown must not start a service).
AudioSystem* System() {
  auto* rt = Runtime::TryCurrent();
  return rt ? &rt->Service<AudioSystem>() : nullptr;
}
AudioSystem* Existing() {
  auto* rt = Runtime::TryCurrent();
  return rt ? rt->FindService<AudioSystem>() : nullptr;
}
}  // namespace

bool AudioSource::SetClip(std::string_view name) {
  auto* sys = System();
  ClipRef c = sys ? sys->FindClip(name) : nullptr;
  if (!c) {
    Log::Warning("No audio clip named '{}' for the source on '{}'", name, Owner().Name());
    return false;
  }
  clip_ = std::move(c);
  return true;
}

void AudioSource::SetVolume(float v) {
  volume_ = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
  auto* sys = Existing();
  if (!sys) return;
  sys->GetMixer().SetVolume(main_, volume_);
  // Each one-shot keeps its own scale so the product can be rebuilt: at volume 0.5 a scale of 0.4
  // plays at 0.2.
  for (auto& o : oneShots_) sys->GetMixer().SetVolume(o.voice, volume_ * o.scale);
}

void AudioSource::SetPitch(float p) {
  pitch_ = std::isfinite(p) ? std::clamp(p, 0.01f, 4.f) : 1.f;
  auto* sys = Existing();
  if (!sys) return;
  sys->GetMixer().SetPitch(main_, pitch_);
  for (auto& o : oneShots_) sys->GetMixer().SetPitch(o.voice, pitch_);
}

// Reaches the main voice only; one-shots are always started without looping.
void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (auto* sys = Existing()) sys->GetMixer().SetLoop(main_, loop);
}

// Pitch and group are read at this moment. Returns 0 when there is no runtime or no voice could be
// started.
std::uint64_t AudioSource::Start(const ClipRef& clip, float volume, bool loop, bool oneShot) {
  auto* sys = System();
  if (!sys) return 0;
  return sys->StartVoice(clip, volume, pitch_, loop, oneShot, Owner().Name(), group_);
}

void AudioSource::Play() {
  auto* sys = System();
  if (!sys) return;
  // The old voice stops before the clip is checked, so Play on a source whose clip was removed
  // still silences it.
  sys->GetMixer().Stop(main_);
  main_ = 0;
  if (!clip_) {
    Log::Warning("The audio source on '{}' has no clip to play", Owner().Name());
    return;
  }
  main_ = Start(clip_, volume_, loop_, false);
}

// Ended one-shots are dropped before a new one is added, which keeps the list from growing with
// every sound played. A voice that failed to start has id 0 and is not recorded.
void AudioSource::PlayOneShot(const ClipRef& clip, float volumeScale) {
  if (!clip) return;
  const float scale = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.f, 1.f) : 0.f;
  auto* sys = System();
  if (!sys) return;
  // Forget one-shots that have ended.
  std::erase_if(oneShots_, [&](const OneShot& o) { return !sys->GetMixer().IsActive(o.voice); });
  if (const std::uint64_t id = Start(clip, volume_ * scale, false, true)) oneShots_.push_back({id, scale});
}

// True means that the name was found; the voice itself may still have failed to start.
bool AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
  auto* sys = System();
  ClipRef c = sys ? sys->FindClip(clipName) : nullptr;
  if (!c) return false;
  PlayOneShot(c, volumeScale);
  return true;
}

void AudioSource::Stop() {
  auto* sys = Existing();
  if (sys) {
    sys->GetMixer().Stop(main_);
    for (auto& o : oneShots_) sys->GetMixer().Stop(o.voice);
  }
  // The ids are forgotten even without a service, so later calls do not address voices that are
  // gone.
  main_ = 0;
  oneShots_.clear();
}

bool AudioSource::IsPlaying() const {
  auto* sys = Existing();
  if (!sys) return false;
  if (sys->GetMixer().IsActive(main_)) return true;
  // Prunes from a const method, which is why oneShots_ is mutable. While the main voice plays,
  // this step is skipped.
  std::erase_if(oneShots_, [&](const OneShot& o) { return !sys->GetMixer().IsActive(o.voice); });
  return !oneShots_.empty();
}

void AudioSource::OnEnabled() {
  // The clip is tested here so that enabling a source without one stays quiet, where Play would
  // log a warning.
  if (playOnEnable_ && clip_) Play();
}

void AudioSource::OnDisabled() { Stop(); }

}  // namespace engine::audio
