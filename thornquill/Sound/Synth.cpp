/*
 * Renders sounds from recipes read from a JSON file. LoadSoundRecipes checks the values and fills
 * in defaults, and Render relies on those limits when it divides by the start frequency. Render
 * mixes the layers of a recipe into one buffer: each sample is a waveform value, smoothed by a
 * filter, shaped by Envelope and scaled by layer volume and recipe gain. The same recipe gives the
 * same samples each time, since the noise is seeded from its name.
 */
#include "thornquill/Sound/Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Sound {

namespace {

std::uint64_t NameSeed(const std::string& name) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// phase is the position in the cycle, from 0 up to but not including 1; duty is the share of a
// square cycle spent high.
float Wave(Waveform w, float phase, float duty, engine::Rng& rng) {
  switch (w) {
    case Waveform::Sine:
      return std::sin(engine::math::kTwoPi * phase);
    case Waveform::Square:
      return phase < duty ? 1.f : -1.f;
    case Waveform::Saw:
      return 2.f * phase - 1.f;
    case Waveform::Triangle:
      return phase < 0.5f ? 4.f * phase - 1.f : 3.f - 4.f * phase;
    case Waveform::Noise:
      return rng.Range(-1.f, 1.f);
  }
  return 0.f;
}

}  // namespace

float SoundRecipe::Duration() const {
  float d = 0.f;
  for (const auto& l : layers) d = std::max(d, l.start + l.duration);
  return d;
}

// Attack rises from 0 to 1, decay moves to sustain, and release scales whatever level those give,
// so a layer too short to finish its attack still fades out. With duration 1, attack 0.1, decay
// 0.2, sustain 0.5 and release 0.2, the level is 0.5 at t = 0.05, 0.75 at 0.2 and 0.25 at 0.9.
float Synth::Envelope(const SynthLayer& l, float t) {
  if (t < 0.f || t >= l.duration) return 0.f;
  float level;
  if (l.attack > 0.f && t < l.attack) {
    level = t / l.attack;
  } else if (l.decay > 0.f && t < l.attack + l.decay) {
    level = 1.f + (l.sustain - 1.f) * ((t - l.attack) / l.decay);
  } else {
    level = l.sustain;
  }
  const float releaseStart = l.duration - l.release;
  if (l.release > 0.f && t > releaseStart) level *= std::max(0.f, (l.duration - t) / l.release);
  return level;
}

std::vector<float> Synth::Render(const SoundRecipe& recipe) {
  const auto total = static_cast<std::size_t>(std::ceil(recipe.Duration() * kSampleRate));
  std::vector<float> out(total, 0.f);
  // One generator serves all layers, so the noise in a layer depends on how many noise samples the
  // earlier layers drew.
  engine::Rng rng(NameSeed(recipe.name));
  const float dt = 1.f / kSampleRate;
  for (const auto& l : recipe.layers) {
    const auto first = static_cast<std::size_t>(l.start * kSampleRate);
    const auto count = static_cast<std::size_t>(l.duration * kSampleRate);
    const float ratio = l.freqEnd / l.freqStart;
    float phase = 0.f, filtered = 0.f;
    // The share of the gap to the new sample that the filter closes at each step; 1 passes samples
    // through unfiltered.
    const float alpha = l.lowpassHz > 0.f ? 1.f - std::exp(-engine::math::kTwoPi * l.lowpassHz * dt) : 1.f;
    for (std::size_t i = 0; i < count && first + i < total; ++i) {
      const float t = static_cast<float>(i) * dt;
      const float progress = l.duration > 0.f ? t / l.duration : 0.f;
      // The glide is even in pitch, not in hertz: from 200 to 800 the midpoint is 400.
      float freq = l.freqStart * std::pow(ratio, progress);
      if (l.vibratoHz > 0.f) freq *= 1.f + l.vibratoDepth * std::sin(engine::math::kTwoPi * l.vibratoHz * t);
      float s = Wave(l.wave, phase, l.duty, rng);
      filtered += alpha * (s - filtered);
      out[first + i] += filtered * Envelope(l, t) * l.volume * recipe.gain;
      // Phase is summed step by step, so a changing frequency bends the wave without jumps, and it
      // is wrapped to stay in the range Wave expects.
      phase += freq * dt;
      phase -= std::floor(phase);
    }
  }
  float peak = 0.f;
  for (float s : out) peak = std::max(peak, std::abs(s));
  // A mix peaking at 1.9 is halved to 0.95; quieter ones are left alone, so gain still sets their
  // loudness.
  if (peak > 0.95f) {
    const float k = 0.95f / peak;
    for (float& s : out) s *= k;
  }
  return out;
}

std::vector<SoundRecipe> LoadSoundRecipes(const std::filesystem::path& file) {
  using Utils::ContentNode;
  const nlohmann::json doc = ContentNode::ParseFile(file);
  ContentNode root(doc, file.filename().string(), "");
  ContentNode sounds = root["sounds"];
  if (!sounds.Json().is_object()) sounds.Fail("expected an object of sound recipes by name");
  std::vector<SoundRecipe> out;
  for (auto it = sounds.Json().begin(); it != sounds.Json().end(); ++it) {
    ContentNode node = sounds[it.key()];
    SoundRecipe r;
    r.name = it.key();
    if (r.name.empty()) node.Fail("a sound needs a name");
    r.gain = node.Float("gain", 1.f);
    if (r.gain < 0.f || r.gain > 4.f) node["gain"].Fail("expected a number from 0 to 4");
    ContentNode layers = node["layers"];
    for (const ContentNode& ln : layers.Items()) {
      SynthLayer l;
      const std::string wave = ln["wave"].String();
      if (wave == "sine")
        l.wave = Waveform::Sine;
      else if (wave == "square")
        l.wave = Waveform::Square;
      else if (wave == "saw")
        l.wave = Waveform::Saw;
      else if (wave == "triangle")
        l.wave = Waveform::Triangle;
      else if (wave == "noise")
        l.wave = Waveform::Noise;
      else
        ln["wave"].Fail("expected sine, square, saw, triangle or noise");
      auto num = [&](const char* key, float fallback, float lo, float hi) {
        if (!ln.Has(key)) return fallback;
        return ln[key].Float(lo, hi);
      };
      l.start = num("start", 0.f, 0.f, 10.f);
      l.duration = ln["duration"].Float(0.001f, 10.f);
      l.freqStart = num("freq", 440.f, 1.f, 20000.f);
      // Needs freqStart to be read already: without an end frequency of its own the layer does not
      // glide.
      l.freqEnd = num("freqEnd", l.freqStart, 1.f, 20000.f);
      l.attack = num("attack", 0.005f, 0.f, 10.f);
      l.decay = num("decay", 0.05f, 0.f, 10.f);
      l.sustain = num("sustain", 0.7f, 0.f, 1.f);
      l.release = num("release", 0.05f, 0.f, 10.f);
      l.volume = num("volume", 1.f, 0.f, 1.f);
      l.duty = num("duty", 0.5f, 0.01f, 0.99f);
      l.vibratoHz = num("vibratoHz", 0.f, 0.f, 100.f);
      l.vibratoDepth = num("vibratoDepth", 0.f, 0.f, 1.f);
      l.lowpassHz = num("lowpass", 0.f, 0.f, 20000.f);
      r.layers.push_back(l);
    }
    if (r.layers.empty()) layers.Fail("a sound needs at least one layer");
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace Thornquill::Sound
