#pragma once
// The game-wide sound player: every sound is asked for by name and played once, at a
// volume and pitch, on the first voice that is free. The clips are the game's own sounds,
// rendered from content/sounds.json by the synthesizer (LoadGameSounds).
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace Thornquill::Sound {

class SoundController : public engine::SceneComponent {
 public:
  static constexpr int kDefaultVoices = 8;

  // The voices; their number is how many sounds can play at once.
  std::vector<engine::Ref<engine::audio::AudioSource>> sources;
  std::vector<engine::audio::ClipRef> sounds;
  // Built on creation from `sounds`, by clip name.
  std::unordered_map<std::string, engine::audio::ClipRef> soundDictionary;

  // The player the rest of the game uses: the newest one created.
  static SoundController* Instance() { return instance_.Get(); }

  // Plays the clip once on the first voice that is not playing; dropped when every voice is
  // busy or no clip has that name.
  void Play(std::string_view sound, float volume, float pitch);

  // Renders every recipe of a sounds file into clips (throws Utils::ContentError for a bad
  // file).
  static std::vector<engine::audio::ClipRef> LoadGameSounds(const std::filesystem::path& soundsFile);
  // Puts a sound player with `voices` voices (child objects) and these clips on `object`.
  static SoundController& AddTo(engine::SceneObject& object, std::vector<engine::audio::ClipRef> clips,
                                int voices = kDefaultVoices);

 protected:
  void OnCreate() override;

 private:
  static inline engine::Ref<SoundController> instance_;
};

}  // namespace Thornquill::Sound
