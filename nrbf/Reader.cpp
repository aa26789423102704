/*
 * Turns stream bytes into a Graph in one forward pass, then links the references. Run checks the
 * header and reads records up to the end mark; ReadObject, ReadMemberValues, ReadElements and
 * ReadValueInto call one another to follow nested objects. A reference may name an object that
 * comes later, so references are queued and filled in by Resolve after the last record; only then
 * can the root be found and cycles be looked for. Malformed structure ends in a FormatError, and
 * counts from the stream are checked before memory is taken for them.
 */
#include "nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace nrbf {
namespace {

// The values are the record type bytes of the stream. The two method records are listed so that
// errors can name them; no reading path accepts them.
enum RecordType : std::uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
  kMethodCall = 21,
  kMethodReturn = 22,
};

const char* RecordName(std::uint8_t t) {
  switch (t) {
    case kHeader:
      return "SerializedStreamHeader";
    case kClassWithId:
      return "ClassWithId";
    case kSystemClassWithMembers:
      return "SystemClassWithMembers";
    case kClassWithMembers:
      return "ClassWithMembers";
    case kSystemClassWithMembersAndTypes:
      return "SystemClassWithMembersAndTypes";
    case kClassWithMembersAndTypes:
      return "ClassWithMembersAndTypes";
    case kBinaryObjectString:
      return "BinaryObjectString";
    case kBinaryArray:
      return "BinaryArray";
    case kMemberPrimitiveTyped:
      return "MemberPrimitiveTyped";
    case kMemberReference:
      return "MemberReference";
    case kObjectNull:
      return "ObjectNull";
    case kMessageEnd:
      return "MessageEnd";
    case kBinaryLibrary:
      return "BinaryLibrary";
    case kObjectNullMultiple256:
      return "ObjectNullMultiple256";
    case kObjectNullMultiple:
      return "ObjectNullMultiple";
    case kArraySinglePrimitive:
      return "ArraySinglePrimitive";
    case kArraySingleObject:
      return "ArraySingleObject";
    case kArraySingleString:
      return "ArraySingleString";
    case kMethodCall:
      return "BinaryMethodCall";
    case kMethodReturn:
      return "BinaryMethodReturn";
    default:
      return nullptr;
  }
}

// Keeps a number in the message when the byte has no name: 30 gives "unknown record kind 30".
std::string RecordLabel(std::uint8_t t) {
  const char* n = RecordName(t);
  return n ? std::string(n) : "unknown record kind " + std::to_string(t);
}

// Bytes of a primitive's fixed-size encoding; 0 for the variable ones (Char, Decimal) and
// for Null/String, which are not values.
std::size_t FixedSize(PrimitiveType t) {
  // ReadPrimitive takes a zero as the sign to try the variable kinds, and the array length checks
  // then count one byte per element.
  switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
      return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
      return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
      return 8;
    default:
      return 0;
  }
}

// Shifts make the result independent of host byte order and alignment: 01 02 00 00 gives 513. The
// caller has checked that four bytes are there.
std::uint32_t LittleEndian32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Tested before a byte is cast to PrimitiveType, since 4 has no enumerator. Null (17) and String
// (18) pass here; IsValueBearingPrimitive refuses them.
bool IsKnownPrimitive(std::uint8_t b) { return b >= 1 && b <= 18 && b != 4; }

// Appends a code point as UTF-8.
void PutUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+FFFD, the replacement character, takes this branch and comes out as EF BF BD.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 if it is not valid
// (overlong forms, surrogates and values past U+10FFFF are not valid).
std::size_t DecodeUtf8(const std::uint8_t* s, std::size_t n, std::uint32_t* cp) {
  // Reads s[0] unchecked, so n must be at least 1. `*cp` is written only on success.
  const std::uint8_t b = s[0];
  std::size_t len;
  std::uint32_t v;
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  // The high bits of the lead byte give the length. A stray continuation byte (80 to BF) matches
  // none of the patterns and is refused.
  if ((b & 0xE0) == 0xC0) {
    len = 2;
    v = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    v = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    v = b & 0x07;
  } else
    return 0;
  // A sequence cut off by the end of the input counts as invalid, and this test keeps the loop
  // from reading past it.
  if (len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    v = (v << 6) | (s[k] & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

// Text as UTF-8, invalid sequences replaced by U+FFFD (as the .NET reader does).
std::string CleanUtf8(const std::uint8_t* s, std::size_t n) {
  std::size_t ascii = 0;
  while (ascii < n && s[ascii] < 0x80) ++ascii;
  // Pure ASCII, the empty string included, is copied in one go.
  if (ascii == n) return std::string(reinterpret_cast<const char*>(s), n);
  std::string out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    // Fast path for runs of ASCII.
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    std::uint32_t cp;
    const std::size_t len = DecodeUtf8(s + i, n - i, &cp);
    if (len == 0) {
      // Only one byte is skipped, so decoding restarts at the next one: a cut-off E2 82 gives two
      // replacement characters. Output can therefore grow past the reserved size, which the string
      // handles by itself.
      PutUtf8(out, 0xFFFD);
      ++i;
    } else {
      out.append(reinterpret_cast<const char*>(s + i), len);
      i += len;
    }
  }
  return out;
}

// A reference waiting for Resolve: `slot` in the owner's values is to point at object `id`.
// `offset` is where the reference stood, for the error if the id is never defined.
struct Pending {
  Node* owner;
  std::uint32_t slot;
  std::int32_t id;
  std::int64_t offset;
};

// Good for one Run, which moves the graph out. The reader keeps pointers into the input and a
// reference to the options, so both must outlive it. `p_` moves only forward and never past
// `end_`, because each read checks the bytes left first.
class StreamReader {
 public:
  StreamReader(std::span<const std::uint8_t> bytes, const ReadOptions& o)
      : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), o_(o) {}

  Graph Run() {
    ReadHeader();
    for (;;) {
      // Taken before the type byte is consumed, so that errors point at the start of the record.
      const std::int64_t at = Offset();
      const std::uint8_t t = U8("a record");
      // Bytes after the end mark are not looked at. A stream without the mark fails in U8 when the
      // bytes run out.
      if (t == kMessageEnd) break;
      if (t == kBinaryLibrary) {
        ReadLibrary();
        continue;
      }
      if (!IsObjectRecord(t)) Fail(RecordLabel(t) + " where an object record was expected", at);
      // The returned node can be dropped, as NewObject has already listed it in objects_ for
      // Resolve and Find.
      ReadObject(t, at, 0);
    }
    // The order matters: Resolve sorts objects_, which Find needs, and it fills in the links that
    // CheckAcyclic walks.
    Resolve();
    g_.root = Find(rootId_);
    if (!g_.root) Fail("the root object id " + std::to_string(rootId_) + " is never defined", -1);
    // The walk starts at the root, so it covers what the root can reach.
    if (!o_.allowCycles) CheckAcyclic();
    // Moving the graph leaves nodes and layouts at their addresses, so the pointers set during
    // reading stay good.
    return std::move(g_);
  }

 private:
  // --- bytes ----------------------------------------------------------------------------
  std::int64_t Offset() const { return p_ - begin_; }
  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }

  [[noreturn]] void Fail(const std::string& what, std::int64_t at) const { throw FormatError(what, at); }

  // Throws before `p_` moves; `what` names the item in the message.
  void Need(std::size_t n, const char* what) const {
    if (Remaining() < n)
      Fail(std::string("the stream ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " +
               std::to_string(Remaining()) + " left)",
           Offset());
  }
  std::uint8_t U8(const char* what) {
    Need(1, what);
    return *p_++;
  }
  std::uint64_t Fixed(std::size_t n, const char* what) {
    Need(n, what);
    std::uint64_t v = 0;
    // Little-endian and zero-extended: FF FF gives 65535, and ReadPrimitive does the sign
    // extension where the type wants it. `n` must not exceed 8.
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p_[i]) << (8 * i);
    p_ += n;
    return v;
  }
  std::int32_t I32(const char* what) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Fixed(4, what))); }

  // A count that must be non-negative and within `limit`.
  std::size_t Count(const char* what, std::size_t limit) {
    const std::int64_t at = Offset();
    const std::int32_t v = I32(what);
    // Comes before the limit test, where the cast would turn -1 into a huge unsigned number.
    if (v < 0) Fail(std::string(what) + " is negative (" + std::to_string(v) + ")", at);
    if (static_cast<std::size_t>(v) > limit)
      Fail(std::string(what) + " " + std::to_string(v) + " is beyond the limit of " + std::to_string(limit), at);
    return static_cast<std::size_t>(v);
  }

  // LengthPrefixedString: a 7-bit encoded byte count (at most 5 bytes), then UTF-8.
  std::string Lps(const char* what) {
    const std::int64_t at = Offset();
    std::uint32_t len = 0;
    for (int i = 0;; ++i) {
      const std::uint8_t b = U8(what);
      // The fifth byte may hold only three bits, which keeps the length within 31 bits and ends
      // the loop.
      if (i == 4) {
        if (b & 0xF8) Fail(std::string("the length of ") + what + " is not a valid 7-bit encoded count", at);
        len |= static_cast<std::uint32_t>(b) << 28;
        break;
      }
      // Low groups come first: AC 02 is 0x2C plus 2 << 7, or 300.
      len |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (len > Remaining())
      Fail(std::string("the stream ends inside ") + what + " (" + std::to_string(len) + " bytes announced, " +
               std::to_string(Remaining()) + " left)",
           at);
    // Bad UTF-8 is replaced here, not refused. The cursor moves by `len`, the size in the stream,
    // since the cleaned text may be longer.
    std::string s = CleanUtf8(p_, len);
    p_ += len;
    return s;
  }

  // --- bookkeeping -----------------------------------------------------------------------
  void CountValues(std::size_t n, std::int64_t at) {
    // Sums over the whole stream. Each array may keep within its own limit while many together
    // would not, so callers count before they resize.
    totalValues_ += n;
    if (totalValues_ > o_.maxTotalValues)
      Fail("the stream holds more than " + std::to_string(o_.maxTotalValues) + " values", at);
  }

  Node& NewObject(NodeKind kind, std::int32_t id, std::int64_t at) {
    // Negative ids are let through, as they mark value-type objects. Duplicates are not noticed
    // here but in Resolve, once the ids are sorted.
    if (id == 0) Fail("object id 0 is not valid", at);
    if (objects_.size() >= o_.maxObjects)
      Fail("the stream defines more than " + std::to_string(o_.maxObjects) + " objects", at);
    Node& n = g_.AddNode(kind);
    n.id = id;
    // The node's address can be kept, because the graph's chunks do not move when more nodes are
    // added.
    objects_.push_back({id, &n, at});
    return n;
  }

  const std::string& Library(std::int32_t id, std::int64_t at) const {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) Fail("library id " + std::to_string(id) + " is used before it is defined", at);
    return it->second;
  }

  // Lists the records that carry an object id. Nulls, references and typed primitives have none
  // and are handled by ReadValueInto. ReadObject needs a case for each kind named here.
  static bool IsObjectRecord(std::uint8_t t) {
    switch (t) {
      case kClassWithId:
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes:
      case kBinaryObjectString:
      case kBinaryArray:
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString:
        return true;
      default:
        return false;
    }
  }

  // --- records ---------------------------------------------------------------------------
  void ReadHeader() {
    const std::int64_t at = Offset();
    if (Remaining() == 0) Fail("the stream is empty", 0);
    const std::uint8_t t = U8("the header");
    if (t != kHeader)
      Fail("the stream does not start with a SerializedStreamHeader (first byte " + std::to_string(t) + ")", at);
    // Four 32-bit numbers follow the type byte: the root id, one that is stepped over, then the
    // major and minor version.
    rootId_ = I32("the header");
    (void)I32("the header");
    const std::int32_t major = I32("the header");
    const std::int32_t minor = I32("the header");
    if (major != 1 || minor != 0)
      Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), at);
    if (rootId_ == 0) Fail("the header names no root object", at);
  }

  void ReadLibrary() {
    // The caller has already consumed the type byte, so the record starts one byte back.
    const std::int64_t at = Offset() - 1;
    const std::int32_t id = I32("a BinaryLibrary record");
    if (id == 0) Fail("library id 0 is not valid", at);
    std::string name = Lps("a library name");
    // emplace keeps the first entry and reports false for an id already present.
    if (!libraries_.emplace(id, std::move(name)).second)
      Fail("library id " + std::to_string(id) + " is defined twice", at);
  }

  // ClassInfo: object id, name, member count and names.
  ClassInfo ReadClassInfo(std::int32_t* id) {
    *id = I32("a class record");
    ClassInfo info;
    info.name = Lps("a class name");
    const std::int64_t at = Offset();
    // Every member name takes at least one byte.
    const std::size_t count = Count("the member count", std::min(o_.maxMembers, Remaining()));
    (void)at;
    // The count was held to the bytes left, so a short stream cannot ask for a huge reservation:
    // with 10 bytes left at the count, a count of 11 is refused.
    info.memberNames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) info.memberNames.push_back(Lps("a member name"));
    return info;
  }

  TypeSpec ReadAdditional(BinaryType kind) {
    TypeSpec t;
    t.kind = kind;
    // What follows depends on the kind. String, Object, ObjectArray and StringArray carry nothing
    // more, so reading a byte for them would shift all that comes after.
    switch (kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: {
        const std::int64_t at = Offset();
        const std::uint8_t p = U8("a primitive type");
        if (!IsKnownPrimitive(p) || !IsValueBearingPrimitive(static_cast<PrimitiveType>(p)))
          Fail("primitive type " + std::to_string(p) + " is not valid here", at);
        t.primitive = static_cast<PrimitiveType>(p);
        break;
      }
      case BinaryType::SystemClass:
        t.className = Lps("a class name");
        break;
      case BinaryType::Class: {
        t.className = Lps("a class name");
        const std::int64_t at = Offset();
        t.library = Library(I32("a library id"), at);
        break;
      }
      default:
        break;
    }
    return t;
  }

  BinaryType ReadBinaryType() {
    const std::int64_t at = Offset();
    const std::uint8_t b = U8("a member type");
    // The enumerators run from 0 to 7 without a gap, so this one test makes the cast valid.
    if (b > 7) Fail("member type " + std::to_string(b) + " is not valid", at);
    return static_cast<BinaryType>(b);
  }

  void ReadMemberTypes(ClassInfo& info) {
    const std::size_t n = info.memberNames.size();
    Need(n, "the member types");
    std::vector<BinaryType> kinds(n);
    // All kind bytes come first, then the extra data in the same order, hence two loops. An Int32
    // and a Boolean member are stored as 00 00 08 01; a single loop would misread the second 00 as
    // a primitive type.
    for (std::size_t i = 0; i < n; ++i) kinds[i] = ReadBinaryType();
    info.memberTypes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) info.memberTypes.push_back(ReadAdditional(kinds[i]));
  }

  Value ReadPrimitive(PrimitiveType t) {
    const std::int64_t at = Offset();
    if (const std::size_t n = FixedSize(t)) {
      std::uint64_t v = Fixed(n, PrimitiveName(t));
      switch (t) {  // sign-extend the signed kinds
        case PrimitiveType::SByte:
          // Byte FE becomes -2 and is stored as 0xFFFFFFFFFFFFFFFE, the form Value::AsInteger
          // expects.
          v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(v)));
          break;
        case PrimitiveType::Int16:
          v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(v)));
          break;
        case PrimitiveType::Int32:
          v = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
          break;
        case PrimitiveType::Boolean:
          // Any non-zero byte becomes 1, so a stored 5 and a stored 1 give the same raw bits.
          v = v != 0;
          break;
        default:
          break;
      }
      return Value::Bits(t, v);
    }
    if (t == PrimitiveType::Char) {
      Need(1, "a Char");
      std::uint32_t cp;
      // The length comes from the lead byte. Unlike text in strings, a bad sequence is an error
      // here.
      const std::size_t len = DecodeUtf8(p_, Remaining(), &cp);
      if (len == 0) Fail("a Char value is not valid UTF-8", at);
      p_ += len;
      return Value::Bits(t, cp);
    }
    if (t == PrimitiveType::Decimal) {
      // Made with AddNode instead of NewObject: the text has no object id, cannot be referenced
      // and does not count towards maxObjects.
      Node& text = g_.AddNode(NodeKind::String);
      text.text = Lps("a Decimal");
      return Value::Decimal(&text);
    }
    Fail(std::string("primitive type ") + PrimitiveName(t) + " has no value", at);
  }

  // One value where a record is expected: a class member without a primitive type, or an
  // array element. Null runs are allowed only in arrays (`slotsLeft` > 0): the number of
  // slots the record fills is returned.
  std::size_t ReadValueInto(Node* owner, std::size_t slot, std::size_t slotsLeft, int depth) {
    // Library records may stand in front of a value; the loop takes them in until a record fills
    // the slot.
    for (;;) {
      const std::int64_t at = Offset();
      const std::uint8_t t = U8("a value record");
      switch (t) {
        case kBinaryLibrary:
          ReadLibrary();
          continue;
        case kObjectNull:
          owner->values[slot] = Value::Null();
          return 1;
        case kObjectNullMultiple256:
        case kObjectNullMultiple: {
          // Class members pass zero slots, so a null run cannot spill over into the next members.
          if (slotsLeft == 0) Fail(RecordLabel(t) + " outside an array", at);
          const std::size_t n = t == kObjectNullMultiple256 ? U8("a null count") : Count("a null count", SIZE_MAX);
          // With 5 elements left a run of 6 is refused, which keeps the writes below inside
          // `values`. A run of 0 would fill nothing.
          if (n == 0 || n > slotsLeft)
            Fail("a run of " + std::to_string(n) + " nulls where " + std::to_string(slotsLeft) + " elements remain",
                 at);
          for (std::size_t k = 0; k < n; ++k) owner->values[slot + k] = Value::Null();
          return n;
        }
        case kMemberPrimitiveTyped: {
          // Points errors at the type byte inside the record, not at the record itself.
          const std::int64_t pat = Offset();
          const std::uint8_t p = U8("a primitive type");
          if (!IsKnownPrimitive(p) || !IsValueBearingPrimitive(static_cast<PrimitiveType>(p)))
            Fail("primitive type " + std::to_string(p) + " is not valid here", pat);
          owner->values[slot] = ReadPrimitive(static_cast<PrimitiveType>(p));
          return 1;
        }
        case kMemberReference: {
          const std::int32_t id = I32("a MemberReference");
          if (id == 0) Fail("a reference to object id 0", at);
          // Value-type objects (negative ids) are stored where they are used; sharing one
          // would let a few bytes stand for an exponentially large graph.
          if (id < 0) Fail("a reference to the value-type object " + std::to_string(id), at);
          // The slot stays null until Resolve, since the object may come later or be an enclosing
          // one that is still being read.
          pending_.push_back({owner, static_cast<std::uint32_t>(slot), id, at});
          return 1;
        }
        default:
          if (!IsObjectRecord(t)) Fail(RecordLabel(t) + " where a value was expected", at);
          // `owner` stays valid through the recursion, because nodes never move. The added depth
          // is what ends overly deep nesting in ReadObject.
          owner->values[slot] = Value::Of(ReadObject(t, at, depth + 1));
          return 1;
      }
    }
  }

  void ReadMemberValues(Node& n, int depth) {
    const ClassInfo& info = *n.cls;
    const std::size_t count = info.memberNames.size();
    CountValues(count, Offset());
    // Sized once, before any member is read, so the slot numbers queued in pending_ stay right.
    n.values.resize(count);
    // Records without member types leave this false, and every member is then read as a record of
    // its own.
    const bool typed = !info.memberTypes.empty();
    for (std::size_t i = 0; i < count; ++i) {
      if (!typed || info.memberTypes[i].kind != BinaryType::Primitive) {
        // Zero slots left marks a class member, for which null runs are refused.
        ReadValueInto(&n, i, 0, depth);
        continue;
      }
      // The common kinds are read in place.
      const PrimitiveType t = info.memberTypes[i].primitive;
      // With too few bytes left the test fails and ReadPrimitive reports the end of the stream.
      if (t == PrimitiveType::Int32 && Remaining() >= 4) {
        n.values[i] = Value::Int32(static_cast<std::int32_t>(LittleEndian32(p_)));
        p_ += 4;
      } else if (t == PrimitiveType::Boolean && Remaining() >= 1) {
        n.values[i] = Value::Bool(*p_++ != 0);
      } else {
        n.values[i] = ReadPrimitive(t);
      }
    }
  }

  Node* ReadObject(std::uint8_t t, std::int64_t at, int depth) {
    // Nested objects recurse on the call stack, so this limit also bounds its use. Top-level
    // objects start at depth 0.
    if (depth > o_.maxDepth) Fail("objects are nested more than " + std::to_string(o_.maxDepth) + " deep", at);
    switch (t) {
      case kClassWithId: {
        const std::int32_t id = I32("a ClassWithId record");
        const std::int64_t mat = Offset();
        const std::int32_t meta = I32("a ClassWithId record");
        // The second id names the earlier object whose record spelled out the layout. An object
        // that itself came from a ClassWithId record is not in metadata_ and cannot serve as the
        // source.
        auto found = metadata_.find(meta);
        const ClassInfo* layout = found == metadata_.end() ? nullptr : found->second;
        if (!layout)
          Fail("ClassWithId refers to the layout of object " + std::to_string(meta) +
                   ", which is not a class read before",
               mat);
        Node& n = NewObject(NodeKind::Class, id, at);
        n.cls = layout;
        // A negative id marks a struct or enumeration stored inline; ReadValueInto refuses
        // references to such ids.
        n.valueType = id < 0;
        ReadMemberValues(n, depth);
        return &n;
      }
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: {
        std::int32_t id;
        ClassInfo info = ReadClassInfo(&id);
        // The stream puts the member types before the library id, so they must be read in this
        // order.
        if (t == kSystemClassWithMembersAndTypes || t == kClassWithMembersAndTypes) ReadMemberTypes(info);
        if (t == kClassWithMembers || t == kClassWithMembersAndTypes) {
          const std::int64_t lat = Offset();
          info.library = Library(I32("a library id"), lat);
        }
        // The graph owns the layout at a fixed address, so nodes and metadata_ can share a pointer
        // to it.
        const ClassInfo& stored = g_.DefineClass(std::move(info));
        Node& n = NewObject(NodeKind::Class, id, at);
        n.cls = &stored;
        n.valueType = id < 0;
        // Entered before the members are read, because a nested object may already reuse this
        // layout, as in a chain of objects of one class.
        metadata_.emplace(id, &stored);
        ReadMemberValues(n, depth);
        return &n;
      }
      case kBinaryObjectString: {
        const std::int32_t id = I32("a BinaryObjectString record");
        Node& n = NewObject(NodeKind::String, id, at);
        n.text = Lps("a string");
        return &n;
      }
      case kArraySinglePrimitive: {
        const std::int32_t id = I32("an array record");
        const std::int64_t lat = Offset();
        const std::size_t len = Count("the array length", o_.maxArrayLength);
        const std::int64_t pat = Offset();
        const std::uint8_t p = U8("a primitive type");
        if (!IsKnownPrimitive(p) || !IsValueBearingPrimitive(static_cast<PrimitiveType>(p)))
          Fail("primitive type " + std::to_string(p) + " is not valid for an array", pat);
        const auto pt = static_cast<PrimitiveType>(p);
        // The test that follows divides instead of multiplying, so it cannot overflow: 100 Int32
        // values with 399 bytes left fail, as 399 / 4 is 99.
        const std::size_t size = FixedSize(pt);
        // Every element takes at least one byte (Char and Decimal more).
        if (len > Remaining() / (size ? size : 1))
          Fail("the stream ends inside an array of " + std::to_string(len) + " " + PrimitiveName(pt) + " values", lat);
        CountValues(len, lat);
        Node& n = NewObject(NodeKind::Array, id, at);
        n.element = TypeSpec::Primitive(pt);
        n.lengths = {static_cast<std::int32_t>(len)};
        n.values.resize(len);
        // Boolean and Int32 have a fixed size, so the length check has covered all their bytes and
        // they are read without further tests.
        if (pt == PrimitiveType::Boolean) {
          for (std::size_t i = 0; i < len; ++i) n.values[i] = Value::Bool(p_[i] != 0);
          p_ += len;
        } else if (pt == PrimitiveType::Int32) {
          for (std::size_t i = 0; i < len; ++i)
            n.values[i] = Value::Int32(static_cast<std::int32_t>(LittleEndian32(p_ + 4 * i)));
          p_ += 4 * len;
        } else {
          // Char and Decimal vary in size, so each element still needs ReadPrimitive's own checks.
          for (std::size_t i = 0; i < len; ++i) n.values[i] = ReadPrimitive(pt);
        }
        return &n;
      }
      case kArraySingleObject:
      case kArraySingleString: {
        const std::int32_t id = I32("an array record");
        const std::int64_t lat = Offset();
        const std::size_t len = Count("the array length", o_.maxArrayLength);
        Node& n = NewObject(NodeKind::Array, id, at);
        n.element = t == kArraySingleObject ? TypeSpec::Object() : TypeSpec::String();
        n.lengths = {static_cast<std::int32_t>(len)};
        ReadElements(n, len, lat, depth);
        return &n;
      }
      case kBinaryArray: {
        const std::int32_t id = I32("a BinaryArray record");
        const std::int64_t kat = Offset();
        const std::uint8_t kind = U8("a BinaryArray record");
        if (kind > 5) Fail("array kind " + std::to_string(kind) + " is not valid", kat);
        const auto ak = static_cast<ArrayKind>(kind);
        const std::int64_t rat = Offset();
        const std::int32_t rank = I32("the array rank");
        // Checked before the rank sizes the vector of lengths.
        if (rank < 1 || rank > o_.maxRank) Fail("array rank " + std::to_string(rank) + " is not valid", rat);
        if ((ak == ArrayKind::Single || ak == ArrayKind::Jagged || ak == ArrayKind::SingleOffset ||
             ak == ArrayKind::JaggedOffset) &&
            rank != 1)
          Fail("a single or jagged array of rank " + std::to_string(rank), rat);
        std::vector<std::int32_t> lengths(static_cast<std::size_t>(rank));
        std::size_t total = 1;
        const std::int64_t lat = Offset();
        for (auto& l : lengths) {
          l = static_cast<std::int32_t>(Count("an array length", o_.maxArrayLength));
          // Dividing catches the excess before the product can overflow: with a limit of 1000, a
          // total of 40 and a length of 30, 1000 / 30 is 33, less than 40. A zero length skips the
          // division and makes the total 0.
          if (l != 0 && total > o_.maxArrayLength / static_cast<std::size_t>(l))
            Fail("the array holds more than " + std::to_string(o_.maxArrayLength) + " elements", lat);
          total *= static_cast<std::size_t>(l);
        }
        std::vector<std::int32_t> lower;
        // Lower bounds are stored for the offset kinds alone, one per dimension after all the
        // lengths.
        if (ak == ArrayKind::SingleOffset || ak == ArrayKind::JaggedOffset || ak == ArrayKind::RectangularOffset) {
          lower.resize(static_cast<std::size_t>(rank));
          for (auto& b : lower) b = I32("an array lower bound");
        }
        // There is one element type, so its extra data follows its kind byte directly.
        TypeSpec element = ReadAdditional(ReadBinaryType());
        Node& n = NewObject(NodeKind::Array, id, at);
        n.arrayKind = ak;
        n.lengths.assign(lengths.begin(), lengths.end());
        n.lowerBounds.assign(lower.begin(), lower.end());
        n.element = std::move(element);
        // Primitive elements are packed without record headers; all others come as records, where
        // nulls may be grouped into runs.
        if (n.element.kind == BinaryType::Primitive) {
          const std::size_t size = FixedSize(n.element.primitive);
          if (total > Remaining() / (size ? size : 1))
            Fail("the stream ends inside an array of " + std::to_string(total) + " values", lat);
          CountValues(total, lat);
          n.values.resize(total);
          for (std::size_t i = 0; i < total; ++i) n.values[i] = ReadPrimitive(n.element.primitive);
        } else {
          ReadElements(n, total, lat, depth);
        }
        return &n;
      }
      default:
        // Both callers test IsObjectRecord first, so a record gets here only if that list names a
        // kind this switch lacks.
        Fail(RecordLabel(t) + " where an object record was expected", at);
    }
  }

  void ReadElements(Node& n, std::size_t len, std::int64_t at, int depth) {
    // A run of nulls can stand for many elements in a few bytes, so the length is bounded
    // by the limits only, not by the bytes left.
    CountValues(len, at);
    n.values.resize(len);
    // Each call fills at least one slot and at most the slots left, so the loop ends exactly at
    // `len`.
    std::size_t i = 0;
    while (i < len) i += ReadValueInto(&n, i, len - i, depth);
  }

  // --- after the last record ------------------------------------------------------------
  // Objects sorted by id: duplicates found, references resolved by binary search.
  void Resolve() {
    // Sorting brings equal ids together, so comparing neighbours finds every duplicate.
    std::sort(objects_.begin(), objects_.end(), [](const Defined& a, const Defined& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < objects_.size(); ++i)
      if (objects_[i].id == objects_[i - 1].id)
        Fail("object id " + std::to_string(objects_[i].id) + " is defined twice", objects_[i].offset);
    for (const Pending& r : pending_) {
      // An id met during reading may have been unknown then; by now all objects are listed.
      Node* n = Find(r.id);
      if (!n) Fail("a reference to object id " + std::to_string(r.id) + ", which the stream never defines", r.offset);
      r.owner->values[r.slot] = Value::Of(n);
    }
  }
  Node* Find(std::int32_t id) const {
    // Needs objects_ in id order, so it must not be called before Resolve has sorted them.
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const Defined& d, std::int32_t v) { return d.id < v; });
    return it != objects_.end() && it->id == id ? it->node : nullptr;
  }

  // Depth-first walk from the root with an explicit stack (chains may be long).
  void CheckAcyclic() {
    // White is unvisited, grey lies on the path being walked, black is finished with all it refers
    // to.
    enum : std::uint8_t { kWhite, kGrey, kBlack };
    std::vector<std::uint8_t> colour(g_.NodeCount(), kWhite);
    struct Frame {
      const Node* node;
      std::size_t next;
    };
    std::vector<Frame> stack;
    auto visit = [&](const Node* n) {
      // Strings and primitive arrays refer to nothing.
      if (n->kind == NodeKind::String || (n->kind == NodeKind::Array && n->element.kind == BinaryType::Primitive)) {
        colour[n->index] = kBlack;
        return;
      }
      colour[n->index] = kGrey;
      stack.push_back({n, 0});
    };
    visit(g_.root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.node->values.size()) {
        colour[f.node->index] = kBlack;
        stack.pop_back();
        continue;
      }
      // Moves on to the next slot before going down, so the walk resumes there when the child is
      // done. Nulls and primitives give no node, and neither does a Decimal's text.
      const Node* child = f.node->values[f.next++].GetNode();
      if (!child) continue;
      // Grey means the child is an ancestor: in A to B to A, A is still grey when B's slot is
      // read. A black child is merely shared and passes.
      if (colour[child->index] == kGrey)
        Fail("object " + std::to_string(child->id) + " refers back to itself through its members (a reference cycle)",
             -1);
      // The push may move the stack's storage and leave `f` dangling, so this must stay the last
      // step of the loop.
      if (colour[child->index] == kWhite) visit(child);
    }
  }

  Graph g_;
  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  const ReadOptions& o_;
  std::int32_t rootId_ = 0;
  // Members and array elements counted so far, over the whole stream.
  std::size_t totalValues_ = 0;
  struct Defined {
    std::int32_t id;
    Node* node;
    std::int64_t offset;
  };
  // In reading order until Resolve sorts it by id.
  std::vector<Defined> objects_;
  std::unordered_map<std::int32_t, const ClassInfo*> metadata_;  // by the id of the object that carried the layout
  std::unordered_map<std::int32_t, std::string> libraries_;
  std::vector<Pending> pending_;
};

}  // namespace

// The reader lives only for this call, so it may hold the options by reference. A returned graph
// has a non-null root.
Graph Read(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
  return StreamReader(bytes, options).Run();
}

// Follows the same replacement rules as strings in a stream, so invalid bytes do not cause a
// FormatError.
std::string DecodeText(std::span<const std::uint8_t> bytes) { return CleanUtf8(bytes.data(), bytes.size()); }

}  // namespace nrbf
