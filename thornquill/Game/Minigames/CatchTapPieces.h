#pragma once
// The catch and tap minigames as mission pieces (content/missions.json), each built round a
// MiniGameController with its own camera, overlay and instructions.
//
//   MiniGameCatchItems   an orchard: a fruit tree at each of `points` (x, z in the piece's
//                        frame: x to its right, z ahead), fruit ripening under the crowns,
//                        the camera behind the piece looking ahead, a basket on the animal
//   MiniGameTapToItems   balloons rising at each of `points` (the piece's frame, y up),
//                        watched by a camera at the piece looking ahead and up
#include <string>

#include "thornquill/Game/MissionPieces/MissionTemplates.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Data::Levels {

// The runtime templates the pieces spawn.
inline constexpr const char* kFruitTemplates[] = {"CatchApple", "CatchPear", "CatchPlum"};
inline constexpr const char* kBalloonTemplates[] = {"TapBalloonRed", "TapBalloonYellow", "TapBalloonBlue",
                                                    "TapBalloonGreen"};

// Whether `type` is one of the pieces built here.
bool IsCatchTapPiece(const std::string& type);
// Builds the piece `p` on its object `o` (under the mission's `root`).
void BuildCatchTapPiece(const MissionTemplates::Piece& p, engine::SceneObject& o, engine::SceneObject& root,
                        engine::Scene& scene);
// Registers the fruit and balloon templates with the runtime (once).
void RegisterCatchTapTemplates(engine::Scene& scene);

// Plays a running catch or tap minigame as a steady player would, one frame at a time (for
// the autoplay and the tests): it runs the animal with the arrow keys under the fruit that
// comes down next, and clicks (or touches) the balloons well in view, one every few frames.
class CatchTapPlayer {
 public:
  static constexpr int kFramesBetweenTaps = 4;
  // Taps through the input layer (else straight to the balloon), as a finger's touch.
  bool throughInput = true;
  bool byTouch = false;

  // One frame of play of the minigame on `setup`; false (holding nothing) when it is
  // neither of these two or is not being played.
  bool Step(engine::SceneObject& setup);
  // Lets go of every key it holds.
  void Release();
  int Taps() const { return taps_; }

 private:
  void Hold(int key, bool down);
  int wait_ = 0;
  int taps_ = 0;
  bool held_[5] = {};
};

}  // namespace Thornquill::Data::Levels
