/*
 * Runs the screen that asks for the animal's name and sex, from opening it over a paused game to
 * handing over to the tutorial. OnFirstFrame finds the player's record, connects the field and
 * buttons, and opens the screen a frame later if it is a first launch that should ask. Typing and
 * choosing write straight into the shared player record, so the entry is there before it is
 * confirmed. Start lets only a complete entry through, and then undoes what Open changed: the
 * pause, the animator's mode, the hidden card and the preview camera.
 */
#include "thornquill/Game/Customization/CustomizationSexAndName.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/render/Components.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Customization/CharacterPreview.h"
#include "thornquill/Game/Flow/GameStateLinks.h"
#include "thornquill/Game/Flow/GameTimeController.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"

namespace Thornquill::Game {

using Skills::SkillData;

void CustomizationSexAndName::OnFirstFrame() {
  Data::GameData* hub = Data::GameData::Instance();
  // Assets already set on the component are kept; the hub only fills the gaps. The skill data must
  // be settled before the player's record is taken from it.
  if (!dataCustomization && hub) dataCustomization = hub->customizationData;
  if (!skillData && hub) skillData = hub->skillData;
  if (skillData) playerInfo = skillData->GetPlayerStats();
  if (engine::ui::InputField* field = input.Get())
    field->ValueChanged().AddListener([this](const std::string& text) {
      if (playerInfo) playerInfo->SetName(text);
    });
  if (engine::ui::Button* b = male.Get()) b->Clicked().AddListener([this] { Choose(SkillData::Gender::Male); });
  if (engine::ui::Button* b = female.Get()) b->Clicked().AddListener([this] { Choose(SkillData::Gender::Female); });
  if (engine::ui::Button* b = startGame.Get()) b->Clicked().AddListener([this] { Start(); });
  if (askOnFirstLaunch && dataCustomization && dataCustomization->firstLaunch) StartRoutine(OpenNextFrame());
}

bool CustomizationSexAndName::IsOpen() const {
  const engine::SceneObject* m = customizationMenu.Get();
  return m && m->ActiveSelf();
}

engine::Routine CustomizationSexAndName::OpenNextFrame() {
  co_await engine::NextFrame();
  Open();
}

void CustomizationSexAndName::Open() {
  if (CharacterComponentInfo* info = charInfo.Get())
    if (engine::AnimatorHandle* a = info->Animator()) {
      // The old mode is stored before it is replaced, so Start can put it back. On unscaled time
      // the animal keeps moving in the preview while the game is paused.
      animatorMode_ = static_cast<int>(a->UpdateMode());
      a->SetUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
    }
  if (GameTimeController* t = time.Get()) t->Pause();
  if (engine::ui::InputField* field = input.Get()) {
    field->SetCaretBlinkRate(kCaretBlinkRate);
    field->SetCharacterLimit(kNameLimit);
  }
  if (engine::SceneObject* m = customizationMenu.Get()) m->SetActive(true);
  // Only a card that was showing is hidden and remembered, so Start does not bring up one that was
  // already off.
  if (engine::SceneObject* card = controlsCard.Get(); card && card->ActiveSelf()) {
    card->SetActive(false);
    cardHeld_ = true;
  }
  // Placed before it is enabled, so the preview does not begin from the camera's old position.
  PlaceCamera();
  if (engine::render::Camera* cam = cameraAvatar.Get()) cam->SetEnabled(true);
  sexChosen = false;
  // Neither choice is shown as made.
  for (engine::ui::Button* b : {male.Get(), female.Get()})
    if (b)
      if (auto* image = b->FindComponent<engine::ui::Image>()) {
        glm::vec4 c = image->Color();
        c.a = 0.5f;
        image->SetColor(c);
      }
  // The name is typed straight away.
  if (engine::ui::InputField* field = input.Get()) field->Focus();
}

void CustomizationSexAndName::PlaceCamera() {
  engine::render::Camera* cam = cameraAvatar.Get();
  CharacterComponentInfo* info = charInfo.Get();
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  if (!cam || !model) return;
  // In front of the animal, a little to its side, looking at its shoulder.
  cam->Node().SetPosition(model->TransformPoint({0.45f, 0.85f, 2.1f}));
  // Both points are in the model's own space, so they follow its place, turn and scale at the
  // moment of opening. For an unturned model at the origin with scale 1, the camera stands at
  // (0.45, 0.85, 2.1) and looks at (0, 0.4, 0); at scale 2 both points move twice as far out. The
  // camera is not placed again while the screen is open, so turning the animal shows its other
  // sides.
  cam->Node().LookAt(model->TransformPoint({0.f, 0.4f, 0.f}));
}

// The field's text counts when there is a field, otherwise the record's name. One character fails
// and two pass.
bool CustomizationSexAndName::ValidateShortName() const {
  const engine::ui::InputField* field = input.Get();
  const std::string name = field ? field->GetText() : (playerInfo ? playerInfo->Name() : std::string());
  return engine::ui::InputField::CountCharacters(name) > 1;
}

// The gender is not used here: this only asks for a new picture, and Choose has already written
// the sex to the record.
void CustomizationSexAndName::SetPhenotype(SkillData::Gender) {
  if (PlayerCustomization* p = playerCust.Get()) p->SetCustomization();
}

void CustomizationSexAndName::ShowChoice(SkillData::Gender gender) {
  // Only the alpha changes, so each button keeps its own colour.
  auto alpha = [](engine::ui::Button* b, float a) {
    if (!b) return;
    if (auto* image = b->FindComponent<engine::ui::Image>()) {
      glm::vec4 c = image->Color();
      c.a = a;
      image->SetColor(c);
    }
  };
  const bool isMale = gender == SkillData::Gender::Male;
  alpha(male.Get(), isMale ? 1.f : 0.5f);
  alpha(female.Get(), isMale ? 0.5f : 1.f);
}

void CustomizationSexAndName::Choose(SkillData::Gender gender) {
  sexChosen = true;
  // The record changes before the new picture is requested below. Start does not write the sex
  // again, so this is where the choice is stored.
  if (playerInfo) playerInfo->gender = gender;
  ShowChoice(gender);
  SetPhenotype(gender);
}

std::string CustomizationSexAndName::EntryProblem() const {
  auto& loc = engine::Localization::Get();
  std::string message;
  if (!ValidateShortName()) message = loc.Text("charNameTooShort");
  // The second text depends on the first: with a good name the sex message stands alone, and with
  // a short name a follow-on wording is added after a space.
  if (!ValidateSex()) message += message.empty() ? loc.Text("chooseMaleFemale") : " " + loc.Text("alsoNeedToChooseSex");
  return message;
}

void CustomizationSexAndName::Start() {
  if (const std::string problem = EntryProblem(); !problem.empty()) {
    // The game is still paused here, so the message has to run on real time. Returning now leaves
    // the screen open and the entry as it is.
    if (GUITextFadeOut* m = textMessage.Get()) m->WriteRealtime(problem);
    return;
  }
  if (engine::ui::InputField* field = input.Get()) {
    if (playerInfo) playerInfo->SetName(field->GetText());
    field->Unfocus();
  }
  if (GameTimeController* t = time.Get()) t->Resume();
  if (CharacterComponentInfo* info = charInfo.Get())
    if (engine::AnimatorHandle* a = info->Animator())
      a->SetUpdateMode(static_cast<engine::AnimatorUpdateMode>(animatorMode_));
  if (engine::SceneObject* m = customizationMenu.Get()) m->SetActive(false);
  if (engine::SceneObject* card = controlsCard.Get(); card && cardHeld_) card->SetActive(true);
  cardHeld_ = false;
  // Cleared before the save below, so the state being saved no longer counts as a first launch.
  if (dataCustomization) dataCustomization->firstLaunch = false;
  if (engine::render::Camera* cam = cameraAvatar.Get()) cam->SetEnabled(false);
  Links::SaveGame();
  // Raised last, when the panel is closed, time runs again and the save has been requested, so
  // listeners start in the running game.
  tutorial.Invoke();
}

}  // namespace Thornquill::Game
