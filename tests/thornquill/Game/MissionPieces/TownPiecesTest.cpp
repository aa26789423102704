// The mission pieces in the town as the game builds it: the templates of content/missions.json
// built into the real game scene, with the real player's animal walking into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "tests/thornquill/Game/World/EmptyTown.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/MissionPieces/MissionTemplates.h"
#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"
#include "thornquill/Game/MissionPieces/QuestItems.h"
#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"
#include "thornquill/Game/MissionPieces/QuestWorldPieces.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Menu/Upgrades/UpgradeController.h"

namespace {

using namespace Thornquill::Data::Levels;
using engine::render::AnimalBodyNode;

struct MissionTown : town_test::EmptyTown {
  MissionTemplates templates = MissionTemplates::FromFile(std::string(THORNQUILL_CONTENT_DIR) + "/missions.json");
  Thornquill::Game::GameState& Hub() { return *Thornquill::Game::GameState::instance.Get(); }
  engine::Scene& Scene() { return *rt.Scenes().Active(); }
  engine::SceneObject& Build(const std::string& id) {
    engine::SceneObject* root = templates.Build(id, Scene());
    EXPECT_NE(root, nullptr) << id;
    rt.StepFrames(2);
    return *root;
  }
  // The mission ends: its objects go.
  void End(engine::SceneObject& root) {
    engine::Destroy(root);
    rt.StepFrames(3);
  }
  engine::RigidBody& Body() { return *Animal().FindComponent<engine::RigidBody>(); }
  float Jump() { return Animal().FindComponent<engine::AnimalLocomotion>()->JumpHeightMultiplier(); }
  // Walks the animal onto a point (the way a door puts it there) and lets the triggers see it.
  void WalkOnto(const glm::vec3& at) {
    Put(at);
    rt.StepFrames(3);
  }
};

engine::SceneObject* Child(engine::SceneObject& root, const std::string& name) {
  auto* n = root.Node().Find(name);
  return n ? &n->Owner() : nullptr;
}

// Every template of the content builds in the town, and every item stands on open ground:
// above the ground, in no building.
TEST(MissionTemplatesInTown, EveryTemplateBuildsWithItsItemsOnOpenGround) {
  MissionTown town;
  Thornquill::Game::WorldLayers::Define();
  auto& physics = engine::PhysicsWorld::Get();
  const int ground = engine::Layers::NameToLayer(Thornquill::Game::WorldLayers::kGround);
  const std::uint32_t building = engine::Layers::Mask(Thornquill::Game::WorldLayers::kBuilding);
  const std::uint32_t solid =
      engine::Layers::Mask(Thornquill::Game::WorldLayers::kGround, Thornquill::Game::WorldLayers::kBuilding);
  ASSERT_GE(town.templates.templates.size(), 17u);
  for (const auto& t : town.templates.templates) {
    SCOPED_TRACE(t.id);
    engine::SceneObject* root = town.templates.Build(t.id, town.Scene());
    ASSERT_NE(root, nullptr);
    town.rt.StepFrames(1);
    int items = 0;
    for (const auto& piece : t.pieces) {
      if (piece.type != "QuestCollectItem" && piece.type != "QuestDestroyItem" && piece.type != "Template" &&
          piece.type != "QuestOnTriggerActivateObject")
        continue;
      engine::SceneObject* o = Child(*root, piece.name);
      ASSERT_NE(o, nullptr) << piece.name;
      if (piece.type == "Template") {
        ASSERT_EQ(o->Node().ChildCount(), 1) << piece.name << ": its game template was not placed";
      }
      ++items;
      const glm::vec3 at = o->Node().Position();
      SCOPED_TRACE(piece.name);
      // What lies straight below the item is the ground, and the item is not under it.
      auto below = physics.Raycast(at + glm::vec3(0.f, 0.05f, 0.f), {0.f, -1.f, 0.f}, 30.f, solid);
      ASSERT_TRUE(below.has_value()) << "nothing below the item";
      EXPECT_EQ(below->layer, ground) << "the item stands on a building";
      EXPECT_GE(at.y, below->point.y - 0.01f);
      auto above = physics.Raycast(at + glm::vec3(0.f, 0.05f, 0.f), {0.f, 1.f, 0.f}, 30.f, solid);
      EXPECT_FALSE(above.has_value() && above->layer == ground) << "the item is under the ground";
      EXPECT_TRUE(physics.OverlapSphere(at, 0.15f, building).empty()) << "the item is inside a building";
    }
    if (t.id.rfind("collect", 0) == 0) {
      EXPECT_GT(items, 0);
    }
    town.End(*root);
  }
}

// The player walks into an apple: it reports once, its arrow target goes off, the apple goes.
TEST(MissionPiecesInTown, CollectItemReportsOnceAndSwitchesOffItsTarget) {
  MissionTown town;
  std::vector<std::string> got;
  auto token = town.Hub().ItemCollected.Subscribe([&](const std::string& item) { got.push_back(item); });
  engine::SceneObject& root = town.Build("collectApples");
  engine::SceneObject* apple = Child(root, "Apple0");
  ASSERT_NE(apple, nullptr);
  auto* target = apple->FindComponent<QuestArrowTarget>();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsActive());
  const glm::vec3 at = apple->Node().Position();
  town.WalkOnto(at - glm::vec3(0.f, 0.2f, 0.f));
  town.WalkOnto(at - glm::vec3(0.f, 0.2f, 0.f));  // and again
  EXPECT_EQ(got, std::vector<std::string>{"apple"});
  EXPECT_FALSE(target->isActive);
  EXPECT_FALSE(apple->ActiveSelf());
  town.Hub().ItemCollected.Unsubscribe(token);
  town.End(root);
}

// Through a portal to the park, and back to the portal when the mission is won.
TEST(MissionPiecesInTown, TeleportThereAndBackOnWin) {
  MissionTown town;
  engine::SceneObject& root = town.Build("reachTeleport");
  engine::SceneObject* portal = Child(root, "Portal");
  engine::SceneObject* there = Child(root, "PortalDestination");
  ASSERT_TRUE(portal && there);
  town.WalkOnto(portal->Node().Position());
  EXPECT_LT(glm::distance(town.Animal().Node().Position(), there->Node().Position()), 0.5f);
  town.Hub().LevelFinished();
  town.rt.StepFrames(2);
  EXPECT_LT(glm::distance(town.Animal().Node().Position(), portal->Node().Position()), 1.5f);
  town.End(root);
  // Once the mission's objects are gone, a win sends nobody anywhere.
  const glm::vec3 now = town.Animal().Node().Position();
  town.Hub().LevelFinished();
  town.rt.StepFrames(2);
  EXPECT_LT(glm::distance(town.Animal().Node().Position(), now), 0.5f);
}

// The super jump: 13 through an upgrade bought during the mission; at its end the player's
// own jump as its stats give it now (the upgrade included).
TEST(MissionPiecesInTown, SuperJumpSurvivesAnUpgradeAndIsUndoneWithStatsRecomputed) {
  MissionTown town;
  auto* upgrades = Thornquill::Data::GameData::Instance()->upgradeData;
  auto* jumpUpgrade = upgrades->GetUpgradeByName(Thornquill::Game::PlayerUpgrades::kJumpUpgrade);
  ASSERT_NE(jumpUpgrade, nullptr);
  const int level = jumpUpgrade->CurrentUpgradeLevel();
  const float before = town.Jump();
  engine::SceneObject& root = town.Build("reachRoof");
  EXPECT_FLOAT_EQ(town.Jump(), QuestSuperJump::kJump);
  jumpUpgrade->SetCurrentUpgradeLevel(level + 1);
  Thornquill::Menu::Upgrades::UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(town.Jump(), QuestSuperJump::kJump) << "the upgrade undid the super jump";
  // Falling from high up is slowed to the mission's pace.
  town.Put(town.Animal().Node().Position() + glm::vec3(0.f, 30.f, 0.f));
  town.Body().SetVelocity({1.f, -20.f, 0.f});
  town.rt.StepFrames(3);
  EXPECT_GE(town.Body().Velocity().y, -QuestSuperJump::kMaxFall - 9.81f * 0.02f - 1e-3f);
  town.End(root);
  EXPECT_GT(town.Jump(), before + 0.05f) << "the stats were not recomputed with the new upgrade";
  EXPECT_LT(town.Jump(), QuestSuperJump::kJump);
  jumpUpgrade->SetCurrentUpgradeLevel(level);
  Thornquill::Menu::Upgrades::UpgradeController::ForceUpgrade();
  EXPECT_FLOAT_EQ(town.Jump(), before);
}

// The balloon hangs from the tongue and makes the animal light; the cart hangs from the
// pelvis. When the mission ends the joints go and the animal's body is as it was, also when
// it ends before the animal was let go.
TEST(MissionPiecesInTown, BalloonAndCartLeaveTheAnimalAsItWas) {
  struct Case {
    const char* id;
    const char* piece;
    AnimalBodyNode node;
    int framesBeforeEnd;
  };
  for (const Case& c :
       {Case{"balloonFetch", "Balloon", AnimalBodyNode::Tongue, 4}, Case{"cartHaul", "Cart", AnimalBodyNode::Pelvis, 4},
        Case{"balloonFetch", "Balloon", AnimalBodyNode::Tongue, 0},
        Case{"cartHaul", "Cart", AnimalBodyNode::Pelvis, 0}}) {
    SCOPED_TRACE(std::string(c.id) + " after " + std::to_string(c.framesBeforeEnd) + " frames");
    MissionTown town;
    const float mass = town.Body().Mass();
    ASSERT_FALSE(town.Body().IsKinematic());
    engine::SceneObject* root = town.templates.Build(c.id, town.Scene());
    ASSERT_NE(root, nullptr);
    engine::SceneObject* piece = Child(*root, c.piece);
    ASSERT_NE(piece, nullptr);
    auto* joint = piece->FindComponent<engine::Joint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->ConnectedBody(), &town.Body());
    auto* look = town.Animal().FindComponentInChildren<engine::render::AnimalModel>();
    ASSERT_NE(look, nullptr);
    const glm::vec3 hitch = town.Body().Node().TransformPoint(joint->ConnectedAnchor());
    EXPECT_LT(glm::distance(hitch, look->BodyNode(c.node)->Position()), 0.02f) << "not hung from the right node";
    if (c.framesBeforeEnd > 0) {
      town.rt.StepFrames(c.framesBeforeEnd);
      EXPECT_FALSE(town.Body().IsKinematic());
      if (std::string(c.piece) == "Balloon") {
        EXPECT_FLOAT_EQ(town.Body().Mass(), QuestBalloon::kFloatingMass);
      }
    }
    engine::Ref<engine::Joint> jointRef(joint);
    town.End(*root);
    EXPECT_FALSE(jointRef) << "the joint outlived the mission";
    EXPECT_FLOAT_EQ(town.Body().Mass(), mass);
    EXPECT_FALSE(town.Body().IsKinematic());
  }
}

// How high the animal's feet are above what lies below them (the ground, or the water).
float FeetAboveGround(MissionTown& town) {
  const glm::vec3 feet = town.Animal().FindComponent<engine::AnimalLocomotion>()->FeetPosition();
  Thornquill::Game::WorldLayers::Define();
  const std::uint32_t solid =
      engine::Layers::Mask(Thornquill::Game::WorldLayers::kGround, Thornquill::Game::WorldLayers::kBuilding);
  auto below = engine::PhysicsWorld::Get().Raycast(feet, {0.f, -1.f, 0.f}, 50.f, solid);
  float under = below ? below->point.y : -1e9f;
  if (auto* water = engine::WaterVolume::Find({feet.x, under + 0.05f, feet.z}))
    under = std::max(under, water->SurfaceHeight());
  return feet.y - under;
}

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

// The animal's facing on the ground plane.
glm::vec2 Facing(MissionTown& town) { return glm::normalize(Flat(town.Animal().Node().Forward())); }

// On the balloon the animal floats off the ground, and the keys still take it where they
// point, faster than a walk and never down on the ground: ahead, and steered like a player
// steers, over the pond to the reach point on its north shore, which wins the mission. When
// the mission is over the animal is back on its feet, as light as ever, and walks.
TEST(MissionPiecesInTown, OnTheBalloonTheKeysSteerTheFloatingAnimalToTheReachPoint) {
  MissionTown town;
  auto& in = engine::input::Input::Get();
  struct Release {
    ~Release() {
      engine::input::Input::Get().SetVirtualAxis("Vertical", 0.f);
      engine::input::Input::Get().SetVirtualAxis("Horizontal", 0.f);
    }
  } release;
  auto& quests = *town.Hub().questController;
  Level* mission = nullptr;
  for (auto& l : Thornquill::Data::GameData::Instance()->levelData->levels)
    if (l->assetName == "balloonFetch") mission = l.get();
  ASSERT_NE(mission, nullptr);
  auto* loco = town.Animal().FindComponent<engine::AnimalLocomotion>();
  const float mass = town.Body().Mass();
  const float airAcceleration = loco->settings.airAcceleration;
  int won = 0;
  auto token = town.Hub().Win.Subscribe([&] { ++won; });

  // On the pond's south shore, facing east along it.
  Thornquill::Game::OnLevelLoadTeleport::PlaceAt(town.Animal(), {53.f, 0.3f, 31.f},
                                                 glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 1.f, 0.f)));
  town.rt.StepFrames(3);
  quests.StartQuest(*mission);
  town.rt.StepFrames(90);
  EXPECT_GT(FeetAboveGround(town), 0.5f) << "the balloon does not lift the animal";
  EXPECT_FALSE(loco->IsGrounded());
  // The string runs, thin as it was made, from the balloon down to the animal's tongue.
  ASSERT_EQ(quests.instantiatedQuestObjects.size(), 1u);
  engine::SceneObject& root = *quests.instantiatedQuestObjects[0];
  engine::SceneObject* string = Child(root, "BalloonString");
  engine::SceneObject* balloon = Child(root, "Balloon");
  ASSERT_TRUE(string && balloon);
  auto* look = town.Animal().FindComponentInChildren<engine::render::AnimalModel>();
  const glm::vec3 top = balloon->Node().Find("StringTop")->Position();
  const glm::vec3 tongue = look->BodyNode(AnimalBodyNode::Tongue)->Position();
  EXPECT_LT(string->Node().LocalScale().x, 0.05f) << "the string is as thick as the balloon";
  EXPECT_LT(string->Node().LocalScale().z, 0.05f);
  EXPECT_NEAR(string->Node().LocalScale().y, glm::distance(top, tongue), 0.05f);
  EXPECT_LT(glm::distance(string->Node().Position(), (top + tongue) * 0.5f), 0.05f);

  // Ahead for two seconds: east, more than a walk would go, and afloat all the way.
  const glm::vec3 from = town.Animal().Node().Position();
  const glm::vec2 ahead = Facing(town);
  float lowest = 1e9f;
  in.SetVirtualAxis("Vertical", 1.f);
  for (int i = 0; i < 120; ++i) {
    town.rt.StepFrames(1);
    lowest = std::min(lowest, FeetAboveGround(town));
  }
  in.SetVirtualAxis("Vertical", 0.f);
  const glm::vec2 moved = Flat(town.Animal().Node().Position() - from);
  EXPECT_GT(glm::dot(moved, ahead), 5.f) << "the keys do not move the floating animal";
  EXPECT_LT(std::abs(moved.x * ahead.y - moved.y * ahead.x), 1.f) << "it did not go where it faced";
  EXPECT_GT(lowest, 0.3f) << "it came down";
  // Let go, it drifts to a stop.
  town.rt.StepFrames(180);
  EXPECT_LT(glm::length(Flat(town.Body().Velocity())), 1.5f);

  // Steered like a player steers: turn toward the point, go when facing it.
  engine::SceneObject* point = Child(root, "PondNorth");
  ASSERT_NE(point, nullptr);
  const glm::vec2 goal = Flat(point->Node().Position());
  lowest = 1e9f;
  for (int i = 0; i < 1500 && won == 0; ++i) {
    const glm::vec2 to = goal - Flat(town.Animal().Node().Position());
    const glm::vec2 f = Facing(town);
    // Degrees to turn, positive to the right (toward +x from +z).
    const float off = glm::degrees(std::atan2(f.y * to.x - f.x * to.y, glm::dot(f, to)));
    in.SetVirtualAxis("Horizontal", std::clamp(off / 20.f, -1.f, 1.f));
    in.SetVirtualAxis("Vertical", std::abs(off) < 45.f ? 1.f : 0.f);
    town.rt.StepFrames(1);
    lowest = std::min(lowest, FeetAboveGround(town));
  }
  in.SetVirtualAxis("Vertical", 0.f);
  in.SetVirtualAxis("Horizontal", 0.f);
  EXPECT_EQ(won, 1) << "the reach point was not reached; the animal is at " << town.Animal().Node().Position().x << ","
                    << town.Animal().Node().Position().z;
  EXPECT_GT(lowest, 0.3f) << "it came down on the way";
  town.Hub().Win.Unsubscribe(token);

  // Back to play from the win screen: the mission is over and the animal as it was.
  engine::SceneObject* resume = town.Find("GameCanvas/Win/Resume");
  ASSERT_NE(resume, nullptr);
  town.rt.Frame(4.f);
  resume->FindComponent<engine::ui::Button>()->Clicked().Invoke();
  town.rt.StepFrames(3);
  EXPECT_EQ(quests.currentQuest, nullptr);
  EXPECT_FLOAT_EQ(town.Body().Mass(), mass);
  EXPECT_FALSE(town.Body().IsKinematic());
  EXPECT_FLOAT_EQ(loco->settings.airAcceleration, airAcceleration);
  town.rt.StepFrames(90);
  EXPECT_TRUE(loco->IsGrounded()) << "the animal did not come down after the mission";
  EXPECT_LT(FeetAboveGround(town), 0.1f);
  // And walks on the ground: forward for a second, on its feet all the way.
  const glm::vec3 before = town.Animal().Node().Position();
  bool grounded = true;
  in.SetVirtualAxis("Vertical", 1.f);
  for (int i = 0; i < 60; ++i) {
    town.rt.StepFrames(1);
    grounded = grounded && loco->IsGrounded();
  }
  in.SetVirtualAxis("Vertical", 0.f);
  EXPECT_GT(glm::length(Flat(town.Animal().Node().Position() - before)), 2.f);
  EXPECT_TRUE(grounded) << "it left the ground walking";
}

// Night for the mission, day again after it: ambient light, sky and water as they were.
TEST(MissionPiecesInTown, NoSunlightPutsBackAmbientSkyAndWater) {
  MissionTown town;
  auto& settings = town.rt.Service<engine::render::Renderer>().settings;
  engine::render::MeshRenderer* water = nullptr;
  for (auto* r : town.rt.FindAll<engine::render::MeshRenderer>(true))
    if (r->material && r->material->shading == engine::render::Shading::Water) water = r;
  ASSERT_NE(water, nullptr);
  const engine::render::RenderSettings day = settings;
  const glm::vec4 waterDay = water->material->color;
  engine::SceneObject& root = town.Build("nightWalk");
  EXPECT_NE(settings.ambientColor, day.ambientColor);
  EXPECT_LT(settings.sky.top.b, day.sky.top.b);
  EXPECT_EQ(glm::vec3(water->material->color), glm::vec3(0.f));
  town.End(root);
  EXPECT_EQ(settings.ambientColor, day.ambientColor);
  EXPECT_EQ(settings.ambientSky, day.ambientSky);
  EXPECT_EQ(settings.ambientGround, day.ambientGround);
  EXPECT_EQ(settings.sky.top, day.sky.top);
  EXPECT_EQ(settings.sky.horizon, day.sky.horizon);
  EXPECT_EQ(settings.sky.sunDisc, day.sky.sunDisc);
  EXPECT_EQ(water->material->color, waterDay);
}

// The hidden objects: only those it hid come back; one hidden before the mission stays hidden.
TEST(MissionPiecesInTown, EnableDisableObjectsRestoresExactlyWhatItHid) {
  MissionTown town;
  // Two things in the town, one of them already put away before the mission.
  engine::SceneObject& a = town.Find("World")->CreateChild("Market stall");
  engine::SceneObject& b = town.Find("World")->CreateChild("Old shed");
  b.SetActive(false);
  engine::SceneObject* rootObj = nullptr;
  QuestEnableDisableObj* hidePtr = nullptr;
  {
    engine::Runtime::DeferScope built(town.rt);  // as a template is built: fields first
    rootObj = &town.Scene().CreateObject("Mission test");
    hidePtr = &rootObj->AddComponent<QuestEnableDisableObj>();
    hidePtr->disableForMission = {"Market stall", "World/Old shed", "no such object"};
  }
  auto& root = *rootObj;
  auto& hide = *hidePtr;
  town.rt.StepFrames(1);
  EXPECT_FALSE(a.ActiveSelf());
  ASSERT_EQ(hide.disabledObjs.size(), 3u);
  EXPECT_EQ(hide.disabledObjs[0].Get(), &a);
  EXPECT_FALSE(hide.disabledObjs[1]);
  EXPECT_FALSE(hide.disabledObjs[2]);
  town.End(root);
  EXPECT_TRUE(a.ActiveSelf());
  EXPECT_FALSE(b.ActiveSelf()) << "it showed what it had not hidden";
}

// The player's model carries the named body nodes.
TEST(MissionPiecesInTown, ThePlayersModelHasItsBodyNodes) {
  MissionTown town;
  auto* look = town.Animal().FindComponentInChildren<engine::render::AnimalModel>();
  ASSERT_NE(look, nullptr);
  for (const char* path :
       {"CG/Pelvis", "CG/Pelvis/Spine/Spine1/Spine2", "CG/Pelvis/Spine/Spine1/Spine2/Neck/Head/Jaw/Tongue"})
    EXPECT_NE(look->Owner().Node().Find(path), nullptr) << path;
}

// The destroyer rides before the animal: walking up to a garden gnome knocks it over and
// reports it once; when the mission ends the destroyer leaves the animal too.
TEST(MissionPiecesInTown, TheDestroyerRidesBeforeTheAnimalAndGoesWithTheMission) {
  MissionTown town;
  std::vector<std::string> got;
  auto token = town.Hub().ItemCollected.Subscribe([&](const std::string& item) { got.push_back(item); });
  engine::SceneObject& root = town.Build("destroyGarden");
  engine::SceneObject* gnome = Child(root, "Gnome4");
  ASSERT_NE(gnome, nullptr);
  auto* rider = town.Animal().Node().Find("Destroyer");
  ASSERT_NE(rider, nullptr) << "the destroyer does not ride on the animal";
  EXPECT_LT(glm::distance(rider->LocalPosition(), QuestDestroyer::kOffset), 1e-4f);
  // Just behind the gnome, facing it.
  const glm::vec3 at = gnome->Node().Position();
  town.Put(at - town.Animal().Node().Forward() * 1.2f);
  town.rt.StepFrames(3);
  EXPECT_EQ(got, std::vector<std::string>{"gnome"});
  EXPECT_NE(gnome->FindComponent<engine::RigidBody>(), nullptr) << "the gnome was not knocked";
  EXPECT_TRUE(gnome->FindComponent<QuestDestroyItem>()->destroyed);
  town.rt.StepFrames(20);
  EXPECT_EQ(got.size(), 1u) << "the gnome counted twice";
  town.Hub().ItemCollected.Unsubscribe(token);
  town.End(root);
  EXPECT_EQ(town.Animal().Node().Find("Destroyer"), nullptr) << "the destroyer outlived the mission";
}

// Knocking the street bins: each blow scores, and the end of the mission puts the bin back
// where it stood.
TEST(MissionPiecesInTown, KnockedBinsScoreAndStandAgainAfterTheMission) {
  MissionTown town;
  int points = 0;
  auto token = town.Hub().ScoresChanged.Subscribe([&](int p) { points += p; });
  engine::SceneObject* props = town.Find("World/Props");
  ASSERT_NE(props, nullptr);
  engine::SceneObject* bin = nullptr;
  for (auto* child : props->Node().Children())
    if (!bin || glm::distance(child->Position(), town.Animal().Node().Position()) <
                    glm::distance(bin->Node().Position(), town.Animal().Node().Position()))
      bin = &child->Owner();
  ASSERT_NE(bin, nullptr);
  const glm::vec3 stood = bin->Node().Position();
  const glm::quat turned = bin->Node().Rotation();
  engine::SceneObject& root = town.Build("destroyBins");
  glm::vec3 back = town.Animal().Node().Forward();
  back.y = 0.f;
  town.Put(stood - glm::normalize(back) * 1.1f);
  town.rt.StepFrames(3);
  EXPECT_GT(points, 0) << "the blow scored nothing";
  town.rt.StepFrames(30);
  EXPECT_GT(glm::distance(bin->Node().Position(), stood), 0.1f) << "the bin was not knocked";
  town.Hub().ScoresChanged.Unsubscribe(token);
  town.End(root);
  EXPECT_LT(glm::distance(bin->Node().Position(), stood), 1e-3f);
  EXPECT_GT(std::abs(glm::dot(bin->Node().Rotation(), turned)), 0.9999f);
}

// The dig spot: standing on it shows the button, pressing it digs up a bone, stepping off
// hides it; the button goes with the mission.
TEST(MissionPiecesInTown, TheDigSpotsButtonShowsWhileThePlayerStandsOnIt) {
  MissionTown town;
  std::vector<std::string> got;
  auto token = town.Hub().ItemCollected.Subscribe([&](const std::string& item) { got.push_back(item); });
  engine::SceneObject& root = town.Build("collectBones");
  engine::SceneObject* spot = Child(root, "DigSpot");
  ASSERT_NE(spot, nullptr);
  auto* canvas = town.rt.FindFirst<QuestCanvasInstantiate>(true);
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(canvas->button);
  engine::Ref<engine::SceneObject> canvasObj(&canvas->Owner());
  EXPECT_FALSE(canvasObj->ActiveSelf());
  const glm::vec3 away = town.Animal().Node().Position();
  town.WalkOnto(spot->Node().Position());
  EXPECT_TRUE(canvasObj->ActiveSelf());
  canvas->button->Clicked().Invoke();
  EXPECT_EQ(got, std::vector<std::string>{"bone"});
  town.WalkOnto(away);
  EXPECT_FALSE(canvasObj->ActiveSelf());
  town.Hub().ItemCollected.Unsubscribe(token);
  town.End(root);
  EXPECT_FALSE(canvasObj) << "the button outlived the mission";
}

}  // namespace
