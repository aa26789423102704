#pragma once
// The mission windows: the proposal (the giver's portrait, the mission text, accept and
// cancel), the progress line while a mission runs, and the lose window (continue or try the
// mission again). The win screen is the game's own (GameStateFinish).
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

namespace engine {
namespace render {
class Camera;
}
namespace ui {
class Text;
class Button;
class RawImage;
}  // namespace ui
}  // namespace engine
namespace Thornquill::Game {
class GameStateFinish;
class GameTimeController;
}  // namespace Thornquill::Game

namespace Thornquill::Data::Levels {

class Level;
class QuestController;

class QuestLoseGUIController : public engine::SceneComponent {
 public:
  engine::Ref<Game::GameTimeController> gameTime;
  engine::Ref<engine::SceneObject> loseGUIwindow;
  engine::Ref<engine::ui::Text> loseText;
  engine::Ref<engine::ui::Button> continueButton;
  engine::Ref<engine::ui::Button> restartButton;

  // Pauses and shows the window with `quest`'s lose message; restart runs `quest` again
  // (hidden when there is none).
  void Show(QuestController& controller, Level* quest);

 protected:
  void OnFirstFrame() override;

 private:
  void Close();
};

class QuestGUIController : public engine::SceneComponent {
 public:
  static constexpr int kPortraitSize = 256;

  engine::Ref<engine::ui::Text> missionText;
  engine::Ref<Game::GameTimeController> timeController;
  engine::Ref<engine::SceneObject> questProposalWindow;
  engine::Ref<engine::ui::Text> questText;
  engine::Ref<engine::ui::Button> acceptButton;
  engine::Ref<engine::ui::Button> cancelButton;
  engine::Ref<engine::ui::RawImage> giverAvatar;
  engine::Ref<QuestLoseGUIController> loseGUIController;
  engine::Ref<Game::GameStateFinish> winMenu;

  // Pauses and offers `quest`, with the portrait `avatarCamera` takes of the giver.
  void ProposeToCompleteQuest(QuestController& controller, Level& quest, engine::render::Camera* avatarCamera);
  // Accepted: starts the mission and shows its progress line.
  void StartQuest(QuestController& controller, Level& quest);
  void RefreshQuestInfo(const Level& quest);
  void Win(QuestController& controller, Level& quest);
  void Lose(QuestController& controller, Level* quest);
  void LoseMessage(QuestController& controller, Level* quest);
  void HideMissionText();
  // Renders `camera` once into the portrait (one 256 × 256 picture reused by every offer)
  // and returns it.
  const engine::render::RenderTexturePtr& SetupAvatar(engine::render::Camera& camera);
  const engine::render::RenderTexturePtr& Portrait() const { return portrait_; }

 protected:
  // The offer's buttons wait while the ad-break notice is up: it gives the game its speed
  // back when it ends, and would stop the world again after an answer given under it.
  void OnFrame() override;

 private:
  void GuardAnswers();
  void CloseProposal();
  engine::render::RenderTexturePtr portrait_;
};

}  // namespace Thornquill::Data::Levels
