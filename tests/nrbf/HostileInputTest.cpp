/*
 * Feeds broken streams to the reader, which must answer with a FormatError rather than crash, hang
 * or allocate what a false length claims. Some streams are assembled record by record with
 * StreamBuilder; others are cut or damaged copies of the valid one from SampleStream. Nesting and
 * cycles are tested on both sides of their limits through ReadOptions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "nrbf/Reader.h"
#include "nrbf/Writer.h"
#include "tests/nrbf/StreamBuilder.h"

using namespace nrbf;
using nrbf_test::StreamBuilder;

namespace {

// One malformed stream: build appends its bytes to an empty builder, and message is searched for
// inside the error text, so the offset and the wording around it do not matter.
struct BadStream {
  const char* what;
  std::function<void(StreamBuilder&)> build;
  const char* message;  // part of the error text
};

// Each stream is malformed in one way; the reader must refuse it with a clear message and
// without allocating what the stream claims.
const BadStream kBad[] = {
    {"empty", [](StreamBuilder&) {}, "the stream is empty"},
    {"foreign first byte", [](StreamBuilder& s) { s.U8('P').U8('K').U8(3).U8(4); },
     "does not start with a SerializedStreamHeader"},
    {"header cut short", [](StreamBuilder& s) { s.U8(0).I32(1).U8(0xff); }, "the stream ends inside the header"},
    {"unknown version", [](StreamBuilder& s) { s.U8(0).I32(1).I32(-1).I32(2).I32(0).End(); },
     "unsupported format version 2.0"},
    {"no message end", [](StreamBuilder& s) { s.Header().String(1, "x"); }, "the stream ends inside a record"},
    {"unknown record kind", [](StreamBuilder& s) { s.Header().U8(99).End(); }, "unknown record kind 99"},
    {"remote call record", [](StreamBuilder& s) { s.Header().U8(21).End(); },
     "BinaryMethodCall where an object record"},
    {"value record at top level", [](StreamBuilder& s) { s.Header().Null().End(); },
     "ObjectNull where an object record"},
    {"string longer than the stream",
     [](StreamBuilder& s) { s.Header().U8(6).I32(1).U8(0xff).U8(0xff).U8(0x7f).U8('a'); }, "2097151 bytes announced"},
    {"length of six 7-bit bytes",
     [](StreamBuilder& s) { s.Header().U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(1); },
     "not a valid 7-bit encoded count"},
    {"huge primitive array", [](StreamBuilder& s) { s.Header().U8(15).I32(1).I32(0x7fffffff).U8(8).End(); },
     "beyond the limit"},
    {"primitive array longer than the stream",
     [](StreamBuilder& s) { s.Header().U8(15).I32(1).I32(1000).U8(8).I32(1).End(); },
     "the stream ends inside an array of 1000 Int32"},
    {"negative array length", [](StreamBuilder& s) { s.Header().ObjectArray(1, -1).End(); }, "negative"},
    {"huge null array", [](StreamBuilder& s) { s.Header().ObjectArray(1, 0x40000000).U8(14).I32(0x40000000).End(); },
     "beyond the limit"},
    {"null run longer than the array", [](StreamBuilder& s) { s.Header().ObjectArray(1, 3).U8(13).U8(4).End(); },
     "a run of 4 nulls where 3 elements remain"},
    {"empty null run", [](StreamBuilder& s) { s.Header().ObjectArray(1, 3).U8(13).U8(0).End(); }, "a run of 0 nulls"},
    {"null run outside an array", [](StreamBuilder& s) { s.Header().ObjectClass(1, "C", {"a"}).U8(13).U8(2).End(); },
     "ObjectNullMultiple256 outside an array"},
    {"dangling reference", [](StreamBuilder& s) { s.Header().ObjectArray(1, 1).Ref(7).End(); },
     "object id 7, which the stream never defines"},
    {"root never defined", [](StreamBuilder& s) { s.Header(4).String(1, "x").End(); },
     "the root object id 4 is never defined"},
    {"id defined twice", [](StreamBuilder& s) { s.Header().ObjectArray(1, 2).String(2, "a").String(2, "b").End(); },
     "object id 2 is defined twice"},
    {"object id 0", [](StreamBuilder& s) { s.Header().String(0, "a").End(); }, "object id 0 is not valid"},
    {"layout of an unknown object", [](StreamBuilder& s) { s.Header().U8(1).I32(1).I32(9).End(); },
     "not a class read before"},
    {"library never defined", [](StreamBuilder& s) { s.Header().IntClass(1, "C", {"a"}, 5).I32(1).End(); },
     "library id 5 is used before it is defined"},
    {"library defined twice", [](StreamBuilder& s) { s.Header().Library(2, "a").Library(2, "b").End(); },
     "library id 2 is defined twice"},
    {"member count past the stream", [](StreamBuilder& s) { s.Header().U8(4).I32(1).Str("C").I32(100000).End(); },
     "member count"},
    {"unknown member type", [](StreamBuilder& s) { s.Header().U8(4).I32(1).Str("C").I32(1).Str("a").U8(9).End(); },
     "member type 9 is not valid"},
    {"primitive type Null for a member",
     [](StreamBuilder& s) { s.Header().U8(4).I32(1).Str("C").I32(1).Str("a").U8(0).U8(17).End(); },
     "primitive type 17 is not valid"},
    {"array rank 0", [](StreamBuilder& s) { s.Header().U8(7).I32(1).U8(2).I32(0).End(); }, "array rank 0 is not valid"},
    {"rectangular array too large",
     [](StreamBuilder& s) { s.Header().U8(7).I32(1).U8(2).I32(3).I32(65536).I32(65536).I32(65536).U8(2).End(); },
     "more than"},
    {"array kind 9", [](StreamBuilder& s) { s.Header().U8(7).I32(1).U8(9).End(); }, "array kind 9 is not valid"},
    {"reference to a value-type object", [](StreamBuilder& s) { s.Header().ObjectArray(1, 1).Ref(-5).End(); },
     "a reference to the value-type object -5"},
    {"cycle", [](StreamBuilder& s) { s.Header().ObjectArray(1, 1).Ref(1).End(); }, "reference cycle"},
};

// Lengths in the table are picked to pass a naive check. The bytes ff ff 7f carry three groups of
// seven one-bits, which is 2^21 - 1 = 2097151, while a single byte follows. The rectangular array
// claims 65536 * 65536 * 65536 = 2^48 elements, a product that would wrap to 0 in 32 bits.
TEST(NrbfHostileInput, MalformedStreamsAreRefusedWithAClearMessage) {
  for (const BadStream& c : kBad) {
    // A fresh builder for each row keeps one stream's bytes out of the next.
    StreamBuilder s;
    c.build(s);
    try {
      (void)Read(s.bytes);
      // Records the failure without leaving the loop, so the remaining rows still run. Only
      // FormatError is caught below: another exception, such as std::bad_alloc from a believed
      // length, fails the test.
      ADD_FAILURE() << c.what << ": read without an error";
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(NrbfHostileInput, ErrorsNameTheByteOffset) {
  StreamBuilder s;
  // The header takes 17 bytes and the array record 9. The string takes 7: kind, four bytes of id,
  // one of length and the letter. The bad kind 99 therefore sits at byte 33.
  s.Header().ObjectArray(1, 2).String(2, "a").U8(99).End();
  try {
    (void)Read(s.bytes);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.Offset(), 17 + 9 + 7);
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the offset.
    EXPECT_EQ(std::string(e.what()).rfind("at byte 33: ", 0), 0u) << e.what();
  }
}

TEST(NrbfHostileInput, NestingBeyondTheBoundIsRefused) {
  // A chain of inline value-type objects, each the only member of the one before.
  auto nested = [](int depth) {
    StreamBuilder s;
    s.Header().Library(2, "L");
    // Each round writes a class record with one member and no member types, and the next round's
    // record is that member's value. The outermost object has id 1, the root; the inner ones get
    // -4, -5 and so on, where the negative sign marks a value-type object. Library id 2 closes
    // each record.
    for (int i = 0; i < depth; ++i) s.U8(3).I32(i == 0 ? 1 : -(i + 3)).Str("S").I32(1).Str("inner").I32(2);
    // The innermost object still needs a value for its member.
    s.Null().End();
    return s.bytes;
  };
  // Moderate nesting must pass with the default options, or the refusal below would prove little.
  EXPECT_NO_THROW((void)Read(nested(10)));
  ReadOptions o;
  // Set explicitly so that the number in the expected message does not depend on the default.
  o.maxDepth = 64;
  try {
    (void)Read(nested(100000), o);
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("nested more than 64 deep"), std::string::npos) << e.what();
  }
}

TEST(NrbfHostileInput, CyclesAreReadWhenAllowed) {
  StreamBuilder s;
  // The array's first element refers to the array itself, the same shape that the table above
  // expects to be refused by default.
  s.Header().ObjectArray(1, 2).Ref(1).String(2, "x").End();
  ReadOptions o;
  o.allowCycles = true;
  const Graph g = Read(s.bytes, o);
  // The cycle must close on the very same node, not on a copy, so pointers are compared.
  EXPECT_EQ(g.root->values[0].GetNode(), g.root);
  // A long chain of references is not a cycle and is walked without recursion.
  StreamBuilder chain;
  chain.Header();
  // Each array refers to the next one, which has not been read yet, so all links but the last, a
  // null, are forward references. The count shows one node for each array and none for the null.
  // The default options apply, so neither the cycle check nor the depth bound may trip on such a
  // chain.
  const int n = 200000;
  for (int i = 1; i <= n; ++i) {
    chain.ObjectArray(i, 1);
    if (i < n)
      chain.Ref(i + 1);
    else
      chain.Null();
  }
  chain.End();
  EXPECT_EQ(Read(chain.bytes).NodeCount(), static_cast<std::size_t>(n));
}

// A stream with every record kind the writer emits.
std::vector<std::uint8_t> SampleStream() {
  Graph g;
  // The references to classes and nodes are used while more are added, so the graph must not move
  // what it has already handed out.
  const ClassInfo& e = g.DefineClass({"K", "L", {"value__"}, {TypeSpec::Primitive(PrimitiveType::Int32)}});
  const ClassInfo& c = g.DefineClass({"C",
                                      "L",
                                      {"s", "k", "a", "o"},
                                      {TypeSpec::String(), TypeSpec::Class("K", "L"),
                                       TypeSpec::PrimitiveArray(PrimitiveType::Boolean), TypeSpec::Object()}});
  // Only slots 0, 3, 6 and 9 are filled. That leaves runs of two nulls between them and a run of
  // 290 at the end, which brings in both the one-byte and the four-byte null run record.
  Node& arr = g.NewArray(TypeSpec::Class("C", "L"), 300);
  Node& text = g.NewString("text");
  for (std::size_t i = 0; i < 4; ++i) {
    Node& o = g.NewClass(c);
    // All four objects point to the same string node, so the later ones are written as references
    // to the first.
    o.values[0] = Value::Of(&text);
    // The true makes this a value-type object, which is written inline in its owner.
    Node& k = g.NewClass(e, true);
    k.values[0] = Value::Int32(static_cast<std::int32_t>(i));
    o.values[1] = Value::Of(&k);
    o.values[2] = Value::Of(&g.NewBoolArray({true, false, i % 2 == 0}));
    // The member is declared as an object, so the number has to carry its own type in the stream.
    o.values[3] = Value::Int32(7);
    arr.values[i * 3] = Value::Of(&o);
  }
  g.root = &arr;
  return Write(g);
}

// The whole stream must read first; otherwise each prefix could be refused for a reason unrelated
// to the cut. The longest prefix lacks only the final end record, and even that must be refused.
TEST(NrbfHostileInput, EveryPrefixIsRefused) {
  const auto bytes = SampleStream();
  ASSERT_NO_THROW((void)Read(bytes));
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(len));
    EXPECT_THROW((void)Read(cut), FormatError) << "prefix of " << len << " bytes";
  }
}

TEST(NrbfHostileInput, RandomByteFlipsNeverCrash) {
  const auto bytes = SampleStream();
  // A fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  int refused = 0;
  for (int round = 0; round < 20000; ++round) {
    auto damaged = bytes;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // XOR with 1 to 255 changes the chosen byte each time; only two hits on the same byte can
    // cancel out.
    for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    try {
      // Damage may leave a readable stream, for example when it only alters a letter. The graph is
      // then written again, since odd but readable content could still upset the writer.
      const Graph g = Read(damaged);
      (void)Write(g);  // whatever was read can be written again or is refused cleanly
    } catch (const FormatError&) {
      ++refused;
    }
  }
  // Guards against a reader that accepts everything, which would otherwise pass this test.
  EXPECT_GT(refused, 0);
}

}  // namespace
