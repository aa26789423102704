/*
 * Runs two timed vehicle races on one shared base. Init records the start pose and arms the gates,
 * then StartMiniGame launches the clock and unlocks the controls. A gate's trigger leads to the
 * race's PlayerEnter, which advances currentPlayerPointIndex and wins the race once the index
 * reaches the number of gates; a spent clock, the water or a course without gates loses it. Two
 * more routines share currentTarget: one picks the nearest gate, the other turns the arrow to it.
 * Init must come before StartMiniGame, which counts the gates that Init has set up.
 */
#include "thornquill/Game/Vehicles/VehicleRaces.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Data::Levels {

// ---- gates -------------------------------------------------------------------------------------

bool VehicleRacePoint::IsActive() const { return Owner().ActiveInHierarchy(); }

void VehicleRacePoint::OnTriggerEnter(engine::Collider& other) {
  // A substring match, so a longer tag such as "CarPlayerBoat" passes too, unlike the exact
  // comparison in the water's trigger.
  if (other.Owner().Tag().find(PLAYER_TAG) == std::string::npos) return;
  Passed();
}

void VehicleRacePoint::PlaySound() {
  if (Sound::SoundController* snd = Sound::SoundController::Instance()) snd->Play(kSound, kSoundVolume, 1.f);
}

void MinigameBoatRacePoint::Passed() {
  // One pass may raise several trigger events; the flag lets just the first raise the count.
  if (entered) return;
  PlaySound();
  if (MinigameBoat* m = minigame.Get()) m->PlayerEnter(*this);
  entered = true;
  Owner().SetActive(false);
}

void MinigameDriverRacePoint::Passed() {
  PlaySound();
  if (MinigameDriver* m = minigame.Get()) m->PlayerEnter(*this);
  // The flag outlives the gate's hiding: FindReloadCheckpoint reads it to find where to put the
  // car back.
  entered = true;
}

void MinigameDriverWater::OnTriggerEnter(engine::Collider& other) {
  if (other.Owner().Tag() != TAG_CAR_PLAYER) return;
  if (MinigameDriver* m = minigame.Get()) m->PlayerInWaterLose();
}

// ---- the clock's overlay -----------------------------------------------------------------------

void VehicleRaceUI::Init(VehicleRace& g, Game::GameTime time) {
  game = &g;
  RefreshTimer(time);
}

void VehicleRaceUI::RefreshTimer(Game::GameTime gameTime) {
  if (engine::ui::Text* t = timer.Get()) t->SetText(gameTime.ToString());
}

// ---- both races --------------------------------------------------------------------------------

void VehicleRace::Init() {
  ResetOutcome();
  if (engine::Vehicle* v = vehicle.Get()) {
    // The pose is taken before InitVehicle, so a reset returns to where the vehicle was placed in
    // the scene.
    vehicleStartPos = v->Node().Position();
    vehicleStartRot = v->Node().Rotation();
    v->InitVehicle();
  }
  if (engine::VehicleSceneController* c = vehicleControl.Get()) {
    // Held false until StartMiniGame, so the controls stay locked through the countdown.
    c->minigameInitialized = false;
    c->Init();
  }
  currentTime = timeToFinish;
  if (VehicleRaceUI* ui = minigameUI.Get()) ui->Init(*this, Game::GameTime(timeToFinish));
  // Virtual, so the derived race's gates are armed here, before the rest of the derived Init runs.
  InitRacePoints();
}

void VehicleRace::StartMiniGame() {
  StartRoutine(Clock());
  if (engine::VehicleSceneController* c = vehicleControl.Get()) c->minigameInitialized = true;
  if (GateCount() == 0) StartRoutine(LoseWithoutGates());
}

engine::Routine VehicleRace::LoseWithoutGates() {
  // A frame later: whoever started the game listens to its outcome from now on.
  co_await engine::NextFrame();
  GameLose();
}

// Counts down in whole seconds and loses at zero or below. A time of 2.5 shows 2.5, 1.5 and 0.5,
// then 0, and so lasts three seconds. A time of zero or less loses without waiting.
engine::Routine VehicleRace::Clock() {
  currentTime = timeToFinish;
  while (currentTime > 0.f) {
    if (VehicleRaceUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(currentTime));
    co_await engine::WaitSeconds(1.f);
    currentTime -= 1.f;
  }
  if (VehicleRaceUI* ui = minigameUI.Get()) ui->RefreshTimer(Game::GameTime(0.f));
  GameLose();
}

engine::SceneObject* VehicleRace::CalculateTarget() {
  engine::SceneObject* a = arrow.Get();
  // Measured from the arrow, else from the vehicle, else from the race's own node, so a missing
  // arrow still gives a target.
  const glm::vec3 from = a ? a->Node().Position() : (vehicle ? vehicle->Node().Position() : Node().Position());
  VehicleRacePoint* best = nullptr;
  float bestDist = 0.f;
  for (VehicleRacePoint* g : Gates()) {
    if (!g || !g->IsActive()) continue;
    const float d = glm::distance(from, g->GetTransform().Position());
    if (!best || d < bestDist) {
      best = g;
      bestDist = d;
    }
  }
  // With active gates 12 and 4 away, the one at 4 is chosen and the arrow hides, as 4 is not above
  // 5. With no active gate it hides as well.
  if (a) a->SetActive(best && bestDist > VehicleRacePoint::DistDrawArrow);
  return best ? &best->Owner() : nullptr;
}

// Starts the arrow afresh. Both old routines are stopped first, so a repeated Init does not leave
// two pairs running against each other.
void VehicleRace::EnableArrow() {
  StopRoutine(pointOnTargetCr);
  StopRoutine(recalculateTargetCr);
  engine::SceneObject* t = CalculateTarget();
  currentTarget = t;
  hasTargets = t != nullptr;
  if (!hasTargets) return;
  pointOnTargetCr = StartRoutine(PointOnTarget());
  recalculateTargetCr = StartRoutine(RecalculateTarget());
}

engine::Routine VehicleRace::PointOnTarget() {
  while (true) {
    engine::SceneObject* a = arrow.Get();
    // Read anew each frame, because RecalculateTarget replaces it; between two picks the arrow may
    // still point at a gate just passed.
    engine::SceneObject* t = currentTarget.Get();
    if (a && t) {
      // Level, over the vehicle: it turns towards the gate, it does not dip to it.
      glm::vec3 at = t->Node().Position();
      at.y = a->Node().Position().y;
      // Directly above or below the gate the levelled direction has no length, so the arrow keeps
      // its heading.
      if (glm::distance(at, a->Node().Position()) > 1e-3f) a->Node().LookAt(at);
    }
    co_await engine::NextFrame();
  }
}

engine::Routine VehicleRace::RecalculateTarget() {
  while (true) {
    co_await engine::WaitSeconds(kRecalculateSeconds);
    engine::SceneObject* t = CalculateTarget();
    currentTarget = t;
    if (!t) {
      // No active gate is left: both routines end here, and only EnableArrow starts them again.
      hasTargets = false;
      StopRoutine(pointOnTargetCr);
      co_return;
    }
  }
}

void VehicleRace::InitializeReload(const std::string& question) {
  if (engine::ui::Text* t = reloadText.Get()) t->SetText(question);
  // The listeners hold this ref and test it when clicked, so a click after the race is gone does
  // nothing.
  engine::Ref<VehicleRace> self = SelfRef<VehicleRace>();
  auto show = [self](bool on) {
    if (self && self->reloadObject) self->reloadObject->SetActive(on);
  };
  if (engine::ui::Button* b = reloadButton.Get()) b->Clicked().SetOnlyListener([show] { show(true); });
  if (engine::ui::Button* b = reloadAcceptButton.Get())
    b->Clicked().SetOnlyListener([self, show] {
      show(false);
      if (self) self->FindReloadCheckpoint();
    });
  for (engine::ui::Button* b : {reloadCancelButton.Get(), reloadCancelButton2.Get()})
    if (b) b->Clicked().SetOnlyListener([show] { show(false); });
}

void VehicleRace::PlaceVehicle(const glm::vec3& position, const glm::quat& rotation) {
  engine::Vehicle* v = vehicle.Get();
  if (!v) return;
  // A body in the physics world is moved through the body; without one the pose goes straight onto
  // the node.
  if (engine::RigidBody* rb = v->Body(); rb && rb->InWorld()) {
    rb->MovePosition(position);
    rb->MoveRotation(rotation);
  } else {
    v->Node().SetPosition(position);
    v->Node().SetRotation(rotation);
  }
}

void VehicleRace::OnDisabled() {
  // Ends the clock and both arrow routines together, so a disabled race cannot run out of time.
  StopAllRoutines();
  if (engine::VehicleSceneController* c = vehicleControl.Get()) c->minigameInitialized = false;
}

// ---- the boat race -----------------------------------------------------------------------------

void MinigameBoat::Init() {
  VehicleRace::Init();
  auto& loc = engine::Localization::Get();
  if (engine::ui::Text* t = targetText.Get()) t->SetText(loc.Text(localiztionStringTargetText));
  RefrechTargetCount();
  if (engine::render::MeshRenderer* rider = meshRendererVandle.Get()) {
    // The rider wears the player's current breed and skin.
    GameData* data = GameData::Instance();
    const CustomizationData* c = data ? data->customizationData : nullptr;
    // Checked before the indexes are cast, since a negative one would become a huge subscript.
    if (c && c->HasSkin(c->animalCurrentIndex, c->skinCurrentIndex)) {
      const Animal& a = c->animal[static_cast<std::size_t>(c->animalCurrentIndex)];
      const Skin& skin = a.skins[static_cast<std::size_t>(c->skinCurrentIndex)];
      if (auto* model = rider->Owner().FindComponent<engine::render::AnimalModel>()) {
        const engine::render::AnimalSkin* material = c->MaterialOf(c->animalCurrentIndex, c->skinCurrentIndex);
        model->SetLook(a.body, material ? *material : model->Skin());
      } else {
        // The material is copied before it is renamed, so other renderers sharing it keep their
        // look; a rider without one gets a plain white one.
        auto m = std::make_shared<engine::render::Material>(
            rider->material ? *rider->material : *engine::render::Material::Make(glm::vec4(1.f)));
        m->name = skin.playerSkin;
        rider->material = std::move(m);
      }
    }
  }
  InitializeReload(loc.Text(localiztionStringReload));
}

void MinigameBoat::InitRacePoints() {
  // Gates assigned beforehand are kept; the children are searched only when the list is empty.
  if (points.empty())
    for (MinigameBoatRacePoint* p : Owner().FindComponentsInChildren<MinigameBoatRacePoint>(true))
      points.emplace_back(p);
  for (auto& r : points)
    if (MinigameBoatRacePoint* p = r.Get()) {
      p->minigame = SelfRef<MinigameBoat>();
      p->entered = false;
      p->Owner().SetActive(true);
    }
  currentPlayerPointIndex = 0;
  RefrechTargetCount();
  EnableArrow();
}

std::vector<VehicleRacePoint*> MinigameBoat::Gates() const {
  std::vector<VehicleRacePoint*> out;
  for (auto& r : points) out.push_back(r.Get());
  return out;
}

void MinigameBoat::PlayerEnter(MinigameBoatRacePoint&) {
  if (Ended()) return;
  ++currentPlayerPointIndex;
  RefrechTargetCount();
  // With three gates the counter goes 1/3, 2/3, 3/3, and the third pass wins.
  if (currentPlayerPointIndex >= static_cast<int>(points.size())) GameFinished();
}

void MinigameBoat::RefrechTargetCount() {
  if (engine::ui::Text* t = targetTextValue.Get())
    t->SetText(std::to_string(currentPlayerPointIndex) + "/" + std::to_string(points.size()));
}

void MinigameBoat::FindReloadCheckpoint() { PlaceVehicle(vehicleStartPos, vehicleStartRot); }

// ---- the driving course ------------------------------------------------------------------------

void MinigameDriver::Init() {
  VehicleRace::Init();
  InitializeReload(engine::Localization::Get().Text("vandleQuest7Reload"));
}

void MinigameDriver::InitRacePoints() {
  if (points.empty())
    for (MinigameDriverRacePoint* p : Owner().FindComponentsInChildren<MinigameDriverRacePoint>(true))
      points.emplace_back(p);
  // Empty refs are dropped first: the loop below dereferences each one, and the index must count
  // real gates only.
  std::erase_if(points, [](const engine::Ref<MinigameDriverRacePoint>& r) { return !r; });
  for (auto& r : points) {
    r->minigame = SelfRef<MinigameDriver>();
    r->entered = false;
    r->Owner().SetActive(false);
  }
  currentPlayerPointIndex = 0;
  if (points.empty()) {
    // Nothing to drive through: the course cannot be won, so it is lost as soon as it starts.
    engine::Log::Error("missions: {}: the driving course has no gates; it ends as lost",
                       missionName.empty() ? Owner().Name() : missionName);
    // With no gates this finds no target and hides the arrow; the loss itself comes from
    // StartMiniGame.
    EnableArrow();
    return;
  }
  points.front()->Owner().SetActive(true);
  EnableArrow();
}

std::vector<VehicleRacePoint*> MinigameDriver::Gates() const {
  std::vector<VehicleRacePoint*> out;
  for (auto& r : points) out.push_back(r.Get());
  return out;
}

void MinigameDriver::PlayerEnter(MinigameDriverRacePoint&) {
  // A gate passed after the race has ended changes nothing.
  if (Ended() || points.empty()) return;
  const int n = static_cast<int>(points.size());
  // The current gate is hidden before the next one shows, so one at most is active. With three
  // gates, passing index 1 hides it and shows index 2; passing index 2 makes the index 3 and wins.
  if (currentPlayerPointIndex >= 0 && currentPlayerPointIndex < n)
    if (MinigameDriverRacePoint* g = points[static_cast<std::size_t>(currentPlayerPointIndex)].Get())
      g->Owner().SetActive(false);
  ++currentPlayerPointIndex;
  if (currentPlayerPointIndex < n) {
    if (MinigameDriverRacePoint* g = points[static_cast<std::size_t>(currentPlayerPointIndex)].Get())
      g->Owner().SetActive(true);
  } else {
    GameFinished();
  }
}

void MinigameDriver::FindReloadCheckpoint() {
  // Searched from the end for the last gate passed: with gates 0 and 1 of four entered, 3 and 2
  // are skipped and the car takes the position and rotation of gate 1.
  for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i) {
    MinigameDriverRacePoint* g = points[static_cast<std::size_t>(i)].Get();
    if (g && g->entered) {
      PlaceVehicle(g->GetTransform().Position(), g->GetTransform().Rotation());
      return;
    }
  }
  PlaceVehicle(vehicleStartPos, vehicleStartRot);
}

}  // namespace Thornquill::Data::Levels
