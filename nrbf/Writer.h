#pragma once
// Writes a Graph as an MS-NRBF stream, in the order and with the record kinds that the
// .NET BinaryFormatter uses: the same graph gives the same bytes. Objects are numbered in
// the order they are first met; objects reached by reference are written after the object
// that refers to them (breadth first), strings where they are first used, value-type
// objects inline with negative ids; a class seen before is written as ClassWithId; runs of
// nulls in arrays are compressed.
#include <cstdint>
#include <vector>

#include "nrbf/Model.h"

namespace nrbf {

// Throws FormatError when the graph cannot be written (a primitive member holding an
// object, a value-type root, two layouts under one class name…).
std::vector<std::uint8_t> Write(const Graph& graph);
// The same, into `out` (cleared first), so a caller can reuse its buffer.
void WriteInto(const Graph& graph, std::vector<std::uint8_t>& out);

}  // namespace nrbf
