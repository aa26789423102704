#pragma once
// Reads an MS-NRBF stream into a Graph. Every length, count and id is checked against the
// bytes that remain and against the limits below before anything is allocated; anything
// malformed is a FormatError naming the byte offset, never a crash, a hang or a huge
// allocation. The reader only builds the generic model: it never creates objects of the
// classes a stream names.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "nrbf/Model.h"

namespace nrbf {

struct ReadOptions {
  std::size_t maxArrayLength = 1u << 20;  // elements of one array
  std::size_t maxTotalValues = 1u << 22;  // members and elements of all objects together
  std::size_t maxObjects = 1u << 20;      // records that define an object
  std::size_t maxMembers = 4096;          // members of one class
  int maxDepth = 64;                      // objects nested inline in one another
  int maxRank = 32;                       // dimensions of a multi-dimensional array
  // Reference cycles are refused unless allowed (plain data such as a save has none).
  bool allowCycles = false;
};

// Throws FormatError.
Graph Read(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

// The bytes of a string as the reader keeps them: UTF-8, each invalid sequence replaced by
// U+FFFD (as the .NET reader does).
std::string DecodeText(std::span<const std::uint8_t> bytes);

}  // namespace nrbf
