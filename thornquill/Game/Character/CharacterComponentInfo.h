#pragma once
// CharacterComponentInfo: the component adapter of a character (the player's animal, the
// mate, a baby). A character is a scene object with a replaceable visual model underneath;
// the adapter knows where the current model is, caches what is found on it (animator,
// damager, mesh, ground marks, navigation agent) and can exchange the model for a new
// instance of another template at run time, telling its subscribers when it did.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"

namespace engine {
class AnimatorHandle;
class NavAgent;
class SphereCollider;
namespace render {
class Camera;
class MeshRenderer;
}  // namespace render
}  // namespace engine

namespace Thornquill::Game {

class CharacterDamager;
class Mark;
class MarkHips;
class MarkWaterGround;

class CharacterComponentInfo : public engine::SceneComponent {
 public:
  // Passed as the layer of an exchange: the new model keeps its template's layers.
  static constexpr int kKeepLayer = -1;

  // Height of the water surface, taken on creation from the scene's water volume.
  float waterLevel = 0.f;
  // Models are created under this object (design time).
  engine::Ref<engine::SceneObject> characterParentObject;

  // --- caches, filled by the adapter itself -----------------------------------------------
  engine::Ref<engine::AnimatorHandle> animator;
  engine::Ref<engine::render::Camera> cameraAvatar;
  engine::Ref<CharacterDamager> damager;
  engine::Ref<engine::render::MeshRenderer> meshRenderer;
  engine::Ref<engine::SceneObject> modelTransform;
  // Empty (no list) until a model's marks were looked for; a model may have none.
  std::optional<std::vector<engine::Ref<Mark>>> groundMarks;
  engine::Ref<engine::NavAgent> navMeshAgent;
  engine::Ref<MarkWaterGround> markWaterGround;
  engine::Ref<MarkHips> markHips;
  engine::Ref<engine::SphereCollider> bottomCollider;

  // Raised once after every exchange, when the caches hold the new model's parts.
  engine::EventList<> InfoChanged;

  engine::SceneNode* CharacterParentObject() const;
  engine::AnimatorHandle* Animator() const { return animator.Get(); }
  engine::render::Camera* CameraAvatar() const { return cameraAvatar.Get(); }
  CharacterDamager* Damager() const { return damager.Get(); }
  engine::render::MeshRenderer* MeshRenderer() const { return meshRenderer.Get(); }
  // The current model's node, or nullptr without a model.
  engine::SceneNode* ModelTransform() const;
  MarkHips* MarkHipsPoint() const { return markHips.Get(); }
  const std::optional<std::vector<engine::Ref<Mark>>>& GroundMarks() const { return groundMarks; }
  engine::NavAgent* Agent() const { return navMeshAgent.Get(); }
  MarkWaterGround* MarkWaterGroundPoint() const { return markWaterGround.Get(); }
  engine::SphereCollider* BottomCollider() const { return bottomCollider.Get(); }

  // Fills the caches from the model `tr`.
  virtual void GetCharComponents(engine::SceneNode& tr);
  // Exchanges the model for a new instance of the template `character`, putting the model's
  // direct children on `instantiateOnLayer` (kKeepLayer keeps the template's) and tagging
  // the model with `tag` ("" keeps the template's tag). An unknown template changes nothing
  // (logged): the character keeps its model.
  virtual void ChangeCharacter(std::string_view character, int instantiateOnLayer, const std::string& tag);
  // Raises InfoChanged.
  virtual void InfoChangeCallbackSignal();
  virtual void ChangeLayer(int instantiateOnLayer);
  // Exchanges the model on the template's own layer and with its own tag.
  virtual void ChangeCharacter(std::string_view character);
  // Takes the first animator under the adapter as the model and fills the caches from it.
  virtual void Initialize();
  // Destroys the current model at once and forgets every cache.
  virtual void DeleteOldCharacter();

 protected:
  void OnCreate() override;
  // Takes the model found under the adapter when nobody has initialized it yet.
  void OnFirstFrame() override;
  // The common part of an exchange. BeforeOldModelDeleted runs while the old model is still
  // there; PlaceNewModel after the new model was reset to the parent's origin, before the
  // caches are filled.
  void Exchange(std::string_view character, int instantiateOnLayer, const std::string& tag);
  virtual void BeforeOldModelDeleted() {}
  virtual void PlaceNewModel(engine::SceneNode& /*model*/) {}
  void ClearCaches();
};

}  // namespace Thornquill::Game
