/*
 * Runs the ball-throwing game from supply to score. Starting the mini-game starts two routines:
 * the spawner's timed supply, which puts kinematic balls on free points, and the clock, which ends
 * in a loss. A swipe from the input layer or from the keyboard's reticle reaches the balls, and
 * the one its ray strikes turns dynamic and takes a force. Baskets report the markers that enter
 * them, and a ball's full set raises the score. The spawner's list is the shared record of live
 * balls: removal goes through it, and switching the spawner off ends throwing.
 */
#include "thornquill/Game/Minigames/BallToTarget.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

void SwipeRay(const engine::render::Camera& cam, glm::vec2 screen, glm::vec3& origin, glm::vec3& direction) {
  const glm::vec2 size = engine::input::Input::Get().ScreenSize();
  // A zero screen size, as before a window has one, would divide by zero here, so each side counts
  // as at least one pixel.
  const float w = std::max(size.x, 1.f), h = std::max(size.y, 1.f);
  cam.ViewportRay(screen.x / w, screen.y / h, w / h, origin, direction);
}

// --- a ball

void SwipeBall::Init(MiniGameBallToTargetSpawner& spawner, engine::render::Camera* camera) {
  controller = &spawner;
  cam = camera;
  rb = FindComponent<engine::RigidBody>();
  // A score is read from these flags, so a new ball starts with its markers down.
  for (auto& t : triggers)
    if (BasketballTrigger* marker = t.Get()) marker->enabledTrigger = false;
}

bool SwipeBall::ReadyToBeDestroyed() const {
  const engine::RigidBody* body = rb.Get();
  return body && !body->IsKinematic();
}

// Sideways and upward force follow the swipe's own axes, while forward force comes from its whole
// length. With multipliers of 1, a swipe of (30, 40) gives (30, 40, 50); a downward swipe still
// pushes forward.
glm::vec3 SwipeBall::ThrowForce(glm::vec2 d) const {
  return {d.x * forceMultiplierX, d.y * forceMultiplierY, glm::length(d) * forceMultiplierZ};
}

void SwipeBall::OnEnabled() {
  touched = false;
  // The handler holds a Ref, not a bare pointer, so a call that comes after the ball is gone does
  // nothing.
  engine::Ref<SwipeBall> self = SelfRef<SwipeBall>();
  swipeToken_ = engine::input::Input::Get().Swiped().Subscribe([self](const engine::input::Swipe& swipe) {
    if (self) self->OnSwipe(swipe);
  });
}

void SwipeBall::OnDisabled() { engine::input::Input::Get().Swiped().Unsubscribe(swipeToken_); }

void SwipeBall::OnSwipe(const engine::input::Swipe& swipe) {
  engine::render::Camera* camera = cam.Get();
  if (!camera || !IsActiveAndEnabled()) return;
  glm::vec3 origin, direction;
  SwipeRay(*camera, swipe.start, origin, direction);
  const auto hit =
      engine::PhysicsWorld::Get().Raycast(origin, direction, std::numeric_limits<float>::infinity(), LayerMask);
  if (!hit) return;
  // A collider on a child object counts as its body's object, so a hit on any part of the ball's
  // body matches Owner() below.
  engine::SceneObject& struck = hit->rigidBody ? hit->rigidBody->Owner() : hit->collider->Owner();
  engine::Log::Debug("ball game: the swipe's ray hit {}", struck.Name());
  engine::RigidBody* body = rb.Get();
  if (touched || &struck != &Owner() || !body) return;
  // The body must be dynamic before the force is added, since a kinematic one does not respond to
  // forces. This also flips ReadyToBeDestroyed, which is how the landing volume tells thrown balls
  // from waiting ones.
  body->SetKinematic(false);
  body->SetUseGravity(true);
  body->WakeUp();
  touched = true;
  // The input layer's y grows down the screen; a throw's y grows up it.
  const glm::vec2 d(swipe.scaledDelta.x, -swipe.scaledDelta.y);
  body->AddForce(ThrowForce(d), engine::ForceMode::Force);
  if (auto* s = Sound::SoundController::Instance())
    s->Play("impact", engine::Random::Range(0.7f, 1.f), engine::Random::Range(0.7f, 1.4f));
  StartRoutine(DestroyLater());
}

engine::Routine SwipeBall::DestroyLater() {
  co_await engine::WaitSeconds(destroyTimer);
  if (MiniGameBallToTargetSpawner* s = controller.Get()) s->DestroyObj(*this);
}

void BasketballTrigger::Init(SwipeBall& ball) {
  controller = &ball;
  SetEnabled(false);
}

// --- the ball supply

void MiniGameBallToTargetSpawner::Init() {
  spawnedObj.clear();
  supplying_ = true;
  StartRoutine(Supply());
}

engine::Routine MiniGameBallToTargetSpawner::Supply() {
  while (Owner().ActiveInHierarchy()) {
    // The wait comes first, so the first ball appears spawnTime seconds after Init, not at once.
    co_await engine::WaitSeconds(spawnTime);
    SpawnBall();
  }
}

SwipeBall* MiniGameBallToTargetSpawner::SpawnBall() {
  std::erase_if(spawnedObj, [](const engine::Ref<SwipeBall>& b) { return !b; });
  // Thrown balls count until they are removed. With three points, three listed balls still allow a
  // fourth, which can refill a point while a throw is in the air; four block the attempt.
  if (spawnedObj.size() > spawnPositions.size() || itemTemplates.empty()) return nullptr;
  auto& physics = engine::PhysicsWorld::Get();
  for (auto& point : spawnPositions) {
    engine::SceneObject* p = point.Get();
    if (!p) continue;
    const glm::vec3 at = p->Node().Position();
    // Anything on checkMask within the radius makes the point taken, so a waiting ball keeps its
    // own place and the next point in order is tried.
    if (physics.CheckSphere(at, kSpawnCheckRadius, checkMask)) continue;
    // The integer Range must leave out its upper end: with two templates only 0 and 1 are valid
    // indexes.
    const std::string& name =
        itemTemplates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(itemTemplates.size())))];
    const glm::quat turn = glm::angleAxis(glm::radians(engine::Random::Range(0.f, 179.9f)), glm::vec3(0.f, 1.f, 0.f));
    engine::SceneNode* parent = ballParent ? &ballParent->Node() : nullptr;
    engine::SceneObject* made = Owner().OwnerScene().OwnerRuntime().Instantiate(name, at, turn, parent);
    if (!made) return nullptr;
    auto* swipe = made->FindComponent<SwipeBall>();
    // A template lacking either part is destroyed again at once, so it neither blocks the point
    // nor enters the list.
    if (!swipe || !made->FindComponent<engine::RigidBody>()) {
      engine::Log::Error("ball game: the ball template \"{}\" needs a SwipeBall and a rigid body", name);
      engine::Destroy(*made);
      return nullptr;
    }
    swipe->Init(*this, cam.Get());
    spawnedObj.emplace_back(swipe);
    return swipe;
  }
  return nullptr;
}

// A ball can have two removal timers, one from its throw and one from its landing. The first to
// finish erases and destroys it; a ball no longer listed is left alone, so the second does no
// harm.
void MiniGameBallToTargetSpawner::DestroyObj(SwipeBall& b) {
  auto it = std::find_if(spawnedObj.begin(), spawnedObj.end(),
                         [&](const engine::Ref<SwipeBall>& r) { return r.Get() == &b; });
  if (it == spawnedObj.end()) return;
  spawnedObj.erase(it);
  engine::Destroy(b.Owner());
}

void MiniGameBallToTargetSpawner::Swipe(const engine::input::Swipe& swipe) {
  // A throw may end the game and the list with it: pass it on from a copy.
  const std::vector<engine::Ref<SwipeBall>> live = spawnedObj;
  // Each Ref is read again on its turn, so a ball destroyed by an earlier one's throw is skipped.
  for (const auto& r : live)
    if (SwipeBall* b = r.Get()) b->OnSwipe(swipe);
}

void MiniGameBallToTargetSpawner::OnTriggerEnter(engine::Collider& other) {
  auto* landed = other.Owner().FindComponent<SwipeBall>();
  // Waiting balls are still kinematic and are passed over even if they stand inside the volume.
  if (!landed || !landed->ReadyToBeDestroyed()) return;
  ball = landed;
  StartRoutine(DestroyLanded(engine::Ref<SwipeBall>(landed)));
}

engine::Routine MiniGameBallToTargetSpawner::DestroyLanded(engine::Ref<SwipeBall> landed) {
  co_await engine::WaitSeconds(kLandedBallSeconds);
  if (SwipeBall* b = landed.Get()) DestroyObj(*b);
}

void MiniGameBallToTargetSpawner::OnDisabled() {
  // BallThrowKeys polls this through Supplying() and stops moving the reticle and charging once it
  // is false.
  supplying_ = false;
  // The balls stay where they are, as props; they can no longer be thrown.
  for (auto& r : spawnedObj)
    if (SwipeBall* b = r.Get()) engine::Destroy(*b);
  spawnedObj.clear();
}

// --- the rules

void MiniGameBallToTarget::SetCurrentCorrectTargets(int v) {
  currentCorrectTargets_ = v;
  CurrentTargetsChanged.Invoke();
}

void MiniGameBallToTarget::SetCurrentLifes(int v) {
  currentLifes_ = v;
  CurrentTargetsChanged.Invoke();
}

void MiniGameBallToTarget::Init() {
  ResetOutcome();
  // Set directly, without the setter, so listeners get one event, from SetCurrentLifes, when both
  // counts are already reset. The overlay's Init reads these counts and so comes after them.
  currentCorrectTargets_ = 0;
  SetCurrentLifes(lifes);
  currentTime = timeToFinish;
  if (MiniGameBallToTargetUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
  for (auto& b : baskets)
    if (TriggerCallback* basket = b.Get()) basket->Init(this);
}

void MiniGameBallToTarget::StartMiniGame() {
  if (MiniGameBallToTargetSpawner* s = spawner.Get()) s->Init();
  StartRoutine(Clock());
}

void MiniGameBallToTarget::OnEnter(engine::SceneObject& obj) {
  auto* marker = obj.FindComponent<BasketballTrigger>();
  if (!marker) return;
  currentTrigger = marker;
  marker->enabledTrigger = true;
  // The score waits for the ball's last marker, in whatever order they enter. With two markers,
  // the first entry finds the other still down and returns; the second goes on to count.
  if (SwipeBall* ball = marker->controller.Get())
    for (auto& t : ball->triggers)
      if (BasketballTrigger* other = t.Get(); other && !other->enabledTrigger) return;
  SetCurrentCorrectTargets(currentCorrectTargets_ + 1);
  if (MiniGameBallToTargetUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
  if (currentCorrectTargets_ >= needCorrectTargets) GameFinished();
  if (auto* s = Sound::SoundController::Instance()) s->Play("chpok", 0.6f, engine::Random::Range(0.7f, 1.4f));
}

engine::Routine MiniGameBallToTarget::Clock() {
  currentTime = timeToFinish;
  // Time is checked once a second, so a fractional limit rounds up: 2.5 shows 2.5, 1.5 and 0.5,
  // then ends after three seconds. The zero is shown separately after the loop.
  while (currentTime > 0.f) {
    if (MiniGameBallToTargetUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MiniGameBallToTargetUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

// --- the overlay

void MiniGameBallToTargetUI::Init(MiniGameBallToTarget& g, Game::GameTime time) {
  game = &g;
  RefreshTimer(time);
  RefreshTargetsInfo();
}

void MiniGameBallToTargetUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

void MiniGameBallToTargetUI::RefreshTargetsInfo() {
  MiniGameBallToTarget* g = game.Get();
  if (!g) return;
  if (engine::ui::Text* t = wrongTargetsText.Get())
    t->SetText(std::to_string(g->CurrentLifes()) + "/" + std::to_string(g->Lifes()));
  if (engine::ui::Text* t = correctTargetsText.Get())
    t->SetText(std::to_string(g->CurrentCorrectTargets()) + "/" + std::to_string(g->NeedCorrectTargets()));
}

// --- the keyboard's throw

glm::vec2 BallThrowKeys::ScreenPoint() const {
  const engine::ui::RectNode* r = reticle.Get();
  if (!r) return {0.f, 0.f};
  const auto c = r->ScreenCorners();
  // The mean of the corners is the reticle's centre wherever its pivot lies.
  return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
}

engine::input::Swipe BallThrowKeys::Flick(float power) const {
  engine::input::Swipe s{};
  s.pointer = engine::input::kMousePointer;
  s.start = ScreenPoint();
  s.scaledDelta = {0.f, -std::clamp(power, 0.f, 1.f) * kFullFlick};
  const glm::vec2 size = engine::input::Input::Get().ScreenSize();
  const float reference = engine::input::Input::Get().Gestures().referenceHeight;
  // Turns scaled units back into pixels. If the reference height were 1080 on a 1440-pixel screen,
  // half power would give -300 scaled and -400 in pixels.
  s.delta = s.scaledDelta * (size.y > 0.f ? size.y / reference : 1.f);
  return s;
}

void BallThrowKeys::OnFrame() {
  MiniGameBallToTargetSpawner* s = spawner.Get();
  if (!s || !s->Supplying()) return;
  auto& in = engine::input::Input::Get();
  const float dt = engine::Time::DeltaTime();
  if (engine::ui::RectNode* r = reticle.Get()) {
    glm::vec2 area(1920.f, 1080.f);
    if (auto* parent = r->Node().Parent())
      if (auto* pr = parent->Owner().FindComponent<engine::ui::RectNode>()) area = pr->Size();
    glm::vec2 at = r->AnchoredPosition();
    // Placement is tried once, on the first frame with the supply running; later frames keep the
    // player's aim. A point behind the camera (z not above 0) leaves the reticle where it was.
    if (!placed_) {
      placed_ = true;
      const engine::SceneObject* first = aimFirst.Get();
      const engine::render::Camera* camera = cam.Get();
      const glm::vec2 screen = in.ScreenSize();
      if (first && camera && screen.x > 0.f && screen.y > 0.f) {
        const glm::vec3 v = camera->WorldToViewport(first->Node().Position(), screen.x / screen.y);
        if (v.z > 0.f) at = glm::vec2(v.x, v.y) * area;
      }
    }
    // Vertical is subtracted because the canvas's y grows downward. At full tilt, a frame of 0.02
    // s moves the reticle 9 units.
    at += glm::vec2(in.Axis("Horizontal"), -in.Axis("Vertical")) * kReticleSpeed * dt;
    r->SetAnchoredPosition(glm::clamp(at, glm::vec2(0.f), area));
  }
  if (in.ButtonHeld("Jump")) {
    charging_ = true;
    // Filling takes two seconds at 0.5 a second, then holds at 1. The minimum of 0.05 is reached
    // after a tenth of a second.
    power_ = std::min(1.f, power_ + kPowerPerSecond * dt);
  } else if (charging_) {
    charging_ = false;
    // The charge is copied and cleared before the throw, which may end the game, so no power is
    // left over for the bar or the next hold.
    const float power = power_;
    power_ = 0.f;
    if (power >= kMinPower) s->Swipe(Flick(power));
  }
  if (engine::ui::Image* bar = powerBar.Get()) bar->SetFillAmount(power_);
}

}  // namespace Thornquill::Data::Levels
