// Any bytes as a save file: refused with a FormatError, or read into records that load into
// the game's assets and save again to a stream that reads back to the same bytes. The direct
// decoding and encoding agree with the generic path (object graph) on every input.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "nrbf/Model.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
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
  const std::span<const std::uint8_t> in(data, size);
  // The direct decoding takes only streams the generic path reads, to the same records.
  if (auto direct = ReadSaveBytesDirect(in)) {
    SavableList generic;
    try {
      generic = ReadSaveGraph(nrbf::Read(in, SaveReadOptions()));
    } catch (const nrbf::FormatError&) {
      std::abort();
    }
    if (nrbf::Write(SaveGraph(*direct)) != nrbf::Write(SaveGraph(generic))) std::abort();
  }
  std::vector<std::uint8_t> bytes;
  try {
    SavableList records = ReadSaveBytes(in);
    for (auto& r : records) r->Load();  // arrays of any length apply to the assets
    bytes = WriteSaveBytes(records);
    // The direct encoding gives the graph writer's bytes.
    if (bytes != nrbf::Write(SaveGraph(records))) std::abort();
  } catch (const nrbf::FormatError&) {
    return 0;
  }
  if (WriteSaveBytes(ReadSaveBytes(bytes)) != bytes) std::abort();
  return 0;
}
