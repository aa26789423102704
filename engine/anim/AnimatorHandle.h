#pragma once
// AnimatorHandle: a running animation state machine on a scene object. It holds the values
// of the parameters of its definition (float, int, bool, trigger), advances the current
// state's clock and takes the first transition whose conditions hold. A trigger stays set
// until a transition that tests it fires, which consumes it (so one trigger fires one
// transition).
//
// Parameters and states are addressed by hashed id (AnimatorHandle::Id("Speed")); the
// name overloads hash on every call and are meant for tools and tests.
//
// Update modes: Normal (each frame on game time, so it stops at time scale 0),
// UnscaledTime (each frame on real time: menus that animate the model while the game is
// paused), PhysicsStep (each physics step).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/core/EventList.h"
#include "engine/core/SceneComponent.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime, PhysicsStep };

class AnimatorHandle : public SceneComponent {
 public:
  AnimatorHandle() = default;
  explicit AnimatorHandle(std::shared_ptr<const AnimatorDefinition> definition);

  static int Id(std::string_view name) { return AnimNameId(name); }

  // Replaces the definition: parameters go to their defaults and the machine to its
  // default state. nullptr leaves an animator that ignores every call.
  void SetDefinition(std::shared_ptr<const AnimatorDefinition> definition);
  const AnimatorDefinition* Definition() const { return def_.get(); }
  // Parameters back to their defaults, pending triggers cleared, default state entered.
  void Reset();

  // --- parameters. Unknown ids and calls that do not fit the parameter's kind are ignored
  // with one warning per animator definition and id.
  void SetFloat(int id, float value);
  void SetInt(int id, int value);
  void SetBool(int id, bool value);
  void FireTrigger(int id);
  void ClearTrigger(int id);
  float GetFloat(int id) const;
  int GetInt(int id) const;
  bool GetBool(int id) const;
  bool IsTriggerSet(int id) const;
  bool HasParameter(int id) const;

  void SetFloat(std::string_view name, float v) { SetFloat(Id(name), v); }
  void SetInt(std::string_view name, int v) { SetInt(Id(name), v); }
  void SetBool(std::string_view name, bool v) { SetBool(Id(name), v); }
  void FireTrigger(std::string_view name) { FireTrigger(Id(name)); }
  void ClearTrigger(std::string_view name) { ClearTrigger(Id(name)); }
  float GetFloat(std::string_view name) const { return GetFloat(Id(name)); }
  int GetInt(std::string_view name) const { return GetInt(Id(name)); }
  bool GetBool(std::string_view name) const { return GetBool(Id(name)); }
  bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(Id(name)); }

  // --- states
  bool IsInState(int stateId) const;
  bool IsInState(std::string_view name) const { return IsInState(Id(name)); }
  // Empty / 0 without a definition.
  const std::string& CurrentStateName() const;
  int CurrentStateId() const;
  // Seconds spent in the current state (scaled by speeds), and the same in clip lengths.
  float StateTime() const { return stateTime_; }
  float NormalizedTime() const;
  // The state being blended out after a transition with a blend time, and how far the
  // blend into the current state has come (1 when there is none).
  const std::string& PreviousStateName() const;
  float BlendWeight() const { return blendWeight_; }
  // Enters a state at once, bypassing the transitions. False for an unknown state.
  bool Play(int stateId);
  bool Play(std::string_view name) { return Play(Id(name)); }

  // --- timing
  void SetSpeed(float speed) { speed_ = speed > 0.f ? speed : 0.f; }
  float Speed() const { return speed_; }
  void SetUpdateMode(AnimatorUpdateMode mode) { mode_ = mode; }
  AnimatorUpdateMode UpdateMode() const { return mode_; }
  // Advances the machine by `seconds` of its own time base (times the speed). The frame
  // loop calls it; tools may too.
  void Advance(float seconds);

  // Raised with the state's name each time a state is entered (by a transition or Play).
  EventList<const std::string&> StateEntered;

 protected:
  void OnPhysicsStep() override;
  void OnFrame() override;

 private:
  struct Slot {
    float f = 0.f;
    int i = 0;
    bool b = false;
  };
  // Index of the parameter for a call of `kind`, or -1 (warned once).
  int Resolve(int id, AnimParamKind kind, bool forWrite) const;
  bool Holds(const AnimatorDefinition::ConditionInfo& c) const;
  void Enter(int state, float blendSeconds);

  std::shared_ptr<const AnimatorDefinition> def_;
  std::vector<Slot> values_;
  int state_ = -1;
  int previous_ = -1;
  float stateTime_ = 0.f;
  float blendWeight_ = 1.f;
  float blendSeconds_ = 0.f;
  float speed_ = 1.f;
  AnimatorUpdateMode mode_ = AnimatorUpdateMode::Normal;
};

}  // namespace engine
