#pragma once
// The save records as JSON, for players and maintainers (`thornquill save export/import`):
// one object whose keys are the record class names without namespace, each holding the
// record's stored members under their stored names. The always-null event members of the
// characters are left out; character types and genders are written by name.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "thornquill/Data/SaveData.h"

namespace Thornquill::Data {

// A JSON value that is not a save; the message names the field ("MoneySaveData.gold: …").
class SaveJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Members in stored order. Records absent from the list are absent from the object.
nlohmann::ordered_json SaveToJson(const SavableList& records);
// The records of the object, in file order; any of the seven may be left out. Throws
// SaveJsonError for an unknown key, a missing member or a value of the wrong kind.
SavableList SaveFromJson(const nlohmann::ordered_json& json);

}  // namespace Thornquill::Data
