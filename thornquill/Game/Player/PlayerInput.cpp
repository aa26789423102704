#include "thornquill/Game/Player/PlayerInput.h"

#include <cctype>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalInput.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/IInput.h"

namespace Thornquill::Game {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Keeps the part of `x` beyond ±threshold at a fifth of its size.
float Soften(float x, float threshold) {
  if (x > threshold) return (x - threshold) * 0.2f + threshold;
  if (x < -threshold) return (x + threshold) * 0.2f - threshold;
  return x;
}

bool Held(const std::optional<InputUnit>& unit) { return unit && unit->GetInput(); }

// The binding went down during this frame (it may be up again already: a quick tap).
bool Pressed(const std::optional<InputUnit>& unit) {
  if (!unit) return false;
  auto& in = engine::input::Input::Get();
  if (unit->type == InputType::Key) return unit->key != engine::input::Key::None && in.KeyPressed(unit->key);
  return in.ButtonPressed(unit->input);
}

}  // namespace

std::vector<InputUnit> PlayerInput::DefaultInputs() {
  InputUnit a("Fire1");
  a.name = "attack";
  InputUnit j("Jump");
  j.name = "jump";
  InputUnit s("Fire3");
  s.name = "speedup";
  return {a, j, s};
}

void PlayerInput::OnCreate() {
  character = FindComponent<IInput>();
  if (!character) animal_ = FindComponent<engine::AnimalInput>();
  auto find = [&](const char* wanted) -> std::optional<InputUnit> {
    for (const InputUnit& u : inputs)
      if (Lower(u.name) == wanted) return u;
    return std::nullopt;
  };
  attack = find("attack");
  jump = find("jump");
  shift = find("speedup");
}

void PlayerInput::OnPhysicsStep() { UpdateInput(); }

// A press in a frame without a physics step waits for the next step.
void PlayerInput::OnFrame() {
  const long frame = static_cast<long>(engine::Time::FrameCount());
  if (Pressed(attack) && biteFrame_ != frame) biteWaiting_ = true;
  if (Pressed(jump) && jumpFrame_ != frame) jumpWaiting_ = true;
}

bool PlayerInput::Tapped(const std::optional<InputUnit>& unit, bool& waiting, long& seenFrame) {
  const long frame = static_cast<long>(engine::Time::FrameCount());
  bool tapped = waiting;
  waiting = false;
  if (Pressed(unit) && seenFrame != frame) {
    seenFrame = frame;
    tapped = true;
  }
  return tapped;
}

void PlayerInput::UpdateInput() {
  auto& in = engine::input::Input::Get();
  if (engine::Time::TimeScale() > 0.f) {
    h = in.AxisRaw(horizontal);
    v = in.AxisRaw(vertical);
  } else {
    h = 0.f;
    v = 0.f;
  }

  // A hard sideways push neither creeps forward nor slightly back.
  if (std::fabs(h) > 0.75f && (std::fabs(v) < 0.5f || (v > -0.75f && v < 0.f))) v = 0.f;

  // Dead zone on the turn.
  if (std::fabs(h) < 0.2f)
    h = 0.f;
  else
    h += h > 0.f ? -0.2f : 0.2f;

  speedup = Held(shift);

  // Turning softened while moving forward or back: more so while sprinting.
  if (std::fabs(v) > 0.5f) {
    if (speedup && std::fabs(h) > kInputFastThreshold)
      h = Soften(h, kInputFastThreshold);
    else if (std::fabs(h) > kInputSlowThreshold)
      h = Soften(h, kInputSlowThreshold);
  }

  bool sprint = speedup;
  if (speedup && v > 0.7f)
    v = 2.f;
  else
    sprint = false;
  // A button pressed and let go between two frames still counts, for one step.
  const bool bite = Tapped(attack, biteWaiting_, biteFrame_) || Held(attack);
  const bool leap = Tapped(jump, jumpWaiting_, jumpFrame_) || Held(jump);

  if (IInput* target = character.Get()) {
    target->SetSprint(sprint);
    target->SetHorizontal(h);
    target->SetVertical(v);
    target->SetAttack(bite);
    target->SetJump(leap);
  } else if (engine::AnimalInput* animal = animal_.Get()) {
    // The stats may join the animal's root after this component was made.
    if (!stats) stats = FindComponentInParents<CharacterStats>();
    if (CharacterStats* st = stats.Get(); st && sprint) {
      if (st->Energy() <= 1.f) {
        sprint = false;
        v = 1.f;
      } else {
        st->SetEnergy(st->Energy() - kSprintEnergyPerSecond * engine::Time::FixedDeltaTime());
      }
    }
    animal->space = engine::InputSpace::Character;
    animal->shift = sprint;
    animal->horizontal = h;
    animal->vertical = v;
    animal->attack = bite;
    animal->jump = leap;
  }
}

}  // namespace Thornquill::Game
