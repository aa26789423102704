/*
 * Adds the playing clips together into one buffer of float samples. Start puts a voice in a shared
 * list under a fresh id, the setters find it by that id, and Mix carries it through its clip, adds
 * its resampled samples and drops it once it has ended. The voice list, the volumes and the sample
 * rate are used under one mutex, so a change takes hold between two Mix calls, not in the middle
 * of one.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio {
namespace {
// std::clamp alone would let NaN through, and one NaN gain would spoil the sum of all voices.
// Infinity also becomes 0, not 1.
float CleanVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
// The floor of 0.01 is above zero, so pitch can neither halt a voice nor run it backwards.
float CleanPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.01f, 4.f) : 1.f; }
}  // namespace

Mixer::Mixer(int sampleRate, int channels)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000), channels_(channels == 1 ? 1 : 2) {
  voices_.reserve(kMaxVoices);
}

int Mixer::SampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

void Mixer::SetSampleRate(int rate) {
  std::lock_guard lock(mutex_);
  if (rate > 0) sampleRate_ = rate;
}

// Returns 0 when nothing was started. Real ids count up from 1 and are not reused, so an id kept
// after its voice ended matches no voice and calls with it do nothing.
std::uint64_t Mixer::Start(ClipRef clip, float volume, float pitch, bool loop, AudioGroup group) {
  if (!clip || clip->FrameCount() == 0) return 0;
  std::lock_guard lock(mutex_);
  if (voices_.size() >= static_cast<std::size_t>(kMaxVoices)) return 0;
  const std::uint64_t id = nextId_++;
  // Mix uses the group as an array index without checking it again.
  if (group >= AudioGroup::Count) group = AudioGroup::Effects;
  voices_.push_back({id, std::move(clip), 0.0, CleanVolume(volume), CleanPitch(pitch), loop, group});
  return id;
}

void Mixer::Stop(std::uint64_t voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

bool Mixer::IsActive(std::uint64_t voice) const {
  if (voice == 0) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void Mixer::SetVolume(std::uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = CleanVolume(volume);
}

void Mixer::SetPitch(std::uint64_t voice, float pitch) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.pitch = CleanPitch(pitch);
}

void Mixer::SetLoop(std::uint64_t voice, bool loop) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.loop = loop;
}

int Mixer::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

void Mixer::SetMasterVolume(float v) {
  std::lock_guard lock(mutex_);
  master_ = CleanVolume(v);
}

float Mixer::MasterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::SetGroupVolume(AudioGroup group, float v) {
  if (group >= AudioGroup::Count) return;
  std::lock_guard lock(mutex_);
  groups_[static_cast<std::size_t>(group)] = CleanVolume(v);
}

float Mixer::GroupVolume(AudioGroup group) const {
  if (group >= AudioGroup::Count) return 0.f;
  std::lock_guard lock(mutex_);
  return groups_[static_cast<std::size_t>(group)];
}

void Mixer::Mix(float* out, int frames) {
  if (!out || frames <= 0) return;
  const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
  std::memset(out, 0, total * sizeof(float));
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    const AudioClip& clip = *v.clip;
    const std::size_t n = clip.FrameCount();
    const double length = static_cast<double>(n);
    // Clip frames to advance per output frame: a 44100 Hz clip at pitch 1 in a 48000 Hz mix moves
    // 0.91875.
    const double step = static_cast<double>(v.pitch) * clip.SampleRate() / sampleRate_;
    const float gain = v.volume * groups_[static_cast<std::size_t>(v.group)] * master_;
    const int cc = clip.Channels();
    const float* data = clip.Samples().data();
    for (int f = 0; f < frames; ++f) {
      if (v.position >= length) {
        if (!v.loop) break;
        // Keeps the overshoot so the loop stays in time: position 100.5 in a 100-frame clip goes
        // on at 0.5.
        v.position = std::fmod(v.position, length);
      }
      const auto i0 = static_cast<std::size_t>(v.position);
      // The sample after the last is the first again for a loop, silence otherwise.
      const std::size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : n);
      const float t = static_cast<float>(v.position - static_cast<double>(i0));
      float* o = out + static_cast<std::size_t>(f) * static_cast<std::size_t>(channels_);
      if (cc == 1) {
        const float a = data[i0];
        const float b = i1 < n ? data[i1] : 0.f;
        // Between samples 0.4 and 0.8 at t = 0.25 this gives 0.5, before the gain.
        const float s = (a + (b - a) * t) * gain;
        for (int ch = 0; ch < channels_; ++ch) o[ch] += s;
      } else {
        const float* a = data + i0 * 2;
        const float l1 = i1 < n ? data[i1 * 2] : 0.f;
        const float r1 = i1 < n ? data[i1 * 2 + 1] : 0.f;
        const float l = (a[0] + (l1 - a[0]) * t) * gain;
        const float r = (a[1] + (r1 - a[1]) * t) * gain;
        if (channels_ == 2) {
          o[0] += l;
          o[1] += r;
        } else {
          o[0] += 0.5f * (l + r);
        }
      }
      v.position += step;
    }
  }
  std::erase_if(voices_,
                [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->FrameCount()); });
  // Clipped only after the whole sum, so loud voices of opposite sign can still cancel out.
  for (std::size_t i = 0; i < total; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace engine::audio
