#pragma once
// `thornquill save export [FILE]` prints a save file (default: the one in the data folder)
// as JSON; `thornquill save import JSON_FILE [FILE]` writes a save file from such JSON,
// safely (a new file renamed into place; an unreadable file there is kept aside).
// Bad input gets a one-line error naming the field or byte offset, and exit code 2.
#include <ostream>
#include <string>
#include <vector>

namespace Thornquill::App {

// `args` are the words after "save". Returns the process exit code.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Thornquill::App
