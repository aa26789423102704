/*
 * Turns the list of save records into a .NET binary-serialization stream and back. Writing goes
 * through DirectWriter, which emits the bytes in one pass over a queue of objects. Reading tries
 * DirectReader first, which accepts only the layout the writer produces; on a deviation it gives
 * up, and the generic nrbf reader builds a graph that ReadSaveGraph checks member by member with
 * named errors. SaveGraph builds the same content as a graph. These paths share the class layouts
 * in Layouts and depend on their member order, so a change to a record's fields must be made in
 * each of them.
 */
#include "thornquill/Data/SaveDataFormat.h"

#include <array>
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

// ListOf appends the element class, a comma, the library and the closing brackets. ListItems
// checks the same pieces when it reads a list.
constexpr const char* kListPrefix = "System.Collections.Generic.List`1[[";
// These names are stored in the file and need not match the C++ namespaces, as kLevel and
// kPhenotype show. Changing one makes existing saves unreadable, because both readers compare the
// text exactly.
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

// For element "A.B" and library "Lib" the result is the prefix followed by "A.B, Lib]]".
std::string ListOf(const std::string& element, const std::string& library) {
  return std::string(kListPrefix) + element + ", " + library + "]]";
}

// The classes of a save, as indices into a layout table.
enum Cls : std::uint8_t {
  // The values index byId, layoutBytes and both layoutIds_ arrays, so their order must equal that
  // of the byId initializer in Layouts. kClassCount serves as the array size and, in DirectReader,
  // as "no class found".
  kRootC,
  kUpgradeC,
  kCustomizationC,
  kSaveAnimalC,
  kPhenotypeC,
  kLevelC,
  kMoneyC,
  kSkillC,
  kCharacterListC,
  kCharacterC,
  kCharTypeC,
  kGenderC,
  kHomeC,
  kAchievementC,
  kAchieveSaveC,
  kClassCount
};
// The classes a slot of the root list may hold. Their order does not matter: each layout begins
// with a different class name, so at most one can match the bytes at hand.
constexpr Cls kRecordClasses[] = {kUpgradeC, kLevelC, kMoneyC, kSkillC, kHomeC, kAchievementC, kCustomizationC};

// In a save as the writer lays it out the root list is object 1 and the one library is 2.
constexpr std::int32_t kLibraryId = 2;

// Lowest byte first: 300 gives 2C 01 00 00. The shifts work on the unsigned form, so -1 gives four
// FF bytes.
void PutI32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(u >> (8 * i));
}
// The length goes first, seven bits to a byte with the lowest group leading; the top bit says that
// another byte follows. A length of 300 gives AC 02. The loop runs at least once, so an empty
// string still writes one zero byte.
void PutLps(std::string& out, std::string_view s) {
  auto n = static_cast<std::uint32_t>(s.size());
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    out += static_cast<char>(b);
  } while (n);
  out += s;
}

// What follows the record kind and the object id in the record that carries a class's
// layout: name, member names, member types, library. The same bytes nrbf::Write gives.
std::string LayoutBytes(const ClassInfo& cls) {
  std::string out;
  PutLps(out, cls.name);
  PutI32(out, static_cast<std::int32_t>(cls.memberNames.size()));
  for (const auto& m : cls.memberNames) PutLps(out, m);
  // All the kind bytes come first and the details follow in a second pass, so the two loops cannot
  // be merged. For MoneySaveData that is two Primitive bytes, then two Int32 codes. Kinds that
  // need no detail, such as a string, add nothing in the second pass.
  for (const TypeSpec& t : cls.memberTypes) out += static_cast<char>(t.kind);
  for (const TypeSpec& t : cls.memberTypes) {
    if (t.kind == nrbf::BinaryType::Primitive || t.kind == nrbf::BinaryType::PrimitiveArray) {
      out += static_cast<char>(t.primitive);
    } else if (t.kind == nrbf::BinaryType::SystemClass) {
      PutLps(out, t.className);
    } else if (t.kind == nrbf::BinaryType::Class) {
      PutLps(out, t.className);
      PutI32(out, kLibraryId);
    }
  }
  // A system class carries no library id. DirectWriter::Layout makes the same distinction when it
  // picks the record kind, and the two must agree.
  if (!cls.IsSystemClass()) PutI32(out, kLibraryId);
  return out;
}

// The element type of an array of a game class: Class, its name, the library.
std::string ElementBytes(const char* cls) {
  std::string out(1, static_cast<char>(nrbf::BinaryType::Class));
  PutLps(out, cls);
  PutI32(out, kLibraryId);
  return out;
}

// The class layouts of one library name, built once.
struct Layouts {
  explicit Layouts(const std::string& lib) {
    // The member order in each layout below is the order of the values in the stream. RecordNode,
    // DirectWriter and DirectReader fill or read values by position, so moving a member here means
    // moving it in all three.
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
    // The member names come from Phenotype itself. The code that copies values runs to kCount with
    // At(i), so name i has to describe value i.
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
    // Listed in the order of Cls: byId[kMoneyC] is byId[6], which is &money. The pointers refer to
    // members of this same object, so a copied or moved Layouts would still point at the old one;
    // both users hold it through a unique_ptr.
    byId = {&root,          &upgrade,   &customization, &saveAnimal, &phenotype, &level,       &money,      &skill,
            &characterList, &character, &charType,      &gender,     &home,      &achievement, &achieveSave};
    // Comes after the layouts and byId are filled, since each entry is encoded from the finished
    // ClassInfo.
    for (std::size_t c = 0; c < kClassCount; ++c) layoutBytes[c] = LayoutBytes(*byId[c]);
    savableElement = ElementBytes(kSavable);
    saveAnimalElement = ElementBytes(kSaveAnimal);
    characterElement = ElementBytes(kCharacter);
    achieveSaveElement = ElementBytes(kAchieveSave);
  }
  std::string library;
  ClassInfo root, upgrade, customization, saveAnimal, phenotype, level, money, skill, characterList, character,
      charType, gender, home, achievement, achieveSave;
  // For the direct encoding and decoding: the layouts by class, their layout records and
  // the element types of the four arrays of game classes.
  std::array<const ClassInfo*, kClassCount> byId{};
  std::array<std::string, kClassCount> layoutBytes;
  std::string savableElement, saveAnimalElement, characterElement, achieveSaveElement;
};

// Builds the layouts on the first request for a library name and keeps them for the rest of the
// run, so the returned reference stays valid. The transparent comparison lets the lookup use the
// view without making a string first.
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
  // The array has the list's capacity, not its count: seven records get eight slots. Only the
  // first items.size() slots are filled here.
  Node& array = g.NewArray(std::move(element), ListCapacity(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) array.values[i] = items[i];
  // The order is _items, _size, _version. The version is written as the item count; the readers do
  // not use it.
  list.values = {Value::Of(&array), Value::Int32(static_cast<std::int32_t>(items.size())),
                 Value::Int32(static_cast<std::int32_t>(items.size()))};
  return list;
}

// Builds the graph form of one record. The kind is found by trying each class in turn, and the
// values are set by position in the layout's member order. DirectWriter::Record and Object do the
// same job straight to bytes, so both must stay in step.
Node& RecordNode(Graph& g, const Layouts& L, const ISavable& r) {
  if (auto* u = dynamic_cast<const UpgradeSaveData*>(&r)) {
    Node& n = g.NewClass(L.upgrade);
    n.values[0] = Value::Of(&IntArray(g, u->currentUpgradeLevel));
    return n;
  }
  if (auto* c = dynamic_cast<const CustomizationSaveData*>(&r)) {
    Node& n = g.NewClass(L.customization);
    // A plain array, not a list, so its length is the exact count without spare slots.
    Node& animals = g.NewArray(TypeSpec::Class(kSaveAnimal, L.library), c->animals.size());
    for (std::size_t i = 0; i < c->animals.size(); ++i) {
      const auto& a = c->animals[i];
      // The extra argument is true for saveAnimal, charType and gender, the same three classes
      // that DirectWriter writes inline with negative ids.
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
      // A null character keeps its slot, so the positions of the others do not shift in the file.
      // Both readers leave such slots out of the list they build.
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
      // An empty entry leaves slot i unset and the rest stay at their own index. Position matters
      // here: the readers restore the gap as an empty optional.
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
  // Each Path points to its parent, forming a chain of locals on the stack. Building one allocates
  // nothing, so tracking positions costs little when no error occurs.
  const Path* parent = nullptr;
  const char* name = nullptr;  // a member, or the root's label
  long index = -1;             // an element, when name is null
  std::string Text() const {
    // The parents' text comes first. Root "SkillSaveData", member "characters", element 2 and
    // member "level" give "SkillSaveData.characters[2].level"; the dot is left out while the text
    // is still empty.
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
// The result keeps the address of `p`, so `p` must outlive it. Callers therefore hold parent paths
// in named locals and pass short-lived ones only straight to Bad or ArrayOf.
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

// Adds the class name for objects, since "an object" alone would not tell which wrong class was
// met.
std::string Found(const Value& v) {
  if (v.IsNode() && v.GetNode()->kind == NodeKind::Class) return "an object of " + v.GetNode()->ClassName();
  return KindName(v);
}

// A member the class does not have is an error, while a member holding null is returned as it is;
// the caller decides what null means.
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
  // The stored value can be wider than an int, so the bounds are tested before the cast below.
  // Whether it names a known enumerator is not checked.
  if (!e || *e < INT32_MIN || *e > INT32_MAX)
    Bad(Member(path, member), std::string("expected an enumeration value, found ") + Found(v));
  return static_cast<int>(*e);
}

// A one-dimensional array node, or nullptr for null.
const Node* ArrayOf(const Value& v, const Path& path) {
  if (v.IsNull()) return nullptr;
  const Node* n = v.GetNode();
  // A primitive has no node, so `!n` must be tested before the node is used. Arrays of more than
  // one dimension are refused because callers walk the values with a single index.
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
  // One check of the element type covers the whole array, which lets Ints and Bools take the raw
  // bits without testing each value.
  if (a->element.kind != nrbf::BinaryType::Primitive || a->element.primitive != type)
    Bad(p, std::string("expected an array of ") + nrbf::PrimitiveName(type));
  return &a->values;
}

// A null array and an empty array both give an empty vector. The low 32 bits of each value are
// taken as a signed number, so FFFFFFFF becomes -1.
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
  // The class name must match exactly. The library is not compared, so saves naming another
  // library are still accepted.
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
  // The element name must be followed directly by a comma, so a class whose name merely begins
  // with elementClass does not pass. What follows the comma, the library, is left open.
  const std::size_t prefix = std::strlen(kListPrefix), element = std::strlen(elementClass);
  if (!list || list->kind != NodeKind::Class || !StartsWith(name, kListPrefix) ||
      name.compare(prefix, element, elementClass) != 0 || name.size() <= prefix + element ||
      name[prefix + element] != ',')
    Bad(path, std::string("expected a list of ") + elementClass + ", found " + Found(v));
  const Node* items = ArrayOf(MemberOf(*list, "_items", path), Member(path, "_items"));
  const int size = Int(*list, "_size", path);
  // A null _items counts as capacity 0, which is valid only together with a size of 0.
  const std::size_t capacity = items ? items->values.size() : 0;
  // The negative test comes first because the cast would turn -1 into a huge number. With the size
  // bounded by the capacity, the returned span stays inside the array; slots past _size are
  // ignored. The span refers to the graph, which must stay alive while it is used.
  if (size < 0 || static_cast<std::size_t>(size) > capacity)
    Bad(Member(path, "_size"), std::to_string(size) + " elements in a list of capacity " + std::to_string(capacity));
  if (size == 0) return {};
  return std::span<const Value>(items->values.data(), static_cast<std::size_t>(size));
}

// Rebuilds one record from its object, looking members up by name, so their order in the stream
// does not matter here. A wrong type or a missing member throws with the full path. The result is
// null only for a SkillSaveData without a list.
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
        // A null array of breeds is read as empty, but a null entry inside it is an error:
        // skipping it would shift the breeds after it to the wrong index.
        if (!a) Bad(ep, "a breed entry is null");
        auto& s = r->animals.emplace_back();
        s.playerBoughtAnimal = Bool(*a, "playerBoughtAnimal", ep);
        s.babyBoughtAnimal = Bool(*a, "babyBoughtAnimal", ep);
        s.playerBoughtSkin = Bools(*a, "playerBoughtSkin", ep);
        s.babyBoughtSkin = Bools(*a, "babyBoughtSkin", ep);
      }
    }
    const Path pp = Member(path, "phenotype");
    // A null phenotype leaves the one the new record was constructed with.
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
      // Null and empty text are kept apart: null leaves the optional unset, "" sets it to an empty
      // string.
      std::optional<std::string> name;
      if (const std::string* s = nameValue.AsString())
        name = *s;
      else if (!nameValue.IsNull())
        Bad(Member(ep, "name"), std::string("expected a string, found ") + Found(nameValue));
      // The constructor takes attack before energy, while the stream holds energy before attack.
      // Both are ints, so swapping them would compile and silently exchange the two.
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
        // A null entry becomes an empty optional rather than being dropped, so entry i keeps its
        // index.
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
  // "Thornquill.Data.MoneySaveData" gives "MoneySaveData"; a name without a dot is returned whole.
  return dot == std::string::npos ? cls : cls.substr(dot + 1);
}

// --- direct encoding --------------------------------------------------------------------
// The records straight to bytes, in the order nrbf::Write would give their graph: objects
// numbered as they are first met, referenced objects queued breadth first, strings and
// value-type objects inline, a layout written once and then named by id, runs of nulls in
// arrays compressed.

// An output buffer written through a cursor, grown by doubling.
class Sink {
 public:
  // The buffer is sized at once, not just reserved, because Room hands out pointers into existing
  // bytes. n_ counts the bytes really written, and those beyond it are padding until Take cuts
  // them off.
  explicit Sink(std::size_t reserve) : buf_(reserve) {}
  // Claims k bytes and moves the cursor past them; the caller must fill them all. The pointer
  // holds only until the next call, as growth may move the buffer.
  std::uint8_t* Room(std::size_t k) {
    // Since n_ never exceeds the size, the subtraction cannot wrap. With 1024 bytes, 1020 used and
    // 8 wanted, 8 > 4 and the buffer grows to 2048. The n_ + k term covers requests larger than a
    // doubling.
    if (k > buf_.size() - n_) buf_.resize(std::max(buf_.size() * 2, n_ + k));
    std::uint8_t* p = buf_.data() + n_;
    n_ += k;
    return p;
  }
  void U8(std::uint8_t b) { *Room(1) = b; }
  void Bool(bool b) { U8(b ? 1 : 0); }
  void I32(std::int32_t v) {
    std::uint8_t* p = Room(4);
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
  }
  void Bytes(std::string_view s) {
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.empty()) std::memcpy(Room(s.size()), s.data(), s.size());
  }
  // The same length prefix as PutLps writes. The layout bytes come from there and names from here,
  // so both must use one encoding.
  void Lps(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      U8(b);
    } while (n);
    Bytes(s);
  }
  std::vector<std::uint8_t> Take() {
    // Cuts the unused tail before the buffer is handed over. Nothing may be written to the Sink
    // after this, because n_ still holds the old count.
    buf_.resize(n_);
    return std::move(buf_);
  }

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t n_ = 0;
};

// Record kinds of the stream.
enum : std::uint8_t {
  kRecClassWithId = 1,
  kRecSystemClass = 4,
  kRecClass = 5,
  kRecString = 6,
  kRecBinaryArray = 7,
  kRecReference = 9,
  kRecNull = 10,
  kRecEnd = 11,
  kRecLibrary = 12,
  kRecNulls256 = 13,
  kRecNulls = 14,
  kRecPrimitiveArray = 15,
};

// What a queued object is: which piece of which record it holds.
enum class Piece : std::uint8_t {
  // The piece also fixes the type behind the queued pointer: Animals and Phenotype carry the
  // CustomizationSaveData, CharacterList and Characters the SkillSaveData, while Ints and Bools
  // carry the vector itself. Each cast in Object must name the type that was queued.
  Records,
  Record,
  Ints,
  Bools,
  Animals,
  Phenotype,
  CharacterList,
  Characters,
  Character,
  Achievements,
  AchieveSave
};

// A rough size of the stream, so the buffer seldom grows.
std::size_t SizeHint(const SavableList& records) {
  // Only an estimate. If it is too small, Sink::Room enlarges the buffer; if too large, Take trims
  // it. The result is the same either way.
  std::size_t n = 1024;
  for (const auto& r : records) {
    if (auto* c = dynamic_cast<const CustomizationSaveData*>(r.get())) {
      n += 1024;
      for (const auto& a : c->animals) n += 32 + a.playerBoughtSkin.size() + a.babyBoughtSkin.size();
    } else if (auto* s = dynamic_cast<const Data::SkillSaveData*>(r.get())) {
      n += 1024 + 96 * s->characters.size();
    } else if (auto* a = dynamic_cast<const AchievementSaveData*>(r.get())) {
      n += 256 + 20 * a->achieveSavings.size();
    } else if (auto* u = dynamic_cast<const UpgradeSaveData*>(r.get())) {
      n += 128 + 4 * u->currentUpgradeLevel.size();
    } else if (auto* l = dynamic_cast<const LevelSaveData*>(r.get())) {
      n += 128 + 4 * l->startedLevels.size();
    } else if (auto* h = dynamic_cast<const HomeSaveData*>(r.get())) {
      n += 128 + h->boughtImprovements.size();
    } else {
      n += 128;
    }
  }
  return n;
}

// Writes one stream per instance, through a single call of Run. An object's fields go out at once,
// while arrays and objects it refers to are only numbered and queued, then written when their turn
// comes. Ids are given when a reference is written, so the order of calls decides the numbering
// that DirectReader expects.
class DirectWriter {
 public:
  DirectWriter(const Layouts& L, Sink& out) : L_(L), out_(out) {}

  void Run(const SavableList& records) {
    out_.U8(0);  // header: root object 1, format 1.0
    out_.I32(1);
    out_.I32(-1);
    out_.I32(1);
    out_.I32(0);
    // Id 1 belongs to the root list. The library then takes 2, and the first reference, to the
    // array of records, gets 3.
    next_ = 2;
    out_.U8(kRecLibrary);
    out_.I32(next_++);
    out_.Lps(L_.library);
    Layout(kRootC, 1);
    Ref(Piece::Records, &records);
    const auto size = static_cast<std::int32_t>(records.size());
    out_.I32(size);
    out_.I32(size);
    // By value: handling an object queues more.
    for (std::size_t head = 0; head < queue_.size(); ++head) Object(Item(queue_[head]));
    out_.U8(kRecEnd);
  }

 private:
  // `p` points into the caller's records, not at a copy, so they must not change or move while Run
  // is working.
  struct Item {
    Piece piece;
    const void* p;
    std::int32_t id;
  };

  // Writes the reference and promises an object with that id, which Object writes later. Skipping
  // the queue entry would leave a reference in the stream with no object behind it.
  void Ref(Piece piece, const void* p) {
    const std::int32_t id = next_++;
    out_.U8(kRecReference);
    out_.I32(id);
    queue_.push_back({piece, p, id});
  }

  // The record that starts an object of a class: its layout the first time, then its id.
  void Layout(Cls c, std::int32_t id) {
    // Zero means the layout has not been written yet, which works because no object has the id 0.
    // The stored id is negative for the inline classes, so the test must be for nonzero, not for
    // positive.
    if (const std::int32_t meta = layoutIds_[c]) {
      out_.U8(kRecClassWithId);
      out_.I32(id);
      out_.I32(meta);
      return;
    }
    // The first object of a class carries the layout, and later ones name that object's id
    // instead. If the first character has id 12, the second writes its own id and then 12.
    layoutIds_[c] = id;
    out_.U8(L_.byId[c]->IsSystemClass() ? kRecSystemClass : kRecClass);
    out_.I32(id);
    out_.Bytes(L_.layoutBytes[c]);
  }

  // `length` counts slots, including spare ones. The 1 is the number of dimensions.
  void ArrayStart(std::int32_t id, std::size_t length, const std::string& element) {
    out_.U8(kRecBinaryArray);
    out_.I32(id);
    out_.U8(0);  // single
    out_.I32(1);
    out_.I32(static_cast<std::int32_t>(length));
    out_.Bytes(element);
  }

  // `length` slots, each an object referred to (`at(i)` non-null) or null; runs of nulls
  // as one record.
  template <class At>
  void Slots(std::size_t length, Piece piece, At at) {
    // One character in a list of capacity 4 gives one reference and then a run of three nulls as
    // two bytes, kRecNulls256 and 3. Seven records in eight slots end with a single kRecNull.
    for (std::size_t i = 0; i < length;) {
      if (const void* p = at(i)) {
        Ref(piece, p);
        ++i;
        continue;
      }
      std::size_t run = 1;
      while (i + run < length && !at(i + run)) ++run;
      // The shortest form for the run is used. A count of 255 still fits in one byte; from 256 on
      // a four-byte count is needed.
      if (run == 1) {
        out_.U8(kRecNull);
      } else if (run < 256) {
        out_.U8(kRecNulls256);
        out_.U8(static_cast<std::uint8_t>(run));
      } else {
        out_.U8(kRecNulls);
        out_.I32(static_cast<std::int32_t>(run));
      }
      i += run;
    }
  }

  void Ints(std::int32_t id, const std::vector<int>& v) {
    out_.U8(kRecPrimitiveArray);
    out_.I32(id);
    out_.I32(static_cast<std::int32_t>(v.size()));
    out_.U8(static_cast<std::uint8_t>(PrimitiveType::Int32));
    // One request covers the whole array, so the loop can write through `p` without further growth
    // checks. Calling the Sink inside the loop could invalidate the pointer.
    std::uint8_t* p = out_.Room(4 * v.size());
    for (const int x : v) {
      const auto u = static_cast<std::uint32_t>(x);
      *p++ = static_cast<std::uint8_t>(u);
      *p++ = static_cast<std::uint8_t>(u >> 8);
      *p++ = static_cast<std::uint8_t>(u >> 16);
      *p++ = static_cast<std::uint8_t>(u >> 24);
    }
  }

  void Bools(std::int32_t id, const std::vector<bool>& v) {
    out_.U8(kRecPrimitiveArray);
    out_.I32(id);
    out_.I32(static_cast<std::int32_t>(v.size()));
    out_.U8(static_cast<std::uint8_t>(PrimitiveType::Boolean));
    std::uint8_t* p = out_.Room(v.size());
    for (const bool b : v) *p++ = b ? 1 : 0;
  }

  void Object(const Item& item) {
    switch (item.piece) {
      case Piece::Records: {
        const auto& records = *static_cast<const SavableList*>(item.p);
        // The slots follow the list's capacity, and the function passed below answers null for
        // those past the last record.
        ArrayStart(item.id, ListCapacity(records.size()), L_.savableElement);
        Slots(ListCapacity(records.size()), Piece::Record,
              [&](std::size_t i) -> const void* { return i < records.size() ? records[i].get() : nullptr; });
        return;
      }
      case Piece::Record:
        // The pointer was queued from an ISavable*, so it must be cast back to that type. Casting
        // straight to a concrete record would skip the conversion that the dynamic_casts in Record
        // perform.
        Record(*static_cast<const ISavable*>(item.p), item.id);
        return;
      case Piece::Ints:
        Ints(item.id, *static_cast<const std::vector<int>*>(item.p));
        return;
      case Piece::Bools:
        Bools(item.id, *static_cast<const std::vector<bool>*>(item.p));
        return;
      case Piece::Animals: {
        const auto& animals = static_cast<const CustomizationSaveData*>(item.p)->animals;
        ArrayStart(item.id, animals.size(), L_.saveAnimalElement);
        for (const auto& a : animals) {
          // An inline object uses up a number from the same counter but writes it negated: at
          // next_ == 20 its id is -20 and the next object gets 21. All breeds are written here,
          // one after another; their skin arrays follow later from the queue.
          Layout(kSaveAnimalC, -(next_++));
          out_.Bool(a.playerBoughtAnimal);
          out_.Bool(a.babyBoughtAnimal);
          Ref(Piece::Bools, &a.playerBoughtSkin);
          Ref(Piece::Bools, &a.babyBoughtSkin);
        }
        return;
      }
      case Piece::Phenotype: {
        const auto& p = static_cast<const CustomizationSaveData*>(item.p)->phenotype;
        Layout(kPhenotypeC, item.id);
        for (std::size_t i = 0; i < Phenotype::kCount; ++i) out_.I32(p.At(i));
        return;
      }
      case Piece::CharacterList: {
        const auto size = static_cast<std::int32_t>(static_cast<const SkillSaveData*>(item.p)->characters.size());
        Layout(kCharacterListC, item.id);
        // The list and its backing array are two objects with two ids. Both queue entries carry
        // the same SkillSaveData, and the piece tells them apart.
        Ref(Piece::Characters, item.p);
        out_.I32(size);
        out_.I32(size);
        return;
      }
      case Piece::Characters: {
        const auto& characters = static_cast<const SkillSaveData*>(item.p)->characters;
        const std::size_t capacity = ListCapacity(characters.size());
        ArrayStart(item.id, capacity, L_.characterElement);
        Slots(capacity, Piece::Character,
              [&](std::size_t i) -> const void* { return i < characters.size() ? characters[i].get() : nullptr; });
        return;
      }
      case Piece::Character: {
        const auto& ch = *static_cast<const SkillData::CharacterSkills*>(item.p);
        Layout(kCharacterC, item.id);
        out_.U8(kRecNull);  // the three events
        out_.U8(kRecNull);
        out_.U8(kRecNull);
        if (ch.name) {
          out_.U8(kRecString);
          // The name is written in place but still takes an id. Leaving the counter alone here
          // would shift later ids and break the match with DirectReader.
          out_.I32(next_++);
          out_.Lps(*ch.name);
        } else {
          out_.U8(kRecNull);
        }
        // Energy comes before attack, as in the layout; the values carry no names, so only their
        // order identifies them.
        out_.I32(ch.skillPointsAvailable);
        out_.I32(ch.skillLifePoints);
        out_.I32(ch.skillEnergyPoints);
        out_.I32(ch.skillAttackPoints);
        out_.I32(ch.level);
        out_.I32(ch.currentXp);
        Layout(kCharTypeC, -(next_++));
        out_.I32(static_cast<std::int32_t>(ch.charType));
        Layout(kGenderC, -(next_++));
        out_.I32(static_cast<std::int32_t>(ch.gender));
        out_.I32(ch.avatarNum);
        out_.I32(ch.breedNum);
        return;
      }
      case Piece::Achievements: {
        const auto& all = static_cast<const AchievementSaveData*>(item.p)->achieveSavings;
        ArrayStart(item.id, all.size(), L_.achieveSaveElement);
        Slots(all.size(), Piece::AchieveSave,
              [&](std::size_t i) -> const void* { return all[i] ? &*all[i] : nullptr; });
        return;
      }
      case Piece::AchieveSave: {
        const auto& e = *static_cast<const AchievementSaveData::AchieveSave*>(item.p);
        Layout(kAchieveSaveC, item.id);
        out_.Bool(e.acquired);
        out_.I32(e.value);
        out_.Bool(e.completed);
        return;
      }
    }
  }

  // Starts a record and writes its members in layout order. Plain values go out at once, while
  // arrays and nested objects become references, so interleaving them differently would change
  // both the bytes and the ids.
  void Record(const ISavable& r, std::int32_t id) {
    if (auto* u = dynamic_cast<const UpgradeSaveData*>(&r)) {
      Layout(kUpgradeC, id);
      Ref(Piece::Ints, &u->currentUpgradeLevel);
      return;
    }
    if (auto* c = dynamic_cast<const CustomizationSaveData*>(&r)) {
      Layout(kCustomizationC, id);
      out_.Bool(c->firstLaunch);
      out_.Bool(c->showTutorial);
      out_.I32(c->cameraIndex);
      // The record itself is queued, not its member, because Object casts these two pieces back to
      // CustomizationSaveData.
      Ref(Piece::Animals, c);
      Ref(Piece::Phenotype, c);
      out_.I32(c->skinCurrentIndex);
      out_.I32(c->animalCurrentIndex);
      return;
    }
    if (auto* l = dynamic_cast<const LevelSaveData*>(&r)) {
      Layout(kLevelC, id);
      Ref(Piece::Ints, &l->startedLevels);
      return;
    }
    if (auto* m = dynamic_cast<const MoneySaveData*>(&r)) {
      Layout(kMoneyC, id);
      out_.I32(m->gold);
      out_.I32(m->food);
      return;
    }
    if (auto* s = dynamic_cast<const Data::SkillSaveData*>(&r)) {
      Layout(kSkillC, id);
      Ref(Piece::CharacterList, s);
      return;
    }
    if (auto* h = dynamic_cast<const HomeSaveData*>(&r)) {
      Layout(kHomeC, id);
      out_.Bool(h->homeTutorialFinished);
      Ref(Piece::Bools, &h->boughtImprovements);
      return;
    }
    if (auto* a = dynamic_cast<const AchievementSaveData*>(&r)) {
      Layout(kAchievementC, id);
      out_.Bool(a->achievementTutorFinished);
      Ref(Piece::Achievements, a);
      return;
    }
    // Thrown part way through the stream. The bytes so far go away with the Sink in
    // WriteSaveBytes, and SaveData::Save catches the error before opening a file.
    throw FormatError("a record of a kind the save file does not know");
  }

  const Layouts& L_;
  Sink& out_;
  std::int32_t next_ = 1;
  // Must start as all zeros, since zero is the mark for a layout not written yet.
  std::array<std::int32_t, kClassCount> layoutIds_{};
  std::vector<Item> queue_;
};

// --- direct decoding --------------------------------------------------------------------
// The mirror of DirectWriter: the stream must hold, byte for byte, what the writer writes
// for some records (any library name; any list _version). Every deviation ends the
// decoding, and the generic reader takes the stream instead, so every error is still
// named by it. The reader's limits are counted the same way.

struct NotDirect {};

// Decodes one stream per instance, following the same queue and numbering as DirectWriter. Records
// are created empty, placed in out_, and filled as their queued pieces come up. NotDirect may be
// thrown at any point; the half-filled records are then dropped with the reader. The bytes and the
// options are held by pointer and reference and must outlive it.
class DirectReader {
 public:
  DirectReader(std::span<const std::uint8_t> bytes, const nrbf::ReadOptions& o)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), o_(o) {}

  SavableList Run() {
    Expect(0);
    ExpectI32(1);  // the root
    ExpectI32(-1);
    ExpectI32(1);
    ExpectI32(0);
    Expect(kRecLibrary);
    ExpectI32(kLibraryId);
    const std::string_view library = Lps();
    // The layouts of the last library name read on this thread: a file may name any
    // library, so only one set is kept.
    thread_local std::unique_ptr<Layouts> layouts;
    // Comparing the name first means repeated loads of files with the same library reuse the
    // encoded layouts. Being thread_local, the set is not shared between threads.
    if (!layouts || layouts->library != library) layouts = std::make_unique<Layouts>(std::string(library));
    L_ = layouts.get();
    // Ids 1 and 2 are already taken by the root and the library, so the counter resumes where the
    // writer's stands at this point.
    next_ = 3;
    Layout(kRootC, 1);
    // The reference comes before the size in the stream, but the queue entry needs both. The item
    // is therefore built first, completed with the size, and only then queued.
    Item records{Piece::Records, nullptr, Ref(), 0};
    const std::int32_t size = I32();
    (void)I32();  // _version
    if (size < 0) throw NotDirect{};
    records.n = static_cast<std::size_t>(size);
    queue_.push_back(records);
    // By value: handling an object queues more.
    for (std::size_t head = 0; head < queue_.size(); ++head) Object(Item(queue_[head]));
    Expect(kRecEnd);
    return std::move(out_);
  }

 private:
  // `p` points into a record that is still being filled. Records live on the heap behind
  // unique_ptr, so their address holds even when out_ reallocates.
  struct Item {
    Piece piece;
    void* p;
    std::int32_t id;
    std::size_t n;  // Records, Characters: the list's size; AchieveSave: its slot
  };

  // --- bytes ----------------------------------------------------------------------------
  std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
  void Need(std::size_t n) const {
    if (Left() < n) throw NotDirect{};
  }
  std::uint8_t U8() {
    Need(1);
    return *p_++;
  }
  void Expect(std::uint8_t b) {
    if (U8() != b) throw NotDirect{};
  }
  std::int32_t I32() {
    Need(4);
    const std::uint32_t u = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
                            static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return static_cast<std::int32_t>(u);
  }
  void ExpectI32(std::int32_t v) {
    if (I32() != v) throw NotDirect{};
  }
  bool Bool() { return U8() != 0; }
  // Looks ahead without moving the cursor, so RecordLayout can try several layouts at the same
  // position. ExpectBytes is the form that also consumes.
  bool Matches(std::string_view bytes) const {
    return static_cast<std::size_t>(end_ - p_) >= bytes.size() && std::memcmp(p_, bytes.data(), bytes.size()) == 0;
  }
  void ExpectBytes(std::string_view bytes) {
    if (!Matches(bytes)) throw NotDirect{};
    p_ += bytes.size();
  }
  // Returns a view into the input, not a copy. The bytes AC 02 give 44 + (2 << 7) = 300. The
  // length is checked against the bytes left before the view is made.
  std::string_view Lps() {
    std::uint32_t len = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = U8();
      // Four bytes supply 28 bits, so the fifth may add only three more to stay within a positive
      // Int32. The mask F8 refuses higher bits and also a continuation mark, which ends the loop.
      if (i == 4) {
        if (b & 0xF8) throw NotDirect{};
        len |= static_cast<std::uint32_t>(b) << 28;
        break;
      }
      len |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    Need(len);
    const std::string_view s(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    return s;
  }

  // --- the reader's limits ----------------------------------------------------------------
  void NewObject() {
    // Incremented before the test, so exactly maxObjects objects are allowed.
    if (++objects_ > o_.maxObjects) throw NotDirect{};
  }
  void CountValues(std::size_t n) {
    totalValues_ += n;
    if (totalValues_ > o_.maxTotalValues) throw NotDirect{};
  }

  // --- records ----------------------------------------------------------------------------
  std::int32_t Ref() {
    Expect(kRecReference);
    // The id must be the next free one. This holds only if objects are numbered in the order
    // DirectWriter meets them; a stream numbered otherwise goes to the generic reader.
    ExpectI32(next_);
    return next_++;
  }
  void Queue(Piece piece, void* p, std::size_t n = 0) {
    const std::int32_t id = Ref();
    queue_.push_back({piece, p, id, n});
  }

  void Layout(Cls c, std::int32_t id) {
    const std::uint8_t kind = U8();
    ExpectI32(id);
    // The writer gives a layout once and afterwards names its id. A second full layout, or a
    // reference to another id, is a deviation even if its meaning would be clear.
    if (layoutIds_[c]) {
      if (kind != kRecClassWithId) throw NotDirect{};
      ExpectI32(layoutIds_[c]);
    } else {
      if (kind != (L_->byId[c]->IsSystemClass() ? kRecSystemClass : kRecClass)) throw NotDirect{};
      ExpectBytes(L_->layoutBytes[c]);
      layoutIds_[c] = id;
    }
    NewObject();
    CountValues(L_->byId[c]->memberNames.size());
  }

  // A record of the root list: which of the seven it is comes from its layout.
  Cls RecordLayout(std::int32_t id) {
    // Reads the start of a record whose class is not known beforehand, unlike Layout, which is
    // told what to expect. On success the cursor stands at the record's first value.
    const std::uint8_t kind = U8();
    ExpectI32(id);
    Cls found = kClassCount;
    if (kind == kRecClassWithId) {
      // Only a layout read before: 0 stands for "none yet" in layoutIds_.
      const std::int32_t meta = I32();
      for (Cls c : kRecordClasses)
        if (meta != 0 && layoutIds_[c] == meta) found = c;
    } else if (kind == kRecClass) {
      // Classes whose layout was already read are left out, because the writer would have used the
      // short form for them.
      for (Cls c : kRecordClasses)
        if (!layoutIds_[c] && Matches(L_->layoutBytes[c])) found = c;
      // The cursor moves and the id is stored only after a match, so a failed comparison leaves no
      // trace.
      if (found != kClassCount) {
        p_ += L_->layoutBytes[found].size();
        layoutIds_[found] = id;
      }
    }
    if (found == kClassCount) throw NotDirect{};
    NewObject();
    CountValues(L_->byId[found]->memberNames.size());
    return found;
  }

  std::size_t ArrayStart(std::int32_t id, const std::string& element) {
    Expect(kRecBinaryArray);
    ExpectI32(id);
    Expect(0);
    ExpectI32(1);
    const std::int32_t length = I32();
    // A negative length is refused before the cast could turn it into a large one. The limit is
    // applied before callers size their containers by the result.
    if (length < 0 || static_cast<std::size_t>(length) > o_.maxArrayLength) throw NotDirect{};
    ExpectBytes(element);
    NewObject();
    CountValues(static_cast<std::size_t>(length));
    return static_cast<std::size_t>(length);
  }

  std::size_t PrimitiveArrayStart(std::int32_t id, PrimitiveType type, std::size_t size) {
    Expect(kRecPrimitiveArray);
    ExpectI32(id);
    const std::int32_t length = I32();
    if (length < 0 || static_cast<std::size_t>(length) > o_.maxArrayLength) throw NotDirect{};
    Expect(static_cast<std::uint8_t>(type));
    const auto n = static_cast<std::size_t>(length);
    // Dividing the bytes left avoids the overflow that n * size could cause. With 10 bytes left
    // and size 4, at most two elements pass. After this check callers resize their vectors and
    // read the elements without further bounds tests.
    if (n > static_cast<std::size_t>(end_ - p_) / size) throw NotDirect{};
    NewObject();
    CountValues(n);
    return n;
  }

  // `length` slots of references and nulls; a reference only in the first `used`.
  template <class Each>
  void Slots(std::size_t length, std::size_t used, Each each) {
    // Walks the slots until `length` is reached, counting a run of nulls as many slots at once.
    // `each` is called only for references, with the slot's index, and must consume the reference
    // from the stream.
    for (std::size_t i = 0; i < length;) {
      const std::uint8_t kind = U8();
      std::size_t run = 1;
      if (kind == kRecReference) {
        if (i >= used) throw NotDirect{};
        // The kind byte was read to choose the branch, but Ref, called through `each`, expects to
        // read it itself, so the cursor steps back by one.
        --p_;
        each(i);
      } else if (kind == kRecNulls256) {
        run = U8();
      } else if (kind == kRecNulls) {
        const std::int32_t n = I32();
        // A negative count becomes 0, which the check below refuses along with runs that pass the
        // end of the array.
        run = n < 0 ? 0 : static_cast<std::size_t>(n);
      } else if (kind != kRecNull) {
        throw NotDirect{};
      }
      // Keeps `i` from passing `length`, and the refusal of 0 guarantees that each turn of the
      // loop advances.
      if (run == 0 || run > length - i) throw NotDirect{};
      i += run;
    }
  }

  void Object(const Item& item) {
    switch (item.piece) {
      case Piece::Records: {
        const std::size_t length = ArrayStart(item.id, L_->savableElement);
        if (item.n > length) throw NotDirect{};
        // The declared size alone is not believed: a list that claims 1000 records with 50 bytes
        // left reserves room for 10. This is only a reservation, so the count of records still
        // comes from the references read.
        out_.reserve(std::min(item.n, Left() / 5));  // a reference takes 5 bytes
        Slots(length, item.n, [&](std::size_t) { Queue(Piece::Record, nullptr); });
        return;
      }
      case Piece::Record:
        Record(item.id);
        return;
      case Piece::Ints: {
        auto& v = *static_cast<std::vector<int>*>(item.p);
        const std::size_t n = PrimitiveArrayStart(item.id, PrimitiveType::Int32, 4);
        // PrimitiveArrayStart has already made sure that the bytes for n elements are there, so
        // both the resize and the loop stay within the input.
        v.resize(n);
        for (std::size_t i = 0; i < n; ++i, p_ += 4)
          v[i] = static_cast<int>(static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
                                  static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24);
        return;
      }
      case Piece::Bools: {
        auto& v = *static_cast<std::vector<bool>*>(item.p);
        const std::size_t n = PrimitiveArrayStart(item.id, PrimitiveType::Boolean, 1);
        v.resize(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = p_[i] != 0;
        p_ += n;
        return;
      }
      case Piece::Animals: {
        auto& animals = static_cast<CustomizationSaveData*>(item.p)->animals;
        const std::size_t n = ArrayStart(item.id, L_->saveAnimalElement);
        // Each breed takes bytes of its own: no more of them than bytes left.
        if (n > static_cast<std::size_t>(end_ - p_)) throw NotDirect{};
        // Sized once, before pointers to the skin vectors of its elements are queued. Growing this
        // vector later would move the elements and leave those queued pointers dangling.
        animals.resize(n);
        for (auto& a : animals) {
          Layout(kSaveAnimalC, -(next_++));
          a.playerBoughtAnimal = Bool();
          a.babyBoughtAnimal = Bool();
          Queue(Piece::Bools, &a.playerBoughtSkin);
          Queue(Piece::Bools, &a.babyBoughtSkin);
        }
        return;
      }
      case Piece::Phenotype: {
        auto& p = static_cast<CustomizationSaveData*>(item.p)->phenotype;
        Layout(kPhenotypeC, item.id);
        for (std::size_t i = 0; i < Phenotype::kCount; ++i) p.At(i) = I32();
        return;
      }
      case Piece::CharacterList: {
        Layout(kCharacterListC, item.id);
        const std::int32_t id = Ref();
        const std::int32_t size = I32();
        (void)I32();  // _version
        if (size < 0) throw NotDirect{};
        // Queued by hand because Queue would read the reference and push at once, while the size
        // comes after the reference. The size travels along, since the array object does not
        // contain it.
        queue_.push_back({Piece::Characters, item.p, id, static_cast<std::size_t>(size)});
        return;
      }
      case Piece::Characters: {
        auto* s = static_cast<SkillSaveData*>(item.p);
        const std::size_t length = ArrayStart(item.id, L_->characterElement);
        if (item.n > length) throw NotDirect{};
        s->characters.reserve(std::min(item.n, Left() / 5));
        // Null slots queue nothing. The Character pieces later append to the list in queue order,
        // so the characters keep their order without gaps, as in ReadRecord.
        Slots(length, item.n, [&](std::size_t) { Queue(Piece::Character, s); });
        return;
      }
      case Piece::Character: {
        Layout(kCharacterC, item.id);
        Expect(kRecNull);  // the three events
        Expect(kRecNull);
        Expect(kRecNull);
        std::optional<std::string> name;
        const std::uint8_t kind = U8();
        if (kind == kRecString) {
          ExpectI32(next_++);
          // A string counts towards the object limit but adds no values.
          NewObject();
          const std::string_view text = Lps();
          name = nrbf::DecodeText(
              std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        } else if (kind != kRecNull) {
          throw NotDirect{};
        }
        // The declarators are evaluated from left to right, so the reads follow the stream. Calls
        // to I32 placed directly among the constructor's arguments would have no fixed order,
        // which is why the values go through locals.
        const int available = I32(), life = I32(), energy = I32(), attack = I32(), level = I32(), xp = I32();
        Layout(kCharTypeC, -(next_++));
        const auto type = static_cast<SkillData::CharType>(I32());
        Layout(kGenderC, -(next_++));
        const auto gender = static_cast<SkillData::Gender>(I32());
        const int avatar = I32(), breed = I32();
        // Attack is passed before energy, the reverse of the order in which they were read above.
        static_cast<SkillSaveData*>(item.p)->characters.push_back(std::make_shared<SkillData::CharacterSkills>(
            breed, avatar, std::move(name), available, life, attack, energy, level, xp, type, gender));
        return;
      }
      case Piece::Achievements: {
        auto* a = static_cast<AchievementSaveData*>(item.p);
        const std::size_t n = ArrayStart(item.id, L_->achieveSaveElement);
        // The array starts with n empty entries, so null slots need no further work. Queue passes
        // the slot number along, and the AchieveSave piece fills that entry.
        a->achieveSavings.assign(n, std::nullopt);
        Slots(n, n, [&](std::size_t i) { Queue(Piece::AchieveSave, a, i); });
        return;
      }
      case Piece::AchieveSave: {
        Layout(kAchieveSaveC, item.id);
        const bool acquired = Bool();
        const int value = I32();
        const bool completed = Bool();
        static_cast<AchievementSaveData*>(item.p)->achieveSavings[item.n].emplace(acquired, value, completed);
        return;
      }
    }
  }

  // Creates the record, reads its plain values at once and queues the rest. Pointers into the
  // record are taken before it moves to out_; moving the unique_ptr does not move the record, so
  // they stay valid. Reads and Queue calls must alternate exactly as in DirectWriter::Record.
  void Record(std::int32_t id) {
    switch (RecordLayout(id)) {
      case kUpgradeC: {
        auto r = std::make_unique<UpgradeSaveData>();
        Queue(Piece::Ints, &r->currentUpgradeLevel);
        out_.push_back(std::move(r));
        return;
      }
      case kCustomizationC: {
        auto r = std::make_unique<CustomizationSaveData>();
        r->firstLaunch = Bool();
        r->showTutorial = Bool();
        r->cameraIndex = I32();
        Queue(Piece::Animals, r.get());
        Queue(Piece::Phenotype, r.get());
        r->skinCurrentIndex = I32();
        r->animalCurrentIndex = I32();
        out_.push_back(std::move(r));
        return;
      }
      case kLevelC: {
        auto r = std::make_unique<LevelSaveData>();
        Queue(Piece::Ints, &r->startedLevels);
        out_.push_back(std::move(r));
        return;
      }
      case kMoneyC: {
        auto r = std::make_unique<MoneySaveData>();
        r->gold = I32();
        r->food = I32();
        out_.push_back(std::move(r));
        return;
      }
      case kSkillC: {
        auto r = std::make_unique<Data::SkillSaveData>();
        // A null in place of the list fails here, because Queue accepts only a reference. The
        // generic reader then takes the stream and treats such a record as absent.
        Queue(Piece::CharacterList, r.get());
        out_.push_back(std::move(r));
        return;
      }
      case kHomeC: {
        auto r = std::make_unique<HomeSaveData>();
        r->homeTutorialFinished = Bool();
        Queue(Piece::Bools, &r->boughtImprovements);
        out_.push_back(std::move(r));
        return;
      }
      case kAchievementC: {
        auto r = std::make_unique<AchievementSaveData>();
        r->achievementTutorFinished = Bool();
        Queue(Piece::Achievements, r.get());
        out_.push_back(std::move(r));
        return;
      }
      default:
        throw NotDirect{};
    }
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  const nrbf::ReadOptions& o_;
  // Set in Run, since the library name that selects the layouts comes from the stream itself.
  const Layouts* L_ = nullptr;
  std::int32_t next_ = 1;
  std::size_t objects_ = 0;
  std::size_t totalValues_ = 0;
  std::array<std::int32_t, kClassCount> layoutIds_{};
  std::vector<Item> queue_;
  SavableList out_;
};

}  // namespace

std::size_t ListCapacity(std::size_t count) {
  if (count == 0) return 0;
  // Gives the capacity of a list that starts at 4 and doubles: 1 to 4 items give 4, 7 give 8, 9
  // give 16. Both writing paths call this, so their arrays have equal length.
  return std::max<std::size_t>(4, std::bit_ceil(count));
}

Graph SaveGraph(const SavableList& records, std::string_view library) {
  const Layouts& L = LayoutsFor(library);
  Graph g;
  std::vector<Value> items;
  items.reserve(records.size());
  // A null record becomes a null slot, which ReadSaveGraph skips when it reads the list back.
  for (const auto& r : records) items.push_back(r ? Value::Of(&RecordNode(g, L, *r)) : Value::Null());
  g.root = &GenericList(g, L.root, TypeSpec::Class(kSavable, L.library), items);
  return g;
}

std::vector<std::uint8_t> WriteSaveBytes(const SavableList& records, std::string_view library) {
  Sink out(SizeHint(records));
  // The writer is a temporary used for this one call; its counters and queue must not be carried
  // over to another stream.
  DirectWriter(LayoutsFor(library), out).Run(records);
  return out.Take();
}

SavableList ReadSaveGraph(const Graph& graph) {
  const Path root{nullptr, "the root list", -1};
  if (!graph.root) Bad(root, "missing");
  const auto items = ListItems(Value::Of(graph.root), kSavable, root);
  SavableList out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Value& v = items[i];
    // Skipped slots are not reported. SaveData::Load notices a kind that is absent and applies its
    // new-game values.
    if (v.IsNull()) continue;
    const Node* n = v.GetNode();
    if (!n || n->kind != NodeKind::Class) Bad(Element(root, i), std::string("expected a record, found ") + Found(v));
    const std::string& cls = n->ClassName();
    // Records are named by their class ("MoneySaveData.gold"); anything else by position.
    const std::string shortName = StartsWith(cls, "Thornquill.") ? ShortName(cls) : std::string();
    // Holds a pointer to the characters of shortName, so that string must stay alive and unchanged
    // until ReadRecord returns.
    const Path named{nullptr, shortName.c_str(), -1};
    // A null result means a record that counts as absent and is left out, which differs from an
    // error, reported by an exception.
    if (auto r = ReadRecord(*n, shortName.empty() ? Element(root, i) : named)) out.push_back(std::move(r));
  }
  return out;
}

nrbf::ReadOptions SaveReadOptions() {
  // A save is plain data: a small tree without cycles.
  nrbf::ReadOptions options;
  // One array may hold 1,048,576 elements and the whole file 4,194,304 values. DirectReader
  // applies these two limits and maxObjects. It does not consult the depth and cycle settings,
  // because the shape it accepts is fixed.
  options.maxArrayLength = 1u << 20;
  options.maxTotalValues = 1u << 22;
  options.maxDepth = 16;
  options.allowCycles = false;
  return options;
}

std::optional<SavableList> ReadSaveBytesDirect(std::span<const std::uint8_t> bytes) {
  const nrbf::ReadOptions options = SaveReadOptions();
  // Only NotDirect is turned into an empty result; other exceptions pass through to the caller.
  // The options are a named local because the reader keeps a reference to them.
  try {
    return DirectReader(bytes, options).Run();
  } catch (const NotDirect&) {
    return std::nullopt;
  }
}

SavableList ReadSaveBytes(std::span<const std::uint8_t> bytes) {
  // The direct attempt leaves nothing behind when it fails, so the generic reader starts again
  // from the first byte. It then either accepts a differently laid out save or throws the
  // FormatError that SaveData::Load logs.
  if (auto records = ReadSaveBytesDirect(bytes)) return std::move(*records);
  return ReadSaveGraph(nrbf::Read(bytes, SaveReadOptions()));
}

}  // namespace Thornquill::Data
