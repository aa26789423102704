/*
 * Holds the object graph between stream bytes and the code that uses them: checked reads on
 * values, member lookup on nodes, and node storage. Nodes are built in place inside fixed chunks
 * and their vectors draw on one arena, so plain pointers to nodes stay good while the graph grows
 * or is moved. Node destructors must run while the arena is still alive, which Release takes care
 * of. The typed reads test kind and type first and answer empty or nullptr on a mismatch.
 */
#include "nrbf/Model.h"

#include <bit>
#include <cstring>
#include <new>

namespace nrbf {

namespace {
std::string WithOffset(const std::string& message, std::int64_t offset) {
  if (offset < 0) return message;
  return "at byte " + std::to_string(offset) + ": " + message;
}
}  // namespace

// what() carries the offset prefix, while detail_ keeps the bare message for callers that show the
// place themselves.
FormatError::FormatError(const std::string& message, std::int64_t offset)
    : std::runtime_error(WithOffset(message, offset)), offset_(offset), detail_(message) {}

const char* PrimitiveName(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Boolean:
      return "Boolean";
    case PrimitiveType::Byte:
      return "Byte";
    case PrimitiveType::Char:
      return "Char";
    case PrimitiveType::Decimal:
      return "Decimal";
    case PrimitiveType::Double:
      return "Double";
    case PrimitiveType::Int16:
      return "Int16";
    case PrimitiveType::Int32:
      return "Int32";
    case PrimitiveType::Int64:
      return "Int64";
    case PrimitiveType::SByte:
      return "SByte";
    case PrimitiveType::Single:
      return "Single";
    case PrimitiveType::TimeSpan:
      return "TimeSpan";
    case PrimitiveType::DateTime:
      return "DateTime";
    case PrimitiveType::UInt16:
      return "UInt16";
    case PrimitiveType::UInt32:
      return "UInt32";
    case PrimitiveType::UInt64:
      return "UInt64";
    case PrimitiveType::Null:
      return "Null";
    case PrimitiveType::String:
      return "String";
  }
  // Reached only for a number outside the enumeration, which a cast can produce.
  return "unknown";
}

bool IsValueBearingPrimitive(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::Char:
    case PrimitiveType::Decimal:
    case PrimitiveType::Double:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::SByte:
    case PrimitiveType::Single:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64:
      return true;
    case PrimitiveType::Null:
    case PrimitiveType::String:
      return false;
  }
  return false;
}

// Linear search; with duplicate names the first one wins.
int ClassInfo::MemberIndex(std::string_view member) const {
  for (std::size_t i = 0; i < memberNames.size(); ++i)
    if (memberNames[i] == member) return static_cast<int>(i);
  return -1;
}

// The bit pattern is kept exactly, NaN payloads and -0.0 included; a Single sits in the low 32
// bits, so 1.0f is stored as 0x3F800000.
Value Value::Double(double d) { return Bits(PrimitiveType::Double, std::bit_cast<std::uint64_t>(d)); }
Value Value::Single(float f) { return Bits(PrimitiveType::Single, std::bit_cast<std::uint32_t>(f)); }

std::optional<bool> Value::AsBool() const {
  if (kind_ != Kind::Primitive || type_ != PrimitiveType::Boolean) return std::nullopt;
  return bits_ != 0;
}

std::optional<std::int32_t> Value::AsInt32() const {
  if (kind_ != Kind::Primitive || type_ != PrimitiveType::Int32) return std::nullopt;
  // Cutting to the low 32 bits undoes the sign extension: -1 is stored as 64 one-bits and comes
  // back as -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits_));
}

// Relies on signed kinds being stored sign-extended, so one cast serves every width.
std::optional<std::int64_t> Value::AsInteger() const {
  if (kind_ != Kind::Primitive) return std::nullopt;
  switch (type_) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::Char:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::SByte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
      return static_cast<std::int64_t>(bits_);
    case PrimitiveType::UInt64:
      // A larger number would turn negative in the cast: 2^63 would read as INT64_MIN.
      if (bits_ > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(bits_);
    default:
      return std::nullopt;
  }
}

std::optional<double> Value::AsDouble() const {
  if (kind_ != Kind::Primitive) return std::nullopt;
  if (type_ == PrimitiveType::Double) return std::bit_cast<double>(bits_);
  if (type_ == PrimitiveType::Single)
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits_)));
  return std::nullopt;
}

std::optional<std::int64_t> Value::AsEnum() const {
  if (kind_ == Kind::Primitive) return AsInteger();
  if (kind_ != Kind::Node || node_->kind != NodeKind::Class || !node_->cls) return std::nullopt;
  // Names and values are separate vectors, so both sizes are checked before the first element of
  // each is read.
  if (node_->values.size() != 1 || node_->cls->memberNames.size() != 1 || node_->cls->memberNames[0] != "value__")
    return std::nullopt;
  return node_->values[0].AsInteger();
}

const std::string* Value::AsString() const {
  if (kind_ != Kind::Node || node_->kind != NodeKind::String) return nullptr;
  return &node_->text;
}

// A Decimal is of kind Primitive, so GetNode() hides its text node and this is the way to it. A
// Decimal made by ZeroOf has no node and gives nullptr.
const std::string* Value::DecimalText() const {
  if (kind_ != Kind::Primitive || type_ != PrimitiveType::Decimal || !node_) return nullptr;
  return &node_->text;
}

const Value* Node::Member(std::string_view name) const {
  if (kind != NodeKind::Class || !cls) return nullptr;
  const int i = cls->MemberIndex(name);
  // A node may have a layout before its values are sized, so the index is checked against both.
  if (i < 0 || static_cast<std::size_t>(i) >= values.size()) return nullptr;
  return &values[static_cast<std::size_t>(i)];
}

Value* Node::Member(std::string_view name) { return const_cast<Value*>(static_cast<const Node*>(this)->Member(name)); }

const std::string& Node::ClassName() const {
  static const std::string empty;
  return kind == NodeKind::Class && cls ? cls->name : empty;
}

Value ZeroOf(PrimitiveType t) { return Value::Bits(t, 0); }

const ClassInfo& Graph::DefineClass(ClassInfo info) {
  // Appending to a deque leaves earlier elements where they are; nodes point at these layouts
  // through `cls`.
  classes_.push_back(std::move(info));
  return classes_.back();
}

Graph::Graph() : arena_(std::make_unique<std::pmr::monotonic_buffer_resource>(16384)) {}

Graph::~Graph() { Release(); }

// Chunks are raw bytes, so freeing them runs no node destructor; each is called here, before the
// arena that backs the nodes' vectors can go.
void Graph::Release() {
  for (std::size_t i = 0; i < count_; ++i) NodeAt(i).~Node();
  count_ = 0;
  chunks_.clear();
}

Graph::Graph(Graph&& other) noexcept
    : root(other.root),
      arena_(std::move(other.arena_)),
      chunks_(std::move(other.chunks_)),
      count_(other.count_),
      classes_(std::move(other.classes_)) {
  // With a count of zero the destructor of `other` leaves alone the nodes that now belong here.
  other.root = nullptr;
  other.count_ = 0;
  other.chunks_.clear();
}

Graph& Graph::operator=(Graph&& other) noexcept {
  if (this != &other) {
    // The old nodes must be destroyed before the next lines replace the arena their vectors use.
    Release();
    root = other.root;
    arena_ = std::move(other.arena_);
    chunks_ = std::move(other.chunks_);
    count_ = other.count_;
    classes_ = std::move(other.classes_);
    other.root = nullptr;
    other.count_ = 0;
    other.chunks_.clear();
  }
  return *this;
}

Node& Graph::AddNode(NodeKind kind) {
  // A moved-from graph has lost its arena; a new one makes it usable again.
  if (!arena_) arena_ = std::make_unique<std::pmr::monotonic_buffer_resource>(16384);
  // Plain new: the chunk's bytes need no zeroing, each node is constructed in place.
  if (count_ == chunks_.size() * kChunk) chunks_.push_back(std::unique_ptr<Chunk>(new Chunk));
  // Node 300 lands in chunk 2 at slot 44, the same arithmetic as NodeAt.
  Node& n = *new (reinterpret_cast<Node*>(chunks_[count_ / kChunk]->bytes) + count_ % kChunk) Node(arena_.get());
  n.kind = kind;
  n.index = static_cast<std::uint32_t>(count_++);
  return n;
}

Node& Graph::NewString(std::string text) {
  Node& n = AddNode(NodeKind::String);
  n.text = std::move(text);
  return n;
}

// Only a pointer to `cls` is kept, so the layout must outlive the node.
Node& Graph::NewClass(const ClassInfo& cls, bool valueType) {
  Node& n = AddNode(NodeKind::Class);
  n.cls = &cls;
  n.valueType = valueType;
  n.values.resize(cls.memberNames.size());
  // Layouts without types stop this loop at once, and their members stay null.
  for (std::size_t i = 0; i < cls.memberTypes.size() && i < n.values.size(); ++i)
    if (cls.memberTypes[i].kind == BinaryType::Primitive) n.values[i] = ZeroOf(cls.memberTypes[i].primitive);
  return n;
}

Node& Graph::NewArray(TypeSpec element, std::size_t length) {
  Node& n = AddNode(NodeKind::Array);
  // Read before `element` is moved into the node.
  const bool primitive = element.kind == BinaryType::Primitive;
  const PrimitiveType p = element.primitive;
  n.element = std::move(element);
  n.lengths = {static_cast<std::int32_t>(length)};
  n.values.resize(length, primitive ? ZeroOf(p) : Value{});
  return n;
}

Node& Graph::NewInt32Array(const std::vector<std::int32_t>& values) {
  Node& n = NewArray(TypeSpec::Primitive(PrimitiveType::Int32), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) n.values[i] = Value::Int32(values[i]);
  return n;
}

Node& Graph::NewBoolArray(const std::vector<bool>& values) {
  Node& n = NewArray(TypeSpec::Primitive(PrimitiveType::Boolean), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) n.values[i] = Value::Bool(values[i]);
  return n;
}

}  // namespace nrbf
