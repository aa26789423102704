#pragma once
// The town's life: the templates of the wild animals, the mate candidate, the people and the
// cars (built from content/population.json), and the objects that keep them coming: one
// spawner per spawner placement of the world, the footpath and road networks as linked path
// points, the spawn zones and one path controller per controller placement.
#include <filesystem>
#include <string>

#include "engine/core/SceneComponent.h"

namespace engine {
class Runtime;
class Scene;
class SceneObject;
namespace render {
class AnimalModel;
}
}  // namespace engine

namespace Thornquill::Game {

class AnimalBotBase;
class Human;
class PopupController;
struct PopulationCatalog;
struct WorldLayout;

struct PopulationLayers {
  static constexpr const char* kWild = "Wild";  // the wild animals and the mate candidate
  static constexpr const char* kPerson = "Person";
  static constexpr const char* kCar = "Car";
  // Triggers that only want to meet the player (and, for bumpers, cars): an animal's body
  // (food once it dies), a car's bumper and the spawn zones of the walkers. Kept apart from
  // everything else, they cost the physics step nothing.
  static constexpr const char* kAnimalBody = "AnimalBody";
  static constexpr const char* kBumper = "Bumper";
  static constexpr const char* kZone = "Zone";
  // Defines the world's layers and these (idempotent).
  static void Define();
  // The collision matrix rows of those triggers.
  static void SetCollisions(engine::Runtime& runtime);
};

// Registers one pool template per animal, mate, person and car of the catalogue, named as
// in the catalogue (the name a kill is counted under). Meshes and the animators' state
// machine are built once and shared by every copy. Templates already registered are kept.
void RegisterPopulationTemplates(engine::Runtime& runtime, const PopulationCatalog& catalog,
                                 const std::filesystem::path& contentDir);

struct PlacedPopulation {
  engine::SceneObject* root = nullptr;
  int spawners = 0;
  int pathNodes = 0;
  int zones = 0;
  int pathControllers = 0;
};

// Builds the "Population" object: "Spawners/<id>", "Footpaths/<node id>", "Roads/<node id>",
// "Zones/<zone id>" and "Walkers/<id>". The templates must be registered and the catalogue
// must have passed CheckPlacements(layout). `popup` shows the hits and rewards.
PlacedPopulation PlacePopulation(engine::Scene& scene, const WorldLayout& layout, const PopulationCatalog& catalog,
                                 PopupController* popup);

// Poses an animal's model (its "Look" child) from what the bot does: its walking speed, its
// bite and its death.
class BotLook : public engine::SceneComponent {
 public:
  float runSpeed = 4.f;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Ref<engine::render::AnimalModel> model_;
  engine::Ref<AnimalBotBase> bot_;
};

// Swings a person's legs and arms while it walks.
class PersonLook : public engine::SceneComponent {
 public:
  engine::Ref<engine::SceneObject> legs[2], arms[2];

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Ref<Human> human_;
  float phase_ = 0.f;
};

}  // namespace Thornquill::Game
