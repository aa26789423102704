// The customization window in the game scene as the game builds it: the body-shape sliders
// bending the player's own model and coming back after a restart, the breed and skin shop
// (browsing round, previews, purchases, the worn pair always in step, closing puts it back),
// the window's rewarded video, and the whole road through the HUD and the input layer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Data/SaveDataFormat.h"
#include "thornquill/Data/UpgradeData.h"
#include "thornquill/Game/Flow/Boot.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Menu/Customization/CustomizationDressController.h"
#include "thornquill/Menu/Customization/CustomizationPhenotype.h"
#include "thornquill/Menu/Customization/CustomizationSkinController.h"
#include "thornquill/Menu/Customization/CustomizationWindow.h"

namespace {

namespace mc = Thornquill::Menu::Customization;
using engine::render::AnimalModel;
using Phenotype = Thornquill::Data::CustomizationData::Phenotype;

// One start of the game in the data folder of the test.
struct Game {
  // Destroying a Game ends that run, so a test that needs a restart puts the first Game in its own
  // block and builds a second one after it. Each test declares its TempDir before the Game, so the
  // folder outlives the run.
  engine::Runtime rt;
  engine::LogCapture log;
  // The renderer service is requested before a scene is loaded, and "boot" is loaded ahead of
  // "game". The five frames let the scene's components run before a test reads or clicks anything;
  // the restart test relies on this for its blend shapes.
  Game() {
    rt.Service<engine::render::Renderer>();
    Thornquill::Game::RegisterScenes(rt, {THORNQUILL_CONTENT_DIR, 1});
    rt.Scenes().Load("boot");
    rt.Scenes().Load("game");
    rt.StepFrames(5);
  }
  engine::SceneObject* Find(const std::string& path) { return rt.Scenes().Active()->Find(path); }
  // A missing object counts as not shown, so false does not tell a hidden object from a path that
  // matches nothing.
  bool Shown(const std::string& path) {
    auto* o = Find(path);
    return o && o->ActiveInHierarchy();
  }
  // The data hub is reached through a static instance and not through rt, so this and the
  // accessors built on it need a running game. Two Games must not be alive at once.
  Thornquill::Data::GameData& Hub() { return *Thornquill::Data::GameData::Instance(); }
  Thornquill::Data::CustomizationData& Looks() { return *Hub().customizationData; }
  Thornquill::Data::MoneyData& Wallet() { return *Hub().moneyData; }
  // The model is looked up again on each call, so no pointer is kept across frames. The chain is
  // dereferenced unchecked: the scene must have a Player with an AnimalModel on it or below it.
  AnimalModel& Model() { return *Find("Player")->FindComponentInChildren<AnimalModel>(); }
  // The weights are a component of the object that carries the model, not of the Player object the
  // search starts from.
  float Weight(int shape) { return Model().Owner().FindComponent<engine::BlendShapeWeights>()->Weight(shape); }
  mc::CustomizationPhenotype& Phenotypes() { return *rt.FindFirst<mc::CustomizationPhenotype>(); }
  mc::CustomizationBreedController& Breeds() { return *rt.FindFirst<mc::CustomizationBreedController>(); }
  mc::CustomizationSkinController& Skins() { return *rt.FindFirst<mc::CustomizationSkinController>(); }
  mc::CustomizationWindow& Window() { return *rt.FindFirst<mc::CustomizationWindow>(); }
  // A mouse click on the middle of the button, through the input layer.
  void Click(const std::string& path) {
    auto* o = Find(path);
    // A failed ASSERT in here leaves Click but not the calling test, which goes on with its next
    // line. The path in the message tells which click went wrong.
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->ActiveInHierarchy()) << path;
    auto* b = o->FindComponent<engine::ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    glm::vec2 c[4];
    ASSERT_TRUE(engine::ui::UISystem::ScreenCorners(*b, c)) << path;
    // The mean of the four corners is the centre: (0,0), (100,0), (100,40) and (0,40) add up to
    // (200,80), and a quarter of that is (50,20).
    const glm::vec2 at = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    auto& in = engine::input::Input::Get();
    // The pointer is moved onto the button first, then pressed and released at the same point,
    // with no frame in between. The two frames afterwards let the UI act on the click before the
    // test looks at the result.
    in.MouseMoved(at);
    in.MouseButtonDown(0, at);
    in.MouseButtonUp(0, at);
    rt.StepFrames(2);
  }
  // Unlike Click, the key stays down for a whole frame before it is released, and the release gets
  // a frame of its own.
  void Press(engine::input::Key k) {
    engine::input::Input::Get().KeyDown(k);
    rt.StepFrames(1);
    engine::input::Input::Get().KeyUp(k);
    rt.StepFrames(1);
  }
  const engine::render::AnimalBuild& BodyOf(int breed) { return Looks().animal[static_cast<std::size_t>(breed)].body; }
  const engine::render::AnimalSkin& MaterialOf(int breed, int skin) { return *Looks().MaterialOf(breed, skin); }
  // The model shows this breed's body and this skin's material.
  bool ModelShows(int breed, int skin) {
    // Two body lengths stand for the whole build and the name stands for the skin. The floats are
    // compared exactly, so the model must carry the breed's values unchanged, and two breeds can
    // be told apart here only if one of these lengths differs.
    const auto& b = Model().Build();
    return b.bodyLength == BodyOf(breed).bodyLength && b.earLength == BodyOf(breed).earLength &&
           Model().Skin().name == MaterialOf(breed, skin).name;
  }
  // Breed first, skin second. This is the pair recorded as worn, which can differ from what
  // ModelShows reports while the shop previews something else.
  std::pair<int, int> Worn() { return {Looks().animalCurrentIndex, Looks().skinCurrentIndex}; }
};

// The gold in the save file on disk now.
int GoldOnDisk() {
  // Reads the file afresh, without going through the running game's wallet, so it proves what was
  // really written. A file that cannot be read and a save without a money record both give -1.
  const auto file = Thornquill::Data::ReadSaveFile(Thornquill::Data::SaveData::FilePath());
  if (file.status != Thornquill::Data::SaveFileBytes::Status::Read) return -1;
  for (auto& r : Thornquill::Data::ReadSaveBytes(file.bytes))
    if (auto* m = dynamic_cast<Thornquill::Data::MoneySaveData*>(r.get())) return m->gold;
  return -1;
}

TEST(CustomizationPhenotype, EachSliderStoresTheWholePartAndDrivesOnlyItsOwnShape) {
  testing_support::TempDir data;
  Game g;
  auto& p = g.Phenotypes();
  // Sliders(), Names(), Shapes() and the phenotype's At() are all indexed by the same i, so their
  // orders must stay in step.
  const auto sliders = p.Sliders();
  for (std::size_t i = 0; i < mc::CustomizationPhenotype::kCount; ++i) {
    SCOPED_TRACE(Phenotype::Names()[i]);
    engine::ui::Slider* s = sliders[i]->Get();
    ASSERT_NE(s, nullptr);
    // 37.9 tells cutting off from rounding: the stored value must be 37, where rounding would give
    // 38. The model's weight must be the stored 37 too, not the slider's 37.9.
    s->SetValue(37.9f);
    EXPECT_EQ(g.Looks().phenotype.At(i), 37);
    const int shape = static_cast<int>(mc::CustomizationPhenotype::Shapes()[i]);
    EXPECT_EQ(g.Weight(shape), 37.f);
    for (int other = 0; other < engine::render::kAnimalShapeCount; ++other) {
      if (other == shape) continue;
      EXPECT_EQ(g.Weight(other), 0.f) << "shape " << other;
    }
    // Back to zero before the next round, because that round expects each shape but its own to be
    // at 0.
    s->SetValue(0.f);
    EXPECT_EQ(g.Looks().phenotype.At(i), 0);
    EXPECT_EQ(g.Weight(shape), 0.f);
  }
}

TEST(CustomizationPhenotype, EarsRoundDrivesShape9AndComesBackAfterARestartWhileShapes0And17StayTheModels) {
  testing_support::TempDir data;
  {
    Game g;
    EXPECT_EQ(static_cast<int>(mc::CustomizationPhenotype::BlendShapes::EarsRound), 9);
    // Every other slider at its top, the ears at 55.6.
    for (auto* slider : g.Phenotypes().Sliders()) slider->Get()->SetValue(100.f);
    // The loop above put the ears at 100 as well; this overwrites them. With the other sliders at
    // their top, a slider wrongly tied to shape 0 or 17 would show up as a weight above 0.
    g.Phenotypes().earsRoundSlider->SetValue(55.6f);
    EXPECT_EQ(g.Looks().phenotype.earsRound, 55);
    EXPECT_EQ(g.Weight(9), 55.f);
    EXPECT_EQ(g.Weight(0), 0.f);
    EXPECT_EQ(g.Weight(17), 0.f);
    ASSERT_TRUE(g.Hub().saveData->Save());  // the next save takes the phenotype along
  }
  Game again;
  EXPECT_EQ(again.Looks().phenotype.earsRound, 55);
  EXPECT_EQ(again.Weight(9), 55.f) << "applied on the first frame";
  // The slider is set from the stored whole number, so it returns at 55 and not at the 55.6 it was
  // dragged to.
  EXPECT_EQ(again.Phenotypes().earsRoundSlider->Value(), 55.f);
  // Shape 22 belongs to one of the sliders left at 100, which shows that the restart brings back
  // more than the ears.
  EXPECT_EQ(again.Weight(22), 100.f);
  EXPECT_EQ(again.Weight(0), 0.f);
  EXPECT_EQ(again.Weight(17), 0.f);
}

TEST(CustomizationShop, BrowsingGoesRoundBothWaysForBreedsAndSkins) {
  testing_support::TempDir data;
  Game g;
  g.Window().Open();
  g.rt.StepFrames(1);
  auto& breeds = g.Breeds();
  auto& skins = g.Skins();
  // The highest valid index. With four breeds it is 3: a step left from 0 must land on 3, and a
  // step right from there on 0 again.
  const int last = static_cast<int>(g.Looks().animal.size()) - 1;
  g.Click("GameCanvas/Customization/Shop/BreedLeft");
  EXPECT_EQ(breeds.currentItemIndex, last);
  EXPECT_TRUE(g.ModelShows(last, 0));
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  EXPECT_EQ(breeds.currentItemIndex, 0);
  // Counted for breed 0, since the step right has just brought the shop back to it.
  const int lastSkin = static_cast<int>(g.Looks().animal[0].skins.size()) - 1;
  g.Click("GameCanvas/Customization/Shop/SkinLeft");
  EXPECT_EQ(skins.currentIndexSkin, lastSkin);
  EXPECT_TRUE(g.ModelShows(0, lastSkin));
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  EXPECT_EQ(skins.currentIndexSkin, 0);
}

TEST(CustomizationShop, AnotherBreedShowsItsFirstSkinTheSameBreedKeepsTheShownSkin) {
  testing_support::TempDir data;
  Game g;
  g.Window().Open();
  auto& breeds = g.Breeds();
  auto& skins = g.Skins();
  // ChangeSkin returns the index to show, and the test stores it in the controller itself, so that
  // the breed change below starts from skin 2.
  skins.currentIndexSkin = skins.ChangeSkin(2);
  breeds.ChangeItem(0);  // the same breed again
  EXPECT_EQ(skins.currentIndexSkin, 2);
  EXPECT_TRUE(g.ModelShows(0, 2));
  breeds.ChangeItem(1);
  // The skin controller keeps its own breed index, which must follow the breed controller;
  // otherwise skins would be picked from the wrong breed's list.
  EXPECT_EQ(skins.currentAnimalIndex, 1);
  EXPECT_EQ(skins.currentIndexSkin, 0);
  EXPECT_TRUE(g.ModelShows(1, 0));
}

TEST(CustomizationShop, ABreedBoughtWhileAnUnownedSkinIsShownIsNotWornUntilItCanBeWornWithAnOwnedSkin) {
  testing_support::TempDir data;
  Game g;
  int breedsBought = 0;
  Thornquill::Game::GameState::instance->BreedBought.Subscribe([&] { ++breedsBought; });
  auto& looks = g.Looks();
  const int breedPrice = looks.animal[1].price, skinPrice = looks.animal[0].skins[2].price;
  // Enough for both purchases and nothing more. With prices of 100 and 30 the wallet goes from 130
  // to 100 after the skin and to 0 after the breed.
  g.Wallet().SetMoney(breedPrice + skinPrice);
  g.Window().Open();
  // First skin 2 of the first breed is bought and worn.
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  g.Click("GameCanvas/Customization/Shop/SkinBuy");
  ASSERT_EQ(g.Worn(), std::make_pair(0, 2));
  // The second breed, with a skin of it that is not owned.
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  // A condition on the content: if this skin were already owned, the breed would be worn at once
  // and the case tested here would not arise.
  ASSERT_FALSE(looks.animal[1].skins[1].bought);
  ASSERT_TRUE(g.Shown("GameCanvas/Customization/Shop/BreedBuy"));
  g.Click("GameCanvas/Customization/Shop/BreedBuy");
  EXPECT_TRUE(looks.animal[1].bought);
  EXPECT_EQ(g.Wallet().Money(), 0) << "exactly the price: bought, the wallet at 0";
  EXPECT_EQ(breedsBought, 1);
  EXPECT_FALSE(g.Shown("GameCanvas/Customization/Shop/BreedBuy"));
  EXPECT_EQ(g.Worn(), std::make_pair(0, 2)) << "a skin not owned is shown: nothing is worn yet";
  // Any later change of the wallet redraws the shop: the breed is worn now, with a skin of
  // its own that is owned, never with the old breed's skin 2.
  g.Wallet().AddMoney(5);
  EXPECT_EQ(g.Worn(), std::make_pair(1, 0));
  EXPECT_TRUE(looks.animal[1].skins[0].bought);
  // The same with an owned skin shown: worn at once.
  looks.animal[2].price = 0;
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  ASSERT_EQ(g.Skins().currentIndexSkin, 0);
  g.Click("GameCanvas/Customization/Shop/BreedBuy");
  EXPECT_EQ(g.Worn(), std::make_pair(2, 0));
  // One event for each purchase; putting on the second breed later, when the wallet changed, must
  // not have raised another.
  EXPECT_EQ(breedsBought, 2);
}

TEST(CustomizationShop, ASkinOfABreedNotOwnedIsOwnedButNotWornAndABreedWithoutAModelIsNotSwappedIn) {
  testing_support::TempDir data;
  Game g;
  int skinsBought = 0;
  Thornquill::Game::GameState::instance->SkinBought.Subscribe([&] { ++skinsBought; });
  auto& looks = g.Looks();
  // Pays for the skin alone, so the breed it belongs to stays unowned.
  g.Wallet().SetMoney(looks.animal[1].skins[1].price);
  g.Window().Open();
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  g.Click("GameCanvas/Customization/Shop/SkinBuy");
  EXPECT_TRUE(looks.animal[1].skins[1].bought);
  EXPECT_FALSE(looks.animal[1].bought);
  EXPECT_EQ(skinsBought, 1);
  EXPECT_EQ(g.Worn(), std::make_pair(0, 0));
  EXPECT_TRUE(g.ModelShows(1, 1)) << "still tried on";
  // A breed without a model: the model keeps the body it has, its skins still show.
  looks.animal[2].obj.clear();
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  EXPECT_EQ(g.Breeds().currentItemIndex, 2);
  // ModelShows cannot be used here, because body and skin now come from different breeds: the body
  // is still breed 1's while the skin is breed 2's first.
  EXPECT_EQ(g.Model().Build().bodyLength, g.BodyOf(1).bodyLength);
  EXPECT_EQ(g.Model().Skin().name, g.MaterialOf(2, 0).name);
}

TEST(CustomizationShop, TooLittleGoldLeavesTheBuyButtonsShownButNotUsable) {
  testing_support::TempDir data;
  Game g;
  g.Wallet().SetMoney(g.Looks().animal[1].price - 1);
  g.Window().Open();
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  auto* buy = g.Find("GameCanvas/Customization/Shop/BreedBuy")->FindComponent<engine::ui::Button>();
  EXPECT_TRUE(buy->Owner().ActiveInHierarchy());
  EXPECT_FALSE(buy->Interactable());
  // Calls the purchase directly, past the disabled button, to check that buying itself refuses
  // when the gold is short and takes nothing from the wallet.
  g.Breeds().BuyDress();
  EXPECT_FALSE(g.Looks().animal[1].bought);
  EXPECT_EQ(g.Wallet().Money(), g.Looks().animal[1].price - 1);
  // One more gold makes the wallet equal to the price, which must be enough.
  g.Wallet().AddMoney(1);
  EXPECT_TRUE(buy->Interactable()) << "the wallet's change redraws it";
}

TEST(CustomizationShop, ClosingAfterPreviewingPutsTheWornBreedAndSkinBackAndLetsTheGameRun) {
  testing_support::TempDir data;
  Game g;
  g.Window().Open();
  EXPECT_EQ(engine::Time::TimeScale(), 0.f) << "the game waits while the window is open";
  EXPECT_TRUE(g.Model().unscaledTime) << "the model keeps moving for the preview";
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  g.Click("GameCanvas/Customization/Shop/BreedRight");
  g.Click("GameCanvas/Customization/Shop/SkinRight");
  // Two steps right in breeds and one in skins give (2, 1) on the model, while the worn pair stays
  // (0, 0): previewing must not change what is recorded as worn.
  EXPECT_TRUE(g.ModelShows(2, 1));
  EXPECT_EQ(g.Worn(), std::make_pair(0, 0));
  g.Click("GameCanvas/Customization/Close");
  EXPECT_FALSE(g.Shown("GameCanvas/Customization"));
  EXPECT_TRUE(g.ModelShows(0, 0));
  EXPECT_EQ(g.Worn(), std::make_pair(0, 0));
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(g.Model().unscaledTime);
}

TEST(CustomizationShop, TheVideoPays40GoldPerEconomyLevelAtLeastOnceAndSavesAtOnce) {
  testing_support::TempDir data;
  // A static setting that outlives the Game, so the end of the test switches it off again for the
  // tests that follow.
  engine::Application::SetDevelopmentBuild(true);  // the offline network "plays" a video at once
  Game g;
  auto* economy = g.Hub().upgradeData->GetUpgradeByName(mc::CustomizationSkinController::kEconomyUpgrade);
  ASSERT_NE(economy, nullptr);
  g.Window().Open();
  // Level 3 pays 3 × 40 = 120 and level 1 pays 40. Level 0 would come to nothing, so it is paid as
  // if it were level 1.
  for (const auto& [level, pay] : {std::pair{0, 40}, std::pair{1, 40}, std::pair{3, 120}}) {
    SCOPED_TRACE(level);
    economy->currentUpgradeLevel = level;
    // Read again in each round, because the payouts of earlier rounds stay in the wallet.
    const int before = g.Wallet().Money();
    g.Click("GameCanvas/Customization/Shop/Reward");
    EXPECT_EQ(g.Wallet().Money(), before + pay);
    EXPECT_EQ(GoldOnDisk(), before + pay) << "saved with the payout";
  }
  engine::Application::SetDevelopmentBuild(false);
}

TEST(CustomizationScene, FromTheHudASkinIsBoughtWornAndStillWornAfterARestart) {
  testing_support::TempDir data;
  // The price comes straight from the content file, since it is needed before the first Game
  // exists and again inside its block.
  const int price = [] {
    auto looks = Thornquill::Data::CustomizationData::FromFile(std::filesystem::path(THORNQUILL_CONTENT_DIR) /
                                                               "customization.json");
    return looks.animal[0].skins[1].price;
  }();
  {
    Game g;
    // The 10 left over gives an amount to recognise both after the purchase and after the restart.
    g.Wallet().SetMoney(price + 10);
    g.Click("GameCanvas/Hud/CustomizeButton");
    ASSERT_TRUE(g.Shown("GameCanvas/Customization/Shop"));
    g.Click("GameCanvas/Customization/Shop/SkinRight");
    EXPECT_EQ(g.Find("GameCanvas/Customization/Shop/SkinPrice")->FindComponent<engine::ui::Text>()->GetText(),
              std::to_string(price));
    g.Click("GameCanvas/Customization/Shop/SkinBuy");
    EXPECT_EQ(g.Wallet().Money(), 10);
    EXPECT_EQ(g.Worn(), std::make_pair(0, 1));
    EXPECT_TRUE(g.ModelShows(0, 1));
    // The body page and back; the K key closes the window.
    g.Click("GameCanvas/Customization/BodyTab");
    EXPECT_TRUE(g.Shown("GameCanvas/Customization/Body/earsRound/Slider"));
    EXPECT_FALSE(g.Shown("GameCanvas/Customization/Shop"));
    g.Press(engine::input::Key::K);
    EXPECT_FALSE(g.Shown("GameCanvas/Customization"));
    EXPECT_TRUE(g.ModelShows(0, 1));
    g.Press(engine::input::Key::K);
    EXPECT_TRUE(g.Shown("GameCanvas/Customization"));
    g.Click("GameCanvas/Customization/Close");
    // The HUD's button pops back in, on real time, from a third of a second on.
    auto& button = g.Find("GameCanvas/Hud/CustomizeButton")->Node();
    EXPECT_LT(button.LocalScale().x, 0.1f);
    // Enough frames for both the delay and the growth to finish, so the scale must have settled at
    // exactly its full size.
    g.rt.StepFrames(60);
    EXPECT_FLOAT_EQ(button.LocalScale().x, 1.f);
  }
  Game again;
  // The test never calls Save() itself here, so the purchase, the worn pair and the remaining gold
  // must have been written by the game.
  EXPECT_TRUE(again.Looks().animal[0].skins[1].bought);
  EXPECT_EQ(again.Worn(), std::make_pair(0, 1));
  EXPECT_TRUE(again.ModelShows(0, 1)) << "the player wears it in the new scene";
  EXPECT_EQ(again.Wallet().Money(), 10);
}

}  // namespace
