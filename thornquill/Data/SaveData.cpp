#include "thornquill/Data/SaveData.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/Levels/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/UpgradeSaveData.h"
#include "thornquill/Data/SkillSaveData.h"

namespace Thornquill::Data {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecordCount = 7;

// Position of the record's kind in the file's list.
std::size_t KindIndex(const ISavable& r) {
  if (dynamic_cast<const UpgradeSaveData*>(&r)) return 0;
  if (dynamic_cast<const CustomizationSaveData*>(&r)) return 1;
  if (dynamic_cast<const Levels::LevelSaveData*>(&r)) return 2;
  if (dynamic_cast<const MoneySaveData*>(&r)) return 3;
  if (dynamic_cast<const Data::SkillSaveData*>(&r)) return 4;
  if (dynamic_cast<const HomeSaveData*>(&r)) return 5;
  return 6;
}

// The asset a save needs that the hub lacks, or nullptr when it has them all.
const char* MissingAsset(const GameData* hub) {
  if (!hub) return "data hub";
  if (!hub->upgradeData) return "upgradeData";
  if (!hub->customizationData) return "customizationData";
  if (!hub->levelData) return "levelData";
  if (!hub->moneyData) return "moneyData";
  if (!hub->skillData) return "skillData";
  if (!hub->homeData) return "homeData";
  if (!hub->achievementData) return "achievementData";
  return nullptr;
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace

std::string SaveData::FilePath() { return engine::Application::DataFolder() + savePath; }

SavableList SaveData::GetISavableData() {
  SavableList list;
  list.push_back(std::make_unique<UpgradeSaveData>());
  list.push_back(std::make_unique<CustomizationSaveData>());
  list.push_back(std::make_unique<Levels::LevelSaveData>());
  list.push_back(std::make_unique<MoneySaveData>());
  list.push_back(std::make_unique<Data::SkillSaveData>());
  list.push_back(std::make_unique<HomeSaveData>());
  list.push_back(std::make_unique<AchievementSaveData>());
  return list;
}

void SaveData::OnCreate() { Load(); }

void SaveData::OnApplicationQuit() { Save(); }

fs::path SaveData::MoveFileAside(const fs::path& file, std::string* error) {
  const std::string stamp = UtcStamp();
  std::error_code ec;
  fs::path target = file.string() + ".unreadable-" + stamp;
  for (int n = 2; fs::exists(target, ec); ++n) target = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  fs::rename(file, target, ec);
  if (ec) {
    if (error) *error = ec.message();
    return {};
  }
  return target;
}

bool SaveData::MoveUnreadableAside() {
  const fs::path path = FilePath();
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    unreadableFile_ = false;
    return true;
  }
  std::string error;
  const fs::path target = MoveFileAside(path, &error);
  if (target.empty()) {
    engine::Log::Error("The unreadable save file {} could not be moved aside ({}); it is not saved over.", path.string(), error);
    return false;
  }
  engine::Log::Warning("The unreadable save file was kept as {}", target.string());
  movedAside_ = target;
  unreadableFile_ = false;
  return true;
}

bool SaveData::Save() {
  const GameData* hub = GameData::Instance();
  if (const char* missing = MissingAsset(hub)) {
    engine::Log::Error("The game cannot be saved: the data hub has no {}.", missing);
    return false;
  }
  SavableList records = GetISavableData();
  for (auto& r : records) r->Save();
  if (unreadableFile_ && !MoveUnreadableAside()) return false;
  const std::string path = FilePath();
  engine::Log::Info("<b>File saved at: </b>{}", path);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = WriteSaveBytes(records);
  } catch (const nrbf::FormatError& e) {
    engine::Log::Error("The game could not be saved: {}", e.what());
    return false;
  }
  const engine::FileResult written = engine::WriteFileAtomically(path, std::span<const std::uint8_t>(bytes));
  if (!written) {
    engine::Log::Error("The game could not be saved: {}", written.error);
    return false;
  }
  return true;
}

void SaveData::Load() {
  if (const char* missing = MissingAsset(GameData::Instance())) {
    engine::Log::Error("The save file cannot be loaded: the data hub has no {}.", missing);
    return;
  }
  const std::string path = FilePath();
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (!exists && !ec) {
    LoadDefault();
    return;
  }
  engine::Log::Info("<b>Load File:</b> {}", path);
  std::string error;
  std::optional<std::vector<std::uint8_t>> bytes;
  if (!ec) bytes = engine::ReadWholeFile(path, &error);
  if (!bytes) {
    // The progress may still be in the file: keep it, and keep what is in memory.
    engine::Log::Error("The save file cannot be read: {}", ec ? ec.message() : error);
    unreadableFile_ = true;
    return;
  }
  SavableList records;
  try {
    records = ReadSaveBytes(*bytes);
  } catch (const nrbf::FormatError& e) {
    engine::Log::Error("{}", e.what());
    unreadableFile_ = true;
    LoadDefault();
    return;
  }
  bool present[kRecordCount] = {};
  for (auto& r : records) {
    r->Load();
    present[KindIndex(*r)] = true;
  }
  // A record the file lacks starts as in a new game.
  SavableList defaults = GetISavableData();
  for (std::size_t i = 0; i < kRecordCount; ++i)
    if (!present[i]) defaults[i]->LoadDefault();
}

void SaveData::LoadDefault() {
  SavableList records = GetISavableData();
  for (auto& r : records) r->LoadDefault();
}

void SaveData::ClearData() {
  std::error_code ec;
  fs::remove(FilePath(), ec);
  if (ec) engine::Log::Error("The save file {} could not be deleted: {}", FilePath(), ec.message());
  unreadableFile_ = false;
  engine::PrefsStore::DeleteAll();
  LoadDefault();
}

}  // namespace Thornquill::Data
