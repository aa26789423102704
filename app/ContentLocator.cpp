/*
 * Builds an ordered list of candidate folders and settles on the first that is a directory, noting
 * each one it tests so that a failure can say where it looked.
 */
#include "app/ContentLocator.h"

#include <system_error>

namespace Thornquill::App {

namespace fs = std::filesystem;

std::string ContentLocation::NotFoundMessage() const {
  std::string text = "content folder not found: tried ";
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i > 0) text += ", ";
    text += tried[i].string();
  }
  if (tried.empty()) text += "nothing";
  return text;
}

ContentLocation FindContent(const ContentSearch& search) {
  ContentLocation result;
  std::vector<fs::path> candidates;
  if (!search.requested.empty()) {
    candidates.push_back(search.requested);
  } else {
    if (!search.executable.empty()) {
      const fs::path dir = search.executable.parent_path();
      candidates.push_back(dir / "content");
      // Resolves the ".." by text alone: /usr/bin with ../share/thornquill/content becomes
      // /usr/share/thornquill/content.
      if (!search.installedRelative.empty()) candidates.push_back((dir / search.installedRelative).lexically_normal());
    }
    if (!search.builtIn.empty()) candidates.push_back(search.builtIn);
  }
  for (auto& c : candidates) {
    result.tried.push_back(c);
    // With an error code, a missing or unreadable candidate counts as "no" and the search goes on
    // instead of throwing.
    std::error_code ec;
    if (fs::is_directory(c, ec)) {
      result.folder = c;
      break;
    }
  }
  return result;
}

fs::path RunningExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

}  // namespace Thornquill::App
