#pragma once
// The player's volumes: everything (master) and the sound effects, 0…1 each, kept in the
// preferences ("volMaster", "volEffects"; 1 while none is stored). A change is stored and
// heard at once; the game applies the stored volumes when it starts. The sound setting
// ("sndState") keeps its meaning: Off silences everything, whatever the volumes say, and On
// plays at the master volume.
//
//   Thornquill::Sound::SoundVolumes::SetEffectsVolume(slider.Value());
namespace Thornquill::Sound {

class SoundVolumes {
 public:
  static constexpr const char* kMasterKey = "volMaster";
  static constexpr const char* kEffectsKey = "volEffects";
  // The sound setting (Menu::Settings::SoundSettings keeps it): "Off" silences.
  static constexpr const char* kSoundStateKey = "sndState";

  // The stored volume (1 when none is; clamped to 0…1). A stored value that is no number in
  // 0…1 (a damaged preferences file) reads as 1 or the nearest end, with a warning.
  static float MasterVolume();
  static float EffectsVolume();
  // Stores the volume (clamped to 0…1; NaN changes nothing) and applies it.
  static void SetMasterVolume(float v);
  static void SetEffectsVolume(float v);

  // The stored sound setting is not "Off".
  static bool SoundOn();
  // Puts the stored volumes and sound state on the audio service (game start).
  static void Apply();
  // The same, with the sound switched on or off as given (the sound setting's buttons).
  static void Apply(bool soundOn);
};

}  // namespace Thornquill::Sound
