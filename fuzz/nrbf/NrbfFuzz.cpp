// Any bytes: the reader either refuses them with a FormatError or builds a graph that the
// writer turns into a stream which reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nrbf/Reader.h"
#include "nrbf/Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  try {
    const nrbf::Graph g = nrbf::Read(std::span<const std::uint8_t>(data, size));
    bytes = nrbf::Write(g);
  } catch (const nrbf::FormatError&) {
    return 0;
  }
  // What the writer makes must read and write again unchanged.
  const nrbf::Graph again = nrbf::Read(bytes);
  if (nrbf::Write(again) != bytes) std::abort();
  return 0;
}
