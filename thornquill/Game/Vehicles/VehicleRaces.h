#pragma once
// The boat race and the driving course: the player steers a vehicle (engine/vehicle) through
// gates against the clock.
//
//   Boat (MinigameBoat)        every gate shows at once and counts once, in any order; the
//                              counter reads "passed/all"; the reset puts the boat back at its
//                              start; the rider wears the player's skin.
//   Driving (MinigameDriver)   one gate shows at a time, passed in order; the reset puts the
//                              car on the last gate passed (the start before any); driving into
//                              the pond (MinigameDriverWater) loses.
// Both: an arrow over the vehicle turns (level) towards the nearest active gate (re-picked every
// 0.4 s, hidden within 5 m of it), the clock loses when it runs out, and the reset asks first.
// The reset moves the vehicle only: its motion is kept. No driving input reaches the vehicle
// before the countdown has run (VehicleSceneController::minigameInitialized).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"

namespace engine {
class Collider;
class SceneNode;
class SceneObject;
class Vehicle;
class VehicleSceneController;
namespace render {
class MeshRenderer;
}
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Data::Levels {

class VehicleRace;

// A gate: a trigger the vehicle drives through.
class VehicleRacePoint : public engine::SceneComponent {
 public:
  static constexpr const char* PLAYER_TAG = "CarPlayer";
  // Within this distance of the arrow the arrow hides.
  static constexpr float DistDrawArrow = 5.f;
  static constexpr const char* kSound = "chpok";
  static constexpr float kSoundVolume = 0.6f;

  bool entered = false;

  engine::SceneNode& GetTransform() { return Node(); }
  // Whether the gate's object is active in the scene.
  bool IsActive() const;

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  // The vehicle came through (its tag contains PLAYER_TAG).
  virtual void Passed() = 0;
  static void PlaySound();
};

class MinigameBoat;
class MinigameDriver;

class MinigameBoatRacePoint : public VehicleRacePoint {
 public:
  engine::Ref<MinigameBoat> minigame;

 protected:
  void Passed() override;
};

class MinigameDriverRacePoint : public VehicleRacePoint {
 public:
  engine::Ref<MinigameDriver> minigame;

 protected:
  void Passed() override;
};

// The water that ends a drive: only a collider tagged exactly "CarPlayer" counts.
class MinigameDriverWater : public engine::SceneComponent {
 public:
  static constexpr const char* TAG_CAR_PLAYER = "CarPlayer";
  engine::Ref<MinigameDriver> minigame;

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};

// The clock on the screen.
class VehicleRaceUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<VehicleRace> game;

  void Init(VehicleRace& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
};
class MinigameBoatUI : public VehicleRaceUI {};
class MinigameDriverUI : public VehicleRaceUI {};

// What both races share: the vehicle, the arrow, the clock and the reset.
class VehicleRace : public MiniGameLogic {
 public:
  static constexpr float kRecalculateSeconds = 0.4f;

  engine::Ref<engine::SceneObject> arrow;
  int currentPlayerPointIndex = 0;
  engine::Ref<engine::ui::Button> reloadButton;
  engine::Ref<engine::ui::Button> reloadAcceptButton;
  engine::Ref<engine::ui::Button> reloadCancelButton;
  engine::Ref<engine::ui::Button> reloadCancelButton2;
  engine::Ref<engine::ui::Text> reloadText;
  engine::Ref<engine::SceneObject> reloadObject;
  glm::vec3 vehicleStartPos{0.f};
  glm::quat vehicleStartRot{1.f, 0.f, 0.f, 0.f};
  engine::Ref<engine::VehicleSceneController> vehicleControl;
  engine::Ref<engine::Vehicle> vehicle;
  engine::Ref<VehicleRaceUI> minigameUI;
  float timeToFinish = 120.f;
  float currentTime = 0.f;
  engine::Ref<engine::SceneObject> currentTarget;
  bool hasTargets = false;
  engine::RoutineId pointOnTargetCr, recalculateTargetCr;

  void Init() override;
  void StartMiniGame() override;
  // The nearest active gate to the arrow (the earlier on a tie), or nullptr; shows the arrow
  // only when there is one more than 5 m away.
  engine::SceneObject* CalculateTarget();
  void EnableArrow();
  // The confirmed reset.
  virtual void FindReloadCheckpoint() = 0;
  // The gates as the minigame keeps them.
  virtual std::vector<VehicleRacePoint*> Gates() const = 0;
  int GateCount() const { return static_cast<int>(Gates().size()); }

 protected:
  virtual void InitRacePoints() = 0;
  void InitializeReload(const std::string& question);
  // Puts the vehicle at the pose, leaving its motion as it is.
  void PlaceVehicle(const glm::vec3& position, const glm::quat& rotation);
  void OnDisabled() override;

 private:
  engine::Routine Clock();
  engine::Routine LoseWithoutGates();
  engine::Routine PointOnTarget();
  engine::Routine RecalculateTarget();
};

class MinigameBoat : public VehicleRace {
 public:
  engine::Ref<engine::ui::Text> targetText;
  engine::Ref<engine::ui::Text> targetTextValue;
  engine::Ref<engine::render::MeshRenderer> meshRendererVandle;
  std::vector<engine::Ref<MinigameBoatRacePoint>> points;
  static constexpr const char* kReloadKey = "vandleQuest9Reload";
  static constexpr const char* kTargetTextKey = "vandleQuest9TargetText";
  // Localization keys of the reset question and of the counter's label.
  std::string localiztionStringReload = kReloadKey;
  std::string localiztionStringTargetText = kTargetTextKey;

  void Init() override;
  void PlayerEnter(MinigameBoatRacePoint& gate);
  void RefrechTargetCount();
  void FindReloadCheckpoint() override;
  void Finish() { GameFinished(); }
  std::vector<VehicleRacePoint*> Gates() const override;

 protected:
  void InitRacePoints() override;
};

class MinigameDriver : public VehicleRace {
 public:
  std::vector<engine::Ref<MinigameDriverRacePoint>> points;
  // Named in the one error line a setup without gates gives.
  std::string missionName;

  void Init() override;
  void PlayerEnter(MinigameDriverRacePoint& gate);
  void FindReloadCheckpoint() override;
  void PlayerInWaterLose() { GameLose(); }
  void CheckFinish() { GameFinished(); }
  std::vector<VehicleRacePoint*> Gates() const override;

 protected:
  void InitRacePoints() override;
};

}  // namespace Thornquill::Data::Levels
