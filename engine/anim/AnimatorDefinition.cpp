#include "engine/anim/AnimatorDefinition.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

namespace engine {

int AnimNameId(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

const char* AnimParamKindName(AnimParamKind k) {
  switch (k) {
    case AnimParamKind::Float: return "float";
    case AnimParamKind::Int: return "int";
    case AnimParamKind::Bool: return "bool";
    case AnimParamKind::Trigger: return "trigger";
  }
  return "?";
}

namespace {

bool Fits(AnimCompare c, AnimParamKind k) {
  switch (c) {
    case AnimCompare::True: return k == AnimParamKind::Bool || k == AnimParamKind::Trigger;
    case AnimCompare::False: return k == AnimParamKind::Bool;
    case AnimCompare::Greater:
    case AnimCompare::Less: return k == AnimParamKind::Float || k == AnimParamKind::Int;
    case AnimCompare::Equal:
    case AnimCompare::NotEqual: return k == AnimParamKind::Int;
  }
  return false;
}
}  // namespace

AnimatorDefinition& AnimatorDefinition::Float(std::string name, float defaultValue) {
  params_.push_back({std::move(name), 0, AnimParamKind::Float, defaultValue});
  return *this;
}
AnimatorDefinition& AnimatorDefinition::Int(std::string name, int defaultValue) {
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
  auto it = std::lower_bound(paramById_.begin(), paramById_.end(), std::pair<int, int>{id, -1});
  return (it != paramById_.end() && it->first == id) ? it->second : -1;
}

int AnimatorDefinition::StateIndex(int id) const {
  auto it = std::lower_bound(stateById_.begin(), stateById_.end(), std::pair<int, int>{id, -1});
  return (it != stateById_.end() && it->first == id) ? it->second : -1;
}

bool AnimatorDefinition::FirstReport(std::uint64_t key) const {
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return false;
  reported_.push_back(key);
  return true;
}

std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::Compile(AnimatorDefinition d) {
  std::vector<std::string> errors;
  auto add = [&](std::string e) { errors.push_back(std::move(e)); };

  d.paramById_.clear();
  for (std::size_t i = 0; i < d.params_.size(); ++i) {
    auto& p = d.params_[i];
    if (p.name.empty()) add(fmt::format("parameter {} has no name", i));
    p.id = AnimNameId(p.name);
    if (std::any_of(d.paramById_.begin(), d.paramById_.end(), [&](auto& e) { return e.first == p.id; }))
      add(fmt::format("parameter \"{}\" is defined twice (or its id collides with another)", p.name));
    d.paramById_.emplace_back(p.id, static_cast<int>(i));
    if (!std::isfinite(p.defaultValue)) add(fmt::format("parameter \"{}\" has a non-finite default", p.name));
  }
  std::sort(d.paramById_.begin(), d.paramById_.end());

  if (d.states_.empty()) add("it has no states");
  d.stateById_.clear();
  for (std::size_t i = 0; i < d.states_.size(); ++i) {
    auto& s = d.states_[i];
    s.id = AnimNameId(s.name);
    s.transitions.clear();
    if (s.name.empty() || s.name == kAnyState) add(fmt::format("state {} has no usable name", i));
    if (std::any_of(d.stateById_.begin(), d.stateById_.end(), [&](auto& e) { return e.first == s.id; }))
      add(fmt::format("state \"{}\" is defined twice (or its id collides with another)", s.name));
    d.stateById_.emplace_back(s.id, static_cast<int>(i));
    if (!(s.length > 0.f) || !std::isfinite(s.length))
      add(fmt::format("state \"{}\" has length {} (must be above 0)", s.name, s.length));
    if (!(s.speed >= 0.f) || !std::isfinite(s.speed))
      add(fmt::format("state \"{}\" has speed {} (must be 0 or more)", s.name, s.speed));
  }
  std::sort(d.stateById_.begin(), d.stateById_.end());

  d.defaultState_ = 0;
  if (!d.defaultName_.empty()) {
    d.defaultState_ = d.StateIndex(AnimNameId(d.defaultName_));
    if (d.defaultState_ < 0) {
      add(fmt::format("default state \"{}\" does not exist", d.defaultName_));
      d.defaultState_ = 0;
    }
  }

  d.anyTransitions_.clear();
  for (std::size_t i = 0; i < d.transitions_.size(); ++i) {
    auto& t = d.transitions_[i];
    const std::string where = fmt::format("transition {} (\"{}\" -> \"{}\")", i, t.fromName, t.toName);
    t.from = t.fromName == kAnyState ? -1 : d.StateIndex(AnimNameId(t.fromName));
    if (t.fromName != kAnyState && t.from < 0) add(fmt::format("{}: unknown source state", where));
    t.to = d.StateIndex(AnimNameId(t.toName));
    if (t.to < 0) add(fmt::format("{}: unknown target state", where));
    if (t.authored.empty() && t.exitTime < 0.f)
      add(fmt::format("{}: has neither a condition nor an exit time (it would fire every frame)", where));
    if (!std::isfinite(t.exitTime)) add(fmt::format("{}: exit time is not a number", where));
    if (!(t.blendSeconds >= 0.f) || !std::isfinite(t.blendSeconds))
      add(fmt::format("{}: blend time {} must be 0 or more", where, t.blendSeconds));
    t.conditions.clear();
    for (auto& c : t.authored) {
      const int pi = d.ParameterIndex(AnimNameId(c.parameter));
      if (pi < 0) {
        add(fmt::format("{}: condition on unknown parameter \"{}\"", where, c.parameter));
        continue;
      }
      const auto kind = d.params_[static_cast<std::size_t>(pi)].kind;
      if (!Fits(c.compare, kind)) {
        add(fmt::format("{}: condition on \"{}\" does not fit a {} parameter", where, c.parameter, AnimParamKindName(kind)));
        continue;
      }
      if (!std::isfinite(c.threshold)) add(fmt::format("{}: threshold of \"{}\" is not a number", where, c.parameter));
      t.conditions.push_back({pi, c.compare, c.threshold});
    }
    if (t.from < 0 && t.fromName == kAnyState)
      d.anyTransitions_.push_back(static_cast<int>(i));
    else if (t.from >= 0)
      d.states_[static_cast<std::size_t>(t.from)].transitions.push_back(static_cast<int>(i));
  }

  if (!errors.empty()) {
    std::string msg = fmt::format("Animator definition \"{}\" is invalid:", d.name_);
    for (auto& e : errors) msg += "\n  - " + e;
    throw std::invalid_argument(msg);
  }
  return std::make_shared<const AnimatorDefinition>(std::move(d));
}

// --- JSON -------------------------------------------------------------------------------

namespace {
using nlohmann::json;

[[noreturn]] void Bad(std::string_view source, const std::string& what) {
  throw std::invalid_argument(fmt::format("{}: {}", source, what));
}

const json& Need(const json& j, const char* key, std::string_view source, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) Bad(source, fmt::format("{}: missing \"{}\"", where, key));
  return *it;
}

std::string NeedString(const json& j, const char* key, std::string_view source, const std::string& where) {
  const json& v = Need(j, key, source, where);
  if (!v.is_string()) Bad(source, fmt::format("{}: \"{}\" must be a string", where, key));
  return v.get<std::string>();
}

float OptNumber(const json& j, const char* key, float def, std::string_view source, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number()) Bad(source, fmt::format("{}: \"{}\" must be a number", where, key));
  return it->get<float>();
}

bool OptBool(const json& j, const char* key, bool def, std::string_view source, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_boolean()) Bad(source, fmt::format("{}: \"{}\" must be true or false", where, key));
  return it->get<bool>();
}

const json& OptArray(const json& j, const char* key, std::string_view source) {
  static const json empty = json::array();
  auto it = j.find(key);
  if (it == j.end()) return empty;
  if (!it->is_array()) Bad(source, fmt::format("\"{}\" must be an array", key));
  return *it;
}
}  // namespace

std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::FromJson(const nlohmann::json& j,
                                                                        std::string_view source) {
  if (!j.is_object()) Bad(source, "an animator definition must be a JSON object");
  AnimatorDefinition d(j.contains("name") ? NeedString(j, "name", source, "definition") : std::string(source));

  const json& params = OptArray(j, "parameters", source);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const json& p = params[i];
    const std::string where = fmt::format("parameters[{}]", i);
    if (!p.is_object()) Bad(source, where + " must be an object");
    std::string name = NeedString(p, "name", source, where);
    const std::string kind = NeedString(p, "kind", source, where);
    if (kind == "float") {
      d.Float(std::move(name), OptNumber(p, "default", 0.f, source, where));
    } else if (kind == "int") {
      const float v = OptNumber(p, "default", 0.f, source, where);
      if (v != std::trunc(v)) Bad(source, where + ": the default of an int parameter must be a whole number");
      d.Int(std::move(name), static_cast<int>(v));
    } else if (kind == "bool") {
      d.Bool(std::move(name), OptBool(p, "default", false, source, where));
    } else if (kind == "trigger") {
      d.Trigger(std::move(name));
    } else {
      Bad(source, fmt::format("{}: kind \"{}\" is not one of float, int, bool, trigger", where, kind));
    }
  }

  const json& states = OptArray(j, "states", source);
  for (std::size_t i = 0; i < states.size(); ++i) {
    const json& s = states[i];
    const std::string where = fmt::format("states[{}]", i);
    if (!s.is_object()) Bad(source, where + " must be an object");
    d.State(NeedString(s, "name", source, where), OptNumber(s, "length", 1.f, source, where),
            OptBool(s, "loop", true, source, where), OptNumber(s, "speed", 1.f, source, where));
  }
  if (j.contains("default")) d.DefaultState(NeedString(j, "default", source, "definition"));

  const json& transitions = OptArray(j, "transitions", source);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const json& t = transitions[i];
    const std::string where = fmt::format("transitions[{}]", i);
    if (!t.is_object()) Bad(source, where + " must be an object");
    std::vector<AnimCondition> conds;
    auto cit = t.find("conditions");
    if (cit != t.end()) {
      if (!cit->is_array()) Bad(source, where + ": \"conditions\" must be an array");
      for (std::size_t k = 0; k < cit->size(); ++k) {
        const json& c = (*cit)[k];
        const std::string cw = fmt::format("{}.conditions[{}]", where, k);
        if (!c.is_object()) Bad(source, cw + " must be an object");
        AnimCondition ac;
        ac.parameter = NeedString(c, "param", source, cw);
        const std::string op = NeedString(c, "op", source, cw);
        if (op == "true") ac.compare = AnimCompare::True;
        else if (op == "false") ac.compare = AnimCompare::False;
        else if (op == ">") ac.compare = AnimCompare::Greater;
        else if (op == "<") ac.compare = AnimCompare::Less;
        else if (op == "==") ac.compare = AnimCompare::Equal;
        else if (op == "!=") ac.compare = AnimCompare::NotEqual;
        else Bad(source, fmt::format("{}: operator \"{}\" is not one of true, false, >, <, ==, !=", cw, op));
        ac.threshold = OptNumber(c, "value", 0.f, source, cw);
        conds.push_back(std::move(ac));
      }
    }
    d.Transition(NeedString(t, "from", source, where), NeedString(t, "to", source, where), std::move(conds),
                 OptNumber(t, "exitTime", -1.f, source, where), OptNumber(t, "blend", 0.f, source, where),
                 OptBool(t, "toSelf", false, source, where));
  }
  try {
    return Compile(std::move(d));
  } catch (const std::invalid_argument& e) {
    Bad(source, e.what());
  }
}

std::shared_ptr<const AnimatorDefinition> AnimatorDefinition::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument(fmt::format("{}: cannot open the animator definition", path));
  json j;
  try {
    j = json::parse(in);
  } catch (const json::parse_error& e) {
    throw std::invalid_argument(fmt::format("{}: not valid JSON ({})", path, e.what()));
  }
  return FromJson(j, path);
}

}  // namespace engine
