/*
 * Switches sound between two states, stores the choice by name, passes it to SoundVolumes and
 * shows it as localized text. On the first frame the stored state is read, shown and applied, and
 * both buttons get the same listener. A click takes the next state from the generator, not from
 * the preferences, so the two have to start in step.
 */
#include "thornquill/Menu/Settings/SoundSettings.h"

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "thornquill/Sound/SoundVolumes.h"

namespace Thornquill::Menu::Settings {

const char* SoundStateName(SoundState s) { return s == SoundState::Off ? "Off" : "On"; }

// Matches exactly: "on" or an empty text gives nullopt, and the caller chooses the fallback.
std::optional<SoundState> ParseSoundState(std::string_view name) {
  if (name == "On") return SoundState::On;
  if (name == "Off") return SoundState::Off;
  return std::nullopt;
}

SoundState SoundSettings::CurrentSoundState() {
  const std::string stored = engine::PrefsStore::GetString(kSoundKey, "On");
  if (auto s = ParseSoundState(stored)) return *s;
  engine::Log::Warning("Sound settings: stored \"{}\" = \"{}\" is neither \"On\" nor \"Off\"; sound stays on",
                       kSoundKey, stored);
  return SoundState::On;
}

void SoundSettings::SetCurrentSoundState(SoundState state) {
  engine::PrefsStore::SetString(kSoundKey, SoundStateName(state));
}

void SoundSettings::SetAudioSettings(SoundState state) { Sound::SoundVolumes::Apply(state != SoundState::Off); }

void SoundSettings::SetStateText(SoundState currentSoundState) {
  if (!textCurrentState) return;
  auto& loc = engine::Localization::Get();
  textCurrentState->SetText(loc.Text(SoundStateName(currentSoundState)));
  textCurrentState->SetFont(engine::ui::Font{loc.Font()});
}

void SoundSettings::ChangeState() {
  const SoundState next = soundEnumerator.GetNext();
  SetCurrentSoundState(next);
  SetAudioSettings(next);
  SetStateText(next);
}

void SoundSettings::OnFirstFrame() {
  soundEnumerator = Utils::EnumGenerator<SoundState>();
  const SoundState stored = CurrentSoundState();
  SetStateText(stored);
  SetAudioSettings(stored);
  for (auto* b : {moveRightButton.Get(), moveLeftButton.Get()})
    if (b) b->Clicked().AddListener([this] { ChangeState(); });
  // The generator must give On first after a start with Off. With On stored, that first value is
  // used up here, so the first click gives Off.
  if (stored == SoundState::On) soundEnumerator.GetNext();
}

}  // namespace Thornquill::Menu::Settings
