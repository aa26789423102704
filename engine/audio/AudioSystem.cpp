/*
 * Owns the named clips and the mixer, and gets the mixed sound out. Sources look up a clip and
 * start a voice here, and each successful start is also logged in a bounded list of play records.
 * With an output device open, SDL's audio thread pulls samples from the mixer through a callback;
 * without one, the frame update mixes into a buffer at the pace of real time. The device must be
 * closed before the mixer goes away, because the callback holds a pointer to it.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::audio {
namespace {

void DeviceCallback(void* user, Uint8* stream, int len) {
  auto* mixer = static_cast<Mixer*>(user);
  // SDL gives the length in bytes, while the mixer counts frames: in stereo a frame takes 8 bytes,
  // so 4096 bytes are 512 frames.
  const int frames = len / static_cast<int>(sizeof(float) * static_cast<std::size_t>(mixer->Channels()));
  mixer->Mix(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

AudioSystem::AudioSystem() = default;

// Runs before the members are destroyed, so the callback has ended while mixer_ is still alive.
AudioSystem::~AudioSystem() { CloseDevice(); }

AudioSystem& AudioSystem::Get() { return Runtime::Current().Service<AudioSystem>(); }

bool AudioSystem::AddClip(ClipRef clip) {
  if (!clip) return false;
  if (clip->Name().empty()) {
    Log::Error("An audio clip without a name cannot be added");
    return false;
  }
  // An existing name is never overwritten. Adding the very same clip again counts as success; a
  // different clip under that name is refused.
  auto [it, added] = clips_.emplace(clip->Name(), clip);
  if (!added && it->second != clip) {
    Log::Error("Two audio clips are named '{}'; the second is ignored", clip->Name());
    return false;
  }
  return true;
}

void AudioSystem::RemoveClip(std::string_view name) { clips_.erase(std::string(name)); }

ClipRef AudioSystem::FindClip(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioSystem::ClipNames() const {
  std::vector<std::string> out;
  for (auto& [name, c] : clips_) out.push_back(name);
  // Sorted so the result does not depend on the order of the container.
  std::sort(out.begin(), out.end());
  return out;
}

void AudioSystem::SetMasterVolume(float v) { mixer_.SetMasterVolume(v); }

// Returns the mixer's voice id, or 0 when nothing was started. Only sounds that got a voice are
// recorded.
std::uint64_t AudioSystem::StartVoice(const ClipRef& clip, float volume, float pitch, bool loop, bool oneShot,
                                      std::string_view sourceName, AudioGroup group) {
  if (!clip) return 0;
  if (group >= AudioGroup::Count) group = AudioGroup::Effects;
  const std::uint64_t id = mixer_.Start(clip, volume, pitch, loop, group);
  if (id == 0) {
    // A clip without frames also yields no voice, but that is no shortage, so it passes without a
    // warning.
    if (clip->FrameCount() > 0) Log::Warning("Every voice is busy; the sound '{}' is not played", clip->Name());
    return 0;
  }
  // The oldest record makes room for the new one, so CountPlays sees only the latest kMaxRecords
  // plays.
  if (plays_.size() >= kMaxRecords) plays_.pop_front();
  // Records the limited values rather than the raw arguments: a volume of 1.5 is stored as 1.
  // Master and group volume are those at the start and do not follow later changes.
  plays_.push_back({clip->Name(), std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f,
                    std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 4.f) : 1.f, mixer_.MasterVolume(), group,
                    mixer_.GroupVolume(group), loop, oneShot, std::string(sourceName), Time::FrameCount()});
  return id;
}

int AudioSystem::CountPlays(std::string_view clip) const {
  return static_cast<int>(
      std::count_if(plays_.begin(), plays_.end(), [&](const PlayRecord& r) { return r.clip == clip; }));
}

// An empty buffer gives 0. OnFrame refreshes the buffer only while no device is open.
float AudioSystem::LastMixPeak() const {
  float peak = 0.f;
  for (float s : lastMix_) peak = std::max(peak, std::fabs(s));
  return peak;
}

// Returns true at once if a device is already open, ignoring the arguments. On failure the system
// keeps working through the silent mixing in OnFrame.
bool AudioSystem::OpenDevice(int sampleRate, int bufferFrames) {
  if (device_) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Warning("No audio: SDL audio could not start ({})", SDL_GetError());
      return false;
    }
    // Marks that this object started SDL's audio subsystem, so that it shuts down only what it
    // started itself.
    initedAudio_ = true;
  }
  // The dummy driver takes sound and plays it nowhere: that is no device.
  if (const char* driver = SDL_GetCurrentAudioDriver(); driver && std::string_view(driver) == "dummy") {
    Log::Info("No audio device (SDL's dummy audio driver); sounds are mixed silently");
    if (initedAudio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      initedAudio_ = false;
    }
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = sampleRate > 0 ? sampleRate : 48000;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(mixer_.Channels());
  // The clamp also keeps the value within the 16 bits of SDL's field.
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 64, 8192));
  want.callback = &DeviceCallback;
  want.userdata = &mixer_;
  SDL_AudioSpec have{};
  // Only the rate may differ: SDL converts anything else for us.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) {
    Log::Warning("No audio: the output device could not be opened ({})", SDL_GetError());
    if (initedAudio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      initedAudio_ = false;
    }
    return false;
  }
  // SDL opens devices paused, so the mixer learns the real rate before the first callback. If
  // 48000 Hz was asked for and 44100 granted, mixing at the old rate would shift pitch and speed.
  mixer_.SetSampleRate(have.freq);
  device_ = dev;
  Log::Info("Audio device open: {} Hz, {} channels ({})", have.freq, static_cast<int>(have.channels),
            SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "unknown driver");
  SDL_PauseAudioDevice(dev, 0);
  return true;
}

// Closing the device first ends the callbacks before the subsystem stops. Both fields are reset,
// so the second call, from the destructor after OnShutdown, does nothing.
void AudioSystem::CloseDevice() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (initedAudio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initedAudio_ = false;
  }
}

void AudioSystem::OnFrame() {
  if (device_) return;  // the device's thread mixes
  // Null backend: mix the real time this frame covered, so sounds end on time.
  pendingFrames_ += static_cast<double>(Time::UnscaledDeltaTime()) * mixer_.SampleRate();
  // Only whole frames can be mixed, and the fraction is carried over: 801.6 pending frames mix 801
  // and leave 0.6, so rounding does not slow the sounds over time.
  const int frames = static_cast<int>(pendingFrames_);
  pendingFrames_ -= frames;
  lastMix_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(mixer_.Channels()));
  if (frames > 0) mixer_.Mix(lastMix_.data(), frames);
}

void AudioSystem::OnShutdown() {
  CloseDevice();
  mixer_.StopAll();
}

}  // namespace engine::audio
