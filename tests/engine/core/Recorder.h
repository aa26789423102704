/*
 * Turns the life points of a component into lines of text such as "hub.create", so a test can
 * compare their order. Several recorders can share one Journal, which puts the lines of different
 * objects in one sequence.
 */
#pragma once
// A component that writes down every life point it goes through, for order tests.
#include <string>
#include <vector>

#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace testing_support {

struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& who, const std::string& what) { lines.push_back(who + "." + what); }
  // Leaves the journal empty, so the next call returns just what was written since this one.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public engine::SceneComponent {
 public:
  // The journal is held by reference and still written to at shutdown, so declare it before the
  // Runtime.
  Recorder(Journal& j, std::string name, bool wantsFrames = true)
      : j_(j), name_(std::move(name)), frames_(wantsFrames) {}
  int frames = 0;

 protected:
  void OnCreate() override { j_.Add(name_, "create"); }
  void OnEnabled() override { j_.Add(name_, "enabled"); }
  void OnFirstFrame() override { j_.Add(name_, "first"); }
  void OnFrame() override {
    // With wantsFrames false the base method runs instead: no line is written and the counter
    // stays 0.
    if (!frames_) return SceneComponent::OnFrame();
    ++frames;
    j_.Add(name_, "frame");
  }
  void OnAfterFrame() override {
    if (!frames_) return SceneComponent::OnAfterFrame();
    j_.Add(name_, "after");
  }
  void OnDisabled() override { j_.Add(name_, "disabled"); }
  void OnDestroyed() override { j_.Add(name_, "destroyed"); }
  void OnApplicationQuit() override { j_.Add(name_, "quit"); }

 private:
  Journal& j_;
  std::string name_;
  bool frames_;
};

}  // namespace testing_support
