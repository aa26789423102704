#pragma once
// What the program does before the game starts: the log file and crash backtraces, and where
// the content is. Kept out of main() so every way of starting the game does the same.
#include <string>

#include "app/ContentLocator.h"

namespace Thornquill::App {

// "thornquill 0.1.0": what --version prints.
std::string VersionText();

// Debug lines too when verbose; the log file in the state folder (Log::DefaultFilePath());
// a fatal signal's backtrace into it.
void StartLog(bool verbose);

// FindContent in this program's order: `requested` (--content-dir) if given, else content/
// beside the program, the installed content relative to it, the source tree's.
ContentLocation FindGameContent(const std::string& requested);

}  // namespace Thornquill::App
