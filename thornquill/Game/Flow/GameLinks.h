#pragma once
// What the game state hub asks of the features built beside it: the missions (does one run
// now, finish the one just won) and the achievements (listen to this hub, stop listening).
// Each is an interface the feature implements; the scene sets it on the hub when it builds
// the hub. A scene decides every link: the feature that answers, or none where the scene
// has no such feature (the hub then acts as without it: no mission runs, nothing counts
// achievements). A link left undecided is an error of the scene's build, reported by
// ReportUndecidedLinks, so a forgotten feature shows at once instead of being skipped.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace Thornquill::Game {

class GameState;

// The scene's mission runner (its quest controller).
class IMissionLink {
 public:
  virtual ~IMissionLink() = default;
  // A mission runs now.
  virtual bool HasCurrentMission() const = 0;
  // Ends the mission that was won (the win screen calls it when the player resumes play).
  virtual void FinishMission() = 0;
};

// The achievements, which count what happens on the hub.
class IAchievementLink {
 public:
  virtual ~IAchievementLink() = default;
  virtual void StartListen(GameState& hub) = 0;
  virtual void StopListen() = 0;
};

// One link of the hub: undecided (the default), none, or the feature that answers. The
// feature is held by a Ref, so a feature that is destroyed first reads as none.
template <class I>
class GameLink {
 public:
  GameLink() = default;
  static GameLink None() {
    GameLink l;
    l.decided_ = true;
    return l;
  }
  static GameLink To(I& feature) {
    GameLink l;
    l.feature_ = engine::Ref<I>(&feature);
    l.decided_ = true;
    return l;
  }
  bool Decided() const { return decided_; }
  I* Get() const { return feature_.Get(); }

 private:
  engine::Ref<I> feature_;
  bool decided_ = false;
};

struct GameLinks {
  GameLink<IMissionLink> missions;
  GameLink<IAchievementLink> achievements;

  // The names of the links not decided ("missions", "achievements"), in that order.
  std::vector<std::string> Undecided() const;
};

// Logs one error per undecided link of `hub`, naming the scene and the link. True when every
// link is decided. Scene builders call it once the hub is wired.
bool ReportUndecidedLinks(const GameState& hub, std::string_view sceneName);

}  // namespace Thornquill::Game
