#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TempDir.h"
#include "thornquill/Game/WorldLayout.h"
#include "thornquill/Utils/ContentReader.h"

using Thornquill::Game::WorldLayout;

namespace {

bool InsideHouse(const WorldLayout::House& h, glm::vec2 p, float margin) {
  // Houses are turned by multiples of 90 degrees in the authored town.
  const bool turned = std::fmod(std::abs(h.yaw), 180.f) > 45.f;
  const float hx = (turned ? h.size.z : h.size.x) / 2 + margin, hz = (turned ? h.size.x : h.size.z) / 2 + margin;
  return std::abs(p.x - h.position.x) < hx && std::abs(p.y - h.position.y) < hz;
}

TEST(WorldContent, TheTownIsCompleteAndPlayable) {
  const auto w = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  EXPECT_GE(w.roads.size(), 4u);
  EXPECT_GE(w.houses.size(), 20u);
  EXPECT_GE(w.trees.size(), 20u);
  EXPECT_FALSE(w.water.empty());
  EXPECT_FALSE(w.props.empty());
  ASSERT_EQ(w.entrances.size(), 1u);
  EXPECT_EQ(w.entrances[0].scene, "home");
  const glm::vec2 spawn(w.spawnPosition.x, w.spawnPosition.z);
  for (auto& h : w.houses) {
    EXPECT_FALSE(InsideHouse(h, spawn, 0.5f)) << "the animal must not start inside a house";
    EXPECT_FALSE(InsideHouse(h, w.entrances[0].position, 0.2f)) << "the home's door is outside its walls";
  }
  // No house stands on a street.
  for (auto& h : w.houses)
    for (auto& r : w.roads) {
      const bool alongX = std::abs(r.from.y - r.to.y) < 0.01f;
      const float off = alongX ? std::abs(h.position.y - r.from.y) : std::abs(h.position.x - r.from.x);
      EXPECT_GT(off, r.width / 2 + r.pavement) << "house at " << h.position.x << "," << h.position.y;
    }
}

TEST(WorldContent, ABadFileNamesTheFieldAndTheProblem) {
  testing_support::TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {R"({"spawn": {"position": [0,0,0]}})", "world.json: size: missing"},
      {R"({"size": [300], "spawn": {"position": [0,0,0]}})", "world.json: size: expected 2 numbers"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "houses": [{"position": [0,0], "size": [1,-2,3]}]})",
       "houses[0].size: every side must be positive"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "trees": [{"position": [400,0]}]})",
       "trees[0].position: lies outside the world"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "houses": [{"position": [0,0], "size": [1,2,3], "wallColor": "red"}]})",
       "houses[0].wallColor: expected a colour"},
      {R"({"size": [300,300], "spawn": {"position": [0,0,0]}, "water": [{"outline": [[0,0],[1,1]]}]})",
       "water[0].outline: an outline needs at least 3 points"},
      {"{ not json", "world.json: not valid JSON"},
  };
  for (auto& [text, expected] : cases) {
    testing_support::WriteText(dir / "world.json", text);
    try {
      WorldLayout::Load(dir / "world.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Thornquill::Utils::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
