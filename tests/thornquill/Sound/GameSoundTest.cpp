// The game's sounds reach the sound device: the real game scene in a real offscreen window
// whose sound goes to SDL's disk driver (a real output device that writes what it plays).
// Its own program: SDL's audio driver is chosen from the environment set up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/GameWindow.h"
#include "engine/pool/Pool.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Menu/Settings/SoundSettings.h"
#include "thornquill/Sound/SoundVolumes.h"

namespace {

std::vector<float> ReadSamples(const std::filesystem::path& file, std::uintmax_t fromByte) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(fromByte));
  std::vector<float> samples;
  float f;
  while (in.read(reinterpret_cast<char*>(&f), sizeof f)) samples.push_back(f);
  return samples;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0.f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

class GameSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", soundFile.string().c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  void TearDown() override {
    window.reset();
    rt.reset();
    ::unsetenv("SDL_AUDIODRIVER");
    engine::PrefsStore::Reload();
  }
  void Start() {
    engine::GameWindowOptions o;
    o.offscreen = true;
    o.vsync = false;
    std::string why;
    window = engine::GameWindow::Open(*rt, o, &why);
    ASSERT_TRUE(window) << "no offscreen OpenGL context: " << why;
    ASSERT_TRUE(engine::audio::AudioSystem::Get().DeviceOpen());
    Thornquill::Game::RegisterScenes(*rt, {THORNQUILL_CONTENT_DIR, 1});
    rt->Scenes().Load("boot");
    rt->Scenes().Load("game");
    Frames(5);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      rt->StepFrames(1);
    }
  }
  engine::SceneObject* Find(const char* path) { return rt->Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  // Nothing else of the town makes a sound: its spawners and walkers stop.
  void QuietTown() {
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
  }
  // A rat just in front of the player's animal, bitten as a player bites.
  void BiteARat() {
    const auto& n = Animal().Node();
    glm::vec3 fwd = n.Forward();
    fwd.y = 0.f;
    ASSERT_NE(engine::Pool::Get().Acquire("Rat", n.Position() + glm::normalize(fwd) * 0.8f, n.Rotation()), nullptr);
    Frames(2);
    auto& in = engine::input::Input::Get();
    in.SetVirtualButton("Fire1", true);
    Frames(3);
    in.SetVirtualButton("Fire1", false);
    Frames(40);
  }
  // What the device has written from `fromByte` on, once its thread has played every sound out.
  std::vector<float> Written(std::uintmax_t fromByte) {
    auto& audio = engine::audio::AudioSystem::Get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (audio.GetMixer().ActiveVoices() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(audio.GetMixer().ActiveVoices(), 0) << "the device's thread played the sounds out";
    audio.CloseDevice();
    return ReadSamples(soundFile, fromByte);
  }
  std::uintmax_t WrittenSoFar() const {
    std::error_code ec;
    const auto n = std::filesystem::file_size(soundFile, ec);
    return ec ? 0 : n;
  }

  testing_support::TempDir dir;
  std::filesystem::path soundFile = dir / "sound.raw";
  std::unique_ptr<engine::Runtime> rt = std::make_unique<engine::Runtime>();
  std::unique_ptr<engine::GameWindow> window;
};

// The player's sound settings as the game starts with them, and the bite of a rat in the
// town: heard through the device unless the settings silence it.
TEST_F(GameSound, ABiteInTheTownIsHeardThroughTheDeviceAsTheSoundSettingsSay) {
  struct Case {
    const char* sndState;
    float master, effects;
    bool heard;
  };
  for (Case c : {Case{"On", 1.f, 1.f, true}, Case{"Off", 1.f, 1.f, false}, Case{"On", 0.f, 1.f, false},
                 Case{"On", 1.f, 0.f, false}, Case{"On", 0.5f, 0.5f, true}}) {
    SCOPED_TRACE(testing::Message() << "sndState " << c.sndState << ", master " << c.master << ", effects "
                                    << c.effects);
    TearDown();
    rt = std::make_unique<engine::Runtime>();
    soundFile =
        dir / (std::string("sound-") + c.sndState + std::to_string(c.master) + std::to_string(c.effects) + ".raw");
    SetUp();
    engine::PrefsStore::Reload();
    engine::PrefsStore::SetString(Thornquill::Menu::Settings::SoundSettings::kSoundKey, c.sndState);
    engine::PrefsStore::SetFloat(Thornquill::Sound::SoundVolumes::kMasterKey, c.master);
    engine::PrefsStore::SetFloat(Thornquill::Sound::SoundVolumes::kEffectsKey, c.effects);
    Start();
    QuietTown();
    Frames(5);
    auto& audio = engine::audio::AudioSystem::Get();
    audio.ClearPlays();
    const std::uintmax_t before = WrittenSoFar();
    BiteARat();
    EXPECT_FALSE(audio.Plays().empty()) << "the bite played its sounds";
    const auto samples = Written(before);
    ASSERT_FALSE(samples.empty());
    if (c.heard)
      EXPECT_GT(Peak(samples), 0.05f * c.master * c.effects);
    else
      EXPECT_EQ(Peak(samples), 0.f);
    engine::PrefsStore::DeleteAll();
  }
}

}  // namespace
