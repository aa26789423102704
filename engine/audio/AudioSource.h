#pragma once
// AudioSource: a voice of the game on a scene object. It plays its clip (Play, restarting
// it), or any clip once on top of what it plays (PlayOneShot, which does not stop the
// others). It is playing while any of its sounds is; volume and pitch apply to all of them
// at once. Disabling or destroying the source stops its sounds.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/core/SceneComponent.h"

namespace engine::audio {

class AudioSource : public SceneComponent {
 public:
  const ClipRef& Clip() const { return clip_; }
  void SetClip(ClipRef clip) { clip_ = std::move(clip); }
  // From the audio service's clips; false (and the clip unchanged) for an unknown name.
  bool SetClip(std::string_view name);

  float Volume() const { return volume_; }
  // 0…1 (clamped).
  void SetVolume(float v);
  float Pitch() const { return pitch_; }
  // 0.01…4 (clamped; NaN reads as 1). 2 plays an octave up and twice as fast.
  void SetPitch(float p);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  // The volume group its sounds play in (sound effects unless set); applies to sounds
  // started afterwards.
  AudioGroup Group() const { return group_; }
  void SetGroup(AudioGroup group) { group_ = group; }
  bool PlayOnEnable() const { return playOnEnable_; }
  void SetPlayOnEnable(bool on) { playOnEnable_ = on; }

  // The clip from its start (a sound it was playing with Play stops; one-shots go on).
  void Play();
  // The clip once, at Volume() × volumeScale; nothing without a clip.
  void PlayOneShot(const ClipRef& clip, float volumeScale = 1.f);
  bool PlayOneShot(std::string_view clipName, float volumeScale = 1.f);
  void Stop();
  bool IsPlaying() const;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override { Stop(); }

 private:
  std::uint64_t Start(const ClipRef& clip, float volume, bool loop, bool oneShot);

  ClipRef clip_;
  float volume_ = 1.f;
  float pitch_ = 1.f;
  bool loop_ = false;
  AudioGroup group_ = AudioGroup::Effects;
  bool playOnEnable_ = false;
  std::uint64_t main_ = 0;
  struct OneShot {
    std::uint64_t voice;
    float scale;
  };
  mutable std::vector<OneShot> oneShots_;
};

}  // namespace engine::audio
