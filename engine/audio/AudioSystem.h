#pragma once
// The audio service: the clips by name, the master volume, the mixer and its backend.
//
// Backends. Headless (the default) the null backend mixes each frame's worth of sound in
// real time, so voices end when their clip has played out, and records every play (clip
// name, volume, pitch) for tests. OpenDevice() starts the SDL2 audio device (a game window
// does so when it opens), which then pulls mixed sound from its own thread; plays are still
// recorded. Without a device (no sound hardware, SDL's dummy driver) the null backend goes
// on, after one line in the log.
//
// Volumes: the master volume and one per group (sound effects, music), 0…1 each; what is
// heard is voice volume × group volume × master volume.
//
//   auto& audio = engine::audio::AudioSystem::Get();
//   audio.AddClip(engine::audio::synth::Tone("coin", 880.f, 0.2f));
//   source.PlayOneShot(audio.FindClip("coin"), 0.9f);
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"

namespace engine::audio {

struct PlayRecord {
  std::string clip;
  float volume;  // the voice's own volume (source volume × one-shot scale), before the master
  float pitch;
  float masterVolume;
  AudioGroup group;
  float groupVolume;
  bool loop;
  bool oneShot;
  std::string source;   // the source's object name ("" for a voice without a source)
  std::uint64_t frame;  // engine frame number
};

class AudioSystem : public RuntimeService {
 public:
  static constexpr std::size_t kMaxRecords = 4096;

  AudioSystem();
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& Get();

  // --- clips ----------------------------------------------------------------------------
  // False (and an error) for a clip without a name or a second clip of a taken name.
  bool AddClip(ClipRef clip);
  void RemoveClip(std::string_view name);
  ClipRef FindClip(std::string_view name) const;
  std::vector<std::string> ClipNames() const;

  // --- volume ---------------------------------------------------------------------------
  // 0…1 (clamped), applied to everything that plays, at once.
  void SetMasterVolume(float v);
  float MasterVolume() const { return mixer_.MasterVolume(); }
  void SetGroupVolume(AudioGroup group, float v) { mixer_.SetGroupVolume(group, v); }
  float GroupVolume(AudioGroup group) const { return mixer_.GroupVolume(group); }
  void SetEffectsVolume(float v) { SetGroupVolume(AudioGroup::Effects, v); }
  float EffectsVolume() const { return GroupVolume(AudioGroup::Effects); }

  // --- playing (sources use this; a voice without a source is fine too) ------------------
  std::uint64_t StartVoice(const ClipRef& clip, float volume, float pitch, bool loop, bool oneShot,
                           std::string_view sourceName, AudioGroup group = AudioGroup::Effects);
  Mixer& GetMixer() { return mixer_; }

  // --- what was played (the last kMaxRecords) -------------------------------------------
  const std::deque<PlayRecord>& Plays() const { return plays_; }
  int CountPlays(std::string_view clip) const;
  void ClearPlays() { plays_.clear(); }

  // --- backend --------------------------------------------------------------------------
  // Opens the default output device (SDL2; SDL_AUDIODRIVER picks the driver). False, with
  // the reason in one line of the log, when no device can be opened or SDL's dummy driver
  // is all there is; the null backend then goes on.
  bool OpenDevice(int sampleRate = 48000, int bufferFrames = 1024);
  void CloseDevice();
  bool DeviceOpen() const { return device_ != 0; }

  // Null backend: the samples mixed during the last frame and their peak.
  const std::vector<float>& LastMix() const { return lastMix_; }
  float LastMixPeak() const;

  void OnFrame() override;
  void OnShutdown() override;

 private:
  Mixer mixer_;
  std::unordered_map<std::string, ClipRef> clips_;
  std::deque<PlayRecord> plays_;
  std::vector<float> lastMix_;
  double pendingFrames_ = 0.0;
  std::uint32_t device_ = 0;
  bool initedAudio_ = false;
};

}  // namespace engine::audio
