#pragma once
// AudioClip: a named sound held in memory as float samples (−1…1), interleaved when it has
// two channels. Clips are shared (ClipRef); a playing voice keeps its clip alive.
//
// A few synthesized clips (tones, sweeps, noise, silence) serve tests and placeholders;
// LoadWav reads a WAV file through SDL and converts it to float samples.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class AudioClip {
 public:
  // `channels` is 1 or 2; a sample count that is not a whole number of frames is cut to one.
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  std::size_t FrameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  // Seconds at normal pitch.
  double Length() const { return static_cast<double>(FrameCount()) / sampleRate_; }
  const std::vector<float>& Samples() const { return samples_; }
  float Sample(std::size_t frame, int channel) const {
    return samples_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel % channels_)];
  }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

using ClipRef = std::shared_ptr<const AudioClip>;

namespace synth {
constexpr int kSampleRate = 44100;
// A sine tone with short fades at both ends (no clicks).
ClipRef Tone(std::string name, float frequencyHz, float seconds, float amplitude = 0.5f, int sampleRate = kSampleRate);
// A sine whose frequency glides from f0 to f1.
ClipRef Sweep(std::string name, float f0, float f1, float seconds, float amplitude = 0.5f,
              int sampleRate = kSampleRate);
// White noise that decays to silence (a hit, a splash).
ClipRef NoiseBurst(std::string name, float seconds, float amplitude = 0.5f, std::uint32_t seed = 1,
                   int sampleRate = kSampleRate);
ClipRef Silence(std::string name, float seconds, int sampleRate = kSampleRate);
}  // namespace synth

// Reads a WAV file (any format SDL understands) into a float clip of that name; nullptr and
// an error in the log when the file cannot be read.
ClipRef LoadWav(const std::filesystem::path& path, std::string name);

}  // namespace engine::audio
