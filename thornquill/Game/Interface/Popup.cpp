/*
 * Runs two kinds of pooled text popup that share one motion. A show method stores the controller,
 * activates the object, sets its place and text, and restarts a routine that steps the popup once
 * a frame and finally gives it back. Activation comes before the text because OnEnabled is what
 * finds a missing text reference and applies the current language's font.
 */
#include "thornquill/Game/Interface/Popup.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Game/Interface/PopupController.h"

namespace Thornquill::Game {

void ApplyLocalizedFont(engine::ui::Text3D& text) {
  auto& loc = engine::Localization::Get();
  text.SetFont(engine::ui::Font{loc.Font()});
  text.SetMaterial(loc.FontMaterial());
}

namespace {

void ReturnToPool(engine::Ref<PopupController>& controller, engine::SceneObject& self) {
  // Going through the controller also drops the popup from its list; the pool is used directly
  // only when the controller is gone.
  if (controller)
    controller->Release(self);
  else
    engine::Pool::Get().Release(self);
}

// One frame of the rise: true while it goes on.
bool RiseStep(engine::SceneNode& node, engine::SceneObject* camera, float speed, float& elapsed, float time,
              float freezeTime, float& alpha) {
  if (camera) node.LookAt(camera->Node().Position());
  const float dt = engine::Time::DeltaTime();
  elapsed += dt;
  // During the hold `alpha` stays untouched, and false tells the caller to leave the colour alone.
  if (elapsed <= freezeTime) return false;
  node.Translate(glm::vec3(0.f, speed * dt, 0.f));  // along its own up axis
  // `elapsed` includes the hold: with time 2 and a hold of 0.5, the fade starts near alpha 0.75
  // and reaches 0 at 2 s, though the popup is returned at 2.5 s.
  alpha = 1.f - std::clamp(time > 0.f ? elapsed / time : 1.f, 0.f, 1.f);
  return true;
}

}  // namespace

void Popup::OnEnabled() {
  if (!textMesh) textMesh = FindComponentInChildren<engine::ui::Text3D>(true);
  if (textMesh) ApplyLocalizedFont(*textMesh);
}

void Popup::Show(PopupController& ctrl, const glm::vec3& position, const std::string& text, const glm::vec4& color,
                 float time, float freezeTime, engine::SceneObject* cam) {
  controller = &ctrl;
  showToCamera = cam ? engine::Ref<engine::SceneObject>(cam) : ctrl.gameCamera;
  Owner().SetActive(true);
  Node().SetPosition(position);
  if (textMesh) {
    textMesh->SetColor(color);
    textMesh->SetText(text);
  }
  // A routine left over from an earlier showing would move the popup twice a frame and return it
  // too early.
  StopAllRoutines();
  StartRoutine(RiseAndFade(color, time, freezeTime));
}

// The colour is taken by value because the routine outlives the call that starts it.
engine::Routine Popup::RiseAndFade(glm::vec4 color, float time, float freezeTime) {
  float elapsed = 0.f;
  for (;;) {
    // Tested before the step, so a popup with time and hold both 0 goes back without moving.
    if (elapsed >= time + freezeTime) {
      ReturnToPool(controller, Owner());
      co_return;
    }
    float alpha = 1.f;
    if (RiseStep(Node(), showToCamera.Get(), speed, elapsed, time, freezeTime, alpha) && textMesh)
      textMesh->SetColor({color.r, color.g, color.b, alpha});
    co_await engine::NextFrame();
  }
}

void PopupXp::OnEnabled() {
  if (!textMesh) textMesh = FindComponentInChildren<engine::ui::Text3D>(true);
  if (textMesh) ApplyLocalizedFont(*textMesh);
}

void PopupXp::ShowXp(PopupController& ctrl, const glm::vec3& position, const std::string& text, float time,
                     float freezeTime) {
  controller = &ctrl;
  Owner().SetActive(true);
  Node().SetPosition(position);
  if (textMesh) textMesh->SetText(text);
  StopAllRoutines();
  StartRoutine(RiseAndFade(time, freezeTime));
}

engine::Routine PopupXp::RiseAndFade(float time, float freezeTime) {
  float elapsed = 0.f;
  for (;;) {
    if (elapsed >= time + freezeTime) {
      ReturnToPool(controller, Owner());
      co_return;
    }
    float alpha = 1.f;
    // Looked up each frame, unlike Popup, which settles its camera in Show. Without a camera the
    // popup keeps its last facing.
    engine::SceneObject* cam = controller ? controller->gameCamera.Get() : nullptr;
    if (RiseStep(Node(), cam, speed, elapsed, time, freezeTime, alpha)) {
      if (textMesh) textMesh->SetColor({xpColor.r, xpColor.g, xpColor.b, alpha});
      if (spriteRenderer) spriteRenderer->SetColor({1.f, 1.f, 1.f, alpha});
    }
    co_await engine::NextFrame();
  }
}

}  // namespace Thornquill::Game
