/*
 * Plays sounds through AudioSource components and checks what AudioSystem records, mixes and
 * writes out. The fixture gives each test a runtime and two registered clips. While no device is
 * open, stepping the runtime's frames mixes the sound and moves the voices on, so those tests
 * count frames and then read the play records, the active voices or the last mix. With an SDL
 * device open, its own thread moves the voices instead: such a test waits on the clock, closes the
 * device and measures the samples in the output file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"

using namespace engine::audio;

namespace {

class AudioTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the runtime exists before the audio
  // system is fetched and before the constructor adds clips to it.
  engine::Runtime rt;
  AudioSystem& audio = AudioSystem::Get();
  // The tests below lean on these numbers: 0.1 s is 6 frames at 60 per second or 4800 sample
  // frames at 48 kHz, and the peak is 0.5.
  ClipRef coin = synth::Tone("coin", 880.f, 0.1f, 0.5f);
  ClipRef music = synth::Sweep("music", 220.f, 440.f, 1.f, 0.25f);

  AudioTest() {
    audio.AddClip(coin);
    audio.AddClip(music);
  }
  AudioSource& Source(const char* name) { return rt.CreateObject(name).AddComponent<AudioSource>(); }
};

TEST_F(AudioTest, TheNullBackendRecordsEveryPlayWithItsVolumeAndPitch) {
  auto& s = Source("voice 1");
  s.SetPitch(1.2f);
  // Played before the volume changes, so its record must show 0.8 and not the 0.5 set for the clip
  // afterwards.
  ASSERT_TRUE(s.PlayOneShot("coin", 0.8f));
  s.SetVolume(0.5f);
  s.SetClip(music);
  s.SetLoop(true);
  s.Play();
  // An unknown name returns false and leaves no record, which is why the count below is 2 and not
  // 3.
  EXPECT_FALSE(s.PlayOneShot("no such sound"));
  ASSERT_EQ(audio.Plays().size(), 2u);
  const PlayRecord& a = audio.Plays()[0];
  EXPECT_EQ(a.clip, "coin");
  EXPECT_FLOAT_EQ(a.volume, 0.8f);
  EXPECT_FLOAT_EQ(a.pitch, 1.2f);
  EXPECT_TRUE(a.oneShot);
  EXPECT_EQ(a.source, "voice 1");
  const PlayRecord& b = audio.Plays()[1];
  EXPECT_EQ(b.clip, "music");
  EXPECT_FLOAT_EQ(b.volume, 0.5f);
  EXPECT_TRUE(b.loop);
  EXPECT_FALSE(b.oneShot);
  EXPECT_EQ(audio.CountPlays("coin"), 1);
}

TEST_F(AudioTest, ASourceStopsPlayingWhenItsClipHasPlayedOut) {
  struct Case {
    float pitch;
    int framesStillPlaying;  // whole 1/60 s frames within the clip's time at that pitch
  };
  // The 0.1 s clip lasts 6 frames at pitch 1, 3 at pitch 2 and 12 at pitch 0.5; each count here is
  // one frame less.
  const Case cases[] = {{1.f, 5}, {2.f, 2}, {0.5f, 11}};
  for (const Case& c : cases) {
    auto& s = Source("s");
    s.SetClip(coin);  // 0.1 s
    s.SetPitch(c.pitch);
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    rt.StepFrames(c.framesStillPlaying);
    EXPECT_TRUE(s.IsPlaying()) << "pitch " << c.pitch;
    // Brings the totals to 7, 4 and 13 frames, one past the clip's end each time, so rounding at
    // the exact end cannot decide the result.
    rt.StepFrames(2);
    EXPECT_FALSE(s.IsPlaying()) << "pitch " << c.pitch;
  }
}

TEST_F(AudioTest, SoundGoesOnWhileTheGameIsPausedAndLoopsUntilStopped) {
  auto& s = Source("ambience");
  s.SetClip(coin);
  s.SetLoop(true);
  s.Play();
  engine::Time::SetTimeScale(0.f);
  // Half a second is five times the clip's length, so only looping can keep the source playing
  // this long.
  rt.StepFrames(30);
  EXPECT_TRUE(s.IsPlaying());
  // Clearing the loop lets the current pass run out rather than cutting it. At most 6 frames are
  // left of it, so 7 are enough.
  s.SetLoop(false);
  rt.StepFrames(7);
  EXPECT_FALSE(s.IsPlaying()) << "real time runs while paused";
  engine::Time::SetTimeScale(1.f);
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndCountAsPlaying) {
  auto& s = Source("s");
  s.SetClip(music);
  s.Play();
  s.PlayOneShot(coin);
  s.PlayOneShot(coin);
  EXPECT_EQ(audio.GetMixer().ActiveVoices(), 3);
  s.Play();  // restarts the clip; the one-shots go on
  // Still three: a restart that added a voice would give 4, and one that cut the one-shots would
  // give 1.
  EXPECT_EQ(audio.GetMixer().ActiveVoices(), 3);
  // Stop ends the one-shots along with the clip, so no voice is left.
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(audio.GetMixer().ActiveVoices(), 0);

  // Only one-shots: playing until the last has ended.
  s.PlayOneShot(coin);
  EXPECT_TRUE(s.IsPlaying());
  rt.StepFrames(7);
  EXPECT_FALSE(s.IsPlaying());

  // A disabled source falls silent.
  s.PlayOneShot(coin);
  s.SetEnabled(false);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(audio.GetMixer().ActiveVoices(), 0);
}

TEST_F(AudioTest, TheMixAddsVoicesScaledByVolumeAndMasterVolume) {
  auto& s = Source("s");
  s.SetClip(synth::Tone("long", 440.f, 2.f, 0.5f));
  s.SetVolume(0.5f);
  s.Play();
  // A frame holds about seven periods of the 440 Hz tone, so its peak comes close to the true
  // amplitude: 0.5 in the clip times 0.5 volume is 0.25.
  rt.StepFrames(3);
  EXPECT_NEAR(audio.LastMixPeak(), 0.25f, 0.01f);
  EXPECT_EQ(audio.LastMix().size(), 800u * 2u) << "a 60th of a second at 48 kHz, two channels";
  audio.SetMasterVolume(0.5f);
  // LastMixPeak describes a mix already made, so a new master volume shows only after another
  // frame.
  rt.StepFrames(1);
  EXPECT_NEAR(audio.LastMixPeak(), 0.125f, 0.01f);
  audio.SetMasterVolume(0.f);
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(audio.LastMixPeak(), 0.f);
  // Out of range values are clamped, here from 7 to 1. This also undoes the mute above, which the
  // clipping check needs.
  audio.SetMasterVolume(7.f);
  EXPECT_FLOAT_EQ(audio.MasterVolume(), 1.f);
  // Loud voices together are clipped, never past full scale.
  for (int i = 0; i < 8; ++i) s.PlayOneShot(synth::Tone("loud", 440.f, 1.f, 1.f));
  // The eight equal tones start together and so add up in phase. Even at half volume their sum
  // would be about 4, yet the peak must read exactly 1.
  s.SetVolume(1.f);
  rt.StepFrames(1);
  EXPECT_FLOAT_EQ(audio.LastMixPeak(), 1.f);
}

TEST_F(AudioTest, AClipAtAnotherRateLastsAsLongOnTheMixer) {
  // A quarter second at 24 kHz on the 48 kHz mixer.
  auto clip = std::make_shared<AudioClip>("low rate", 24000, 1, std::vector<float>(6000, 0.5f));
  EXPECT_DOUBLE_EQ(clip->Length(), 0.25);
  auto& s = Source("s");
  s.PlayOneShot(clip);
  // The clip lasts 15 frames, so 14 fall inside it and 16 beyond. Reading its samples one for one
  // at 48 kHz would end it after 7.5 frames.
  rt.StepFrames(14);
  EXPECT_TRUE(s.IsPlaying());
  rt.StepFrames(2);
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioTest, ClipNamesAreUniqueAndVoicesAreLimited) {
  engine::LogCapture log;
  EXPECT_FALSE(audio.AddClip(synth::Tone("coin", 440.f, 0.1f)));
  EXPECT_TRUE(log.Contains("Two audio clips are named 'coin'"));
  // The refused clip must not replace the first one of that name.
  EXPECT_EQ(audio.FindClip("coin"), coin);
  EXPECT_FALSE(audio.AddClip(synth::Silence("", 1.f)));
  EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"coin", "music"}));

  auto& s = Source("s");
  // No frame is stepped in this test, so none of these voices can end before the coin asks for
  // one.
  for (int i = 0; i < Mixer::kMaxVoices; ++i) s.PlayOneShot(music);
  s.PlayOneShot(coin);
  EXPECT_EQ(audio.GetMixer().ActiveVoices(), Mixer::kMaxVoices);
  EXPECT_TRUE(log.Contains("Every voice is busy"));
  EXPECT_EQ(audio.CountPlays("coin"), 0) << "what was not played is not recorded";
}

// --- files and the real device ----------------------------------------------------------

void WriteWav16(const std::filesystem::path& p, int rate, int channels, const std::vector<std::int16_t>& samples) {
  // Binary mode keeps the bytes unchanged. The lambdas write numbers in the machine's own byte
  // order, which must be little-endian for a valid WAV file.
  std::ofstream out(p, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out the 8 bytes of the tag and the size itself: a 44 byte header less 8
  // is 36. Six samples make 12 data bytes, so 48 is written.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 22050 Hz in stereo gives 88200 and 4.
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

TEST_F(AudioTest, WavFilesLoadAsFloatClipsAndBadFilesAreReported) {
  testing_support::TempDir dir;
  // Six interleaved samples in two channels make three frames. Frame 1 is 16384 and -16384, about
  // half of full scale either way, and frame 2 ends on the lowest 16 bit value, -1.
  WriteWav16(dir / "step.wav", 22050, 2, {0, 0, 16384, -16384, 32767, -32768});
  ClipRef clip = LoadWav(dir / "step.wav", "step");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), "step");
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->SampleRate(), 22050);
  ASSERT_EQ(clip->FrameCount(), 3u);
  EXPECT_NEAR(clip->Sample(1, 0), 0.5f, 1e-3f);
  EXPECT_NEAR(clip->Sample(1, 1), -0.5f, 1e-3f);
  EXPECT_NEAR(clip->Sample(2, 1), -1.f, 1e-3f);

  // The text starts with the right tag, so the loader has to look further than the first four
  // bytes to refuse it.
  testing_support::WriteText(dir / "broken.wav", "RIFF not really");
  engine::LogCapture log;
  EXPECT_FALSE(LoadWav(dir / "broken.wav", "broken"));
  EXPECT_TRUE(log.Contains("broken.wav"));
}

TEST_F(AudioTest, TheSdlDeviceMixesFromItsOwnThread) {
  // SDL's disk driver is a real output device that writes what it plays to a file.
  testing_support::TempDir dir;
  const std::string out = (dir / "out.raw").string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  if (!audio.OpenDevice(48000, 512)) GTEST_SKIP() << "no SDL audio here";
  ASSERT_TRUE(audio.DeviceOpen());
  auto& s = Source("s");
  s.PlayOneShot(coin);
  // No frames are stepped here; the device's thread plays the clip. The deadline turns a stuck
  // device into a failed check instead of an endless wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.IsPlaying() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(s.IsPlaying()) << "the device's thread played the clip out";
  // The device is closed before the file is read, so nothing is still writing to it.
  audio.CloseDevice();
  EXPECT_FALSE(audio.DeviceOpen());
  ::unsetenv("SDL_AUDIODRIVER");

  std::ifstream in(out, std::ios::binary);
  std::vector<float> samples;
  float f;
  while (in.read(reinterpret_cast<char*>(&f), sizeof f)) samples.push_back(f);
  float peak = 0.f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GE(samples.size(), 4800u * 2u) << "at least the clip's tenth of a second";
  EXPECT_NEAR(peak, 0.5f, 0.02f);
}

}  // namespace

namespace {

TEST_F(AudioTest, TheMasterAndEffectsVolumesScaleWhatTheDeviceWrites) {
  struct Case {
    float master, effects, music;
    AudioGroup group;
    float peak;
  };
  // The expected peak is the coin's 0.5 times the master volume times the volume of the source's
  // own group: 0.5 * 0.5 * 0.5 = 0.125. Effects at 0 must leave music at 0.5.
  const Case cases[] = {
      {1.f, 1.f, 1.f, AudioGroup::Effects, 0.5f}, {0.f, 1.f, 1.f, AudioGroup::Effects, 0.f},
      {1.f, 0.f, 1.f, AudioGroup::Effects, 0.f},  {0.5f, 0.5f, 1.f, AudioGroup::Effects, 0.125f},
      {1.f, 0.f, 1.f, AudioGroup::Music, 0.5f},   {1.f, 1.f, 0.f, AudioGroup::Music, 0.f},
  };
  testing_support::TempDir dir;
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n));
    const std::string out = (dir / ("out" + std::to_string(n++) + ".raw")).string();
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    // Volumes are set before the device opens. The peak is taken over the whole file, so even one
    // buffer mixed at the previous case's volume could spoil it.
    audio.SetMasterVolume(c.master);
    audio.SetEffectsVolume(c.effects);
    audio.SetGroupVolume(AudioGroup::Music, c.music);
    if (!audio.OpenDevice(48000, 512)) GTEST_SKIP() << "no SDL audio here";
    auto& s = Source("s");
    s.SetGroup(c.group);
    s.PlayOneShot(coin);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.IsPlaying() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A muted voice must still run to its end, so this holds for the cases with a peak of 0 too.
    EXPECT_FALSE(s.IsPlaying());
    audio.CloseDevice();
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(audio.Plays().empty());
    EXPECT_EQ(audio.Plays().back().group, c.group);

    std::ifstream in(out, std::ios::binary);
    std::size_t count = 0;
    float f, peak = 0.f;
    while (in.read(reinterpret_cast<char*>(&f), sizeof f)) {
      peak = std::max(peak, std::fabs(f));
      ++count;
    }
    EXPECT_GE(count, 4800u * 2u);
    EXPECT_NEAR(peak, c.peak, 0.02f);
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

TEST_F(AudioTest, SdlsDummyDriverIsNoDeviceAndTheNullBackendPlaysOn) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Capturing starts before the open, so the count below covers whatever OpenDevice logs.
  engine::LogCapture log;
  EXPECT_FALSE(audio.OpenDevice());
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(log.Lines().size(), 1u) << "one line says there is no sound";
  auto& s = Source("s");
  s.PlayOneShot(coin);
  EXPECT_EQ(audio.CountPlays("coin"), 1);
  rt.StepFrames(1);
  EXPECT_GT(audio.LastMixPeak(), 0.1f) << "the null backend mixes on";
  // With the frame above this makes 13, well past the 6 that the coin lasts.
  rt.StepFrames(12);
  EXPECT_FALSE(s.IsPlaying()) << "and the sound ends on time";
}

}  // namespace
