#pragma once
// The object model of an MS-NRBF stream: classes with named members, arrays, strings,
// primitives, null and references between objects. The reader builds it from bytes, the
// writer turns it back into bytes; code that saves or loads data only ever sees this model.
//
// A Graph owns every node. Values refer to nodes with plain pointers, so shared objects
// (one string used twice) and even cycles need no reference counting.
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf {

// A stream that cannot be read, or a graph that cannot be written. `Offset()` is the byte
// offset in the stream where reading failed, or -1 when the problem is not at a byte.
class FormatError : public std::runtime_error {
 public:
  FormatError(const std::string& message, std::int64_t offset = -1);
  std::int64_t Offset() const { return offset_; }
  // The message without the offset prefix.
  const std::string& Detail() const { return detail_; }

 private:
  std::int64_t offset_;
  std::string detail_;
};

enum class PrimitiveType : std::uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};
const char* PrimitiveName(PrimitiveType t);
bool IsValueBearingPrimitive(PrimitiveType t);  // every kind but Null and String

// How a member or an array's elements are declared (the "BinaryTypeEnum" of the stream).
enum class BinaryType : std::uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

struct TypeSpec {
  BinaryType kind = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
  std::string className;                          // SystemClass and Class
  std::string library;                            // Class: the library's full name

  static TypeSpec Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
  static TypeSpec PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
  static TypeSpec String() { return {BinaryType::String, PrimitiveType::Null, {}, {}}; }
  static TypeSpec Object() { return {BinaryType::Object, PrimitiveType::Null, {}, {}}; }
  static TypeSpec ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::Null, {}, {}}; }
  static TypeSpec StringArray() { return {BinaryType::StringArray, PrimitiveType::Null, {}, {}}; }
  static TypeSpec SystemClass(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), {}};
  }
  static TypeSpec Class(std::string name, std::string library) {
    return {BinaryType::Class, PrimitiveType::Null, std::move(name), std::move(library)};
  }
  friend bool operator==(const TypeSpec&, const TypeSpec&) = default;
};

// The layout of a class: its full name, its library ("" for the runtime's own classes)
// and its members in stored order. `memberTypes` is empty when the stream gave no types.
struct ClassInfo {
  std::string name;
  std::string library;
  std::vector<std::string> memberNames;
  std::vector<TypeSpec> memberTypes;

  bool IsSystemClass() const { return library.empty(); }
  // Position of the member, or -1.
  int MemberIndex(std::string_view member) const;
};

struct Node;

// One value: null, a primitive, or a node (string, class object, array).
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Primitive, Node };

  Value() = default;
  static Value Null() { return {}; }
  static Value Of(Node* node) {
    Value v;
    if (node) {
      v.kind_ = Kind::Node;
      v.node_ = node;
    }
    return v;
  }
  // A primitive from its bit pattern (integers sign-extended, floats as IEEE bits).
  static Value Bits(PrimitiveType type, std::uint64_t bits) {
    Value v;
    v.kind_ = Kind::Primitive;
    v.type_ = type;
    v.bits_ = bits;
    return v;
  }
  static Value Bool(bool b) { return Bits(PrimitiveType::Boolean, b ? 1 : 0); }
  static Value Int32(std::int32_t i) {
    return Bits(PrimitiveType::Int32, static_cast<std::uint64_t>(static_cast<std::int64_t>(i)));
  }
  static Value Int64(std::int64_t i) { return Bits(PrimitiveType::Int64, static_cast<std::uint64_t>(i)); }
  static Value Double(double d);
  static Value Single(float f);
  // A Decimal, kept as its text in a string node of the graph.
  static Value Decimal(Node* text) {
    Value v;
    v.kind_ = Kind::Primitive;
    v.type_ = PrimitiveType::Decimal;
    v.node_ = text;
    return v;
  }

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsPrimitive() const { return kind_ == Kind::Primitive; }
  bool IsNode() const { return kind_ == Kind::Node; }
  PrimitiveType Type() const { return type_; }
  std::uint64_t RawBits() const { return bits_; }
  Node* GetNode() const { return kind_ == Kind::Node ? node_ : nullptr; }

  // Typed reads; empty when the value is not of that kind.
  std::optional<bool> AsBool() const;
  std::optional<std::int32_t> AsInt32() const;
  // Any integral primitive (or Char/Boolean) as a 64-bit number.
  std::optional<std::int64_t> AsInteger() const;
  std::optional<double> AsDouble() const;  // Double or Single
  // An enumeration value: an integral primitive, or an enumeration object (a class with
  // the single integral member "value__").
  std::optional<std::int64_t> AsEnum() const;
  // A string node's text; empty for anything else (null included).
  const std::string* AsString() const;
  // The text of a Decimal primitive.
  const std::string* DecimalText() const;

 private:
  Kind kind_ = Kind::Null;
  PrimitiveType type_ = PrimitiveType::Null;
  std::uint64_t bits_ = 0;
  Node* node_ = nullptr;
};

enum class NodeKind : std::uint8_t { String, Class, Array };

enum class ArrayKind : std::uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

struct Node {
  // Nodes are made by a Graph, which gives them its memory for their values.
  explicit Node(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : values(memory), lengths(memory), lowerBounds(memory) {}

  NodeKind kind = NodeKind::Class;
  // A value-type object (a struct or an enumeration), stored inline where it is used.
  bool valueType = false;
  // The object id in the stream it was read from (0 for a built node; the writer numbers
  // objects itself).
  std::int32_t id = 0;
  std::uint32_t index = 0;  // position in its graph

  // String: the text (UTF-8). Also the text of a Decimal primitive.
  std::string text;

  // Class: the layout; `values` holds one value per member.
  const ClassInfo* cls = nullptr;
  // Class: member values; Array: elements (row-major for rectangular arrays).
  std::pmr::vector<Value> values;

  // Array: element declaration and shape.
  TypeSpec element;
  ArrayKind arrayKind = ArrayKind::Single;
  std::pmr::vector<std::int32_t> lengths;      // one per dimension
  std::pmr::vector<std::int32_t> lowerBounds;  // only for the *Offset kinds

  // Class: the value of a member, or nullptr when the class has no member of that name.
  const Value* Member(std::string_view name) const;
  Value* Member(std::string_view name);
  const std::string& ClassName() const;  // "" for strings and arrays
};

class Graph {
 public:
  Graph();
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  Graph(Graph&& other) noexcept;
  Graph& operator=(Graph&& other) noexcept;

  // A class layout owned by the graph. Layouts may also live outside (static ones).
  const ClassInfo& DefineClass(ClassInfo info);

  Node& NewString(std::string text);
  // A class object with all members null (primitive members: zero of their type).
  Node& NewClass(const ClassInfo& cls, bool valueType = false);
  // A single-dimension array with `length` null elements (zeros for primitive elements).
  Node& NewArray(TypeSpec element, std::size_t length);
  // A single-dimension primitive array filled from values.
  Node& NewInt32Array(const std::vector<std::int32_t>& values);
  Node& NewBoolArray(const std::vector<bool>& values);

  Node* root = nullptr;

  std::size_t NodeCount() const { return count_; }
  Node& NodeAt(std::size_t i) { return reinterpret_cast<Node*>(chunks_[i / kChunk]->bytes)[i % kChunk]; }
  const Node& NodeAt(std::size_t i) const {
    return reinterpret_cast<const Node*>(chunks_[i / kChunk]->bytes)[i % kChunk];
  }
  // An empty node (reader and builders).
  Node& AddNode(NodeKind kind);

 private:
  // Nodes live in fixed chunks: their addresses never change, and a graph of a few hundred
  // objects costs a few allocations instead of one per object.
  // Their values come from one arena that is released with the graph.
  static constexpr std::size_t kChunk = 128;
  struct Chunk {
    alignas(Node) unsigned char bytes[sizeof(Node) * kChunk];
  };
  void Release();
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t count_ = 0;
  std::deque<ClassInfo> classes_;
};

// The zero of a primitive type, as a value.
Value ZeroOf(PrimitiveType t);

}  // namespace nrbf
