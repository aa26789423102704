// The bar over an animal as the game builds it: turned to the camera, its green fill is in
// front of its dark back (nearer the camera, so the depth test keeps the fill).
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/pool/Pool.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Interface/HealthBar.h"

namespace {

// The distance from the camera plane of the renderer's nearest vertex.
float NearestDepth(engine::render::MeshRenderer& r, const glm::mat4& view) {
  const glm::mat4 toView = view * r.Node().LocalToWorld();
  float nearest = std::numeric_limits<float>::max();
  for (const glm::vec3& p : r.mesh->positions) nearest = std::min(nearest, -(toView * glm::vec4(p, 1.f)).z);
  return nearest;
}

}  // namespace

TEST(HealthBarTest, TheFillIsNearerTheCameraThanTheBackOfTheBar) {
  testing_support::TempDir data;
  engine::Runtime rt;
  auto& renderer = rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  engine::Scene& scene = *rt.Scenes().Active();
  engine::render::Camera* camera = renderer.MainCamera();
  ASSERT_NE(camera, nullptr);
  engine::SceneObject& animal = scene.Find("Player/Models")->Node().Child(0)->Owner();
  glm::vec3 fwd = animal.Node().Forward();
  fwd.y = 0.f;
  // In front of the player's animal, where the following camera sees it.
  engine::SceneObject* rat = engine::Pool::Get().Acquire("Rat", animal.Node().Position() + glm::normalize(fwd) * 3.f,
                                                         animal.Node().Rotation());
  ASSERT_NE(rat, nullptr);
  rt.StepFrames(3);
  auto* bar = rat->FindComponentInChildren<Thornquill::Game::HealthBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->lookOnCamera) << "the camera sees the bar, so it faces the camera";
  engine::SceneNode* back = bar->Node().Find("Back");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(bar->pivotTransform);
  auto* backLook = back->Owner().FindComponent<engine::render::MeshRenderer>();
  auto* fillLook = bar->pivotTransform->FindComponent<engine::render::MeshRenderer>();
  ASSERT_TRUE(backLook && fillLook && backLook->mesh && fillLook->mesh);

  const glm::mat4 view = camera->ViewMatrix();
  const float fill = NearestDepth(*fillLook, view), backDepth = NearestDepth(*backLook, view);
  EXPECT_LT(fill, backDepth - 0.005f) << "the fill's face is in front of the back's";
  engine::Pool::Get().Release(*rat);
}
