/*
 * Turns animation state machines, built by code or read from JSON, into checked definitions whose
 * names have become indices. The builder calls only append what they are given; ids, indices and
 * per-state transition lists stay unset until Resolve fills them in. Compile and FromJson both end
 * in Resolve and hand out a definition only when it reports no problem. They differ in the
 * failure: Compile lists all problems in one exception, while FromJson throws for the first, with
 * its place in the file. LoadFile parses a file and passes the result to FromJson.
 */
#include "engine/anim/AnimatorDefinition.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine {

// The multiplication wraps modulo 2^32 by design. Ids are stored as int, so about half of them are
// negative: the empty name gives 2166136261, which becomes -2128831035. A negative id is therefore
// valid and must not be used to mean "none".
int AnimNameId(std::string_view name) {
  std::uint32_t h = 2166136261u;
  // Reading the bytes as unsigned keeps those above 127 (UTF-8 names) from being sign-extended and
  // flipping the upper bits of the hash.
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// FromJson compares the "kind" field with its own copies of these words, so a new kind or a
// renamed one has to be changed in both places.
const char* AnimParamKindName(AnimParamKind k) {
  switch (k) {
    case AnimParamKind::Float:
      return "float";
    case AnimParamKind::Int:
      return "int";
    case AnimParamKind::Bool:
      return "bool";
    case AnimParamKind::Trigger:
      return "trigger";
  }
  return "?";
}

namespace {

// Decides which comparisons a condition may use on a kind of parameter. A trigger can be tested
// for being pending but not for being clear, and exact equality is left to ints because computed
// floats seldom match a threshold exactly.
bool Fits(AnimCompare c, AnimParamKind k) {
  switch (c) {
    case AnimCompare::True:
      return k == AnimParamKind::Bool || k == AnimParamKind::Trigger;
    case AnimCompare::False:
      return k == AnimParamKind::Bool;
    case AnimCompare::Greater:
    case AnimCompare::Less:
      return k == AnimParamKind::Float || k == AnimParamKind::Int;
    case AnimCompare::Equal:
    case AnimCompare::NotEqual:
      return k == AnimParamKind::Int;
  }
  return false;
}
}  // namespace

// The 0 is a placeholder id. Resolve computes the real one, so ParameterIndex cannot find the
// parameter before then.
AnimatorDefinition& AnimatorDefinition::Float(std::string name, float defaultValue) {
  params_.push_back({std::move(name), 0, AnimParamKind::Float, defaultValue});
  return *this;
}
AnimatorDefinition& AnimatorDefinition::Int(std::string name, int defaultValue) {
  // Defaults of all kinds share one float field. A float holds whole numbers exactly up to
  // 16777216; 16777217 would be stored as 16777216.
  params_.push_back({std::move(name), 0, AnimParamKind::Int, static_cast<float>(defaultValue)});
  return *this;
}
AnimatorDefinition& AnimatorDefinition::Bool(std::string name, bool defaultValue) {
  params_.push_back({std::move(name), 0, AnimParamKind::Bool, defaultValue ? 1.f : 0.f});
  return *this;
}
AnimatorDefinition& AnimatorDefinition::Trigger(std::string name) {
  params_.push_back({std::move(name), 0, AnimParamKind::Trigger, 0.f});
  return *this;
}
AnimatorDefinition& AnimatorDefinition::State(std::string name, float lengthSeconds, bool loop, float speed) {
  StateInfo s;
  s.name = std::move(name);
  s.length = lengthSeconds;
  s.loop = loop;
  s.speed = speed;
  states_.push_back(std::move(s));
  return *this;
}
AnimatorDefinition& AnimatorDefinition::DefaultState(std::string name) {
  defaultName_ = std::move(name);
  return *this;
}
AnimatorDefinition& AnimatorDefinition::Transition(std::string_view from, std::string_view to,
                                                   std::vector<AnimCondition> conditions, float exitTime,
                                                   float blendSeconds, bool toSelf) {
  // Names are kept as text and looked up later, so a transition may be added before the states and
  // parameters it mentions.
  TransitionInfo t;
  t.fromName = std::string(from);
  t.toName = std::string(to);
  t.authored = std::move(conditions);
  t.exitTime = exitTime;
  t.blendSeconds = blendSeconds;
  t.toSelf = toSelf;
  transitions_.push_back(std::move(t));
  return *this;
}

int AnimatorDefinition::ParameterIndex(int id) const {
  // Pairs compare by id first and then by index. Real indices start at 0, so {id, -1} sorts just
  // before an entry with that id and the search lands on it. With (5, 2) and (9, 0) in the table,
  // id 5 finds (5, 2) and returns 2; id 7 lands on (9, 0), whose id differs, and returns -1.
  auto it = std::lower_bound(paramById_.begin(), paramById_.end(), std::pair<int, int>{id, -1});
  return (it != paramById_.end() && it->first == id) ? it->second : -1;
}

int AnimatorDefinition::StateIndex(int id) const {
  auto it = std::lower_bound(stateById_.begin(), stateById_.end(), std::pair<int, int>{id, -1});
  return (it != stateById_.end() && it->first == id) ? it->second : -1;
}

// The list of keys is mutable, so this works on the const definition that animators share. Keys
// are never removed: one reported by any animator stays reported for the life of the definition.
bool AnimatorDefinition::FirstReport(std::uint64_t key) const {
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return false;
  reported_.push_back(key);
  return true;
}

// Parameters and states come first because transitions are resolved through their two lookup
// tables. Checking goes on after a problem so that all of them are collected, and derived data is
// cleared before it is refilled, so a second run does not duplicate entries.
std::vector<AnimatorDefinition::Problem> AnimatorDefinition::Resolve(AnimatorDefinition& d) {
  std::vector<Problem> problems;
  auto add = [&](std::string field, std::string text) { problems.push_back({std::move(field), std::move(text)}); };

  d.paramById_.clear();
  for (std::size_t i = 0; i < d.params_.size(); ++i) {
    auto& p = d.params_[i];
    const std::string at = fmt::format("parameters[{}]", i);
    if (p.name.empty()) add(at + ".name", "the parameter has no name");
    p.id = AnimNameId(p.name);
    // The table is still unsorted while it is being filled, so duplicates are sought by a linear
    // scan and not through ParameterIndex.
    if (std::any_of(d.paramById_.begin(), d.paramById_.end(), [&](auto& e) { return e.first == p.id; }))
      add(at + ".name", fmt::format("parameter \"{}\" is defined twice (or its id collides with another)", p.name));
    d.paramById_.emplace_back(p.id, static_cast<int>(i));
    if (!std::isfinite(p.defaultValue))
      add(at + ".default", fmt::format("parameter \"{}\" has a non-finite default", p.name));
  }
  // ParameterIndex does a binary search, so this sort must come before the transition loop below.
  std::sort(d.paramById_.begin(), d.paramById_.end());

  if (d.states_.empty()) add("states", "it has no states");
  d.stateById_.clear();
  for (std::size_t i = 0; i < d.states_.size(); ++i) {
    auto& s = d.states_[i];
    const std::string at = fmt::format("states[{}]", i);
    s.id = AnimNameId(s.name);
    s.transitions.clear();
    // "*" is reserved: as a transition's source it means any state, so a state of that name could
    // not be addressed.
    if (s.name.empty() || s.name == kAnyState) add(at + ".name", "the state has no usable name");
    if (std::any_of(d.stateById_.begin(), d.stateById_.end(), [&](auto& e) { return e.first == s.id; }))
      add(at + ".name", fmt::format("state \"{}\" is defined twice (or its id collides with another)", s.name));
    d.stateById_.emplace_back(s.id, static_cast<int>(i));
    // Written as !(x > 0) so that NaN, for which each comparison is false, is rejected too;
    // isfinite then catches infinity.
    if (!(s.length > 0.f) || !std::isfinite(s.length))
      add(at + ".length", fmt::format("state \"{}\" has length {} (must be above 0)", s.name, s.length));
    if (!(s.speed >= 0.f) || !std::isfinite(s.speed))
      add(at + ".speed", fmt::format("state \"{}\" has speed {} (must be 0 or more)", s.name, s.speed));
  }
  std::sort(d.stateById_.begin(), d.stateById_.end());

  d.defaultState_ = 0;
  if (!d.defaultName_.empty()) {
    d.defaultState_ = d.StateIndex(AnimNameId(d.defaultName_));
    if (d.defaultState_ < 0) {
      add("default", fmt::format("default state \"{}\" does not exist", d.defaultName_));
      // Back to a valid index after the failed lookup left -1.
      d.defaultState_ = 0;
    }
  }

  d.anyTransitions_.clear();
  for (std::size_t i = 0; i < d.transitions_.size(); ++i) {
    auto& t = d.transitions_[i];
    const std::string at = fmt::format("transitions[{}]", i);
    const std::string arrow = fmt::format("\"{}\" -> \"{}\"", t.fromName, t.toName);
    // -1 stands both for any state and for an unknown name; the checks below tell the two apart by
    // fromName.
    t.from = t.fromName == kAnyState ? -1 : d.StateIndex(AnimNameId(t.fromName));
    if (t.fromName != kAnyState && t.from < 0)
      add(at + ".from", fmt::format("unknown source state \"{}\"", t.fromName));
    t.to = d.StateIndex(AnimNameId(t.toName));
    if (t.to < 0) add(at + ".to", fmt::format("unknown target state \"{}\"", t.toName));
    // A negative exit time means none. An empty condition list with exit time 1 is accepted, while
    // the same list with -1 is reported.
    if (t.authored.empty() && t.exitTime < 0.f)
      add(at, arrow + " has neither a condition nor an exit time (it would fire every frame)");
    if (!std::isfinite(t.exitTime)) add(at + ".exitTime", arrow + ": the exit time is not a number");
    if (!(t.blendSeconds >= 0.f) || !std::isfinite(t.blendSeconds))
      add(at + ".blend", fmt::format("{}: blend time {} must be 0 or more", arrow, t.blendSeconds));
    t.conditions.clear();
    for (std::size_t k = 0; k < t.authored.size(); ++k) {
      const auto& c = t.authored[k];
      const std::string cat = fmt::format("{}.conditions[{}]", at, k);
      const int pi = d.ParameterIndex(AnimNameId(c.parameter));
      if (pi < 0) {
        add(cat + ".param", fmt::format("{}: condition on unknown parameter \"{}\"", arrow, c.parameter));
        // A condition that cannot be resolved is left out, so conditions can be shorter than
        // authored, but only in a definition that is about to be rejected.
        continue;
      }
      const auto kind = d.params_[static_cast<std::size_t>(pi)].kind;
      if (!Fits(c.compare, kind)) {
        add(cat + ".op", fmt::format("{}: condition on \"{}\" does not fit a {} parameter", arrow, c.parameter,
                                     AnimParamKindName(kind)));
        continue;
      }
      if (!std::isfinite(c.threshold))
        add(cat + ".value", fmt::format("{}: threshold of \"{}\" is not a number", arrow, c.parameter));
      t.conditions.push_back({pi, c.compare, c.threshold});
    }
    // Each usable transition is filed by index under its source. With 0 = "*" -> "Jump" and 1 =
    // "Jump" -> "Idle", anyTransitions_ holds 0 and the list of "Jump" holds 1. One with an
    // unknown source goes in neither.
    if (t.from < 0 && t.fromName == kAnyState)
      d.anyTransitions_.push_back(static_cast<int>(i));
    else if (t.from >= 0)
      d.states_[static_cast<std::size_t>(t.from)].transitions.push_back(static_cast<int>(i));
  }
  return problems;
}

// Takes the definition by value, so the caller's object stays unresolved unless it is moved in.
std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::Compile(AnimatorDefinition d) {
  const std::vector<Problem> problems = Resolve(d);
  if (!problems.empty()) {
    std::string msg = fmt::format("Animator definition \"{}\" is invalid:", d.name_);
    for (auto& p : problems) msg += "\n  - " + p.field + ": " + p.text;
    throw std::invalid_argument(msg);
  }
  return std::make_shared<const AnimatorDefinition>(std::move(d));
}

// The base class is initialized before the members, so the message is formatted while file and
// field still hold their text; only then are they moved.
AnimatorFileError::AnimatorFileError(std::string file, std::string field, const std::string& problem)
    : std::invalid_argument(field.empty() ? fmt::format("{}: {}", file, problem)
                                          : fmt::format("{}: {}: {}", file, field, problem)),
      file_(std::move(file)),
      field_(std::move(field)) {}

// --- JSON -------------------------------------------------------------------------------

namespace {
using nlohmann::json;

// Where a value sits in the file, for messages: "transitions[2].conditions[0]".
struct At {
  // A view, not a copy: the source text must outlive each At made from it.
  std::string_view source;
  std::string path;

  // Returns a new place and leaves this one alone, so one At serves many keys. From the top,
  // "transitions", then Item(2), then "to" gives "transitions[2].to"; the empty path at the top
  // avoids a leading dot.
  At operator/(std::string_view key) const {
    return {source, path.empty() ? std::string(key) : path + "." + std::string(key)};
  }
  At Item(std::size_t i) const { return {source, fmt::format("{}[{}]", path, i)}; }
  [[noreturn]] void Fail(const std::string& problem) const {
    throw AnimatorFileError(std::string(source), path, problem);
  }
};

// The reference points into j. A key holding null counts as present, so NeedString reports its
// type and not that it is missing.
const json& Need(const json& j, const char* key, const At& at) {
  auto it = j.find(key);
  if (it == j.end()) (at / key).Fail("missing");
  return *it;
}

std::string NeedString(const json& j, const char* key, const At& at) {
  const json& v = Need(j, key, at);
  if (!v.is_string()) (at / key).Fail("must be a text");
  return v.get<std::string>();
}

float OptNumber(const json& j, const char* key, float def, const At& at) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number()) (at / key).Fail("must be a number");
  // Checked as a double, before narrowing to float. The bound of 1e9 also keeps the later cast to
  // int in range for int parameters.
  const double v = it->get<double>();
  if (!std::isfinite(v) || std::abs(v) > 1e9) (at / key).Fail("must be a number from -1e9 to 1e9");
  return static_cast<float>(v);
}

bool OptBool(const json& j, const char* key, bool def, const At& at) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_boolean()) (at / key).Fail("must be true or false");
  return it->get<bool>();
}

const json& OptArray(const json& j, const char* key, const At& at) {
  // Static because a reference is returned: a missing list must refer to something that outlives
  // the call.
  static const json empty = json::array();
  auto it = j.find(key);
  if (it == j.end()) return empty;
  if (!it->is_array()) (at / key).Fail("must be a list");
  return *it;
}

// Hands j back so that the check can wrap the value where it is first used, ahead of the key
// lookups.
const json& Object(const json& j, const At& at) {
  if (!j.is_object()) at.Fail("must be an object");
  return j;
}
}  // namespace

// Works in two passes: wrong types and missing keys throw at once while reading, whereas names and
// ranges are judged by Resolve when everything is known.
std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::FromJson(const nlohmann::json& j,
                                                                       std::string_view source) {
  const At top{source, ""};
  if (!j.is_object()) top.Fail("an animator definition must be a JSON object");
  AnimatorDefinition d(j.contains("name") ? NeedString(j, "name", top) : std::string(source));

  const json& params = OptArray(j, "parameters", top);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const At at = (top / "parameters").Item(i);
    const json& p = Object(params[i], at);
    std::string name = NeedString(p, "name", at);
    const std::string kind = NeedString(p, "kind", at);
    if (kind == "float") {
      d.Float(std::move(name), OptNumber(p, "default", 0.f, at));
    } else if (kind == "int") {
      const float v = OptNumber(p, "default", 0.f, at);
      // 2.0 is accepted as 2; 2.5 is refused here because the cast below would silently drop the
      // fraction.
      if (v != std::trunc(v)) (at / "default").Fail("the default of an int parameter must be a whole number");
      d.Int(std::move(name), static_cast<int>(v));
    } else if (kind == "bool") {
      d.Bool(std::move(name), OptBool(p, "default", false, at));
    } else if (kind == "trigger") {
      d.Trigger(std::move(name));
    } else {
      (at / "kind").Fail(fmt::format("kind \"{}\" is not one of float, int, bool, trigger", kind));
    }
  }

  const json& states = OptArray(j, "states", top);
  for (std::size_t i = 0; i < states.size(); ++i) {
    const At at = (top / "states").Item(i);
    const json& s = Object(states[i], at);
    // Only types are checked here. A length of 0 gets through and is reported by Resolve as
    // "states[i].length".
    d.State(NeedString(s, "name", at), OptNumber(s, "length", 1.f, at), OptBool(s, "loop", true, at),
            OptNumber(s, "speed", 1.f, at));
  }
  // When the key is absent or its text is empty, Resolve picks the first state.
  if (j.contains("default")) d.DefaultState(NeedString(j, "default", top));

  const json& transitions = OptArray(j, "transitions", top);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const At at = (top / "transitions").Item(i);
    const json& t = Object(transitions[i], at);
    std::vector<AnimCondition> conds;
    const json& list = OptArray(t, "conditions", at);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const At cat = (at / "conditions").Item(k);
      const json& c = Object(list[k], cat);
      AnimCondition ac;
      ac.parameter = NeedString(c, "param", cat);
      const std::string op = NeedString(c, "op", cat);
      if (op == "true")
        ac.compare = AnimCompare::True;
      else if (op == "false")
        ac.compare = AnimCompare::False;
      else if (op == ">")
        ac.compare = AnimCompare::Greater;
      else if (op == "<")
        ac.compare = AnimCompare::Less;
      else if (op == "==")
        ac.compare = AnimCompare::Equal;
      else if (op == "!=")
        ac.compare = AnimCompare::NotEqual;
      else
        (cat / "op").Fail(fmt::format("operator \"{}\" is not one of true, false, >, <, ==, !=", op));
      // The value may be left out for any operator, so ">" alone means above 0.
      ac.threshold = OptNumber(c, "value", 0.f, cat);
      conds.push_back(std::move(ac));
    }
    d.Transition(NeedString(t, "from", at), NeedString(t, "to", at), std::move(conds),
                 OptNumber(t, "exitTime", -1.f, at), OptNumber(t, "blend", 0.f, at), OptBool(t, "toSelf", false, at));
  }
  const std::vector<Problem> problems = Resolve(d);
  if (!problems.empty()) {
    // The message shows the first problem and counts the rest: three problems end in "(and 2 more
    // problems)", two in "(and 1 more problem)".
    std::string text = problems.front().text;
    if (problems.size() > 1)
      text += fmt::format(" (and {} more problem{})", problems.size() - 1, problems.size() > 2 ? "s" : "");
    throw AnimatorFileError(std::string(source), problems.front().field, text);
  }
  return std::make_shared<const AnimatorDefinition>(std::move(d));
}

std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AnimatorFileError(path, "", "cannot open the animator definition");
  json j;
  try {
    j = json::parse(in);
  } catch (const json::parse_error& e) {
    throw AnimatorFileError(path, "", fmt::format("not valid JSON ({})", e.what()));
  }
  // Called outside the try, so its errors keep the field they name. The path serves as the source
  // in messages and as the definition's name when the JSON gives none.
  return FromJson(j, path);
}

}  // namespace engine
