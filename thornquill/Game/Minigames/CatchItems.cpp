/*
 * Runs a timed catching game: a spawner makes objects at intervals, a trigger volume reports what
 * falls into it, and the rules count the catches against a clock. Init prepares the count, the
 * overlay and the trigger listener; StartMiniGame then starts the clock and the spawn loop. A
 * caught object and a timed-out one both leave through the spawner's DestroyObj, and the destroy
 * flag keeps an object from being handled twice. The basket carries the volume along each physics
 * step and passes the player's input to the animal while Playing() holds.
 */
#include "thornquill/Game/Minigames/CatchItems.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

// --- a catchable object

void SpawnedObject::Init(MiniGameSpawner& s) {
  spawner = s.SelfRef<MiniGameSpawner>();
  destroy = false;
  StartRoutine(Live(s.objectLiveTime));
}

engine::Routine SpawnedObject::Live(float seconds) {
  co_await engine::WaitSeconds(seconds);
  // Going through the spawner also takes the object off its list; if the spawner is gone, nothing
  // happens here.
  if (MiniGameSpawner* s = spawner.Get()) s->DestroyObj(*this);
}

void SpawnedObject::Destroy() {
  if (destroy) return;
  StopAllRoutines();
  // Set before the engine call, so an OnDisabled that follows from the destruction returns at
  // once.
  destroy = true;
  engine::Destroy(Owner());
}

void SpawnedObject::OnDisabled() {
  if (destroy) return;
  // Switched off with its spawner or its setup: it goes for good.
  destroy = true;
  engine::Destroy(Owner());
}

// --- a fruit

void MiniGameFallingFruit::Init(MiniGameSpawner& s) {
  SpawnedObject::Init(s);
  // Ripen runs beside Live, not before it, so the hanging time is part of the life: with
  // objectLiveTime 5 and hangSeconds 1.2, 3.8 seconds are left for the fall.
  StartRoutine(Ripen());
}

engine::Routine MiniGameFallingFruit::Ripen() {
  auto* body = FindComponent<engine::RigidBody>();
  hanging_ = true;
  if (body) body->SetKinematic(true);
  if (engine::SceneObject* l = look.Get()) {
    l->Node().SetLocalScale(glm::vec3(0.3f));
    engine::Tweens::Get().Scale(l->Node(), glm::vec3(1.f), hangSeconds).LinkTo(*this);
  }
  co_await engine::WaitSeconds(hangSeconds);
  hanging_ = false;
  if (body) {
    body->SetKinematic(false);
    body->WakeUp();
  }
}

// --- the spawner

void MiniGameSpawner::Init() {
  spawnedObj.clear();
  // Ends an earlier loop, so a second Init does not leave two loops spawning side by side.
  StopRoutine(routine_);
  routine_ = StartRoutine(Spawning());
}

engine::Routine MiniGameSpawner::Spawning() {
  while (Owner().ActiveInHierarchy()) {
    // The wait comes first, so the first object appears one spawnTime after Init. A tick on which
    // TrySpawn makes nothing does not end the loop.
    co_await engine::WaitSeconds(spawnTime);
    TrySpawn();
  }
}

int MiniGameSpawner::LiveCount() const {
  return static_cast<int>(std::count_if(spawnedObj.begin(), spawnedObj.end(),
                                        [](const engine::Ref<SpawnedObject>& r) { return r && !r->destroy; }));
}

SpawnedObject* MiniGameSpawner::TrySpawn() {
  // An object that went through its own OnDisabled is still listed, so such entries are dropped
  // before the size is compared.
  std::erase_if(spawnedObj, [](const engine::Ref<SpawnedObject>& r) { return !r || r->destroy; });
  // With maxCount 3, sizes 0 to 3 go on to spawn and 4 is refused.
  if (maxCount < static_cast<int>(spawnedObj.size())) return nullptr;
  if (spawnPositions.empty() || itemTemplates.empty()) return nullptr;
  engine::SceneObject* point =
      spawnPositions[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(spawnPositions.size())))].Get();
  const std::string& name =
      itemTemplates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(itemTemplates.size())))];
  if (!point) return nullptr;
  engine::SceneObject* made = Owner().OwnerScene().OwnerRuntime().Instantiate(name, point->Node().Position(),
                                                                              point->Node().Rotation(), &point->Node());
  if (!made) return nullptr;
  auto* obj = made->FindComponent<SpawnedObject>();
  if (!obj) {
    engine::Log::Error("catch items: template \"{}\" has no SpawnedObject", name);
    engine::Destroy(*made);
    return nullptr;
  }
  // The call is virtual, so a fruit starts ripening here although it is held as a SpawnedObject.
  obj->Init(*this);
  spawnedObj.emplace_back(obj);
  return obj;
}

void MiniGameSpawner::DestroyObj(SpawnedObject& obj) {
  auto it = std::find_if(spawnedObj.begin(), spawnedObj.end(),
                         [&](const engine::Ref<SpawnedObject>& r) { return r.Get() == &obj; });
  // An object no longer listed is left alone, which makes a second request for the same object
  // harmless.
  if (it == spawnedObj.end()) return;
  spawnedObj.erase(it);
  obj.Destroy();
}

void MiniGameSpawner::OnDisabled() {
  StopRoutine(routine_);
  std::vector<engine::Ref<SpawnedObject>> live;
  // The list is emptied before the loop, so nothing that Destroy sets off can change the vector
  // being walked.
  live.swap(spawnedObj);
  for (auto& r : live)
    if (SpawnedObject* o = r.Get()) o->Destroy();
}

// --- the rules

void MiniGameCatchItems::Init() {
  ResetOutcome();
  playing_ = false;
  currentCorrectTargets = 0;
  currentTime = timeToFinish;
  // The overlay reads currentCorrectTargets at once, so this follows the reset and shows zero
  // catches.
  if (MiniGameCatchItemsUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
  if (TriggerCallback* t = trigger.Get()) t->Init(this);
}

void MiniGameCatchItems::StartMiniGame() {
  playing_ = true;
  StartRoutine(Clock());
  if (MiniGameSpawner* s = spawner.Get()) s->Init();
}

void MiniGameCatchItems::OnDisabled() { playing_ = false; }

engine::Routine MiniGameCatchItems::Clock() {
  currentTime = timeToFinish;
  // Time goes in whole steps: 60 shows 60 down to 1, then 0. A fraction rounds the length up: 2.5
  // takes three waits, and the refresh after the loop shows 0 where currentTime is -0.5.
  while (currentTime > 0.f) {
    if (MiniGameCatchItemsUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (MiniGameCatchItemsUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

void MiniGameCatchItems::OnEnter(engine::SceneObject& obj) {
  if (Ended()) return;
  engine::Ref<SpawnedObject> caught(obj.FindComponent<SpawnedObject>());
  // A fruit already on its way out (caught a moment ago, or timed out) counts once.
  if (caught && caught->destroy) return;
  ++currentCorrectTargets;
  if (MiniGameCatchItemsUI* ui = minigameUI.Get()) ui->RefreshTargetsInfo();
  // Held as refs and tested again below, because ending the game may switch off the spawner or
  // destroy the object.
  engine::Ref<MiniGameSpawner> s = spawner;
  if (currentCorrectTargets >= needCorrectTargets) GameFinished();
  if (auto* sound = Sound::SoundController::Instance())
    sound->Play(kCatchSound, engine::Random::Range(0.7f, 1.f), engine::Random::Range(0.7f, 1.4f));
  // If the spawner has already emptied its list by now, DestroyObj finds no entry and returns.
  if (s && caught) s->DestroyObj(*caught.Get());
}

// --- the overlay

void MiniGameCatchItemsUI::Init(MiniGameCatchItems& g, Game::GameTime time) {
  game = g.SelfRef<MiniGameCatchItems>();
  RefreshTimer(time);
  RefreshTargetsInfo();
}

void MiniGameCatchItemsUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

void MiniGameCatchItemsUI::RefreshTargetsInfo() {
  MiniGameCatchItems* g = game.Get();
  if (!g) return;
  if (engine::ui::Text* t = correctTargetsText.Get())
    t->SetText(std::to_string(g->currentCorrectTargets) + "/" + std::to_string(g->needCorrectTargets));
}

// --- the basket on the animal

void MiniGameCatchBasket::Follow() {
  engine::SceneNode* model = PlayerModel();
  if (!model) return;
  glm::vec3 at = model->Position() + glm::vec3(0.f, 1.f, 0.f);
  // The point one unit above the model is used only when there is no spine node.
  if (engine::SceneNode* back = PlayerBodyNode(engine::render::AnimalBodyNode::Spine1)) at = back->Position();
  at.y += lift;
  const glm::vec3 fwd = model->Rotation() * glm::vec3(0.f, 0.f, 1.f);
  Node().SetPosition(at);
  // Only the heading is kept, so the basket stays level when the animal pitches or rolls. A
  // forward of (1, 0, 0) gives atan2(1, 0), a quarter turn about the vertical.
  Node().SetRotation(glm::angleAxis(std::atan2(fwd.x, fwd.z), glm::vec3(0.f, 1.f, 0.f)));
}

void MiniGameCatchBasket::OnPhysicsStep() {
  Follow();
  MiniGameCatchItems* g = game.Get();
  if (!g || !g->Playing()) {
    // The flag limits the reset to the first step after play ends; later steps leave the animal's
    // input alone.
    if (steering_) StopSteering();
    return;
  }
  engine::SceneNode* model = PlayerModel();
  auto* animal = model ? model->Owner().FindComponent<engine::AnimalInput>() : nullptr;
  if (!animal) return;
  auto& in = engine::input::Input::Get();
  steering_ = true;
  animal->space = engine::InputSpace::Camera;
  animal->cameraYaw = steerYaw;
  glm::vec2 dir{in.AxisRaw("Horizontal"), in.AxisRaw("Vertical")};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  // A diagonal of (1, 1) has length 1.41 and becomes (0.71, 0.71), so it is no faster than a
  // straight run, while a half-tilted stick keeps its smaller value.
  if (len > 1.f) dir /= len;
  animal->horizontal = dir.x;
  animal->vertical = dir.y;
  animal->shift = in.ButtonHeld("Fire3");
  animal->jump = animal->attack = false;
}

void MiniGameCatchBasket::StopSteering() {
  steering_ = false;
  engine::SceneNode* model = PlayerModel();
  if (auto* animal = model ? model->Owner().FindComponent<engine::AnimalInput>() : nullptr) {
    // Nothing is left held; whether it swims is the water's to say.
    animal->horizontal = animal->vertical = 0.f;
    animal->shift = animal->jump = animal->attack = false;
    animal->space = engine::InputSpace::Character;
    animal->cameraYaw = 0.f;
  }
}

void MiniGameCatchBasket::OnDisabled() {
  // No physics step may follow to do this, and the animal would keep the last movement written to
  // it.
  if (steering_) StopSteering();
}

}  // namespace Thornquill::Data::Levels
