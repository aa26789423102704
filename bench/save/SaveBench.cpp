// The large save (30 upgrades, 10 breeds x 8 skins, 100 missions, 20 characters, 50
// achievements): written and read in memory (directly, and through the generic object graph
// for comparison), written to and read from a file through the save component, and the same
// values through the real BinaryFormatter (Mono), whose figures and the ratio to ours are
// printed at the end. The BinaryFormatter figures are in memory (a MemoryStream), so only the
// in-memory figures are compared with them; the file figures include the disk (the save
// flushes its temporary file and the folder with fsync before the rename) and have no
// counterpart there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "tests/interop/PeerProcess.h"
#include "tests/interop/PeerText.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"

using namespace Thornquill;
namespace fs = std::filesystem;

namespace {

Data::SavableList LargeRecords() {
  Data::SavableList records = save_peer::SampleRecords(30, 10, 8, 100, 20, 50);
  auto& c = dynamic_cast<Data::CustomizationSaveData&>(*records[1]);
  for (std::size_t b = 0; b < c.animals.size(); ++b) {
    c.animals[b].playerBoughtSkin.resize(8, true);
    c.animals[b].babyBoughtSkin.resize(8, false);
  }
  auto& h = dynamic_cast<Data::HomeSaveData&>(*records[5]);
  h.boughtImprovements.resize(10, true);
  return records;
}

fs::path BenchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("thornquill-save-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void BM_SaveInMemory(benchmark::State& state) {
  const auto records = LargeRecords();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = Data::WriteSaveBytes(records);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveInMemory)->Unit(benchmark::kMicrosecond);

void BM_LoadInMemory(benchmark::State& state) {
  const auto bytes = Data::WriteSaveBytes(LargeRecords());
  for (auto _ : state) {
    auto records = Data::ReadSaveBytes(bytes);
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_LoadInMemory)->Unit(benchmark::kMicrosecond);

// The same through the generic object graph: records -> graph -> bytes, bytes -> graph ->
// records (the path every stream took before the direct encoding and decoding).
void BM_SaveInMemoryViaGraph(benchmark::State& state) {
  const auto records = LargeRecords();
  for (auto _ : state) {
    auto out = nrbf::Write(Data::SaveGraph(records));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SaveInMemoryViaGraph)->Unit(benchmark::kMicrosecond);

void BM_LoadInMemoryViaGraph(benchmark::State& state) {
  const auto bytes = Data::WriteSaveBytes(LargeRecords());
  for (auto _ : state) {
    auto records = Data::ReadSaveGraph(nrbf::Read(bytes, Data::SaveReadOptions()));
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_LoadInMemoryViaGraph)->Unit(benchmark::kMicrosecond);

// The save component with assets of the large save's size: assets -> records -> file
// (temporary file, flushed to disk, renamed), and file -> records -> assets.
struct GameWithLargeAssets {
  engine::Runtime rt;
  Data::GameAssets assets;
  Data::SaveData* save = nullptr;
  GameWithLargeAssets() {
    engine::Application::SetDataFolder(BenchFolder());
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    for (int i = 0; i < 30; ++i) assets.upgradeData.elements.push_back({});
    for (int b = 0; b < 10; ++b) {
      Data::Animal a;
      a.skins.resize(8);
      assets.customizationData.animal.push_back(a);
    }
    for (int i = 0; i < 100; ++i) assets.levelData.levels.push_back(std::make_unique<Data::Levels::Level>());
    assets.homeData.improvements.resize(10);
    for (int i = 0; i < 50; ++i)
      assets.achievementData.achievements.push_back(std::make_unique<Data::Achievement::Achievement>());
    auto& obj = rt.CreateObject("GameData");
    auto& hub = obj.AddComponent<Data::GameData>();
    assets.AttachTo(hub);
    save = &obj.AddComponent<Data::SaveData>();
    for (auto& r : LargeRecords()) r->Load();  // the large save's values
  }
};

// Includes two fsync calls (file and folder): mostly the disk's time, not comparable with
// the in-memory BinaryFormatter figures.
void BM_SaveToFileWithFsync(benchmark::State& state) {
  GameWithLargeAssets game;
  for (auto _ : state)
    if (!game.save->Save()) state.SkipWithError("save failed");
  state.SetLabel("assets->records->temp file, fsync, rename");
}
BENCHMARK(BM_SaveToFileWithFsync)->Unit(benchmark::kMicrosecond);

void BM_LoadFromFile(benchmark::State& state) {
  GameWithLargeAssets game;
  game.save->Save();
  for (auto _ : state) game.save->Load();
  state.SetLabel("file (page cache)->records->assets");
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMicrosecond);

// Keeps every run's time per iteration, to print the comparison at the end.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The time per iteration in the run's unit (µs); the median when runs are repeated.
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_.count(name))
        microseconds[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        microseconds[name] = r.GetAdjustedRealTime();
        medians_.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> microseconds;

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

#ifdef THORNQUILL_SAVE_PEER
  const fs::path dir = BenchFolder();
  const fs::path values = dir / "large.txt";
  { std::ofstream(values) << save_peer::PeerText(LargeRecords()); }
  const auto r =
      save_peer::RunPeer(THORNQUILL_MONO, THORNQUILL_SAVE_PEER, {"bench", values.string(), "20000"}, "", dir);
  double bfSave = 0, bfLoad = 0, bfBytes = 0;
  std::istringstream in(r.out);
  for (std::string key; in >> key;) {
    double v = 0;
    in >> v;
    if (key == "save_us") bfSave = v;
    if (key == "load_us") bfLoad = v;
    if (key == "bytes") bfBytes = v;
  }
  if (r.exitCode != 0 || bfSave <= 0) {
    std::fprintf(stderr, "BinaryFormatter timing failed: %s\n", r.err.c_str());
  } else {
    std::printf("\nBinaryFormatter (Mono), in memory, same values, %.0f bytes: save %.2f us, load %.2f us\n", bfBytes,
                bfSave, bfLoad);
    const auto line = [&](const char* label, const char* saveName, const char* loadName) {
      const double save = reporter.microseconds[saveName];
      const double load = reporter.microseconds[loadName];
      if (save <= 0 || load <= 0) return;
      std::printf("in memory, %s: save %.2f us (%.1fx faster), load %.2f us (%.1fx faster)\n", label, save,
                  bfSave / save, load, bfLoad / load);
    };
    line("ours", "BM_SaveInMemory", "BM_LoadInMemory");
    line("ours through the object graph", "BM_SaveInMemoryViaGraph", "BM_LoadInMemoryViaGraph");
    std::printf("(the file figures include the disk and fsync; BinaryFormatter has none to compare)\n");
  }
#endif
  std::error_code ec;
  fs::remove_all(BenchFolder(), ec);
  return 0;
}
