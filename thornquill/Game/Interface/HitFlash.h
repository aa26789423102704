#pragma once
// HitFlash: what a hit looks like on the thing that took it. Its renderers (the health bar
// over it aside) are tinted for a moment and put back as they were, and it is pushed a
// little away from the attacker. Added to the hit object on its first hit.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/render/Material.h"

namespace engine {
class SceneObject;
namespace render {
class MeshRenderer;
}
}  // namespace engine

namespace Thornquill::Game {

class IDamageable;

class HitFlash : public engine::SceneComponent {
 public:
  static constexpr float kFlashSeconds = 0.15f;
  // The tint is this colour mixed into the material's colour by kFlashAmount.
  static constexpr glm::vec4 kFlashColor{1.f, 0.3f, 0.25f, 1.f};
  static constexpr float kFlashAmount = 0.6f;
  // How far a hit pushes (metres, along the ground, away from the attacker).
  static constexpr float kKnockBack = 0.3f;

  // The hit on `target`; `from` is where the attacker stands (nullptr: no push).
  static void Hit(engine::SceneObject& target, const glm::vec3* from);
  // The same, pushed away from where `damager` stands (no push without a place, or when
  // `push` is off: a killing bite leaves the body where the animal fell, to be eaten).
  static void HitBy(engine::SceneObject& target, IDamageable* damager, bool push = true);

  bool Flashing() const { return !swaps_.empty(); }

 protected:
  void OnFrame() override;
  void OnDisabled() override;

 private:
  void Flash();
  void Restore();
  struct Swap {
    engine::Ref<engine::render::MeshRenderer> renderer;
    engine::render::MaterialPtr original;
    engine::render::MaterialPtr tinted;
  };
  std::vector<Swap> swaps_;
  float left_ = 0.f;
};

}  // namespace Thornquill::Game
