/*
 * Drives a timed kicking round through a chain of routines on the gauge. ChangeForce runs until
 * the first press and starts ChangeDirection; that runs until the second and starts Kick, which
 * launches the ball, starts Chase, waits for it and calls Init for the next attempt. Press only
 * clears activeChangeForce or activeChangeDirection, and the routines notice at their next physics
 * step; followBall tells Kick that Chase is over. In flight, Chase reports whole distances to the
 * rules, which can win the round, while Countdown runs beside it and can lose it. The spawner's
 * list decides which balls DestroyObj removes.
 */
#include "thornquill/Game/Minigames/MinigameFootballDistance.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Interface/PopupController.h"

namespace Thornquill::Data::Levels {

namespace {

glm::quat YawDegrees(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)); }

// Builds the rotation that takes +z to `forward`: the matrix columns are right, up and forward, so
// (0, 0, 1) gives the identity. `forward` must not be zero, because normalizing it would give NaN;
// Chase checks the speed first.
glm::quat LookRotation(const glm::vec3& forward) {
  const glm::vec3 f = glm::normalize(forward);
  glm::vec3 up(0.f, 1.f, 0.f);
  // For a nearly vertical direction the cross product with +y shrinks to almost nothing and has no
  // usable direction, so +z stands in as the up reference.
  if (std::abs(glm::dot(f, up)) > 0.9999f) up = glm::vec3(0.f, 0.f, 1.f);
  const glm::vec3 r = glm::normalize(glm::cross(up, f));
  return glm::quat_cast(glm::mat3(r, glm::cross(f, r), f));
}

}  // namespace

// --- the rules

void MinigameFootballDistance::Init() {
  ResetOutcome();
  bestScore = 0;
  currentTime = timeToFinish;
  if (MinigameFootballUIDistance* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
}

void MinigameFootballDistance::StartMiniGame() {
  // The spawner goes first because the gauge's Init asks for a ball at once. Clearing the list
  // after that would forget the first ball, and DestroyObj ignores balls that are not listed.
  if (auto* s = spawner.Get()) s->Init();
  if (auto* g = gauge.Get()) g->Init();
  StartRoutine(Countdown(timeToFinish));
}

// Counts in whole seconds, so a fraction is rounded up: 2.5 shows 2.5, 1.5 and 0.5, then drops to
// -0.5 and the round is lost after three waits. The label is set to 0 separately, so the negative
// rest never shows.
engine::Routine MinigameFootballDistance::Countdown(float time) {
  currentTime = time;
  while (currentTime > 0.f) {
    if (MinigameFootballUIDistance* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MinigameFootballUIDistance* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

void MinigameFootballDistance::CurrentDistance(int currentDist) {
  // Chase goes on calling this while the ball flies, even after the round is decided; returning
  // here keeps the final score and stops a second GameFinished.
  if (Ended()) return;
  if (currentDist >= bestScore) bestScore = currentDist;
  if (MinigameFootballUIDistance* ui = minigameUI.Get())
    ui->RefreshUI(std::to_string(bestScore), std::to_string(currentDist));
  if (bestScore >= bestScoreTarget) GameFinished();
}

// --- the overlay

void MinigameFootballUIDistance::Init(MinigameFootballDistance& g, Game::GameTime time) {
  game = &g;
  RefreshTimer(time);
  RefreshUI("0", "0");
}

void MinigameFootballUIDistance::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

void MinigameFootballUIDistance::RefreshUI(const std::string& bestDist, const std::string& currentDist) {
  if (engine::ui::Text* t = wrongTargetsText.Get()) t->SetText(bestDist);
  if (engine::ui::Text* t = correctTargetsText.Get()) t->SetText(currentDist);
}

// --- a ball

void MinigameFootballDistanceBall::Init(engine::RigidBody& body) {
  rb = &body;
  Owner().SetLayer(layer);
  collided = false;
  inited = true;
}

// Contacts before the kick, such as a fresh ball settling on its spawn point, must not count as a
// landing, hence the `inited` test. Setting `collided` is what ends the gauge's Chase.
void MinigameFootballDistanceBall::OnCollisionEnter(const engine::Collision&) {
  if (!inited) return;
  collided = true;
  StartRoutine(RemoveLater());
}

void MinigameFootballDistanceBall::OnPhysicsStep() {
  // A ball that drops into the pond has landed there: water is no collider, and a ball
  // sinking on is no longer flying.
  if (!inited || collided) return;
  const glm::vec3 at = Node().Position();
  if (const engine::WaterVolume* water = engine::WaterVolume::Find(at); water && water->Contains(at)) {
    collided = true;
    StartRoutine(RemoveLater());
  }
}

// Removal goes through the spawner so that its list stays in step. If the spawner is gone, the
// ball simply stays.
engine::Routine MinigameFootballDistanceBall::RemoveLater() {
  co_await engine::WaitSeconds(kRemoveAfterSeconds);
  if (MiniGameBallToTargetSpawnerFootballDistance* s = spawner.Get()) s->DestroyObj(*this);
}

// --- the ball spawner

void MiniGameBallToTargetSpawnerFootballDistance::Init() { spawnedObj.clear(); }

// Takes the first free point in list order, so a later point is used only when the earlier ones
// are missing or occupied. A template that cannot be instantiated ends the attempt instead of
// trying the next point.
engine::SceneObject* MiniGameBallToTargetSpawnerFootballDistance::Spawn() {
  // Refs to balls that are already gone would otherwise count against the limit below.
  std::erase_if(spawnedObj, [](const engine::Ref<MinigameFootballDistanceBall>& b) { return !b; });
  if (spawnedObj.size() > spawnPositions.size() || itemTemplates.empty()) return nullptr;
  auto& physics = engine::PhysicsWorld::Get();
  for (auto& point : spawnPositions) {
    engine::SceneObject* p = point.Get();
    if (!p) continue;
    const glm::vec3 at = p->Node().Position();
    // With an empty mask the occupancy test is skipped, and the first existing point is used each
    // time.
    if (layerMaskSpawnBall != 0 && physics.CheckSphere(at, 0.1f, layerMaskSpawnBall)) continue;
    const std::string& name =
        itemTemplates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(itemTemplates.size())))];
    // Without a ballParent the ball gets no parent. The random yaw does not affect the aim: the
    // gauge calls SetCurrentDirection right after spawning, which overwrites the ball's local
    // rotation.
    engine::SceneNode* parent = ballParent ? &ballParent->Node() : nullptr;
    engine::SceneObject* made = Owner().OwnerScene().OwnerRuntime().Instantiate(
        name, at, YawDegrees(engine::Random::Range(0.f, 179.9f)), parent);
    if (!made) return nullptr;
    auto& b = made->AddComponent<MinigameFootballDistanceBall>();
    b.spawner = SelfRef<MiniGameBallToTargetSpawnerFootballDistance>();
    spawnedObj.emplace_back(&b);
    return made;
  }
  return nullptr;
}

// The ball leaves the list before its object is destroyed, so a second request for it, for
// instance from a RemoveLater started by another bounce, finds nothing and returns.
void MiniGameBallToTargetSpawnerFootballDistance::DestroyObj(MinigameFootballDistanceBall& b) {
  auto it = std::find_if(spawnedObj.begin(), spawnedObj.end(),
                         [&](const engine::Ref<MinigameFootballDistanceBall>& r) { return r.Get() == &b; });
  if (it == spawnedObj.end()) return;
  spawnedObj.erase(it);
  engine::Destroy(b.Owner());
}

// This destroys the ball component, whereas DestroyObj destroys the whole owner object.
void MiniGameBallToTargetSpawnerFootballDistance::OnDisabled() {
  // The balls stay where they are, as props; they are no longer this spawner's.
  for (auto& r : spawnedObj)
    if (MinigameFootballDistanceBall* b = r.Get()) engine::Destroy(*b);
  spawnedObj.clear();
}

// --- the gauge

void MinigameFootballDistanceGauge::OnEnabled() {
  // The rest pose is recorded once. Enabling again during a chase would otherwise store a pose
  // behind a flying ball, and Chase would restore the camera to that.
  if (!poseTaken_) {
    if (engine::render::Camera* cam = minigameCamera.Get()) {
      initialCameraPosition = cam->Node().LocalPosition();
      initialRotation = cam->Node().LocalRotation();
      poseTaken_ = true;
    }
  }
  if (!popup) popup = Owner().OwnerScene().FindFirst<Game::PopupController>();
  popupText = engine::Localization::Get().Text("vandleQuest6Hit");
}

// Runs at the start and again at the end of each Kick, so it has to undo everything an attempt
// changed. Both flags must be set before ChangeForce starts, or its first step would see the power
// as already frozen.
void MinigameFootballDistanceGauge::Init() {
  StopRoutine(changeForceCr);
  StopRoutine(changeDirectionCr);
  SetCurrentDirection(0.f);
  SetCurrentFillAmount(0.f);
  if (engine::ui::Image* fill = fillAmountGauge.Get()) fill->SetColor(minColor);
  activeChangeForce = true;
  activeChangeDirection = true;
  if (engine::ui::Button* button = gaugeButton.Get()) {
    button->Owner().SetActive(true);  // hidden until the first attempt
    // Init runs once per attempt; without this the listeners would pile up. The listener holds a
    // Ref, so a click after the gauge is gone does nothing.
    button->Clicked().RemoveAllListeners();
    engine::Ref<MinigameFootballDistanceGauge> self = SelfRef<MinigameFootballDistanceGauge>();
    button->Clicked().AddListener([self] {
      if (self) self->Press();
    });
  }
  changeForceCr = StartRoutine(ChangeForce());
  currentBall = spawner ? spawner->Spawn() : nullptr;
  // Repeated because the ball spawned just above still has its random yaw; the earlier call reset
  // only the value and the needle.
  SetCurrentDirection(0.f);
}

void MinigameFootballDistanceGauge::Press() {
  // One press a frame: Space on the focused button is seen both by the screen's keyboard
  // navigation and by the kick's own key.
  const std::uint64_t frame = engine::Time::FrameCount();
  // The `pressed_` flag lets the very first press through even if the frame counter equals the
  // initial lastPressFrame_ of 0. Without the frame test, one Space press could freeze both power
  // and aim.
  if (pressed_ && frame == lastPressFrame_) return;
  pressed_ = true;
  lastPressFrame_ = frame;
  if (activeChangeForce)
    activeChangeForce = false;
  else if (activeChangeDirection)
    activeChangeDirection = false;
}

void MinigameFootballDistanceGauge::OnFrame() {
  // Space or a controller's A presses the kick button.
  engine::ui::Button* button = gaugeButton.Get();
  // An unusable button blocks the key too, but with no button assigned the key still works.
  if (button && !button->IsUsable()) return;
  if (engine::input::Input::Get().ButtonPressed("Jump")) Press();
}

void MinigameFootballDistanceGauge::SetCurrentFillAmount(float v) {
  if (v > 1.f || v < 0.f) v = 0.f;
  currentFillAmount_ = v;
  if (engine::ui::Image* fill = fillAmountGauge.Get()) fill->SetFillAmount(v);
}

// Passing 90 degrees either way reverses the swing: at 91.2 `sign` goes from 1 to -1, and the next
// step heads back. Init resets the aim but not `sign`, so the next attempt starts swinging in
// whichever direction the last one had.
void MinigameFootballDistanceGauge::SetCurrentDirection(float v) {
  currentDirection_ = v;
  if (v > 90.f || v < -90.f) sign = -sign;
  if (engine::SceneObject* b = currentBall.Get()) b->Node().SetLocalRotation(YawDegrees(-v));
  // The ball turns by -v about the vertical (to the left for a positive aim); the needle
  // leans the same way on the screen, where rectangles turn clockwise.
  if (engine::ui::RectNode* needle = pivotGauge.Get()) needle->SetRotation(-v);
}

// Lift scales with power, so the launch angle stays the same, about 8.5 degrees. With maxForce 15,
// a power of 0.8 gives (0, 1.8, 12).
glm::vec3 MinigameFootballDistanceGauge::KickImpulse(float power) const {
  return maxForce * glm::vec3(0.f, kLift * power, power);
}

engine::Routine MinigameFootballDistanceGauge::ChangeForce() {
  while (true) {
    co_await engine::NextPhysicsStep();
    // Tested before the value moves, so the power kept is the one last shown on the gauge.
    if (!activeChangeForce) break;
    SetCurrentFillAmount(currentFillAmount_ + engine::Time::FixedDeltaTime() * changeForceScale);
    if (engine::ui::Image* fill = fillAmountGauge.Get())
      fill->SetColor(glm::mix(minColor, maxColor, currentFillAmount_));
  }
  if (engine::ui::Button* button = gaugeButton.Get()) {
    button->Clicked().RemoveAllListeners();
    engine::Ref<MinigameFootballDistanceGauge> self = SelfRef<MinigameFootballDistanceGauge>();
    button->Clicked().AddListener([self] {
      if (self) self->Press();
    });
  }
  changeDirectionCr = StartRoutine(ChangeDirection());
}

// A second press that comes before the first step here freezes the aim at 0, straight ahead.
engine::Routine MinigameFootballDistanceGauge::ChangeDirection() {
  while (true) {
    co_await engine::NextPhysicsStep();
    if (!activeChangeDirection) break;
    SetCurrentDirection(currentDirection_ + sign * engine::Time::FixedDeltaTime() * directionScale);
  }
  StartRoutine(Kick());
}

engine::Routine MinigameFootballDistanceGauge::Kick() {
  co_await engine::WaitSeconds(kKickDelaySeconds);
  // Init may have found no free point; by now one may have cleared. The new ball must be turned to
  // the frozen aim. If there is still none, the attempt is dropped and Init starts another.
  if (!currentBall && spawner) {
    currentBall = spawner->Spawn();
    SetCurrentDirection(currentDirection_);
  }
  if (engine::SceneObject* b = currentBall.Get()) {
    auto* body = b->FindComponent<engine::RigidBody>();
    auto* component = b->FindComponent<MinigameFootballDistanceBall>();
    if (body && component) {
      // A kinematic body does not respond to impulses, so it is released first. The impulse is in
      // the ball's own frame, which is how the yaw set by the aim becomes the direction of flight.
      body->SetKinematic(false);
      body->WakeUp();
      body->AddRelativeForce(KickImpulse(currentFillAmount_), engine::ForceMode::Impulse);
      // Set before Chase starts, since the wait below would otherwise pass at once.
      followBall = true;
      startPos = b->Node().Position();
      ball = component;
      component->Init(*body);
      StartRoutine(Chase());
      co_await engine::WaitUntil([this] { return !followBall; });
    }
  }
  // Cleared first so that the SetCurrentDirection(0) in Init does not turn the ball that has just
  // landed.
  currentBall = {};
  Init();
}

// Ends when the ball lands or disappears. Both ways restore the camera and clear followBall,
// without which Kick would wait forever; the popup needs the ball to be still there.
engine::Routine MinigameFootballDistanceGauge::Chase() {
  engine::render::Camera* cam = minigameCamera.Get();
  while (true) {
    MinigameFootballDistanceBall* b = ball.Get();
    if (!b || b->collided) break;
    const glm::vec3 at = b->Node().Position();
    if (engine::RigidBody* body = b->rb.Get(); body && cam) {
      const glm::vec3 v = body->Velocity();
      if (glm::length(v) > 1e-3f) {
        // A ball at (0, 2, 10) moving along +z puts the camera at (0, 2, 4). The position snaps,
        // while the turn closes a fifth of the remaining angle each frame.
        cam->Node().SetPosition(at - kChaseDistance * glm::normalize(v));
        cam->Node().SetRotation(glm::slerp(cam->Node().Rotation(), LookRotation(v), kChaseTurn));
      }
    }
    // Measured in a straight line, height included, and rounded down: 24.9 reports 24 and does not
    // reach a target of 25.
    if (MinigameFootballDistance* rules = gameControl.Get())
      rules->CurrentDistance(static_cast<int>(std::floor(glm::distance(startPos, at))));
    co_await engine::NextFrame();
  }
  if (MinigameFootballDistanceBall* b = ball.Get(); b && popup)
    popup->Show(b->Node().Position(), popupText, {1.f, 0.f, 0.f, 1.f}, 1.f, 0.f, cam ? &cam->Owner() : nullptr);
  co_await engine::WaitSeconds(kLandedSeconds);
  if (cam) {
    // The saved pose is local, so the camera has to be back under its rest parent before the pose
    // is applied.
    if (engine::SceneObject* rest = minigameTransform.Get()) cam->Node().SetParent(&rest->Node(), false);
    cam->Node().SetLocalPosition(initialCameraPosition);
    cam->Node().SetLocalRotation(initialRotation);
  }
  followBall = false;
}

}  // namespace Thornquill::Data::Levels
