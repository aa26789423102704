/*
 * Renders a character's model into a texture for the avatar images, and turns the previewed model
 * while a button is held. PlayerCustomization compares the model's look with the last one pictured
 * and starts a routine that renders a frame or more later. HoldButton reduces pointer events to a
 * pressed and released signal. CustomizationCharacterRotation feeds that signal and the gamepad
 * shoulders into one shared turning routine.
 */
#include "thornquill/Game/Customization/CharacterPreview.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"

namespace Thornquill::Game {

// --- the picture --------------------------------------------------------------------------

void PlayerCustomization::OnCreate() {
  if (!data)
    if (Data::GameData* hub = Data::GameData::Instance()) data = hub->customizationData;
  if (!characterInfo) characterInfo = FindComponent<CharacterComponentInfo>();
}

// Asks for a first picture, then for another after each model exchange.
void PlayerCustomization::OnFirstFrame() {
  SetCustomization();
  if (CharacterComponentInfo* info = characterInfo.Get())
    infoToken_ = info->InfoChanged.Subscribe([this] { SetCustomization(); });
}

// Identifies what a picture would show by the model's address and two version counters. Without a
// model the default Look is returned, which also compares equal from frame to frame.
PlayerCustomization::Look PlayerCustomization::CurrentLook() const {
  Look l;
  const CharacterComponentInfo* info = characterInfo.Get();
  engine::SceneNode* node = info ? info->ModelTransform() : nullptr;
  const engine::render::AnimalModel* model =
      node ? node->Owner().FindComponentInChildren<engine::render::AnimalModel>() : nullptr;
  if (!model) return l;
  l.model = model;
  l.look = model->LookVersion();
  if (const auto* shapes = model->Owner().FindComponent<engine::BlendShapeWeights>()) l.shapes = shapes->Version();
  return l;
}

void PlayerCustomization::OnFrame() {
  const Look now = CurrentLook();
  if (now == pictured_) return;
  // Recorded before the render happens; otherwise the following frames would see the same
  // difference and keep restarting the waiting routine.
  pictured_ = now;
  SetCustomization();
}

void PlayerCustomization::OnDestroyed() {
  if (CharacterComponentInfo* info = characterInfo.Get()) info->InfoChanged.Unsubscribe(infoToken_);
}

void PlayerCustomization::SetCustomization() {
  if (!IsActiveAndEnabled()) return;
  // One picture at a time: a newer change of look replaces the render still waiting.
  StopRoutine(avatarRoutine_);
  avatarRoutine_ = StartRoutine(SetupAvatar());
}

// Returns the cached picture camera or creates one as a child of the model, so it is destroyed
// with the model. Null means there is no adapter or no model yet.
engine::render::Camera* PlayerCustomization::PictureCamera() {
  CharacterComponentInfo* info = characterInfo.Get();
  if (!info) return nullptr;
  if (engine::render::Camera* cam = info->CameraAvatar()) return cam;
  engine::SceneNode* model = info->ModelTransform();
  if (!model) return nullptr;
  // A model made without a picture camera gets one: a three-quarter view from the front.
  auto& camObj = model->Owner().CreateChild(kAvatarCamera);
  camObj.Node().SetLocalPosition({0.7f, 0.8f, 1.35f});
  // The offsets are in model space, while LookAt gets the point after TransformPoint, so the view
  // keeps its angle wherever the model stands.
  camObj.Node().LookAt(model->TransformPoint({0.f, 0.38f, 0.05f}));
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  cam.fieldOfView = 40.f;
  cam.nearClip = 0.1f;
  cam.farClip = 40.f;
  // Kept off because the picture is taken by the explicit RenderCamera call in SetupAvatar.
  cam.SetEnabled(false);
  info->cameraAvatar = &cam;
  return &cam;
}

engine::Routine PlayerCustomization::SetupAvatar() {
  // The wait lets several requests in one frame cancel each other, so just the last one renders.
  // The loop after it goes on waiting until a model exists.
  co_await engine::NextFrame();
  while (!PictureCamera()) co_await engine::NextFrame();
  engine::render::Camera& cam = *PictureCamera();
  // Created once and reused, so later pictures overwrite the same texture.
  if (!playerTexture) playerTexture = std::make_shared<engine::render::RenderTexture>(kAvatarSize, kAvatarSize, 24);
  auto& renderer = engine::render::Renderer::Of(Owner().OwnerScene().OwnerRuntime());
  // The camera may belong to the model's template, so its own target is put back after the render.
  const engine::render::RenderTexturePtr before = cam.targetTexture;
  cam.targetTexture = playerTexture;
  renderer.RenderCamera(cam);
  cam.targetTexture = before;
  ++renders_;
  // The look may have changed during the wait; storing what was really rendered keeps OnFrame from
  // asking for the same picture again.
  pictured_ = CurrentLook();
  for (auto& a : avatar)
    if (engine::ui::RawImage* image = a.Get()) ShowIn(*image);
}

void PlayerCustomization::ShowIn(engine::ui::RawImage& image) const {
  if (!playerTexture) return;
  auto& renderer = engine::render::Renderer::Of(Owner().OwnerScene().OwnerRuntime());
  image.SetTexture({"", renderer.NativeTextureId(*playerTexture), kAvatarSize, kAvatarSize});
  image.SetUvRect({0.f, 1.f, 1.f, 0.f});  // render targets are stored bottom row first
}

// --- the hold buttons ----------------------------------------------------------------------

void HoldButton::OnPointerDown(const engine::ui::PointerEvent&) {
  // With the matching check on release, listeners get strictly alternating true and false, even if
  // pointer events repeat.
  if (held_) return;
  held_ = true;
  Pressed.Invoke(true);
}

void HoldButton::OnPointerUp(const engine::ui::PointerEvent&) {
  if (!held_) return;
  held_ = false;
  Pressed.Invoke(false);
}

// A button hidden while held may get no pointer up, so the release is sent from here; otherwise
// the preview would go on turning.
void HoldButton::OnDisabled() {
  if (!held_) return;
  held_ = false;
  Pressed.Invoke(false);
}

// --- the turning preview -------------------------------------------------------------------

void CustomizationCharacterRotation::OnFirstFrame() {
  if (HoldButton* b = rightButton.Get())
    rightToken_ = b->Pressed.Subscribe([this, b](bool down) { RotateButtonStateChanged(*b, down); });
  if (HoldButton* b = leftButton.Get())
    leftToken_ = b->Pressed.Subscribe([this, b](bool down) { RotateButtonStateChanged(*b, down); });
}

void CustomizationCharacterRotation::OnFrame() {
  auto& in = engine::input::Input::Get();
  const bool left = in.PadButtonHeld(engine::input::PadButton::LeftShoulder);
  const bool right = in.PadButtonHeld(engine::input::PadButton::RightShoulder);
  // Neither or both shoulders give 0, left alone -1 and right alone 1.
  const int want = left == right ? 0 : (left ? -1 : 1);
  // Acts on changes only, so a shoulder kept down does not restart the routine and an idle gamepad
  // does not stop a turn begun with a hold button.
  if (want == padTurn_) return;
  // A hold button held meanwhile is let go by the shoulder's turn, and the other way round.
  StopRoutine(StartRotationCr);
  padTurn_ = want;
  if (want != 0) StartRotationCr = StartRoutine(StartRotation(want < 0 ? Rotate::Clockwise : Rotate::Conterclockwise));
}

void CustomizationCharacterRotation::OnDestroyed() {
  if (HoldButton* b = rightButton.Get()) b->Pressed.Unsubscribe(rightToken_);
  if (HoldButton* b = leftButton.Get()) b->Pressed.Unsubscribe(leftToken_);
}

void CustomizationCharacterRotation::RotateButtonStateChanged(HoldButton& button, bool pressed) {
  // Both buttons share one routine: a new press replaces the running turn, and releasing either
  // button ends it.
  StopRoutine(StartRotationCr);
  if (!pressed) return;
  if (&button == rightButton.Get())
    StartRotationCr = StartRoutine(StartRotation(Rotate::Conterclockwise));
  else if (&button == leftButton.Get())
    StartRotationCr = StartRoutine(StartRotation(Rotate::Clockwise));
}

// An assigned rotationObj takes precedence over the character's model. StartRotation asks again
// every frame, so a model exchanged during a turn is picked up.
engine::SceneObject* CustomizationCharacterRotation::Turned() const {
  if (engine::SceneObject* o = rotationObj.Get()) return o;
  if (CharacterComponentInfo* info = character.Get())
    if (engine::SceneNode* model = info->ModelTransform()) return &model->Owner();
  return nullptr;
}

// Has no end of its own and runs until StopRoutine. Frames without an object to turn are passed
// over.
engine::Routine CustomizationCharacterRotation::StartRotation(Rotate direction) {
  const float sign = direction == Rotate::Conterclockwise ? 1.f : -1.f;
  for (;;) {
    co_await engine::NextFrame();
    // Real time both ways: the preview turns while the game is paused.
    if (engine::SceneObject* o = Turned()) {
      // The speed is in degrees per second: 90 over a frame of 0.02 s gives 1.8 degrees.
      const float degrees = sign * rotationSpeed * engine::Time::UnscaledDeltaTime();
      // Multiplying from the left turns about the world's vertical axis, so a tilted model keeps
      // its tilt.
      const glm::quat turned = glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)) * o->Node().Rotation();
      // A body in the physics world turns with its node.
      if (auto* body = o->FindComponent<engine::RigidBody>(); body && body->InWorld())
        body->MoveRotation(turned);
      else
        o->Node().SetRotation(turned);
    }
  }
}

}  // namespace Thornquill::Game
