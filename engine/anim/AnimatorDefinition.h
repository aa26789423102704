#pragma once
// The authored part of an animation state machine: its parameters, its states and the
// transitions between them. A definition is built once (in code or from JSON in content/),
// checked by Compile(), and then shared read-only by every animator that uses it.
//
//   AnimatorDefinition d("animal");
//   d.Float("Speed").Bool("Swim").Trigger("Jump");
//   d.State("Idle", 1.f).State("Jump", 0.6f, /*loop=*/false);
//   d.Transition(AnimatorDefinition::kAnyState, "Jump", {AnimCondition::If("Jump")});
//   d.Transition("Jump", "Idle", {}, /*exitTime=*/1.f);
//   auto shared = AnimatorDefinition::Compile(std::move(d));
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimParamKind { Float, Int, Bool, Trigger };
// "float", "int", "bool" or "trigger", as content files and messages write it.
const char* AnimParamKindName(AnimParamKind kind);

enum class AnimCompare {
  True,      // a bool is set, or a trigger is pending
  False,     // a bool is clear
  Greater,   // float or int above the threshold
  Less,      // float or int below the threshold
  Equal,     // int equal to the threshold
  NotEqual,  // int different from the threshold
};

struct AnimCondition {
  std::string parameter;
  AnimCompare compare = AnimCompare::True;
  float threshold = 0.f;

  static AnimCondition If(std::string p) { return {std::move(p), AnimCompare::True, 0.f}; }
  static AnimCondition IfNot(std::string p) { return {std::move(p), AnimCompare::False, 0.f}; }
  static AnimCondition Greater(std::string p, float v) { return {std::move(p), AnimCompare::Greater, v}; }
  static AnimCondition Less(std::string p, float v) { return {std::move(p), AnimCompare::Less, v}; }
  static AnimCondition Equal(std::string p, int v) { return {std::move(p), AnimCompare::Equal, float(v)}; }
  static AnimCondition NotEqual(std::string p, int v) { return {std::move(p), AnimCompare::NotEqual, float(v)}; }
};

// The hashed id of a parameter or state name (32-bit FNV-1a). Game code computes the ids
// of the names it uses once and passes ids from then on.
int AnimNameId(std::string_view name);

// A definition file that cannot be read, is not JSON or does not describe a usable state
// machine. One line: "<file>: <field>: <problem>" (the field is left out when the whole
// file is at fault, as when it is missing).
class AnimatorFileError : public std::invalid_argument {
 public:
  AnimatorFileError(std::string file, std::string field, const std::string& problem);
  const std::string& File() const { return file_; }
  const std::string& Field() const { return field_; }

 private:
  std::string file_, field_;
};

class AnimatorDefinition {
 public:
  // A transition from any state is checked before the current state's own transitions.
  static constexpr std::string_view kAnyState = "*";

  struct ParameterInfo {
    std::string name;
    int id = 0;
    AnimParamKind kind = AnimParamKind::Float;
    float defaultValue = 0.f;  // float, int (whole) or bool (non-zero) default
  };
  struct StateInfo {
    std::string name;
    int id = 0;
    float length = 1.f;  // seconds of one cycle of its clip at speed 1
    bool loop = true;
    float speed = 1.f;
    std::vector<int> transitions;  // indices into Transitions(), in authored order
  };
  struct ConditionInfo {
    int parameter = -1;  // index into Parameters()
    AnimCompare compare = AnimCompare::True;
    float threshold = 0.f;
  };
  struct TransitionInfo {
    std::string fromName, toName;
    int from = -1;  // state index, -1 for any state
    int to = -1;
    std::vector<ConditionInfo> conditions;
    std::vector<AnimCondition> authored;
    // Normalized time of the source state (1 = one clip length) from which the transition
    // may fire; negative when it has none.
    float exitTime = -1.f;
    float blendSeconds = 0.f;
    // A transition from any state does not re-enter the state it leads to unless allowed.
    bool toSelf = false;
  };

  explicit AnimatorDefinition(std::string name = "animator") : name_(std::move(name)) {}

  AnimatorDefinition& Float(std::string name, float defaultValue = 0.f);
  AnimatorDefinition& Int(std::string name, int defaultValue = 0);
  AnimatorDefinition& Bool(std::string name, bool defaultValue = false);
  AnimatorDefinition& Trigger(std::string name);
  // The first state added is the default state unless DefaultState() names another.
  AnimatorDefinition& State(std::string name, float lengthSeconds = 1.f, bool loop = true, float speed = 1.f);
  AnimatorDefinition& DefaultState(std::string name);
  AnimatorDefinition& Transition(std::string_view from, std::string_view to, std::vector<AnimCondition> conditions,
                                 float exitTime = -1.f, float blendSeconds = 0.f, bool toSelf = false);

  // Checks the definition and resolves names. Throws std::invalid_argument listing every
  // problem (unknown names, conditions that do not fit the parameter's kind, a transition
  // with neither a condition nor an exit time, duplicate names, bad lengths).
  static std::shared_ptr<const AnimatorDefinition> Compile(AnimatorDefinition definition);

  // Reads a definition from JSON and compiles it; throws AnimatorFileError naming `source`
  // (the file) and the field of the first problem. Format:
  //   { "name": "animal",
  //     "parameters": [ {"name": "Speed", "kind": "float", "default": 0}, … ],
  //     "states": [ {"name": "Idle", "length": 1.0, "loop": true, "speed": 1.0}, … ],
  //     "default": "Idle",
  //     "transitions": [ {"from": "*", "to": "Jump", "exitTime": 0.9, "blend": 0.1, "toSelf": false,
  //                       "conditions": [ {"param": "Jump", "op": "true"},
  //                                       {"param": "Speed", "op": ">", "value": 0.1} ]}, … ] }
  // Operators: "true", "false", ">", "<", "==", "!=".
  static std::shared_ptr<const AnimatorDefinition> FromJson(const nlohmann::json& j, std::string_view source);
  // FromJson on the file's contents; a missing file or one that is not JSON throws
  // AnimatorFileError as well.
  static std::shared_ptr<const AnimatorDefinition> LoadFile(const std::string& path);

  const std::string& Name() const { return name_; }
  const std::vector<ParameterInfo>& Parameters() const { return params_; }
  const std::vector<StateInfo>& States() const { return states_; }
  const std::vector<TransitionInfo>& Transitions() const { return transitions_; }
  const std::vector<int>& AnyStateTransitions() const { return anyTransitions_; }
  int DefaultStateIndex() const { return defaultState_; }
  // Index of the parameter / state with that id, or -1.
  int ParameterIndex(int id) const;
  int StateIndex(int id) const;
  // True the first time it is asked about this key: animators use it to warn once per
  // definition about a bad call (a thousand animals making it every frame log one line).
  bool FirstReport(std::uint64_t key) const;

 private:
  // A problem found by Resolve: the authored field ("transitions[2].to") and what is wrong.
  struct Problem {
    std::string field, text;
  };
  // Checks the definition and resolves its names; returns every problem, in order.
  static std::vector<Problem> Resolve(AnimatorDefinition& d);

  std::string name_;
  std::string defaultName_;
  std::vector<ParameterInfo> params_;
  std::vector<StateInfo> states_;
  std::vector<TransitionInfo> transitions_;
  std::vector<int> anyTransitions_;
  std::vector<std::pair<int, int>> paramById_;  // (id, index) sorted by id
  std::vector<std::pair<int, int>> stateById_;
  int defaultState_ = 0;
  mutable std::vector<std::uint64_t> reported_;
};

}  // namespace engine
