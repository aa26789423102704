/*
 * Moves the player's progress between the save file and the data assets held by GameData. Loading
 * reads the bytes, decodes them into records, repairs the values in those records and only then
 * lets the records copy themselves into their assets; kinds absent from the file get new-game
 * values. Saving runs the other way and replaces the file atomically. The flag unreadableFile_
 * links the two: a failed load sets it, and the next save then renames the old file before
 * writing. KindIndex and GetISavableData share one order of record kinds and must change together.
 */
#include "thornquill/Data/SaveData.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <exception>
#include <optional>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Data/UpgradeSaveData.h"

namespace Thornquill::Data {
namespace fs = std::filesystem;

namespace {

// Must equal both the number of records GetISavableData creates and the number of values KindIndex
// can return, because Load indexes its arrays with all three.
constexpr std::size_t kRecordCount = 7;

// Position of the record's kind in the file's list.
std::size_t KindIndex(const ISavable& r) {
  // These numbers are the positions in GetISavableData. Load marks present[KindIndex(r)] and later
  // resets defaults[i] for the unmarked positions, so a mismatch would reset the wrong asset.
  if (dynamic_cast<const UpgradeSaveData*>(&r)) return 0;
  if (dynamic_cast<const CustomizationSaveData*>(&r)) return 1;
  if (dynamic_cast<const LevelSaveData*>(&r)) return 2;
  if (dynamic_cast<const MoneySaveData*>(&r)) return 3;
  if (dynamic_cast<const Data::SkillSaveData*>(&r)) return 4;
  if (dynamic_cast<const HomeSaveData*>(&r)) return 5;
  // AchievementSaveData lands here untested, and so would a kind not listed above; a new kind
  // needs its own test before this line.
  return 6;
}

// The asset a save needs that the hub lacks, or nullptr when it has them all.
const char* MissingAsset(const GameData* hub) {
  // The hub itself is tested first because the tests below dereference it. Only the first gap is
  // reported.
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

// The text has one-second resolution and no colons, so it can be part of a file name. Two calls
// within one second give the same text, which MoveFileAside settles with a number.
std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

const char* TypeName(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// Puts `value` in [min, max], recording the change; `fallback` is used instead of the
// nearest bound when given (the new-game value).
class Fixer {
 public:
  explicit Fixer(std::vector<SaveValueFix>& out) : out_(out) {}
  void Range(int& value, int min, int max, const std::string& field, std::optional<int> fallback = std::nullopt) {
    if (value >= min && value <= max) return;
    // Without a fallback the nearest bound wins: for 0 to 8, -20 becomes 0 and 12 becomes 8. A
    // fallback replaces the value on either side.
    const int used = fallback ? *fallback : value < min ? min : max;
    if (used == value) return;
    // INT_MAX as the maximum means there is no upper limit, so the text reads "at least 0" rather
    // than naming a huge bound.
    out_.push_back(
        {field, std::to_string(value), std::to_string(used),
         max == INT_MAX ? "at least " + std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)});
    value = used;
  }
  // An index into a content list of `count` entries; outside it, the first entry.
  void Index(int& value, std::size_t count, const std::string& field) {
    if (value >= 0 && static_cast<std::size_t>(value) < count) return;
    if (value == 0) return;  // the new-game value, even for an empty list
    out_.push_back({field, std::to_string(value), "0",
                    count == 0 ? std::string("the content has none") : "0 to " + std::to_string(count - 1)});
    value = 0;
  }

 private:
  std::vector<SaveValueFix>& out_;
};

}  // namespace

SaveFileBytes ReadSaveFile(const fs::path& file) {
  SaveFileBytes out;
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  // Tested before ec, which may also be set for a path that does not exist; otherwise a first
  // start would count as a read failure.
  if (st.type() == fs::file_type::not_found) return out;  // Missing
  // From here on each early return means the file exists but gave no bytes. The status turns to
  // Read only once the bytes are in hand.
  out.status = SaveFileBytes::Status::Unreadable;
  if (ec) {
    out.error = file.string() + ": " + ec.message();
    return out;
  }
  // A FIFO would block, a device may never end: only a regular file is read.
  if (!fs::is_regular_file(st)) {
    out.error = file.string() + " is " + TypeName(st.type()) + ", not a save file";
    return out;
  }
  std::optional<std::vector<std::uint8_t>> bytes = engine::ReadWholeFile(file, &out.error);
  if (!bytes) return out;
  out.status = SaveFileBytes::Status::Read;
  out.bytes = std::move(*bytes);
  out.error.clear();
  return out;
}

SaveLimits SaveLimits::Of(const UpgradeData& upgrades, const CustomizationData& customization) {
  // Both lists keep the content's order, so entry i belongs to upgrade i or breed i; FixSaveValues
  // indexes them that way.
  SaveLimits limits;
  for (const auto& u : upgrades.elements) limits.upgradeMaxLevels.push_back(u.maxUpgradeLevel);
  for (const auto& b : customization.animal) limits.skinCounts.push_back(static_cast<int>(b.skins.size()));
  return limits;
}

std::string SaveValueFix::Text() const {
  // An empty `allowed` drops the bracketed part, as for the added Player record, where no range
  // applies.
  return field + ": read " + read + ", using " + used +
         (allowed.empty() ? std::string() : " (allowed " + allowed + ")");
}

std::vector<SaveValueFix> FixSaveValues(SavableList& records, const SaveLimits& limits) {
  using Skills::SkillData;
  std::vector<SaveValueFix> fixes;
  Fixer fix(fixes);
  const std::size_t breeds = limits.skinCounts.size();
  // A breed outside the content has 0 skins, so Index then turns a nonzero skin into 0.
  auto skinsOf = [&](int breed) {
    return breed >= 0 && static_cast<std::size_t>(breed) < breeds
               ? static_cast<std::size_t>(limits.skinCounts[static_cast<std::size_t>(breed)])
               : 0u;
  };
  // The worn breed and skin: a breed outside the content is the first breed with its first
  // skin, never with the skin the save named for another breed.
  auto fixLook = [&](int& breed, int& skin, const std::string& breedField, const std::string& skinField) {
    // Index overwrites the breed, so the old value is kept to detect a replacement. With 5 breeds,
    // breed 9 with skin 3 becomes breed 0 with skin 0, even if the first breed has a skin 3.
    const int read = breed;
    fix.Index(breed, breeds, breedField);
    if (breed != read && skin != 0) {
      fixes.push_back({skinField, std::to_string(skin), "0", "0 with the first breed"});
      skin = 0;
    }
    fix.Index(skin, skinsOf(breed), skinField);
  };
  for (auto& r : records) {
    if (auto* u = dynamic_cast<UpgradeSaveData*>(r.get())) {
      // Levels beyond the content's upgrades are ignored when loading.
      for (std::size_t i = 0; i < u->currentUpgradeLevel.size() && i < limits.upgradeMaxLevels.size(); ++i)
        fix.Range(u->currentUpgradeLevel[i], 0, std::max(0, limits.upgradeMaxLevels[i]),
                  "UpgradeSaveData.currentUpgradeLevel[" + std::to_string(i) + "]");
    } else if (auto* c = dynamic_cast<CustomizationSaveData*>(r.get())) {
      fixLook(c->animalCurrentIndex, c->skinCurrentIndex, "CustomizationSaveData.animalCurrentIndex",
              "CustomizationSaveData.skinCurrentIndex");
    } else if (auto* m = dynamic_cast<MoneySaveData*>(r.get())) {
      fix.Range(m->gold, 0, INT_MAX, "MoneySaveData.gold", 0);
      fix.Range(m->food, 0, INT_MAX, "MoneySaveData.food", 0);
    } else if (auto* s = dynamic_cast<SkillSaveData*>(r.get())) {
      bool player = false;
      for (std::size_t i = 0; i < s->characters.size(); ++i) {
        auto& ch = s->characters[i];
        if (!ch) continue;
        player |= ch->charType == SkillData::CharType::Player;
        const std::string at = "SkillSaveData.characters[" + std::to_string(i) + "].";
        fix.Range(ch->level, 1, SkillData::kMaxLevel, at + "level");
        fix.Range(ch->currentXp, 0, INT_MAX, at + "currentXp", 0);
        fix.Range(ch->skillPointsAvailable, 0, INT_MAX, at + "skillPointsAvailable", 0);
        fix.Range(ch->skillLifePoints, 0, INT_MAX, at + "skillLifePoints", 0);
        fix.Range(ch->skillEnergyPoints, 0, INT_MAX, at + "skillEnergyPoints", 0);
        fix.Range(ch->skillAttackPoints, 0, INT_MAX, at + "skillAttackPoints", 0);
        // The breed is fixed before the avatar because skinsOf needs a valid one. Unlike in
        // fixLook, an avatar index that fits the first breed stays when the breed was replaced.
        fix.Index(ch->breedNum, breeds, at + "breedNum");
        fix.Index(ch->avatarNum, skinsOf(ch->breedNum), at + "avatarNum");
      }
      // Without one, nobody earns experience: the new-game player record comes first.
      if (!player) {
        // Inserted after the loop, so the positions named in earlier entries are those of the list
        // as read, and the vector does not change while it is walked.
        s->characters.insert(s->characters.begin(),
                             std::make_shared<SkillData::CharacterSkills>("Player", SkillData::CharType::Player,
                                                                          SkillData::Gender::Male));
        fixes.push_back({"SkillSaveData.characters", "no Player record", "a new-game Player record", ""});
      }
    }
  }
  return fixes;
}

std::string SaveData::FilePath() { return engine::Application::DataFolder() + savePath; }

// The position of each kind here is the index KindIndex returns for it; Load relies on this to
// pick defaults.
SavableList SaveData::GetISavableData() {
  SavableList list;
  list.push_back(std::make_unique<UpgradeSaveData>());
  list.push_back(std::make_unique<CustomizationSaveData>());
  list.push_back(std::make_unique<LevelSaveData>());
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
  // Looks for a free name, since a rename can replace an existing file. The first try has no
  // number, the next ends in "-2", then "-3".
  for (int n = 2; fs::exists(target, ec); ++n)
    target = file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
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
  // If the file has gone in the meantime there is nothing to keep, and the save may go ahead.
  if (!fs::exists(path, ec)) {
    unreadableFile_ = false;
    return true;
  }
  std::string error;
  const fs::path target = MoveFileAside(path, &error);
  // The flag stays set on failure, so later saves try the move again and write nothing until it
  // succeeds.
  if (target.empty()) {
    engine::Log::Error("The unreadable save file {} could not be moved aside ({}); it is not saved over.",
                       path.string(), error);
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
  // Must come before the write, which would replace the file whose progress is to be kept.
  if (unreadableFile_ && !MoveUnreadableAside()) return false;
  const std::string path = FilePath();
  engine::Log::Info("File saved at: {}", path);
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
  GameData* hub = GameData::Instance();
  if (const char* missing = MissingAsset(hub)) {
    engine::Log::Error("The save file cannot be loaded: the data hub has no {}.", missing);
    return;
  }
  const std::string path = FilePath();
  const SaveFileBytes file = ReadSaveFile(path);
  if (file.status == SaveFileBytes::Status::Missing) {
    LoadDefault();
    return;
  }
  engine::Log::Info("Load File: {}", path);
  if (file.status == SaveFileBytes::Status::Unreadable) {
    // The progress may still be in the file: keep it, and keep what is in memory.
    engine::Log::Error("The save file cannot be read: {}", file.error);
    unreadableFile_ = true;
    // LoadDefault is not called here, so a Player record is ensured separately.
    EnsurePlayerRecord();
    return;
  }
  SavableList records;
  try {
    records = ReadSaveBytes(file.bytes);
  } catch (const nrbf::FormatError& e) {
    engine::Log::Error("{}", e.what());
    // The bytes could be read but are not a save. New-game values apply now, and the flag makes
    // the next save rename the file instead of replacing it.
    unreadableFile_ = true;
    LoadDefault();
    return;
  }
  // Runs before the records' Load calls, so the assets receive only the repaired values.
  for (const SaveValueFix& f : FixSaveValues(records, SaveLimits::Of(*hub->upgradeData, *hub->customizationData)))
    engine::Log::Warning("The save file's {}", f.Text());
  bool present[kRecordCount] = {};
  for (auto& r : records) {
    r->Load();
    present[KindIndex(*r)] = true;
  }
  // A record the file lacks starts as in a new game.
  SavableList defaults = GetISavableData();
  // If the file has no home record, for example, present[5] stays false and only defaults[5]
  // resets its asset.
  for (std::size_t i = 0; i < kRecordCount; ++i)
    if (!present[i]) defaults[i]->LoadDefault();
}

void SaveData::EnsurePlayerRecord() {
  GameData* hub = GameData::Instance();
  if (!hub || !hub->skillData || hub->skillData->GetPlayerStats()) return;
  engine::Log::Warning("There is no Player record: a new-game one is added.");
  hub->skillData->characters.Add(std::make_shared<Skills::SkillData::CharacterSkills>(
      "Player", Skills::SkillData::CharType::Player, Skills::SkillData::Gender::Male));
}

void SaveData::LoadDefault() {
  SavableList records = GetISavableData();
  for (auto& r : records) r->LoadDefault();
}

void SaveData::ClearData() {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so only a real failure is logged.
  fs::remove(FilePath(), ec);
  if (ec) engine::Log::Error("The save file {} could not be deleted: {}", FilePath(), ec.message());
  unreadableFile_ = false;
  engine::PrefsStore::DeleteAll();
  LoadDefault();
}

}  // namespace Thornquill::Data
