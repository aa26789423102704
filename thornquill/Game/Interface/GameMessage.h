#pragma once
// The modal message box: shows a localized message (and a short hint under it) and pauses
// the game until the player closes it; a sequence of pages turns with each press.
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine::ui {
class Text;
class Button;
}  // namespace engine::ui

namespace Thornquill::Game {

class GameTimeController;

class GameMessage : public engine::SceneComponent {
 public:
  // Raised after the box has closed.
  engine::EventList<> MessageShown;
  engine::Ref<engine::SceneObject> messageObject;
  engine::Ref<engine::ui::Text> messageText;
  engine::Ref<engine::ui::Text> shortDescriptionText;
  engine::Ref<engine::ui::Button> closeButton;
  engine::Ref<engine::ui::Button> closeButton2;
  engine::Ref<GameTimeController> timeController;

  // Both are localization keys; an empty short key leaves the hint empty.
  void ShowWithPause(const std::string& v, const std::string& shortDescripton);
  // Replaces the run-time listeners of both close buttons by CloseButtonLogic. Listeners
  // that others add must be added after the show operation.
  void SetupButtons();
  void CloseButtonLogic();
  // Presses the first close button (all its listeners run).
  void InvokeCloseButton();
  void ChangeShortMessagePosition(float height);
  // Pages of localized text from `startWithIndex`; each press turns a page, the last closes.
  // The short line is shown as given (not localized).
  void ShowSequenceWithPause(const std::vector<std::string>& description, const std::string& shortDescription,
                             int startWithIndex);

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine Closing();
  void Pause();
};

}  // namespace Thornquill::Game
