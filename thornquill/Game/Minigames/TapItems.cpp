/*
 * Runs a timed game in which spawned objects must be tapped before they expire. Taps from the
 * pointer and from the reticle go through the same input event; the TapRegister on each item
 * passes them on, and the item casts a ray to find out whether it was the one hit. A hit reaches
 * AddCorrectTargets, which counts it, may win the round and returns the item to the spawner for
 * removal. Expiry takes the same exit through DestroyObj but scores nothing. The `destroy` flag on
 * an item marks it as finished, so it is neither scored nor destroyed twice.
 */
#include "thornquill/Game/Minigames/TapItems.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

namespace {

// Euler degrees applied as z, then x, then y (each about the world axis).
glm::quat Euler(const glm::vec3& deg) {
  const glm::vec3 r = glm::radians(deg);
  // The rightmost factor acts first. With (0, 90, 90) the x axis turns to +y about z, and the y
  // turn then leaves it there; the opposite order would end at -z.
  return glm::angleAxis(r.y, glm::vec3(0.f, 1.f, 0.f)) * glm::angleAxis(r.x, glm::vec3(1.f, 0.f, 0.f)) *
         glm::angleAxis(r.z, glm::vec3(0.f, 0.f, 1.f));
}

}  // namespace

// --- the tap relay

void TapRegister::OnEnabled() {
  // Each enabled relay hears every tap on the screen, not just those on its own object; sorting
  // them out is left to the subscriber. The captured Ref makes a late call harmless once the relay
  // is gone.
  engine::Ref<TapRegister> self = SelfRef<TapRegister>();
  token_ = engine::input::Input::Get().Tapped().Subscribe([self](const engine::input::Tap& tap) {
    if (self) self->OnTap.Invoke(tap);
  });
}

void TapRegister::OnDisabled() { engine::input::Input::Get().Tapped().Unsubscribe(token_); }

// --- a tappable object

void MinigameTapToItem_Item::Init(MiniGameTapToItems& c, MiniGameTapToItem_Spawner& s) {
  controller = &c;
  spawner = &s;
  destroy = false;
  // The lifetime counts from here and is read once, so changing objectLiveTime later affects only
  // items initialized afterwards.
  StartRoutine(Live(s.objectLiveTime));
  if (!thisSelectable) thisSelectable = FindComponent<TapRegister>();
  rb = FindComponent<engine::RigidBody>();
  Node().SetRotation(Euler(
      {engine::Random::Range(-45.f, 45.f), engine::Random::Range(-45.f, 45.f), engine::Random::Range(-45.f, 45.f)}));
  // The physics body gets the same rotation as the node, so that the two agree.
  if (engine::RigidBody* body = rb.Get()) body->MoveRotation(Node().Rotation());
  if (TapRegister* r = thisSelectable.Get()) {
    // Dropping the previous subscription keeps a repeated Init from handling one tap twice.
    r->OnTap.Unsubscribe(tapToken_);
    engine::Ref<MinigameTapToItem_Item> self = SelfRef<MinigameTapToItem_Item>();
    tapToken_ = r->OnTap.Subscribe([self](const engine::input::Tap& tap) {
      if (self) self->Tapped(tap.position);
    });
  }
}

// Turns a screen position into a ray and scores only if the first collider on it belongs to this
// very object. An item hidden behind another collider is therefore missed, and so is a collider on
// a child object, because owners are compared.
void MinigameTapToItem_Item::Tapped(glm::vec2 screen) {
  if (destroy) return;
  MiniGameTapToItems* game = controller.Get();
  engine::render::Camera* cam = game ? game->raycastCamera.Get() : nullptr;
  if (!cam || !cam->IsActiveAndEnabled()) return;
  auto& ui = engine::ui::UISystem::Get();
  // A tap on the interface must not reach items behind it.
  if (ui.IsOverUI(screen)) return;
  const glm::vec2 size = ui.ScreenSize();
  // Guards the divisions below. On a 1920 by 1080 screen, the point (960, 270) becomes (0.5, 0.25)
  // with an aspect of about 1.78.
  if (size.x <= 0.f || size.y <= 0.f) return;
  glm::vec3 origin, direction;
  cam->ViewportRay(screen.x / size.x, screen.y / size.y, size.x / size.y, origin, direction);
  auto hit = engine::PhysicsWorld::Get().Raycast(origin, direction, kRayLength, game->raycastMask);
  if (!hit || !hit->collider || &hit->collider->Owner() != &Owner()) return;
  game->AddCorrectTargets(Owner());
}

engine::Routine MinigameTapToItem_Item::Live(float seconds) {
  co_await engine::WaitSeconds(seconds);
  if (MiniGameTapToItem_Spawner* s = spawner.Get()) s->DestroyObj(*this);
}

// The flag is raised before the object is destroyed, so an OnDisabled that follows returns early
// instead of destroying it again.
void MinigameTapToItem_Item::Destroy() {
  if (destroy) return;
  StopAllRoutines();
  destroy = true;
  engine::Destroy(Owner());
}

// Clears any motion the body already has. A push given in Init has to come after this, or it would
// be wiped out.
void MinigameTapToItem_Item::OnEnabled() {
  if (!rb) rb = FindComponent<engine::RigidBody>();
  if (engine::RigidBody* body = rb.Get()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
}

// An item switched off from outside is destroyed rather than kept for reuse. It stays in the
// spawner's list, where the flag keeps it out of LiveCount until TrySpawn prunes it.
void MinigameTapToItem_Item::OnDisabled() {
  if (TapRegister* r = thisSelectable.Get()) r->OnTap.Unsubscribe(tapToken_);
  if (destroy) return;
  destroy = true;
  engine::Destroy(Owner());
}

// --- a balloon

void MinigameTapToItem_Item_Balloon::Init(MiniGameTapToItems& c, MiniGameTapToItem_Spawner& s) {
  MinigameTapToItem_Item::Init(c, s);
  // Replaces the random tilt from the base Init: x and z stay as configured and only the yaw
  // varies.
  Node().SetRotation(Euler({initRotation.x, engine::Random::Range(-45.f, 45.f), initRotation.z}));
  if (engine::RigidBody* body = rb.Get()) {
    body->MoveRotation(Node().Rotation());
    // A velocity change ignores mass, so heavy and light balloons start equally fast. This first
    // push uses the plain force; the variation applies only to the physics steps.
    body->AddForce(force, engine::ForceMode::VelocityChange);
  }
  const float sign = engine::Random::Value() > 0.5f ? -1.f : 1.f;
  // Drawn once per balloon, between -forceVariation and +forceVariation. With 0.2, a negative sign
  // and a draw of 0.5 it is -0.1, so every step pushes with 0.9 of the force.
  randomVariation = sign * engine::Random::Value() * forceVariation;
}

void MinigameTapToItem_Item_Balloon::OnPhysicsStep() {
  if (destroy) return;
  if (engine::RigidBody* body = rb.Get()) body->AddForce(force * (1.f + randomVariation), type);
}

// --- the spawner

void MiniGameTapToItem_Spawner::Init(MiniGameTapToItems& c) {
  // Only forgets earlier items, it does not destroy them. Stopping the old routine keeps a restart
  // from running two spawn loops at once.
  controller = &c;
  spawnedObj.clear();
  StopRoutine(routine_);
  routine_ = StartRoutine(Spawning());
}

engine::Routine MiniGameTapToItem_Spawner::Spawning() {
  while (Owner().ActiveInHierarchy()) {
    // The wait comes first, so nothing appears until spawnTime has passed. A failed TrySpawn is
    // not repeated before the next interval.
    co_await engine::WaitSeconds(spawnTime);
    TrySpawn();
  }
}

// Skips items already marked `destroy`, whose Refs may still be valid. Being const, it leaves the
// pruning to TrySpawn.
int MiniGameTapToItem_Spawner::LiveCount() const {
  return static_cast<int>(std::count_if(spawnedObj.begin(), spawnedObj.end(),
                                        [](const engine::Ref<MinigameTapToItem_Item>& r) { return r && !r->destroy; }));
}

MinigameTapToItem_Item* MiniGameTapToItem_Spawner::TrySpawn() {
  // Pruned before the limit is tested, so finished items do not hold back new ones.
  std::erase_if(spawnedObj, [](const engine::Ref<MinigameTapToItem_Item>& r) { return !r || r->destroy; });
  if (maxCount < static_cast<int>(spawnedObj.size())) return nullptr;
  MiniGameTapToItems* game = controller.Get();
  if (!game || spawnPositions.empty() || itemTemplates.empty()) return nullptr;
  // Point and template are drawn independently, and nothing checks whether the point is occupied,
  // so items can appear on top of each other.
  engine::SceneObject* point =
      spawnPositions[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(spawnPositions.size())))].Get();
  const std::string& name =
      itemTemplates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(itemTemplates.size())))];
  if (!point) return nullptr;
  engine::SceneObject* made = Owner().OwnerScene().OwnerRuntime().Instantiate(name, point->Node().Position(),
                                                                              point->Node().Rotation(), &point->Node());
  if (!made) return nullptr;
  auto* item = made->FindComponent<MinigameTapToItem_Item>();
  // Without the relay an item could not be tapped, so an incomplete template is reported and its
  // object removed before it enters the list.
  if (!item || !made->FindComponent<TapRegister>() || !made->FindComponent<engine::RigidBody>()) {
    engine::Log::Error("tap items: template \"{}\" needs a MinigameTapToItem_Item, a TapRegister and a RigidBody",
                       name);
    engine::Destroy(*made);
    return nullptr;
  }
  item->Init(*game, *this);
  spawnedObj.emplace_back(item);
  return item;
}

// A tap and the end of the lifetime can both ask for the same item. The first call takes it off
// the list, so the second finds nothing and returns.
void MiniGameTapToItem_Spawner::DestroyObj(MinigameTapToItem_Item& obj) {
  auto it = std::find_if(spawnedObj.begin(), spawnedObj.end(),
                         [&](const engine::Ref<MinigameTapToItem_Item>& r) { return r.Get() == &obj; });
  if (it == spawnedObj.end()) return;
  spawnedObj.erase(it);
  obj.Destroy();
}

void MiniGameTapToItem_Spawner::OnDisabled() {
  StopRoutine(routine_);
  std::vector<engine::Ref<MinigameTapToItem_Item>> live;
  // The list is emptied before anything is destroyed, so a DestroyObj arriving meanwhile finds
  // nothing and cannot disturb the loop.
  live.swap(spawnedObj);
  for (auto& r : live)
    if (MinigameTapToItem_Item* o = r.Get()) o->Destroy();
}

// --- the rules

void MiniGameTapToItems::Init() {
  ResetOutcome();
  playing_ = false;
  // Reset before the overlay's Init, which reads this count for its label.
  currentCorrectTargets = 0;
  currentTime = timeToFinish;
  if (MiniGameTapToItemsUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
}

void MiniGameTapToItems::StartMiniGame() {
  playing_ = true;
  StartRoutine(Clock());
  if (MiniGameTapToItem_Spawner* s = spawner.Get()) s->Init(*this);
}

void MiniGameTapToItems::OnDisabled() { playing_ = false; }

// A fractional time is rounded up to whole waits: 1.5 goes to 0.5, then to -0.5, and the round is
// lost after two seconds.
engine::Routine MiniGameTapToItems::Clock() {
  currentTime = timeToFinish;
  while (currentTime > 0.f) {
    if (MiniGameTapToItemsUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MiniGameTapToItemsUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

// An object without a MinigameTapToItem_Item still counts as a hit, but nothing is removed for it.
void MiniGameTapToItems::AddCorrectTargets(engine::SceneObject& obj) {
  if (Ended()) return;
  engine::Ref<MinigameTapToItem_Item> item(obj.FindComponent<MinigameTapToItem_Item>());
  // An item already on its way out must not score again.
  if (item && item->destroy) return;
  ++currentCorrectTargets;
  if (MiniGameTapToItemsUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
  // This copy and `item` are local Refs, tested again after GameFinished, so the removal at the
  // end does not depend on what ending the game does to the `spawner` field.
  engine::Ref<MiniGameTapToItem_Spawner> s = spawner;
  if (currentCorrectTargets >= needCorrectTargets) GameFinished();
  if (auto* sound = Sound::SoundController::Instance())
    sound->Play(kHitSound, engine::Random::Range(0.7f, 1.f), engine::Random::Range(0.7f, 1.4f));
  if (s && item) s->DestroyObj(*item.Get());
}

// --- the overlay

void MiniGameTapToItemsUI::Init(MiniGameTapToItems& g, Game::GameTime time) {
  // Has to be set before RefreshTargetsInfo, which reads the counts through it and writes nothing
  // while it is empty.
  game = &g;
  RefreshTimer(time);
  RefreshTargetsInfo();
}

void MiniGameTapToItemsUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

void MiniGameTapToItemsUI::RefreshTargetsInfo() {
  MiniGameTapToItems* g = game.Get();
  if (!g) return;
  if (engine::ui::Text* t = correctTargetsText.Get())
    t->SetText(std::to_string(g->currentCorrectTargets) + "/" + std::to_string(g->needCorrectTargets));
}

// --- the reticle

glm::vec2 MiniGameTapReticle::ScreenPoint() const {
  engine::ui::RectNode* r = reticle.Get();
  return r ? r->ScreenPivot() : glm::vec2(0.f);
}

void MiniGameTapReticle::OnFrame() {
  MiniGameTapToItems* g = game.Get();
  engine::ui::RectNode* r = reticle.Get();
  if (!r) return;
  const bool playing = g && g->Playing();
  // Set every frame, so the reticle shows and hides with the game without being told.
  r->Owner().SetActive(playing);
  // Paused, the aim stays where it is and taps nothing.
  if (!playing || engine::Time::TimeScale() <= 0.f) return;
  // `speed` is in canvas units a second: at 600 and a frame of 0.02 s, a full push moves the aim
  // 12 units. The axes are independent, so a full push on both moves 12 on each.
  auto& in = engine::input::Input::Get();
  // Canvas units run y down; the stick's up is up the screen.
  glm::vec2 at = r->AnchoredPosition() +
                 glm::vec2(in.AxisRaw("Horizontal"), -in.AxisRaw("Vertical")) * speed * engine::Time::DeltaTime();
  // Keeps the aim between 0 and the parent's size, which suits a position measured from the
  // parent's corner. Without a RectNode parent the aim is not limited.
  if (auto* parent = r->Node().Parent() ? r->Node().Parent()->Owner().FindComponent<engine::ui::RectNode>() : nullptr)
    at = glm::clamp(at, glm::vec2(0.f), parent->Size());
  r->SetAnchoredPosition(at);
  if (in.ButtonPressed("Jump")) {
    // Sent through the shared tap event, so items treat it like a pointer tap, with the same test
    // for interface and first collider. The point is read after the move, so it includes this
    // frame's motion.
    const engine::input::Tap tap{engine::input::kMousePointer, ScreenPoint()};
    in.Tapped().Invoke(tap);
  }
}

}  // namespace Thornquill::Data::Levels
