/*
 * Builds the version text, starts the log and crash log, and finds the content folder.
 */
#include "app/Startup.h"

#include "app/Version.h"
#include "engine/core/CrashLog.h"
#include "engine/core/Log.h"

#ifndef THORNQUILL_CONTENT_DIR
#define THORNQUILL_CONTENT_DIR "content"
#endif
#ifndef THORNQUILL_INSTALLED_CONTENT_REL
// Starts from the program's folder: from /usr/bin it leads to /usr/share/thornquill/content.
#define THORNQUILL_INSTALLED_CONTENT_REL "../share/thornquill/content"
#endif

namespace Thornquill::App {

std::string VersionText() { return std::string("thornquill ") + kVersion; }

void StartLog(bool verbose) {
  engine::Log::SetLevel(verbose ? engine::LogLevel::Debug : engine::LogLevel::Info);
  engine::Log::OpenFile(engine::Log::DefaultFilePath(), VersionText());
  // Comes after OpenFile, because it is given the path of the log in use.
  engine::CrashLog::Install(engine::Log::FilePath());
}

ContentLocation FindGameContent(const std::string& requested) {
  auto found = FindContent({requested, RunningExecutable(), THORNQUILL_INSTALLED_CONTENT_REL, THORNQUILL_CONTENT_DIR});
  if (found.Found()) engine::Log::Debug("Content folder: {}", found.folder.string());
  return found;
}

}  // namespace Thornquill::App
