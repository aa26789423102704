#pragma once
// The save records as an MS-NRBF object graph: the same classes, member names and member
// types as the .NET records, so the real BinaryFormatter reads and writes our files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Model.h"
#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

// The library the stream names for the game's classes. Any library name is accepted when
// reading.
inline constexpr std::string_view kSaveLibrary = "Thornquill, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The graph of a list of records (any subset, in the given order). Throws
// nrbf::FormatError for a record it does not know.
nrbf::Graph SaveGraph(const SavableList& records, std::string_view library = kSaveLibrary);
std::vector<std::uint8_t> WriteSaveBytes(const SavableList& records, std::string_view library = kSaveLibrary);

// The records of a save, in stored order; only the seven known record classes are made,
// anything else is an error. Throws nrbf::FormatError naming the byte offset or the field
// ("SkillSaveData.characters[2].level: …").
SavableList ReadSaveGraph(const nrbf::Graph& graph);
SavableList ReadSaveBytes(std::span<const std::uint8_t> bytes);

// Capacity of a .NET generic list after `count` single additions to an empty list.
std::size_t ListCapacity(std::size_t count);

}  // namespace Thornquill::Data
