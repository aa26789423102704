// The player's master and effects volumes: kept in the preferences, put on the mixer when the
// game starts and whenever they change, and under the sound setting's On and Off.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "tests/support/TempDir.h"
#include "thornquill/Menu/Settings/SoundSettings.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Sound/SoundVolumes.h"

using Thornquill::Menu::Settings::SoundSettings;
using Thornquill::Menu::Settings::SoundState;
using Thornquill::Sound::SoundController;
using Thornquill::Sound::SoundVolumes;
namespace audio = engine::audio;

namespace {

// A game start: a fresh runtime whose sound player reads the stored settings.
struct Game {
  engine::Runtime rt;
  SoundController* snd = nullptr;
  Game() {
    engine::PrefsStore::Reload();  // what a restart reads from the file
    snd = &SoundController::AddTo(rt.CreateObject("Sound"), {audio::synth::Tone("tone", 440.f, 2.f, 0.5f)}, 2);
  }
  // The loudest sample the mixer put out over a frame of the tone.
  float PeakOfTone() {
    snd->Play("tone", 1.f, 1.f);
    rt.StepFrames(1);
    const float peak = audio::AudioSystem::Get().LastMixPeak();
    for (auto& s : snd->sources) s->Stop();
    return peak;
  }
};

TEST(SoundVolumes, TheStoredVolumesAreHeardFromTheStartAndDefaultToFull) {
  testing_support::TempDir folder;
  {
    Game g;
    EXPECT_FLOAT_EQ(SoundVolumes::MasterVolume(), 1.f);
    EXPECT_FLOAT_EQ(SoundVolumes::EffectsVolume(), 1.f);
    EXPECT_FLOAT_EQ(audio::AudioSystem::Get().MasterVolume(), 1.f);
    EXPECT_NEAR(g.PeakOfTone(), 0.5f, 0.01f);
    SoundVolumes::SetMasterVolume(0.5f);
    SoundVolumes::SetEffectsVolume(0.4f);
    EXPECT_NEAR(g.PeakOfTone(), 0.5f * 0.5f * 0.4f, 0.005f) << "heard at once";
  }
  Game restarted;
  EXPECT_FLOAT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio::AudioSystem::Get().EffectsVolume(), 0.4f);
  EXPECT_NEAR(restarted.PeakOfTone(), 0.5f * 0.5f * 0.4f, 0.005f);
  EXPECT_FLOAT_EQ(engine::PrefsStore::GetFloat(SoundVolumes::kMasterKey), 0.5f);
  EXPECT_FLOAT_EQ(engine::PrefsStore::GetFloat(SoundVolumes::kEffectsKey), 0.4f);
}

// "sndState" Off silences everything whatever the volumes; On plays at the master volume.
TEST(SoundVolumes, SoundOffSilencesAndOnPlaysAtThePlayersMasterVolume) {
  ASSERT_EQ(std::string_view(SoundVolumes::kSoundStateKey), std::string_view(SoundSettings::kSoundKey));
  testing_support::TempDir folder;
  engine::PrefsStore::Reload();
  engine::PrefsStore::SetFloat(SoundVolumes::kMasterKey, 0.6f);
  engine::PrefsStore::SetString(SoundSettings::kSoundKey, "Off");
  Game g;
  EXPECT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.f);
  EXPECT_EQ(g.PeakOfTone(), 0.f);
  SoundVolumes::SetMasterVolume(0.8f);
  EXPECT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.f) << "a volume change does not switch the sound on";
  EXPECT_FLOAT_EQ(SoundVolumes::MasterVolume(), 0.8f);

  // The sound setting's buttons.
  SoundSettings::SetCurrentSoundState(SoundState::On);
  SoundSettings::SetAudioSettings(SoundState::On);
  EXPECT_FLOAT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.8f) << "On is the player's volume, not full";
  EXPECT_NEAR(g.PeakOfTone(), 0.5f * 0.8f, 0.005f);
  SoundSettings::SetAudioSettings(SoundState::Off);
  EXPECT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.f);
}

TEST(SoundVolumes, VolumesOutsideZeroToOneAreKeptInsideAndADamagedStoredOneIsNamed) {
  testing_support::TempDir folder;
  struct Case {
    float set, stored;
  };
  for (Case c : {Case{-0.5f, 0.f}, Case{1.7f, 1.f}, Case{0.3f, 0.3f}}) {
    SCOPED_TRACE(c.set);
    Game g;
    SoundVolumes::SetEffectsVolume(c.set);
    EXPECT_FLOAT_EQ(engine::PrefsStore::GetFloat(SoundVolumes::kEffectsKey), c.stored);
    EXPECT_FLOAT_EQ(audio::AudioSystem::Get().EffectsVolume(), c.stored);
  }
  // A preferences file edited by hand.
  engine::PrefsStore::SetFloat(SoundVolumes::kMasterKey, 3.f);
  engine::LogCapture log;
  Game g;
  EXPECT_FLOAT_EQ(audio::AudioSystem::Get().MasterVolume(), 1.f);
  EXPECT_TRUE(log.Contains("\"volMaster\" = 3 is outside 0…1")) << "names the key and the value";
}

}  // namespace
