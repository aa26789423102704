/*
 * Walks a graph depth first and writes it as text, for tests that compare graphs whose nodes live
 * at different addresses. DescribeNode and DescribeValue call each other and share the output
 * stream, the map of visited nodes and the depth. Describe starts them at the root and returns no
 * text for a graph without one.
 */
#pragma once
// A canonical text of a graph, walked from the root: two graphs with the same text hold the
// same classes, members, values and sharing. Objects are numbered in order of first visit.
#include <map>
#include <sstream>
#include <string>

#include "nrbf/Model.h"

namespace nrbf_test {

inline void DescribeValue(const nrbf::Value& v, std::ostream& o, std::map<const nrbf::Node*, int>& seen, int depth);

inline void DescribeNode(const nrbf::Node& n, std::ostream& o, std::map<const nrbf::Node*, int>& seen, int depth) {
  // Value-type objects have no identity, so they are printed in full wherever they occur and get
  // no number. Other nodes print as "#n" once and as "@n" afterwards, which makes sharing visible.
  if (!n.valueType) {
    auto it = seen.find(&n);
    if (it != seen.end()) {
      o << "@" << it->second;
      return;
    }
    const int k = static_cast<int>(seen.size()) + 1;
    // The node is entered before its contents are walked, so an array holding itself prints "@1"
    // inside "#1" instead of recursing.
    seen[&n] = k;
    o << "#" << k << " ";
  }
  // Bounds the recursion; differences below this depth do not show in the text.
  if (depth > 50) {
    o << "...";
    return;
  }
  switch (n.kind) {
    case nrbf::NodeKind::String:
      o << '"' << n.text << '"';
      return;
    case nrbf::NodeKind::Class:
      o << (n.valueType ? "struct " : "class ") << n.cls->name << " [" << n.cls->library << "] {";
      for (std::size_t i = 0; i < n.values.size(); ++i) {
        o << n.cls->memberNames[i];
        // Layouts read from untyped records have no member types to index.
        if (!n.cls->memberTypes.empty()) o << ":" << static_cast<int>(n.cls->memberTypes[i].kind);
        o << "=";
        DescribeValue(n.values[i], o, seen, depth + 1);
        o << "; ";
      }
      o << "}";
      return;
    case nrbf::NodeKind::Array:
      o << "array kind " << static_cast<int>(n.arrayKind) << " of " << static_cast<int>(n.element.kind) << "/"
        << static_cast<int>(n.element.primitive) << "/" << n.element.className << " lengths";
      for (auto l : n.lengths) o << " " << l;
      for (auto b : n.lowerBounds) o << " lb" << b;
      o << " [";
      for (const auto& v : n.values) {
        DescribeValue(v, o, seen, depth + 1);
        o << ", ";
      }
      o << "]";
      return;
  }
}

inline void DescribeValue(const nrbf::Value& v, std::ostream& o, std::map<const nrbf::Node*, int>& seen, int depth) {
  if (v.IsNull()) {
    o << "null";
  } else if (v.IsPrimitive()) {
    o << nrbf::PrimitiveName(v.Type()) << "(";
    // Decimals are held as text. Other primitives print their raw bits, so floating-point values
    // must match bit for bit, including the sign of zero.
    if (const std::string* d = v.DecimalText())
      o << *d;
    else
      o << v.RawBits();
    o << ")";
  } else {
    DescribeNode(*v.GetNode(), o, seen, depth);
  }
}

inline std::string Describe(const nrbf::Graph& g) {
  std::ostringstream o;
  std::map<const nrbf::Node*, int> seen;
  if (g.root) DescribeNode(*g.root, o, seen, 0);
  return o.str();
}

}  // namespace nrbf_test
