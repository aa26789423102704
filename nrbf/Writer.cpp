/*
 * Serialises a Graph into a byte vector as an MS-NRBF stream: header, records, end marker. Output
 * starts at the root and works through a queue: writing one object emits references to the class
 * objects and arrays it points at and queues those not yet seen. Strings go out in place at first
 * use, and value-type objects are nested inside their holder. One counter numbers objects and
 * libraries alike, and a class layout is spelled out once, then referred to by id. A graph that
 * breaks the checks here raises FormatError partway, possibly after some bytes are out.
 */
#include "nrbf/Writer.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace nrbf {
namespace {

// Holds the state of one run. Ids, the queue and the library and layout tables are never reset, so
// each stream needs a new instance.
class StreamWriter {
 public:
  StreamWriter(const Graph& g, std::vector<std::uint8_t>& out) : g_(g), out_(out), ids_(g.NodeCount(), 0) {}

  void Run() {
    const Node* root = g_.root;
    if (!root) throw FormatError("the graph has no root object");
    if (root->valueType) throw FormatError("the root object is a value-type object");
    // The root gets its id, 1, before anything is written, because the header names it and a
    // reference back to the root must find it assigned.
    ids_[root->index] = next_++;
    // Header record: type 0, root id, header id -1, then format version 1.0.
    U8(0);
    I32(ids_[root->index]);
    I32(-1);
    I32(1);
    I32(0);
    queue_.push_back(root);
    // Loops by index because WriteObject can append to queue_ and reallocate it, which would
    // invalidate iterators. Cycles still end, since an object gets its id when queued and is not
    // queued again.
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const Node* n = queue_[head];
      WriteObject(*n, ids_[n->index]);
    }
    U8(11);  // MessageEnd
  }

 private:
  // --- bytes ----------------------------------------------------------------------------
  void U8(std::uint8_t b) { out_.push_back(b); }
  // Little-endian, low n bytes only: 0x0102 with n = 2 gives 02 01.
  void Fixed(std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { Fixed(static_cast<std::uint32_t>(v), 4); }
  // Length prefix in 7-bit groups, lowest first, with the high bit set while more follow: 300
  // becomes AC 02. The do-while makes an empty string still write its single 0 byte.
  void Lps(std::string_view s) {
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      out_.push_back(b);
    } while (n);
    out_.insert(out_.end(), s.begin(), s.end());
  }

  // Writes the bare value with no type tag, so the type must match the declared one exactly; an
  // Int32 in an Int64 member throws instead of being widened.
  void Primitive(const Value& v, PrimitiveType declared, const char* where) {
    if (!v.IsPrimitive() || v.Type() != declared)
      throw FormatError(std::string(where) + " is declared " + PrimitiveName(declared) +
                        " but holds another kind of value");
    const std::uint64_t bits = v.RawBits();
    switch (declared) {
      case PrimitiveType::Boolean:
        U8(bits ? 1 : 0);
        break;
      case PrimitiveType::Byte:
      case PrimitiveType::SByte:
        Fixed(bits, 1);
        break;
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16:
        Fixed(bits, 2);
        break;
      case PrimitiveType::Int32:
      case PrimitiveType::UInt32:
      case PrimitiveType::Single:
        Fixed(bits, 4);
        break;
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::Double:
      case PrimitiveType::TimeSpan:
      case PrimitiveType::DateTime:
        Fixed(bits, 8);
        break;
      // A Char takes one to four bytes of UTF-8, without a length: U+20AC becomes E2 82 AC.
      case PrimitiveType::Char: {
        const auto cp = static_cast<std::uint32_t>(bits);
        if (cp < 0x80) {
          U8(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
          U8(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
          U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
          U8(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
          U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
          U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp <= 0x10FFFF) {
          U8(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
          U8(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
          U8(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
          U8(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
          throw FormatError(std::string(where) + " holds a Char beyond U+10FFFF");
        }
        break;
      }
      case PrimitiveType::Decimal: {
        const std::string* text = v.DecimalText();
        Lps(text ? *text : std::string_view("0"));
        break;
      }
      default:
        throw FormatError(std::string(where) + " has primitive type " + PrimitiveName(declared) +
                          ", which holds no value");
    }
  }

  // --- libraries and layouts --------------------------------------------------------------
  std::int32_t LibraryId(const std::string& name) {
    for (auto& [n, id] : libraries_)
      if (*n == name) return id;
    throw FormatError("library \"" + name + "\" used before it was written");
  }
  // Emits a library record on first use of a name. It must run before the record that cites the
  // library is begun, or the library record would land in the middle of it. An empty name
  // registers nothing, so a later LibraryId on it throws.
  void EnsureLibrary(const std::string& name) {
    if (name.empty()) return;
    for (auto& [n, id] : libraries_)
      if (*n == name) return;
    const std::int32_t id = next_++;
    libraries_.emplace_back(&name, id);
    U8(12);
    I32(id);
    Lps(name);
  }

  void AdditionalInfo(const TypeSpec& t) {
    switch (t.kind) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        U8(static_cast<std::uint8_t>(t.primitive));
        break;
      case BinaryType::SystemClass:
        Lps(t.className);
        break;
      case BinaryType::Class:
        Lps(t.className);
        I32(LibraryId(t.library));
        break;
      default:
        break;
    }
  }

  // The id of the object whose record carries this layout, or 0 if none was written yet.
  std::int32_t LayoutId(const ClassInfo& cls) {
    for (auto& [c, id] : layouts_) {
      if (c == &cls) return id;
      if (c->name == cls.name && c->library == cls.library) {
        // A later object carries only the id of the earlier layout, so its values would be read by
        // that layout; a same-named class with different members therefore can't share it.
        if (c->memberNames != cls.memberNames || c->memberTypes != cls.memberTypes)
          throw FormatError("class " + cls.name + " appears with two different layouts");
        return id;
      }
    }
    return 0;
  }

  // --- objects ----------------------------------------------------------------------------
  void WriteObject(const Node& n, std::int32_t id) {
    switch (n.kind) {
      case NodeKind::String:
        U8(6);
        I32(id);
        Lps(n.text);
        return;
      case NodeKind::Class:
        WriteClass(n, id);
        return;
      case NodeKind::Array:
        WriteArray(n, id);
        return;
    }
  }

  void WriteClass(const Node& n, std::int32_t id) {
    if (!n.cls) throw FormatError("a class object without a layout");
    const ClassInfo& cls = *n.cls;
    if (n.values.size() != cls.memberNames.size())
      throw FormatError("an object of " + cls.name + " holds " + std::to_string(n.values.size()) + " values for " +
                        std::to_string(cls.memberNames.size()) + " members");
    const bool typed = !cls.memberTypes.empty();
    if (typed && cls.memberTypes.size() != cls.memberNames.size())
      throw FormatError("class " + cls.name + " has member types for only some members");
    EnsureLibrary(cls.library);
    // Member types cite libraries too, so these are emitted before the class record starts.
    for (const TypeSpec& t : cls.memberTypes)
      if (t.kind == BinaryType::Class) EnsureLibrary(t.library);
    if (const std::int32_t meta = LayoutId(cls)) {
      U8(1);  // ClassWithId
      I32(id);
      I32(meta);
    } else {
      // Registered before the members are written, so a nested object of the same class already
      // finds the layout.
      layouts_.emplace_back(&cls, id);
      // Empty memberTypes selects the untyped records, 2 and 3; a class without members takes this
      // path too.
      U8(cls.IsSystemClass() ? (typed ? 4 : 2) : (typed ? 5 : 3));
      I32(id);
      Lps(cls.name);
      I32(static_cast<std::int32_t>(cls.memberNames.size()));
      for (const auto& m : cls.memberNames) Lps(m);
      if (typed) {
        // All the kind bytes come first, then the extra info for all members, not interleaved.
        for (const TypeSpec& t : cls.memberTypes) U8(static_cast<std::uint8_t>(t.kind));
        for (const TypeSpec& t : cls.memberTypes) AdditionalInfo(t);
      }
      if (!cls.IsSystemClass()) I32(LibraryId(cls.library));
    }
    for (std::size_t i = 0; i < n.values.size(); ++i) {
      if (typed && cls.memberTypes[i].kind == BinaryType::Primitive) {
        Primitive(n.values[i], cls.memberTypes[i].primitive, "a member");
      } else {
        Element(n.values[i]);
      }
    }
  }

  // A value written as a record (a member without a primitive type, an array element).
  void Element(const Value& v) {
    switch (v.GetKind()) {
      case Value::Kind::Null:
        U8(10);
        return;
      case Value::Kind::Primitive:
        U8(8);
        U8(static_cast<std::uint8_t>(v.Type()));
        Primitive(v, v.Type(), "a boxed value");
        return;
      case Value::Kind::Node:
        break;
    }
    const Node& n = *v.GetNode();
    if (n.kind == NodeKind::Class && n.valueType) {
      // A value-type object is written inline with a negative id and never entered in ids_, so one
      // reached twice is written twice. The counter still advances: if next_ is 7, the id is -7
      // and the next one is 8.
      WriteClass(n, -(next_++));
      return;
    }
    // Zero means not yet met. The id is set before writing or queueing, so later uses become
    // references.
    std::int32_t& id = ids_[n.index];
    if (id != 0) {
      U8(9);
      I32(id);
      return;
    }
    id = next_++;
    if (n.kind == NodeKind::String) {
      WriteObject(n, id);
      return;
    }
    queue_.push_back(&n);
    U8(9);
    I32(id);
  }

  void WriteArray(const Node& n, std::int32_t id) {
    // Only a one-dimensional array without lower bounds can use the compact records 15, 16 and 17;
    // the rest need record 7, which spells out kind, rank and lengths.
    const bool single = n.arrayKind == ArrayKind::Single && n.lengths.size() == 1;
    std::size_t total = 1;
    for (std::int32_t l : n.lengths) total *= static_cast<std::size_t>(l < 0 ? 0 : l);
    // The product of the lengths must equal the element count: 2 by 3 needs 6 values.
    if (n.lengths.empty() || total != n.values.size())
      throw FormatError("an array whose lengths do not match its " + std::to_string(n.values.size()) + " elements");
    const BinaryType ek = n.element.kind;
    if (single && ek == BinaryType::Primitive) {
      U8(15);
      I32(id);
      I32(n.lengths[0]);
      U8(static_cast<std::uint8_t>(n.element.primitive));
      for (const Value& v : n.values) Primitive(v, n.element.primitive, "an array element");
      return;
    }
    if (single && (ek == BinaryType::Object || ek == BinaryType::String)) {
      U8(ek == BinaryType::Object ? 16 : 17);
      I32(id);
      I32(n.lengths[0]);
    } else {
      if (ek == BinaryType::Class) EnsureLibrary(n.element.library);
      U8(7);
      I32(id);
      U8(static_cast<std::uint8_t>(n.arrayKind));
      I32(static_cast<std::int32_t>(n.lengths.size()));
      for (std::int32_t l : n.lengths) I32(l);
      const bool offset = n.arrayKind == ArrayKind::SingleOffset || n.arrayKind == ArrayKind::JaggedOffset ||
                          n.arrayKind == ArrayKind::RectangularOffset;
      if (offset) {
        if (n.lowerBounds.size() != n.lengths.size()) throw FormatError("an offset array without its lower bounds");
        for (std::int32_t b : n.lowerBounds) I32(b);
      }
      U8(static_cast<std::uint8_t>(ek));
      AdditionalInfo(n.element);
      // Primitive elements follow as raw values without records, so a null among them throws in
      // Primitive.
      if (ek == BinaryType::Primitive) {
        for (const Value& v : n.values) Primitive(v, n.element.primitive, "an array element");
        return;
      }
    }
    for (std::size_t i = 0; i < n.values.size();) {
      if (n.values[i].IsNull()) {
        // Consecutive nulls collapse into one record: 1 is a plain null, 255 fits the one-byte
        // count, 300 needs the four-byte count. Class members don't get this; each null there is
        // its own record.
        std::size_t run = 1;
        while (i + run < n.values.size() && n.values[i + run].IsNull()) ++run;
        if (run == 1) {
          U8(10);
        } else if (run < 256) {
          U8(13);
          U8(static_cast<std::uint8_t>(run));
        } else {
          U8(14);
          I32(static_cast<std::int32_t>(run));
        }
        i += run;
        continue;
      }
      Element(n.values[i]);
      ++i;
    }
  }

  const Graph& g_;
  std::vector<std::uint8_t>& out_;
  // Indexed by Node::index and sized once from NodeCount(), so a reference into it stays valid
  // while others are assigned.
  std::vector<std::int32_t> ids_;
  std::int32_t next_ = 1;
  std::vector<const Node*> queue_;
  // This table and layouts_ point into the graph, which must stay alive and unchanged during the
  // run.
  std::vector<std::pair<const std::string*, std::int32_t>> libraries_;
  std::vector<std::pair<const ClassInfo*, std::int32_t>> layouts_;
};

}  // namespace

// Replaces whatever out held. If writing throws, out keeps the bytes produced so far, so discard
// it then.
void WriteInto(const Graph& graph, std::vector<std::uint8_t>& out) {
  out.clear();
  StreamWriter(graph, out).Run();
}

std::vector<std::uint8_t> Write(const Graph& graph) {
  std::vector<std::uint8_t> out;
  WriteInto(graph, out);
  return out;
}

}  // namespace nrbf
