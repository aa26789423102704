// What a hit looks like on the thing bitten: a short tint of its renderers, put back as they
// were, and a small push away from the biter.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/pool/Pool.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "tests/support/TempDir.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/HealthBar.h"
#include "thornquill/Game/Interface/HitFlash.h"
#include "thornquill/Game/Player/CharacterStats.h"

using Thornquill::Game::HitFlash;

namespace {

// Measures on the ground plane only, dropping y, so a body that settles or hops does not count as
// pushed. From (1, 0.25, 1) to the origin it gives about 1.414.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// What a renderer looked like before a hit. The pointer shows whether the renderer was given
// another material; the colour is a copy, so it also shows whether that material was itself
// recoloured in place.
struct Look {
  engine::render::MeshRenderer* renderer;
  engine::render::MaterialPtr material;
  glm::vec4 color;
};

// Renderers with no material are left out, since there is no colour to read from them. Take the
// list before the hit: taken during a flash it would record the tinted copies as the originals.
std::vector<Look> Looks(engine::SceneObject& o) {
  std::vector<Look> out;
  for (auto* r : o.FindComponentsInChildren<engine::render::MeshRenderer>())
    if (r->material) out.push_back({r, r->material, r->material->color});
  return out;
}

}  // namespace

// The body, its leg and an unrelated object share one material, so a tint written into the
// material itself would show on all three. The bar's fill has its own material, so a change there
// can only come from the flash reaching into the bar.
TEST(HitFlashTest, TintsTheBodyForAMomentThenPutsBackItsOwnMaterialsButNotTheBars) {
  engine::Runtime rt;
  auto& bot = rt.CreateObject("Bot");
  auto shared = engine::render::Material::Make({0.2f, 0.4f, 0.6f, 1.f});
  bot.AddComponent<engine::render::MeshRenderer>(nullptr, shared);
  auto& leg = bot.CreateChild("Leg");
  leg.AddComponent<engine::render::MeshRenderer>(nullptr, shared);
  auto& bar = bot.CreateChild("Bar");
  // The bar component sits on the parent and the renderer on its child, so the flash has to spare
  // what lies below a bar as well.
  bar.AddComponent<Thornquill::Game::HealthBar>();
  auto& fill = bar.CreateChild("Fill");
  auto barMaterial = engine::render::Material::Make({0.1f, 0.9f, 0.1f, 1.f});
  auto& fillRenderer = fill.AddComponent<engine::render::MeshRenderer>(nullptr, barMaterial);
  auto& other = rt.CreateObject("SameLook").AddComponent<engine::render::MeshRenderer>(nullptr, shared);
  rt.StepFrames(1);

  HitFlash::Hit(bot, nullptr);
  ASSERT_NE(bot.FindComponent<HitFlash>(), nullptr);
  for (auto* r :
       {bot.FindComponent<engine::render::MeshRenderer>(), leg.FindComponent<engine::render::MeshRenderer>()}) {
    ASSERT_NE(r->material, shared) << "its own tinted copy";
    // The shared red is 0.2, so the tinted red must be above 0.5, a change big enough to see.
    EXPECT_GT(r->material->color.r, shared->color.r + 0.3f);
  }
  EXPECT_EQ(shared->color, glm::vec4(0.2f, 0.4f, 0.6f, 1.f)) << "the shared material is untouched";
  EXPECT_EQ(other.material, shared) << "another thing with the same look does not flash";
  EXPECT_EQ(fillRenderer.material, barMaterial) << "the health bar keeps its colours";

  // Gives up after 100 frames. A flash that never ends is then caught by the two material checks
  // that follow.
  rt.StepUntil([&] { return !bot.FindComponent<HitFlash>()->Flashing(); }, 100);
  EXPECT_EQ(bot.FindComponent<engine::render::MeshRenderer>()->material, shared);
  EXPECT_EQ(leg.FindComponent<engine::render::MeshRenderer>()->material, shared);
}

TEST(HitFlashTest, TheFlashLastsAboutItsTimeAndASecondHitLengthensIt) {
  engine::Runtime rt;
  auto& bot = rt.CreateObject("Bot");
  auto m = engine::render::Material::Make({0.5f, 0.5f, 0.5f, 1.f});
  auto& r = bot.AddComponent<engine::render::MeshRenderer>(nullptr, m);
  rt.StepFrames(1);
  HitFlash::Hit(bot, nullptr);
  // Whole frames in one flash, rounded down. Calling it N, the checks stay two frames clear of the
  // end on either side, so rounding cannot tip them.
  const int frames = static_cast<int>(HitFlash::kFlashSeconds / rt.FixedFrameTime());
  rt.StepFrames(frames - 2);
  EXPECT_NE(r.material, m);
  HitFlash::Hit(bot, nullptr);
  // Now 2N - 4 frames after the first hit but only N - 2 after the second. With N above 4 the
  // first flash alone would be over, so a tint still here comes from the second hit.
  rt.StepFrames(frames - 2);
  EXPECT_NE(r.material, m) << "the second hit started the flash over";
  // N + 2 frames after the second hit, just past the end of its flash.
  rt.StepFrames(4);
  EXPECT_EQ(r.material, m);
}

TEST(HitFlashTest, AHitPushesAwayFromTheBiter) {
  struct Case {
    const char* what;
    bool dynamicBody;
  };
  // Each case builds its own runtime, so nothing from the plain object's run is left in the
  // falling body's.
  for (const Case& c : {Case{"a plain object", false}, Case{"a falling body", true}}) {
    SCOPED_TRACE(c.what);
    engine::Runtime rt;
    rt.Service<engine::PhysicsWorld>();
    auto& ground = rt.CreateObject("Ground");
    // A box 1 high centred at -0.5 has its top at y = 0. The half-metre body centred at 0.25
    // therefore starts resting on it and does not drop first.
    ground.Node().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({20.f, 1.f, 20.f});
    auto& thing = rt.CreateObject("Thing");
    thing.Node().SetPosition({1.f, 0.25f, 1.f});
    if (c.dynamicBody) {
      thing.AddComponent<engine::RigidBody>().SetMass(5.f);
      thing.AddComponent<engine::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
    }
    rt.StepFrames(10);
    const glm::vec3 biter{0.f, 0.f, 0.f};
    const float before = Flat(thing.Node().Position(), biter);
    HitFlash::Hit(thing, &biter);
    rt.StepFrames(20);
    const glm::vec3 after = thing.Node().Position();
    // The start is about 1.414 from the biter, so the thing must end beyond about 1.614.
    EXPECT_GT(Flat(after, biter), before + 0.2f);
    // Biter at the origin and thing at x = z = 1: a push straight away keeps x and z equal, while
    // a sideways part would split them.
    EXPECT_NEAR(after.x, after.z, 0.02f) << "straight away from the biter";
  }
}

// The real game scene: the player's bite on a rat flashes it and pushes it back.
TEST(HitFlashTest, ThePlayersBiteFlashesARatAndPushesItBack) {
  testing_support::TempDir data;
  engine::Runtime rt;
  rt.Service<engine::render::Renderer>();
  Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
  rt.Scenes().Load("boot");
  rt.Scenes().Load("game");
  rt.StepFrames(5);
  engine::Scene& scene = *rt.Scenes().Active();
  // With the other animals switched off, the bite has only the rat to land on and nothing else
  // wanders into it.
  for (const char* group : {"Population/Spawners", "Population/Walkers"})
    for (int i = 0; i < scene.Find(group)->Node().ChildCount(); ++i)
      scene.Find(group)->Node().Child(i)->Owner().SetActive(false);
  rt.StepFrames(2);
  engine::SceneObject& animal = scene.Find("Player/Models")->Node().Child(0)->Owner();
  glm::vec3 fwd = animal.Node().Forward();
  fwd.y = 0.f;
  // Made unit length again after y is dropped, so that 0.8 below is the true distance along the
  // ground.
  fwd = glm::normalize(fwd);
  engine::SceneObject* rat =
      engine::Pool::Get().Acquire("Rat", animal.Node().Position() + fwd * 0.8f, animal.Node().Rotation());
  ASSERT_NE(rat, nullptr);
  auto* bot = rat->FindComponent<Thornquill::Game::AnimalBotBase>();
  ASSERT_NE(bot, nullptr);
  rt.StepFrames(2);
  const std::vector<Look> looks = Looks(*rat);
  ASSERT_FALSE(looks.empty());
  const float health = bot->currHealth;

  auto& in = engine::input::Input::Get();
  in.SetVirtualButton("Fire1", true);
  glm::vec3 lastPos = rat->Node().Position();
  bool hit = false;
  for (int i = 0; i < 60 && !hit; ++i) {
    // Stepping one frame at a time leaves the rat's place from just before the frame in which its
    // health fell.
    lastPos = rat->Node().Position();
    rt.StepFrames(1);
    hit = bot->currHealth < health;
  }
  in.SetVirtualButton("Fire1", false);
  ASSERT_TRUE(hit) << "the bite landed";
  const glm::vec3 biter = animal.Node().Position();
  // Compares positions one frame apart, so the push has to show in the very frame of the hit;
  // walking could hardly cover 0.2 in that time.
  EXPECT_GT(Flat(rat->Node().Position(), biter), Flat(lastPos, biter) + 0.2f) << "pushed back by the hit";
  auto* flash = rat->FindComponent<HitFlash>();
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->Flashing());
  // Counted rather than expected of each renderer, because the rat's list can include parts the
  // flash leaves alone, such as its health bar.
  int tinted = 0;
  for (const Look& l : looks)
    if (l.renderer->material != l.material) {
      ++tinted;
      EXPECT_NE(l.renderer->material->color, l.color);
    }
  EXPECT_GT(tinted, 0);

  rt.StepFrames(30);
  for (const Look& l : looks) {
    EXPECT_EQ(l.renderer->material, l.material) << "its own material is back";
    // The same pointer is not enough: this fails if the original material was recoloured while the
    // flash was on.
    EXPECT_EQ(l.material->color, l.color);
  }
  engine::Pool::Get().Release(*rat);
}
