// The vehicle races in the game scene as the game builds it: a giver offers them, Accept, the
// instructions and their start button, the car or the boat driven through the input layer
// (the on-screen pedals with the mouse, then the driving axes as the autoplay drives) through
// every gate to the win screen.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGamePlayer.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/Vehicles/AutoDriver.h"
#include "thornquill/Game/Vehicles/VehicleRaces.h"

namespace {

namespace lv = Thornquill::Data::Levels;
using Thornquill::Game::GameState;

struct Town : testing_support::GameTown {
  Town() : GameTown({.quiet = false}) {}
  glm::vec2 Middle(const std::string& path) {
    auto* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return {};
    const auto c = o->FindComponent<engine::ui::RectNode>()->ScreenCorners();
    // Corners 0 and 2 lie opposite each other, so half their sum is the middle: (100, 40) and
    // (300, 100) give (200, 70). The mouse calls take the same screen coordinates.
    return (c[0] + c[2]) * 0.5f;
  }
  // A mouse click on the middle of the widget (a pedal too), through the input layer.
  void Click(const std::string& path, int frames = 2) {
    const glm::vec2 at = Middle(path);
    auto& in = engine::input::Input::Get();
    in.MouseMoved(at);
    // Press and release both arrive before the next frame, which makes a complete click. A pedal
    // that has to stay down is therefore pressed by hand in the driving test.
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(frames);
  }
  // True for a loss as well as a win, so tests that want a win look for the win screen afterwards.
  bool Over() { return Shown("GameCanvas/Win") || Shown("GameCanvas/QuestLose"); }

  // Accepts the offer of `id` from `giver` and presses Start: the countdown has run after this.
  void AcceptAndStart(const std::string& id, const std::string& giver, const std::string& setup) {
    // Each step needs the window that the one before it opened. A failed ASSERT leaves this
    // function but not the test that called it, so the tests still check the race they look up.
    Meet(giver);
    ASSERT_TRUE(Shown("GameCanvas/QuestProposal"));
    Click("GameCanvas/QuestProposal/Accept", 1);
    ASSERT_NE(Quests().currentQuest, nullptr);
    ASSERT_EQ(Quests().currentQuest->assetName, id);
    ASSERT_TRUE(Shown(setup + "/Canvas/Instructions"));
    EXPECT_FALSE(Shown("MainCamera")) << "the town's camera is off";
    EXPECT_TRUE(Shown(setup + "/ChaseCamera"));
    Seconds(0.3f);
    Click(setup + "/Canvas/Instructions/Start", 1);
    EXPECT_FALSE(Shown(setup + "/Canvas/Instructions"));
    Seconds(4.f);
  }
  // Drives as the autoplay does until the win screen or the lose window (or `seconds` pass).
  bool DriveUntilOutcome(float seconds, lv::AutoDriver& driver) {
    const int frames = static_cast<int>(seconds / rt.FixedFrameTime());
    for (int i = 0; i < frames; ++i) {
      // The outcome is looked at before the driver acts, so the driver gets no step once a window
      // is up. The return after the loop catches an outcome from the last frame.
      if (Over()) return true;
      driver.Step(*rt.Scenes().Active());
      rt.StepFrames(1);
    }
    return Over();
  }
};

TEST(VehicleScene, AGiverOffersTheDrivingCourseWhichIsDrivenThroughEveryGateToTheWinScreen) {
  Town t;
  lv::Level& mission = t.OfferNext("driveCourse");
  // Read after the offer and before accepting, so the reward is the one change expected by the
  // end.
  const int gold = t.Gold();
  const std::string setup = "Mission driveCourse/DriveCourse";
  t.AcceptAndStart("driveCourse", "Cyclist", setup);
  auto* race = t.Find(setup)->FindComponent<lv::MinigameDriver>();
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->points.size(), 6u);
  // The cast also proves that this course was given a car and not a boat.
  auto* car = dynamic_cast<engine::Car*>(race->vehicle.Get());
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->Owner().Tag(), "CarPlayer");
  EXPECT_TRUE(car->Built());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(car->WheelOnGround(i)) << "on the street, wheel " << i;
  EXPECT_TRUE(t.Shown(setup + "/Car/Arrow")) << "the first gate is 20 m ahead";

  // The on-screen gas pedal held with the mouse drives it; let go, the brake pedal stops it.
  auto& in = engine::input::Input::Get();
  const glm::vec2 gas = t.Middle(setup + "/Canvas/Gas");
  in.MouseMoved(gas);
  // Held across frames, unlike in Click, because the pedal drives while the button is down.
  in.MouseButtonDown(0, gas);
  t.Seconds(1.5f);
  EXPECT_GT(car->ForwardSpeed(), 3.f);
  // Released while the pointer is still on the gas pedal, so that the next press begins on the
  // brake.
  in.MouseButtonUp(0, gas);
  const glm::vec2 brake = t.Middle(setup + "/Canvas/Brake");
  in.MouseMoved(brake);
  in.MouseButtonDown(0, brake);
  t.Seconds(1.5f);
  in.MouseButtonUp(0, brake);
  t.rt.StepFrames(2);
  // There is no lower bound: a car that has begun to roll backwards under the brake passes too.
  EXPECT_LT(car->ForwardSpeed(), 1.f);

  // The keyboard then, as the autoplay steers: through every gate, in order, to the win.
  lv::AutoDriver driver;
  const bool over = t.DriveUntilOutcome(110.f, driver);
  const glm::vec3 at = car->Node().Position();
  ASSERT_TRUE(over) << "gates passed: " << race->currentPlayerPointIndex << ", the car at " << at.x << " " << at.y
                    << " " << at.z;
  ASSERT_TRUE(t.Shown("GameCanvas/Win")) << "gates passed: " << race->currentPlayerPointIndex;
  for (auto& g : race->points) EXPECT_TRUE(g->entered);
  EXPECT_EQ(driver.Driven(), 1);
  EXPECT_FALSE(t.Shown(setup)) << "the setup is switched off";
  EXPECT_TRUE(t.Shown("MainCamera"));
  EXPECT_EQ(t.Gold(), gold + mission.reward);
  // DriveUntilOutcome returned as soon as the win screen showed, without another driver step. This
  // extra one lets the driver see the screen and raise its count of wins to 1.
  driver.Step(*t.rt.Scenes().Active());
  EXPECT_EQ(driver.Won(), 1);
}

TEST(VehicleScene, AGiverOffersTheBoatRaceWhoseRiderWearsThePlayersSkinAndWhichIsSailedToTheWinScreen) {
  Town t;
  auto* custom = Thornquill::Data::GameData::Instance()->customizationData;
  ASSERT_NE(custom, nullptr);
  custom->animalCurrentIndex = 1;  // another body than the one a new game wears
  auto& breed = custom->animal[static_cast<std::size_t>(custom->animalCurrentIndex)];
  // The two bodies must differ in length, or the comparison with the rider further down would also
  // pass for the default animal. Skin index 1 likewise needs a breed with at least two skins.
  ASSERT_NE(breed.body.bodyLength, custom->animal[0].body.bodyLength);
  ASSERT_GE(breed.skins.size(), 2u);
  custom->skinCurrentIndex = 1;
  lv::Level& mission = t.OfferNext("boatRace");
  const int gold = t.Gold();
  const std::string setup = "Mission boatRace/BoatRace";
  t.AcceptAndStart("boatRace", "Angler", setup);
  auto* race = t.Find(setup)->FindComponent<lv::MinigameBoat>();
  ASSERT_NE(race, nullptr);
  ASSERT_NE(race->meshRendererVandle.Get(), nullptr);
  // The rider is the player's animal in the worn breed and skin.
  auto* rider = race->meshRendererVandle->Owner().FindComponent<engine::render::AnimalModel>();
  ASSERT_NE(rider, nullptr);
  const engine::render::AnimalSkin* worn = custom->MaterialOf(custom->animalCurrentIndex, 1);
  ASSERT_NE(worn, nullptr);
  EXPECT_EQ(rider->Skin().name, worn->name);
  EXPECT_EQ(rider->Build().bodyLength, breed.body.bodyLength);
  auto* boat = dynamic_cast<engine::Boat*>(race->vehicle.Get());
  ASSERT_NE(boat, nullptr);
  EXPECT_EQ(boat->Owner().Tag(), "CarPlayer");
  const engine::WaterVolume* pond = engine::WaterVolume::Find(boat->Node().Position());
  ASSERT_NE(pond, nullptr);
  // The boat's origin lies below the surface by its draft: a surface at 2.0 and a draft of 0.3
  // would put it at 1.7. The 5 cm leave room for slight bobbing.
  EXPECT_NEAR(boat->Node().Position().y, pond->SurfaceHeight() - boat->draft, 0.05f) << "afloat on the pond";
  EXPECT_EQ(t.Find(setup + "/Canvas/Gates/Value")->FindComponent<engine::ui::Text>()->GetText(), "0/5");
  // Compared through the text's key and not a fixed sentence, so the test holds in whichever
  // language is set.
  EXPECT_EQ(t.Find(setup + "/Canvas/Gates/Label")->FindComponent<engine::ui::Text>()->GetText(),
            engine::Localization::Get().Text("vandleQuest9TargetText"));

  lv::AutoDriver driver;
  ASSERT_TRUE(t.DriveUntilOutcome(110.f, driver));
  ASSERT_TRUE(t.Shown("GameCanvas/Win")) << "gates passed: " << race->currentPlayerPointIndex;
  // One past the last index: gates 0 to 4 are behind the boat, so the index now equals the number
  // passed.
  EXPECT_EQ(race->currentPlayerPointIndex, 5);
  EXPECT_EQ(t.Gold(), gold + mission.reward);
  EXPECT_TRUE(t.Shown("MainCamera"));
}

TEST(VehicleScene, TheBoatsResetAsksAndPutsItBackAtTheStart) {
  Town t;
  t.OfferNext("boatRace");
  const std::string setup = "Mission boatRace/BoatRace";
  t.AcceptAndStart("boatRace", "Angler", setup);
  auto* race = t.Find(setup)->FindComponent<lv::MinigameBoat>();
  ASSERT_NE(race, nullptr);
  const glm::vec3 start = race->vehicleStartPos;
  auto& in = engine::input::Input::Get();
  in.KeyDown(engine::input::Key::W);
  t.Seconds(3.f);
  in.KeyUp(engine::input::Key::W);
  // The boat has to be well away first, or the reset would pass without having moved anything:
  // more than 3 m before it, under 0.5 m after.
  EXPECT_GT(glm::distance(race->vehicle->Node().Position(), start), 3.f) << "W drives the boat";
  t.Click(setup + "/Canvas/Reset");
  ASSERT_TRUE(t.Shown(setup + "/Canvas/ResetConfirm"));
  EXPECT_EQ(t.Find(setup + "/Canvas/ResetConfirm/Text")->FindComponent<engine::ui::Text>()->GetText(),
            engine::Localization::Get().Text("vandleQuest9Reload"));
  // A single frame, since the boat may still be moving when it is put back; the 0.5 m allow for
  // that drift.
  t.Click(setup + "/Canvas/ResetConfirm/Yes", 1);
  EXPECT_FALSE(t.Shown(setup + "/Canvas/ResetConfirm"));
  EXPECT_LT(glm::distance(race->vehicle->Node().Position(), start), 0.5f);
}

TEST(VehicleScene, DrivingIntoThePondLosesTheCourse) {
  Town t;
  t.OfferNext("driveCourse");
  const std::string setup = "Mission driveCourse/DriveCourse";
  t.AcceptAndStart("driveCourse", "Cyclist", setup);
  auto* race = t.Find(setup)->FindComponent<lv::MinigameDriver>();
  ASSERT_NE(race, nullptr);
  // Dropped over the pond's middle, as a car that left the road would fall in.
  race->vehicle->Body()->MovePosition({53.f, 2.f, 51.f});
  // Time for the fall from y = 2, the water's trigger and the lose window. The test reports no
  // loss itself, so it has to come from the pond.
  t.Seconds(2.f);
  ASSERT_TRUE(t.Shown("GameCanvas/QuestLose"));
  EXPECT_EQ(t.Find("GameCanvas/QuestLose/Text")->FindComponent<engine::ui::Text>()->GetText(),
            engine::Localization::Get().Text("questLoseDriveCourse"));
  // A loss gives the town's camera back just as a win does.
  EXPECT_TRUE(t.Shown("MainCamera"));
}

}  // namespace
