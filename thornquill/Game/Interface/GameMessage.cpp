/*
 * Shows a message box, pauses the game and waits for a close button. ShowWithPause and
 * ShowSequenceWithPause fill the texts and replace the button listeners on every call, so a press
 * does what the latest page needs. The last press leads through CloseButtonLogic to the Closing
 * routine, which resumes the game, hides the box and raises MessageShown.
 */
#include "thornquill/Game/Interface/GameMessage.h"

#include "engine/core/Log.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Flow/GameTimeController.h"

namespace Thornquill::Game {

void GameMessage::OnFirstFrame() {
  const engine::ui::Font font{engine::Localization::Get().Font()};
  if (messageText) messageText->SetFont(font);
  if (shortDescriptionText) shortDescriptionText->SetFont(font);
}

void GameMessage::Pause() {
  if (timeController) timeController->Pause();
}

void GameMessage::ShowWithPause(const std::string& v, const std::string& shortDescripton) {
  if (shortDescriptionText) shortDescriptionText->Owner().SetActive(true);
  SetupButtons();
  auto& loc = engine::Localization::Get();
  if (messageText) messageText->SetText(loc.Text(v));
  if (shortDescriptionText)
    shortDescriptionText->SetText(shortDescripton.empty() ? std::string() : loc.Text(shortDescripton));
  if (messageObject) messageObject->SetActive(true);
  Pause();
}

void GameMessage::SetupButtons() {
  for (auto* b : {closeButton.Get(), closeButton2.Get()})
    if (b) b->Clicked().SetOnlyListener([this] { CloseButtonLogic(); });
}

void GameMessage::CloseButtonLogic() { StartRoutine(Closing()); }

// Takes effect the frame after the press. MessageShown comes last, so a listener that opens
// another message is not undone by the resume and hide above it.
engine::Routine GameMessage::Closing() {
  co_await engine::NextFrame();
  if (timeController) timeController->Resume();
  if (messageObject) messageObject->SetActive(false);
  MessageShown.Invoke();
}

// Takes the same route as a real press, so while a sequence has pages left it turns the page
// instead of closing.
void GameMessage::InvokeCloseButton() {
  if (closeButton) closeButton->Clicked().Invoke();
}

// Moves the hint vertically only; its horizontal position is kept.
void GameMessage::ChangeShortMessagePosition(float height) {
  engine::ui::RectNode* rect = shortDescriptionText ? shortDescriptionText->Rect() : nullptr;
  if (!rect) return;
  rect->SetAnchoredPosition({rect->AnchoredPosition().x, height});
}

void GameMessage::ShowSequenceWithPause(const std::vector<std::string>& description,
                                        const std::string& shortDescription, int startWithIndex) {
  // A bad index, which includes any index into an empty list, leaves the box, its buttons and the
  // pause state untouched.
  if (startWithIndex < 0 || static_cast<std::size_t>(startWithIndex) >= description.size()) {
    engine::Log::Error("GameMessage: page {} of a sequence of {} does not exist", startWithIndex, description.size());
    return;
  }
  if (messageText) messageText->SetText(engine::Localization::Get().Text(description[startWithIndex]));
  if (shortDescriptionText) shortDescriptionText->SetText(shortDescription);
  if (messageObject) messageObject->SetActive(true);
  // With three pages, index 1 still has a successor (2 < 3) and index 2 does not (3 < 3 fails), so
  // its buttons close the box.
  const bool more = static_cast<std::size_t>(startWithIndex) + 1 < description.size();
  for (auto* b : {closeButton.Get(), closeButton2.Get()}) {
    if (!b) continue;
    if (more)
      b->Clicked().SetOnlyListener([this, description, shortDescription, startWithIndex] {
        ShowSequenceWithPause(description, shortDescription, startWithIndex + 1);
      });
    else
      b->Clicked().SetOnlyListener([this] { CloseButtonLogic(); });
  }
  Pause();
}

}  // namespace Thornquill::Game
