#pragma once
// A recorded session: what a run started from (the version, the content's fingerprint, the
// seed, the start scene, the save and preferences files of its data folder) and, frame by
// frame, the frame's time, the input events that reached the game before it and the state
// hash after it. docs/replay.md describes the bytes.
#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace Thornquill::App {

struct ReplayFrame {
  float deltaTime = 0.f;  // unscaled seconds, as the frame loop gave it
  std::vector<engine::input::InputEvent> events;
  // Buttons a player program clicked during the frame itself (not through the input), each
  // by its place in the scenes (see ButtonKey in app/Replay.h).
  std::vector<std::string> clicks;
  std::uint64_t hash = 0;  // the state hash after the frame
};

struct ReplayDataFile {
  std::string name;  // a file name in the data folder, no folders
  std::string bytes;
  bool operator==(const ReplayDataFile&) const = default;
};

struct Recording {
  static constexpr std::uint16_t kFormatVersion = 1;
  std::string version;  // the game's version that recorded it
  std::uint64_t contentHash = 0;
  std::uint64_t seed = 1;
  std::string startScene = "game";  // "menu" or "game"
  bool autoplay = false;            // recorded headless while the game played by itself
  glm::ivec2 size{1280, 720};       // the window's, 64 to 8192 each way
  std::string language;             // the --language of the run, empty for the stored choice
  std::vector<ReplayDataFile> dataFiles;
  std::vector<engine::input::InputEvent> standing;  // before the first frame
  std::vector<ReplayFrame> frames;
};

// The bytes of a recording.
std::string EncodeRecording(const Recording& recording);
// Reads the bytes back; nullopt with one line in `error` ("damaged at byte N: …",
// "truncated at byte N: …") when they are not a whole, undamaged recording.
std::optional<Recording> DecodeRecording(std::string_view bytes, std::string* error);

// Whole files (written atomically); false with the reason in `error`.
bool SaveRecording(const std::filesystem::path& path, const Recording& recording, std::string* error);
std::optional<Recording> LoadRecording(const std::filesystem::path& path, std::string* error);

// CRC-32 (the common polynomial 0xEDB88320), over every record of the file.
std::uint32_t Crc32(std::string_view bytes);

}  // namespace Thornquill::App
