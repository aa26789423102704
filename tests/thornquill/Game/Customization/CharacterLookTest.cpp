// The player's picture and the mate candidate's look in the town as the game builds it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Slider.h"
#include "tests/support/GameTown.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Customization/CharacterPreview.h"
#include "thornquill/Game/Customization/CustomizationMate.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/Spawning/LevelDependentSpawner.h"
#include "thornquill/Menu/Customization/CustomizationPhenotype.h"
#include "thornquill/Menu/Customization/CustomizationWindow.h"
#include "thornquill/Skills/SkillData.h"

namespace {

using Thornquill::Skills::SkillData;

// Builds the whole town without a window and checks two things made from the player's record: the
// player's picture and the mate candidate. The picture tests watch two counters, the component's
// Renders and the texture's RenderCount, and step frames until a change of look has raised them.
// The mate tests edit the record through Player first and spawn afterwards, then compare the
// candidate's scale, marker, body and skin with the customization data. Both kinds read the same
// GameData instance that the running scene uses.
struct Town : testing_support::GameTown {
  Town() : GameTown({.quiet = false}) {}
  SkillData::CharacterSkills& Player() { return *Thornquill::Data::GameData::Instance()->skillData->GetPlayerStats(); }
};

TEST(PlayerPicture, EveryModelSwapRendersThePictureAgainIntoTheSameTexture) {
  Town t;
  auto* player = t.Find("Player");
  auto* picture = player->FindComponent<Thornquill::Game::PlayerCustomization>();
  auto* info = player->FindComponent<Thornquill::Game::LocomotionComponentInfo>();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() >= 1; }, 10)) << "no picture at the start";
  const engine::render::RenderTexturePtr first = picture->playerTexture;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width(), 170);
  EXPECT_EQ(first->Height(), 170);
  EXPECT_EQ(first->DepthBits(), 24);
  // The base for the later counts: from here, each swap must add exactly one render.
  const std::uint64_t rendered = first->RenderCount();
  ASSERT_EQ(picture->avatar.size(), 2u) << "the HUD's card and the first-launch screen";

  const int swaps = 12;
  for (int i = 0; i < swaps; ++i) {
    info->ChangeCharacter(Thornquill::Game::kPlayerModelTemplate);
    // The first picture counts as one, so swap 0 waits for a count of 2 and swap 11 for 13.
    // Waiting inside the loop gives each swap its own render, where swaps made in one frame could
    // share one.
    ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() >= 2 + i; }, 10)) << "swap " << i;
    // Each new model has its own picture camera, drawing into the one texture.
    ASSERT_NE(info->CameraAvatar(), nullptr);
    EXPECT_FALSE(info->CameraAvatar()->Enabled()) << "the picture camera only renders on demand";
    // The camera is handed the texture for the render and must have let go of it afterwards.
    EXPECT_EQ(info->CameraAvatar()->targetTexture, nullptr);
  }
  EXPECT_EQ(picture->playerTexture, first) << "a swap made a new picture";
  EXPECT_EQ(first.use_count(), 2) << "someone else holds the picture";  // the component and `first`
  // Twelve swaps give exactly twelve more renders, so one that drew twice would fail here although
  // the waits above would accept it.
  EXPECT_EQ(first->RenderCount(), rendered + swaps);
  // A sex choice renders it again, in the same texture.
  picture->SetCustomization();
  t.rt.StepFrames(2);
  EXPECT_EQ(picture->playerTexture, first);
  EXPECT_EQ(first->RenderCount(), rendered + swaps + 1);
}

TEST(PlayerPicture, ABreedOrSkinTriedOnAndABodySliderMovedRenderThePictureAgain) {
  Town t;
  auto* picture = t.Find("Player")->FindComponent<Thornquill::Game::PlayerCustomization>();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() >= 1; }, 10)) << "no picture at the start";
  // A few more frames let renders still due from the start happen before the count is taken.
  t.rt.StepFrames(3);
  int renders = picture->Renders();
  // Ten idle frames must leave the count alone, which shows that the renders below come from the
  // changes made and not from a steady redraw.
  t.rt.StepFrames(10);
  EXPECT_EQ(picture->Renders(), renders) << "rendered again with nothing changed";

  t.rt.FindFirst<Thornquill::Menu::Customization::CustomizationWindow>()->Open();
  t.rt.StepFrames(1);
  for (const char* button : {"GameCanvas/Customization/Shop/BreedRight", "GameCanvas/Customization/Shop/SkinRight"}) {
    SCOPED_TRACE(button);
    t.Click(button);
    ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() > renders; }, 10)) << "the picture shows the old look";
    // The count moves on after each button, so the skin's render cannot be satisfied by the
    // breed's.
    renders = picture->Renders();
  }
  auto* shape = t.rt.FindFirst<Thornquill::Menu::Customization::CustomizationPhenotype>();
  ASSERT_NE(shape, nullptr);
  shape->earsRoundSlider->SetValue(80.f);
  ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() > renders; }, 10)) << "the picture shows the old ears";
  renders = picture->Renders();
  t.Click("GameCanvas/Customization/Close");
  ASSERT_TRUE(t.rt.StepUntil([&] { return picture->Renders() > renders; }, 10))
      << "the worn look is not pictured again";
}

TEST(MateCandidate, IsDrawnAtTheOtherSexsFullScaleOfThePlayersBreedWithThatSexsMarker) {
  Town t;
  auto* spawner = t.rt.FindFirst<Thornquill::Game::LevelDependentSpawner>();
  ASSERT_NE(spawner, nullptr);
  ASSERT_FALSE(spawner->consortName.empty());
  const auto& fox = Thornquill::Data::GameData::Instance()->customizationData->animal.at(0);
  // If both sexes had the same full scale, the scale checks below would pass with the wrong one
  // chosen.
  ASSERT_NE(fox.animalSize.femaleMaxScale, fox.animalSize.maleMaxScale);
  struct Case {
    SkillData::Gender player;
    float scale;
    SkillData::Gender marker;
  };
  // The marker and scale belong to the opposite sex: a male player must get a candidate at
  // femaleMaxScale with the female marker.
  const Case cases[] = {{SkillData::Gender::Male, fox.animalSize.femaleMaxScale, SkillData::Gender::Female},
                        {SkillData::Gender::Female, fox.animalSize.maleMaxScale, SkillData::Gender::Male}};
  for (const Case& c : cases) {
    // The sex is set before spawning, and the candidate is examined without a frame in between, so
    // its look must be complete when Spawn returns.
    t.Player().gender = c.player;
    const glm::vec3 at = t.Find("Player/Models")->Node().Child(0)->Position() + glm::vec3(4.f, 0.f, 4.f);
    engine::SceneObject* mate = spawner->Spawn(at, spawner->consortName);
    ASSERT_NE(mate, nullptr);
    auto* look = mate->FindComponent<Thornquill::Game::CustomizationMate>();
    ASSERT_NE(look, nullptr);
    EXPECT_FLOAT_EQ(mate->Node().LocalScale().x, c.scale);
    EXPECT_FLOAT_EQ(mate->Node().LocalScale().y, c.scale);
    ASSERT_TRUE(look->mapSprite);
    EXPECT_EQ(look->mapSprite->gender, c.marker);
    // Breed 0 and skin 0 are expected because this test leaves the record's breed and skin as they
    // start.
    EXPECT_EQ(look->mapSprite->picture, Thornquill::Game::MapMarker::PictureOf(fox.skins.at(0).playerSkin, c.marker));
    // Compares addresses: the candidate refers to the player's own record, not to a copy.
    EXPECT_EQ(look->character.get(), &t.Player()) << "the candidate wears the player's breed and skin";
  }
}

TEST(MateCandidate, WearsTheBodyAndSkinOfTheRecordsBreed) {
  Town t;
  auto* spawner = t.rt.FindFirst<Thornquill::Game::LevelDependentSpawner>();
  ASSERT_NE(spawner, nullptr);
  const auto* looks = Thornquill::Data::GameData::Instance()->customizationData;
  // Both numbers move away from 0, so a candidate that ignored the record and kept the first breed
  // or skin would be caught.
  t.Player().breedNum = 1;
  t.Player().avatarNum = 1;
  const engine::render::AnimalSkin* skin = looks->MaterialOf(1, 1);
  ASSERT_NE(skin, nullptr);
  const glm::vec3 at = t.Find("Player/Models")->Node().Child(0)->Position() + glm::vec3(4.f, 0.f, 4.f);
  engine::SceneObject* mate = spawner->Spawn(at, spawner->consortName);
  ASSERT_NE(mate, nullptr);
  auto* animal = mate->FindComponentInChildren<engine::render::AnimalModel>();
  ASSERT_NE(animal, nullptr);
  // The skin comes from the breed and skin numbers together, while the body length depends on the
  // breed alone, so the two checks cover separate parts of the look.
  EXPECT_EQ(animal->Skin().name, skin->name);
  EXPECT_EQ(animal->Build().bodyLength, looks->animal[1].body.bodyLength);
}

}  // namespace
