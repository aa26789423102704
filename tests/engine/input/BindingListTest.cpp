// Bindings kept as lists of keys, read back whatever an older version stored, and the
// buttons the game and the window ask for by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "tests/support/TempDir.h"

using engine::input::Input;
using engine::input::Key;

namespace {

// One stored preference and the key list the named button must have after a start with it.
struct StoredCase {
  const char* name;
  const char* prefsKey;
  const char* stored;
  const char* button;
  std::vector<Key> keys;
};

TEST(BindingList, StoredKeysReadAsAListWhetherOneNameOrMany) {
  // Names are read in either case, and one that matches no key is dropped while its neighbours
  // stay: "f12,print,p" gives F12 and P.
  const std::vector<StoredCase> cases{
      {"one key, as older versions wrote it", "input.Jump", "k", "Jump", {Key::K}},
      {"one key in capitals", "input.Eat", "R", "Eat", {Key::R}},
      {"a list", "input.Screenshot", "f12,print,p", "Screenshot", {Key::F12, Key::P}},
      {"an empty list unbinds", "input.CameraMode", "", "CameraMode", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    // The store is static and may still hold values read earlier, so it has to look at the new
    // folder before anything is set.
    engine::PrefsStore::Reload();
    // Comes before the Runtime, because the input service reads its bindings when it starts.
    engine::PrefsStore::SetString(c.prefsKey, c.stored);
    engine::Runtime rt;
    auto& in = Input::Get();
    ASSERT_NE(in.FindButton(c.button), nullptr);
    EXPECT_EQ(in.FindButton(c.button)->keys, c.keys);
    // For the unbound button this loop has no turns; the comparison above is its whole check.
    for (Key k : c.keys) {
      in.KeyDown(k);
      rt.StepFrames(1);
      EXPECT_TRUE(in.ButtonPressed(c.button)) << engine::input::KeyName(k);
      in.KeyUp(k);
      // A frame with the key up lets the next key count as a new press instead of a continued
      // hold.
      rt.StepFrames(1);
    }
    engine::PrefsStore::Reload();
  }
}

TEST(BindingList, TheNamedButtonsHaveTheirKeysAndCanBeRebound) {
  testing_support::TempDir dir;
  engine::PrefsStore::Reload();
  engine::Runtime rt;
  auto& in = Input::Get();
  const std::vector<std::pair<std::string, Key>> defaults{
      {"Eat", Key::E},          {"CameraMode", Key::C},   {"FrameTimeOverlay", Key::F3},
      {"Fullscreen", Key::F11}, {"Screenshot", Key::F12}, {"Pause", Key::P}};
  for (const auto& [name, key] : defaults) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(in.HasButton(name));
    // Compares the whole list, so an extra default key would fail as well.
    EXPECT_EQ(in.FindButton(name)->keys, std::vector<Key>{key});
  }
  // Eating and the camera mode are on the shoulder buttons of a pad.
  const std::vector<std::pair<std::string, engine::input::PadButton>> pads{
      {"Eat", engine::input::PadButton::RightShoulder}, {"CameraMode", engine::input::PadButton::LeftShoulder}};
  for (const auto& [name, button] : pads) {
    SCOPED_TRACE(name);
    // No PadConnected call comes first; the button event alone is enough for the pad to feed the
    // named button.
    in.PadButtonDown(0, button);
    rt.StepFrames(1);
    EXPECT_TRUE(in.ButtonPressed(name));
    in.PadButtonUp(0, button);
    rt.StepFrames(1);
  }
  ASSERT_TRUE(in.RebindButton("Screenshot", {Key::F12, Key::F5}));
  // Rebinding stores the keys at once, in lower case, separated by commas and in the order given.
  EXPECT_EQ(engine::PrefsStore::GetString("input.Screenshot"), "f12,f5");
  // The second key of the list works in the running service, with no restart.
  in.KeyDown(Key::F5);
  rt.StepFrames(1);
  EXPECT_TRUE(in.ButtonPressed("Screenshot"));
  engine::PrefsStore::Reload();
}

}  // namespace
