/*
 * Makes a uniquely named folder under the system's temporary directory, deletes it with its
 * contents on destruction, and reads and writes whole text files.
 */
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/PrefsStore.h"

namespace testing_support {

TempDir::TempDir(bool makeDataFolder) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "thornquill-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot make a temporary folder " + tmpl + ": " + std::strerror(errno));
  // mkdtemp fills in the X's in place, so tmpl now holds the real name.
  path_ = tmpl;
  if (makeDataFolder) {
    engine::Application::SetDataFolder(path_);
    // Drops preferences loaded from an earlier data folder.
    engine::PrefsStore::Reload();
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace testing_support
