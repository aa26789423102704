#pragma once
// The player's animal on screen: its picture (PlayerCustomization) and the turning preview
// (CustomizationCharacterRotation) of the first-launch screen.
//
// PlayerCustomization renders a square 170 × 170 picture of the player's animal with the
// model's picture camera (one camera on every model, made when a model has none) and shows it
// in the avatar images (the HUD's player card, the first-launch screen). It renders again
// after every model swap and every change of look, always into the one picture it keeps:
// swapping models never leaves pictures behind.
//
// CustomizationCharacterRotation turns a node while its left or right hold button (or a
// controller's left or right shoulder) is down, in real time, so it turns while the game is
// paused (as it is under the first-launch screen).
#include <cstdint>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "engine/render/Material.h"
#include "engine/ui/UIElement.h"

namespace engine {
class SceneObject;
}
namespace engine::render {
class Camera;
}
namespace engine::ui {
class RawImage;
}
namespace Thornquill::Data {
class CustomizationData;
}

namespace Thornquill::Game {

class CharacterComponentInfo;

class PlayerCustomization : public engine::SceneComponent {
 public:
  static constexpr int kAvatarSize = 170;
  static constexpr const char* kAvatarCamera = "AvatarCamera";

  // Where the picture is shown.
  std::vector<engine::Ref<engine::ui::RawImage>> avatar;
  engine::Ref<CharacterComponentInfo> characterInfo;
  Data::CustomizationData* data = nullptr;
  // The last rendered picture (the same texture for the whole life of the component).
  engine::render::RenderTexturePtr playerTexture;

  // Renders the picture again (a frame later, once the model has its picture camera).
  void SetCustomization();
  // Shows the current picture in an image (also one added later).
  void ShowIn(engine::ui::RawImage& image) const;
  // How many pictures have been rendered.
  int Renders() const { return renders_; }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  // A change of the worn model's skin, build or body shape (a breed or skin tried on, a body
  // slider moved) renders the picture again.
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  // The look of the model as last pictured: which model, its skin and build, its shapes.
  struct Look {
    const void* model = nullptr;
    std::uint32_t look = 0, shapes = 0;
    bool operator==(const Look&) const = default;
  };
  Look CurrentLook() const;
  Look pictured_;
  engine::Routine SetupAvatar();
  engine::render::Camera* PictureCamera();
  engine::EventToken infoToken_;
  engine::RoutineId avatarRoutine_;
  int renders_ = 0;
};

// A button held down: Pressed(true) when the pointer goes down on it, Pressed(false) when it
// is let go (wherever that is).
class HoldButton : public engine::SceneComponent, public engine::ui::PointerHandler {
 public:
  engine::EventList<bool> Pressed;
  bool Held() const { return held_; }
  void OnPointerDown(const engine::ui::PointerEvent& e) override;
  void OnPointerUp(const engine::ui::PointerEvent& e) override;

 protected:
  void OnDisabled() override;

 private:
  bool held_ = false;
};

class CustomizationCharacterRotation : public engine::SceneComponent {
 public:
  enum class Rotate : int { Clockwise = 0, Conterclockwise = 1 };

  engine::Ref<engine::SceneObject> rotationObj;
  // Without a rotationObj: the current model of this character (it may be swapped meanwhile).
  engine::Ref<CharacterComponentInfo> character;
  // Degrees per second of real time.
  float rotationSpeed = 120.f;
  engine::Ref<HoldButton> rightButton;
  engine::Ref<HoldButton> leftButton;
  engine::RoutineId StartRotationCr;

  void RotateButtonStateChanged(HoldButton& button, bool pressed);
  // The turn that runs now, if any.
  bool Turning() const { return IsRoutineRunning(StartRotationCr); }

 protected:
  void OnFirstFrame() override;
  // A controller's shoulder buttons turn it too (left: clockwise, right: the other way).
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  engine::Routine StartRotation(Rotate direction);
  int padTurn_ = 0;  // the shoulder turning it now: -1 left, 1 right, 0 none
  engine::SceneObject* Turned() const;
  engine::EventToken rightToken_, leftToken_;
};

}  // namespace Thornquill::Game
