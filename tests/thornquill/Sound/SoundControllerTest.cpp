/*
 * Drives a SoundController inside a bare runtime and reads the results back from the process-wide
 * AudioSystem: the log of plays, the master volume and the peak of the last mix. Each test builds
 * a Player, which reloads the preferences before it adds the controller, so the controller starts
 * from the settings stored at that moment. Stepping the runtime's frames is what moves the sounds
 * forward and frees their voices.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "tests/support/TempDir.h"
#include "thornquill/Sound/SoundController.h"

using Thornquill::Sound::SoundController;
namespace audio = engine::audio;

namespace {

struct Player {
  std::optional<testing_support::TempDir> dir;
  engine::Runtime rt;
  SoundController* snd = nullptr;
  // ownFolder: a fresh data folder for this player alone.
  explicit Player(std::vector<audio::ClipRef> clips, int voices = 4, bool ownFolder = true) {
    // The folder has to exist before Reload, so that the settings are read from it and not from an
    // earlier test's.
    if (ownFolder) dir.emplace();
    engine::PrefsStore::Reload();
    snd = &SoundController::AddTo(rt.CreateObject("Sound"), std::move(clips), voices);
  }
  ~Player() { engine::PrefsStore::Reload(); }
};

// The 5 s tone keeps a voice busy while a test runs; the 0.2 s coin is short enough to end within
// it.
std::vector<audio::ClipRef> Clips() {
  return {audio::synth::Tone("long", 220.f, 5.f), audio::synth::Tone("coin", 880.f, 0.2f)};
}

TEST(SoundController, PlaysOnTheFirstFreeVoiceAndDropsTheSoundWhenAllAreBusy) {
  Player p(Clips(), 4);
  ASSERT_EQ(SoundController::Instance(), p.snd);
  auto& sys = audio::AudioSystem::Get();
  for (int i = 0; i < 3; ++i) p.snd->Play("long", 1.f, 1.f);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.snd->sources[i]->IsPlaying());
  EXPECT_FALSE(p.snd->sources[3]->IsPlaying());

  p.snd->Play("coin", 0.7f, 1.3f);
  EXPECT_TRUE(p.snd->sources[3]->IsPlaying());
  ASSERT_EQ(sys.CountPlays("coin"), 1);
  EXPECT_FLOAT_EQ(sys.Plays().back().volume, 0.7f);
  EXPECT_FLOAT_EQ(sys.Plays().back().pitch, 1.3f);
  // Voices are named by index, so the fourth one, taken after three long tones, is "voice3".
  EXPECT_EQ(sys.Plays().back().source, "voice3");

  p.snd->Play("coin", 1.f, 1.f);  // all four busy
  EXPECT_EQ(sys.CountPlays("coin"), 1);

  // Once the coin has played out its voice is free again.
  p.rt.StepFrames(30);
  p.snd->Play("coin", 1.f, 1.f);
  EXPECT_EQ(sys.CountPlays("coin"), 2);
}

TEST(SoundController, AnUnknownNamePlaysNothingEvenWithAFreeVoice) {
  Player p(Clips(), 2);
  p.snd->Play("meow", 1.f, 1.f);
  EXPECT_TRUE(audio::AudioSystem::Get().Plays().empty());
  EXPECT_FALSE(p.snd->sources[0]->IsPlaying());
}

TEST(SoundController, TwoClipsOfOneNameKeepTheFirstAndSaySo) {
  // Capturing starts before the Player is built, because the duplicate is reported while the
  // controller is being added.
  engine::LogCapture log;
  Player p({audio::synth::Tone("coin", 880.f, 0.2f), audio::synth::Tone("coin", 440.f, 0.4f)}, 2);
  ASSERT_EQ(p.snd->soundDictionary.size(), 1u);
  // The lengths differ, 0.2 s against 0.4 s, so an equal length shows which of the two clips was
  // kept.
  EXPECT_DOUBLE_EQ(p.snd->soundDictionary["coin"]->Length(), p.snd->sounds[0]->Length());
  EXPECT_EQ(log.Count("two clips are named \"coin\""), 1);
}

// Both players pass ownFolder = false and share one folder, so the second starts from what the
// first stored.
TEST(SoundController, TheGamesOwnSoundsLoadAndPlayAndTheStoredSilenceHoldsFromTheStart) {
  auto clips = SoundController::LoadGameSounds(std::string(THORNQUILL_CONTENT_DIR) + "/sounds.json");
  ASSERT_GE(clips.size(), 23u);
  testing_support::TempDir folder;
  {
    Player p(clips, 4, false);
    EXPECT_EQ(audio::AudioSystem::Get().MasterVolume(), 1.f);
    p.snd->Play("win", 1.f, 1.f);
    // The peak is measured on a mixed frame, so one frame has to run after Play.
    p.rt.StepFrames(1);
    EXPECT_GT(audio::AudioSystem::Get().LastMixPeak(), 0.01f) << "the win sound is heard";
    engine::PrefsStore::SetString("sndState", "Off");
  }
  // A restart with sound turned off: silent before any settings menu has been opened.
  Player restarted(clips, 4, false);
  EXPECT_EQ(audio::AudioSystem::Get().MasterVolume(), 0.f);
}

}  // namespace
