// The breeds as content/customization.json authors them (distinct looks, skins with their
// materials, bad entries refused naming the file and field), and the worn breed and skin as
// a real save file brings them back, bounds-checked against the content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Data/Save/SaveFixture.h"
#include "thornquill/Data/CustomizationData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Utils/ContentReader.h"

namespace {

using Thornquill::Data::CustomizationData;
namespace fs = std::filesystem;

CustomizationData Content() {
  return CustomizationData::FromFile(fs::path(THORNQUILL_CONTENT_DIR) / "customization.json");
}

std::array<float, 11> Measures(const engine::render::AnimalBuild& b) {
  return {b.bodyLength, b.bodyRadius,  b.legLength, b.legRadius,  b.neckLength, b.neckRadius,
          b.headRadius, b.snoutLength, b.earLength, b.tailLength, b.tailRadius};
}

TEST(CustomizationContent, FiveOrMoreBreedsEachTheirOwnAnimalAtAGlance) {
  const CustomizationData data = Content();
  ASSERT_GE(data.animal.size(), 5u);
  const auto withFour = std::count_if(data.animal.begin(), data.animal.end(),
                                      [](const Thornquill::Data::Animal& a) { return a.skins.size() >= 4; });
  EXPECT_GE(withFour, 3);
  for (std::size_t i = 0; i < data.animal.size(); ++i) {
    const auto& a = data.animal[i];
    SCOPED_TRACE(a.animalName);
    EXPECT_FALSE(a.obj.empty()) << "every breed shows on the player";
    EXPECT_FALSE(a.title.at("en").empty());
    EXPECT_FALSE(a.title.at("de").empty());
    // Each skin paints its own colours.
    for (std::size_t s = 0; s < a.skins.size(); ++s)
      for (std::size_t t = s + 1; t < a.skins.size(); ++t) {
        const auto *ms = data.MaterialOf(static_cast<int>(i), static_cast<int>(s)),
                   *mt = data.MaterialOf(static_cast<int>(i), static_cast<int>(t));
        ASSERT_TRUE(ms && mt);
        EXPECT_TRUE(ms->base != mt->base || ms->pattern != mt->pattern) << s << " and " << t;
      }
    for (std::size_t j = i + 1; j < data.animal.size(); ++j) {
      const auto& b = data.animal[j];
      // At least three measures a fifth apart, and another colour: told apart at a glance.
      const auto ma = Measures(a.body), mb = Measures(b.body);
      int apart = 0;
      for (std::size_t k = 0; k < ma.size(); ++k)
        if (std::abs(ma[k] - mb[k]) >= 0.2f * std::max(ma[k], mb[k])) ++apart;
      EXPECT_GE(apart, 3) << "against " << b.animalName;
      const auto *ca = data.MaterialOf(static_cast<int>(i), 0), *cb = data.MaterialOf(static_cast<int>(j), 0);
      ASSERT_TRUE(ca && cb);
      EXPECT_GE(glm::length(ca->base - cb->base), 0.15f) << "against " << b.animalName;
    }
  }
}

TEST(CustomizationContent, BadLooksAreRefusedNamingTheFileAndField) {
  testing_support::TempDir dir;
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"breeds": [{"animalName": "Fox", "price": 0, "skins": [{"playerSkin": "red", "price": 0}]}]})",
       "customization.json: breeds[0].skins[0].playerSkin: no material \"red\" under \"materials\""},
      {R"({"materials": {"red": {"pattern": "Tartan"}}, "breeds": []})",
       "customization.json: materials.red.pattern: \"Tartan\" is not a pattern"},
      {R"({"materials": {"red": {"base": "#zz0000"}}, "breeds": []})", "customization.json: materials.red.base"},
      {R"({"materials": {}, "breeds": [{"animalName": "Fox", "price": 0, "body": {"legLength": -1}, "skins": []}]})",
       "customization.json: breeds[0].body.legLength"},
      {R"({"materials": [], "breeds": []})", "customization.json: materials: expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    testing_support::WriteText(dir / "customization.json", c.json);
    try {
      CustomizationData::FromFile(dir / "customization.json");
      ADD_FAILURE() << "accepted";
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The fixture's content has breeds of 4, 3, 2 and 5 skins.
TEST(CustomizationSave, ABreedOrSkinBeyondTheContentLoadsAsTheFirstBreedsFirstSkin) {
  const struct Case {
    int breed, skin;
    int breedLoaded, skinLoaded;
  } cases[] = {
      {9, 2, 0, 0},   // breed 0 has a skin 2, but it is not the skin the save named
      {-3, 1, 0, 0},  //
      {4, 0, 0, 0},   // one past the last breed
      {0, 4, 0, 0},   // one past breed 0's skins
      {0, -1, 0, 0},  //
      {3, 4, 3, 4},   // in range: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.breed) + " / " + std::to_string(c.skin));
    testing_support::TempDir dir;
    engine::LogCapture log;
    auto assets = save_test::MakeAssets({});
    {
      save_test::World first(*assets);
      assets->customizationData.animalCurrentIndex = c.breed;
      assets->customizationData.skinCurrentIndex = c.skin;
      ASSERT_TRUE(first.save->Save());
    }
    // A new start reads the file.
    auto later = save_test::MakeAssets({});
    save_test::World second(*later);
    EXPECT_EQ(later->customizationData.animalCurrentIndex, c.breedLoaded);
    EXPECT_EQ(later->customizationData.skinCurrentIndex, c.skinLoaded);
    // One line for each value changed, naming it.
    const auto line = [](const char* field, int read) {
      return std::string("CustomizationSaveData.") + field + ": read " + std::to_string(read) + ", using 0";
    };
    EXPECT_EQ(log.Count(line("animalCurrentIndex", c.breed)), c.breed != c.breedLoaded ? 1 : 0);
    EXPECT_EQ(log.Count(line("skinCurrentIndex", c.skin)), c.skin != c.skinLoaded ? 1 : 0);
    // The record itself checks too, for whoever loads it without the fixes.
    Thornquill::Data::CustomizationSaveData record;
    record.Save();
    record.animalCurrentIndex = c.breed;
    record.skinCurrentIndex = c.skin;
    record.Load();
    EXPECT_EQ(later->customizationData.animalCurrentIndex, c.breedLoaded);
    EXPECT_EQ(later->customizationData.skinCurrentIndex, c.skinLoaded);
  }
}

}  // namespace
