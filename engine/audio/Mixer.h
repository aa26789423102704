#pragma once
// Mixer: our own software mixer. Voices play clips at a volume and a pitch (resampled by
// linear interpolation), once or looping; each voice belongs to a group (sound effects or
// music) with its own volume. Mix writes the sum of every voice times its group's volume and
// the master volume, clipped to −1…1. The audio device's thread calls Mix while the game thread starts
// and stops voices: every call takes the mixer's lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

// What a voice is, for the volume settings: the game's sounds, or its music.
enum class AudioGroup : std::uint8_t { Effects, Music, Count };
constexpr std::size_t kAudioGroupCount = static_cast<std::size_t>(AudioGroup::Count);

class Mixer {
 public:
  static constexpr int kMaxVoices = 64;

  explicit Mixer(int sampleRate = 48000, int channels = 2);

  int SampleRate() const;
  int Channels() const { return channels_; }
  void SetSampleRate(int rate);

  // A new voice; 0 when there is no clip or every voice is busy.
  std::uint64_t Start(ClipRef clip, float volume, float pitch, bool loop, AudioGroup group = AudioGroup::Effects);
  void Stop(std::uint64_t voice);
  bool IsActive(std::uint64_t voice) const;
  void SetVolume(std::uint64_t voice, float volume);
  void SetPitch(std::uint64_t voice, float pitch);
  void SetLoop(std::uint64_t voice, bool loop);
  int ActiveVoices() const;
  void StopAll();

  void SetMasterVolume(float v);
  float MasterVolume() const;
  // 0…1 (clamped; NaN reads as 0), for every voice of the group at once.
  void SetGroupVolume(AudioGroup group, float v);
  float GroupVolume(AudioGroup group) const;

  // Interleaved output frames (Channels() floats each). Voices that reach the end of their
  // clip end here.
  void Mix(float* out, int frames);

 private:
  struct Voice {
    std::uint64_t id;
    ClipRef clip;
    double position;  // frames into the clip
    float volume;
    float pitch;
    bool loop;
    AudioGroup group;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::uint64_t nextId_ = 1;
  int sampleRate_;
  int channels_;
  float master_ = 1.f;
  std::array<float, kAudioGroupCount> groups_{1.f, 1.f};
};

}  // namespace engine::audio
