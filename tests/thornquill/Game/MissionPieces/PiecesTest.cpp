// Mission pieces in small real Bullet worlds: the destroyer's blows and what it puts back, the
// item canvas's placing, the step trail's hand-over of the arrow.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Image.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/MissionPieces/Destroyer.h"
#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"
#include "thornquill/Game/MissionPieces/QuestItems.h"
#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"
#include "thornquill/Game/MissionPieces/QuestSteps.h"
#include "thornquill/Game/MissionPieces/QuestWorldPieces.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Game/World/WorldBuilder.h"

namespace {

using namespace Thornquill::Data::Levels;
using Thornquill::Game::QuestDestroyerTrigger;

struct PieceWorld : character_test::CharacterWorld {
  int scored = 0;
  std::vector<std::string> items;
  engine::EventToken scoreToken, itemToken;
  PieceWorld() {
    Thornquill::Game::WorldLayers::Define();
    ground->SetLayer(Thornquill::Game::WorldLayers::kGround);
    scoreToken = hub->ScoresChanged.Subscribe([this](int points) { scored += points; });
    itemToken = hub->ItemCollected.Subscribe([this](const std::string& i) { items.push_back(i); });
    rt.StepFrames(1);
  }
  // A street prop as the town has them: tagged, on the props' layer, standing on the ground.
  engine::SceneObject& Prop(const glm::vec3& at, int colliders = 1, bool ownBody = false) {
    auto& p = rt.CreateObject("Prop");
    p.SetTag(Thornquill::Game::Tags::kDestructible);
    p.SetLayer(Thornquill::Game::WorldLayers::kProp);
    p.Node().SetPosition(at);
    p.Node().SetEulerAngles({0.f, 30.f, 0.f});
    for (int i = 0; i < colliders; ++i) {
      auto& box = p.AddComponent<engine::BoxCollider>();
      box.SetSize({0.5f, 0.45f, 0.5f});
      box.SetCenter({0.f, 0.25f + 0.45f * i, 0.f});
    }
    if (ownBody) p.AddComponent<engine::RigidBody>().SetMass(10.f);
    return p;
  }
  // The destroyer: a trigger riding on a kinematic body, moved through the props.
  QuestDestroyerTrigger& Destroyer(const glm::vec3& at) {
    auto& d = rt.CreateObject("Destroyer");
    d.SetTag("Destroyer");
    d.Node().SetPosition(at);
    d.AddComponent<engine::RigidBody>().SetKinematic(true);
    auto& s = d.AddComponent<engine::SphereCollider>();
    s.SetRadius(0.6f);
    s.SetTrigger(true);
    return d.AddComponent<QuestDestroyerTrigger>();
  }
  void MoveTo(engine::SceneObject& o, const glm::vec3& at) {
    o.FindComponent<engine::RigidBody>()->MovePosition(at);
    rt.StepFrames(1);
  }
};

// Props knocked once, twice, with a body of their own, with two colliders, several in one
// step: each blow scores once per prop, and the end of the mission puts every prop back where
// it stood before its first blow, with its own body kept and the added one gone.
TEST(MissionDestroyer, EachPropScoresOncePerBlowAndGoesBackToItsFirstPose) {
  struct Case {
    const char* what;
    int props;
    int colliders;
    bool ownBody;
    bool hitTwice;
  };
  for (const Case& c :
       {Case{"one prop", 1, 1, false, false}, Case{"hit again in flight", 1, 1, false, true},
        Case{"a prop with a body of its own", 1, 1, true, false}, Case{"a prop of two colliders", 1, 2, false, false},
        Case{"three props in one step", 3, 1, false, false}}) {
    SCOPED_TRACE(c.what);
    PieceWorld w;
    std::vector<engine::SceneObject*> props;
    std::vector<glm::vec3> at;
    std::vector<glm::quat> rot;
    for (int i = 0; i < c.props; ++i) {
      props.push_back(&w.Prop({static_cast<float>(i) * 0.55f - 0.55f, 0.f, 3.f}, c.colliders, c.ownBody));
    }
    w.rt.StepFrames(3);  // settled
    for (auto* p : props) {
      at.push_back(p->Node().Position());
      rot.push_back(p->Node().Rotation());
    }
    auto& d = w.Destroyer({0.f, 0.4f, 0.f});
    w.rt.StepFrames(1);
    EXPECT_EQ(w.scored, 0);
    w.MoveTo(d.Owner(), {0.f, 0.4f, 2.9f});  // into all of them at once
    EXPECT_EQ(w.scored, QuestDestroyerTrigger::kScore * c.props);
    w.MoveTo(d.Owner(), {0.f, 0.4f, -3.f});
    w.Run(0.6f);
    if (c.hitTwice) {
      // Back into the flying prop wherever it is now.
      const glm::vec3 flying = props[0]->Node().Position();
      ASSERT_GT(glm::distance(flying, at[0]), 0.2f) << "the blow did not move the prop";
      w.MoveTo(d.Owner(), flying);
      EXPECT_EQ(w.scored, 2 * QuestDestroyerTrigger::kScore);
      w.MoveTo(d.Owner(), {0.f, 0.4f, -3.f});
    }
    ASSERT_EQ(d.goEntries.size(), static_cast<std::size_t>(c.props));
    w.Run(1.f);
    engine::DestroyImmediate(d.Owner());  // the mission ends
    w.rt.StepFrames(1);
    for (std::size_t i = 0; i < props.size(); ++i) {
      // A prop with a body of its own is put back and goes on under physics from there.
      EXPECT_LT(glm::distance(props[i]->Node().Position(), at[i]), c.ownBody ? 0.03f : 1e-3f);
      EXPECT_GT(std::abs(glm::dot(props[i]->Node().Rotation(), rot[i])), c.ownBody ? 0.999f : 0.9999f);
      EXPECT_EQ(props[i]->FindComponent<engine::RigidBody>() != nullptr, c.ownBody)
          << "its own body must stay and the added one go";
    }
  }
}

// A player before a wall, over a pit or on open ground presses the item button.
TEST(MissionItemCanvas, PlacesItemsOnTheGroundOnThePlayersSideOfWallsAndReportsOnlyWhatItShould) {
  struct Case {
    const char* what;
    bool wall;
    bool pit;  // the ground is out of reach below the point
    bool single, random;
    int placed;  // items placed
    int reported;
  };
  const std::vector<Case> cases = {
      {"open ground", false, false, true, false, 1, 1},
      {"a wall right before the player", true, false, true, true, 2, 1},
      {"over a pit", false, true, true, false, 1, 1},
      {"over a pit, only a random item", false, true, false, true, 1, 1},
      {"nothing to place", false, true, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PieceWorld w;
    static std::vector<glm::vec3> made;
    made.clear();
    if (!w.rt.HasPrefab("TestBone"))
      w.rt.RegisterPrefab("TestBone", [](engine::SceneObject& o) { made.push_back(o.Node().Position()); });
    // The player's model stands at the origin facing +Z; a pit is a ledge it stands on.
    glm::vec3 feet{0.f, 0.f, 0.f};
    if (c.pit) {
      w.ground->Node().SetPosition({0.f, -40.f, 0.f});
      auto& ledge = w.rt.CreateObject("Ledge");
      ledge.SetLayer(Thornquill::Game::WorldLayers::kGround);
      ledge.Node().SetPosition({0.f, -0.5f, -0.7f});
      ledge.AddComponent<engine::BoxCollider>().SetSize({1.f, 1.f, 1.8f});  // ends at z = 0.2
    }
    if (c.wall) {
      auto& wall = w.rt.CreateObject("Wall");
      wall.SetLayer(Thornquill::Game::WorldLayers::kBuilding);
      wall.Node().SetPosition({0.f, 2.f, 1.1f});
      wall.AddComponent<engine::BoxCollider>().SetSize({20.f, 4.f, 0.6f});  // its face at z = 0.8
    }
    auto& model = w.rt.CreateObject("Model");
    model.Node().SetPosition(feet);
    auto& info = w.rt.CreateObject("PlayerInfo").AddComponent<Thornquill::Game::LocomotionComponentInfo>();
    info.modelTransform = engine::Ref<engine::SceneObject>(&model);
    w.hub->playerInfo = engine::Ref<Thornquill::Game::LocomotionComponentInfo>(&info);
    auto& canvas = w.rt.CreateObject("Canvas").AddComponent<QuestCanvasInstantiate>();
    canvas.itemName = "bone";
    canvas.mask = SolidLayers();
    if (c.single) canvas.instantiateObj = "TestBone";
    if (c.random) canvas.instantiateRandomObj = {"TestBone"};
    w.rt.StepFrames(2);
    for (int press = 0; press < 6; ++press) {
      made.clear();
      w.items.clear();
      canvas.Press();
      EXPECT_EQ(static_cast<int>(made.size()), c.placed);
      EXPECT_EQ(static_cast<int>(w.items.size()), c.reported);
      for (const glm::vec3& p : made) {
        if (c.wall) {
          EXPECT_LT(p.z, 0.8f) << "placed inside or behind the wall";
        }
        EXPECT_NEAR(p.y, 0.f, 0.01f) << "not on the ground the player stands on";
        if (c.pit) {
          EXPECT_LT(glm::distance(p, feet), 0.7f) << "not before the player's feet";
        }
        EXPECT_LT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(feet.x, feet.z)), 2.f);
      }
    }
  }
}

// A trail entered out of order hands the arrow to the marker after the one entered.
TEST(MissionStepTrail, EnteringAMarkerEnablesTheNextOneOnly) {
  PieceWorld w;
  auto& trailObj = w.rt.CreateObject("Trail");
  auto& trail = trailObj.AddComponent<QuestStepsController>();
  std::vector<QuestArrowTarget*> targets;
  std::vector<engine::SceneObject*> markers;
  for (int i = 0; i < 4; ++i) {
    auto& m = w.rt.CreateObject("Marker" + std::to_string(i));
    m.Node().SetPosition({static_cast<float>(i) * 4.f, 0.5f, 0.f});
    auto& s = m.AddComponent<engine::SphereCollider>();
    s.SetRadius(0.8f);
    s.SetTrigger(true);
    targets.push_back(&m.AddComponent<QuestArrowTarget>());
    trail.steps.emplace_back(&m.AddComponent<QuestSteps>());
    markers.push_back(&m);
  }
  w.rt.StepFrames(2);
  const auto active = [&] {
    std::vector<bool> a;
    for (auto* t : targets) a.push_back(t->IsActive());
    return a;
  };
  EXPECT_EQ(active(), (std::vector<bool>{true, false, false, false}));
  auto& player = w.PlayerProbe({8.f, 0.5f, 5.f});
  player.FindComponent<engine::RigidBody>()->MovePosition({8.f, 0.5f, 0.f});  // the third marker first
  w.rt.StepFrames(2);
  EXPECT_EQ(active(), (std::vector<bool>{false, false, false, true}));
  player.FindComponent<engine::RigidBody>()->MovePosition({12.f, 0.5f, 0.f});  // the last
  w.rt.StepFrames(2);
  EXPECT_EQ(active(), (std::vector<bool>{false, false, false, false}));
}

// The follower's offset by the animal's size: 0.95 takes the full-size offset, 1.05 none
// (only the turn is copied).
TEST(MissionFollower, TakesTheOffsetOfTheAnimalsSize) {
  struct Case {
    float scale;
    bool moves;
    glm::vec3 expected;  // right, up, forward of the player
  };
  for (const Case& c : {Case{0.7f, true, {0.1f, 1.f, 1.f}}, Case{0.85f, true, {0.2f, 1.1f, 1.5f}},
                        Case{0.95f, true, {0.3f, 1.2f, 2.f}}, Case{1.05f, false, {}}}) {
    SCOPED_TRACE(c.scale);
    PieceWorld w;
    auto& model = w.rt.CreateObject("Model");
    model.Node().SetPosition({2.f, 0.f, 3.f});
    model.Node().SetEulerAngles({0.f, 90.f, 0.f});
    model.Node().SetLocalScale(glm::vec3(c.scale));
    auto& info = w.rt.CreateObject("PlayerInfo").AddComponent<Thornquill::Game::LocomotionComponentInfo>();
    info.modelTransform = engine::Ref<engine::SceneObject>(&model);
    w.hub->playerInfo = engine::Ref<Thornquill::Game::LocomotionComponentInfo>(&info);
    auto& o = w.rt.CreateObject("Follower");
    o.Node().SetPosition({-7.f, 0.f, 0.f});
    auto& f = o.AddComponent<QuestObjectPlayerFollower>();
    f.offset = {0.1f, 1.f, 1.f};
    f.offset09 = {0.2f, 1.1f, 1.5f};
    f.offset10 = {0.3f, 1.2f, 2.f};
    w.rt.StepFrames(2);
    const engine::SceneNode& p = model.Node();
    const glm::vec3 want =
        c.moves ? p.Position() + p.Right() * c.expected.x + p.Up() * c.expected.y + p.Forward() * c.expected.z
                : glm::vec3(-7.f, 0.f, 0.f);
    EXPECT_LT(glm::distance(o.Node().Position(), want), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(o.Node().Rotation(), p.Rotation())), 0.9999f);
  }
}

// The fade: hidden until started, then from opaque down to 0.05 or less, one hundredth a
// physics step, and the image stays on.
TEST(MissionFadeOut, FadesFromOpaqueOnceStarted) {
  PieceWorld w;
  auto& canvasObj = w.rt.CreateObject("Fade");
  auto& image = canvasObj.AddComponent<engine::ui::Image>();
  image.SetColor({0.f, 0.f, 0.f, 0.4f});
  auto& fade = w.rt.CreateObject("Fader").AddComponent<QuestFadeOut>();
  fade.image = engine::Ref<engine::ui::Image>(&image);
  w.rt.StepFrames(2);
  EXPECT_FALSE(image.Enabled());
  fade.Init();
  EXPECT_TRUE(image.Enabled());
  EXPECT_FLOAT_EQ(image.Color().a, 1.f);
  w.Run(0.5f);  // 25 steps
  EXPECT_NEAR(image.Color().a, 0.75f, 0.011f);
  w.Run(3.f);
  EXPECT_LE(image.Color().a, QuestFadeOut::kDone);
  EXPECT_GT(image.Color().a, QuestFadeOut::kDone - 0.011f) << "the fade went on after reaching its end";
  EXPECT_TRUE(image.Enabled());
  EXPECT_FALSE(fade.Fading());
}

// The picture of the items: black at first; a collected item lights the first element of
// its key only.
TEST(MissionItemPicture, LightsTheFirstElementOfTheCollectedItem) {
  PieceWorld w;
  std::vector<engine::ui::Image*> images;
  Thornquill::QuestCollectItemDrawImage* picture = nullptr;
  {
    engine::Runtime::DeferScope built(w.rt);
    auto& o = w.rt.CreateObject("Picture");
    picture = &o.AddComponent<Thornquill::QuestCollectItemDrawImage>();
    for (const char* key : {"ball", "sock", "ball"}) {
      auto& image = o.CreateChild(key).AddComponent<engine::ui::Image>();
      images.push_back(&image);
      picture->elements.push_back({key, engine::Ref<engine::ui::Image>(&image)});
    }
  }
  w.rt.StepFrames(1);
  const auto lit = [&] {
    std::vector<bool> out;
    for (auto* i : images) out.push_back(i->Color() == glm::vec4(1.f));
    return out;
  };
  EXPECT_EQ(lit(), (std::vector<bool>{false, false, false}));
  w.hub->GotItem("ball");
  w.hub->GotItem("slipper");
  EXPECT_EQ(lit(), (std::vector<bool>{true, false, false}));
  picture->SetEnabled(false);
  w.hub->GotItem("sock");
  EXPECT_EQ(images[1]->Color(), glm::vec4(0.f, 0.f, 0.f, 1.f)) << "it kept listening once disabled";
}

}  // namespace
