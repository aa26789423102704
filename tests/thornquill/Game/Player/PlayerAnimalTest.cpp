// The player's animal as the world has it: the locomotion controller moves the model, the
// player input drives it, its attack trigger bites, and the food buttons make it eat.
#include <gtest/gtest.h>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/anim/AnimatorHandle.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Button.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Food/Eatable.h"
#include "thornquill/Game/Food/FoodController.h"
#include "thornquill/Game/Items/Destructible.h"
#include "thornquill/Game/Player/AttackTrigger.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Spawning/Spawner.h"

using character_test::CharacterWorld;
using Thornquill::Game::CharacterStats;
using Thornquill::Game::LocomotionComponentInfo;

namespace {

// The player's model template: body, locomotion, animator, input and bite volume.
void RegisterPlayerModel(engine::Runtime& rt) {
  // The builder runs at each Instantiate, not here, so registering must come before the scene asks
  // for a "Dog". The capsule's centre sits at half its height, which puts the object's origin at
  // the feet.
  rt.RegisterPrefab("Dog", [](engine::SceneObject& o) {
    o.SetTag("Player");
    o.AddComponent<engine::RigidBody>().SetMass(20.f);
    auto& cap = o.AddComponent<engine::CapsuleCollider>();
    cap.SetRadius(0.3f);
    cap.SetHeight(1.f);
    cap.SetCenter({0.f, 0.5f, 0.f});
    o.AddComponent<engine::AnimalInput>();
    o.AddComponent<engine::AnimalLocomotion>();
    o.AddComponent<engine::AnimatorHandle>(
        engine::AnimatorDefinition::LoadFile(std::string(THORNQUILL_CONTENT_DIR) + "/anim/animal.json"));
    auto& input = o.AddComponent<Thornquill::Game::PlayerInput>();
    input.inputs = Thornquill::Game::PlayerInput::DefaultInputs();
    auto& bite = o.CreateChild("bite");
    // With a radius of 0.3 the bite covers z from 0.3 to 0.9 in front of the animal, at half its
    // height.
    bite.Node().SetLocalPosition({0.f, 0.5f, 0.6f});
    bite.AddComponent<engine::SphereCollider>().SetRadius(0.3f);
    bite.AddComponent<Thornquill::Game::AttackTrigger>();
  });
}

struct PlayerScene : CharacterWorld {
  engine::input::Input& in = rt.Service<engine::input::Input>();
  LocomotionComponentInfo* info = nullptr;
  CharacterStats* stats = nullptr;
  Thornquill::Game::FoodController* food = nullptr;
  engine::ui::Button* eat = nullptr;

  PlayerScene() {
    RegisterPlayerModel(rt);
    auto& player = rt.CreateObject("Player");
    auto& models = player.CreateChild("models");
    info = &player.AddComponent<LocomotionComponentInfo>();
    info->characterParentObject = &models;
    stats = &player.AddComponent<CharacterStats>();
    // This link makes the stats report the model's node as the player's position instead of their
    // own object's.
    stats->componentInfo = info;
    stats->maxHealth = 20.f;
    // Well below the maximum of 20, so the 10 health a meal gives is not cut off by the cap: 5 +
    // 10 = 15.
    stats->health = 5.f;
    {
      // Creation work is held back until the scope closes, by which time the whole model, with its
      // input bindings and bite volume, hangs under the "models" object that the info component
      // points to.
      engine::Runtime::DeferScope scope(rt);
      rt.Instantiate("Dog", {}, {1, 0, 0, 0}, &models.Node());
    }
    hub->player = stats;
    hub->playerInfo = info;
    eat = &rt.CreateObject("eat").AddComponent<engine::ui::Button>();
    food = &rt.CreateObject("Food").AddComponent<Thornquill::Game::FoodController>();
    food->eatFoodBtn = eat;
    hub->foodController = food;
    Run(0.3f);
  }
  engine::AnimalLocomotion& Animal() const {
    return *info->ModelTransform()->Owner().FindComponent<engine::AnimalLocomotion>();
  }
};

}  // namespace

// One second of full stick has to carry the model more than 1.5 along +Z with next to no drift
// sideways. The last check compares node pointers: the stats hand out the model's own node, so
// they follow it without copying.
TEST(PlayerAnimalTest, StickMovesTheAnimalForward) {
  PlayerScene s;
  ASSERT_NE(s.info->ModelTransform(), nullptr);
  const glm::vec3 start = s.info->ModelTransform()->Position();
  s.in.SetVirtualAxis("Vertical", 1.f);
  s.Run(1.f);
  const glm::vec3 now = s.info->ModelTransform()->Position();
  EXPECT_GT(now.z - start.z, 1.5f);
  EXPECT_LT(std::abs(now.x - start.x), 0.2f);
  EXPECT_EQ(s.stats->Position(), s.info->ModelTransform());
}

TEST(PlayerAnimalTest, BiteKnocksAPropAndTheAdapterPassesTheHitOn) {
  PlayerScene s;
  std::vector<int> scores;
  s.hub->ScoresChanged.Subscribe([&](int v) { scores.push_back(v); });
  int passedOn = 0;
  // Two independent counts of the same bites: the prop reports to the hub as a score, and the
  // attack trigger reports through the info component. They must agree, however many times the
  // bite touches the bin.
  s.info->Attacked.Subscribe([&](Thornquill::Game::IDamageable*) { ++passedOn; });
  auto& bin = s.rt.CreateObject("Bin");
  // The box is 0.5 deep, so its near side lies at z = 0.75, inside the bite volume, which ends at
  // 0.9.
  bin.Node().SetPosition({0.f, 0.5f, 1.f});
  bin.AddComponent<engine::BoxCollider>().SetSize({0.5f, 1.f, 0.5f});
  auto& prop = bin.AddComponent<Thornquill::Game::Destructible>();

  s.in.SetVirtualButton("Fire1", true);
  s.Run(0.1f);
  s.in.SetVirtualButton("Fire1", false);
  s.Run(0.6f);
  EXPECT_TRUE(prop.destroyed);
  ASSERT_FALSE(scores.empty());
  EXPECT_EQ(scores[0], 3);
  EXPECT_EQ(passedOn, static_cast<int>(scores.size()));
  s.Run(0.5f);
  EXPECT_GT(bin.Node().Position().z, 1.2f) << "the bin flew away from the dog";
}

TEST(PlayerAnimalTest, EatingPlaysTheActionThenTheFoodIsGone) {
  PlayerScene s;
  auto& spawner = s.rt.CreateObject("FoodSpawner").AddComponent<Thornquill::Game::Spawner>();
  auto& meatObj = s.rt.CreateObject("Meat");
  meatObj.Node().SetPosition({0.f, 0.3f, 0.3f});
  meatObj.AddComponent<engine::SphereCollider>().SetTrigger(true);
  auto& meat = meatObj.AddComponent<Thornquill::Game::Eatable>();
  meat.spawner = &spawner;
  // The link is made in both directions, meat to spawner and spawner to meat, as the test later
  // expects the food to be gone from the spawner's list as well.
  spawner.spawnedObjects.emplace_back(&meat);
  s.Run(0.1f);
  ASSERT_EQ(s.food->eatables.size(), 1u) << "the dog stands at the food";

  ASSERT_TRUE(s.eat->Click());
  // Health and the list of food change at once, within the click. The eating action starts in the
  // frames after it, and just then is the meat switched off and handed back.
  EXPECT_EQ(s.stats->Health(), 15.f);
  EXPECT_TRUE(s.food->eatables.empty());
  s.Run(0.2f);
  EXPECT_TRUE(s.Animal().InActionState());
  EXPECT_FALSE(meatObj.ActiveSelf()) << "back to its spawner once the eating has begun";
  EXPECT_TRUE(spawner.spawnedObjects.empty());
  s.Run(2.5f);
  EXPECT_FALSE(s.Animal().InActionState());
  EXPECT_EQ(s.Animal().ActionId(), -1);
}

TEST(PlayerAnimalTest, FoodEatenInMidJumpStaysInTheWorld) {
  PlayerScene s;
  auto& meatObj = s.rt.CreateObject("Meat");
  meatObj.Node().SetPosition({0.f, 0.3f, 0.3f});
  auto& trigger = meatObj.AddComponent<engine::SphereCollider>();
  trigger.SetTrigger(true);
  // Wide enough to keep the dog inside the trigger while it is in the air. With a small one it
  // could leave on the way up and the meat would drop off the list before it is eaten.
  trigger.SetRadius(1.5f);
  auto& meat = meatObj.AddComponent<Thornquill::Game::Eatable>();
  s.Run(0.1f);
  ASSERT_EQ(s.food->eatables.size(), 1u);

  s.in.SetVirtualButton("Jump", true);
  s.Run(0.1f);
  s.in.SetVirtualButton("Jump", false);
  ASSERT_TRUE(s.Animal().InJumpState());
  // The meal counts in mid-air too, 5 + 10 = 15, but no eating action starts, and so the meat is
  // not removed. No spawner is set on this meat.
  s.food->EatFood();
  EXPECT_EQ(s.stats->Health(), 15.f);
  EXPECT_TRUE(s.food->eatables.empty());
  s.Run(1.5f);
  EXPECT_TRUE(meatObj.ActiveSelf()) << "still lying there";
  EXPECT_FALSE(s.Animal().InActionState());
  (void)meat;
}

TEST(PlayerAnimalTest, SprintingSpendsEnergyUntilTheAnimalCanOnlyRunThenItRecovers) {
  PlayerScene s;
  // Room to sprint for a while.
  auto& field = s.rt.CreateObject("Field");
  // The ground reaches just 30 units from the origin, too short for about 16 seconds of running.
  // This field reaches 200 and its top is at 0 as well, so there is no step between them.
  field.Node().SetPosition({0.f, -0.5f, 0.f});
  field.AddComponent<engine::BoxCollider>().SetSize({400.f, 1.f, 400.f});
  // The maximum has to come first, because SetEnergy caps against the maximum in force at the time
  // of the call.
  s.stats->maxEnergy = 20.f;
  s.stats->SetEnergy(20.f);

  s.in.SetVirtualAxis("Vertical", 1.f);
  s.in.SetVirtualButton("Fire3", true);
  s.Run(1.f);
  EXPECT_EQ(s.Animal().CurrentGait(), engine::Gait::Sprint);
  EXPECT_LT(s.stats->Energy(), 16.f);

  s.Run(12.f);  // long enough to empty the bar, regeneration included
  // Not quite 0, as energy trickles back even now. Stick and sprint button are both still held, so
  // the drop to a run comes from the empty bar and not from the input.
  EXPECT_LE(s.stats->Energy(), 1.5f);
  EXPECT_EQ(s.Animal().CurrentGait(), engine::Gait::Run);

  // The stick stays forward, so the bar refills while the animal is running. At 2.5 per second,
  // three seconds give about 7.5, which leaves some room above the 6 asked for.
  s.in.SetVirtualButton("Fire3", false);
  s.Run(3.f);
  EXPECT_GT(s.stats->Energy(), 6.f);
  s.in.SetVirtualAxis("Vertical", 0.f);
}
