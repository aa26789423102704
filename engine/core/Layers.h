#pragma once
// Named layers (up to 32) and tag matching.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  static constexpr int kCount = 32;
  // The layer index of a name, registering the name in the first free slot when it is new;
  // -1 when all 32 slots are taken.
  static int Define(std::string_view name);
  // The index of an existing layer name, or -1.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  // A mask with the bits of the named layers; unknown names add nothing.
  template <class... N>
  static std::uint32_t Mask(N&&... names) {
    std::uint32_t m = 0;
    ((m |= Bit(NameToLayer(names))), ...);
    return m;
  }
  static std::uint32_t Bit(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
  static constexpr std::uint32_t kAll = 0xffffffffu;
  // Forgets every name except "Default" (layer 0); for tests and fresh runtimes.
  static void Reset();

 private:
  static std::array<std::string, kCount>& Names();
};

// Tags are matched by containment: "PlayerBody" counts as "Player".
inline bool TagContains(std::string_view tag, std::string_view needle) {
  return !needle.empty() && tag.find(needle) != std::string_view::npos;
}

}  // namespace engine
