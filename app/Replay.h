#pragma once
// Recording a session as it is played and playing it back: the recorder listens to the
// input service and takes the state hash after every frame; the player feeds the recorded
// events in before each frame, runs it with the recorded frame time and compares hashes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/ReplayFile.h"
#include "engine/input/Input.h"

namespace engine {
class Runtime;
namespace ui {
class Button;
}
}  // namespace engine

namespace Thornquill::App {

// A fingerprint of every file under the content folder (names and bytes, in name order).
std::uint64_t HashContentFolder(const std::filesystem::path& folder);

// The files of a data folder a recording carries (those present): the save and the
// preferences, what a run starts from.
std::vector<ReplayDataFile> ReadCarriedDataFiles(const std::filesystem::path& folder);

// "0123456789abcdef": how hashes are printed.
std::string HashText(std::uint64_t hash);

// Why a recording may not be played here (another version or other content), one line; empty
// when it may.
std::string RefusalOf(const Recording& recording, const std::string& version, std::uint64_t contentHash);

// A button's place in the runtime's scenes: the names from its root object down, and which of
// the buttons of that path it is, "Canvas/Food/Eat#0".
std::string ButtonKey(engine::Runtime& runtime, const engine::ui::Button& button);
engine::ui::Button* FindButton(engine::Runtime& runtime, std::string_view key);

class SessionRecorder : public engine::input::InputObserver {
 public:
  // Listens to `runtime`'s input service from now on; `recording` holds the header and the
  // data files; the standing state of the input service is taken now. `hashEvery` > 0
  // prints the hash of every so many frames to `out`. With `recordClicks` (a session the
  // game plays by itself, where no click comes through the input) every button clicked
  // during a frame is kept too, by its key as it was just before the click ran.
  SessionRecorder(engine::Runtime& runtime, Recording recording, int hashEvery = 0, std::ostream* out = nullptr,
                  bool recordClicks = false);
  ~SessionRecorder() override;
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // After each frame of the loop: takes the state hash of the frame that just ran.
  void FrameDone();
  const Recording& Result() const { return recording_; }
  std::uint64_t Frames() const { return recording_.frames.size(); }

  void OnInputEvent(const engine::input::InputEvent& event) override;
  void OnInputFrame(float unscaledDeltaTime) override;

 private:
  engine::Runtime& rt_;
  Recording recording_;
  int hashEvery_;
  std::ostream* out_;
  std::vector<engine::input::InputEvent> pending_;
  bool frameOpen_ = false;
  // On-screen values set again unchanged (a player program sets them every frame) change
  // nothing and are left out.
  std::map<std::string, float, std::less<>> virtualAxes_;
  std::map<std::string, bool, std::less<>> virtualButtons_;
  bool recordClicks_;
};

// A folder of its own under the system's temporary folder, holding the recording's data
// files; removed again with this object.
class ReplayDataFolder {
 public:
  explicit ReplayDataFolder(const std::vector<ReplayDataFile>& files);
  ~ReplayDataFolder();
  ReplayDataFolder(const ReplayDataFolder&) = delete;
  ReplayDataFolder& operator=(const ReplayDataFolder&) = delete;
  // Empty when the folder could not be made (then `Error()` says why).
  const std::filesystem::path& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string error_;
};

struct ReplayOptions {
  std::uint64_t until = 0;  // play this many frames (0: all)
  int hashEvery = 0;        // print the hash of every so many frames
  // Called before each frame; false stops the replay there (a closed window). A window
  // replay drains and paces here.
  std::function<bool(const ReplayFrame&)> beforeFrame;
};

struct ReplayResult {
  std::uint64_t frames = 0;      // frames played
  std::uint64_t hash = 0;        // the state hash after the last of them
  std::uint64_t driftFrame = 0;  // the first frame whose hash differs from the recorded one (0: none)
  std::uint64_t recordedHash = 0, replayedHash = 0;  // at driftFrame
};

// The standing events, then every frame (its events, then the frame itself) through
// `runtime`, as recorded. Prints a line to `out` at the first frame whose hash differs.
ReplayResult PlayRecording(engine::Runtime& runtime, const Recording& recording, const ReplayOptions& options,
                           std::ostream& out);

}  // namespace Thornquill::App
