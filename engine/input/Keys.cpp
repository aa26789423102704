/*
 * Turns key codes into names and back through one table generated from the same list as the enum,
 * which makes a key's numeric value the index of its name.
 */
#include "engine/input/Keys.h"

#include <array>
#include <cctype>
#include <string>

namespace engine::input {
namespace {

constexpr std::array<std::string_view, kKeyCount> kNames = {"",
#define THORNQUILL_KEY_NAME(id, name) name,
                                                            THORNQUILL_KEY_LIST(THORNQUILL_KEY_NAME)
#undef THORNQUILL_KEY_NAME
};

}  // namespace

std::string_view KeyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<Key> KeyFromName(std::string_view name) {
  std::string lower;
  lower.reserve(name.size());
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.empty()) return std::nullopt;
  // Index 0 is skipped because it holds the empty name of Key::None.
  for (std::size_t i = 1; i < kNames.size(); ++i)
    if (kNames[i] == lower) return static_cast<Key>(i);
  return std::nullopt;
}

}  // namespace engine::input
