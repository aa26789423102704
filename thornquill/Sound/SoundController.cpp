/*
 * Plays named clips through a fixed pool of voices. AddTo builds the voices as child objects and
 * hands over the clips, OnCreate indexes the clips by name and applies the stored volumes, and
 * Play then needs both a free voice and a known name. LoadGameSounds makes the clips beforehand.
 */
#include "thornquill/Sound/SoundController.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Sound/SoundVolumes.h"
#include "thornquill/Sound/Synth.h"

namespace Thornquill::Sound {

void SoundController::OnCreate() {
  instance_ = SelfRef<SoundController>();
  soundDictionary.clear();
  for (const auto& clip : sounds) {
    if (!clip) continue;
    auto [it, added] = soundDictionary.emplace(clip->Name(), clip);
    if (!added)
      engine::Log::Warning("SoundController: two clips are named \"{}\"; the first one is kept", clip->Name());
  }
  // The player's sound choice and volumes hold from the start of the game, not only once
  // the settings menu has been opened.
  SoundVolumes::Apply();
}

void SoundController::Play(std::string_view sound, float volume, float pitch) {
  engine::audio::AudioSource* free = nullptr;
  for (auto& s : sources)
    if (s && !s->IsPlaying()) {
      free = s.Get();
      break;
    }
  if (!free) return;
  auto it = soundDictionary.find(std::string(sound));
  if (it == soundDictionary.end()) return;
  // Pitch is set on the voice while the volume goes with the single shot, so pitch must be set on
  // every play or a reused voice would keep that of its last sound.
  free->SetPitch(pitch);
  free->PlayOneShot(it->second, volume);
}

std::vector<engine::audio::ClipRef> SoundController::LoadGameSounds(const std::filesystem::path& soundsFile) {
  std::vector<engine::audio::ClipRef> clips;
  for (const SoundRecipe& r : LoadSoundRecipes(soundsFile))
    clips.push_back(std::make_shared<engine::audio::AudioClip>(r.name, Synth::kSampleRate, 1, Synth::Render(r)));
  return clips;
}

SoundController& SoundController::AddTo(engine::SceneObject& object, std::vector<engine::audio::ClipRef> clips,
                                        int voices) {
  // OnCreate reads sounds, yet the fields are filled only after AddComponent; the scope holds
  // creation back until they are set.
  engine::Runtime::DeferScope scope(engine::Runtime::Current());
  std::vector<engine::Ref<engine::audio::AudioSource>> voicesList;
  for (int i = 0; i < voices; ++i)
    voicesList.emplace_back(
        &object.CreateChild("voice" + std::to_string(i)).AddComponent<engine::audio::AudioSource>());
  auto& ctrl = object.AddComponent<SoundController>();
  ctrl.sources = std::move(voicesList);
  ctrl.sounds = std::move(clips);
  return ctrl;
}

}  // namespace Thornquill::Sound
