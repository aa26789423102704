#include "app/SaveCommand.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SaveJson.h"

namespace Thornquill::App {
namespace {

namespace fs = std::filesystem;
constexpr int kBadInput = 2;
constexpr int kFailed = 1;

const char* kUsage =
    "usage: thornquill save export [FILE]\n"
    "       thornquill save import JSON_FILE [FILE]\n"
    "FILE is a save file; the default is the one in the data folder.\n";

std::string DefaultSaveFile() { return Data::SaveData::FilePath(); }

int Export(const std::string& file, std::ostream& out, std::ostream& err) {
  std::string error;
  auto bytes = engine::ReadWholeFile(file, &error);
  if (!bytes) {
    err << "thornquill save: " << error << "\n";
    return kBadInput;
  }
  Data::SavableList records;
  try {
    records = Data::ReadSaveBytes(*bytes);
  } catch (const nrbf::FormatError& e) {
    err << "thornquill save: " << file << ": " << e.what() << "\n";
    return kBadInput;
  }
  out << Data::SaveToJson(records).dump(2) << "\n";
  return 0;
}

int Import(const std::string& jsonFile, const std::string& file, std::ostream& out, std::ostream& err) {
  std::ifstream in(jsonFile, std::ios::binary);
  if (!in) {
    err << "thornquill save: cannot open " << jsonFile << "\n";
    return kBadInput;
  }
  Data::SavableList records;
  try {
    records = Data::SaveFromJson(nlohmann::ordered_json::parse(in));
  } catch (const nlohmann::json::parse_error& e) {
    err << "thornquill save: " << jsonFile << ": not valid JSON at byte " << e.byte << "\n";
    return kBadInput;
  } catch (const Data::SaveJsonError& e) {
    err << "thornquill save: " << jsonFile << ": " << e.what() << "\n";
    return kBadInput;
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = Data::WriteSaveBytes(records);
  } catch (const nrbf::FormatError& e) {
    err << "thornquill save: " << e.what() << "\n";
    return kFailed;
  }
  // A file already there that is not a readable save may hold progress: keep it.
  std::error_code ec;
  if (fs::exists(file, ec)) {
    auto old = engine::ReadWholeFile(file);
    bool readable = false;
    if (old) {
      try {
        (void)Data::ReadSaveBytes(*old);
        readable = true;
      } catch (const nrbf::FormatError&) {
      }
    }
    if (!readable) {
      std::string error;
      const fs::path aside = Data::SaveData::MoveFileAside(file, &error);
      if (aside.empty()) {
        err << "thornquill save: " << file << " cannot be read and cannot be moved aside (" << error << "); nothing written\n";
        return kFailed;
      }
      err << "thornquill save: the unreadable " << file << " was kept as " << aside.string() << "\n";
    }
  }
  const engine::FileResult written = engine::WriteFileAtomically(file, std::span<const std::uint8_t>(bytes));
  if (!written) {
    err << "thornquill save: " << written.error << "\n";
    return kFailed;
  }
  out << "thornquill save: wrote " << file << "\n";
  return 0;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && args[0] == "export" && args.size() <= 2) return Export(args.size() == 2 ? args[1] : DefaultSaveFile(), out, err);
  if (!args.empty() && args[0] == "import" && (args.size() == 2 || args.size() == 3))
    return Import(args[1], args.size() == 3 ? args[2] : DefaultSaveFile(), out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  err << kUsage;
  return kBadInput;
}

}  // namespace Thornquill::App
