/*
 * Checks the reader and the writer against each other and against bytes worked out by hand.
 * RichGraph builds a broad graph in memory, which must survive being written, read and written
 * again with the same description and bytes. Smaller tests fix single rules, such as the choice of
 * null record, and use StreamBuilder for record kinds that need exact bytes. Graphs are compared
 * through Describe because a graph that was read has nodes of its own.
 */
#include <gtest/gtest.h>

#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "tests/nrbf/GraphText.h"
#include "tests/nrbf/StreamBuilder.h"

using namespace nrbf;
using nrbf_test::Describe;
using nrbf_test::StreamBuilder;

namespace {

const char* kLib = "Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";

// A graph with every kind of member and array the writer knows: value types and
// enumerations inline, shared strings and arrays, null runs of every length class,
// rectangular and jagged arrays, boxed primitives of every type.
Graph RichGraph() {
  Graph g;
  // Value types are defined before the classes that contain them, but a member names its class by
  // name and library, so Game.Item can have a member of its own type.
  const ClassInfo& colour =
      g.DefineClass({"Game.Colour", kLib, {"value__"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  const ClassInfo& point =
      g.DefineClass({"Game.Point",
                     kLib,
                     {"x", "y", "tint"},
                     {TypeSpec::Primitive(PrimitiveType::Single), TypeSpec::Primitive(PrimitiveType::Double),
                      TypeSpec::Class("Game.Colour", kLib)}});
  const ClassInfo& item =
      g.DefineClass({"Game.Item",
                     kLib,
                     {"name", "count", "tags", "where", "next"},
                     {TypeSpec::String(), TypeSpec::Primitive(PrimitiveType::Int64), TypeSpec::StringArray(),
                      TypeSpec::Class("Game.Point", kLib), TypeSpec::Class("Game.Item", kLib)}});
  const ClassInfo& box = g.DefineClass({"System.Tuple`2[[System.Object],[System.Object]]",
                                        "",
                                        {"m_Item1", "m_Item2"},
                                        {TypeSpec::Object(), TypeSpec::Object()}});

  Node& shared = g.NewString("shared ünïcødé ✓");
  Node& tags = g.NewArray(TypeSpec::String(), 4);
  // The shared node stands in slots 0 and 3 and again as the name of item 1 below, so it has to be
  // stored once and referred to afterwards.
  tags.values = {Value::Of(&shared), Value::Null(), Value::Of(&g.NewString("b")), Value::Of(&shared)};

  Node* previous = nullptr;
  Node& items = g.NewArray(TypeSpec::Class("Game.Item", kLib), 3 + 2 + 255 + 256 + 300);
  std::size_t slot = 0;
  // The items land in slots 0, 3 and 4, because two slots are skipped after the first. Skipped
  // slots keep the null that a new array starts with.
  for (int i = 0; i < 3; ++i) {
    Node& it = g.NewClass(item);
    it.values[0] = i == 1 ? Value::Of(&shared) : Value::Of(&g.NewString("item" + std::to_string(i)));
    it.values[1] = Value::Int64(-1234567890123LL * i);
    // One tags array serves all three items; a reader that copied it would change the description.
    it.values[2] = Value::Of(&tags);
    Node& p = g.NewClass(point, true);
    p.values[0] = Value::Single(1.5f * static_cast<float>(i));
    // For i = 0 this is negative zero, which differs from zero only in its sign bit and so tests
    // that the bits are kept.
    p.values[1] = Value::Double(-0.25 * i);
    // A value type inside a value type: the colour is written inline in the point, which is itself
    // inline in the item.
    Node& c = g.NewClass(colour, true);
    c.values[0] = Value::Int32(i);
    p.values[2] = Value::Of(&c);
    it.values[3] = Value::Of(&p);
    it.values[4] = Value::Of(previous);  // a backward reference
    previous = &it;
    items.values[slot++] = Value::Of(&it);
    if (i == 0) slot += 2;  // a run of two nulls after the first
  }
  // then runs of 255, 256 and 300 nulls with one element between
  slot += 255;
  // Slot 260 holds the last item a second time, so it is written as a reference. The 255 slots
  // before it, 5 to 259, stay null, the longest run whose count fits in one byte.
  items.values[slot++] = Value::Of(previous);
  slot += 256;
  items.values[slot - 1] = Value::Null();

  // Rectangular arrays keep their elements in one flat list, so its size must equal the product of
  // the lengths, here 2 * 3 = 6.
  Node& grid = g.NewArray(TypeSpec::Primitive(PrimitiveType::Int16), 6);
  grid.arrayKind = ArrayKind::Rectangular;
  grid.lengths = {2, 3};
  for (int i = 0; i < 6; ++i)
    grid.values[static_cast<std::size_t>(i)] = Value::Bits(PrimitiveType::Int16, static_cast<std::uint64_t>(-i));
  Node& jagged = g.NewArray(TypeSpec::PrimitiveArray(PrimitiveType::Int32), 2);
  jagged.arrayKind = ArrayKind::Jagged;
  // The inner arrays are nodes of their own with different lengths; the second has no elements.
  jagged.values = {Value::Of(&g.NewInt32Array({1, -2, 2147483647})), Value::Of(&g.NewInt32Array({}))};
  Node& offset = g.NewArray(TypeSpec::Primitive(PrimitiveType::Byte), 2);
  offset.arrayKind = ArrayKind::SingleOffset;
  // With a lower bound of 5 the two elements have the indices 5 and 6; the bound is stored in the
  // stream next to the length.
  offset.lowerBounds = {5};
  offset.values = {Value::Bits(PrimitiveType::Byte, 200), Value::Bits(PrimitiveType::Byte, 7)};

  Node& boxed = g.NewArray(TypeSpec::Object(), 16);
  Node& decimalText = g.AddNode(NodeKind::String);
  // The decimal is kept as text, so its trailing zeros have to survive the round trip too.
  decimalText.text = "-12.3400";
  // Fifteen primitives of different types and one array. The elements are declared as objects, so
  // each primitive is written with its own type. The limits of the 64-bit types use the full
  // width, and the Char takes three bytes in UTF-8.
  boxed.values = {Value::Bool(true),
                  Value::Bits(PrimitiveType::Byte, 255),
                  Value::Bits(PrimitiveType::Char, 0x20AC),
                  Value::Decimal(&decimalText),
                  Value::Double(3.25),
                  Value::Bits(PrimitiveType::Int16, static_cast<std::uint64_t>(-7)),
                  Value::Int32(-8),
                  Value::Int64(INT64_MIN),
                  Value::Bits(PrimitiveType::SByte, static_cast<std::uint64_t>(-9)),
                  Value::Single(-0.5f),
                  Value::Bits(PrimitiveType::TimeSpan, 36000000000ULL),
                  Value::Bits(PrimitiveType::DateTime, 0x48D1234567890000ULL),
                  Value::Bits(PrimitiveType::UInt16, 65535),
                  Value::Bits(PrimitiveType::UInt32, 4294967295ULL),
                  Value::Bits(PrimitiveType::UInt64, UINT64_MAX),
                  Value::Of(&items)};

  Node& tuple = g.NewClass(box);
  // The Holder class is defined here, in the middle of building the graph, so the nodes and
  // classes made before must stay where they are.
  tuple.values = {Value::Of(&boxed),
                  Value::Of(&g.NewClass(g.DefineClass(
                      {"Game.Holder",
                       kLib,
                       {"grid", "jagged", "offset", "again"},
                       {TypeSpec::Object(), TypeSpec::Object(), TypeSpec::Object(), TypeSpec::ObjectArray()}})))};
  Node& holder = *tuple.values[1].GetNode();
  // The boxed array is reachable twice, as the tuple's first item and as "again", so an array is
  // shared as well as strings.
  holder.values = {Value::Of(&grid), Value::Of(&jagged), Value::Of(&offset), Value::Of(&boxed)};
  g.root = &tuple;
  // The graph is returned by value although its nodes point at each other, so they must keep their
  // addresses when the graph is moved.
  return g;
}

// The equal description shows that reading loses nothing. The equal bytes show that the writer
// gives the same ids and record order to a graph that came from a stream as to one built by hand.
TEST(NrbfModel, WriteReadWriteKeepsGraphAndBytes) {
  const Graph g = RichGraph();
  const std::vector<std::uint8_t> bytes = Write(g);
  const Graph back = Read(bytes);
  EXPECT_EQ(Describe(back), Describe(g));
  EXPECT_EQ(Write(back), bytes);
}

TEST(NrbfModel, NullRunsUseTheShortestRecord) {
  // 1 null: ObjectNull; 2..255: ObjectNullMultiple256; 256 and more: ObjectNullMultiple.
  struct Case {
    std::size_t nulls;
    std::vector<std::uint8_t> record;
  } cases[] = {{1, {10}}, {2, {13, 2}}, {255, {13, 255}}, {256, {14, 0, 1, 0, 0}}, {70000, {14, 0x70, 0x11, 1, 0}}};
  // Counts are little-endian: 256 is 00 01 00 00, and 70000 is hex 11170, so 70 11 01 00. The
  // cases 255 and 256 sit on either side of what one byte can count.
  for (const Case& c : cases) {
    Graph g;
    Node& a = g.NewArray(TypeSpec::Object(), c.nulls);
    g.root = &a;
    const auto bytes = Write(g);
    // header (17) + ArraySingleObject (9) + the null record + MessageEnd
    ASSERT_EQ(bytes.size(), 17 + 9 + c.record.size() + 1) << c.nulls;
    // The size was asserted first because this slice starts at 17 + 9 = 26 and stops before the
    // end record.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 26, bytes.end() - 1), c.record) << c.nulls;
    const Graph back = Read(bytes);
    EXPECT_EQ(back.root->values.size(), c.nulls);
  }
}

TEST(NrbfModel, ReadsUntypedRecordsAndForwardReferences) {
  // SystemClassWithMembers and ClassWithMembers carry no member types: every value is a
  // record. The first member refers forward to an object written later.
  StreamBuilder s;
  s.Header(1).Library(3, "Lib");
  // Record kind 2 has no library id, while kind 3 below ends with one. Neither lists member types,
  // so the values follow directly as records.
  s.U8(2).I32(1).Str("Sys.Pair").I32(2).Str("first").Str("second");
  s.Ref(5);                                                     // forward
  s.U8(3).I32(2).Str("Game.Thing").I32(1).Str("label").I32(3);  // inline, untyped
  s.String(4, "hello");
  // This string is the target of the reference above and is read only after the object that needs
  // it is complete, so the reader has to fill in the member later.
  s.String(5, "later");
  s.End();
  const Graph g = Read(s.bytes);
  const Node& root = *g.root;
  ASSERT_EQ(root.ClassName(), "Sys.Pair");
  ASSERT_NE(root.Member("first")->AsString(), nullptr);
  EXPECT_EQ(*root.Member("first")->AsString(), "later");
  const Node* thing = root.Member("second")->GetNode();
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->cls->library, "Lib");
  // The missing types must stay visibly missing instead of being guessed from the values.
  EXPECT_TRUE(thing->cls->memberTypes.empty());
  EXPECT_EQ(*thing->Member("label")->AsString(), "hello");
  // Written back, the untyped layouts stay untyped and read the same.
  EXPECT_EQ(Describe(Read(Write(g))), Describe(g));
}

TEST(NrbfModel, ClassWithIdReusesTheLayoutOfAnEarlierObject) {
  StreamBuilder s;
  s.Header(1).ObjectArray(1, 2);
  s.IntClass(2, "P", {"a", "b"}).I32(1).I32(2);
  // Record kind 1 holds only its own id, 3, and the id of an earlier object, 2, whose class name
  // and members it takes over. The values 30 and 40 follow with no layout of their own.
  s.U8(1).I32(3).I32(2).I32(30).I32(40);
  s.End();
  const Graph g = Read(s.bytes);
  const Node* second = g.root->values[1].GetNode();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ClassName(), "P");
  EXPECT_EQ(second->Member("b")->AsInt32(), 40);
}

TEST(NrbfModel, EnumerationsReadAsTheirNumber) {
  Graph g;
  const ClassInfo& e = g.DefineClass({"Game.Kind", kLib, {"value__"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  Node& n = g.NewClass(e, true);
  n.values[0] = Value::Int32(2);
  // AsEnum accepts both forms of an enumeration, an object holding the number in value__ and a
  // bare number. A string gives no value, even when it looks like a number.
  EXPECT_EQ(Value::Of(&n).AsEnum(), 2);
  EXPECT_EQ(Value::Int32(-3).AsEnum(), -3);
  EXPECT_EQ(Value::Of(&g.NewString("2")).AsEnum(), std::nullopt);
}

TEST(NrbfModel, InvalidUtf8IsReplacedNotPassedOn) {
  StreamBuilder s;
  // The four text bytes are 61 C3 28 FF. C3 announces a second byte, but 28 cannot be one, so C3
  // alone is replaced and the "(" is kept; FF never occurs in UTF-8 and is replaced too. Each
  // replacement is the three bytes EF BF BD, so the result is 8 bytes long.
  s.Header(1).U8(6).I32(1).U8(4).U8('a').U8(0xC3).U8(0x28).U8(0xFF).End();
  EXPECT_EQ(Read(s.bytes).root->text, "a\xEF\xBF\xBD(\xEF\xBF\xBD");
}

TEST(NrbfModel, WriterRefusesGraphsItCannotWrite) {
  Graph g;
  const ClassInfo& c = g.DefineClass({"C", kLib, {"n"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  Node& obj = g.NewClass(c);
  // The member is declared as Int32 but holds a string, so the value cannot be written in the
  // declared form.
  obj.values[0] = Value::Of(&g.NewString("not a number"));
  g.root = &obj;
  EXPECT_THROW(Write(g), FormatError);
  // A graph without a root has nothing to start from.
  Graph empty;
  EXPECT_THROW(Write(empty), FormatError);
  Graph twoLayouts;
  // Both classes have the same name and library but different members. The definition itself is
  // accepted; the clash is reported only when objects of both are written in one stream.
  const ClassInfo& a = twoLayouts.DefineClass({"C", kLib, {"n"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  const ClassInfo& b = twoLayouts.DefineClass({"C", kLib, {"m"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  Node& arr = twoLayouts.NewArray(TypeSpec::Object(), 2);
  arr.values = {Value::Of(&twoLayouts.NewClass(a)), Value::Of(&twoLayouts.NewClass(b))};
  twoLayouts.root = &arr;
  EXPECT_THROW(Write(twoLayouts), FormatError);
}

}  // namespace
