// The player's follow camera in the real game's town, headless: it stays in front of whatever
// solid stands between it and the animal, and looks down from above the pond while the animal
// swims.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/camera/CameraRig.h"
#include "engine/core/Runtime.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Game/World/EmptyTown.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Game/World/WorldPopulation.h"

namespace {

using namespace Thornquill::Game;

struct Town : town_test::EmptyTown {
  engine::SceneObject& Camera() { return *Find("MainCamera"); }
  engine::camera::FollowCamera& Follow() { return *Camera().FindComponent<engine::camera::FollowCamera>(); }
  glm::vec3 Head() { return Animal().Node().Position() + glm::vec3(0, Follow().headHeight, 0); }
};

TEST(FollowCameraInTown, StaysInFrontOfWhateverStandsBetweenItAndTheAnimal) {
  WorldLayers::Define();
  PopulationLayers::Define();
  struct Case {
    const char* layer;
    const char* what;
    glm::vec3 size;  // across the boom (x), up (y), along it (z)
    float beside;    // metres the middle stands to the side of the line from head to camera
  } cases[] = {
      {WorldLayers::kBuilding, "a house wall", {3.f, 4.f, 0.3f}, 0.f},
      {WorldLayers::kProp, "a bin", {1.f, 3.f, 0.6f}, 0.f},
      {PopulationLayers::kCar, "a parked car", {3.f, 3.f, 1.6f}, 0.f},
      {WorldLayers::kBuilding, "a lamp post just beside the line", {0.12f, 6.f, 0.12f}, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Town t;
    t.rt.StepFrames(60);
    const glm::vec3 head = t.Head();
    const glm::vec3 free = t.Camera().Node().Position();
    const float freeDistance = glm::length(free - head);
    ASSERT_GT(freeDistance, 3.f) << "nothing in the way before";
    // The obstacle halfway along the boom, turned across it.
    const glm::vec3 along = glm::normalize(free - head);
    const glm::vec3 flat = glm::normalize(glm::vec3(along.x, 0, along.z));
    const glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), flat);
    const glm::vec3 middle = head + along * (freeDistance * 0.5f) + side * c.beside;
    auto& thing = t.rt.CreateObject("Obstacle");
    thing.SetLayer(std::string_view(c.layer));
    thing.Node().SetPosition(middle);
    thing.Node().SetEulerAngles({0, glm::degrees(std::atan2(flat.x, flat.z)), 0});
    thing.AddComponent<engine::BoxCollider>().SetSize(c.size);
    t.rt.StepFrames(3);
    const glm::vec3 cam = t.Camera().Node().Position();
    // On the animal's side of it, nearer the animal than the obstacle is.
    EXPECT_LT(glm::length(cam - head), glm::length(middle - head) - 0.1f);
    EXPECT_LT(glm::dot(cam - middle, flat), -c.size.z * 0.5f);
    EXPECT_GT(t.Follow().CurrentDistance(), 0.3f) << "not pulled into the animal";
    // Taken away, the camera backs out to where it was.
    engine::DestroyImmediate(thing);
    t.rt.StepFrames(90);
    EXPECT_LT(glm::length(t.Camera().Node().Position() - free), 0.05f);
  }
}

TEST(FollowCameraInTown, LooksDownOnTheSwimmingAnimalFromAboveThePond) {
  Town t;
  const auto layout = WorldLayout::Load(std::string(THORNQUILL_CONTENT_DIR) + "/world.json");
  ASSERT_FALSE(layout.water.empty());
  const auto& pond = layout.water[0];
  glm::vec2 lo = pond.outline[0], hi = pond.outline[0];
  for (const auto& p : pond.outline) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec2 middle = (lo + hi) * 0.5f;
  t.Put({middle.x, pond.surfaceY - 1.f, middle.y});
  auto* loco = t.Animal().FindComponent<engine::AnimalLocomotion>();
  ASSERT_NE(loco, nullptr);
  t.rt.StepFrames(180);  // three seconds
  ASSERT_TRUE(loco->IsSwimming());
  const glm::vec3 cam = t.Camera().Node().Position();
  EXPECT_GE(cam.y, pond.surfaceY + 2.5f);
  const glm::vec3 toHead = glm::normalize(t.Head() - cam);
  EXPECT_GT(glm::degrees(std::asin(-toHead.y)), 30.f) << "looking steeply down at the head";
  EXPECT_GT(glm::dot(t.Camera().Node().Forward(), toHead), std::cos(glm::radians(12.f))) << "the head in view";
}

}  // namespace
