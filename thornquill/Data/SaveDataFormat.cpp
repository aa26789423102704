#include "thornquill/Data/SaveDataFormat.h"

#include <bit>
#include <cstring>
#include <map>
#include <memory>

#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "thornquill/Data/AchievementSaveData.h"
#include "thornquill/Data/CustomizationSaveData.h"
#include "thornquill/Data/HomeSaveData.h"
#include "thornquill/Data/LevelSaveData.h"
#include "thornquill/Data/MoneySaveData.h"
#include "thornquill/Data/SkillSaveData.h"
#include "thornquill/Data/UpgradeSaveData.h"

namespace Thornquill::Data {
namespace {

using nrbf::ClassInfo;
using nrbf::FormatError;
using nrbf::Graph;
using nrbf::Node;
using nrbf::NodeKind;
using nrbf::PrimitiveType;
using nrbf::TypeSpec;
using nrbf::Value;
using Skills::SkillData;
using Phenotype = Data::CustomizationData::Phenotype;

constexpr const char* kListPrefix = "System.Collections.Generic.List`1[[";
constexpr const char* kSavable = "Thornquill.Data.ISavable";
constexpr const char* kUpgrade = "Thornquill.Data.UpgradeSaveData";
constexpr const char* kCustomization = "Thornquill.Data.CustomizationSaveData";
constexpr const char* kSaveAnimal = "Thornquill.Data.CustomizationSaveData+SaveAnimal";
constexpr const char* kPhenotype = "Thornquill.Menu.Customization.CustomizationData+Phenotype";
constexpr const char* kLevel = "Thornquill.Data.Levels.LevelSaveData";
constexpr const char* kMoney = "Thornquill.Data.MoneySaveData";
constexpr const char* kSkill = "Thornquill.Skills.SkillSaveData";
constexpr const char* kCharacter = "Thornquill.Skills.SkillData+CharacterSkills";
constexpr const char* kCharType = "Thornquill.Skills.SkillData+CharType";
constexpr const char* kGender = "Thornquill.Skills.SkillData+Gender";
constexpr const char* kHome = "Thornquill.Data.HomeSaveData";
constexpr const char* kAchievement = "Thornquill.Data.AchievementSaveData";
constexpr const char* kAchieveSave = "Thornquill.Data.AchievementSaveData+AchieveSave";
constexpr const char* kActionInt =
    "System.Action`1[[System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

std::string ListOf(const std::string& element, const std::string& library) {
  return std::string(kListPrefix) + element + ", " + library + "]]";
}

// The class layouts of one library name, built once.
struct Layouts {
  explicit Layouts(const std::string& lib) {
    const auto I = TypeSpec::Primitive(PrimitiveType::Int32);
    const auto B = TypeSpec::Primitive(PrimitiveType::Boolean);
    const auto C = [&](const std::string& name) { return TypeSpec::Class(name, lib); };
    root = {ListOf(kSavable, lib), "", {"_items", "_size", "_version"}, {C(std::string(kSavable) + "[]"), I, I}};
    upgrade = {kUpgrade, lib, {"currentUpgradeLevel"}, {TypeSpec::PrimitiveArray(PrimitiveType::Int32)}};
    customization = {kCustomization,
                     lib,
                     {"firstLaunch", "showTutorial", "cameraIndex", "animals", "phenotype", "skinCurrentIndex",
                      "animalCurrentIndex"},
                     {B, B, I, C(std::string(kSaveAnimal) + "[]"), C(kPhenotype), I, I}};
    saveAnimal = {
        kSaveAnimal,
        lib,
        {"playerBoughtAnimal", "babyBoughtAnimal", "playerBoughtSkin", "babyBoughtSkin"},
        {B, B, TypeSpec::PrimitiveArray(PrimitiveType::Boolean), TypeSpec::PrimitiveArray(PrimitiveType::Boolean)}};
    phenotype.name = kPhenotype;
    phenotype.library = lib;
    for (const char* n : Phenotype::Names()) {
      phenotype.memberNames.emplace_back(n);
      phenotype.memberTypes.push_back(I);
    }
    level = {kLevel, lib, {"startedLevels"}, {TypeSpec::PrimitiveArray(PrimitiveType::Int32)}};
    money = {kMoney, lib, {"gold", "food"}, {I, I}};
    skill = {kSkill, lib, {"characters"}, {TypeSpec::SystemClass(ListOf(kCharacter, lib))}};
    characterList = {
        ListOf(kCharacter, lib), "", {"_items", "_size", "_version"}, {C(std::string(kCharacter) + "[]"), I, I}};
    character = {
        kCharacter,
        lib,
        {"LevelChanged", "XpChanged", "SkillPointsChanged", "name", "skillPointsAvailable", "skillLifePoints",
         "skillEnergyPoints", "skillAttackPoints", "level", "currentXp", "charType", "gender", "avatarNum", "breedNum"},
        {TypeSpec::SystemClass(kActionInt), TypeSpec::SystemClass("System.Action"),
         TypeSpec::SystemClass("System.Action"), TypeSpec::String(), I, I, I, I, I, I, C(kCharType), C(kGender), I, I}};
    charType = {kCharType, lib, {"value__"}, {I}};
    gender = {kGender, lib, {"value__"}, {I}};
    home = {kHome,
            lib,
            {"homeTutorialFinished", "boughtImprovements"},
            {B, TypeSpec::PrimitiveArray(PrimitiveType::Boolean)}};
    achievement = {
        kAchievement, lib, {"achievementTutorFinished", "achieveSavings"}, {B, C(std::string(kAchieveSave) + "[]")}};
    achieveSave = {kAchieveSave, lib, {"acquired", "value", "completed"}, {B, I, B}};
    library = lib;
  }
  std::string library;
  ClassInfo root, upgrade, customization, saveAnimal, phenotype, level, money, skill, characterList, character,
      charType, gender, home, achievement, achieveSave;
};

const Layouts& LayoutsFor(std::string_view library) {
  static std::map<std::string, std::unique_ptr<Layouts>, std::less<>> cache;
  auto it = cache.find(library);
  if (it == cache.end())
    it = cache.emplace(std::string(library), std::make_unique<Layouts>(std::string(library))).first;
  return *it->second;
}

// --- writing ----------------------------------------------------------------------------

Node& IntArray(Graph& g, const std::vector<int>& v) { return g.NewInt32Array(v); }
Node& BoolArray(Graph& g, const std::vector<bool>& v) { return g.NewBoolArray(v); }

Node& GenericList(Graph& g, const ClassInfo& listCls, TypeSpec element, const std::vector<Value>& items) {
  Node& list = g.NewClass(listCls);
  Node& array = g.NewArray(std::move(element), ListCapacity(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) array.values[i] = items[i];
  list.values = {Value::Of(&array), Value::Int32(static_cast<std::int32_t>(items.size())),
                 Value::Int32(static_cast<std::int32_t>(items.size()))};
  return list;
}

Node& RecordNode(Graph& g, const Layouts& L, const ISavable& r) {
  if (auto* u = dynamic_cast<const UpgradeSaveData*>(&r)) {
    Node& n = g.NewClass(L.upgrade);
    n.values[0] = Value::Of(&IntArray(g, u->currentUpgradeLevel));
    return n;
  }
  if (auto* c = dynamic_cast<const CustomizationSaveData*>(&r)) {
    Node& n = g.NewClass(L.customization);
    Node& animals = g.NewArray(TypeSpec::Class(kSaveAnimal, L.library), c->animals.size());
    for (std::size_t i = 0; i < c->animals.size(); ++i) {
      const auto& a = c->animals[i];
      Node& s = g.NewClass(L.saveAnimal, true);
      s.values = {Value::Bool(a.playerBoughtAnimal), Value::Bool(a.babyBoughtAnimal),
                  Value::Of(&BoolArray(g, a.playerBoughtSkin)), Value::Of(&BoolArray(g, a.babyBoughtSkin))};
      animals.values[i] = Value::Of(&s);
    }
    Node& p = g.NewClass(L.phenotype);
    for (std::size_t i = 0; i < Phenotype::kCount; ++i) p.values[i] = Value::Int32(c->phenotype.At(i));
    n.values = {Value::Bool(c->firstLaunch),
                Value::Bool(c->showTutorial),
                Value::Int32(c->cameraIndex),
                Value::Of(&animals),
                Value::Of(&p),
                Value::Int32(c->skinCurrentIndex),
                Value::Int32(c->animalCurrentIndex)};
    return n;
  }
  if (auto* l = dynamic_cast<const LevelSaveData*>(&r)) {
    Node& n = g.NewClass(L.level);
    n.values[0] = Value::Of(&IntArray(g, l->startedLevels));
    return n;
  }
  if (auto* m = dynamic_cast<const MoneySaveData*>(&r)) {
    Node& n = g.NewClass(L.money);
    n.values = {Value::Int32(m->gold), Value::Int32(m->food)};
    return n;
  }
  if (auto* s = dynamic_cast<const Data::SkillSaveData*>(&r)) {
    Node& n = g.NewClass(L.skill);
    std::vector<Value> items;
    for (const auto& ch : s->characters) {
      if (!ch) {
        items.push_back(Value::Null());
        continue;
      }
      Node& c = g.NewClass(L.character);
      Node& type = g.NewClass(L.charType, true);
      type.values[0] = Value::Int32(static_cast<std::int32_t>(ch->charType));
      Node& gender = g.NewClass(L.gender, true);
      gender.values[0] = Value::Int32(static_cast<std::int32_t>(ch->gender));
      c.values = {Value::Null(),
                  Value::Null(),
                  Value::Null(),
                  ch->name ? Value::Of(&g.NewString(*ch->name)) : Value::Null(),
                  Value::Int32(ch->skillPointsAvailable),
                  Value::Int32(ch->skillLifePoints),
                  Value::Int32(ch->skillEnergyPoints),
                  Value::Int32(ch->skillAttackPoints),
                  Value::Int32(ch->level),
                  Value::Int32(ch->currentXp),
                  Value::Of(&type),
                  Value::Of(&gender),
                  Value::Int32(ch->avatarNum),
                  Value::Int32(ch->breedNum)};
      items.push_back(Value::Of(&c));
    }
    n.values[0] = Value::Of(&GenericList(g, L.characterList, TypeSpec::Class(kCharacter, L.library), items));
    return n;
  }
  if (auto* h = dynamic_cast<const HomeSaveData*>(&r)) {
    Node& n = g.NewClass(L.home);
    n.values = {Value::Bool(h->homeTutorialFinished), Value::Of(&BoolArray(g, h->boughtImprovements))};
    return n;
  }
  if (auto* a = dynamic_cast<const AchievementSaveData*>(&r)) {
    Node& n = g.NewClass(L.achievement);
    Node& arr = g.NewArray(TypeSpec::Class(kAchieveSave, L.library), a->achieveSavings.size());
    for (std::size_t i = 0; i < a->achieveSavings.size(); ++i) {
      const auto& e = a->achieveSavings[i];
      if (!e) continue;
      Node& s = g.NewClass(L.achieveSave);
      s.values = {Value::Bool(e->acquired), Value::Int32(e->value), Value::Bool(e->completed)};
      arr.values[i] = Value::Of(&s);
    }
    n.values = {Value::Bool(a->achievementTutorFinished), Value::Of(&arr)};
    return n;
  }
  throw FormatError("a record of a kind the save file does not know");
}

// --- reading ----------------------------------------------------------------------------

// Where a value sits ("SkillSaveData.characters[2].level"), spelled out only for an error.
struct Path {
  const Path* parent = nullptr;
  const char* name = nullptr;  // a member, or the root's label
  long index = -1;             // an element, when name is null
  std::string Text() const {
    std::string t = parent ? parent->Text() : std::string();
    if (name) {
      if (!t.empty()) t += '.';
      t += name;
    } else {
      t += "[" + std::to_string(index) + "]";
    }
    return t;
  }
};
Path Member(const Path& p, const char* name) { return {&p, name, -1}; }
Path Element(const Path& p, std::size_t i) { return {&p, nullptr, static_cast<long>(i)}; }

[[noreturn]] void Bad(const Path& path, const std::string& what) { throw FormatError(path.Text() + ": " + what); }

const char* KindName(const Value& v) {
  if (v.IsNull()) return "null";
  if (v.IsPrimitive()) return nrbf::PrimitiveName(v.Type());
  switch (v.GetNode()->kind) {
    case NodeKind::String:
      return "a string";
    case NodeKind::Array:
      return "an array";
    case NodeKind::Class:
      return "an object";
  }
  return "?";
}

std::string Found(const Value& v) {
  if (v.IsNode() && v.GetNode()->kind == NodeKind::Class) return "an object of " + v.GetNode()->ClassName();
  return KindName(v);
}

const Value& MemberOf(const Node& obj, const char* member, const Path& path) {
  const Value* v = obj.Member(member);
  if (!v) Bad(Member(path, member), "missing");
  return *v;
}

int Int(const Node& obj, const char* member, const Path& path) {
  const Value& v = MemberOf(obj, member, path);
  auto i = v.AsInt32();
  if (!i) Bad(Member(path, member), std::string("expected an Int32, found ") + Found(v));
  return *i;
}

bool Bool(const Node& obj, const char* member, const Path& path) {
  const Value& v = MemberOf(obj, member, path);
  auto b = v.AsBool();
  if (!b) Bad(Member(path, member), std::string("expected a Boolean, found ") + Found(v));
  return *b;
}

int Enum(const Node& obj, const char* member, const Path& path) {
  const Value& v = MemberOf(obj, member, path);
  auto e = v.AsEnum();
  if (!e || *e < INT32_MIN || *e > INT32_MAX)
    Bad(Member(path, member), std::string("expected an enumeration value, found ") + Found(v));
  return static_cast<int>(*e);
}

// A one-dimensional array node, or nullptr for null.
const Node* ArrayOf(const Value& v, const Path& path) {
  if (v.IsNull()) return nullptr;
  const Node* n = v.GetNode();
  if (!n || n->kind != NodeKind::Array || n->lengths.size() != 1)
    Bad(path, std::string("expected an array, found ") + Found(v));
  return n;
}

// The elements of a primitive array member (none for a null array).
const std::pmr::vector<Value>* PrimitiveArray(const Node& obj, const char* member, const Path& path,
                                              PrimitiveType type) {
  const Path p = Member(path, member);
  const Node* a = ArrayOf(MemberOf(obj, member, path), p);
  if (!a) return nullptr;
  if (a->element.kind != nrbf::BinaryType::Primitive || a->element.primitive != type)
    Bad(p, std::string("expected an array of ") + nrbf::PrimitiveName(type));
  return &a->values;
}

std::vector<int> Ints(const Node& obj, const char* member, const Path& path) {
  std::vector<int> out;
  if (const auto* values = PrimitiveArray(obj, member, path, PrimitiveType::Int32)) {
    out.reserve(values->size());
    for (const Value& e : *values)
      out.push_back(static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(e.RawBits()))));
  }
  return out;
}

std::vector<bool> Bools(const Node& obj, const char* member, const Path& path) {
  std::vector<bool> out;
  if (const auto* values = PrimitiveArray(obj, member, path, PrimitiveType::Boolean)) {
    out.reserve(values->size());
    for (const Value& e : *values) out.push_back(e.RawBits() != 0);
  }
  return out;
}

// An object of the named class, or nullptr for null.
const Node* ObjectOf(const Value& v, const char* cls, const Path& path) {
  if (v.IsNull()) return nullptr;
  const Node* n = v.GetNode();
  if (!n || n->kind != NodeKind::Class || n->ClassName() != cls)
    Bad(path, std::string("expected an object of ") + cls + ", found " + Found(v));
  return n;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The elements of a generic list (its first _size slots), or none for a null list.
std::span<const Value> ListItems(const Value& v, const char* elementClass, const Path& path) {
  if (v.IsNull()) return {};
  const Node* list = v.GetNode();
  const auto& name = list ? list->ClassName() : std::string();
  const std::size_t prefix = std::strlen(kListPrefix), element = std::strlen(elementClass);
  if (!list || list->kind != NodeKind::Class || !StartsWith(name, kListPrefix) ||
      name.compare(prefix, element, elementClass) != 0 || name.size() <= prefix + element ||
      name[prefix + element] != ',')
    Bad(path, std::string("expected a list of ") + elementClass + ", found " + Found(v));
  const Node* items = ArrayOf(MemberOf(*list, "_items", path), Member(path, "_items"));
  const int size = Int(*list, "_size", path);
  const std::size_t capacity = items ? items->values.size() : 0;
  if (size < 0 || static_cast<std::size_t>(size) > capacity)
    Bad(Member(path, "_size"), std::to_string(size) + " elements in a list of capacity " + std::to_string(capacity));
  if (size == 0) return {};
  return std::span<const Value>(items->values.data(), static_cast<std::size_t>(size));
}

std::unique_ptr<ISavable> ReadRecord(const Node& n, const Path& path) {
  const std::string& cls = n.ClassName();
  if (cls == kUpgrade) {
    auto r = std::make_unique<UpgradeSaveData>();
    r->currentUpgradeLevel = Ints(n, "currentUpgradeLevel", path);
    return r;
  }
  if (cls == kCustomization) {
    auto r = std::make_unique<CustomizationSaveData>();
    r->firstLaunch = Bool(n, "firstLaunch", path);
    r->showTutorial = Bool(n, "showTutorial", path);
    r->cameraIndex = Int(n, "cameraIndex", path);
    const Path ap = Member(path, "animals");
    if (const Node* animals = ArrayOf(MemberOf(n, "animals", path), ap)) {
      r->animals.reserve(animals->values.size());
      for (std::size_t i = 0; i < animals->values.size(); ++i) {
        const Path ep = Element(ap, i);
        const Node* a = ObjectOf(animals->values[i], kSaveAnimal, ep);
        if (!a) Bad(ep, "a breed entry is null");
        auto& s = r->animals.emplace_back();
        s.playerBoughtAnimal = Bool(*a, "playerBoughtAnimal", ep);
        s.babyBoughtAnimal = Bool(*a, "babyBoughtAnimal", ep);
        s.playerBoughtSkin = Bools(*a, "playerBoughtSkin", ep);
        s.babyBoughtSkin = Bools(*a, "babyBoughtSkin", ep);
      }
    }
    const Path pp = Member(path, "phenotype");
    if (const Node* p = ObjectOf(MemberOf(n, "phenotype", path), kPhenotype, pp))
      for (std::size_t i = 0; i < Phenotype::kCount; ++i) r->phenotype.At(i) = Int(*p, Phenotype::Names()[i], pp);
    r->skinCurrentIndex = Int(n, "skinCurrentIndex", path);
    r->animalCurrentIndex = Int(n, "animalCurrentIndex", path);
    return r;
  }
  if (cls == kLevel) {
    auto r = std::make_unique<LevelSaveData>();
    r->startedLevels = Ints(n, "startedLevels", path);
    return r;
  }
  if (cls == kMoney) {
    auto r = std::make_unique<MoneySaveData>();
    r->gold = Int(n, "gold", path);
    r->food = Int(n, "food", path);
    return r;
  }
  if (cls == kSkill) {
    const Value& list = MemberOf(n, "characters", path);
    // A record without a list is treated as absent: the new-game player record applies.
    if (list.IsNull()) return nullptr;
    auto r = std::make_unique<Data::SkillSaveData>();
    const Path cp = Member(path, "characters");
    const auto items = ListItems(list, kCharacter, cp);
    r->characters.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Path ep = Element(cp, i);
      const Node* c = ObjectOf(items[i], kCharacter, ep);
      if (!c) continue;  // a null slot holds no character
      const Value& nameValue = MemberOf(*c, "name", ep);
      std::optional<std::string> name;
      if (const std::string* s = nameValue.AsString())
        name = *s;
      else if (!nameValue.IsNull())
        Bad(Member(ep, "name"), std::string("expected a string, found ") + Found(nameValue));
      r->characters.push_back(std::make_shared<SkillData::CharacterSkills>(
          Int(*c, "breedNum", ep), Int(*c, "avatarNum", ep), std::move(name), Int(*c, "skillPointsAvailable", ep),
          Int(*c, "skillLifePoints", ep), Int(*c, "skillAttackPoints", ep), Int(*c, "skillEnergyPoints", ep),
          Int(*c, "level", ep), Int(*c, "currentXp", ep), static_cast<SkillData::CharType>(Enum(*c, "charType", ep)),
          static_cast<SkillData::Gender>(Enum(*c, "gender", ep))));
    }
    return r;
  }
  if (cls == kHome) {
    auto r = std::make_unique<HomeSaveData>();
    r->homeTutorialFinished = Bool(n, "homeTutorialFinished", path);
    r->boughtImprovements = Bools(n, "boughtImprovements", path);
    return r;
  }
  if (cls == kAchievement) {
    auto r = std::make_unique<AchievementSaveData>();
    r->achievementTutorFinished = Bool(n, "achievementTutorFinished", path);
    const Path ap = Member(path, "achieveSavings");
    if (const Node* arr = ArrayOf(MemberOf(n, "achieveSavings", path), ap)) {
      r->achieveSavings.reserve(arr->values.size());
      for (std::size_t i = 0; i < arr->values.size(); ++i) {
        const Path ep = Element(ap, i);
        const Node* e = ObjectOf(arr->values[i], kAchieveSave, ep);
        if (e)
          r->achieveSavings.emplace_back(AchievementSaveData::AchieveSave(
              Bool(*e, "acquired", ep), Int(*e, "value", ep), Bool(*e, "completed", ep)));
        else
          r->achieveSavings.emplace_back(std::nullopt);
      }
    }
    return r;
  }
  Bad(path,
      "the save holds an object of " + (cls.empty() ? std::string("no class") : cls) + ", which is not a save record");
}

std::string ShortName(const std::string& cls) {
  const auto dot = cls.rfind('.');
  return dot == std::string::npos ? cls : cls.substr(dot + 1);
}

}  // namespace

std::size_t ListCapacity(std::size_t count) {
  if (count == 0) return 0;
  return std::max<std::size_t>(4, std::bit_ceil(count));
}

Graph SaveGraph(const SavableList& records, std::string_view library) {
  const Layouts& L = LayoutsFor(library);
  Graph g;
  std::vector<Value> items;
  items.reserve(records.size());
  for (const auto& r : records) items.push_back(r ? Value::Of(&RecordNode(g, L, *r)) : Value::Null());
  g.root = &GenericList(g, L.root, TypeSpec::Class(kSavable, L.library), items);
  return g;
}

std::vector<std::uint8_t> WriteSaveBytes(const SavableList& records, std::string_view library) {
  return nrbf::Write(SaveGraph(records, library));
}

SavableList ReadSaveGraph(const Graph& graph) {
  const Path root{nullptr, "the root list", -1};
  if (!graph.root) Bad(root, "missing");
  const auto items = ListItems(Value::Of(graph.root), kSavable, root);
  SavableList out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& v = items[i];
    if (v.IsNull()) continue;
    const Node* n = v.GetNode();
    if (!n || n->kind != NodeKind::Class) Bad(Element(root, i), std::string("expected a record, found ") + Found(v));
    const std::string& cls = n->ClassName();
    // Records are named by their class ("MoneySaveData.gold"); anything else by position.
    const std::string shortName = StartsWith(cls, "Thornquill.") ? ShortName(cls) : std::string();
    const Path named{nullptr, shortName.c_str(), -1};
    if (auto r = ReadRecord(*n, shortName.empty() ? Element(root, i) : named)) out.push_back(std::move(r));
  }
  return out;
}

SavableList ReadSaveBytes(std::span<const std::uint8_t> bytes) {
  // A save is plain data: a small tree without cycles.
  nrbf::ReadOptions options;
  options.maxArrayLength = 1u << 20;
  options.maxTotalValues = 1u << 22;
  options.maxDepth = 16;
  options.allowCycles = false;
  return ReadSaveGraph(nrbf::Read(bytes, options));
}

}  // namespace Thornquill::Data
