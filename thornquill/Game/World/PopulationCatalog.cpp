/*
 * Reads the population file into a PopulationCatalog and refuses the first bad value it meets.
 * Load() fills animals, mates, people and cars first, collecting their names in one map, and then
 * resolves the spawn tables against that map, which also tells each table its kind.
 * CheckPlacements() is a second pass for later: it holds a loaded world against the finished
 * tables. The helpers at the top read one value each and report a problem through the node it came
 * from, so the message can name the field.
 */
#include "thornquill/Game/World/PopulationCatalog.h"

#include <cstdio>
#include <unordered_map>

#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Game {

using Utils::ContentError;
using Utils::ContentNode;

namespace {

// The ranges of the values that size a model, in metres or as a factor: generous, but
// finite, so that a typo cannot build a car the size of the town.
constexpr float kAnimalScaleMax = 10.f;  // the body's scale, above 0
constexpr float kPersonHeightMax = 5.f;  // above 0
constexpr float kCarSideMax = 20.f;      // width, height and length, each above 0

// Formats a limit for an error message; %g drops trailing zeros, so 20.f reads "20" and not
// "20.000000".
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Above 0 and at most `max`.
float Bounded(const ContentNode& n, float max, const char* unit) {
  const float f = n.Float();
  // The code after a Fail() carries on as if the value were good, so these helpers rely on Fail()
  // throwing and not returning.
  if (f <= 0.f) n.Fail("must be positive");
  if (f > max) n.Fail("must be at most " + Number(max) + unit);
  return f;
}

std::vector<std::string> Sounds(const ContentNode& list) {
  std::vector<std::string> out;
  for (auto& n : list.Items()) {
    out.push_back(n.String());
    // An empty entry is reported on the entry itself, an empty list on the list.
    if (out.back().empty()) n.Fail("must name a sound");
  }
  if (out.empty()) list.Fail("name at least one sound");
  return out;
}

float Positive(const ContentNode& n) {
  const float f = n.Float();
  if (f <= 0.f) n.Fail("must be positive");
  return f;
}

float NotNegative(const ContentNode& n) {
  const float f = n.Float();
  if (f < 0.f) n.Fail("must not be negative");
  return f;
}

// The ranges of something that chases: it must bite before it has to chase.
void Ranges(const ContentNode& n, float& attack, float& pursue) {
  attack = Positive(n["attackRangeDist"]);
  pursue = NotNegative(n["pursueRangeDist"]);
  // Equal distances pass: attack 2 with pursue 2 is accepted, attack 2 with pursue 1.5 is not.
  if (pursue < attack) n["pursueRangeDist"].Fail("is below attackRangeDist");
}

// Linear search returning a pointer into the vector, or null when nothing matches. The pointer
// lasts only as long as the vector is neither changed nor destroyed.
template <class T>
const T* FindByName(const std::vector<T>& list, std::string_view name) {
  for (auto& t : list)
    if (t.name == name) return &t;
  return nullptr;
}

const char* KindName(PopulationCatalog::TemplateKind k) {
  switch (k) {
    case PopulationCatalog::TemplateKind::Animal:
      return "animal";
    case PopulationCatalog::TemplateKind::Mate:
      return "mate";
    case PopulationCatalog::TemplateKind::Person:
      return "person";
    case PopulationCatalog::TemplateKind::Car:
      return "car";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // when a new kind is not handled.
  return "?";
}

}  // namespace

const PopulationCatalog::Animal* PopulationCatalog::FindAnimal(std::string_view name) const {
  return FindByName(animals, name);
}
const PopulationCatalog::Person* PopulationCatalog::FindPerson(std::string_view name) const {
  return FindByName(people, name);
}
const PopulationCatalog::Car* PopulationCatalog::FindCar(std::string_view name) const { return FindByName(cars, name); }
const PopulationCatalog::Table* PopulationCatalog::FindTable(std::string_view id) const {
  // Tables are keyed by id and have no name member, so FindByName does not fit here.
  for (auto& t : tables)
    if (t.id == id) return &t;
  return nullptr;
}

PopulationCatalog PopulationCatalog::Load(const std::filesystem::path& file) {
  const nlohmann::json doc = ContentNode::ParseFile(file);
  const std::string fileName = file.filename().string();
  const ContentNode root(doc, fileName, "");
  PopulationCatalog c;
  // One map for all four kinds, so an animal and a car cannot share a name. The stored kind is
  // what the tables are checked against further down.
  std::unordered_map<std::string, TemplateKind> names;  // every template name, of every kind
  auto name = [&](const ContentNode& n, TemplateKind kind) {
    std::string s = n["name"].String();
    if (s.empty()) n["name"].Fail("must not be empty");
    // emplace leaves an existing entry alone and returns false, which is how a repeated name is
    // noticed.
    if (!names.emplace(s, kind).second) n["name"].Fail("the template name \"" + s + "\" is used twice");
    return s;
  };

  for (auto& n : root["animals"].Items()) {
    Animal a;
    a.name = name(n, TemplateKind::Animal);
    const std::string t = n["temperament"].String();
    if (t == "aggressive")
      a.temperament = Temperament::Aggressive;
    else if (t == "peaceful")
      a.temperament = Temperament::Peaceful;
    else if (t == "coward")
      a.temperament = Temperament::Coward;
    else
      n["temperament"].Fail("expected \"aggressive\", \"peaceful\" or \"coward\"");
    const std::string size = n["size"].String();
    if (size == "small")
      a.size = Size::Small;
    else if (size == "medium")
      a.size = Size::Medium;
    else if (size == "large")
      a.size = Size::Large;
    else
      n["size"].Fail("expected \"small\", \"medium\" or \"large\"");
    a.speed = Positive(n["speed"]);
    a.health = Positive(n["health"]);
    a.xp = n["xp"].Int(0, 100000);
    if (a.temperament == Temperament::Coward) {
      // A coward never bites or chases: only its flight distance matters.
      a.damage = n.Has("damage") ? NotNegative(n["damage"]) : 0.f;
      // Still required for a coward, because this is the distance inside which it flees; damage
      // and pursueRangeDist may be left out and then become 0.
      a.attackRangeDist = Positive(n["attackRangeDist"]);
      a.pursueRangeDist = n.Has("pursueRangeDist") ? NotNegative(n["pursueRangeDist"]) : 0.f;
    } else {
      a.damage = Positive(n["damage"]);
      // Aggressive and peaceful animals both need a bite above 0 and a pursue range no shorter
      // than the attack range.
      Ranges(n, a.attackRangeDist, a.pursueRangeDist);
    }
    a.soundOnGetHit = Sounds(n["soundOnGetHit"]);
    a.soundOnDie = Sounds(n["soundOnDie"]);
    const ContentNode m = n["model"];
    a.model.scale = Bounded(m["scale"], kAnimalScaleMax, "");
    a.model.color = m["color"].Color();
    a.model.accent = m.Color("accent", a.model.accent);
    if (auto body = m.Optional("body")) {
      // The two arrays run in parallel: entry i of keys is read into entry i of parts, so a new
      // proportion goes at the same place in both and raises the loop's 6. A key that is absent
      // keeps the model's default.
      float* parts[] = {&a.model.length, &a.model.height, &a.model.head, &a.model.legs, &a.model.tail, &a.model.ears};
      const char* keys[] = {"length", "height", "head", "legs", "tail", "ears"};
      for (int i = 0; i < 6; ++i)
        if (body->Has(keys[i])) *parts[i] = (*body)[keys[i]].Float(0.f, 3.f);
      // Head, legs, tail and ears may be 0 to leave the part out, but a body without length or
      // height is refused.
      if (a.model.length <= 0.f || a.model.height <= 0.f) body->Fail("length and height must be positive");
      a.model.legCount = body->Int("legCount", a.model.legCount);
      if (a.model.legCount != 2 && a.model.legCount != 4) (*body)["legCount"].Fail("expected 2 or 4");
    }
    c.animals.push_back(std::move(a));
  }
  if (auto items = root.Optional("mates"))
    for (auto& n : items->Items()) c.mates.push_back({name(n, TemplateKind::Mate)});
  if (auto items = root.Optional("people"))
    for (auto& n : items->Items()) {
      Person p;
      p.name = name(n, TemplateKind::Person);
      p.coward = n["coward"].Bool();
      p.speed = Positive(n["speed"]);
      // A coward may leave damage out and gets 0; a brave person must have a value above 0.
      p.damage = p.coward ? (n.Has("damage") ? NotNegative(n["damage"]) : 0.f) : Positive(n["damage"]);
      p.health = Positive(n["health"]);
      // Unlike cowardly animals, cowardly people need both ranges too.
      Ranges(n, p.attackRangeDist, p.pursueRangeDist);
      p.soundOnGetHit = Sounds(n["soundOnGetHit"]);
      if (auto m = n.Optional("model")) {
        p.model.height = m->Has("height") ? Bounded((*m)["height"], kPersonHeightMax, " m") : p.model.height;
        p.model.skin = m->Color("skin", p.model.skin);
        p.model.shirt = m->Color("shirt", p.model.shirt);
        p.model.trousers = m->Color("trousers", p.model.trousers);
      }
      c.people.push_back(std::move(p));
    }
  if (auto items = root.Optional("cars"))
    for (auto& n : items->Items()) {
      Car car;
      car.name = name(n, TemplateKind::Car);
      car.speed = Positive(n["speed"]);
      car.destructionForce = NotNegative(n["destructionForce"]);
      car.damping = Positive(n["damping"]);
      // The effect is optional, and an absent key gives the empty string that stands for none.
      car.onDestroyFx = n.String("onDestroyFx", "");
      car.size = n["size"].Vec3();
      if (car.size.x <= 0.f || car.size.y <= 0.f || car.size.z <= 0.f) n["size"].Fail("every side must be positive");
      if (car.size.x > kCarSideMax || car.size.y > kCarSideMax || car.size.z > kCarSideMax)
        n["size"].Fail("every side must be at most " + Number(kCarSideMax) + " m");
      car.color = n["color"].Color();
      c.cars.push_back(std::move(car));
    }

  // Read last on purpose: each table entry is looked up among the template names, so animals,
  // mates, people and cars must already be in the map.
  const ContentNode tables = root["tables"];
  if (!tables.Json().is_object()) tables.Fail("expected an object of named lists");
  for (auto& [id, value] : tables.Json().items()) {
    const ContentNode list(value, fileName, "tables." + id);
    Table t;
    t.id = id;
    for (auto& item : list.Items()) {
      std::string n = item.String();
      auto it = names.find(n);
      if (it == names.end()) item.Fail("no animal, mate, person or car is named \"" + n + "\"");
      // The first name decides the table's kind and the later ones must agree. A table that starts
      // with an animal and then lists a car fails on the car.
      if (t.names.empty())
        t.kind = it->second;
      else if (it->second != t.kind)
        item.Fail("\"" + n + "\" is a " + KindName(it->second) + " in a table of " + KindName(t.kind) + " templates");
      // Repeated names are kept, since listing a name twice is how it gets a double share of the
      // draws.
      t.names.push_back(std::move(n));
    }
    if (t.names.empty()) list.Fail("a table needs at least one name");
    c.tables.push_back(std::move(t));
  }
  return c;
}

void PopulationCatalog::CheckPlacements(const WorldLayout& world, std::string_view worldFile) const {
  // Takes the path of the field along, so the error points at the exact entry of the world file. A
  // missing table is reported before a table of the wrong kind.
  auto check = [&](const std::string& path, const std::string& table, TemplateKind kind) {
    const Table* t = FindTable(table);
    if (!t)
      throw ContentError(std::string(worldFile) + ": " + path + ": no spawn table \"" + table +
                         "\" in population.json");
    if (t->kind != kind)
      throw ContentError(std::string(worldFile) + ": " + path + ": table \"" + table + "\" holds " + KindName(t->kind) +
                         " templates, not " + KindName(kind) + " templates");
  };
  for (std::size_t i = 0; i < world.spawners.size(); ++i) {
    const auto& s = world.spawners[i];
    // A spawner of the mate kind needs a mate table; any other spawner needs a table of animals.
    check("spawners[" + std::to_string(i) + "].table", s.table,
          s.kind == WorldLayout::SpawnerPlacement::Kind::Mate ? TemplateKind::Mate : TemplateKind::Animal);
  }
  for (std::size_t i = 0; i < world.pathControllers.size(); ++i) {
    const auto& p = world.pathControllers[i];
    // The same split for walkers: People need person templates, any other kind needs cars.
    check("pathControllers[" + std::to_string(i) + "].table", p.table,
          p.kind == WorldLayout::WalkerKind::People ? TemplateKind::Person : TemplateKind::Car);
  }
}

}  // namespace Thornquill::Game
