// Recording sessions and playing them back with the real thornquill executable: a recorded
// autoplay replays to the same state hash (one that takes a giver's offer and wins the
// mission too), a session recorded in a real window (its input through SDL's event queue)
// replays headless to the same hash, a changed file is refused or drifts at its frame,
// another version or other content is refused unless forced, a replay leaves the player's
// data folder as it was, and a player program's clicks are kept even on buttons the game
// gives new listeners or makes in the frame of the click.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "app/ReplayFile.h"
#include "app/Session.h"
#include "app/Startup.h"
#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickQueue.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;
using Thornquill::App::Recording;

namespace {

struct GameRun {
  int code = -1;
  std::string output;  // standard output and error
};

// Runs the game to its end with the given environment additions (HOME and the XDG folders
// point into `home`, so nothing of the machine's own is touched).
GameRun Thornquill(std::vector<std::string> args, const fs::path& home, std::vector<std::string> env = {}) {
  args.insert(args.begin(), THORNQUILL_EXECUTABLE);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path out = home / "output.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<std::string> all = {"SDL_VIDEODRIVER=dummy",
                                  "SDL_AUDIODRIVER=dummy",
                                  "HOME=" + home.string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_STATE_HOME=" + (home / "state").string(),
                                  "TMPDIR=" + (home / "tmp").string()};
  fs::create_directories(home / "tmp");
  // A sanitizer build's options (its leak suppressions for the GL drivers) hold for the game too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) all.push_back(std::string(name) + "=" + v);
  for (const std::string& e : env) {  // an entry given replaces the default of its name
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(all, [&](const std::string& a) { return a.compare(0, name.size(), name) == 0; });
    all.push_back(e);
  }
  std::vector<char*> envp;
  for (auto& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  GameRun run;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  run.output = ReadText(out);
  return run;
}

// "… state hash 0123456789abcdef" at the end of a record or a replay.
std::string FinalHash(const std::string& output, const char* verb) {
  const std::size_t line = output.find(std::string("thornquill: ") + verb + " ");
  if (line == std::string::npos) return "";
  const std::size_t end = output.find('\n', line);
  const std::size_t at = output.find("state hash ", line);
  if (at == std::string::npos || at > end) return "";
  const std::string hash = output.substr(at + 11, 16);
  return hash.size() == 16 && hash.find_first_not_of("0123456789abcdef") == std::string::npos ? hash : "";
}

// The number right after `marker` in `text`, or -1.
long NumberAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return -1;
  const std::size_t digits = at + marker.size(), end = text.find_first_not_of("0123456789", digits);
  if (end == digits) return -1;
  return std::stol(text.substr(digits, end - digits));
}

// Every file under a folder, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    out[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? ReadText(e.path()) : "<folder>";
  return out;
}

Recording Load(const fs::path& file) {
  std::string why;
  auto r = Thornquill::App::LoadRecording(file, &why);
  EXPECT_TRUE(r) << why;
  return r ? *r : Recording{};
}

void Save(const fs::path& file, const Recording& r) {
  std::string why;
  ASSERT_TRUE(Thornquill::App::SaveRecording(file, r, &why)) << why;
}

class ReplayTest : public ::testing::Test {
 protected:
  TempDir home{false};
  fs::path file = home / "session.tqr";
  std::string recordedHash;
  // Two game minutes of autoplay, recorded.
  void RecordAutoplay() {
    const GameRun rec = Thornquill({"--autoplay", "120", "--seed", "5", "--record", file.string()}, home.Path());
    ASSERT_EQ(rec.code, 0) << rec.output;
    ASSERT_NE(rec.output.find("recorded 7200 frames"), std::string::npos) << rec.output;
    recordedHash = FinalHash(rec.output, "recorded");
    ASSERT_FALSE(recordedHash.empty()) << rec.output;
  }
  GameRun Replay(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--replay", file.string(), "--headless"};
    args.insert(args.end(), more.begin(), more.end());
    return Thornquill(args, home.Path());
  }
};

TEST_F(ReplayTest, TwoMinutesOfAutoplayReplayHeadlessToTheSameHashTwice) {
  RecordAutoplay();
  for (int i = 0; i < 2; ++i) {
    const GameRun run = Replay();
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output.find("drifted"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("replayed 7200 of 7200 frames"), std::string::npos) << run.output;
    EXPECT_EQ(FinalHash(run.output, "replayed"), recordedHash) << run.output;
  }
}

TEST_F(ReplayTest, AnAutoplayThatTakesAnOfferAndWinsTheMissionReplaysHeadlessToTheSameHash) {
  // Long enough for this seed's animal to meet a giver, accept its offer, reach the mission's
  // point and collect the reward: the offer's and the win screen's buttons get new listeners
  // each time they are shown, the frame they are clicked in.
  // The first of a few seeds whose run wins one (how soon the autoplay wins depends on the
  // town and on how it plays, not on the recorder).
  GameRun rec;
  long won = 0;
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    rec = Thornquill({"--autoplay", "170", "--seed", seed, "--record", file.string()}, home.Path());
    ASSERT_EQ(rec.code, 0) << rec.output;
    won = NumberAfter(rec.output, "missions won ");
    if (won >= 1) break;
  }
  ASSERT_GE(won, 1) << "no mission was accepted and won: " << rec.output;
  const std::string hash = FinalHash(rec.output, "recorded");
  ASSERT_FALSE(hash.empty()) << rec.output;
  std::map<std::string, int> clicked;
  for (const auto& f : Load(file).frames)
    for (const std::string& key : f.clicks) ++clicked[key.substr(0, key.find('#'))];
  auto clicks = [&](const std::string& button) {
    int n = 0;
    for (const auto& [path, count] : clicked)
      if (path.size() > button.size() && path.ends_with("/" + button)) n += count;
    return n;
  };
  EXPECT_GE(clicks("Accept"), won) << "the offers' accept was not kept";
  EXPECT_EQ(clicks("Resume"), won) << "the win screen's resume was not kept";

  const GameRun run = Replay();
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("drifted"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("replayed 10200 of 10200 frames"), std::string::npos) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), hash) << run.output;
}

TEST_F(ReplayTest, AnyChangedByteIsRefusedWithItsOffsetOrEndsInADriftAtItsFrame) {
  RecordAutoplay();
  const std::string good = ReadText(file);
  // A byte in the middle of the frames: the record's checksum refuses it.
  std::string bad = good;
  bad[bad.size() / 2] ^= 0x04;
  WriteText(file, bad);
  GameRun run = Replay();
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("thornquill: replay " + file.string() + ": damaged at byte "), std::string::npos)
      << run.output;
  EXPECT_GT(NumberAfter(run.output, "damaged at byte "), 0) << run.output;

  // Changes that keep the checksums whole: the recorded hash of one frame, and one input.
  WriteText(file, good);
  Recording r = Load(file);
  ASSERT_EQ(r.frames.size(), 7200u);
  Recording hashChanged = r;
  hashChanged.frames[4321].hash ^= 1;
  Save(file, hashChanged);
  run = Replay();
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find("drifted at frame 4322:"), std::string::npos) << run.output;

  Recording inputChanged = r;
  std::size_t changedAt = 0;
  for (std::size_t i = 1800; i < inputChanged.frames.size() && !changedAt; ++i)
    for (auto& e : inputChanged.frames[i].events)
      if (e.kind == engine::input::InputEvent::Kind::VirtualAxis && e.name == "Vertical" && e.a.x > 0.5f) {
        e.a.x = -1.f;  // backwards instead of forwards
        changedAt = i + 1;
        break;
      }
  ASSERT_NE(changedAt, 0u) << "the autoplay never pushed forward after the first half minute";
  Save(file, inputChanged);
  run = Replay();
  EXPECT_EQ(run.code, 1) << run.output;
  const long drift = NumberAfter(run.output, "drifted at frame ");
  ASSERT_GT(drift, 0) << run.output;
  EXPECT_GE(static_cast<std::size_t>(drift), changedAt) << run.output;
  EXPECT_LE(static_cast<std::size_t>(drift), changedAt + 2)
      << "the pushed stick moves the animal at the next physics step";
}

TEST_F(ReplayTest, AnotherVersionOrOtherContentIsRefusedUnlessForced) {
  RecordAutoplay();
  Recording r = Load(file);
  r.version = "thornquill 0.0.0-elsewhere";
  Save(file, r);
  GameRun run = Replay();
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("recorded by thornquill 0.0.0-elsewhere"), std::string::npos) << run.output;
  run = Replay({"--force"});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), recordedHash) << run.output;

  // The same content but for one byte of one file.
  r.version = Thornquill::App::VersionText();
  Save(file, r);
  const fs::path content = home / "content";
  fs::copy(THORNQUILL_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path locale = content / "locale" / "en.json";
  WriteText(locale, ReadText(locale) + "\n");
  run = Replay({"--content-dir", content.string()});
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("recorded with other content"), std::string::npos) << run.output;
  run = Replay();
  EXPECT_EQ(run.code, 0) << run.output;
}

TEST_F(ReplayTest, AReplayLeavesThePlayersDataFolderAsItWas) {
  // A real data folder, where the game has played and saved before (the default one).
  const fs::path data = home / "data" / "thornquill";
  GameRun run = Thornquill({"--autoplay", "40", "--seed", "9"}, home.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  ASSERT_TRUE(fs::exists(data / "fernhollow.dat"));
  // Gold in that save, so the game it starts differs from a new one whatever the autoplay won.
  run = Thornquill({"save", "export"}, home.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  std::string json = run.output.substr(std::min(run.output.find('{'), run.output.size()));
  const std::size_t gold = json.find("\"gold\": ");
  ASSERT_NE(gold, std::string::npos) << run.output;
  const std::size_t digits = gold + 8;
  json.replace(digits, json.find_first_not_of("0123456789", digits) - digits, "750");
  WriteText(home / "rich.json", json);
  run = Thornquill({"save", "import", (home / "rich.json").string()}, home.Path());
  ASSERT_EQ(run.code, 0) << run.output;
  fs::remove(home / "rich.json");
  RecordAutoplay();  // from that save
  const auto before = Snapshot(data);
  const auto tmpBefore = Snapshot(home / "tmp");

  run = Replay();
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), recordedHash) << run.output;
  run = Replay({"--data-dir", data.string()});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), recordedHash) << run.output;

  EXPECT_EQ(Snapshot(data), before) << "the replay wrote into the player's data folder";
  EXPECT_EQ(Snapshot(home / "tmp"), tmpBefore) << "the replay's own folder was left behind";

  // The recording carries the save it started from: played from an empty folder instead,
  // the same input makes another game.
  Recording r = Load(file);
  ASSERT_FALSE(r.dataFiles.empty());
  r.dataFiles.clear();
  Save(file, r);
  run = Replay();
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_NE(run.output.find("drifted at frame"), std::string::npos) << run.output;
}

TEST_F(ReplayTest, ARecordingThatCannotBeWrittenIsSaidBeforeThePlayStarts) {
  WriteText(home / "a-file", "not a folder");
  const fs::path where = home / "a-file" / "session.tqr";
  const GameRun run = Thornquill({"--autoplay", "5", "--record", where.string()}, home.Path());
  EXPECT_EQ(run.code, 2) << run.output;
  EXPECT_NE(run.output.find("thornquill: --record: cannot write " + where.string()), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("autoplay 5 s"), std::string::npos) << "it played first: " << run.output;
}

TEST_F(ReplayTest, ASessionCutShortByAKillIsKeptUpToItsLastMinuteOfFrames) {
  // Ten game minutes of autoplay, killed as soon as the first minute of frames is on disk.
  std::vector<std::string> args = {THORNQUILL_EXECUTABLE, "--autoplay", "600", "--record", file.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home.Path().string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_STATE_HOME=" + (home / "state").string()};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended by itself
    std::string why;
    if (auto r = Thornquill::App::LoadRecording(file, &why); r && r->frames.size() >= 3600) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    ::usleep(5000);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before a minute of frames was written";
  const Recording kept = Load(file);
  ASSERT_GE(kept.frames.size(), 3600u);
  EXPECT_LT(kept.frames.size(), 36000u) << "only the end of the run wrote the file";
  EXPECT_EQ(kept.frames.size() % 3600, 0u);
  const GameRun run = Replay();
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("drifted"), std::string::npos) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), Thornquill::App::HashText(kept.frames.back().hash)) << run.output;
}

TEST_F(ReplayTest, UntilAFrameWithAScreenshotRendersThatFrame) {
  if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
  const char* display = std::getenv("DISPLAY");
  if (!display) GTEST_SKIP() << "no display for OpenGL (run the tests under xvfb-run)";
  RecordAutoplay();
  const fs::path png = home / "frame.png";
  std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + display};
  if (const char* auth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
  const GameRun run =
      Thornquill({"--replay", file.string(), "--until", "600", "--screenshot", png.string(), "--hash-every", "300"},
                 home.Path(), env);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("(frame 600)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("thornquill: frame 300 hash "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("replayed 600 of 7200 frames"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("drifted"), std::string::npos) << run.output;
  ASSERT_TRUE(fs::exists(png));
  EXPECT_EQ(ReadText(png).substr(1, 3), "PNG");
}

// A player program's clicks in the frame the game gives the button new listeners, or makes the
// button: the recorder keeps both, by the button's place, and the replay clicks them again.
struct ClickingProgram : engine::SceneComponent {
  bool clicks = true;                 // false in the replay: the recording clicks instead
  int offerFrame = 5, madeFrame = 8;  // frames (from 1) it opens the offer, makes a button
  int* accepted = nullptr;            // told by the listeners the game gives
  int* madeClicked = nullptr;
  int frame = 0;
  void OnFrame() override {
    ++frame;
    auto* accept = Owner().OwnerScene().Find("Canvas/Offer/Accept")->FindComponent<engine::ui::Button>();
    if (frame == offerFrame) {  // the offer opens: its accept gets a listener of this offer's own
      accept->Clicked().RemoveAllListeners();
      accept->Clicked().AddListener([this] { ++*accepted; });
      if (clicks) {
        EXPECT_TRUE(engine::ui::ClickQueue::Get().Click(*accept));
      }
    }
    if (frame == madeFrame) {
      auto& made = Owner().OwnerScene().Find("Canvas")->CreateChild("Made").AddComponent<engine::ui::Button>();
      made.Clicked().AddListener([this] { ++*madeClicked; });
      if (clicks) {
        EXPECT_TRUE(engine::ui::ClickQueue::Get().Click(made));
      }
    }
  }
};

// A part of the game that runs after the program in the frame and reads what the click did.
struct ClickWatcher : engine::SceneComponent {
  const int* accepted = nullptr;
  int frame = 0, sawAcceptedAt = 0;
  void OnFrame() override {
    ++frame;
    if (accepted && *accepted > 0 && sawAcceptedAt == 0) sawAcceptedAt = frame;
  }
};

// A key that presses a button, as the game's own keys do: the click comes of the input.
struct KeyButton : engine::SceneComponent {
  int clicked = 0;
  engine::ui::Button* button = nullptr;
  void OnFrame() override {
    if (engine::input::Input::Get().KeyPressed(engine::input::Key::E)) button->Click();
  }
};

struct ClickScene {
  ClickingProgram* program = nullptr;
  ClickWatcher* watcher = nullptr;
  KeyButton* key = nullptr;
};

ClickScene BuildClickScene(engine::Runtime& rt, int& accepted, int& madeClicked) {
  ClickScene s;
  engine::SceneObject& canvas = rt.CreateObject("Canvas");
  canvas.CreateChild("Offer").CreateChild("Accept").AddComponent<engine::ui::Button>();
  s.program = &rt.CreateObject("Program").AddComponent<ClickingProgram>();
  s.program->accepted = &accepted;
  s.program->madeClicked = &madeClicked;
  s.watcher = &rt.CreateObject("Watcher").AddComponent<ClickWatcher>();
  s.watcher->accepted = &accepted;
  s.key = &rt.CreateObject("Key").AddComponent<KeyButton>();
  s.key->button = &canvas.CreateChild("Eat").AddComponent<engine::ui::Button>();
  s.key->button->Clicked().AddListener([k = s.key] { ++k->clicked; });
  return s;
}

TEST(SessionRecorderTest, KeepsTheProgramsClicksWhereTheReplayMakesThemAgainAndLeavesTheInputsClicksToTheInput) {
  Recording recorded;
  int accepted = 0, madeClicked = 0, sawAt = 0;
  {
    engine::Runtime rt;
    const ClickScene scene = BuildClickScene(rt, accepted, madeClicked);
    Thornquill::App::SessionRecorder recorder(rt, Recording{}, 0, nullptr, true);
    auto& in = engine::input::Input::Get();
    for (int i = 0; i < 10; ++i) {
      if (i == 2) in.KeyDown(engine::input::Key::E);
      if (i == 3) in.KeyUp(engine::input::Key::E);
      rt.Frame(1.f / 60.f);
      recorder.FrameDone();
    }
    recorded = recorder.Result();
    ASSERT_EQ(scene.key->clicked, 1);
    sawAt = scene.watcher->sawAcceptedAt;
  }
  ASSERT_EQ(accepted, 1);
  ASSERT_EQ(madeClicked, 1);
  // The click asked for in frame 5 is made once the frame's components have run.
  EXPECT_EQ(sawAt, 6);
  ASSERT_EQ(recorded.frames.size(), 10u);
  for (std::size_t i = 0; i < recorded.frames.size(); ++i) {
    const std::vector<std::string> want = i == 4   ? std::vector<std::string>{"Canvas/Offer/Accept#0"}
                                          : i == 7 ? std::vector<std::string>{"Canvas/Made#0"}
                                                   : std::vector<std::string>{};
    EXPECT_EQ(recorded.frames[i].clicks, want) << "frame " << i + 1;
  }

  accepted = madeClicked = 0;
  engine::Runtime rt;
  const ClickScene scene = BuildClickScene(rt, accepted, madeClicked);
  scene.program->clicks = false;
  std::ostringstream out;
  const auto result = Thornquill::App::PlayRecording(rt, recorded, {}, out);
  EXPECT_EQ(result.frames, 10u);
  EXPECT_EQ(result.driftFrame, 0u) << out.str();
  EXPECT_EQ(accepted, 1) << "the replay did not accept the offer";
  EXPECT_EQ(madeClicked, 1) << "the replay did not click the button made in the frame";
  EXPECT_EQ(scene.watcher->sawAcceptedAt, sawAt) << "the game saw the click at another point of the frame";
  EXPECT_EQ(scene.key->clicked, 1) << "a click that came of the input was made twice";
}

// A session played in a real window: the keys and the mouse go through SDL's own event queue
// and the window's event loop, the frame times are the window's real ones.
TEST(ReplayWindowTest, ASessionRecordedInTheWindowReplaysHeadlessToTheSameHash) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests under xvfb-run)";
  if (std::getenv("THORNQUILL_NO_GL")) GTEST_SKIP() << "THORNQUILL_NO_GL is set";
  TempDir home{false};
  const fs::path data = home / "data" / "thornquill";
  fs::create_directories(data);
  engine::Application::SetDataFolder(data);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path file = home / "window.tqr";
  std::string recordedHash;
  glm::vec3 start{0.f}, end{0.f};
  {
    Thornquill::Game::LoadAssets(THORNQUILL_CONTENT_DIR);
    engine::Runtime rt;
    engine::GameWindowOptions wo;
    wo.size = {800, 600};
    wo.fontFolder = fs::path(THORNQUILL_CONTENT_DIR) / "fonts";
    std::string why;
    auto window = engine::GameWindow::Open(rt, wo, &why);
    ASSERT_TRUE(window) << why;
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 11});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    Recording header;
    header.version = Thornquill::App::VersionText();
    header.contentHash = Thornquill::App::HashContentFolder(THORNQUILL_CONTENT_DIR);
    header.seed = 11;
    header.size = wo.size;
    header.dataFiles = Thornquill::App::ReadCarriedDataFiles(data);
    Thornquill::App::SessionRecorder recorder(rt, header);
    auto body = [&] { return rt.Scenes().Active()->Find("Player/Models")->Node().Child(0)->Position(); };
    auto push = [&](Uint32 type, SDL_Keycode key) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = key;
      e.key.windowID = SDL_GetWindowID(window->Native().Native());
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    for (int frame = 0; frame < 400; ++frame) {
      if (frame == 30) start = body();
      if (frame == 30) push(SDL_KEYDOWN, SDLK_w);
      if (frame == 120) push(SDL_KEYDOWN, SDLK_a);
      if (frame == 160) push(SDL_KEYUP, SDLK_a);
      if (frame == 200) push(SDL_KEYDOWN, SDLK_SPACE);
      if (frame == 204) push(SDL_KEYUP, SDLK_SPACE);
      if (frame == 250) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = SDL_GetWindowID(window->Native().Native());
        m.motion.x = 400;
        m.motion.y = 300;
        m.motion.xrel = 60;
        ASSERT_EQ(SDL_PushEvent(&m), 1);
      }
      if (frame == 300) push(SDL_KEYUP, SDLK_w);
      ASSERT_TRUE(window->PumpEvents());
      window->Frame();
      recorder.FrameDone();
    }
    end = body();
    const Recording& r = recorder.Result();
    ASSERT_EQ(r.frames.size(), 400u);
    Save(file, r);
    recordedHash = Thornquill::App::HashText(r.frames.back().hash);
    rt.Quit();
  }
  // (How far depends on the window's real frame times: on a busy machine the walk is short.)
  EXPECT_GT(glm::length(end - start), 0.5f) << "the keys held in the window walked the animal";
  const GameRun run = Thornquill({"--replay", file.string(), "--headless"}, home.Path());
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("drifted"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("replayed 400 of 400 frames"), std::string::npos) << run.output;
  EXPECT_EQ(FinalHash(run.output, "replayed"), recordedHash) << run.output;
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
