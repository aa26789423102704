#pragma once
// World-space popups ("+10", damage numbers, experience) shown at a point, facing the
// camera, rising and fading; the popup objects come from and go back to the object pool.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace Thornquill::Game {

class IDamageable;

class PopupController : public engine::SceneComponent {
 public:
  static constexpr const char* kPopupTemplate = "Popup";
  static constexpr const char* kPopupXpTemplate = "PopupXp";

  // The popups now on screen.
  std::vector<engine::Ref<engine::SceneObject>> popups;
  // The camera popups face when the caller names none.
  engine::Ref<engine::SceneObject> gameCamera;

  void Show(const glm::vec3& position, const std::string& text, const glm::vec4& color, float time, float freezeTime,
            engine::SceneObject* cam = nullptr);
  void ShowXp(const glm::vec3& position, const std::string& text, float time, float freezeTime);
  // Damage numbers: a hit the player takes reads red, a hit on anything else (the damage the
  // player or a bot deals) yellow.
  static constexpr glm::vec4 kDamageDealtColor{1.f, 0.85f, 0.1f, 1.f};
  static constexpr glm::vec4 kDamageTakenColor{1.f, 0.1f, 0.05f, 1.f};
  // The colour of the number for a hit on `hurt` (the player: the game state hub's player).
  static glm::vec4 DamageColor(IDamageable* hurt);
  // A hit on `hurt`: the damage a metre above `position`, for two seconds, in the colour of
  // who was hurt (written as short as it reads: "2.5", "10").
  void ShowDamage(const glm::vec3& position, float damage, IDamageable* hurt);
  // Takes the popup off the screen list and gives it back to the pool.
  void Release(engine::SceneObject& popup);

 protected:
  void OnFirstFrame() override { popups.clear(); }
};

}  // namespace Thornquill::Game
