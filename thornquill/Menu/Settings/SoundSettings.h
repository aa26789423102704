#pragma once
// The sound setting: either button switches all sound on or off; the choice is kept in
// "sndState" as "On" or "Off" and shown as the localized text of that name.
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Utils/EnumGenerator.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace Thornquill::Menu::Settings {

enum class SoundState { On = 0, Off = 1 };

const char* SoundStateName(SoundState s);
std::optional<SoundState> ParseSoundState(std::string_view name);

}  // namespace Thornquill::Menu::Settings

template <>
struct Thornquill::Utils::EnumValues<Thornquill::Menu::Settings::SoundState> {
  static constexpr std::array values{Thornquill::Menu::Settings::SoundState::On,
                                     Thornquill::Menu::Settings::SoundState::Off};
};

namespace Thornquill::Menu::Settings {

class SoundSettings : public engine::SceneComponent {
 public:
  static constexpr const char* kSoundKey = "sndState";

  engine::Ref<engine::ui::Button> moveRightButton;
  engine::Ref<engine::ui::Button> moveLeftButton;
  engine::Ref<engine::ui::Text> textCurrentState;
  Utils::EnumGenerator<SoundState> soundEnumerator;

  // The stored state; "On" when none is stored. A stored value that is neither "On" nor
  // "Off" (a damaged preferences file) reads as "On", with a warning.
  static SoundState CurrentSoundState();
  static void SetCurrentSoundState(SoundState state);
  void SetStateText(SoundState currentSoundState);
  // Master volume 0 for Off, the player's master volume (Sound::SoundVolumes) for On.
  static void SetAudioSettings(SoundState state);
  void ChangeState();

  // Applies the stored state to the master volume (game start).
  static void ApplyStoredSoundState() { SetAudioSettings(CurrentSoundState()); }

 protected:
  void OnFirstFrame() override;
};

}  // namespace Thornquill::Menu::Settings
