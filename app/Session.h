#pragma once
// What a game run does around its frame loop: quitting on a signal the way the game quits
// (so it saves), one game per data folder, clearing what a crash mid-save left behind, and
// ending with the message (exit code 2) when the content turns out to be damaged.
#include <functional>
#include <optional>
#include <ostream>

namespace engine {
class Runtime;
}

namespace Thornquill::App {

// SIGTERM, SIGINT and SIGHUP only raise a flag; a second one of them ends the process at
// once (the default action), should the quit itself hang.
void InstallQuitSignalHandlers();
// The signal that asked the game to quit, or 0.
int QuitSignal();
// Adds a runtime service that quits through Runtime::Quit (which saves) at the start of the
// first frame after a quit signal.
void QuitOnSignal(engine::Runtime& runtime);

// Takes the data folder for this run and removes the temporary files that a crash during a
// save left in it. Returns 2 (after a one-line message on `err`) when another game has it.
std::optional<int> ClaimDataFolder(std::ostream& err);

// Runs `run`; a content error thrown by it (a damaged content file met while a scene loads,
// at start-up or later in the frame loop) ends the run with the message and exit code 2.
int ExitOnContentError(std::ostream& err, const std::function<int()>& run);

// In a window, a player who meets a damaged content file (Play loads a damaged town) is not
// thrown out of the game: runs `run`, and on a content error says why on `err` and in the
// log, goes back to the main menu of `runtime`, shows the message there and runs `run` again.
// An error while the menu itself loads ends the run as ExitOnContentError does.
int ReturnToMenuOnContentError(engine::Runtime& runtime, std::ostream& err, const std::function<int()>& run);

}  // namespace Thornquill::App
