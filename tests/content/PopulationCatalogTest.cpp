/*
 * Checks the population catalogue both as shipped and as deliberately broken. The shipped data is
 * loaded together with the world layout and the player's stats, to see that the placements fit and
 * that fights end as each animal's size promises; the small functions at the top work out those
 * fights by arithmetic, without running the game. The error tests start from a small valid
 * catalogue or layout, confirm that it is accepted, then apply one edit per case and look for the
 * expected field and problem in the ContentError. Each case builds its input anew, so edits never
 * add up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/support/TempDir.h"
#include "thornquill/Game/Character/Character.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Utils/ContentReader.h"

using Thornquill::Game::PopulationCatalog;
using Thornquill::Game::WorldLayout;
using Thornquill::Utils::ContentError;
using J = nlohmann::json;

namespace {

constexpr float kBotBiteCooldown = 2.f;  // an animal bites at most once every 2 seconds

// An animal of bot level `level`: base health (peaceful ones start at their levelled
// maximum) and a levelled bite, rounding halves to the even neighbour.
float StartHealth(const PopulationCatalog::Animal& a, int level) {
  // Only peaceful animals get the level bonus here. With health 4 at level 1 the bonus is 0.8,
  // rounded to 1, so a peaceful animal starts at 5 and any other at 4.
  if (a.temperament != PopulationCatalog::Temperament::Peaceful) return a.health;
  return a.health + std::nearbyint(a.health * level * 0.2f);
}
float Bite(const PopulationCatalog::Animal& a, int level) {
  // The rounding is done on hundredths of damage times level, before the quarter is taken. Damage
  // 1 at level 1 gives 100 * 0.25 / 100 = 0.25, so the bite is 1.25.
  return a.damage + std::nearbyint(a.damage * level * 100.f) * 0.25f / 100.f;
}

// Seconds until `health` is gone under bites of `damage` every `every` seconds, the first at once.
float TimeToKill(float health, float damage, float every) { return (std::ceil(health / damage) - 1.f) * every; }

TEST(PopulationContent, TheShippedCatalogueFitsTheTown) {
  // The path is joined by literal concatenation, so THORNQUILL_CONTENT_DIR must expand to a string
  // literal.
  const auto pop = PopulationCatalog::Load(THORNQUILL_CONTENT_DIR "/population.json");
  const auto world = WorldLayout::Load(THORNQUILL_CONTENT_DIR "/world.json");
  EXPECT_NO_THROW(pop.CheckPlacements(world));
  std::set<PopulationCatalog::Temperament> temperaments;
  std::set<PopulationCatalog::Size> sizes;
  // The sets keep distinct values only, so a size of 3 below means that every category occurs at
  // least once, however many animals there are.
  for (auto& a : pop.animals) temperaments.insert(a.temperament), sizes.insert(a.size);
  EXPECT_EQ(temperaments.size(), 3u) << "aggressive, peaceful and coward animals all live in town";
  EXPECT_EQ(sizes.size(), 3u) << "small, medium and large animals all live in town";
  EXPECT_NE(pop.FindTable("mate"), nullptr);
  // Must end the test when the list is empty, since the next line reads the first element. The
  // position counts as well: Consort has to be the first mate.
  ASSERT_FALSE(pop.mates.empty());
  EXPECT_EQ(pop.mates[0].name, "Consort") << "the family code spawns its mate candidate by this template name";
}

TEST(PopulationContent, AFreshAnimalBeatsSmallAnimalsAndFearsLargeOnes) {
  // The level-1 player of content/character.json biting once per attack cooldown.
  const J stats = Thornquill::Utils::ContentNode::ParseFile(THORNQUILL_CONTENT_DIR "/character.json")["stats"];
  const float health = stats["maxHealth"].get<float>(), bite = stats["damage"].get<float>();
  const float every = Thornquill::Game::Character::kAttackCooldown;
  const auto pop = PopulationCatalog::Load(THORNQUILL_CONTENT_DIR "/population.json");
  for (auto& a : pop.animals) {
    // Cowards may leave out damage altogether, as Hare does in ValidPopulation, so there is no
    // bite to calculate with.
    if (a.temperament == PopulationCatalog::Temperament::Coward) continue;  // it never bites back
    // Both times count from a shared first bite at second 0. For example, 10 health under bites of
    // 3 takes four bites, so three intervals; at 2 seconds each that is 6 seconds.
    const float playerWinsAt = TimeToKill(StartHealth(a, 1), bite, every);
    const float animalWinsAt = TimeToKill(health, Bite(a, 1), kBotBiteCooldown);
    // Counts the animal's bites at 0, 2, 4 seconds and so on, up to and including the moment it
    // dies. If the player wins at 3 seconds, floor(1.5) + 1 = 2 bites have landed; at exactly 4
    // seconds it is 3.
    const float healthLost = (std::floor(playerWinsAt / kBotBiteCooldown) + 1.f) * Bite(a, 1);
    switch (a.size) {
      case PopulationCatalog::Size::Small:
        EXPECT_LE(healthLost, health * 0.25f) << a.name << " is no match for a fresh player";
        break;
      // Two bounds hold a medium animal in between: the player must win outright, yet lose at
      // least a quarter of full health.
      case PopulationCatalog::Size::Medium:
        EXPECT_LT(playerWinsAt, animalWinsAt) << a.name << ": a fresh player wins, just";
        EXPECT_GE(healthLost, health * 0.25f) << a.name << " should cost the player something";
        break;
      // The animal needs less than half the player's time. One that dies to the first bite has a
      // player time of 0 and can never pass, so large animals need health for several bites.
      case PopulationCatalog::Size::Large:
        EXPECT_LT(animalWinsAt, playerWinsAt / 2.f) << a.name << " must kill a fresh player long before it dies";
        break;
    }
  }
}

// The smallest catalogue these tests build on; the cases address its entries by index, so their
// order matters. Hare and Walker are cowards and carry no damage, which is why switching off
// Walker's coward flag alone makes damage a missing field.
J ValidPopulation() {
  return J::parse(R"({
    "animals": [{"name": "Rat", "temperament": "aggressive", "size": "small", "speed": 3, "damage": 1, "health": 4, "xp": 8,
                 "attackRangeDist": 1.5, "pursueRangeDist": 8, "soundOnGetHit": ["squeak"], "soundOnDie": ["die1"],
                 "model": {"scale": 0.4, "color": "#665544", "body": {"length": 1.2, "legCount": 4}}},
                {"name": "Hare", "temperament": "coward", "size": "small", "speed": 4, "health": 3, "xp": 5,
                 "attackRangeDist": 7, "soundOnGetHit": ["squeak"], "soundOnDie": ["die2"],
                 "model": {"scale": 0.4, "color": "#998877"}}],
    "mates": [{"name": "Consort"}],
    "people": [{"name": "Walker", "coward": true, "speed": 1.5, "health": 10, "attackRangeDist": 1.5, "pursueRangeDist": 9,
                "soundOnGetHit": ["ouch1"]}],
    "cars": [{"name": "Van", "speed": 7, "destructionForce": 800, "damping": 2, "onDestroyFx": "", "size": [2, 2, 5], "color": "#ffffff"}],
    "tables": {"street": ["Rat", "Hare"], "mate": ["Consort"], "people": ["Walker"], "traffic": ["Van"]}})");
}

TEST(PopulationContent, ABadCatalogueNamesTheFieldAndTheProblem) {
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "population.json", ValidPopulation().dump());
  // Loading the unedited catalogue first shows that it is accepted, so a later rejection comes
  // from the edit of that case.
  const auto ok = PopulationCatalog::Load(dir / "population.json");
  ASSERT_NE(ok.FindTable("street"), nullptr);
  EXPECT_EQ(ok.FindTable("street")->kind, PopulationCatalog::TemplateKind::Animal);
  EXPECT_EQ(ok.FindAnimal("Hare")->temperament, PopulationCatalog::Temperament::Coward);

  // Each case makes one edit and names a fragment of the message. Fragments are searched for
  // anywhere in the text, so most leave out the file name. The table cases rely on street starting
  // with Rat: that makes it an animal table, and Van in second place the mismatch.
  const std::pair<std::function<void(J&)>, const char*> cases[] = {
      {[](J& j) { j["animals"][0]["temperament"] = "grumpy"; },
       "population.json: animals[0].temperament: expected \"aggressive\", \"peaceful\" or \"coward\""},
      {[](J& j) { j["animals"][1]["size"] = "huge"; }, "animals[1].size: expected \"small\", \"medium\" or \"large\""},
      {[](J& j) { j["animals"][0]["health"] = -4; }, "animals[0].health: must be positive"},
      {[](J& j) { j["animals"][0]["damage"] = 0; }, "animals[0].damage: must be positive"},
      {[](J& j) { j["animals"][0]["pursueRangeDist"] = 1; }, "animals[0].pursueRangeDist: is below attackRangeDist"},
      {[](J& j) { j["animals"][0]["soundOnDie"] = J::array(); }, "animals[0].soundOnDie: name at least one sound"},
      {[](J& j) { j["animals"][1]["model"]["color"] = "brown"; }, "animals[1].model.color: expected a colour"},
      {[](J& j) { j["animals"][0]["model"]["body"]["legCount"] = 3; },
       "animals[0].model.body.legCount: expected 2 or 4"},
      {[](J& j) { j["people"][0]["name"] = "Rat"; }, "people[0].name: the template name \"Rat\" is used twice"},
      {[](J& j) { j["people"][0]["coward"] = false; }, "people[0].damage: missing"},
      {[](J& j) {
         j["cars"][0]["size"] = {2, 0, 5};
       },
       "cars[0].size: every side must be positive"},
      {[](J& j) {
         // The upper counterpart of the zero side above: 5000 is positive but far over the 20 m
         // limit.
         j["cars"][0]["size"] = {2, 2, 5000};
       },
       "cars[0].size: every side must be at most 20 m"},
      {[](J& j) { j["animals"][1]["model"]["scale"] = 400; }, "animals[1].model.scale: must be at most 10"},
      {[](J& j) {
         // Walker has no model in the valid catalogue, so the edit adds one holding nothing but
         // the height.
         j["people"][0]["model"] = {{"height", 1e7}};
       },
       "people[0].model.height: must be at most 5 m"},
      {[](J& j) { j["tables"]["street"][1] = "Dragon"; },
       "tables.street[1]: no animal, mate, person or car is named \"Dragon\""},
      {[](J& j) { j["tables"]["street"][1] = "Van"; },
       "tables.street[1]: \"Van\" is a car in a table of animal templates"},
      {[](J& j) { j["tables"]["people"] = J::array(); }, "tables.people: a table needs at least one name"},
  };
  for (auto& [mutate, expected] : cases) {
    J doc = ValidPopulation();
    mutate(doc);
    testing_support::WriteText(dir / "population.json", doc.dump());
    try {
      PopulationCatalog::Load(dir / "population.json");
      // Reached only when the load did not throw. The failure is non-fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted, expected: " << expected;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

TEST(PopulationContent, ASpawnerMustNameATableOfItsKind) {
  testing_support::TempDir dir;
  testing_support::WriteText(dir / "population.json", ValidPopulation().dump());
  const auto pop = PopulationCatalog::Load(dir / "population.json");
  using Spawner = WorldLayout::SpawnerPlacement;
  using Controller = WorldLayout::PathControllerPlacement;
  // The catalogue stays valid throughout and only the layout is edited. Index 0 is the animal
  // spawner or the people controller, index 1 the mate spawner or the car controller. The last
  // case changes the controller's kind instead of its table, so the mismatch is reached from the
  // other side.
  const std::pair<std::function<void(WorldLayout&)>, const char*> cases[] = {
      {[](WorldLayout& w) { w.spawners[1].table = "zoo"; },
       "world.json: spawners[1].table: no spawn table \"zoo\" in population.json"},
      {[](WorldLayout& w) { w.spawners[0].table = "mate"; },
       "spawners[0].table: table \"mate\" holds mate templates, not animal templates"},
      {[](WorldLayout& w) { w.spawners[1].table = "street"; },
       "spawners[1].table: table \"street\" holds animal templates, not mate"},
      {[](WorldLayout& w) { w.pathControllers[0].table = "traffic"; },
       "pathControllers[0].table: table \"traffic\" holds car templates"},
      {[](WorldLayout& w) { w.pathControllers[1].kind = WorldLayout::WalkerKind::People; },
       "pathControllers[1].table: table \"traffic\" holds car templates, not person templates"},
  };
  auto valid = [] {
    // The animal spawner and the people controller set no kind and so depend on the defaults of
    // their types; changing a default would make this layout invalid.
    WorldLayout w;
    Spawner animals, mate;
    animals.id = "a", animals.table = "street";
    mate.id = "m", mate.kind = Spawner::Kind::Mate, mate.table = "mate";
    Controller people, cars;
    people.id = "p", people.table = "people";
    cars.id = "c", cars.kind = WorldLayout::WalkerKind::Cars, cars.table = "traffic";
    w.spawners = {animals, mate};
    w.pathControllers = {people, cars};
    return w;
  };
  EXPECT_NO_THROW(pop.CheckPlacements(valid()));
  for (auto& [mutate, expected] : cases) {
    WorldLayout w = valid();
    mutate(w);
    try {
      // The layout exists only in memory, yet the message is expected to name world.json, so the
      // check itself has to supply that file name.
      pop.CheckPlacements(w);
      ADD_FAILURE() << "accepted, expected: " << expected;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
