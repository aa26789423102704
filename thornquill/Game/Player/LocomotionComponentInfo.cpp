/*
 * Binds the parts of the current model to this adapter and turns the locomotion controller's
 * events into aiming and sound. GetCharComponents finds the parts, points the cameras and
 * subscribes to the attack trigger and the controller. From then on an attack event runs AimBite,
 * which asks FindBiteTarget where to turn, and then a hit sound plays. Unsubscribe undoes those
 * subscriptions and has to run while the old references are still held, so rebinding, deletion and
 * destruction each begin with it.
 */
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/anim/AnimatorHandle.h"
#include "engine/camera/CameraRig.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "thornquill/Game/IDamageable.h"
#include "thornquill/Game/Player/AttackTrigger.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

namespace {
// Draws two independent factors between 0.8 and 1.2 for each call, so repeats of one sound differ.
// Without a sound controller the call does nothing.
void PlayRandom(const char* name) {
  if (auto* snd = Sound::SoundController::Instance())
    snd->Play(name, engine::Random::Range(0.8f, 1.2f), engine::Random::Range(0.8f, 1.2f));
}
}  // namespace

void LocomotionComponentInfo::Initialize() { CharacterComponentInfo::Initialize(); }

void LocomotionComponentInfo::ChangeLayer(int instantiateOnLayer) {
  CharacterComponentInfo::ChangeLayer(instantiateOnLayer);
}

void LocomotionComponentInfo::ChangeCharacter(std::string_view character) {
  ChangeCharacter(character, kKeepLayer, std::string());
}

void LocomotionComponentInfo::ChangeCharacter(std::string_view character, int instantiateOnLayer,
                                              const std::string& tag) {
  Exchange(character, instantiateOnLayer, tag);
}

// Runs while the old model still exists and stores its pose for PlaceNewModel. With no model the
// earlier cached pose stays.
void LocomotionComponentInfo::BeforeOldModelDeleted() {
  if (engine::SceneNode* model = ModelTransform()) {
    cachedPos = model->Position();
    cachedRot = model->Rotation();
  }
}

void LocomotionComponentInfo::PlaceNewModel(engine::SceneNode& model) {
  // Zero is the initial value of the cache and means that no pose was stored; the new model then
  // stays where it was created.
  if (cachedPos == glm::vec3(0.f)) return;
  model.SetPositionAndRotation(cachedPos, cachedRot);
}

// Events are released through the stored references, so this must come before damagerTrigger or
// animal_ changes. Clearing the tokens and animal_ lets it be called again without harm, as
// happens when a deletion is followed by a new binding or by destruction.
void LocomotionComponentInfo::Unsubscribe() {
  if (damagerTrigger) damagerTrigger->EnemyAttacked.Unsubscribe(triggerToken_);
  if (animal_) {
    animal_->OnAttack.Unsubscribe(attackToken_);
    animal_->OnJump.Unsubscribe(jumpToken_);
  }
  triggerToken_ = {};
  attackToken_ = {};
  jumpToken_ = {};
  animal_.Reset();
}

void LocomotionComponentInfo::DeleteOldCharacter() {
  Unsubscribe();
  CharacterComponentInfo::DeleteOldCharacter();
  rigidBody.Reset();
  damagerTrigger.Reset();
}

void LocomotionComponentInfo::OnDestroyed() { Unsubscribe(); }

void LocomotionComponentInfo::GetCharComponents(engine::SceneNode& tr) {
  // The lookups below overwrite the references that the old subscriptions are released through.
  Unsubscribe();
  engine::SceneObject& model = tr.Owner();
  animator = model.FindComponent<engine::AnimatorHandle>();
  cameraAvatar = model.FindComponentInChildren<engine::render::Camera>(true);
  // The attack volumes sit switched off between attacks.
  damagerTrigger = model.FindComponentInChildren<AttackTrigger>(true);
  if (damagerTrigger)
    triggerToken_ = damagerTrigger->EnemyAttacked.Subscribe([this](IDamageable* hit) { Attacked.Invoke(hit); });
  meshRenderer = model.FindComponentInChildren<engine::render::MeshRenderer>();
  // The agent and the body are searched for from this component's own object, unlike the parts
  // above, which come from the model passed in.
  navMeshAgent = FindComponentInChildren<engine::NavAgent>();
  rigidBody = FindComponentInChildren<engine::RigidBody>();

  // With a body the cameras follow the object that the physics moves; a model without one is
  // followed itself.
  engine::SceneObject* followed = rigidBody ? &rigidBody->Owner() : &model;
  if (playerCamera) {
    playerCamera->target = followed;
    playerCamera->Snap();
    if (!freeCam) freeCam = playerCamera->Owner().FindComponent<engine::camera::OrbitCamera>();
  }
  if (freeCam) freeCam->target = followed;

  // The controller is looked for on the body's object. Without a body animal_ stays empty, as
  // Unsubscribe left it, and bites and jumps get no handling here.
  if (rigidBody) animal_ = rigidBody->Owner().FindComponent<engine::AnimalLocomotion>();
  if (animal_) {
    attackToken_ = animal_->OnAttack.Subscribe([this] {
      AimBite();

      // Only the sound depends on running time: at a time scale of zero the bite still aims but is
      // silent.
      if (engine::Time::TimeScale() > 0.f)
        PlayRandom(kAttackSounds[static_cast<std::size_t>(engine::Random::Range(0, int(kAttackSounds.size())))]);
    });
    jumpToken_ = animal_->OnJump.Subscribe([] { PlayRandom(kJumpSound); });
  }
}

IDamageable* LocomotionComponentInfo::BiteTarget() const {
  glm::vec3 at;
  return FindBiteTarget(at);
}

// Scans the colliders around the animal and keeps the best candidate in the facing cone. `at` is
// written only when a candidate is taken, so it is meaningful only if the result is not null.
IDamageable* LocomotionComponentInfo::FindBiteTarget(glm::vec3& at) const {
  engine::AnimalLocomotion* animal = animal_.Get();
  if (!animal) return nullptr;
  const glm::vec3 from =
      animal->Body() && animal->Body()->InWorld() ? animal->Body()->Position() : animal->Node().Position();
  const float yaw = glm::radians(animal->Yaw());
  // Yaw 0 faces +Z and yaw 90 faces +X, hence sine for x and cosine for z. AimBite uses the
  // inverse of this mapping.
  const glm::vec2 forward(std::sin(yaw), std::cos(yaw));
  // Angles are compared by cosine, where larger means closer to straight ahead. A half angle of 30
  // degrees gives about 0.866: a target 20 degrees off scores 0.94 and passes, one at 40 degrees
  // scores 0.77 and is skipped.
  const float minCos = std::cos(glm::radians(biteConeHalfAngle));
  IDamageable* best = nullptr;
  float bestDistance = 0.f;
  bool bestDead = false;
  // Reach is tested against the collider, while distance and angle below use the target's
  // position. A large target whose edge touches the sphere therefore counts even if its position
  // lies beyond biteReach.
  for (engine::Collider* c : engine::PhysicsWorld::Get().OverlapSphere(from, biteReach)) {
    engine::SceneObject& o = c->Owner();
    if (o.Node().IsChildOf(Node()) || &o == &Owner()) continue;  // the animal's own body
    IDamageable* d = o.FindComponent<IDamageable>();
    if (!d) continue;
    // Where it stands; a thing without a place of its own is where its collider is.
    const engine::SceneNode* place = d->Position();
    const glm::vec3 p = place ? place->Position() : o.Node().Position();
    const glm::vec2 to(p.x - from.x, p.z - from.z);
    const float distance = glm::length(to);
    // The distance check comes first because it keeps the division from running on a zero length.
    // A target right at the animal's position has no direction and is skipped.
    if (distance < 1e-4f || glm::dot(to / distance, forward) < minCos) continue;
    // Props never count as alive: a living thing in the cone wins over them.
    const bool dead = d->IsDead();
    // Within the same dead or living group the nearer one wins, and a tie keeps the first found.
    // Across groups the living one wins: a living target at 1.2 replaces a dead one at 0.5, and a
    // dead one at 0.3 found later does not take it back.
    if (!best || (dead == bestDead ? distance < bestDistance : bestDead)) {
      best = d;
      bestDistance = distance;
      bestDead = dead;
      at = p;
    }
  }
  return best;
}

void LocomotionComponentInfo::AimBite() {
  engine::AnimalLocomotion* animal = animal_.Get();
  glm::vec3 p;
  if (!animal || !FindBiteTarget(p)) return;
  const glm::vec3 from =
      animal->Body() && animal->Body()->InWorld() ? animal->Body()->Position() : animal->Node().Position();
  // The arguments are x then z, matching the yaw convention of the search: an offset of 1 in x and
  // 1 in z gives 45 degrees. Height plays no part.
  animal->SetYaw(glm::degrees(std::atan2(p.x - from.x, p.z - from.z)));
}

}  // namespace Thornquill::Game
