/*
 * Turns a list of save records into one ordered JSON object and back. Writing finds the concrete
 * class of each record by dynamic_cast and stores it under that class's key, so a second record of
 * the same class would replace the first. Reading refuses unknown top-level keys, then wraps each
 * record in a Field, which pairs a value with its path so that a fault deep inside names the exact
 * member. Member names stand both in the writer and in the reader's ExpectMembers lists, and the
 * two must be changed together.
 */
#include "thornquill/Data/SaveJson.h"

#include <climits>
#include <set>

#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

namespace Thornquill::Data {
namespace {

using Json = nlohmann::ordered_json;
using Skills::SkillData;
using Phenotype = Data::CustomizationData::Phenotype;

// The position of a name is the enumeration value it stands for, so names may not be reordered.
// Callers pass the length by hand (3 here, 2 for the genders), and it must grow with the table.
const char* const kCharTypes[] = {"Player", "Consort", "Baby"};
const char* const kGenders[] = {"Male", "Female"};

// An enumeration value by its name, or its number when it has none.
Json EnumJson(int v, const char* const* names, int count) {
  // The range check guards the table lookup. Character type 1 becomes "Consort", while 7 has no
  // name and stays the number 7, which Field::Enum accepts again, so odd values survive an export
  // and import.
  if (v >= 0 && v < count) return names[v];
  return v;
}

Json BoolArray(const std::vector<bool>& v) {
  Json a = Json::array();
  // Taking each element as a plain bool turns the proxy object of vector<bool> into a real value
  // before it reaches the JSON array.
  for (bool b : v) a.push_back(b);
  return a;
}

Json IntArray(const std::vector<int>& v) {
  Json a = Json::array();
  for (int i : v) a.push_back(i);
  return a;
}

// --- reading, with the path of every value -----------------------------------------------

class Field {
 public:
  Field(const Json& v, std::string path) : v_(v), path_(std::move(path)) {}

  [[noreturn]] void Fail(const std::string& what) const { throw SaveJsonError(path_ + ": " + what); }

  // An object holding exactly these members.
  void ExpectMembers(std::initializer_list<const char*> names) const {
    // Unknown members are looked for before missing ones, so a misspelt name is reported as it was
    // typed: {"gold": 1, "fod": 2} fails with "MoneySaveData.fod: unknown field", not with "food"
    // missing.
    if (!v_.is_object()) Fail("expected an object");
    std::set<std::string> allowed(names.begin(), names.end());
    for (const auto& [key, value] : v_.items())
      if (!allowed.count(key)) Field(value, path_ + "." + key).Fail("unknown field");
    // Indexing with the absent name gives a Field whose path already ends in that name, so the
    // message points at the member and not at its parent.
    for (const char* n : names)
      if (!v_.contains(n)) (*this)[n].Fail("missing");
  }
  Field operator[](const char* name) const {
    // Static because the returned Field keeps only a reference, which must outlive this call. An
    // absent member reads as null, and NullableString would accept that as a real null, so
    // ExpectMembers has to run first to catch the gap.
    static const Json null;
    if (!v_.is_object()) Fail("expected an object");
    auto it = v_.find(name);
    return Field(it == v_.end() ? null : *it, path_ + "." + name);
  }
  std::vector<Field> Items() const {
    if (!v_.is_array()) Fail("expected a list");
    std::vector<Field> out;
    // Each element gets its zero-based index in the path, for example
    // "SkillSaveData.characters[2]", and members read from it extend that path further.
    for (std::size_t i = 0; i < v_.size(); ++i) out.emplace_back(v_[i], path_ + "[" + std::to_string(i) + "]");
    return out;
  }
  bool IsNull() const { return v_.is_null(); }
  bool Bool() const {
    if (!v_.is_boolean()) Fail("expected true or false");
    return v_.get<bool>();
  }
  int Int() const {
    // The test is on the stored kind of number, not its value: 1.0 is held as floating point and
    // is refused although it is whole.
    if (!v_.is_number_integer()) Fail("expected a whole number");
    // Unsigned values are compared as unsigned. Read as a signed 64-bit number,
    // 18446744073709551615 would turn into -1 and pass the range test.
    if (v_.is_number_unsigned() ? v_.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)
                                : (v_.get<std::int64_t>() < INT_MIN || v_.get<std::int64_t>() > INT_MAX))
      Fail("expected a whole number from -2147483648 to 2147483647");
    return static_cast<int>(v_.get<std::int64_t>());
  }
  std::vector<int> Ints() const {
    std::vector<int> out;
    for (const Field& f : Items()) out.push_back(f.Int());
    return out;
  }
  std::vector<bool> Bools() const {
    std::vector<bool> out;
    for (const Field& f : Items()) out.push_back(f.Bool());
    return out;
  }
  int Enum(const char* const* names, int count) const {
    if (v_.is_string()) {
      const auto s = v_.get<std::string>();
      // The comparison is exact, including case: "Baby" gives 2, while "baby" fails with the list
      // of known names.
      for (int i = 0; i < count; ++i)
        if (s == names[i]) return i;
      std::string known;
      for (int i = 0; i < count; ++i) known += (i ? ", " : "") + std::string(names[i]);
      Fail("unknown name \"" + s + "\" (" + known + ", or a number)");
    }
    // A number is held only to the int range, not to the count of names, to match what EnumJson
    // writes for values without a name.
    return Int();
  }
  std::optional<std::string> NullableString() const {
    // Null and the empty string stay distinct: null gives nullopt, "" gives an empty string.
    if (v_.is_null()) return std::nullopt;
    if (!v_.is_string()) Fail("expected a string or null");
    return v_.get<std::string>();
  }

 private:
  // A reference into the caller's JSON tree, not a copy, so that tree must outlive each Field made
  // from it and must not be changed meanwhile.
  const Json& v_;
  std::string path_;
};

}  // namespace

Json SaveToJson(const SavableList& records) {
  Json root = Json::object();
  for (const auto& r : records) {
    // A null entry or a record of a class not tested here matches no branch and is left out
    // without an error.
    if (auto* u = dynamic_cast<const UpgradeSaveData*>(r.get())) {
      // The double braces matter: a braced list whose elements are all pairs starting with a
      // string becomes a JSON object, here with a single member.
      root["UpgradeSaveData"] = {{"currentUpgradeLevel", IntArray(u->currentUpgradeLevel)}};
    } else if (auto* c = dynamic_cast<const CustomizationSaveData*>(r.get())) {
      Json animals = Json::array();
      for (const auto& a : c->animals)
        animals.push_back({{"playerBoughtAnimal", a.playerBoughtAnimal},
                           {"babyBoughtAnimal", a.babyBoughtAnimal},
                           {"playerBoughtSkin", BoolArray(a.playerBoughtSkin)},
                           {"babyBoughtSkin", BoolArray(a.babyBoughtSkin)}});
      Json phenotype = Json::object();
      // Value and name are taken by the same index, so Names() and At() must keep one common
      // order. The reader pairs them in the same way.
      for (std::size_t i = 0; i < Phenotype::kCount; ++i) phenotype[Phenotype::Names()[i]] = c->phenotype.At(i);
      root["CustomizationSaveData"] = {{"firstLaunch", c->firstLaunch},
                                       {"showTutorial", c->showTutorial},
                                       {"cameraIndex", c->cameraIndex},
                                       {"animals", animals},
                                       {"phenotype", phenotype},
                                       {"skinCurrentIndex", c->skinCurrentIndex},
                                       {"animalCurrentIndex", c->animalCurrentIndex}};
    } else if (auto* l = dynamic_cast<const LevelSaveData*>(r.get())) {
      root["LevelSaveData"] = {{"startedLevels", IntArray(l->startedLevels)}};
    } else if (auto* m = dynamic_cast<const MoneySaveData*>(r.get())) {
      root["MoneySaveData"] = {{"gold", m->gold}, {"food", m->food}};
    } else if (auto* s = dynamic_cast<const Data::SkillSaveData*>(r.get())) {
      Json characters = Json::array();
      for (const auto& ch : s->characters) {
        // Null characters are dropped, so later ones move up: [A, null, B] is written as [A, B].
        // The achievement list below keeps its nulls instead.
        if (!ch) continue;
        characters.push_back({{"name", ch->name ? Json(*ch->name) : Json(nullptr)},
                              {"skillPointsAvailable", ch->skillPointsAvailable},
                              {"skillLifePoints", ch->skillLifePoints},
                              {"skillEnergyPoints", ch->skillEnergyPoints},
                              {"skillAttackPoints", ch->skillAttackPoints},
                              {"level", ch->level},
                              {"currentXp", ch->currentXp},
                              {"charType", EnumJson(static_cast<int>(ch->charType), kCharTypes, 3)},
                              {"gender", EnumJson(static_cast<int>(ch->gender), kGenders, 2)},
                              {"avatarNum", ch->avatarNum},
                              {"breedNum", ch->breedNum}});
      }
      root["SkillSaveData"] = {{"characters", characters}};
    } else if (auto* h = dynamic_cast<const HomeSaveData*>(r.get())) {
      root["HomeSaveData"] = {{"homeTutorialFinished", h->homeTutorialFinished},
                              {"boughtImprovements", BoolArray(h->boughtImprovements)}};
    } else if (auto* a = dynamic_cast<const AchievementSaveData*>(r.get())) {
      Json savings = Json::array();
      // An empty entry is written as null to hold its place, so the entries after it keep their
      // index when the list is read back.
      for (const auto& e : a->achieveSavings)
        savings.push_back(e ? Json{{"acquired", e->acquired}, {"value", e->value}, {"completed", e->completed}}
                            : Json(nullptr));
      root["AchievementSaveData"] = {{"achievementTutorFinished", a->achievementTutorFinished},
                                     {"achieveSavings", savings}};
    }
  }
  return root;
}

// The result follows the order of the branches below, whatever the order of the keys: an object
// with MoneySaveData before UpgradeSaveData still gives the upgrade record first. An empty object
// gives an empty list.
SavableList SaveFromJson(const Json& json) {
  static const char* const kRecords[] = {"UpgradeSaveData",    "CustomizationSaveData", "LevelSaveData",
                                         "MoneySaveData",      "SkillSaveData",         "HomeSaveData",
                                         "AchievementSaveData"};
  if (!json.is_object()) throw SaveJsonError("(top): expected an object with the save records");
  // Every key is checked before a record is built. Without this pass a misspelt record name would
  // simply be skipped by the contains() tests below, and its data lost without a message.
  for (const auto& [key, value] : json.items()) {
    bool known = false;
    for (const char* k : kRecords) known |= key == k;
    if (!known)
      throw SaveJsonError(key +
                          ": unknown record (expected UpgradeSaveData, CustomizationSaveData, LevelSaveData, "
                          "MoneySaveData, SkillSaveData, HomeSaveData or AchievementSaveData)");
  }
  SavableList out;
  // The contains() test must come before the lookup, since operator[] on a const JSON object
  // requires the key to exist.
  if (json.contains("UpgradeSaveData")) {
    const Field f(json["UpgradeSaveData"], "UpgradeSaveData");
    f.ExpectMembers({"currentUpgradeLevel"});
    auto r = std::make_unique<UpgradeSaveData>();
    // The length is not checked here. UpgradeSaveData::Load sets upgrades beyond the end of the
    // list to level 0 and ignores surplus levels.
    r->currentUpgradeLevel = f["currentUpgradeLevel"].Ints();
    out.push_back(std::move(r));
  }
  if (json.contains("CustomizationSaveData")) {
    const Field f(json["CustomizationSaveData"], "CustomizationSaveData");
    f.ExpectMembers({"firstLaunch", "showTutorial", "cameraIndex", "animals", "phenotype", "skinCurrentIndex",
                     "animalCurrentIndex"});
    auto r = std::make_unique<CustomizationSaveData>();
    r->firstLaunch = f["firstLaunch"].Bool();
    r->showTutorial = f["showTutorial"].Bool();
    r->cameraIndex = f["cameraIndex"].Int();
    for (const Field& a : f["animals"].Items()) {
      a.ExpectMembers({"playerBoughtAnimal", "babyBoughtAnimal", "playerBoughtSkin", "babyBoughtSkin"});
      r->animals.emplace_back(a["playerBoughtAnimal"].Bool(), a["babyBoughtAnimal"].Bool(),
                              a["playerBoughtSkin"].Bools(), a["babyBoughtSkin"].Bools());
    }
    const Field p = f["phenotype"];
    // These names must equal Phenotype::Names(). A name found only there would be exported and
    // then refused here as an unknown field.
    p.ExpectMembers({"neckThick",      "neckSmall", "bellyThin",  "bellyFat", "tailThin",  "tailFat",   "cheekHairLong",
                     "cheekHairShort", "earsRound", "earsPointy", "noseBig",  "noseSmall", "bigEyes",   "cheekSmall",
                     "head1",          "head2",     "armsThick",  "armsThin", "handsBig",  "legsThick", "legsThin"});
    // Values are fetched by name, so the order of the members in the JSON does not matter.
    for (std::size_t i = 0; i < Phenotype::kCount; ++i) r->phenotype.At(i) = p[Phenotype::Names()[i]].Int();
    r->skinCurrentIndex = f["skinCurrentIndex"].Int();
    r->animalCurrentIndex = f["animalCurrentIndex"].Int();
    out.push_back(std::move(r));
  }
  if (json.contains("LevelSaveData")) {
    const Field f(json["LevelSaveData"], "LevelSaveData");
    f.ExpectMembers({"startedLevels"});
    auto r = std::make_unique<LevelSaveData>();
    r->startedLevels = f["startedLevels"].Ints();
    out.push_back(std::move(r));
  }
  if (json.contains("MoneySaveData")) {
    const Field f(json["MoneySaveData"], "MoneySaveData");
    f.ExpectMembers({"gold", "food"});
    auto r = std::make_unique<MoneySaveData>();
    r->gold = f["gold"].Int();
    r->food = f["food"].Int();
    out.push_back(std::move(r));
  }
  if (json.contains("SkillSaveData")) {
    const Field f(json["SkillSaveData"], "SkillSaveData");
    f.ExpectMembers({"characters"});
    auto r = std::make_unique<Data::SkillSaveData>();
    for (const Field& c : f["characters"].Items()) {
      c.ExpectMembers({"name", "skillPointsAvailable", "skillLifePoints", "skillEnergyPoints", "skillAttackPoints",
                       "level", "currentXp", "charType", "gender", "avatarNum", "breedNum"});
      // The constructor's order differs from the JSON: breedNum comes first and attack points come
      // before energy points. Most arguments are plain ints, so a swap would compile unnoticed.
      // C++ leaves their evaluation order open, so with several bad members any one of them may be
      // reported.
      r->characters.push_back(std::make_shared<SkillData::CharacterSkills>(
          c["breedNum"].Int(), c["avatarNum"].Int(), c["name"].NullableString(), c["skillPointsAvailable"].Int(),
          c["skillLifePoints"].Int(), c["skillAttackPoints"].Int(), c["skillEnergyPoints"].Int(), c["level"].Int(),
          c["currentXp"].Int(), static_cast<SkillData::CharType>(c["charType"].Enum(kCharTypes, 3)),
          static_cast<SkillData::Gender>(c["gender"].Enum(kGenders, 2))));
    }
    out.push_back(std::move(r));
  }
  if (json.contains("HomeSaveData")) {
    const Field f(json["HomeSaveData"], "HomeSaveData");
    f.ExpectMembers({"homeTutorialFinished", "boughtImprovements"});
    auto r = std::make_unique<HomeSaveData>();
    r->homeTutorialFinished = f["homeTutorialFinished"].Bool();
    r->boughtImprovements = f["boughtImprovements"].Bools();
    out.push_back(std::move(r));
  }
  if (json.contains("AchievementSaveData")) {
    const Field f(json["AchievementSaveData"], "AchievementSaveData");
    f.ExpectMembers({"achievementTutorFinished", "achieveSavings"});
    auto r = std::make_unique<AchievementSaveData>();
    r->achievementTutorFinished = f["achievementTutorFinished"].Bool();
    for (const Field& e : f["achieveSavings"].Items()) {
      // Null has to be handled before ExpectMembers, which refuses anything that is not an object.
      // The empty entry keeps the following ones at their index.
      if (e.IsNull()) {
        r->achieveSavings.push_back(std::nullopt);
        continue;
      }
      e.ExpectMembers({"acquired", "value", "completed"});
      r->achieveSavings.emplace_back(
          AchievementSaveData::AchieveSave(e["acquired"].Bool(), e["value"].Int(), e["completed"].Bool()));
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace Thornquill::Data
