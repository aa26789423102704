/*
 * Turns a save file into JSON on `out`, and such JSON back into a save file. Export reads, decodes
 * and prints. Import decodes the JSON, encodes it to save bytes in memory, decodes those again as
 * a trial, and only then touches the target: an unreadable save there is moved aside, and the new
 * bytes go in with one atomic write. RunSaveCommand picks between the two by the words and their
 * count. Errors and notes go to `err`, so a redirected export holds nothing but JSON.
 */
#include "app/SaveCommand.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/SaveJson.h"
#include "thornquill/Utils/ContentReader.h"

#ifndef THORNQUILL_CONTENT_DIR
#define THORNQUILL_CONTENT_DIR "content"
#endif

namespace Thornquill::App {
namespace {

namespace fs = std::filesystem;
// For words, files or JSON the command cannot accept; kFailed is for a save that cannot be
// encoded, moved aside or written.
constexpr int kBadInput = 2;
constexpr int kFailed = 1;

const char* kUsage =
    "usage: thornquill save export [FILE]\n"
    "       thornquill save import JSON_FILE [FILE]\n"
    "FILE is a save file; the default is the one in the data folder.\n";

std::string DefaultSaveFile() { return Data::SaveData::FilePath(); }

// Nothing reaches `out` until the whole file is decoded, so a failed export leaves no partial JSON
// behind.
int Export(const std::string& file, std::ostream& out, std::ostream& err) {
  const Data::SaveFileBytes read = Data::ReadSaveFile(file);
  if (read.status == Data::SaveFileBytes::Status::Missing) {
    err << "thornquill save: " << file << ": no such file\n";
    return kBadInput;
  }
  if (read.status == Data::SaveFileBytes::Status::Unreadable) {
    err << "thornquill save: " << read.error << "\n";
    return kBadInput;
  }
  Data::SavableList records;
  try {
    records = Data::ReadSaveBytes(read.bytes);
  } catch (const nrbf::FormatError& e) {
    err << "thornquill save: " << file << ": " << e.what() << "\n";
    return kBadInput;
  }
  out << Data::SaveToJson(records).dump(2) << "\n";
  return 0;
}

// The values of `records` that the game would put back in range, one line each.
void ReportValueFixes(Data::SavableList& records, const fs::path& contentDir, const std::string& jsonFile,
                      std::ostream& err) {
  std::unique_ptr<Data::GameAssets> content;
  // The check is only advice: without content there are no limits to compare with, so a content
  // error ends it with a note and the import goes on.
  try {
    content = Data::GameAssets::Load(contentDir);
  } catch (const Utils::ContentError& e) {
    err << "thornquill save: the values are not checked against the game's content: " << e.what() << "\n";
    return;
  }
  for (const Data::SaveValueFix& f :
       Data::FixSaveValues(records, Data::SaveLimits::Of(content->upgradeData, content->customizationData)))
    err << "thornquill save: " << jsonFile << ": " << f.Text() << " when the game loads it\n";
}

// The order matters: whatever can refuse the input runs before the first change on disk, which is
// the move aside.
int Import(const std::string& jsonFile, const std::string& file, const fs::path& contentDir, std::ostream& out,
           std::ostream& err) {
  std::ifstream in(jsonFile, std::ios::binary);
  if (!in) {
    err << "thornquill save: cannot open " << jsonFile << "\n";
    return kBadInput;
  }
  Data::SavableList records;
  try {
    // ordered_json keeps the keys in the order of the file. Its parse_error is the same type as
    // nlohmann::json's, so the first handler catches it.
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
  // Only a save the game reads back replaces anything: the same reader, on these bytes.
  Data::SavableList readBack;
  try {
    readBack = Data::ReadSaveBytes(bytes);
  } catch (const nrbf::FormatError& e) {
    err << "thornquill save: " << jsonFile << ": the game could not read this save: " << e.what()
        << "; nothing written\n";
    return kBadInput;
  }
  // A file already there that is not a readable save may hold progress: keep it. One that
  // cannot be read at all is left alone.
  const Data::SaveFileBytes old = Data::ReadSaveFile(file);
  if (old.status == Data::SaveFileBytes::Status::Unreadable) {
    err << "thornquill save: " << old.error << "; nothing written\n";
    return kBadInput;
  }
  // Gets the list read back, not `records`: the bytes to write exist already, so the file keeps
  // the JSON's values even if the check adjusts the list.
  ReportValueFixes(readBack, contentDir, jsonFile, err);
  // A missing file goes straight to the write. An old save that decodes is replaced with no copy
  // kept; one that does not is moved aside first.
  if (old.status == Data::SaveFileBytes::Status::Read) {
    bool readable = false;
    try {
      (void)Data::ReadSaveBytes(old.bytes);
      readable = true;
    } catch (const nrbf::FormatError&) {
    }
    if (!readable) {
      std::string error;
      const fs::path aside = Data::SaveData::MoveFileAside(file, &error);
      if (aside.empty()) {
        err << "thornquill save: " << file << " cannot be read and cannot be moved aside (" << error
            << "); nothing written\n";
        return kFailed;
      }
      err << "thornquill save: the unreadable " << file << " was kept as " << aside.string() << "\n";
    }
  }
  // If this fails after a move aside, the old bytes remain under the name reported above.
  const engine::FileResult written = engine::WriteFileAtomically(file, std::span<const std::uint8_t>(bytes));
  if (!written) {
    err << "thornquill save: " << written.error << "\n";
    return kFailed;
  }
  out << "thornquill save: wrote " << file << "\n";
  return 0;
}

}  // namespace

// Each form needs its exact count of words: `export a b` or a bare `import` falls through to the
// usage on `err` and code 2.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const fs::path& contentDir) {
  const fs::path content = contentDir.empty() ? fs::path(THORNQUILL_CONTENT_DIR) : contentDir;
  if (!args.empty() && args[0] == "export" && args.size() <= 2)
    return Export(args.size() == 2 ? args[1] : DefaultSaveFile(), out, err);
  if (!args.empty() && args[0] == "import" && (args.size() == 2 || args.size() == 3))
    return Import(args[1], args.size() == 3 ? args[2] : DefaultSaveFile(), content, out, err);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  err << kUsage;
  return kBadInput;
}

}  // namespace Thornquill::App
