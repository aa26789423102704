// The player's stick and buttons turned into movement commands.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "thornquill/Game/Player/IInput.h"
#include "thornquill/Game/Player/PlayerInput.h"

using Thornquill::Game::IInput;
using Thornquill::Game::PlayerInput;

namespace {

// Keeps what the player input writes (the family follower is another such target).
class Commands : public engine::SceneComponent, public IInput {
 public:
  bool jump = false, shift = false, attack = false, swim = false;
  // -9 is a value the input does not produce in these tests, so an expected 0 proves that the axis
  // was written and not just left alone.
  float h = -9.f, v = -9.f;
  bool Jump() const override { return jump; }
  void SetJump(bool x) override { jump = x; }
  bool Sprint() const override { return shift; }
  void SetSprint(bool x) override { shift = x; }
  bool Attack() const override { return attack; }
  void SetAttack(bool x) override { attack = x; }
  float Horizontal() const override { return h; }
  void SetHorizontal(float x) override { h = x; }
  float Vertical() const override { return v; }
  void SetVertical(float x) override { v = x; }
  bool Swim() const override { return swim; }
  void SetSwim(bool x) override { swim = x; }
};

struct Rig {
  engine::Runtime rt;
  engine::input::Input& in = rt.Service<engine::input::Input>();
  Commands* cmd = nullptr;
  PlayerInput* input = nullptr;
  Rig() {
    // The time scale is shared by the whole process. It is reset here and in the destructor so
    // that a test that pauses the game cannot leave the next one paused.
    engine::Time::SetTimeScale(1.f);
    auto& o = rt.CreateObject("Player");
    engine::Runtime::DeferScope scope(rt);  // bindings are looked up on creation
    cmd = &o.AddComponent<Commands>();
    input = &o.AddComponent<PlayerInput>();
    // This must happen before the scope closes: the deferred creation then looks the bindings up
    // in this list, and would find it empty otherwise.
    input->inputs = PlayerInput::DefaultInputs();
  }
  ~Rig() { engine::Time::SetTimeScale(1.f); }
  void Stick(float h, float v, bool sprint) {
    in.SetVirtualAxis("Horizontal", h);
    in.SetVirtualAxis("Vertical", v);
    in.SetVirtualButton("Fire3", sprint);
  }
  // Enough frames for one physics step at least.
  void Step() { rt.StepFrames(3); }
};

// The first three fields are what the player does with the stick and the sprint button, the last
// three what the commands should then hold.
struct StickCase {
  float h, v;
  bool sprint;
  float horizontal, vertical;
  bool shift;
};

}  // namespace

// The sideways numbers fit two steps: take 0.2 off the stick, then keep a fifth of what exceeds
// the threshold. For 0.9 while moving that is 0.7, then 0.55 + 0.15 / 5 = 0.58; for 0.5 while
// sprinting it is 0.3, then 0.2 + 0.1 / 5 = 0.22.
TEST(PlayerInputTest, StickPositionsBecomeCommands) {
  const StickCase cases[] = {
      {0.1f, 1.f, false, 0.f, 1.f, false},    // small turns are ignored
      {0.9f, 0.3f, false, 0.7f, 0.f, false},  // hard sideways push does not creep forward
      {0.9f, 1.f, false, 0.58f, 1.f, false},  // softened beyond 0.55 while moving
      {0.5f, 1.f, true, 0.22f, 2.f, true},    // sprinting: softened beyond 0.2, forward 2
      {0.f, 0.6f, true, 0.f, 0.6f, false},    // sprint needs the stick pushed past 0.7
      {-0.9f, -1.f, false, -0.58f, -1.f, false},
      {-0.9f, -0.6f, false, -0.7f, 0.f, false},  // slightly back with a hard turn: no creeping back
      {0.f, 0.f, true, 0.f, 0.f, false},
  };
  for (const StickCase& c : cases) {
    Rig rig;
    rig.Stick(c.h, c.v, c.sprint);
    rig.Step();
    SCOPED_TRACE(testing::Message() << "stick (" << c.h << ", " << c.v << ") sprint " << c.sprint);
    EXPECT_NEAR(rig.cmd->h, c.horizontal, 1e-5f);
    EXPECT_NEAR(rig.cmd->v, c.vertical, 1e-5f);
    EXPECT_EQ(rig.cmd->shift, c.shift);
  }
}

TEST(PlayerInputTest, PausedGameReadsNoAxesButStillReadsButtons) {
  Rig rig;
  rig.Stick(1.f, 1.f, false);
  rig.in.SetVirtualButton("Fire1", true);
  rig.in.SetVirtualButton("Jump", true);
  rig.Step();
  ASSERT_GT(rig.cmd->v, 0.5f);

  engine::Time::SetTimeScale(0.f);
  rig.Step();  // settles the input; no physics step runs while paused
  // Called by hand because no physics step does it while the time scale is 0. The stick is still
  // pushed to (1, 1), so the zeros below come from the pause, whereas both buttons get through.
  rig.input->UpdateInput();
  EXPECT_EQ(rig.cmd->h, 0.f);
  EXPECT_EQ(rig.cmd->v, 0.f);
  EXPECT_TRUE(rig.cmd->attack);
  EXPECT_TRUE(rig.cmd->jump);

  rig.in.SetVirtualButton("Fire1", false);
  rig.Step();
  rig.input->UpdateInput();
  EXPECT_FALSE(rig.cmd->attack);
}

TEST(PlayerInputTest, BindingsAreFoundByNameWhateverTheCase) {
  engine::Runtime rt;
  auto& in = rt.Service<engine::input::Input>();
  auto& o = rt.CreateObject("Player");
  auto& cmd = o.AddComponent<Commands>();
  PlayerInput* input = nullptr;
  {
    engine::Runtime::DeferScope scope(rt);
    input = &o.AddComponent<PlayerInput>();
    // This binding is reached through its key and the next one through a button name, and both are
    // matched to their commands although the case of their names differs.
    Thornquill::Game::InputUnit bite(engine::input::Key::F);
    bite.name = "Attack";
    Thornquill::Game::InputUnit leap(engine::input::Key::Space, "Jump");
    leap.name = "JUMP";
    input->inputs = {bite, leap};  // no sprint binding: never sprints
  }
  in.KeyDown(engine::input::Key::F);
  in.SetVirtualButton("Jump", true);
  in.SetVirtualButton("Fire3", true);
  in.SetVirtualAxis("Vertical", 1.f);
  rt.StepFrames(3);
  EXPECT_TRUE(cmd.attack);
  EXPECT_TRUE(cmd.jump);
  EXPECT_FALSE(cmd.shift);
  // Sprinting would have doubled this to 2. Fire3 is held, but with no sprint binding it has no
  // effect.
  EXPECT_EQ(cmd.v, 1.f);
  EXPECT_FALSE(input->shift.has_value());
}

TEST(PlayerInputTest, AKeyTappedBetweenTwoFramesGivesOneStepOfItsCommand) {
  struct Case {
    engine::input::Key key;
    // A pointer to member lets one loop watch either flag, so both taps go through the same check.
    bool Commands::*command;
  };
  for (Case c : {Case{engine::input::Key::F, &Commands::attack}, Case{engine::input::Key::Space, &Commands::jump}}) {
    Rig rig;
    rig.Step();
    rig.in.KeyDown(c.key);
    rig.in.KeyUp(c.key);
    int steps = 0, stepsWithCommand = 0;
    rig.cmd->attack = rig.cmd->jump = false;
    for (int i = 0; i < 6; ++i) {
      rig.rt.StepFrames(1);
      ++steps;
      if (rig.cmd->*c.command) ++stepsWithCommand;
      // Cleared by the test after each frame, so a flag seen as true was written in that very
      // frame. Without this, a frame that writes nothing would count an old command again.
      rig.cmd->attack = rig.cmd->jump = false;
    }
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
    EXPECT_EQ(stepsWithCommand, 1) << "the tap counts once, in " << steps << " frames";
  }
}

TEST(PlayerInputTest, ATapInAFrameWithoutAPhysicsStepWaitsForTheNextStep) {
  Rig rig;
  rig.Step();
  rig.cmd->attack = false;
  rig.in.KeyDown(engine::input::Key::F);
  rig.in.KeyUp(engine::input::Key::F);
  rig.rt.Frame(0.f);  // a frame too short for a physics step
  EXPECT_FALSE(rig.cmd->attack);
  // Now a whole fixed step fits in, and it takes the tap that was waiting. The step after it finds
  // nothing left and writes false, so the tap is used up once.
  rig.rt.Frame(engine::Time::FixedDeltaTime());
  EXPECT_TRUE(rig.cmd->attack);
  rig.rt.Frame(engine::Time::FixedDeltaTime());
  EXPECT_FALSE(rig.cmd->attack);
}
