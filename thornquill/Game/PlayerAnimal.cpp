/*
 * Builds the player's animal and links it up each frame. One component copies key and stick state
 * into the animal's commands; another reads the locomotion controller's state and turns it into
 * pose values for the model. Both find their partners by searching the object tree, so the spawn
 * function has to put the controller and input on the root and the model below it.
 */
#include "thornquill/Game/PlayerAnimal.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "thornquill/Game/WorldBuilder.h"

namespace Thornquill::Game {

void AnimalModelLink::OnFrame() {
  auto* loco = FindComponentInParents<engine::AnimalLocomotion>();
  auto* model = FindComponentInChildren<engine::render::AnimalModel>();
  if (!loco || !model) return;
  auto& m = model->motion;
  m.speed = loco->PlanarSpeed();
  m.runSpeed = loco->settings.runSpeed;
  m.swimming = loco->IsSwimming();
  const float t = loco->StateTime();
  // Progress through the jump: 0.45 s into the state gives 0.5, and from 0.855 s on it holds at
  // 0.95 however long the fall lasts. Outside a jump it is -1.
  m.jump = loco->InJumpState() ? std::min(0.95f, t / 0.9f) : -1.f;
  m.attack = loco->AttackWindowOpen() || loco->CurrentState() == engine::LocomotionState::Attack ? std::min(1.f, t / 0.45f) : -1.f;
  // Repeats every second while the action lasts: 2.3 s into the state gives 0.3.
  m.eat = loco->InActionState() ? std::fmod(t, 1.f) : -1.f;
}

void KeyboardAnimalDriver::OnFrame() {
  auto* in = FindComponent<engine::AnimalInput>();
  // With the input disabled nothing is written, so the commands keep their last values.
  if (!in || !in->IsActiveAndEnabled()) return;
  auto& input = engine::input::Input::Get();
  in->space = engine::InputSpace::Character;
  in->horizontal = input.AxisRaw("Horizontal");
  in->vertical = input.AxisRaw("Vertical");
  in->shift = input.ButtonHeld("Fire3");
  in->jump = input.ButtonHeld("Jump");
  in->attack = input.ButtonHeld("Fire1");
}

engine::SceneObject& SpawnPlayerAnimal(engine::Scene& scene, const glm::vec3& position, float yawDegrees) {
  // Has to come before the layer is looked up by name below.
  WorldLayers::Define();
  auto& player = scene.CreateObject("Player");
  player.SetTag("Player");
  player.SetLayer(engine::Layers::NameToLayer(WorldLayers::Animal));
  player.Node().SetPosition(position + glm::vec3(0.f, 0.05f, 0.f));
  player.Node().SetRotation(glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
  auto& body = player.AddComponent<engine::RigidBody>();
  body.SetMass(25.f);
  body.SetConstraints(engine::BodyConstraints::FreezeRotation);
  body.SetCanSleep(false);
  auto& capsule = player.AddComponent<engine::CapsuleCollider>();
  capsule.SetRadius(0.3f);
  capsule.SetHeight(0.9f);
  // Half the height, so the capsule stands on the node's origin; change the two together.
  capsule.SetCenter({0.f, 0.45f, 0.f});
  player.AddComponent<engine::AnimalInput>();
  player.AddComponent<engine::AnimalLocomotion>();
  player.AddComponent<KeyboardAnimalDriver>();
  auto& model = player.CreateChild("Model");
  model.SetLayer(player.Layer());
  engine::render::AnimalModel::AddTo(model);
  player.AddComponent<AnimalModelLink>();
  return player;
}

}  // namespace Thornquill::Game
