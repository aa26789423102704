/*
 * Keeps one process-wide table of layer names, in which a name's slot is its layer index and an
 * empty string marks a free slot. The static methods all work on the table that Names builds on
 * first use.
 */
#include "engine/core/Layers.h"

namespace engine {

std::array<std::string, Layers::kCount>& Layers::Names() {
  static std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> n;
    n[0] = "Default";
    return n;
  }();
  return names;
}

int Layers::Define(std::string_view name) {
  if (name.empty()) return -1;
  auto& n = Names();
  // The whole table is searched before a free slot is taken, so defining a name twice returns the
  // same index.
  for (int i = 0; i < kCount; ++i)
    if (n[static_cast<std::size_t>(i)] == name) return i;
  for (int i = 0; i < kCount; ++i)
    if (n[static_cast<std::size_t>(i)].empty()) {
      n[static_cast<std::size_t>(i)] = std::string(name);
      return i;
    }
  return -1;
}

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  auto& n = Names();
  for (int i = 0; i < kCount; ++i)
    if (n[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return Names()[static_cast<std::size_t>(layer)];
}

void Layers::Reset() {
  auto& n = Names();
  for (auto& s : n) s.clear();
  n[0] = "Default";
}

}  // namespace engine
