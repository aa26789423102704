// The simple character controller on a real Bullet world: jumping, biting and sprinting.
#include <gtest/gtest.h>

#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Character/Character.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Character/CharacterDamager.h"
#include "thornquill/Game/Character/Mark.h"
#include "thornquill/Game/Character/MarkHips.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/WaterTrigger.h"

using character_test::CharacterWorld;
using Thornquill::Game::Character;
using Thornquill::Game::CharacterStats;

namespace {

// Runs a dog with a capsule, stats and one ground mark through simulated stretches of time and
// checks what the controller does with jump, bite, sprint and swim requests. A test sets a request
// such as SetJump, calls Run, and then reads the same flag back: false means the request was
// taken, true means it is still waiting. Settle comes first, so that the body has come to rest
// before anything is measured. The bite test adds a jaw trigger and a prey to the shared rig,
// while the swimming test builds its own dog, because it needs water, hips and a water probe.
struct DogRig : CharacterWorld {
  engine::SceneObject* dog = nullptr;
  engine::RigidBody* body = nullptr;
  CharacterStats* stats = nullptr;
  Thornquill::Game::CharacterComponentInfo* info = nullptr;
  Character* character = nullptr;
  Thornquill::Game::Mark* paw = nullptr;

  // `pawHeight`: where the ground mark sits above the feet (high up: never on the ground).
  explicit DogRig(float pawHeight = 0.05f) {
    // The scope lives to the end of the constructor, so it also covers the assignments of charInfo
    // and groundMask that follow the adding of Character.
    engine::Runtime::DeferScope scope(rt);
    dog = &rt.CreateObject("Dog");
    dog->SetLayer("Player");
    dog->Node().SetPosition({0.f, 0.01f, 0.f});
    body = &dog->AddComponent<engine::RigidBody>();
    body->SetConstraints(engine::BodyConstraints::FreezeRotation);
    body->SetCanSleep(false);
    auto& capsule = dog->AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.3f);
    capsule.SetHeight(1.2f);
    // A centre at 0.6, half of the 1.2 height, puts the capsule's lower end at the object's
    // origin, the point from which pawHeight is measured.
    capsule.SetCenter({0.f, 0.6f, 0.f});
    stats = &dog->AddComponent<CharacterStats>();
    stats->SetJumpForce(5.f);
    info = &dog->AddComponent<Thornquill::Game::CharacterComponentInfo>();
    auto& pawObj = dog->CreateChild("paw");
    pawObj.Node().SetLocalPosition({0.f, pawHeight, 0.f});
    paw = &pawObj.AddComponent<Thornquill::Game::Mark>();
    // With a single mark, the answer of IsGrounded hangs on this one point, which is how pawHeight
    // alone can make the rig grounded or not.
    info->groundMarks = std::vector<engine::Ref<Thornquill::Game::Mark>>{paw};
    character = &dog->AddComponent<Character>();
    character->charInfo = info;
    character->groundMask = engine::Layers::Bit(0);  // the ground is on the default layer
  }
  void Settle() { Run(0.3f); }
};

}  // namespace

TEST(CharacterControllerTest, JumpsOnlyFromTheGroundAndNotAgainWithinTheCooldown) {
  DogRig rig;
  rig.stats->SetJumpForce(0.02f);  // a hop that leaves the paws on the ground
  rig.Settle();
  ASSERT_TRUE(rig.character->IsGrounded());
  rig.character->SetJump(true);
  rig.Run(0.05f);
  EXPECT_FALSE(rig.character->Jump()) << "the jump was taken";
  EXPECT_TRUE(rig.character->justJumped);

  rig.character->SetJump(true);
  // The jump was asked for 0.05 s before, so this run ends about 0.55 s after it, inside the 0.8 s
  // cooldown.
  rig.Run(0.5f);
  EXPECT_TRUE(rig.character->Jump()) << "refused within 0.8 s of the last jump";
  EXPECT_TRUE(rig.character->justJumped);
  // About 0.95 s have now passed. No new SetJump is made: the refused request stayed set and is
  // taken by itself.
  rig.Run(0.4f);
  EXPECT_FALSE(rig.character->Jump()) << "taken once the cooldown is over";
}

TEST(CharacterControllerTest, JumpLeavesTheGroundForwardAndUp) {
  DogRig rig;
  rig.Settle();
  rig.character->SetJump(true);
  rig.Run(0.1f);
  const glm::vec3 v = rig.body->Velocity();
  EXPECT_GT(v.y, 2.f);
  // No forward input was given, so the forward speed comes from the jump itself.
  EXPECT_GT(v.z, 0.5f);
  EXPECT_GT(rig.dog->Node().Position().y, 0.1f);
}

TEST(CharacterControllerTest, NoJumpWhileNotGrounded) {
  DogRig rig(1.f);  // the mark is a metre above the paws
  rig.Settle();
  ASSERT_FALSE(rig.character->IsGrounded());
  rig.character->SetJump(true);
  rig.Run(0.2f);
  EXPECT_TRUE(rig.character->Jump());
  // The request stays set but nothing happens to the body; the velocity limit below leaves room
  // for small contact movements.
  EXPECT_FALSE(rig.character->justJumped);
  EXPECT_LT(rig.body->Velocity().y, 0.5f);
}

TEST(CharacterControllerTest, BiteHurtsWhatIsInFrontAndThenRestsForASecond) {
  DogRig rig;
  auto& jaw = rig.dog->CreateChild("jaw");
  jaw.Node().SetLocalPosition({0.f, 0.5f, 0.8f});
  auto& jawTrigger = jaw.AddComponent<engine::SphereCollider>();
  // The trigger reaches from z 0.3 to 1.3 and the rabbit from 0.95 to 1.45 at about the same
  // height, so they overlap from the start without the rabbit touching the dog's capsule, which
  // ends at z 0.3.
  jawTrigger.SetRadius(0.5f);
  jawTrigger.SetTrigger(true);
  rig.info->damager = &jaw.AddComponent<Thornquill::Game::CharacterDamager>();

  auto& rabbit = rig.rt.CreateObject("Rabbit");
  rabbit.Node().SetPosition({0.f, 0.5f, 1.2f});
  rabbit.AddComponent<engine::SphereCollider>().SetRadius(0.25f);
  auto& prey = rabbit.AddComponent<CharacterStats>();
  // With 10 health and 3 damage a bite leaves 7 and a second one 4, so the health shows how many
  // bites landed.
  prey.maxHealth = prey.health = 10.f;
  rig.stats->SetDamage(3.f);
  Thornquill::Game::IDamageable* bitten = nullptr;
  int bites = 0;
  rig.character->Attacked.Subscribe([&](Thornquill::Game::IDamageable* d) {
    bitten = d;
    ++bites;
  });

  rig.Settle();
  // Set after settling, so that the energy starts from a known value just before the bite.
  rig.stats->SetEnergy(5.f);
  rig.character->SetAttack(true);
  rig.Run(0.05f);
  EXPECT_EQ(prey.Health(), 7.f);
  EXPECT_EQ(bites, 1);
  EXPECT_EQ(bitten, &prey);
  EXPECT_TRUE(rig.character->justAttacked);
  EXPECT_FALSE(rig.character->Attack());
  const float energy = rig.stats->Energy();

  // Within the second after a bite the controller does nothing, energy included.
  rig.character->SetAttack(true);
  // This ends about 0.65 s after the first request, still within the rest. The second request must
  // stay waiting, and energy must not move at all, which is why it can be compared exactly.
  rig.Run(0.6f);
  EXPECT_EQ(rig.stats->Energy(), energy);
  EXPECT_EQ(prey.Health(), 7.f);
  EXPECT_TRUE(rig.character->Attack());
  // At about 1.15 s the rest is over: the waiting request bites without being set again, and
  // energy rises once more.
  rig.Run(0.5f);
  EXPECT_EQ(prey.Health(), 4.f);
  EXPECT_EQ(bites, 2);
  EXPECT_GT(rig.stats->Energy(), energy);
}

TEST(CharacterControllerTest, SprintSpendsEnergyAndFallsBackToWalkingWhenSpent) {
  DogRig rig;
  rig.stats->SetSpeed(2.f);
  rig.stats->SetSpeedBoost(3.f);
  rig.Settle();

  rig.stats->SetEnergy(10.f);
  rig.character->SetSprint(true);
  // A forward input of 2 is the running value: 3 boost speed times 2 gives the expected 6.
  rig.character->SetVertical(2.f);
  rig.Run(0.1f);
  EXPECT_TRUE(rig.character->Sprint());
  EXPECT_NEAR(rig.body->Velocity().z, 6.f, 0.3f);  // boost × 2
  EXPECT_LT(rig.stats->Energy(), 10.f);

  // An energy of 0.9 does not keep a sprint going: the flag is cleared, the input of 2 is cut to
  // 1, and the speed becomes 2 × 1 = 2 instead of 6.
  rig.stats->SetEnergy(0.9f);
  rig.character->SetSprint(true);
  rig.character->SetVertical(2.f);
  rig.Run(0.1f);
  EXPECT_FALSE(rig.character->Sprint());
  EXPECT_EQ(rig.character->Vertical(), 1.f);
  EXPECT_NEAR(rig.body->Velocity().z, 2.f, 0.2f);  // normal speed
}

TEST(CharacterControllerTest, SwimsWithItsHipsAtTheWaterLevel) {
  CharacterWorld w;
  // A pond beyond the ground's edge: water from y -3 up to the surface at 1, no floor.
  auto& pond = w.rt.CreateObject("Pond");
  pond.Node().SetPosition({40.f, 1.f, 0.f});
  auto& water = pond.AddComponent<engine::BoxCollider>();
  water.SetSize({10.f, 4.f, 10.f});
  // The centre lies at y 1 − 2 = −1 and half the height is 2, so the water spans −3 to 1 and the
  // pond's own position marks the surface.
  water.SetCenter({0.f, -2.f, 0.f});
  water.SetTrigger(true);
  pond.AddComponent<Thornquill::Game::WaterTrigger>();

  // Carries the pointers out of the block below, whose references end with it.
  struct Dog {
    engine::SceneObject* obj;
    Character* character;
    Thornquill::Game::MarkHips* hips;
    CharacterStats* stats;
  } dog{};
  {
    // The block closes this scope before the first Run, with the dog fully wired up.
    engine::Runtime::DeferScope scope(w.rt);
    auto& d = w.rt.CreateObject("Dog");
    d.SetLayer("Player");
    // One metre above the surface, so the dog has to fall in and float up to its level.
    d.Node().SetPosition({40.f, 2.f, 0.f});
    auto& body = d.AddComponent<engine::RigidBody>();
    body.SetCanSleep(false);
    auto& capsule = d.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.3f);
    capsule.SetHeight(1.2f);
    capsule.SetCenter({0.f, 0.6f, 0.f});
    dog.stats = &d.AddComponent<CharacterStats>();
    auto& info = d.AddComponent<Thornquill::Game::CharacterComponentInfo>();
    auto& probe = d.CreateChild("waterCheck");
    probe.SetTag("WaterCheck");
    probe.Node().SetLocalPosition({0.f, 0.3f, 0.f});
    probe.AddComponent<engine::SphereCollider>().SetRadius(0.1f);
    auto& hipsObj = d.CreateChild("hips");
    // With the hips at 0.7 and the surface at 1, a level dog floats with its feet at y 0.3 and the
    // water probe at 0.6, well under water.
    hipsObj.Node().SetLocalPosition({0.f, 0.7f, 0.f});
    dog.hips = &hipsObj.AddComponent<Thornquill::Game::MarkHips>();
    auto& paw = d.CreateChild("paw").AddComponent<Thornquill::Game::Mark>();
    // The paw mark sits at the feet, and the pond has no floor to meet it, so swimGround must stay
    // false.
    info.groundMarks = std::vector<engine::Ref<Thornquill::Game::Mark>>{&paw};
    info.markHips = dog.hips;
    dog.character = &d.AddComponent<Character>();
    dog.character->charInfo = &info;
    dog.character->groundMask = engine::Layers::Bit(0);
    dog.obj = &d;
  }
  w.Run(2.f);
  EXPECT_TRUE(dog.character->Swim());
  EXPECT_FALSE(dog.character->swimGround);
  EXPECT_NEAR(dog.hips->Position().y, 1.f, 0.02f);

  dog.character->SetVertical(1.f);
  const float z0 = dog.obj->Node().Position().z;
  w.Run(1.f);
  // Over one second the distance covered equals the speed, so the shift in z can be compared with
  // SpeedSwim directly.
  EXPECT_NEAR(dog.obj->Node().Position().z - z0, dog.stats->SpeedSwim(), 0.15f);
  EXPECT_NEAR(dog.hips->Position().y, 1.f, 0.02f);
}
