#pragma once
// The first-launch screen: before the first game the player names the animal and chooses
// male or female. It pauses the game and shows a panel with the name field (at most 25
// characters, typed through the keyboard's text input), the two sex buttons, the animal's
// picture and a live preview of the animal that turns while a turn button is held, and the
// start button. Start checks the entry — a name of at least two characters, and a choice of
// sex — and says what is missing; a good entry resumes the game, clears the first-launch
// flag, saves and starts the tutorial.
//
// It asks on a first launch of a game started from the main menu's Play (a game started
// straight into the world — the autoplay, a test, `--scene game` — plays with the default
// animal until the menu's Play is used).
#include <memory>
#include <string>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Skills/SkillData.h"

namespace engine {
class SceneObject;
class Runtime;
}  // namespace engine
namespace engine::render {
class Camera;
}
namespace engine::ui {
class Button;
class InputField;
}  // namespace engine::ui
namespace Thornquill::Data {
class CustomizationData;
}

namespace Thornquill::Game {

class CharacterComponentInfo;
class GameTimeController;
class GUITextFadeOut;
class PlayerCustomization;

// Whether the next game scene asks for the sex and name on a first launch: the main menu's
// Play says so.
class FirstLaunchRequest : public engine::RuntimeService {
 public:
  bool fromMenu = false;
  static FirstLaunchRequest& Of(engine::Runtime& rt) { return rt.Service<FirstLaunchRequest>(); }
};

class CustomizationSexAndName : public engine::SceneComponent {
 public:
  static constexpr int kNameLimit = 25;
  static constexpr float kCaretBlinkRate = 0.5f;

  engine::Ref<engine::render::Camera> cameraAvatar;
  // Raised when the entry is confirmed: the tutorial starts from here.
  engine::EventList<> tutorial;
  engine::Ref<GameTimeController> time;
  engine::Ref<engine::SceneObject> customizationMenu;
  // The first game's controls card: held back while this screen is open, shown after Start.
  engine::Ref<engine::SceneObject> controlsCard;
  engine::Ref<engine::ui::InputField> input;
  engine::Ref<engine::ui::Button> male, female;
  engine::Ref<engine::ui::Button> startGame;
  engine::Ref<GUITextFadeOut> textMessage;
  engine::Ref<CharacterComponentInfo> charInfo;
  engine::Ref<PlayerCustomization> playerCust;
  Data::CustomizationData* dataCustomization = nullptr;
  Skills::SkillData* skillData = nullptr;
  std::shared_ptr<Skills::SkillData::CharacterSkills> playerInfo;
  bool sexChosen = false;
  // Ask on a first launch (the builder sets it from FirstLaunchRequest).
  bool askOnFirstLaunch = false;

  bool ValidateSex() const { return sexChosen; }
  // The name typed is longer than one character.
  bool ValidateShortName() const;
  void SetPhenotype(Skills::SkillData::Gender gender);
  // The message start gives for the current entry ("" when the entry is good).
  std::string EntryProblem() const;
  bool IsOpen() const;

 protected:
  void OnFirstFrame() override;

 private:
  bool cardHeld_ = false;  // the controls card was hidden when this screen opened
  engine::Routine OpenNextFrame();
  void Open();
  void Choose(Skills::SkillData::Gender gender);
  void Start();
  void ShowChoice(Skills::SkillData::Gender gender);
  void PlaceCamera();
  int animatorMode_ = 0;  // the animator's update mode before the screen opened
};

}  // namespace Thornquill::Game
