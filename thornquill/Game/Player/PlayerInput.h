#pragma once
// PlayerInput: turns the stick and buttons (on-screen, keys or a controller, all through the
// virtual input layer) into movement commands for the character on the same object, every
// physics step. A hard sideways push does not creep forward, small turns are ignored, and
// turning is softened while moving so a running animal does not spin.
//
// The commands go to the IInput on the object (the simple controller); an animal moved by
// the locomotion controller gets them through its AnimalInput instead.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Player/InputUnit.h"

namespace engine {
class AnimalInput;
}

namespace Thornquill::Game {

class IInput;
class CharacterStats;

class PlayerInput : public engine::SceneComponent {
 public:
  static constexpr float kInputSlowThreshold = 0.55f;
  static constexpr float kInputFastThreshold = 0.2f;
  // Sprinting the animal costs this much energy a second. The stats win back 2.5 a second
  // on their own, so a full bar of 20 lasts about eight seconds of sprinting; with 1 or less
  // left the animal runs instead until it has caught its breath.
  static constexpr float kSprintEnergyPerSecond = 5.f;

  std::string horizontal = "Horizontal";
  std::string vertical = "Vertical";
  // Button bindings; those named "attack", "jump" and "speedup" are used.
  std::vector<InputUnit> inputs;
  engine::Ref<IInput> character;
  // Whose energy a sprint of the animal spends (found on the object or above it).
  engine::Ref<CharacterStats> stats;
  float h = 0.f;
  float v = 0.f;
  std::optional<InputUnit> attack, jump, shift;
  bool speedup = false;

  // The default bindings of the game: "Fire1" bites, "Jump" jumps, "Fire3" sprints.
  static std::vector<InputUnit> DefaultInputs();

  // Reads the input and writes the commands (what each physics step does).
  void UpdateInput();

 protected:
  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnFrame() override;

 private:
  // A press of `unit` not yet turned into a command (seen in this step or left waiting by a
  // frame without a step); each press counts once.
  static bool Tapped(const std::optional<InputUnit>& unit, bool& waiting, long& seenFrame);
  bool biteWaiting_ = false, jumpWaiting_ = false;
  long biteFrame_ = -1, jumpFrame_ = -1;
  engine::Ref<engine::AnimalInput> animal_;
};

}  // namespace Thornquill::Game
