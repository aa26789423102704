#pragma once
// The game's own small synthesizer: every sound the game plays is rendered at start from a
// recipe in content/sounds.json, so no recorded audio ships with the game.
//
// A recipe is a list of layers mixed together. Each layer is one voice: a waveform (sine,
// square, saw, triangle or noise) whose pitch sweeps from one frequency to another
// (exponentially, so it sounds even), shaped by an attack-decay-sustain-release envelope,
// optionally with vibrato, a low-pass filter and a delay from the start of the sound.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Thornquill::Sound {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

struct SynthLayer {
  Waveform wave = Waveform::Sine;
  float start = 0.f;        // seconds from the start of the sound
  float duration = 0.2f;    // seconds
  float freqStart = 440.f;  // Hz
  float freqEnd = 440.f;    // Hz
  float attack = 0.005f;    // seconds to full level
  float decay = 0.05f;      // seconds from full level down to sustain
  float sustain = 0.7f;     // level held after the decay, 0..1
  float release = 0.05f;    // seconds fading to silence at the end of the layer
  float volume = 1.f;       // 0..1
  float duty = 0.5f;        // square waves: part of the period spent high
  float vibratoHz = 0.f;
  float vibratoDepth = 0.f;  // fraction of the frequency
  float lowpassHz = 0.f;     // 0: no filter
};

struct SoundRecipe {
  std::string name;
  float gain = 1.f;
  std::vector<SynthLayer> layers;
  float Duration() const;
};

class Synth {
 public:
  static constexpr int kSampleRate = 22050;

  // Mono samples in -1..1. The noise is seeded from the recipe's name, so a sound is the same
  // on every run. A mix that would clip is scaled down to a peak of 0.95.
  static std::vector<float> Render(const SoundRecipe& recipe);
  // Envelope level of a layer at `t` seconds after the layer's start (0 outside it).
  static float Envelope(const SynthLayer& layer, float t);
};

// Reads the recipes of a sounds file: {"sounds": {"name": {"gain": 1, "layers": [...]}}}.
// Throws Utils::ContentError naming the file and the field of any bad value.
std::vector<SoundRecipe> LoadSoundRecipes(const std::filesystem::path& file);

}  // namespace Thornquill::Sound
