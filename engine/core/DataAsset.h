#pragma once
// DataAsset: the base of authored data objects (lists of upgrades, breeds, missions…).
// Assets are loaded from content/ at start and live for the whole process; components
// point at them with plain pointers.
#include <string>

namespace engine {

class DataAsset {
 public:
  virtual ~DataAsset() = default;
  std::string assetName;
};

}  // namespace engine
