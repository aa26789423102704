/*
 * Builds sound clips in memory, either by computing samples or by decoding a WAV file. The
 * synthesizers turn a duration into a frame count, fill a mono buffer and hand it to a clip; the
 * loader has SDL convert the file to 32-bit floats first. The clip constructor then enforces a
 * positive rate, one or two channels and whole frames. Results are shared as pointers to const, so
 * their samples stay fixed after creation.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"

namespace engine::audio {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate > 0 ? sampleRate : synth::kSampleRate),
      channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {
  // Seven samples on two channels become six, that is three full frames. channels_ is already
  // normalised to 1 or 2 here, so the remainder never divides by zero.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

namespace synth {
namespace {

std::size_t FramesFor(float seconds, int rate) {
  // The negated test also turns a NaN duration into an empty clip.
  if (!(seconds > 0.f)) return 0;
  return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * rate));
}

// 5 ms fades in and out.
float Envelope(std::size_t i, std::size_t n, int rate) {
  // At 44100 Hz the fade is 220 frames. Capping it at half the clip keeps the two fades from
  // overlapping: 100 frames give two fades of 50. A cap of zero would divide by zero below, hence
  // the early return.
  const std::size_t fade = std::min<std::size_t>(static_cast<std::size_t>(rate / 200), n / 2);
  if (fade == 0) return 1.f;
  if (i < fade) return static_cast<float>(i) / static_cast<float>(fade);
  // Counting from n - 1 brings the very last frame to exactly 0, matching the first.
  if (i >= n - fade) return static_cast<float>(n - 1 - i) / static_cast<float>(fade);
  return 1.f;
}

}  // namespace

ClipRef Tone(std::string name, float frequencyHz, float seconds, float amplitude, int sampleRate) {
  return Sweep(std::move(name), frequencyHz, frequencyHz, seconds, amplitude, sampleRate);
}

ClipRef Sweep(std::string name, float f0, float f1, float seconds, float amplitude, int sampleRate) {
  const std::size_t n = FramesFor(seconds, sampleRate);
  std::vector<float> s(n);
  // The phase is accumulated step by step because the frequency changes: computing the sine from
  // frequency times elapsed time would bend the glide away from its intended pitch. Double
  // precision limits rounding drift over long clips.
  double phase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last frame land on f1: three frames from 200 to 400 Hz use 200,
    // 300 and 400. A single frame would divide by zero, so it uses f0.
    const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    const double f = f0 + (f1 - f0) * t;
    s[i] = amplitude * Envelope(i, n, sampleRate) * static_cast<float>(std::sin(phase));
    phase += math::kTwoPi * f / sampleRate;
  }
  return std::make_shared<AudioClip>(std::move(name), sampleRate, 1, std::move(s));
}

ClipRef NoiseBurst(std::string name, float seconds, float amplitude, std::uint32_t seed, int sampleRate) {
  const std::size_t n = FramesFor(seconds, sampleRate);
  std::vector<float> s(n);
  // The xorshift steps below map zero to zero for ever, so a zero seed is replaced. Equal seeds
  // give identical noise.
  std::uint32_t x = seed ? seed : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const float white = static_cast<float>(x) / 4294967295.f * 2.f - 1.f;
    // Squared when applied, so halfway through the burst the level is already down to a quarter.
    const float decay = 1.f - static_cast<float>(i) / static_cast<float>(n);
    s[i] = amplitude * white * decay * decay;
  }
  return std::make_shared<AudioClip>(std::move(name), sampleRate, 1, std::move(s));
}

ClipRef Silence(std::string name, float seconds, int sampleRate) {
  return std::make_shared<AudioClip>(std::move(name), sampleRate, 1,
                                     std::vector<float>(FramesFor(seconds, sampleRate)));
}

}  // namespace synth

ClipRef LoadWav(const std::filesystem::path& path, std::string name) {
  SDL_AudioSpec format;
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.string().c_str(), &format, &data, &length)) {
    Log::Error("Cannot read the sound file '{}': {}", path.string(), SDL_GetError());
    return nullptr;
  }
  // Files with more than two channels are mixed down to two, the most a clip holds. The sample
  // rate is left as it is in the file.
  const int channels = format.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, static_cast<Uint8>(channels),
                        format.freq) < 0) {
    Log::Error("Cannot convert the sound file '{}': {}", path.string(), SDL_GetError());
    SDL_FreeWAV(data);
    return nullptr;
  }
  // SDL converts in place, so the buffer needs room for the largest intermediate size, not just
  // the input; going from 8-bit to float samples alone takes four times the bytes.
  std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(buffer.data(), data, length);
  SDL_FreeWAV(data);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    Log::Error("Cannot convert the sound file '{}': {}", path.string(), SDL_GetError());
    return nullptr;
  }
  // len_cvt is filled in by the conversion, so it counts only when one ran; otherwise the data was
  // already in the right format and keeps its length.
  const std::size_t bytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : length;
  std::vector<float> samples(bytes / sizeof(float));
  std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(float));
  return std::make_shared<AudioClip>(std::move(name), format.freq, channels, std::move(samples));
}

}  // namespace engine::audio
