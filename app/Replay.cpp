/*
 * Records the input of a running game frame by frame and plays it back, using a hash of the game
 * state to show whether both runs agree. While recording, events gather in a pending list until
 * the input service announces a frame; that opens a frame record, clicks are added to it, and
 * FrameDone closes it with the hash. Playback keeps the same order: standing events once, then for
 * each frame its events, its clicks, the frame itself and the comparison. The helpers supply what
 * a recording needs around that: a content fingerprint, the carried data files and names for
 * buttons that hold across runs.
 */
#include "app/Replay.h"

#include <stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "engine/core/AtomicFile.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickQueue.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Replay/StateHash.h"

namespace Thornquill::App {
namespace fs = std::filesystem;
using engine::input::InputEvent;

// Hashes paths relative to the folder, so the same content gives the same value wherever it is
// installed. Directory iteration has no fixed order, which is why the list is sorted first.
std::uint64_t HashContentFolder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(folder));
  std::sort(files.begin(), files.end());
  Game::StateHasher h;
  for (const fs::path& rel : files) {
    h.Add(std::string_view(rel.generic_string()));
    const auto bytes = engine::ReadWholeFile(folder / rel);
    // The size goes in ahead of the bytes so that the end of one file and the start of the next
    // cannot be confused. A file that cannot be read counts as size 0.
    h.Add(static_cast<std::uint64_t>(bytes ? bytes->size() : 0));
    if (bytes) h.Bytes(bytes->data(), bytes->size());
  }
  return h.Value();
}

// Stores bare file names without their folder, because DecodeRecording refuses names holding a
// separator. A file that is absent or cannot be read is left out without an error.
std::vector<ReplayDataFile> ReadCarriedDataFiles(const fs::path& folder) {
  std::vector<ReplayDataFile> out;
  const std::string names[] = {fs::path(Data::SaveData::savePath).filename().string(),
                               std::string(engine::PrefsStore::kFileName)};
  for (const std::string& name : names) {
    std::error_code ec;
    if (!fs::is_regular_file(folder / name, ec)) continue;
    if (const auto bytes = engine::ReadWholeFile(folder / name))
      out.push_back({name, std::string(bytes->begin(), bytes->end())});
  }
  return out;
}

std::string HashText(std::uint64_t hash) {
  // Sixteen hex digits and the terminator. Leading zeros are kept, so 255 prints as
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

// The version is compared first, so a recording that differs in both version and content is
// refused with the version as its reason.
std::string RefusalOf(const Recording& r, const std::string& version, std::uint64_t contentHash) {
  if (r.version != version)
    return "it was recorded by " + r.version + ", this is " + version + " (--force plays it anyway)";
  if (r.contentHash != contentHash)
    return "it was recorded with other content (content hash " + HashText(r.contentHash) + ", this content " +
           HashText(contentHash) + "; --force plays it anyway)";
  return {};
}

// --- buttons by their place ------------------------------------------------------------------

namespace {

// Climbs from the button to its root and puts each parent's name in front: "Eat", then "Food/Eat",
// then "Canvas/Food/Eat".
std::string PathOf(const engine::ui::Button& b) {
  std::string path;
  for (const engine::SceneNode* n = &b.Node(); n; n = n->Parent())
    path = path.empty() ? n->Owner().Name() : n->Owner().Name() + "/" + path;
  return path;
}

}  // namespace

// Counts the buttons of the same path that FindAll lists before this one, so the second
// "Canvas/Food/Eat" ends in #1. A key only finds the same button again if the replay lists buttons
// of equal path in the same order.
std::string ButtonKey(engine::Runtime& rt, const engine::ui::Button& button) {
  const std::string path = PathOf(button);
  int index = 0;
  for (const engine::ui::Button* b : rt.FindAll<engine::ui::Button>(true)) {
    if (b == &button) break;
    if (PathOf(*b) == path) ++index;
  }
  return path + "#" + std::to_string(index);
}

// Builds each candidate's key with ButtonKey, so the lookup cannot disagree with how keys were
// made. Every key scans the buttons again, so the cost grows with the square of their number.
engine::ui::Button* FindButton(engine::Runtime& rt, std::string_view key) {
  for (engine::ui::Button* b : rt.FindAll<engine::ui::Button>(true))
    if (ButtonKey(rt, *b) == key) return b;
  return nullptr;
}

// --- recording ------------------------------------------------------------------------------

SessionRecorder::SessionRecorder(engine::Runtime& runtime, Recording recording, int hashEvery, std::ostream* out,
                                 bool recordClicks)
    : rt_(runtime), recording_(std::move(recording)), hashEvery_(hashEvery), out_(out), recordClicks_(recordClicks) {
  auto& in = runtime.Service<engine::input::Input>();
  recording_.standing = in.StandingEvents();
  // The recording passed in supplies the header and the data files; frames it may already hold are
  // dropped.
  recording_.frames.clear();
  in.SetObserver(this);
  // The clicks a player program makes (through the click queue), each told as it is made and
  // before the button's listeners: the game may replace those listeners at any time (an
  // offer's Accept gets new ones each time it opens, maybe in the very frame it is clicked),
  // and its own may change the scenes the key is taken from. Clicks that come of the recorded
  // input (a key that presses a button) are not kept: the replay makes them from the input.
  if (recordClicks_)
    runtime.Service<engine::ui::ClickQueue>().SetObserver([this](engine::ui::Button& b) {
      // A click outside an open frame is not kept, since there is no frame record it belongs to.
      if (frameOpen_) recording_.frames.back().clicks.push_back(ButtonKey(rt_, b));
    });
}

SessionRecorder::~SessionRecorder() {
  // rt_ may refer to a runtime that is already gone, so only its address is compared before
  // anything is called on it.
  if (engine::Runtime::TryCurrent() != &rt_) return;
  if (recordClicks_)
    if (auto* clicks = rt_.FindService<engine::ui::ClickQueue>()) clicks->SetObserver(nullptr);
  // Another observer may have been set since, and that one must stay.
  if (auto* in = rt_.FindService<engine::input::Input>(); in && in->Observer() == this) in->SetObserver(nullptr);
}

// Keeps an on-screen value only when it differs from the last one of that name; the first is kept
// because the map has no entry yet. An axis set to 0.5, 0.5 and 0 leaves two events. Other kinds
// of events are all kept.
void SessionRecorder::OnInputEvent(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::VirtualAxis) {
    auto it = virtualAxes_.find(e.name);
    // Bitwise: NaN is always kept (the service reads it as 0, a change maybe).
    if (it != virtualAxes_.end() && it->second == e.a.x) return;
    virtualAxes_[e.name] = e.a.x;
  } else if (e.kind == InputEvent::Kind::VirtualButton) {
    const bool held = e.code != 0;
    auto it = virtualButtons_.find(e.name);
    if (it != virtualButtons_.end() && it->second == held) return;
    virtualButtons_[e.name] = held;
  }
  pending_.push_back(e);
}

void SessionRecorder::OnInputFrame(float unscaledDeltaTime) {
  ReplayFrame f;
  f.deltaTime = unscaledDeltaTime;
  f.events = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before the next
  // frame's events arrive.
  pending_.clear();
  recording_.frames.push_back(std::move(f));
  frameOpen_ = true;
}

void SessionRecorder::FrameDone() {
  if (!frameOpen_) return;  // no frame ran (the game had quit)
  frameOpen_ = false;
  ReplayFrame& f = recording_.frames.back();
  f.hash = Game::HashGameState(rt_);
  // The count includes the frame just closed, so numbering starts at 1 and a hashEvery of 60
  // prints at 60, 120 and so on.
  const std::uint64_t n = recording_.frames.size();
  if (out_ && hashEvery_ > 0 && n % static_cast<std::uint64_t>(hashEvery_) == 0)
    *out_ << "thornquill: frame " << n << " hash " << HashText(f.hash) << "\n";
}

// --- the data folder of a replay ----------------------------------------------------------

ReplayDataFolder::ReplayDataFolder(const std::vector<ReplayDataFile>& files) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  // mkdtemp overwrites the X characters in place, so the pattern has to be a writable string and
  // holds the real folder name afterwards.
  std::string pattern = ((ec ? fs::path("/tmp") : base) / "thornquill-replay-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make a temporary data folder from " + pattern;
    return;
  }
  // Set only once the folder exists, so the destructor removes nothing it did not make. If a file
  // below cannot be written, the path stays set along with the error, so callers need to look at
  // Error() and not only at Path().
  path_ = pattern;
  for (const ReplayDataFile& f : files) {
    const engine::FileResult r = engine::WriteFileAtomically(path_ / f.name, std::string_view(f.bytes));
    if (!r.ok) {
      error_ = r.error;
      return;
    }
  }
}

ReplayDataFolder::~ReplayDataFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// --- playing back ---------------------------------------------------------------------------

ReplayResult PlayRecording(engine::Runtime& rt, const Recording& r, const ReplayOptions& options, std::ostream& out) {
  ReplayResult result;
  auto& in = rt.Service<engine::input::Input>();
  // The player program's clicks are made again by the click queue, where it made them.
  auto& clicks = rt.Service<engine::ui::ClickQueue>();
  for (const InputEvent& e : r.standing) in.Apply(e);
  // A limit beyond the recording is cut to its length: 500 asked of 300 frames plays 300.
  const std::uint64_t last =
      options.until > 0 ? std::min<std::uint64_t>(options.until, r.frames.size()) : r.frames.size();
  for (std::uint64_t i = 0; i < last && !rt.QuitRequested(); ++i) {
    const ReplayFrame& f = r.frames[i];
    if (options.beforeFrame && !options.beforeFrame(f)) break;
    for (const InputEvent& e : f.events) in.Apply(e);
    // Passes a lookup instead of a pointer, so the button is found by its key when the queue calls
    // the function. The key is copied into it and does not depend on the loop variable.
    for (const std::string& key : f.clicks) clicks.Click([&rt, key] { return FindButton(rt, key); });
    rt.Frame(f.deltaTime);
    result.frames = i + 1;
    result.hash = Game::HashGameState(rt);
    if (options.hashEvery > 0 && result.frames % static_cast<std::uint64_t>(options.hashEvery) == 0)
      out << "thornquill: frame " << result.frames << " hash " << HashText(result.hash) << "\n";
    // Frames count from 1, so 0 means no drift so far. Only the first difference is reported,
    // since one changed state tends to spoil the hashes after it, and playback goes on regardless.
    if (result.driftFrame == 0 && result.hash != f.hash) {
      result.driftFrame = result.frames;
      result.recordedHash = f.hash;
      result.replayedHash = result.hash;
      out << "thornquill: the replay drifted at frame " << result.frames << ": recorded hash " << HashText(f.hash)
          << ", replayed " << HashText(result.hash) << "\n";
    }
  }
  return result;
}

}  // namespace Thornquill::App
