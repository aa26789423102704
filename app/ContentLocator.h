#pragma once
// Where the game's authored content is: the same executable runs from its build folder, from
// an installed prefix (bin/thornquill beside share/thornquill/content) or from a folder that
// carries its content along.
#include <filesystem>
#include <string>
#include <vector>

namespace Thornquill::App {

struct ContentSearch {
  // --content-dir; when given it is the only folder looked at.
  std::filesystem::path requested;
  // The running program (RunningExecutable()); empty: the folders beside it are skipped.
  std::filesystem::path executable;
  // From the executable's folder to the installed content, e.g. ../share/thornquill/content.
  std::filesystem::path installedRelative;
  // The source tree's content folder compiled into the program; empty: skipped.
  std::filesystem::path builtIn;
};

struct ContentLocation {
  std::filesystem::path folder;              // empty when none was found
  std::vector<std::filesystem::path> tried;  // every folder looked at, in order
  bool Found() const { return !folder.empty(); }
  // "content folder not found: tried A, B, C"
  std::string NotFoundMessage() const;
};

// The first folder that exists of: the requested one (alone, when given), content/ beside the
// executable, the installed content relative to the executable, the built-in folder.
ContentLocation FindContent(const ContentSearch& search);

// The running program's own file (/proc/self/exe), or empty if it cannot be read.
std::filesystem::path RunningExecutable();

}  // namespace Thornquill::App
