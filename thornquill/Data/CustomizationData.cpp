/*
 * Reads breeds, skins and materials from one JSON file and answers lookups on them by breed and
 * skin index. FromFile reads the materials first, because each skin names one and is checked
 * against that map as it is read. The lookups test their indices before touching the vectors and
 * report a bad one as -1, an empty string or nullptr. Breed and skin positions are also what the
 * save data stores, so the order in the file matters to existing saves.
 */
#include "thornquill/Data/CustomizationData.h"

#include <set>
#include <utility>

#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data {

// The order must match the pointer table in At(): name i describes field i. A new shape value has
// to be added to both lists and to kCount.
const std::array<const char*, CustomizationData::Phenotype::kCount>& CustomizationData::Phenotype::Names() {
  static const std::array<const char*, kCount> names = {
      "neckThick",      "neckSmall", "bellyThin",  "bellyFat", "tailThin",  "tailFat",   "cheekHairLong",
      "cheekHairShort", "earsRound", "earsPointy", "noseBig",  "noseSmall", "bigEyes",   "cheekSmall",
      "head1",          "head2",     "armsThick",  "armsThin", "handsBig",  "legsThick", "legsThin"};
  return names;
}

// The table holds the addresses of this object's own members, so the returned reference writes
// straight into the field; At(2) is bellyThin, as Names()[2] says. The index is not checked and
// must be below kCount.
int& CustomizationData::Phenotype::At(std::size_t i) {
  int* fields[kCount] = {&neckThick,      &neckSmall, &bellyThin,  &bellyFat, &tailThin,  &tailFat,   &cheekHairLong,
                         &cheekHairShort, &earsRound, &earsPointy, &noseBig,  &noseSmall, &bigEyes,   &cheekSmall,
                         &head1,          &head2,     &armsThick,  &armsThin, &handsBig,  &legsThick, &legsThin};
  return *fields[i];
}

// Looks at the player's flag alone, so a skin with just babyBought set does not count. With bought
// flags false, true, true the result is 1.
int CustomizationData::FirstOwnedSkin(int breed) const {
  if (!HasBreed(breed)) return -1;
  const auto& skins = animal[Index(breed)].skins;
  for (std::size_t i = 0; i < skins.size(); ++i)
    if (skins[i].bought) return static_cast<int>(i);
  return -1;
}

std::string CustomizationData::TitleOf(int breed, const std::string& language) const {
  if (!HasBreed(breed)) return std::string();
  const Animal& a = animal[Index(breed)];
  // The asked language is tried first, then English. With titles for "en" alone, asking for "de"
  // gives the English one; with no titles at all the loop falls through to animalName.
  for (const std::string& code : {language, std::string("en")})
    if (auto t = a.title.find(code); t != a.title.end()) return t->second;
  return a.animalName;
}

// The pointer refers to an entry in the materials map, so it is good as long as this object and
// that entry exist. FromFile refuses skins without a material, so for loaded data nullptr means a
// bad breed or skin index.
const engine::render::AnimalSkin* CustomizationData::MaterialOf(int breed, int skin) const {
  if (!HasSkin(breed, skin)) return nullptr;
  const auto found = materials.find(animal[Index(breed)].skins[Index(skin)].playerSkin);
  return found == materials.end() ? nullptr : &found->second;
}

namespace {

using engine::render::SkinPattern;

SkinPattern PatternOf(const Utils::ContentNode& node) {
  static const std::pair<const char*, SkinPattern> names[] = {
      {"Solid", SkinPattern::Solid},     {"Spots", SkinPattern::Spots}, {"Stripes", SkinPattern::Stripes},
      {"Patches", SkinPattern::Patches}, {"Socks", SkinPattern::Socks}, {"Mask", SkinPattern::Mask}};
  const std::string name = node.String();
  // The match is exact, including case: "Spots" is found, "spots" is not. Fail throws, which is
  // why no value is returned after it.
  for (const auto& [n, p] : names)
    if (name == n) return p;
  node.Fail("\"" + name + "\" is not a pattern (Solid, Spots, Stripes, Patches, Socks or Mask)");
}

engine::render::AnimalSkin MaterialFrom(const Utils::ContentNode& m, const std::string& name) {
  engine::render::AnimalSkin skin;
  skin.name = name;
  // The skin's present colour goes in as the fallback, widened to four components with alpha 1;
  // the alpha of the result is dropped again.
  const auto colour = [&](const char* key, glm::vec3& into) { into = glm::vec3(m.Color(key, glm::vec4(into, 1.f))); };
  colour("base", skin.base);
  colour("belly", skin.belly);
  colour("accent", skin.accent);
  colour("nose", skin.nose);
  colour("eyes", skin.eyes);
  if (auto pattern = m.Optional("pattern")) skin.pattern = PatternOf(*pattern);
  if (auto scale = m.Optional("patternScale")) skin.patternScale = scale->Float(0.1f, 10.f);
  return skin;
}

// The body measures, each optional (the default animal's where one is not given).
engine::render::AnimalBuild BodyFrom(const Utils::ContentNode& b) {
  engine::render::AnimalBuild body;
  // The limits are applied to values given in the file. A missing key leaves the field as
  // AnimalBuild initialised it.
  const auto measure = [&](const char* key, float& into, float min, float max) {
    if (auto v = b.Optional(key)) into = v->Float(min, max);
  };
  measure("bodyLength", body.bodyLength, 0.2f, 2.f);
  measure("bodyRadius", body.bodyRadius, 0.05f, 0.5f);
  measure("legLength", body.legLength, 0.08f, 1.f);
  measure("legRadius", body.legRadius, 0.01f, 0.2f);
  measure("neckLength", body.neckLength, 0.03f, 0.6f);
  measure("neckRadius", body.neckRadius, 0.02f, 0.3f);
  measure("headRadius", body.headRadius, 0.04f, 0.4f);
  measure("snoutLength", body.snoutLength, 0.02f, 0.4f);
  measure("earLength", body.earLength, 0.02f, 0.4f);
  measure("tailLength", body.tailLength, 0.05f, 1.2f);
  measure("tailRadius", body.tailRadius, 0.01f, 0.2f);
  return body;
}

}  // namespace

CustomizationData CustomizationData::FromFile(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  CustomizationData data;
  data.assetName = "CustomizationData";
  // The section may be missing, but a breed needs a skin and a skin needs a material, so such a
  // file still fails at its first skin.
  if (auto materials = root.Optional("materials")) {
    // items() also walks arrays, giving "0", "1" and so on as keys, so without this test an array
    // would be taken for materials with those names.
    if (!materials->Json().is_object()) materials->Fail("expected an object of materials by name");
    for (const auto& [name, value] : materials->Json().items())
      data.materials[name] = MaterialFrom((*materials)[name], name);
  }
  std::set<std::string> names;
  for (const Utils::ContentNode& b : root["breeds"].Items()) {
    Animal a;
    a.animalName = b["animalName"].String();
    if (!names.insert(a.animalName).second) b["animalName"].Fail("the breed \"" + a.animalName + "\" is listed twice");
    a.price = b["price"].Int(0, 100000000);
    if (auto title = b.Optional("title")) {
      if (!title->Json().is_object()) title->Fail("expected the names by language code");
      for (const auto& [code, value] : title->Json().items()) a.title[code] = (*title)[code].String();
    }
    a.material = b.String("material", "");
    a.obj = b.String("obj", "");
    a.mateObj = b.String("mateObj", "");
    if (auto body = b.Optional("body")) a.body = BodyFrom(*body);
    // Sizes can be given in part: with maleMaxScale alone, babyBaseScale stays 0.5 and the other
    // two keep their defaults as well.
    if (auto size = b.Optional("animalSize")) {
      a.animalSize.babyBaseScale = size->Float("babyBaseScale", a.animalSize.babyBaseScale);
      a.animalSize.babyGrowthSpeed = size->Float("babyGrowthSpeed", a.animalSize.babyGrowthSpeed);
      a.animalSize.maleMaxScale = size->Float("maleMaxScale", a.animalSize.maleMaxScale);
      a.animalSize.femaleMaxScale = size->Float("femaleMaxScale", a.animalSize.femaleMaxScale);
    }
    for (const Utils::ContentNode& s : b["skins"].Items()) {
      Skin skin;
      skin.playerSkin = s["playerSkin"].String();
      // Catching an unknown name here reports it with its place in the file, instead of MaterialOf
      // returning nullptr later on.
      if (!data.materials.contains(skin.playerSkin))
        s["playerSkin"].Fail("no material \"" + skin.playerSkin + "\" under \"materials\"");
      skin.skinSpriteMale = s.String("skinSpriteMale", "");
      skin.skinSpriteFemale = s.String("skinSpriteFemale", "");
      skin.price = s["price"].Int(0, 100000000);
      a.skins.push_back(std::move(skin));
    }
    // The first skin of every breed is owned in a new game, so a breed needs one.
    if (a.skins.empty()) b["skins"].Fail("a breed needs at least one skin");
    data.animal.push_back(std::move(a));
  }
  // CustomizationSaveData falls back to breed 0 and skin 0 when a stored index is out of range.
  // This check and the one on empty skins keep that pair valid.
  if (data.animal.empty())
    root["breeds"].Fail("at least one breed is needed (the first one is the player's in a new game)");
  return data;
}

}  // namespace Thornquill::Data
