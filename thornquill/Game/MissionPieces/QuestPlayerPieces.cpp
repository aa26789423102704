#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"

#include <glm/geometric.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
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
engine::AnimalLocomotion* PlayerLocomotion(Game::LocomotionComponentInfo* info) {
  engine::SceneNode* model = info ? info->ModelTransform() : nullptr;
  return model ? model->Owner().FindComponent<engine::AnimalLocomotion>() : nullptr;
}
}  // namespace

void MovePlayer(const glm::vec3& position, const glm::quat& rotation) {
  engine::SceneNode* model = PlayerModel();
  if (!model) return;
  if (auto* hub = Hub(); hub && hub->playerInfo)
    if (engine::NavAgent* agent = hub->playerInfo->Agent()) agent->Warp(position);
  Game::OnLevelLoadTeleport::PlaceAt(model->Owner(), position, rotation);
}

// --- start position ----------------------------------------------------------------------------

void QuestComponentStartPosition::OnEnabled() { MovePlayer(Node().Position(), Node().Rotation()); }

// --- riders ------------------------------------------------------------------------------------

void PlayerRider::Mount(engine::SceneNode& on, const glm::vec3& localPosition) {
  if (!home && &Node().Root() != &Node()) home = engine::Ref<engine::SceneObject>(&Node().Root().Owner());
  watchHome_ = static_cast<bool>(home);  // a root of its own has no template to go with
  Node().SetParent(&on, false);
  Node().SetLocalPosition(localPosition);
  Node().SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
}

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
  if (engine::SceneNode* model = PlayerModel()) playerTr = engine::Ref<engine::SceneObject>(&model->Owner());
  Mount(*spine, kOffset);
  Node().SetEulerAngles({0.f, -90.f, 0.f});
}

void QuestBucket::OnFrame() {
  PlayerRider::OnFrame();
  if (!playerTr) return;
  const float yaw = playerTr->Node().EulerAngles().y;
  Node().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
}

// --- cart --------------------------------------------------------------------------------------

void QuestCart::OnEnabled() {
  engine::RigidBody* body = PlayerBody();
  if (!body || !joint) return;
  playerRb = engine::Ref<engine::RigidBody>(body);
  if (!body->IsKinematic()) {
    body->SetKinematic(true);
    madeKinematic_ = true;
  }
  joint->SetAutoConfigureConnectedAnchor(false);
  const engine::SceneNode& player = body->Node();
  const glm::vec3 back = -player.Forward() * hitchLength;
  Game::OnLevelLoadTeleport::PlaceAt(joint->Owner(), player.Position() + back, player.Rotation());
  glm::vec3 anchor = connectedAnchor;
  if (hitchToPelvis)
    if (engine::SceneNode* pelvis = PlayerBodyNode(AnimalBodyNode::Pelvis))
      anchor = player.InverseTransformPoint(pelvis->Position());
  joint->SetConnectedAnchor(anchor);
  joint->SetConnectedBody(body);
  StartRoutine(Release());
}

engine::Routine QuestCart::Release() {
  co_await engine::NextFrame();
  if (playerRb && madeKinematic_) playerRb->SetKinematic(false);
  madeKinematic_ = false;
}

void QuestCart::OnDisabled() {
  if (joint) joint->SetConnectedBody(nullptr);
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
  playerInitialMass = body->Mass();
  body->SetMass(kFloatingMass);
  massChanged_ = true;
  engine::SceneNode* tongue = PlayerBodyNode(AnimalBodyNode::Tongue);
  tongueTr = tongue ? engine::Ref<engine::SceneObject>(&tongue->Owner()) : engine::Ref<engine::SceneObject>();
  const glm::vec3 mouth = tongue ? tongue->Position() : body->Node().Position() + glm::vec3(0.f, 0.5f, 0.f);
  if (joint) {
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

void QuestBalloon::OnFrame() {
  linePoints[0] = lineStart ? lineStart->Node().Position() : Node().Position();
  linePoints[1] = tongueTr ? tongueTr->Node().Position() : linePoints[0];
  if (!line) return;
  // A thin mesh one metre long along +Y, stretched between the two ends.
  const glm::vec3 d = linePoints[1] - linePoints[0];
  const float len = glm::length(d);
  auto& n = line->Node();
  n.SetPosition((linePoints[0] + linePoints[1]) * 0.5f);
  if (len > 1e-4f) n.SetRotation(glm::quat(glm::vec3(0, 1, 0), d / len));
  n.SetLocalScale({1.f, std::max(len, 1e-3f), 1.f});
}

void QuestBalloon::OnDisabled() {
  if (joint) joint->SetConnectedBody(nullptr);
  if (playerRb) {
    if (massChanged_) playerRb->SetMass(playerInitialMass);
    if (madeKinematic_) playerRb->SetKinematic(false);
  }
  massChanged_ = madeKinematic_ = false;
}

// --- follower ----------------------------------------------------------------------------------

void QuestObjectPlayerFollower::OnFirstFrame() {
  if (auto* hub = Hub()) playerInfo = hub->playerInfo;
}

void QuestObjectPlayerFollower::OnFrame() {
  engine::SceneNode* p = playerInfo ? playerInfo->ModelTransform() : nullptr;
  if (!p) return;
  const float size = p->LocalScale().x;
  const glm::vec3* o = size < 0.81f ? &offset : size < 0.91f ? &offset09 : size < 1.01f ? &offset10 : nullptr;
  if (o) Node().SetPosition(p->Position() + p->Forward() * o->z + p->Right() * o->x + p->Up() * o->y);
  Node().SetRotation(p->Rotation());
}

// --- super jump --------------------------------------------------------------------------------

void QuestSuperJump::OnFirstFrame() {
  if (auto* hub = Hub()) componentInfo = hub->playerInfo;
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) initialJump = loco->JumpHeightMultiplier();
  if (auto* data = GameData::Instance()) {
    upgrades = data->upgradeData;
    skillData = data->skillData;
  }
  upgradedToken_ = Menu::Upgrades::UpgradeController::Upgraded.Subscribe([this] { SetSuperJump(); });
  if (skillData) {
    listSource_ = skillData;
    addedToken_ = skillData->characters.Added.Subscribe([this] { SetSuperJump(); });
    removedToken_ = skillData->characters.Removed.Subscribe([this] { SetSuperJump(); });
  }
  if (componentInfo) infoToken_ = componentInfo->InfoChanged.Subscribe([this] { SetSuperJump(); });
  subscribed_ = true;
  SetSuperJump();
}

void QuestSuperJump::SetSuperJump() {
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) loco->SetJumpHeightMultiplier(kJump);
}

void QuestSuperJump::OnPhysicsStep() {
  engine::SceneNode* model = componentInfo ? componentInfo->ModelTransform() : nullptr;
  auto* body = model ? model->Owner().FindComponent<engine::RigidBody>() : nullptr;
  rb = engine::Ref<engine::RigidBody>(body);
  if (!body || body->IsKinematic()) return;
  glm::vec3 v = body->Velocity();
  if (v.y < -kMaxFall) {
    v.y = -kMaxFall;
    body->SetVelocity(v);
  }
}

void QuestSuperJump::OnDisabled() {
  if (!subscribed_) return;
  subscribed_ = false;
  if (auto* loco = PlayerLocomotion(componentInfo.Get())) loco->SetJumpHeightMultiplier(initialJump);
  Menu::Upgrades::UpgradeController::Upgraded.Unsubscribe(upgradedToken_);
  if (listSource_) {
    listSource_->characters.Added.Unsubscribe(addedToken_);
    listSource_->characters.Removed.Unsubscribe(removedToken_);
    listSource_ = nullptr;
  }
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
  if (presence_.Enter(other) && !returned_ && placeToTeleportTo) TeleportationTo(placeToTeleportTo->Node());
}

void QuestTeleportTo::OnTriggerLeave(engine::Collider& other) {
  if (presence_.Leave(other)) returned_ = false;
}

void QuestTeleportTo::TeleportationTo(engine::SceneNode& place) { MovePlayer(place.Position(), place.Rotation()); }

void QuestTeleportTo::TeleportBack() {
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
  Owner().SetActive(false);
}

}  // namespace Thornquill::Data::Levels
