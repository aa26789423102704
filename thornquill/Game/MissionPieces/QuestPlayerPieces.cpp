/*
 * Applies a mission's effects to the player's animal, which is looked up when a piece is enabled
 * or on its first frame. Riders reparent themselves onto the animal, while the cart and the
 * balloon tie its rigid body to a joint. Those two hold a dynamic body kinematic until the next
 * frame, so that poses and anchors settle before Release gives it back to the simulation. Where
 * shared state such as mass, air acceleration or jump height is changed, the found value is saved
 * first, and flags limit the undoing in OnDisabled to what was really changed.
 */
#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"
#include "thornquill/Skills/SkillData.h"

namespace Thornquill::Data::Levels {

using engine::render::AnimalBodyNode;

namespace {
// Gives nullptr when the info, the model or the component is absent, so callers need a single
// test. It is looked up anew on each call and so follows a change of model.
engine::AnimalLocomotion* PlayerLocomotion(Game::LocomotionComponentInfo* info) {
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  return model ? model->Owner().FindComponent<engine::AnimalLocomotion>() : nullptr;
}
}  // namespace

void MovePlayer(const glm::vec3& position, const glm::quat& rotation) {
  engine::SceneNode* model = PlayerModel();
  if (!model) return;
  // The agent is optional: without a hub, player info or agent the model is still placed.
  if (auto* hub = Hub(); hub && hub->playerInfo)
    if (engine::NavAgent* agent = hub->playerInfo->Agent()) agent->Warp(position);
  Game::OnLevelLoadTeleport::PlaceAt(model->Owner(), position, rotation);
}

// --- start position ----------------------------------------------------------------------------

void QuestComponentStartPosition::OnEnabled() { MovePlayer(Node().Position(), Node().Rotation()); }

// --- riders ------------------------------------------------------------------------------------

void PlayerRider::Mount(engine::SceneNode& on, const glm::vec3& localPosition) {
  // The root must be read before SetParent, since afterwards Root() would lead to the animal's
  // root. A home that is already set is kept.
  if (!home && &Node().Root() != &Node()) home = engine::Ref<engine::SceneObject>(&Node().Root().Owner());
  watchHome_ = static_cast<bool>(home);  // a root of its own has no template to go with
  Node().SetParent(&on, false);
  // Position and rotation are relative to the new parent, so they are written after the parent
  // change.
  Node().SetLocalPosition(localPosition);
  Node().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

// watchHome_ tells a template that has since gone from one that never existed: home is empty in
// both cases, but only the first ends the rider. An override has to call this to keep that
// behaviour.
void PlayerRider::OnFrame() {
  // The mission's objects are gone or put away: so is what rode on the animal.
  if (watchHome_ && (!home || !home->ActiveInHierarchy())) engine::Destroy(Owner());
}

void QuestDestroyer::OnEnabled() {
  if (engine::SceneNode* model = PlayerModel()) Mount(*model, kOffset);
}

void QuestBucket::OnEnabled() {
  engine::SceneNode* spine = PlayerBodyNode(AnimalBodyNode::Spine2);
  if (!spine) return;
  // The bucket hangs on the spine but takes its heading from the model, so both nodes are needed.
  if (engine::SceneNode* model = PlayerModel()) playerTr = engine::Ref<engine::SceneObject>(&model->Owner());
  Mount(*spine, kOffset);
  Node().SetEulerAngles({0.f, -90.f, 0.f});
}

void QuestBucket::OnFrame() {
  PlayerRider::OnFrame();
  if (!playerTr) return;
  const float yaw = playerTr->Node().EulerAngles().y;
  // Only the yaw is used, which keeps the bucket upright while the spine pitches and rolls under
  // it. This replaces the rotation set in OnEnabled.
  Node().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
}

// --- cart --------------------------------------------------------------------------------------

void QuestCart::OnEnabled() {
  engine::RigidBody* body = PlayerBody();
  if (!body || !joint) return;
  playerRb = engine::Ref<engine::RigidBody>(body);
  // A body that was already kinematic is left alone and not flagged, so neither Release nor
  // OnDisabled will make it dynamic.
  if (!body->IsKinematic()) {
    body->SetKinematic(true);
    madeKinematic_ = true;
  }
  // Switched off first, so the joint keeps the anchor given below instead of working out its own.
  joint->SetAutoConfigureConnectedAnchor(false);
  const engine::SceneNode& player = body->Node();
  // With the animal at (0, 0, 5) facing +Z and a hitchLength of 1.1, the cart starts at (0, 0,
  // 3.9).
  const glm::vec3 back = -player.Forward() * hitchLength;
  Game::OnLevelLoadTeleport::PlaceAt(joint->Owner(), player.Position() + back, player.Rotation());
  // The anchor is in the body's local space. The pelvis position is a world point and has to be
  // converted, while connectedAnchor is the local fallback for an animal without that node.
  glm::vec3 anchor = connectedAnchor;
  if (hitchToPelvis)
    if (engine::SceneNode* pelvis = PlayerBodyNode(AnimalBodyNode::Pelvis))
      anchor = player.InverseTransformPoint(pelvis->Position());
  joint->SetConnectedAnchor(anchor);
  // Connected last, so the joint does not act on the cart's old pose or anchor.
  joint->SetConnectedBody(body);
  StartRoutine(Release());
}

engine::Routine QuestCart::Release() {
  co_await engine::NextFrame();
  // If the piece was disabled during the wait, OnDisabled has already cleared the flag and nothing
  // happens here.
  if (playerRb && madeKinematic_) playerRb->SetKinematic(false);
  madeKinematic_ = false;
}

void QuestCart::OnDisabled() {
  if (joint) joint->SetConnectedBody(nullptr);
  // Covers being disabled before Release has run, which would otherwise leave the player's body
  // kinematic.
  if (playerRb && madeKinematic_) playerRb->SetKinematic(false);
  madeKinematic_ = false;
}

// --- balloon -----------------------------------------------------------------------------------

void QuestBalloon::OnEnabled() {
  engine::RigidBody* body = PlayerBody();
  if (!body) return;
  playerRb = engine::Ref<engine::RigidBody>(body);
  if (!body->IsKinematic()) {
    body->SetKinematic(true);
    madeKinematic_ = true;
  }
  // Read before the mass is overwritten. massChanged_ then marks the saved value as real, so a
  // piece that never found a body cannot write back the initial 0.
  playerInitialMass = body->Mass();
  body->SetMass(kFloatingMass);
  massChanged_ = true;
  // Afloat, the stick keeps a good hold on where the animal goes.
  if (auto* loco = body->Owner().FindComponent<engine::AnimalLocomotion>()) {
    locomotion_ = engine::Ref<engine::AnimalLocomotion>(loco);
    initialAirAcceleration_ = loco->settings.airAcceleration;
    loco->settings.airAcceleration = kAirAcceleration;
    airChanged_ = true;
  }
  floatTime_ = 0.f;
  riseSpeed_ = 0.f;
  engine::SceneNode* tongue = PlayerBodyNode(AnimalBodyNode::Tongue);
  tongueTr = tongue ? engine::Ref<engine::SceneObject>(&tongue->Owner()) : engine::Ref<engine::SceneObject>();
  // Without a tongue node the mouth is taken to be half a metre above the body's node.
  const glm::vec3 mouth = tongue ? tongue->Position() : body->Node().Position() + glm::vec3(0.f, 0.5f, 0.f);
  if (joint) {
    // The balloon starts one metre above the mouth and keeps its own rotation.
    Game::OnLevelLoadTeleport::PlaceAt(joint->Owner(), mouth + glm::vec3(0.f, 1.f, 0.f), joint->Node().Rotation());
    joint->SetAutoConfigureConnectedAnchor(false);
    joint->SetConnectedAnchor(body->Node().InverseTransformPoint(mouth));
    joint->SetConnectedBody(body);
  }
  StartRoutine(Release());
}

engine::Routine QuestBalloon::Release() {
  co_await engine::NextFrame();
  if (playerRb && madeKinematic_) playerRb->SetKinematic(false);
  madeKinematic_ = false;
}

// Casts down at most four times, because a ray that meets the animal or the balloon has to go on
// below it. If no other surface is found, base stays at feet.y - 1, so the target in OnPhysicsStep
// comes out as the present height plus the bob.
float QuestBalloon::FloatBase(const glm::vec3& feet) const {
  const engine::RigidBody* self = playerRb.Get();
  const engine::RigidBody* balloon = joint ? joint->Owner().FindComponent<engine::RigidBody>() : nullptr;
  const std::uint32_t mask = locomotion_ ? locomotion_->settings.groundMask : engine::Layers::kAll;
  auto& physics = engine::PhysicsWorld::Get();
  // Down past the animal's own body and the balloon to what lies below.
  float base = feet.y - kFloatHeight;  // nothing below: hold the height it has
  // Starts 5 cm above the feet, so ground exactly at foot level is still met.
  glm::vec3 from = feet + glm::vec3(0.f, 0.05f, 0.f);
  for (int i = 0; i < 4; ++i) {
    auto hit = physics.Raycast(from, {0.f, -1.f, 0.f}, 30.f, mask, engine::QueryTriggers::Ignore);
    if (!hit) break;
    if (hit->rigidBody && (hit->rigidBody == self || hit->rigidBody == balloon)) {
      // Restarting 1 cm below the hit keeps the next ray from meeting the same surface point
      // again.
      from = hit->point - glm::vec3(0.f, 0.01f, 0.f);
      continue;
    }
    base = hit->point.y;
    break;
  }
  // The search point is just above the ground found. With a lake bed at -3 and the surface at 0
  // the base becomes 0, while ground higher than the surface wins through max.
  if (engine::WaterVolume* water = engine::WaterVolume::Find({feet.x, base + 0.05f, feet.z}))
    base = std::max(base, water->SurfaceHeight());
  return base;
}

void QuestBalloon::OnPhysicsStep() {
  engine::RigidBody* body = playerRb.Get();
  // Nothing is driven until Release has made the body dynamic, nor once the joint holds another
  // body or none.
  if (!body || !body->InWorld() || body->IsKinematic() || !joint || joint->ConnectedBody() != body) return;
  const float dt = engine::Time::FixedDeltaTime();
  floatTime_ += dt;
  auto& physics = engine::PhysicsWorld::Get();
  // The balloon pulls up on its string.
  if (auto* balloon = joint->Owner().FindComponent<engine::RigidBody>(); balloon && !balloon->IsKinematic())
    balloon->AddForce({0.f, kBalloonLift * balloon->Mass(), 0.f});
  // The animal rises to its floating height and keeps it over whatever lies below; the
  // stick's steering in the air (the locomotion's) is left as it is, only a drift slows.
  const glm::vec3 feet = locomotion_ ? locomotion_->FeetPosition() : body->Position() - glm::vec3(0.f, 0.5f, 0.f);
  // Over ground at height 2 the target swings between 2.9 and 3.1, about once every 3.7 seconds.
  const float target = FloatBase(feet) + kFloatHeight + kBob * std::sin(floatTime_ * 1.7f);
  // Its own rise or fall, kept here: on the ground the locomotion holds the animal down
  // with a velocity of its own, and it has had its step before this one (the balloon came
  // after the animal).
  const float wanted = std::clamp((target - feet.y) * 2.f, -kRiseSpeed, kRiseSpeed);
  // Two metres below the target, wanted is 4 clamped to 1.5 m/s. At a step of 0.02 s the speed
  // changes by at most 0.12, so it gets there in 13 steps. Within 0.75 m of the target, wanted
  // shrinks with the distance and the approach softens.
  riseSpeed_ += std::clamp(wanted - riseSpeed_, -kRiseAcceleration * dt, kRiseAcceleration * dt);
  glm::vec3 v = body->Velocity();
  v.y = riseSpeed_;
  // The floor at zero keeps a long step from reversing the drift. At 0.02 s the factor is 0.988.
  const float drag = std::max(0.f, 1.f - kAirDrag * dt);
  v.x *= drag;
  v.z *= drag;
  // What the world's gravity takes off in this step, given back.
  glm::vec3 vNext = v;
  // With gravity at -10 and a step of 0.02 s this adds 0.2 upward, which the simulation then takes
  // away, leaving riseSpeed_ as the real speed.
  if (body->UseGravity()) vNext -= physics.Gravity() * dt;
  body->SetVelocity(vNext);
}

void QuestBalloon::OnFrame() {
  linePoints[0] = lineStart ? lineStart->Node().Position() : Node().Position();
  // Without a tongue both ends coincide and the string shrinks to almost nothing.
  linePoints[1] = tongueTr ? tongueTr->Node().Position() : linePoints[0];
  if (!line) return;
  // A thin mesh one metre long along +Y, stretched between the two ends (as thin as it
  // was made).
  const glm::vec3 d = linePoints[1] - linePoints[0];
  const float len = glm::length(d);
  auto& n = line->Node();
  n.SetPosition((linePoints[0] + linePoints[1]) * 0.5f);
  // The quaternion built from two directions needs unit vectors, so a near-zero length is skipped
  // rather than divided by. A string hanging straight down is the opposite of +Y, for which GLM
  // picks a perpendicular axis.
  if (len > 1e-4f) n.SetRotation(glm::quat(glm::vec3(0, 1, 0), d / len));
  const glm::vec3 thickness = n.LocalScale();
  n.SetLocalScale({thickness.x, std::max(len, 1e-3f), thickness.z});
}

void QuestBalloon::OnDisabled() {
  if (joint) joint->SetConnectedBody(nullptr);
  if (playerRb) {
    if (massChanged_) playerRb->SetMass(playerInitialMass);
    if (madeKinematic_) playerRb->SetKinematic(false);
  }
  if (locomotion_ && airChanged_) locomotion_->settings.airAcceleration = initialAirAcceleration_;
  // Cleared so that a second disable cannot write old values over newer ones.
  massChanged_ = madeKinematic_ = airChanged_ = false;
}

// --- follower ----------------------------------------------------------------------------------

void QuestObjectPlayerFollower::OnFirstFrame() {
  if (auto* hub = Hub()) playerInfo = hub->playerInfo;
}

void QuestObjectPlayerFollower::OnFrame() {
  engine::SceneNode* p = playerInfo ? playerInfo->ModelTransform() : nullptr;
  if (!p) return;
  const float size = p->LocalScale().x;
  // The limits sit 0.01 above the round sizes, so 0.9 picks offset09 and 1.0 picks offset10
  // despite float rounding. At 1.01 or more no offset applies and only the rotation follows.
  const glm::vec3* o = size < 0.81f ? &offset : size < 0.91f ? &offset09 : size < 1.01f ? &offset10 : nullptr;
  if (o) Node().SetPosition(p->Position() + p->Forward() * o->z + p->Right() * o->x + p->Up() * o->y);
  Node().SetRotation(p->Rotation());
}

// --- super jump --------------------------------------------------------------------------------

void QuestSuperJump::OnFirstFrame() {
  if (auto* hub = Hub()) componentInfo = hub->playerInfo;
  // Has to be read before SetSuperJump overwrites it at the end of this method.
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) initialJump = loco->JumpHeightMultiplier();
  if (auto* data = GameData::Instance()) {
    upgrades = data->upgradeData;
    skillData = data->skillData;
  }
  upgradedToken_ = Menu::Upgrades::UpgradeController::Upgraded.Subscribe([this] { SetSuperJump(); });
  if (skillData) {
    // Remembers which list issued the tokens, so OnDisabled unsubscribes from that one even if the
    // public skillData has been changed.
    listSource_ = skillData;
    addedToken_ = skillData->characters.Added.Subscribe([this] { SetSuperJump(); });
    removedToken_ = skillData->characters.Removed.Subscribe([this] { SetSuperJump(); });
  }
  if (componentInfo) infoToken_ = componentInfo->InfoChanged.Subscribe([this] { SetSuperJump(); });
  subscribed_ = true;
  SetSuperJump();
}

void QuestSuperJump::SetSuperJump() {
  // Sets the multiplier instead of scaling it, so repeated events leave it at 13.
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) loco->SetJumpHeightMultiplier(kJump);
}

void QuestSuperJump::OnPhysicsStep() {
  engine::SceneNode* model = componentInfo ? componentInfo->ModelTransform() : nullptr;
  auto* body = model ? model->Owner().FindComponent<engine::RigidBody>() : nullptr;
  rb = engine::Ref<engine::RigidBody>(body);
  if (!body || body->IsKinematic()) return;
  glm::vec3 v = body->Velocity();
  // A fall of -9 is cut to -6, while -4 and upward speeds pass unchanged. Sideways speed is not
  // touched.
  if (v.y < -kMaxFall) {
    v.y = -kMaxFall;
    body->SetVelocity(v);
  }
}

void QuestSuperJump::OnDisabled() {
  // Without a first frame there is no saved jump and no token, so there is nothing to undo.
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) loco->SetJumpHeightMultiplier(initialJump);
  Menu::Upgrades::UpgradeController::Upgraded.Unsubscribe(upgradedToken_);
  if (listSource_) {
    listSource_->characters.Added.Unsubscribe(addedToken_);
    listSource_->characters.Removed.Unsubscribe(removedToken_);
    listSource_ = nullptr;
  }
  // Unsubscribed before the recalculation below, so an event raised during it could not set the
  // mission's jump again.
  if (componentInfo) componentInfo->InfoChanged.Unsubscribe(infoToken_);
  // The player's own jump, from its stats as they are now.
  if (auto* upgradesOfPlayer = engine::Runtime::Current().FindFirst<Game::PlayerUpgrades>())
    upgradesOfPlayer->CalculatePlayerStats();
}

// --- teleport ----------------------------------------------------------------------------------

void QuestTeleportTo::OnEnabled() {
  if (auto* hub = Hub()) {
    winToken_ = hub->Win.Subscribe([this] { TeleportBack(); });
    subscribed_ = true;
  }
}

void QuestTeleportTo::OnDisabled() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* hub = Hub()) hub->Win.Unsubscribe(winToken_);
}

void QuestTeleportTo::OnTriggerEnter(engine::Collider& other) {
  // Enter is tested first, so presence_ hears of the collider even when returned_ blocks the
  // teleport.
  if (presence_.Enter(other) && !returned_ && placeToTeleportTo) TeleportationTo(placeToTeleportTo->Node());
}

void QuestTeleportTo::OnTriggerLeave(engine::Collider& other) {
  if (presence_.Leave(other)) returned_ = false;
}

void QuestTeleportTo::TeleportationTo(engine::SceneNode& place) { MovePlayer(place.Position(), place.Rotation()); }

void QuestTeleportTo::TeleportBack() {
  // Set before the move, so an entry caused by landing on the portal already finds it. Stepping
  // off clears it, and the next entry teleports again.
  returned_ = true;
  MovePlayer(Node().Position(), Node().Rotation());
}

// --- energy ------------------------------------------------------------------------------------

void RestoreEnergy::OnFirstFrame() {
  popup = engine::Ref<Game::PopupController>(engine::Runtime::Current().FindFirst<Game::PopupController>());
}

void RestoreEnergy::OnTriggerEnter(engine::Collider& other) {
  if (!TagOf(other, PLAYER_TAG)) return;
  auto* hub = Hub();
  if (auto* stats = hub ? hub->player.Get() : nullptr) stats->SetEnergy(stats->MaxEnergy());
  if (engine::SceneNode* model = PlayerModel())
    ShowPopup(popup.Get(), model->Position() + model->Forward() * 4.f, engine::Localization::Get().Text("energyFill"),
              {0.f, 1.f, 1.f, 1.f}, 2.f, 0.7f);
  PlaySound("chpok", 1.f, 1.f);
  // Switching the object off is what makes the refill happen once. This also happens when no
  // player stats were found.
  Owner().SetActive(false);
}

}  // namespace Thornquill::Data::Levels
