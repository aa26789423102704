#pragma once
// The save records as an MS-NRBF object graph: the same classes, member names and member
// types as the .NET records, so the real BinaryFormatter reads and writes our files.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Model.h"
#include "nrbf/Reader.h"
#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

// The library the stream names for the game's classes. Any library name is accepted when
// reading.
inline constexpr std::string_view kSaveLibrary = "Thornquill, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The graph of a list of records (any subset, in the given order). Throws
// nrbf::FormatError for a record it does not know.
nrbf::Graph SaveGraph(const SavableList& records, std::string_view library = kSaveLibrary);
// The bytes of the records, encoded straight from them: the same bytes as
// nrbf::Write(SaveGraph(records, library)), without building the graph.
std::vector<std::uint8_t> WriteSaveBytes(const SavableList& records, std::string_view library = kSaveLibrary);

// The records of a save, in stored order; only the seven known record classes are made,
// anything else is an error. Throws nrbf::FormatError naming the byte offset or the field
// ("SkillSaveData.characters[2].level: …").
SavableList ReadSaveGraph(const nrbf::Graph& graph);
// The reader's limits for a save (a small tree without cycles).
nrbf::ReadOptions SaveReadOptions();
// A stream laid out exactly as our writer and the real BinaryFormatter lay out the records
// (any library name) is decoded straight into the records; anything else (other layouts,
// damage, limits reached) goes through nrbf::Read and ReadSaveGraph, which read it or name
// the fault. Either way the result is that of ReadSaveGraph(nrbf::Read(bytes, SaveReadOptions())).
SavableList ReadSaveBytes(std::span<const std::uint8_t> bytes);
// The direct decoding alone: the records, or nullopt when the stream is not in that layout.
std::optional<SavableList> ReadSaveBytesDirect(std::span<const std::uint8_t> bytes);

// Capacity of a .NET generic list after `count` single additions to an empty list.
std::size_t ListCapacity(std::size_t count);

}  // namespace Thornquill::Data
