// The character animator on the authored animal state machine, and model exchanges.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "thornquill/Game/Character/CharacterAnimator.h"
#include "thornquill/Game/Character/CharacterComponentInfo.h"
#include "thornquill/Game/Character/CharacterExchanger.h"
#include "thornquill/Game/Character/Mark.h"
#include "thornquill/Game/Player/IInput.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

using Thornquill::Game::CharacterAnimator;
using Thornquill::Game::CharacterComponentInfo;
using Thornquill::Game::LocomotionComponentInfo;
using State = CharacterAnimator::State;

namespace {

// The static local loads animal.json on the first call and hands out the same shared definition
// afterwards, so all rigs and prefabs here run on one authored state machine.
std::shared_ptr<const engine::AnimatorDefinition> Animal() {
  static auto def = engine::AnimatorDefinition::LoadFile(std::string(THORNQUILL_CONTENT_DIR) + "/anim/animal.json");
  return def;
}

// Only the two axes hold a value. The buttons stay false and their setters drop what they are
// given, so in these tests a state changes through SetState and not through a pressed button.
class Stick : public engine::SceneComponent, public Thornquill::Game::IInput {
 public:
  float h = 0.f, v = 0.f;
  bool Jump() const override { return false; }
  void SetJump(bool) override {}
  bool Sprint() const override { return false; }
  void SetSprint(bool) override {}
  bool Attack() const override { return false; }
  void SetAttack(bool) override {}
  float Horizontal() const override { return h; }
  void SetHorizontal(float x) override { h = x; }
  float Vertical() const override { return v; }
  void SetVertical(float x) override { v = x; }
  bool Swim() const override { return false; }
  void SetSwim(bool) override {}
};

// A dog with the animator on its root and the state machine handle on a child model. The raw
// pointers refer to components that belong to objects in rt, so they are good only as long as the
// rig lives.
struct AnimalRig {
  engine::Runtime rt;
  Stick* stick = nullptr;
  CharacterComponentInfo* info = nullptr;
  CharacterAnimator* anim = nullptr;
  engine::AnimatorHandle* handle = nullptr;
  AnimalRig() {
    // Lasts to the end of the constructor, so it spans all the AddComponent calls and the charInfo
    // assignment that comes last.
    engine::Runtime::DeferScope scope(rt);
    auto& dog = rt.CreateObject("Dog");
    stick = &dog.AddComponent<Stick>();
    info = &dog.AddComponent<CharacterComponentInfo>();
    auto& model = dog.CreateChild("model");
    handle = &model.AddComponent<engine::AnimatorHandle>(Animal());
    anim = &dog.AddComponent<CharacterAnimator>();
    anim->charInfo = info;
  }
  // Call this before the first SetState: it initializes the info and then runs one frame. The
  // tests set the stick afterwards, so the rig starts with both axes at zero.
  void Start() {
    info->Initialize();
    rt.StepFrames(1);
  }
};

}  // namespace

TEST(CharacterAnimatorTest, AuthoredAnimalOffersEveryParameterTheAnimatorSets) {
  auto def = Animal();
  ASSERT_TRUE(def);
  // A missing name shows as a negative index. EXPECT instead of ASSERT lets one run list every
  // name that is missing.
  for (const char* name : {"Rnd", "Speed", "Turn", "Attacking", "Running", "Jumping", "Death", "Attack", "GetHit",
                           "Run", "Jump", "Swim", "SwimStart"})
    EXPECT_GE(def->ParameterIndex(engine::AnimatorHandle::Id(name)), 0) << name;
}

TEST(CharacterAnimatorTest, MovingTwiceStartsTheRunOnce) {
  AnimalRig rig;
  rig.Start();
  rig.stick->v = 1.f;
  rig.anim->SetState(State::Move);
  EXPECT_TRUE(rig.handle->IsTriggerSet("Run"));
  EXPECT_TRUE(rig.handle->GetBool("Running"));
  // No frame runs between the two moves, so the trigger from the first one would still be set.
  // Cleared by hand, it can only be set again by the second SetState.
  rig.handle->ClearTrigger("Run");
  rig.anim->SetState(State::Move);
  EXPECT_FALSE(rig.handle->IsTriggerSet("Run"));

  // Standing still in between makes the next move a new start.
  rig.anim->SetState(State::Idle);
  EXPECT_FALSE(rig.handle->GetBool("Running"));
  rig.anim->SetState(State::Move);
  EXPECT_TRUE(rig.handle->IsTriggerSet("Run"));
  EXPECT_EQ(rig.anim->CurrentState(), State::Move);
}

TEST(CharacterAnimatorTest, StatesDriveTheAuthoredMachine) {
  AnimalRig rig;
  rig.Start();
  rig.stick->v = 1.f;
  rig.anim->SetState(State::Move);
  rig.rt.StepFrames(2);
  EXPECT_EQ(rig.handle->CurrentStateName(), "Move");
  rig.anim->SetState(State::InAir);
  // The parameter is written within SetState, so it can be read at once; the machine's own state
  // is checked only after frames have run.
  EXPECT_TRUE(rig.handle->GetBool("Jumping"));
  rig.rt.StepFrames(2);
  EXPECT_EQ(rig.handle->CurrentStateName(), "Jump");
  rig.anim->SetState(State::Swim);
  rig.rt.StepFrames(2);
  EXPECT_EQ(rig.handle->CurrentStateName(), "Swim");
  // Entering the next state must also take back the flag of the one before: Jumping here, Swim
  // after Death below.
  EXPECT_FALSE(rig.handle->GetBool("Jumping"));
  rig.anim->SetState(State::Death);
  rig.rt.StepFrames(2);
  EXPECT_EQ(rig.handle->CurrentStateName(), "Death");
  EXPECT_FALSE(rig.handle->GetBool("Swim"));
}

TEST(CharacterAnimatorTest, SpeedGlidesTowardsItsTargetAndHoldsTheCharacterBack) {
  AnimalRig rig;
  rig.Start();
  rig.stick->v = 1.f;
  rig.anim->SetState(State::Move);
  // The first smoothing step happens at once: 5 % of the way.
  EXPECT_NEAR(rig.anim->CurrentSpeedVal(), 0.05f, 1e-5f);
  EXPECT_NEAR(rig.handle->GetFloat("Speed"), 0.05f, 1e-5f);
  EXPECT_NEAR(rig.anim->SpeedAnimRate(), 0.05f, 1e-5f);
  // With 5 % of the remaining gap closed per step, 51 steps, counting the first, leave 0.95^51,
  // about 0.07, so the speed is near 0.93, between the two bounds.
  rig.rt.StepFrames(60);  // 50 physics steps
  const float after = rig.anim->CurrentSpeedVal();
  EXPECT_GT(after, 0.9f);
  EXPECT_LT(after, 0.98f + 1e-4f);
  rig.rt.StepFrames(600);
  // Ends within 0.02 of the target without writing a final value.
  EXPECT_NEAR(rig.anim->CurrentSpeedVal(), 1.f, 0.02f);
  // The gap first drops under 0.02 after 77 steps, at about 0.981, and the value rests there. The
  // rate below must still be exactly 1, so it cannot simply be the speed value at this end.
  EXPECT_LT(rig.anim->CurrentSpeedVal(), 1.f);
  EXPECT_EQ(rig.anim->SpeedAnimRate(), 1.f);
}

TEST(CharacterAnimatorTest, WithoutAStateMachineNothingHappens) {
  engine::Runtime rt;
  auto& dog = rt.CreateObject("Dog");
  auto& info = dog.AddComponent<CharacterComponentInfo>();
  auto& anim = dog.AddComponent<CharacterAnimator>();
  anim.charInfo = &info;
  rt.StepFrames(1);
  // The dog has no AnimatorHandle, so the request is dropped whole: even the recorded state stays
  // Idle.
  anim.SetState(State::Attack);
  EXPECT_EQ(anim.CurrentState(), State::Idle);
}

namespace {

// Each model has its handle on the root and two children, of which only the paw carries a Mark.
// The tests below rely on this for the mark count and for the layer of the children.
void RegisterModels(engine::Runtime& rt) {
  for (const char* name : {"Fox", "Wolf"}) {
    rt.RegisterPrefab(name, [](engine::SceneObject& o) {
      o.AddComponent<engine::AnimatorHandle>(Animal());
      o.CreateChild("paw").AddComponent<Thornquill::Game::Mark>();
      o.CreateChild("ear");
    });
  }
}

}  // namespace

TEST(CharacterExchangeTest, ExchangedModelStandsWhereTheOldOneStood) {
  engine::Runtime rt;
  RegisterModels(rt);
  auto& player = rt.CreateObject("Player");
  auto& parent = player.CreateChild("models");
  auto& info = player.AddComponent<LocomotionComponentInfo>();
  info.characterParentObject = &parent;
  engine::SceneObject* fox = rt.Instantiate("Fox", {}, {1, 0, 0, 0}, &parent.Node());
  ASSERT_NE(fox, nullptr);
  // The animal has walked away from where it was created.
  fox->Node().SetPosition({3.f, 0.5f, -4.f});
  fox->Node().SetEulerAngles({0.f, 70.f, 0.f});
  // Copied by value, because the fox is gone by the time the rotations are compared.
  const glm::quat turned = fox->Node().Rotation();
  // The Ref turns false when its object is destroyed, whereas the plain fox pointer would dangle
  // after the exchange.
  engine::Ref<engine::SceneObject> old(fox);
  int changed = 0;
  // Subscribed after the fox is in place, so the count covers the exchange alone and must be
  // exactly one.
  info.InfoChanged.Subscribe([&] { ++changed; });

  auto& exchanger = player.AddComponent<Thornquill::Game::CharacterExchanger>();
  exchanger.charInfo = &info;
  exchanger.ChangeCharacter("Wolf");

  EXPECT_FALSE(old) << "the old model is destroyed at once";
  ASSERT_NE(info.ModelTransform(), nullptr);
  engine::SceneNode& wolf = *info.ModelTransform();
  EXPECT_EQ(wolf.Owner().Name(), "Wolf");
  EXPECT_EQ(wolf.Parent(), &parent.Node());
  EXPECT_NEAR(glm::distance(wolf.Position(), glm::vec3(3.f, 0.5f, -4.f)), 0.f, 1e-4f);
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
  // hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(wolf.Rotation(), turned)), 1.f, 1e-4f);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(info.Animator(), wolf.Owner().FindComponent<engine::AnimatorHandle>());
}

TEST(CharacterExchangeTest, FirstModelGoesToTheParentsOriginAndGetsLayerAndTag) {
  engine::Runtime rt;
  RegisterModels(rt);
  auto& player = rt.CreateObject("Player");
  auto& parent = player.CreateChild("models");
  // Moved off the world origin, so that a model left at (0, 0, 0) would fail the position check.
  parent.Node().SetPosition({1.f, 2.f, 3.f});
  auto& info = player.AddComponent<LocomotionComponentInfo>();
  info.characterParentObject = &parent;
  const int layer = engine::Layers::Define("Animal");
  info.ChangeCharacter("Fox", layer, "PlayerModel");
  ASSERT_NE(info.ModelTransform(), nullptr);
  engine::SceneObject& fox = info.ModelTransform()->Owner();
  EXPECT_NEAR(glm::distance(fox.Node().Position(), glm::vec3(1.f, 2.f, 3.f)), 0.f, 1e-5f);
  EXPECT_EQ(fox.Tag(), "PlayerModel");
  // The layer has to reach the children too, not just the root; the paw and the ear give this loop
  // something to check.
  for (engine::SceneNode* child : fox.Node().Children()) EXPECT_EQ(child->Owner().Layer(), layer);
}

TEST(CharacterExchangeTest, PlainAdapterFindsMarksAndAnUnknownTemplateKeepsTheModel) {
  engine::Runtime rt;
  RegisterModels(rt);
  auto& dog = rt.CreateObject("Dog");
  auto& parent = dog.CreateChild("models");
  auto& info = dog.AddComponent<CharacterComponentInfo>();
  info.characterParentObject = &parent;
  info.ChangeCharacter("Fox");
  ASSERT_TRUE(info.GroundMarks().has_value());
  EXPECT_EQ(info.GroundMarks()->size(), 1u);

  // Opened before the failing call so that its message is captured.
  engine::LogCapture log;
  engine::SceneNode* before = info.ModelTransform();
  // No prefab has this name: the node must be the very same one as before, and the log must name
  // the template asked for.
  info.ChangeCharacter("Unicorn");
  EXPECT_EQ(info.ModelTransform(), before);
  EXPECT_TRUE(log.Contains("Unicorn"));
}
