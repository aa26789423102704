/*
 * Checks the synthesizer by measuring the samples it renders, and the recipe loader by the recipes
 * it returns or the errors it throws. Pitch is measured by counting zero crossings and loudness by
 * the largest absolute sample, so no stored reference audio is needed. The recipes are built in
 * code by Tone, read from the game's own sounds.json, or written as broken JSON into a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/TempDir.h"
#include "thornquill/Sound/Synth.h"
#include "thornquill/Utils/ContentReader.h"

using namespace Thornquill::Sound;

namespace {

// Upward zero crossings per second in [from, to) seconds.
float CrossingRate(const std::vector<float>& s, float from, float to) {
  const auto a = static_cast<std::size_t>(from * Synth::kSampleRate);
  const auto b = std::min(s.size(), static_cast<std::size_t>(to * Synth::kSampleRate));
  int n = 0;
  // Starting at a + 1 keeps the previous sample inside the window. A sample of exactly zero after
  // a negative one counts as a crossing, and the step after it does not count again.
  for (std::size_t i = a + 1; i < b; ++i) n += (s[i - 1] < 0.f && s[i] >= 0.f);
  return static_cast<float>(n) / (to - from);
}

// One layer with a flat envelope: no attack, decay or release and full sustain, so the level stays
// constant and only the wave and its pitch shape the result.
SoundRecipe Tone(Waveform w, float f0, float f1, float duration) {
  SoundRecipe r;
  r.name = "tone";
  SynthLayer l;
  l.wave = w;
  l.freqStart = f0;
  l.freqEnd = f1;
  l.duration = duration;
  l.attack = l.decay = l.release = 0.f;
  l.sustain = 1.f;
  r.layers.push_back(l);
  return r;
}

TEST(Synth, RendersEachWaveAtItsPitchAndSweepsExponentially) {
  for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Saw, Waveform::Triangle}) {
    SCOPED_TRACE(static_cast<int>(w));
    auto s = Synth::Render(Tone(w, 440.f, 440.f, 0.5f));
    EXPECT_EQ(s.size(), static_cast<std::size_t>(0.5f * Synth::kSampleRate));
    // Over 0.5 s one crossing more or less shifts the rate by 2 Hz, so the tolerance of 6 allows
    // three.
    EXPECT_NEAR(CrossingRate(s, 0.f, 0.5f), 440.f, 6.f);
  }
  // 200 -> 800 Hz: halfway through the sweep is at 400 Hz (the geometric middle), not 500.
  auto sweep = Synth::Render(Tone(Waveform::Sine, 200.f, 800.f, 1.f));
  // The window is 0.1 s long, where a single crossing is worth 10 Hz, hence the wider tolerance.
  EXPECT_NEAR(CrossingRate(sweep, 0.45f, 0.55f), 400.f, 25.f);
  EXPECT_LT(CrossingRate(sweep, 0.f, 0.1f), CrossingRate(sweep, 0.9f, 1.f));
}

TEST(Synth, EnvelopeRisesDecaysHoldsAndReleasesToSilence) {
  SynthLayer l;
  l.duration = 1.f;
  l.attack = 0.1f;
  l.decay = 0.2f;
  l.sustain = 0.5f;
  l.release = 0.2f;
  EXPECT_FLOAT_EQ(Synth::Envelope(l, 0.05f), 0.5f);
  EXPECT_FLOAT_EQ(Synth::Envelope(l, 0.1f), 1.f);
  EXPECT_FLOAT_EQ(Synth::Envelope(l, 0.2f), 0.75f);
  EXPECT_FLOAT_EQ(Synth::Envelope(l, 0.5f), 0.5f);
  EXPECT_NEAR(Synth::Envelope(l, 0.9f), 0.25f, 1e-5f);
  EXPECT_EQ(Synth::Envelope(l, 1.f), 0.f);
  EXPECT_EQ(Synth::Envelope(l, -0.1f), 0.f);
}

TEST(Synth, LoudMixesAreScaledBelowClippingAndNoiseIsTheSameEveryRun) {
  SoundRecipe r = Tone(Waveform::Square, 100.f, 100.f, 0.2f);
  // Identical layers add up in phase, and the gain of 2 doubles the sum, which pushes the raw mix
  // past full scale. Render brings the peak down to 0.95.
  r.layers.push_back(r.layers[0]);
  r.layers.push_back(r.layers[0]);
  r.gain = 2.f;
  auto s = Synth::Render(r);
  float peak = 0.f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, 0.95f, 1e-4f);

  SoundRecipe n = Tone(Waveform::Noise, 1.f, 1.f, 0.1f);
  n.name = "boom1";
  EXPECT_EQ(Synth::Render(n), Synth::Render(n));
  // The two recipes differ in name alone, so the name has to influence the noise: each sound gets
  // its own, repeatable from run to run.
  SoundRecipe other = n;
  other.name = "boom2";
  EXPECT_NE(Synth::Render(n), Synth::Render(other));
}

TEST(SoundRecipes, TheShippedFileHasEverySoundTheGamePlaysAndNoneIsSilent) {
  auto recipes = LoadSoundRecipes(std::string(THORNQUILL_CONTENT_DIR) + "/sounds.json");
  std::set<std::string> names;
  for (const auto& r : recipes) {
    names.insert(r.name);
    auto s = Synth::Render(r);
    float peak = 0.f;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f) << r.name;
    EXPECT_LE(peak, 1.f) << r.name;
    EXPECT_LT(r.Duration(), 2.f) << r.name;
  }
  // Names are checked one by one, so each missing sound is reported. Additional sounds in the file
  // are accepted.
  for (const char* n : {"countdown", "chpok", "error", "impact", "treeHit", "boom1",  "boom2",     "boom3",
                        "win",       "coin",  "eat",   "getHit", "get_hit", "jump",   "bark",      "bark1",
                        "bark2",     "bark3", "hit1",  "hit2",   "hit3",    "carHit", "Attack_snd"})
    EXPECT_TRUE(names.count(n)) << n;
}

TEST(SoundRecipes, ABadRecipeNamesTheFileAndTheField) {
  testing_support::TempDir dir;
  struct Case {
    const char* json;
    const char* mentions;
  };
  // Every message must contain the file name as well as the text given here. The unparsable last
  // case has no field to name, so it repeats the file name.
  for (Case c :
       {Case{R"({"sounds": {"a": {"layers": [{"wave": "flute", "duration": 0.1}]}}})", "sounds.a.layers[0].wave"},
        Case{R"({"sounds": {"a": {"layers": [{"wave": "sine"}]}}})", "duration"},
        Case{R"({"sounds": {"a": {"layers": [{"wave": "sine", "duration": 0.1, "freq": -5}]}}})", "freq"},
        Case{R"({"sounds": {"a": {"layers": []}}})", "at least one layer"}, Case{R"({"noise": 1})", "sounds"},
        Case{"{not json", "bad.json"}}) {
    SCOPED_TRACE(c.json);
    testing_support::WriteText(dir / "bad.json", c.json);
    try {
      LoadSoundRecipes(dir / "bad.json");
      // Reached only when the loader did not throw. An exception of another type is not caught
      // here and fails the test too.
      ADD_FAILURE() << "accepted";
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace
