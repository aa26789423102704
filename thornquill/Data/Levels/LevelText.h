#pragma once
// The localized text of a key a mission names (its description, its item, its lose message).
#include <string>

namespace Thornquill::Data::Levels {

std::string LevelText(const std::string& levelKey);

}  // namespace Thornquill::Data::Levels
