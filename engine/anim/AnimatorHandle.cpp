/*
 * Runs an animation state machine: callers set parameter values, and each update advances the
 * current state's clock, moves any blend forward and then looks for one transition to take. The
 * shared definition supplies the layout, so values_ runs parallel to its parameter list, while
 * state_ and previous_ index its state list, with -1 for none. Setters and getters turn an id into
 * such an index through Resolve, which rejects calls that do not fit. Resets, direct plays and
 * transitions all change state through Enter, which keeps the clock, the blend and the
 * StateEntered event in step.
 */
#include "engine/anim/AnimatorHandle.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
const std::string kNoName;

// The kind sits above the 32 bits of the id, so one id misused as two different kinds gives two
// separate keys. Casting through uint32_t first keeps a negative id from sign-extending over the
// kind's bits.
bool FirstWarning(const AnimatorDefinition* def, int id, AnimParamKind kind) {
  return def->FirstReport(static_cast<std::uint32_t>(id) | (static_cast<std::uint64_t>(kind) << 32));
}
}  // namespace

AnimatorHandle::AnimatorHandle(std::shared_ptr<const AnimatorDefinition> definition) {
  SetDefinition(std::move(definition));
}

// The definition must be in place before Reset, which sizes the values and picks the default state
// from it.
void AnimatorHandle::SetDefinition(std::shared_ptr<const AnimatorDefinition> definition) {
  def_ = std::move(definition);
  Reset();
}

// Speed and update mode survive a reset. With a definition, listeners of StateEntered hear the
// default state being entered; without one, the values stay empty and the state stays -1, which
// the other methods test for.
void AnimatorHandle::Reset() {
  values_.clear();
  state_ = previous_ = -1;
  stateTime_ = 0.f;
  blendWeight_ = 1.f;
  if (!def_) return;
  values_.resize(def_->Parameters().size());
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const auto& p = def_->Parameters()[i];
    // All three fields are filled whatever the kind: a default of 1.7 gives f = 1.7, i = 1 and b =
    // true. A trigger is the exception and starts unset even with a nonzero default.
    values_[i].f = p.defaultValue;
    values_[i].i = static_cast<int>(p.defaultValue);
    values_[i].b = p.kind != AnimParamKind::Trigger && p.defaultValue != 0.f;
  }
  Enter(def_->DefaultStateIndex(), 0.f);
}

// A returned index is valid for both values_ and the definition's parameters, so callers use it
// without a further range check. forWrite matters only for unknown ids: reading one is silent,
// while a wrong kind is reported for reads and writes alike.
int AnimatorHandle::Resolve(int id, AnimParamKind kind, bool forWrite) const {
  if (!def_) return -1;
  const int i = def_->ParameterIndex(id);
  if (i < 0) {
    if (forWrite && FirstWarning(def_.get(), id, kind))
      Log::Warning("Animator \"{}\" has no parameter with id {} (a {} was set)", def_->Name(), id,
                   AnimParamKindName(kind));
    return -1;
  }
  const auto& p = def_->Parameters()[static_cast<std::size_t>(i)];
  if (p.kind != kind) {
    if (FirstWarning(def_.get(), id, kind))
      Log::Warning("Animator \"{}\": parameter \"{}\" is a {}, not a {}", def_->Name(), p.name,
                   AnimParamKindName(p.kind), AnimParamKindName(kind));
    return -1;
  }
  return i;
}

void AnimatorHandle::SetFloat(int id, float value) {
  const int i = Resolve(id, AnimParamKind::Float, true);
  if (i < 0) return;
  // A stored NaN would make both Greater and Less fail for as long as it stayed there, so the
  // previous value is kept instead.
  if (!std::isfinite(value)) {
    Log::Warning("Animator \"{}\": ignored a non-finite value for \"{}\"", def_->Name(),
                 def_->Parameters()[static_cast<std::size_t>(i)].name);
    return;
  }
  values_[static_cast<std::size_t>(i)].f = value;
}

void AnimatorHandle::SetInt(int id, int value) {
  const int i = Resolve(id, AnimParamKind::Int, true);
  if (i >= 0) values_[static_cast<std::size_t>(i)].i = value;
}

void AnimatorHandle::SetBool(int id, bool value) {
  const int i = Resolve(id, AnimParamKind::Bool, true);
  if (i >= 0) values_[static_cast<std::size_t>(i)].b = value;
}

void AnimatorHandle::FireTrigger(int id) {
  const int i = Resolve(id, AnimParamKind::Trigger, true);
  if (i >= 0) values_[static_cast<std::size_t>(i)].b = true;
}

void AnimatorHandle::ClearTrigger(int id) {
  const int i = Resolve(id, AnimParamKind::Trigger, true);
  if (i >= 0) values_[static_cast<std::size_t>(i)].b = false;
}

float AnimatorHandle::GetFloat(int id) const {
  const int i = Resolve(id, AnimParamKind::Float, false);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].f : 0.f;
}

int AnimatorHandle::GetInt(int id) const {
  const int i = Resolve(id, AnimParamKind::Int, false);
  return i >= 0 ? values_[static_cast<std::size_t>(i)].i : 0;
}

bool AnimatorHandle::GetBool(int id) const {
  const int i = Resolve(id, AnimParamKind::Bool, false);
  return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

bool AnimatorHandle::IsTriggerSet(int id) const {
  const int i = Resolve(id, AnimParamKind::Trigger, false);
  return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

bool AnimatorHandle::HasParameter(int id) const { return def_ && def_->ParameterIndex(id) >= 0; }

bool AnimatorHandle::IsInState(int stateId) const {
  return def_ && state_ >= 0 && def_->States()[static_cast<std::size_t>(state_)].id == stateId;
}

const std::string& AnimatorHandle::CurrentStateName() const {
  return (def_ && state_ >= 0) ? def_->States()[static_cast<std::size_t>(state_)].name : kNoName;
}

int AnimatorHandle::CurrentStateId() const {
  return (def_ && state_ >= 0) ? def_->States()[static_cast<std::size_t>(state_)].id : 0;
}

const std::string& AnimatorHandle::PreviousStateName() const {
  return (def_ && previous_ >= 0) ? def_->States()[static_cast<std::size_t>(previous_)].name : kNoName;
}

// Not wrapped at the end of the clip: 3 seconds in a state of length 2 gives 1.5, so the whole
// part counts completed passes.
float AnimatorHandle::NormalizedTime() const {
  if (!def_ || state_ < 0) return 0.f;
  return stateTime_ / def_->States()[static_cast<std::size_t>(state_)].length;
}

// Cuts without a blend, and restarts the clock even when the state is already current. Pending
// triggers stay set and can still cause a transition on the next update.
bool AnimatorHandle::Play(int stateId) {
  if (!def_) return false;
  const int s = def_->StateIndex(stateId);
  if (s < 0) {
    Log::Warning("Animator \"{}\" has no state with id {}", def_->Name(), stateId);
    return false;
  }
  Enter(s, 0.f);
  return true;
}

void AnimatorHandle::Enter(int state, float blendSeconds) {
  // Must read state_ before the next line overwrites it. A transition that interrupts a blend
  // drops the older outgoing state, so at most one state is ever blending out.
  previous_ = blendSeconds > 0.f ? state_ : -1;
  state_ = state;
  stateTime_ = 0.f;
  blendSeconds_ = blendSeconds;
  // A blend needs both a duration and a state to leave; otherwise the new state has full weight at
  // once and previous_ is cleared below.
  blendWeight_ = blendSeconds > 0.f && previous_ >= 0 ? 0.f : 1.f;
  if (blendWeight_ >= 1.f) previous_ = -1;
  // Raised last, so a listener that queries the animator already sees the new state, its zeroed
  // clock and the blend.
  StateEntered.Invoke(def_->States()[static_cast<std::size_t>(state)].name);
}

bool AnimatorHandle::Holds(const AnimatorDefinition::ConditionInfo& c) const {
  const Slot& v = values_[static_cast<std::size_t>(c.parameter)];
  const AnimParamKind kind = def_->Parameters()[static_cast<std::size_t>(c.parameter)].kind;
  // Int values are compared as floats here, so a threshold of 2.5 separates 2 from 3.
  const float num = kind == AnimParamKind::Int ? static_cast<float>(v.i) : v.f;
  switch (c.compare) {
    case AnimCompare::True:
      return v.b;
    case AnimCompare::False:
      return !v.b;
    case AnimCompare::Greater:
      return num > c.threshold;
    case AnimCompare::Less:
      return num < c.threshold;
    case AnimCompare::Equal:
      // Equality works on the integer field and truncates the threshold, so for an Int parameter a
      // threshold of 3.0 matches exactly 3.
      return v.i == static_cast<int>(c.threshold);
    case AnimCompare::NotEqual:
      return v.i != static_cast<int>(c.threshold);
  }
  return false;
}

void AnimatorHandle::Advance(float seconds) {
  if (!def_ || state_ < 0) return;
  const float dt = seconds * speed_;
  // Written as a negation so that a NaN step is rejected along with zero and negative ones.
  if (!(dt > 0.f)) return;  // paused: nothing moves and no trigger is consumed
  const auto& states = def_->States();
  const auto& cur = states[static_cast<std::size_t>(state_)];
  stateTime_ += dt * cur.speed;
  if (blendWeight_ < 1.f) {
    // The blend runs on the animator's time, without the state's own speed: with a blend of 0.25
    // s, a step of 0.05 s adds 0.2 and five steps complete it.
    blendWeight_ = blendSeconds_ > 0.f ? std::min(1.f, blendWeight_ + dt / blendSeconds_) : 1.f;
    if (blendWeight_ >= 1.f) previous_ = -1;
  }
  const float normalized = stateTime_ / cur.length;

  // Tries a list in order and takes the first transition that passes, so the order in the
  // definition is the priority. The result tells the caller whether a state was entered.
  auto tryList = [&](const std::vector<int>& list, bool anyState) -> bool {
    for (int ti : list) {
      const auto& t = def_->Transitions()[static_cast<std::size_t>(ti)];
      // Without this, an any-state transition whose conditions stay true would re-enter its own
      // target on every update and hold the clock near zero.
      if (anyState && t.to == state_ && !t.toSelf) continue;
      // A negative exit time means no time gate. With an exit time of 0.75 and a length of 2, the
      // transition opens at 1.5 seconds and stays open, since the time does not wrap.
      if (t.exitTime >= 0.f && normalized < t.exitTime) continue;
      bool ok = true;
      for (const auto& c : t.conditions)
        if (!Holds(c)) {
          ok = false;
          break;
        }
      if (!ok) continue;
      // The triggers this transition tested are spent.
      for (const auto& c : t.conditions)
        if (def_->Parameters()[static_cast<std::size_t>(c.parameter)].kind == AnimParamKind::Trigger)
          values_[static_cast<std::size_t>(c.parameter)].b = false;
      // Triggers are cleared before this call, so one that a StateEntered listener fires survives
      // for a later update.
      Enter(t.to, t.blendSeconds);
      return true;
    }
    return false;
  };
  // At most one transition per update, so a cycle of transitions cannot spin.
  if (!tryList(def_->AnyStateTransitions(), true)) tryList(cur.transitions, false);
}

void AnimatorHandle::OnPhysicsStep() {
  if (mode_ == AnimatorUpdateMode::PhysicsStep) Advance(Time::FixedDeltaTime());
}

void AnimatorHandle::OnFrame() {
  if (mode_ == AnimatorUpdateMode::Normal)
    Advance(Time::DeltaTime());
  else if (mode_ == AnimatorUpdateMode::UnscaledTime)
    Advance(Time::UnscaledDeltaTime());
}

}  // namespace engine
