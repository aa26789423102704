/*
 * Runs a timed game in which balls score by knocking gliding targets off their routes.
 * Initialising the rules resets the counts, fills in the overlay and starts the target supply;
 * starting them adds the balls and the clock. A hit travels from the target to its path, on to the
 * spawner and from there to the rules, whose count can win on the spot. Such a win may switch the
 * setup off in the middle of that call chain, so the target and the spawner check their references
 * and active state again before going on.
 */
#include "thornquill/Game/Minigames/Football.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Minigames/BallToTarget.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

// --- the target supply

void MinigameTargetSpawner::Init(MinigameFootball& c) {
  controller = &c;
  spawnedObj.clear();
  for (auto& p : paths)
    if (MinigamePath* path = p.Get()) path->Init(*this);
  StartRoutine(Supply());
}

// The first attempt comes before the first wait, and the pace does not depend on hits. An attempt
// that finds every path taken does nothing, and the loop waits for the next one.
engine::Routine MinigameTargetSpawner::Supply() {
  while (Owner().ActiveInHierarchy()) {
    SpawnTarget();
    co_await engine::WaitSeconds(spawnTime);
  }
}

engine::SceneObject* MinigameTargetSpawner::SpawnTarget() {
  // Targets can also be destroyed by their own FallAndGo, which leaves dead references here, so
  // those are dropped before the list grows.
  std::erase_if(spawnedObj, [](const engine::Ref<engine::SceneObject>& o) { return !o; });
  for (auto& p : paths) {
    MinigamePath* path = p.Get();
    // List order is the priority: of two free paths the earlier one is filled now and the later
    // one on a following attempt.
    if (!path || !path->activePath) continue;
    activePath = path;
    engine::SceneObject* made = path->Spawn(itemTemplate);
    if (made) spawnedObj.emplace_back(made);
    return made;
  }
  return nullptr;
}

void MinigameTargetSpawner::DisposeOfObject(engine::SceneObject* obj) {
  if (!obj) return;
  // Counting the hit can end the game, and OnDisabled then destroys the listed targets, so the
  // target and this spawner are both reached through references afterwards.
  engine::Ref<engine::SceneObject> keep(obj);
  engine::Ref<MinigameTargetSpawner> self = SelfRef<MinigameTargetSpawner>();
  if (MinigameFootball* game = controller.Get()) game->SetCurrentCorrectTargets(game->CurrentCorrectTargets() + 1);
  // The win may have switched the setup off.
  if (self && keep && Owner().ActiveInHierarchy() && IsActiveAndEnabled()) StartRoutine(DestroyLater(keep));
}

engine::Routine MinigameTargetSpawner::DestroyLater(engine::Ref<engine::SceneObject> obj) {
  co_await engine::WaitSeconds(kHitTargetSeconds);
  if (engine::SceneObject* o = obj.Get()) DestroyObj(*o);
}

void MinigameTargetSpawner::DestroyObj(engine::SceneObject& obj) {
  // Only an object still on the list is destroyed, so one that has already been cleared away is
  // left alone.
  auto it = std::find_if(spawnedObj.begin(), spawnedObj.end(),
                         [&](const engine::Ref<engine::SceneObject>& r) { return r.Get() == &obj; });
  if (it == spawnedObj.end()) return;
  spawnedObj.erase(it);
  engine::Destroy(obj);
}

// Targets hang under their paths and would outlive a mere switch-off, so they are destroyed here
// by hand.
void MinigameTargetSpawner::OnDisabled() {
  for (auto& r : spawnedObj)
    if (engine::SceneObject* o = r.Get()) engine::Destroy(*o);
  spawnedObj.clear();
}

// --- a path

engine::SceneObject* MinigamePath::Spawn(const std::string& targetPrefab) {
  engine::SceneObject* start = path.empty() ? nullptr : path.front().Get();
  if (!start) return nullptr;
  engine::SceneObject* made = Owner().OwnerScene().OwnerRuntime().Instantiate(targetPrefab, start->Node().Position(),
                                                                              start->Node().Rotation(), &Node());
  if (!made) return nullptr;
  target = made;
  if (auto* t = made->FindComponent<MinigameTarget>()) t->Init(*this);
  activePath = false;
  return made;
}

glm::vec3 MinigamePath::GetPoint() {
  if (path.empty()) return Node().Position();
  // The index is a public field and the route may have been shortened, so it is brought back into
  // range before use: 0 to 3 for four points.
  currentTargetPathPointIndex = std::clamp(currentTargetPathPointIndex, 0, static_cast<int>(path.size()) - 1);
  engine::SceneObject* t = target.Get();
  engine::SceneObject* point = path[static_cast<std::size_t>(currentTargetPathPointIndex)].Get();
  // With four points, a target near point 3 turns to (3 + 1) % 4 = 0, which closes the route. At
  // most one point is passed per call.
  if (t && point && glm::distance(t->Node().Position(), point->Node().Position()) < kReachedDistance) {
    currentTargetPathPointIndex = (currentTargetPathPointIndex + 1) % static_cast<int>(path.size());
    point = path[static_cast<std::size_t>(currentTargetPathPointIndex)].Get();
  }
  currentTargetPathPointVector = point ? point->Node().Position() : Node().Position();
  return currentTargetPathPointVector;
}

void MinigamePath::OnPhysicsStep() {
  engine::SceneObject* t = target.Get();
  if (activePath || !t || !moveTarget) return;
  const glm::vec3 to = GetPoint();
  const glm::vec3 from = t->Node().Position();
  // The step is a share of the remaining distance, so a target slows as it nears its point and
  // would not quite arrive; kReachedDistance lets it turn off before that. At 3 units away and a
  // step of 0.02 s it moves 3 * 0.02 / 3 = 0.02 units.
  t->Node().SetPosition(from + (to - from) * (engine::Time::FixedDeltaTime() / kApproachSeconds));
}

void MinigamePath::TargetHit(MinigameTarget& obj) {
  if (MinigameTargetSpawner* s = controller.Get()) s->DisposeOfObject(&obj.Owner());
  // Freeing the path also stops OnPhysicsStep from steering the hit target, which would otherwise
  // pull it back while it falls. The next target begins the route at point 0.
  activePath = true;
  currentTargetPathPointIndex = 0;
}

// --- a target

void MinigameTarget::Init(MinigamePath& path) {
  activeTarget = true;
  controller = &path;
  rb = FindComponent<engine::RigidBody>();
  if (randomRotation)
    Node().SetRotation(glm::angleAxis(glm::radians(engine::Random::Range(0.f, 179.9f)), glm::vec3(0.f, 1.f, 0.f)));
}

void MinigameTarget::OnCollisionEnter(const engine::Collision& collision) {
  const engine::Collider* other = collision.collider.Get();
  if (!activeTarget || !other || other->Owner().Tag() != "Ball") return;
  // Cleared before the hit is reported, so further contacts with this target do not score again.
  activeTarget = false;
  engine::Ref<MinigameTarget> self = SelfRef<MinigameTarget>();
  // The ball's velocity as it struck (after the step it may already have bounced back).
  glm::vec3 ballVelocity = collision.relativeVelocity;
  // The target's own velocity is added back to the relative one: a ball at 12 striking a target
  // moving at 2 the same way gives 10 + 2 = 12.
  if (const engine::RigidBody* body = rb.Get()) ballVelocity += body->Velocity();
  if (MinigamePath* path = controller.Get()) path->TargetHit(*this);
  // (The hit may have won the game and switched everything off.)
  if (!self) return;
  if (engine::RigidBody* body = rb.Get()) {
    // A kinematic body does not respond to forces, so it is released before the knock.
    body->SetKinematic(false);
    body->SetUseGravity(true);
    body->WakeUp();
    // Only the direction comes from the ball; the strength is kKnock at any speed. The length
    // check keeps a zero vector out of normalize, which would yield NaN.
    if (collision.contactCount > 0 && collision.rigidBody && glm::length(ballVelocity) > 1e-4f)
      body->AddForce(kKnock * glm::normalize(ballVelocity), engine::ForceMode::Impulse);
  }
  // The spawner removes a hit target after 3 seconds, ahead of the 4 waited here, so this matters
  // when the spawner did not do it.
  if (Owner().ActiveInHierarchy() && IsActiveAndEnabled()) StartRoutine(FallAndGo());
  if (auto* s = Sound::SoundController::Instance())
    s->Play("treeHit", engine::Random::Range(0.7f, 1.f), engine::Random::Range(0.7f, 1.4f));
}

engine::Routine MinigameTarget::FallAndGo() {
  co_await engine::WaitSeconds(kFallSeconds);
  engine::Destroy(Owner());
}

// --- the rules

void MinigameFootball::SetCurrentCorrectTargets(int v) {
  currentCorrectTargets_ = v;
  // Listeners hear the new count before a win is declared from it. With the default of 50, the
  // step from 49 to 50 wins.
  CurrentTargetsChanged.Invoke();
  if (currentCorrectTargets_ >= needCorrectTargets) GameFinished();
  if (MinigameFootballUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
}

void MinigameFootball::SetCurrentLifes(int v) {
  currentLifes_ = v;
  CurrentTargetsChanged.Invoke();
}

void MinigameFootball::Init() {
  ResetOutcome();
  // Written directly, since the setter would also run the win check. Both counts must be in place
  // before the overlay is initialised, because it prints them at once.
  currentCorrectTargets_ = 0;
  SetCurrentLifes(lifes);
  currentTime = timeToFinish;
  if (MinigameFootballUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
  // The target supply starts here, so targets can glide while the instructions are still up; balls
  // wait for StartMiniGame.
  if (MinigameTargetSpawner* t = targetSpawner.Get()) t->Init(*this);
}

void MinigameFootball::StartMiniGame() {
  if (MiniGameBallToTargetSpawner* s = spawner.Get()) s->Init();
  StartRoutine(Clock());
}

engine::Routine MinigameFootball::Clock() {
  currentTime = timeToFinish;
  // Time is counted in whole waits of one second, so 2.5 shows 2.5, 1.5 and 0.5 and loses after
  // three waits. The remainder may drop below zero, hence the explicit 0 shown at the end. A limit
  // of 0 loses without waiting.
  while (currentTime > 0.f) {
    if (MinigameFootballUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MinigameFootballUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

// --- the overlay

void MinigameFootballUI::Init(MinigameFootball& g, Game::GameTime time) {
  game = &g;
  RefreshTimer(time);
  RefreshTargetsInfo();
}

void MinigameFootballUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

void MinigameFootballUI::RefreshTargetsInfo() {
  MinigameFootball* g = game.Get();
  if (!g) return;
  if (engine::ui::Text* t = wrongTargetsText.Get())
    t->SetText(std::to_string(g->CurrentLifes()) + "/" + std::to_string(g->Lifes()));
  if (engine::ui::Text* t = correctTargetsText.Get())
    t->SetText(std::to_string(g->CurrentCorrectTargets()) + "/" + std::to_string(g->NeedCorrectTargets()));
}

// --- the plainer swipe

void SwipeFootball::Init(engine::render::Camera* camera) { cam = camera; }

void SwipeFootball::OnEnabled() {
  engine::Ref<SwipeFootball> self = SelfRef<SwipeFootball>();
  swipeToken_ = engine::input::Input::Get().Swiped().Subscribe([self](const engine::input::Swipe& swipe) {
    if (self) self->OnSwipe(swipe);
  });
}

void SwipeFootball::OnDisabled() { engine::input::Input::Get().Swiped().Unsubscribe(swipeToken_); }

void SwipeFootball::OnSwipe(const engine::input::Swipe& swipe) {
  engine::render::Camera* camera = cam.Get();
  if (!camera) return;
  glm::vec3 origin, direction;
  SwipeRay(*camera, swipe.start, origin, direction);
  const auto hit =
      engine::PhysicsWorld::Get().Raycast(origin, direction, std::numeric_limits<float>::infinity(), LayerMask);
  if (!hit) return;
  // A collider on a child object counts as the object that carries the rigid body. The swipe must
  // begin on this very object, with nothing in LayerMask in front of it.
  engine::SceneObject& struck = hit->rigidBody ? hit->rigidBody->Owner() : hit->collider->Owner();
  auto* body = FindComponent<engine::RigidBody>();
  if (&struck != &Owner() || !body) return;
  body->SetKinematic(false);
  body->SetUseGravity(true);
  body->WakeUp();
  // The vertical part is flipped, and the swipe's length becomes the push along z: a delta of (3,
  // -4) gives d = (3, 4) and a force of (3, 4, 5) times ForceMultiplier.
  const glm::vec2 d(swipe.scaledDelta.x, -swipe.scaledDelta.y);
  body->AddForce(glm::vec3(d.x, d.y, glm::length(d)) * ForceMultiplier, engine::ForceMode::Force);
}

}  // namespace Thornquill::Data::Levels
