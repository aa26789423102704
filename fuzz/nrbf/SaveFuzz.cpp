// Any bytes as a save file: refused with a FormatError, or read into records that load into
// the game's assets and save again to a stream that reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "nrbf/Model.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveDataFormat.h"

namespace {
struct Game {
  engine::Runtime rt;
  std::unique_ptr<Thornquill::Data::GameAssets> assets = Thornquill::Data::GameAssets::Load(THORNQUILL_CONTENT_DIR);
  Game() {
    auto& hub = rt.CreateObject("GameData").AddComponent<Thornquill::Data::GameData>();
    assets->AttachTo(hub);
  }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleLevel(engine::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Game game;
  using namespace Thornquill::Data;
  std::vector<std::uint8_t> bytes;
  try {
    SavableList records = ReadSaveBytes(std::span<const std::uint8_t>(data, size));
    for (auto& r : records) r->Load();  // arrays of any length apply to the assets
    bytes = WriteSaveBytes(records);
  } catch (const nrbf::FormatError&) {
    return 0;
  }
  if (WriteSaveBytes(ReadSaveBytes(bytes)) != bytes) std::abort();
  return 0;
}
