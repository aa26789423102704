#pragma once
// The game scene as the game builds it, with its spawners and walkers switched off: only the
// player's animal and the town, for tests of the animal, the camera and the world's edges.
#include <glm/vec3.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"

namespace town_test {

struct EmptyTown {
  testing_support::TempDir data;
  engine::Runtime rt;
  EmptyTown() {
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
    // Nobody else about: only the animal and the town.
    for (const char* group : {"Population/Spawners", "Population/Walkers"})
      for (int i = 0; i < Find(group)->Node().ChildCount(); ++i) Find(group)->Node().Child(i)->Owner().SetActive(false);
  }
  engine::SceneObject* Find(const char* path) { return rt.Scenes().Active()->Find(path); }
  engine::SceneObject& Animal() { return Find("Player/Models")->Node().Child(0)->Owner(); }
  // Puts the animal at `at` the way a door does, facing as it faced.
  void Put(const glm::vec3& at) {
    Thornquill::Game::OnLevelLoadTeleport::PlaceAt(Animal(), at, Animal().Node().Rotation());
  }
};

}  // namespace town_test
