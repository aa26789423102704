#pragma once
// `thornquill save export [FILE]` prints a save file (default: the one in the data folder)
// as JSON; `thornquill save import JSON_FILE [FILE]` writes a save file from such JSON,
// safely (a new file renamed into place; an unreadable file there is kept aside). Import
// writes only what the game reads back, and names on standard error, one line each, the
// values the game will put back in range. Bad input, and a FILE that cannot be read at
// all, get a one-line error naming the field, byte offset or reason, and exit code 2.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace Thornquill::App {

// `args` are the words after "save"; `contentDir` is the game's content (the limits of the
// saved values), the built-in content folder when empty. Returns the process exit code.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::filesystem::path& contentDir = {});

}  // namespace Thornquill::App
