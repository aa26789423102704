/*
 * Finds the parts of a character's current model, caches them and swaps the model for an instance
 * of another template. Initialize locates a model through its animator, and GetCharComponents
 * fills the caches from it. An exchange runs in a fixed order: check the template, destroy the old
 * model, create and place the new one, refill the caches, then signal InfoChanged.
 */
#include "thornquill/Game/Character/CharacterComponentInfo.h"

#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneNode.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/Components.h"
#include "thornquill/Game/Character/CharacterDamager.h"
#include "thornquill/Game/Character/Mark.h"
#include "thornquill/Game/Character/MarkHips.h"
#include "thornquill/Game/Character/MarkWaterGround.h"
#include "thornquill/Game/Player/WaterTrigger.h"

namespace Thornquill::Game {

void CharacterComponentInfo::OnCreate() {
  // The volume found in the scene gives the level; without one the class-wide value of
  // WaterTrigger is used.
  if (auto* water = engine::Runtime::Current().FindFirst<WaterTrigger>())
    waterLevel = water->Level();
  else
    waterLevel = WaterTrigger::WaterLevel();
}

void CharacterComponentInfo::OnFirstFrame() {
  if (!modelTransform) Initialize();
}

engine::SceneNode* CharacterComponentInfo::CharacterParentObject() const {
  return characterParentObject ? &characterParentObject->Node() : nullptr;
}

engine::SceneNode* CharacterComponentInfo::ModelTransform() const {
  return modelTransform ? &modelTransform->Node() : nullptr;
}

// The object that carries the animator counts as the model. Without an animator just the model
// reference is cleared and the other caches stay as they are.
void CharacterComponentInfo::Initialize() {
  animator = FindComponentInChildren<engine::AnimatorHandle>();
  if (!animator) {
    modelTransform.Reset();
    return;
  }
  modelTransform = &animator->Owner();
  GetCharComponents(modelTransform->Node());
}

// Search ranges differ: animator and bottom collider must sit on the model object itself, damager
// and mesh may be deeper in it, and marks, hips and agent may be anywhere under the adapter.
void CharacterComponentInfo::GetCharComponents(engine::SceneNode& tr) {
  engine::SceneObject& model = tr.Owner();
  animator = model.FindComponent<engine::AnimatorHandle>();
  damager = model.FindComponentInChildren<CharacterDamager>();
  meshRenderer = model.FindComponentInChildren<engine::render::MeshRenderer>();
  std::vector<engine::Ref<Mark>> marks;
  for (Mark* m : Owner().FindComponentsInChildren<Mark>()) marks.emplace_back(m);
  // Assigned even when no mark was found, so an empty list means searched and a missing list means
  // not searched yet.
  groundMarks = std::move(marks);
  markWaterGround = FindComponentInChildren<MarkWaterGround>();
  bottomCollider = model.FindComponent<engine::SphereCollider>();
  navMeshAgent = FindComponentInChildren<engine::NavAgent>();
  markHips = FindComponentInChildren<MarkHips>();
}

void CharacterComponentInfo::ClearCaches() {
  animator.Reset();
  // GetCharComponents does not refill this one; PlayerCustomization sets it when it needs a
  // picture camera.
  cameraAvatar.Reset();
  damager.Reset();
  meshRenderer.Reset();
  modelTransform.Reset();
  groundMarks.reset();
  navMeshAgent.Reset();
  markWaterGround.Reset();
  markHips.Reset();
  bottomCollider.Reset();
}

void CharacterComponentInfo::DeleteOldCharacter() {
  // Destroyed at once because the searches under the adapter that follow in an exchange would
  // otherwise still meet the old model's parts.
  if (engine::SceneObject* old = modelTransform.Get()) engine::DestroyImmediate(*old);
  ClearCaches();
}

void CharacterComponentInfo::ChangeLayer(int instantiateOnLayer) {
  if (instantiateOnLayer == kKeepLayer || !modelTransform) return;
  // Goes through direct children; the model's own object is not among them.
  for (engine::SceneNode* child : modelTransform->Node().Children()) child->Owner().SetLayer(instantiateOnLayer);
}

void CharacterComponentInfo::InfoChangeCallbackSignal() { InfoChanged.Invoke(); }

void CharacterComponentInfo::ChangeCharacter(std::string_view character) {
  ChangeCharacter(character, kKeepLayer, std::string());
}

void CharacterComponentInfo::ChangeCharacter(std::string_view character, int instantiateOnLayer,
                                             const std::string& tag) {
  Exchange(character, instantiateOnLayer, tag);
}

void CharacterComponentInfo::Exchange(std::string_view character, int instantiateOnLayer, const std::string& tag) {
  engine::Runtime& rt = engine::Runtime::Current();
  if (!rt.HasPrefab(character)) {
    // Keep the model we have rather than leave the character without a body.
    engine::Log::Error("{}: no character template named '{}', the model is kept", Owner().Name(), character);
    return;
  }
  // An exchange may come before the first frame; the existing model must be known here to be
  // deleted.
  if (!modelTransform) Initialize();
  BeforeOldModelDeleted();
  DeleteOldCharacter();
  engine::SceneNode* parent = CharacterParentObject();
  engine::SceneObject* model = rt.Instantiate(character, {}, {1, 0, 0, 0}, parent ? parent : &Node());
  if (!model) return;
  modelTransform = model;
  if (!tag.empty()) model->SetTag(tag);
  ChangeLayer(instantiateOnLayer);
  model->Node().SetLocalPosition(glm::vec3(0.f));
  model->Node().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  PlaceNewModel(model->Node());
  // The caches must be full before the signal, because subscribers such as CharacterAnimator read
  // the new animator from them in their callback.
  GetCharComponents(model->Node());
  InfoChangeCallbackSignal();
}

}  // namespace Thornquill::Game
