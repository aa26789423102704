#pragma once
// Who lives in the town (content/population.json): the wild animals the spawners drop
// around the player, the mate candidate, the people and cars that walk the path networks,
// and the spawn tables (lists of template names) that the world's spawners and path
// controllers draw from. The scene's templates are built from these entries; the template
// name is also the kill name that missions match.
#include <filesystem>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Thornquill::Game {

struct WorldLayout;

struct PopulationCatalog {
  // aggressive: AnimalBot, peaceful: AnimalBotPeaceful, coward: AnimalBotCoward.
  enum class Temperament { Aggressive, Peaceful, Coward };
  enum class Size { Small, Medium, Large };

  struct AnimalModel {
    float scale = 1.f;
    glm::vec4 color{0.5f, 0.4f, 0.3f, 1.f};
    glm::vec4 accent{0.9f, 0.9f, 0.85f, 1.f};  // belly, muzzle, bill
    // Proportions relative to the scaled body (0 leaves the part out, e.g. a bird's ears).
    float length = 1.f, height = 0.6f, head = 0.5f, legs = 0.4f, tail = 0.5f, ears = 0.3f;
    int legCount = 4;  // 2 or 4
  };
  struct Animal {
    std::string name;
    Temperament temperament = Temperament::Peaceful;
    Size size = Size::Small;
    float speed = 3.f;
    float damage = 0.f;  // base bite; a coward never bites
    float health = 10.f;
    int xp = 0;
    float attackRangeDist = 2.f;   // a coward flees from its attacker inside this distance
    float pursueRangeDist = 10.f;  // not used by cowards
    std::vector<std::string> soundOnGetHit, soundOnDie;
    AnimalModel model;
  };
  // The mate candidate's template; its look comes from the customization data.
  struct Mate {
    std::string name;
  };
  struct PersonModel {
    float height = 1.75f;
    glm::vec4 skin{0.88f, 0.72f, 0.58f, 1.f}, shirt{0.25f, 0.43f, 0.69f, 1.f}, trousers{0.17f, 0.18f, 0.23f, 1.f};
  };
  struct Person {
    std::string name;
    bool coward = true;
    float speed = 1.6f;
    float damage = 0.f;   // a brave one's hit back
    float health = 10.f;  // never lowered; only has to be positive
    float attackRangeDist = 1.5f, pursueRangeDist = 9.f;
    std::vector<std::string> soundOnGetHit;
    PersonModel model;
  };
  struct Car {
    std::string name;
    float speed = 8.f;
    float destructionForce = 600.f;
    float damping = 2.f;
    std::string onDestroyFx;          // pool template of the wreck effect; empty for none
    glm::vec3 size{1.8f, 1.5f, 4.f};  // width, height, length
    glm::vec4 color{0.8f, 0.2f, 0.2f, 1.f};
  };
  enum class TemplateKind { Animal, Mate, Person, Car };
  // Names drawn uniformly; a name listed twice comes twice as often. Every name of a table
  // is of one kind.
  struct Table {
    std::string id;
    TemplateKind kind = TemplateKind::Animal;
    std::vector<std::string> names;
  };

  std::vector<Animal> animals;
  std::vector<Mate> mates;
  std::vector<Person> people;
  std::vector<Car> cars;
  std::vector<Table> tables;

  const Animal* FindAnimal(std::string_view name) const;
  const Person* FindPerson(std::string_view name) const;
  const Car* FindCar(std::string_view name) const;
  const Table* FindTable(std::string_view id) const;

  // Throws Utils::ContentError naming the file and the field of the first bad value: an
  // unknown temperament or size, a bad number, an empty sound list, a template name used
  // twice, a table naming an unknown template or mixing kinds.
  static PopulationCatalog Load(const std::filesystem::path& file);

  // Checks that every spawner and path controller of the world names a table of this
  // catalogue holding its kind of template (animals, the mate, people, cars); throws
  // Utils::ContentError naming `worldFile` and the field ("spawners[2].table: …").
  void CheckPlacements(const WorldLayout& world, std::string_view worldFile = "world.json") const;
};

}  // namespace Thornquill::Game
