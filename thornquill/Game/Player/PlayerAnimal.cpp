/*
 * Builds the player's animal and connects it to its controls and its visible model.
 * SpawnPlayerAnimal makes the root with its adapter, stats and rescue, then instantiates the
 * template that RegisterPlayerModel has stored under the shared name. On the finished animal,
 * AnimalModelLink copies the controller's state into the procedural model each frame.
 * CameraControls and KeyClicksButton stand apart from that construction and pass player input to a
 * camera rig and to an on-screen button.
 */
#include "thornquill/Game/Player/PlayerAnimal.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/anim/AnimatorHandle.h"
#include "engine/camera/CameraRig.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "thornquill/Game/Player/AttackTrigger.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Player/PlayerRescue.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Game {

// Looks up both ends each frame and skips the frame when either is missing. For the jump, attack
// and eat poses -1 means not playing, and other values are progress through the movement.
void AnimalModelLink::OnFrame() {
  auto* loco = FindComponentInParents<engine::AnimalLocomotion>();
  auto* model = FindComponentInChildren<engine::render::AnimalModel>();
  if (!loco || !model) return;
  auto& m = model->motion;
  m.speed = loco->PlanarSpeed();
  m.runSpeed = loco->settings.runSpeed;
  m.swimming = loco->IsSwimming();
  const float t = loco->StateTime();
  // Progress runs over 0.9 seconds, so 0.45 seconds gives 0.5. From 0.855 seconds on it holds at
  // 0.95, so a long fall stays just short of the end of the pose until the state changes.
  m.jump = loco->InJumpState() ? std::min(0.95f, t / 0.9f) : -1.f;
  // A bite plays once over 0.45 seconds and then holds its last pose, while eating below repeats
  // every second: 2.3 seconds gives 0.3.
  m.attack = loco->CurrentState() == engine::LocomotionState::Attack ? std::min(1.f, t / 0.45f) : -1.f;
  m.eat = loco->InActionState() ? std::fmod(t, 1.f) : -1.f;
}

void KeyClicksButton::OnFrame() {
  if (!button) return;
  auto& in = engine::input::Input::Get();
  if (inputButton.empty() ? in.KeyPressed(key) : in.ButtonPressed(inputButton)) button->Click();
}

void CameraControls::OnCreate() {
  auto& input = engine::input::Input::Get();
  for (auto [name, axis] :
       {std::pair{"LookX", engine::input::PadAxis::RightX}, std::pair{"LookY", engine::input::PadAxis::RightY}}) {
    // An axis that is already defined keeps its binding; only missing ones get the right stick.
    if (input.HasAxis(name)) continue;
    engine::input::AxisBinding b;
    b.name = name;
    b.usesPadAxis = true;
    b.padAxis = axis;
    input.DefineAxis(b);
  }
}

void CameraControls::OnFrame() {
  auto* rig = FindComponent<engine::camera::CameraRig>();
  if (!rig) return;
  auto& input = engine::input::Input::Get();
  // The switch comes before the mode is read, so the frame that enters free look already orbits
  // and the frame that leaves it does not.
  if (input.ButtonPressed("CameraMode")) rig->Toggle();
  if (rig->CurrentMode() != engine::camera::CameraRig::Mode::FreeLook) return;
  auto& orbit = rig->FreeLook();
  if (input.KeyHeld(engine::input::Key::Mouse1)) orbit.AddDrag(input.MouseDelta());
  // Sent every frame in free look, even at zero, so that letting go of the stick reaches the orbit
  // camera too.
  orbit.SetStick({input.AxisRaw("LookX"), input.AxisRaw("LookY")});
  if (input.WheelDelta() != 0.f) orbit.AddZoom(-input.WheelDelta());
}

void RegisterPlayerModel(engine::Runtime& rt, const std::filesystem::path& contentDir) {
  // This check comes before the file is read, so repeated spawns do not load the animator
  // definition again.
  if (rt.HasPrefab(kPlayerModelTemplate)) return;
  // Read once: every model made from the template shares the authored state machine.
  auto definition = Utils::LoadAnimatorDefinition(contentDir / "anim" / "animal.json");
  // The definition is captured by value, so the template keeps its own hold on it after this
  // function returns. The body of the lambda builds one animal on the object it is handed.
  rt.RegisterPrefab(kPlayerModelTemplate, [definition](engine::SceneObject& o) {
    // The layers have to be defined before the lookup by name below.
    WorldLayers::Define();
    o.SetTag(Tags::kPlayer);
    o.SetLayer(engine::Layers::NameToLayer(WorldLayers::kAnimal));
    auto& body = o.AddComponent<engine::RigidBody>();
    body.SetMass(25.f);
    body.SetCanSleep(false);
    auto& capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.3f);
    capsule.SetHeight(0.9f);
    // Half the height up, so the object's origin is at ground level rather than in the animal's
    // middle.
    capsule.SetCenter({0.f, 0.45f, 0.f});
    o.AddComponent<engine::AnimalInput>();
    o.AddComponent<engine::AnimalLocomotion>();
    o.AddComponent<engine::AnimatorHandle>(definition);
    o.AddComponent<PlayerInput>().inputs = PlayerInput::DefaultInputs();
    auto& bite = o.CreateChild("Bite");
    bite.SetLayer(o.Layer());
    // Ahead of the animal along +Z: with a radius of 0.35 the volume spans 0.3 to 1.0 in front of
    // the origin, starting where the capsule's radius of 0.3 ends.
    bite.Node().SetLocalPosition({0.f, 0.45f, 0.65f});
    bite.AddComponent<engine::SphereCollider>().SetRadius(0.35f);
    bite.AddComponent<AttackTrigger>();
    auto& look = o.CreateChild("Look");
    look.SetLayer(o.Layer());
    engine::render::AnimalModel::AddTo(look);
    o.AddComponent<AnimalModelLink>();
  });
}

SpawnedPlayer SpawnPlayerAnimal(engine::Scene& scene, const std::filesystem::path& contentDir,
                                const glm::vec3& position, float yawDegrees) {
  // Setup runs from the outside in: layers and template first, then the root's components, and the
  // model last, when the adapter already knows its parent object and the stats have their tuning.
  WorldLayers::Define();
  auto& rt = scene.OwnerRuntime();
  RegisterPlayerModel(rt, contentDir);
  SpawnedPlayer p;
  p.root = &scene.CreateObject("Player");
  auto& models = p.root->CreateChild("Models");
  p.info = &p.root->AddComponent<LocomotionComponentInfo>();
  p.info->characterParentObject = &models;
  p.stats = &p.root->AddComponent<CharacterStats>();
  p.stats->componentInfo = p.info;
  p.stats->LoadTuning((contentDir / "character.json").string());
  // Whatever throws the animal out of the town, it comes back.
  p.root->AddComponent<PlayerRescue>();
  const glm::quat facing = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  // Position and facing go to the model, not to the root. The small lift starts the animal just
  // above the given point instead of in the ground.
  rt.Instantiate(kPlayerModelTemplate, position + glm::vec3(0.f, 0.05f, 0.f), facing, &models.Node());
  return p;
}

}  // namespace Thornquill::Game
