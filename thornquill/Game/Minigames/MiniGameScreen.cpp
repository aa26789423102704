/*
 * Builds the screen parts and camera that the minigame setups share. MakeOverlay comes first,
 * since MakeIntro and Counter place their panels on the object it returns; MakeIntro also hands
 * its parts to the controller, which needs them to run the opening.
 */
#include "thornquill/Game/Minigames/MiniGameScreen.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/render/Components.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace ub = Utils;

// A number that is present but zero is returned as zero; the fallback is for a missing name.
float Number(const MissionTemplates::Piece& p, const char* name, float fallback) {
  auto it = p.numbers.find(name);
  return it == p.numbers.end() ? fallback : it->second;
}

engine::SceneObject& MakeOverlay(engine::SceneObject& o) {
  auto& canvasObj = o.CreateChild("Canvas");
  auto& canvas = canvasObj.AddComponent<engine::ui::Canvas>();
  // Positions and sizes on the overlay are therefore in units of a 1920 by 1080 screen.
  canvas.SetScaleWithScreen({1920.f, 1080.f}, 0.5f);
  canvas.SetSortOrder(5);
  canvasObj.AddComponent<engine::ui::RectNode>().Stretch();
  return canvasObj;
}

void MakeIntro(MiniGameController& controller, engine::SceneObject& overlay, const std::string& title,
               const std::string& howTo) {
  auto& panel = ub::MakePanel(overlay, "Instructions", {{0.5f, 0.5f}, {0.f, 0.f}, {1100.f, 560.f}}, kMiniGamePanel);
  ub::MakeText(panel.Owner(), "Title", {{0.5f, 1.f}, {0.f, -70.f}, {1000.f, 90.f}}, title, 64.f);
  ub::MakeText(panel.Owner(), "Text", {{0.5f, 0.5f}, {0.f, 20.f}, {1000.f, 240.f}}, howTo, 38.f, kMiniGameLabel);
  auto& start = ub::MakeButton(panel.Owner(), "Start", {{0.5f, 0.f}, {0.f, 90.f}, {360.f, 100.f}},
                               engine::Localization::Get().Text("miniGameStart"));
  // Hidden from the start, like the countdown, until the controller shows it.
  panel.Owner().SetActive(false);
  controller.tutorialObject = &panel.Owner();
  controller.tutorialObjectButton = &start;
  // A child of the overlay, not of the panel, so it can show while the instructions are hidden.
  auto& countdown = ub::MakeText(overlay, "Countdown", {{0.5f, 0.5f}, {0.f, 40.f}, {900.f, 260.f}}, "", 200.f);
  countdown.Owner().SetActive(false);
  controller.countdownText = &countdown;
}

engine::ui::Text& Counter(engine::SceneObject& overlay, const std::string& name, float x, const std::string& text,
                          engine::ui::Text** label) {
  auto& box = ub::MakePanel(overlay, name, {{0.5f, 1.f}, {x, -70.f}, {300.f, 110.f}}, kMiniGamePanel);
  auto& l = ub::MakeText(box.Owner(), "Label", {{0.5f, 1.f}, {0.f, -22.f}, {290.f, 40.f}}, text, 28.f, kMiniGameLabel);
  // Written only if the caller passed a place for it.
  if (label) *label = &l;
  return ub::MakeText(box.Owner(), "Value", {{0.5f, 0.f}, {0.f, 36.f}, {290.f, 64.f}}, "0", 52.f);
}

engine::render::Camera& MakeCamera(engine::SceneObject& parent, const glm::vec3& at, float pitch) {
  auto& camObj = parent.CreateChild("MiniGameCamera");
  camObj.Node().SetLocalPosition(at);
  // A positive turn about X tips +Z downwards: 10 degrees looks along about (0, -0.17, 0.98), and
  // -20 looks up.
  camObj.Node().SetLocalRotation(glm::angleAxis(glm::radians(pitch), glm::vec3(1.f, 0.f, 0.f)));
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  cam.farClip = 400.f;
  return cam;
}

}  // namespace Thornquill::Data::Levels
