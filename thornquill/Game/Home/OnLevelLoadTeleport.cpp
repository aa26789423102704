/*
 * Moves the player into a freshly loaded area and back out again. The first frame stores the
 * model's pose, moves agent, model and camera to this node and registers the visit. TeleportBack
 * ends the visit, restores the stored pose and starts the delayed unload. Both directions go
 * through PlaceAt, so physics bodies and plain nodes are handled alike.
 */
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/World/AreaVisits.h"

namespace Thornquill::Game {

void OnLevelLoadTeleport::PlaceAt(engine::SceneObject& object, const glm::vec3& position, const glm::quat& rotation) {
  if (auto* body = object.FindComponent<engine::RigidBody>(); body && body->InWorld()) {
    body->MovePosition(position);
    body->MoveRotation(rotation);
    // Clearing both velocities keeps the body from carrying its old motion on from the new place.
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  } else {
    object.Node().SetPosition(position);
    object.Node().SetRotation(rotation);
  }
}

void OnLevelLoadTeleport::PlaceMainCamera(const glm::vec3& position) {
  if (engine::render::Camera* cam = engine::render::Renderer::Of(engine::Runtime::Current()).MainCamera())
    cam->Owner().Node().SetPosition(position);
}

void OnLevelLoadTeleport::OnFirstFrame() {
  if (Game::GameState* hub = Game::GameState::instance.Get()) charInfo = hub->playerInfo;
  Game::LocomotionComponentInfo* info = charInfo.Get();
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  if (!model) {
    engine::Log::Warning("OnLevelLoadTeleport: no player model in this scene, nobody is brought into \"{}\"",
                         sceneName);
    return;
  }
  // Must be read before anything is moved; afterwards the model already stands in the area and the
  // way back would be lost.
  initialPlayerPos = model->Position();
  initialPlayerRot = model->Rotation();
  const glm::vec3 here = Node().Position();
  if (engine::NavAgent* agent = info->Agent()) agent->Warp(here);
  PlaceAt(model->Owner(), here, Node().Rotation());
  PlaceMainCamera(here);
  // Away from the town until sent back: its spawners keep their hands off the area.
  AreaVisits::Of(engine::Runtime::Current()).Enter(*this);
}

// Covers an area that goes away without TeleportBack. After a normal return Leave may be called a
// second time for the same visit.
void OnLevelLoadTeleport::OnDisabled() {
  if (auto* visits = engine::Runtime::Current().FindService<AreaVisits>()) visits->Leave(*this);
}

void OnLevelLoadTeleport::TeleportBack() {
  if (auto* visits = engine::Runtime::Current().FindService<AreaVisits>()) visits->Leave(*this);
  if (Game::LocomotionComponentInfo* info = charInfo.Get())
    if (engine::SceneNode* model = info->ModelTransform()) {
      PlaceAt(model->Owner(), initialPlayerPos, initialPlayerRot);
      PlaceMainCamera(initialPlayerPos);
    }
  // A routine needs an active component, so a disabled one puts the player back without starting
  // the unload.
  if (IsActiveAndEnabled()) StartRoutine(UnloadNextFrame());
}

engine::Routine OnLevelLoadTeleport::UnloadNextFrame() {
  // TeleportBack can be called from a trigger callback inside the area itself. Waiting a frame
  // lets that callback finish before its scene is unloaded.
  co_await engine::NextFrame();
  engine::Runtime::Current().Scenes().UnloadAsync(sceneName);
}

}  // namespace Thornquill::Game
