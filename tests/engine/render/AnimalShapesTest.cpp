// The animal's phenotype blend shapes bend the mesh visibly, for every kind of body a breed
// may have, and in a real rendered picture; a new set of body measures rebuilds the model in
// place, keeping its weights, its skin and its body nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Image.h"
#include "engine/render/Mesh.h"
#include "tests/engine/render/GLFixture.h"

namespace {

using namespace engine;
using namespace engine::render;

// The shapes the phenotype drives (0 and 17 are spare).
std::vector<int> DrivenShapes() {
  std::vector<int> out;
  for (int s = 1; s <= 22; ++s)
    if (s != 17) out.push_back(s);
  return out;
}

// Bodies as different as breeds get: the default, a small one with big ears, a long tall
// one, a stocky one with a short snout.
std::vector<AnimalBuild> Bodies() {
  AnimalBuild small;
  small.bodyLength = 0.46f, small.bodyRadius = 0.12f, small.legLength = 0.26f, small.legRadius = 0.032f;
  small.headRadius = 0.1f, small.snoutLength = 0.08f, small.earLength = 0.21f, small.tailRadius = 0.04f;
  AnimalBuild tall;
  tall.bodyLength = 0.74f, tall.legLength = 0.37f, tall.snoutLength = 0.17f, tall.tailLength = 0.48f;
  AnimalBuild stocky;
  stocky.bodyRadius = 0.18f, stocky.legLength = 0.21f, stocky.legRadius = 0.05f, stocky.snoutLength = 0.07f;
  stocky.earLength = 0.055f, stocky.tailRadius = 0.08f, stocky.neckRadius = 0.09f;
  return {AnimalBuild{}, small, tall, stocky};
}

float LargestMove(const Mesh& m, int shape) {
  float most = 0.f;
  for (const glm::vec3& d : m.blendShapes[static_cast<std::size_t>(shape)].deltaPositions)
    most = std::max(most, glm::length(d));
  return most;
}

TEST(AnimalShapes, EveryDrivenShapeMovesThePartItNamesByAVisibleAmountOnEveryBody) {
  for (const AnimalBuild& b : Bodies()) {
    const Mesh m = BuildAnimalMesh(b);
    ASSERT_EQ(m.blendShapes.size(), static_cast<std::size_t>(kAnimalShapeCount));
    for (int s : DrivenShapes()) {
      SCOPED_TRACE(AnimalShapeName(s));
      // A tenth of the head's size at full weight: a player sees that at a glance.
      EXPECT_GE(LargestMove(m, s), 0.1f * b.headRadius) << "body length " << b.bodyLength;
    }
  }
}

TEST(AnimalShapes, SetBuildRebuildsInPlaceKeepingWeightsSkinAndBodyNodes) {
  Runtime rt;
  SceneObject& o = rt.CreateObject("Animal");
  AnimalSkin spotted;
  spotted.pattern = SkinPattern::Spots;
  spotted.base = {0.9f, 0.1f, 0.1f};
  AnimalModel& model = AnimalModel::AddTo(o, {}, spotted);
  auto* weights = o.FindComponent<BlendShapeWeights>();
  ASSERT_TRUE(weights->SetWeight(static_cast<int>(AnimalShape::EarsRound), 60.f));
  SceneNode* head = model.BodyNode(AnimalBodyNode::Head);
  ASSERT_NE(head, nullptr);
  const glm::vec3 headBefore = head->Position();

  AnimalBuild tall;
  tall.legLength = 0.45f;
  tall.bodyLength = 0.8f;
  model.SetBuild(tall);
  EXPECT_EQ(model.Build().legLength, 0.45f);
  EXPECT_EQ(model.Skin().base, spotted.base);
  EXPECT_EQ(weights->Weight(static_cast<int>(AnimalShape::EarsRound)), 60.f);
  EXPECT_EQ(model.BodyNode(AnimalBodyNode::Head), head) << "the same node, moved with the new body";
  EXPECT_GT(head->Position().y, headBefore.y + 0.1f);
  // The drawn mesh is the new one: its feet on the ground, its back higher.
  const Mesh* drawn = model.Renderer()->DrawnMesh();
  ASSERT_NE(drawn, nullptr);
  float top = 0.f;
  for (const glm::vec3& p : drawn->positions) top = std::max(top, p.y);
  EXPECT_GT(top, 0.75f);
  // The colours are the skin's, on the new mesh.
  ASSERT_EQ(drawn->colors.size(), drawn->positions.size());
  EXPECT_TRUE(std::any_of(drawn->colors.begin(), drawn->colors.end(),
                          [&](const glm::vec4& c) { return glm::vec3(c) == spotted.base; }));
}

class AnimalShapesRender : public render_test::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    renderer->settings.fog.enabled = false;
    SceneObject& sun = rt->CreateObject("Sun");
    sun.Node().LookAt(sun.Node().Position() + glm::normalize(glm::vec3(0.3f, -0.8f, 0.6f)));
    sun.AddComponent<DirectionalLight>();
    animal = &rt->CreateObject("Animal");
    AnimalModel::AddTo(*animal);
    // Side on, three quarters from the front, filling the picture.
    SceneObject& camObj = rt->CreateObject("Camera");
    camObj.Node().SetPosition({1.05f, 0.55f, 0.75f});
    camObj.Node().LookAt({0.f, 0.35f, 0.05f});
    camObj.AddComponent<Camera>();
  }
  SceneObject* animal = nullptr;
};

TEST_F(AnimalShapesRender, EachDrivenShapeChangesWhatThePlayerSees) {
  auto* weights = animal->FindComponent<BlendShapeWeights>();
  rt->StepFrames(1);
  const Image plain = renderer->CaptureScreen();
  for (int s : DrivenShapes()) {
    SCOPED_TRACE(AnimalShapeName(s));
    ASSERT_TRUE(weights->SetWeight(s, 100.f));
    rt->StepFrames(1);
    const Image bent = renderer->CaptureScreen();
    int changed = 0;
    for (int y = 0; y < plain.height; ++y)
      for (int x = 0; x < plain.width; ++x)
        if (!(plain.At(x, y) == bent.At(x, y))) ++changed;
    EXPECT_GE(changed, 40) << "pixels changed of " << plain.width * plain.height;
    weights->SetWeight(s, 0.f);
  }
}

}  // namespace
