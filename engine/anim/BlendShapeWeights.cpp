/*
 * Stores one weight per blend shape and counts changes, so a reader can compare version numbers
 * instead of weights. Writes are checked for range and finiteness before they reach the array.
 */
#include "engine/anim/BlendShapeWeights.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

BlendShapeWeights::BlendShapeWeights(int shapeCount) { SetCount(shapeCount); }

// The version rises even when the count stays the same, and since the constructor comes through
// here, a new object already reports version 1.
void BlendShapeWeights::SetCount(int shapeCount) {
  weights_.resize(static_cast<std::size_t>(std::max(0, shapeCount)), 0.f);
  ++version_;
}

bool BlendShapeWeights::SetWeight(int index, float weight) {
  if (index < 0 || index >= Count()) {
    // Remembered indices outlive a later SetCount, so each bad index is reported at most once per
    // component.
    if (std::find(warned_.begin(), warned_.end(), index) == warned_.end()) {
      warned_.push_back(index);
      Log::Warning("Mesh of '{}' has no blend shape {} (it has {})", Owner().Name(), index, Count());
    }
    return false;
  }
  if (!std::isfinite(weight)) {
    Log::Warning("Mesh of '{}': ignored a non-finite weight for blend shape {}", Owner().Name(), index);
    return false;
  }
  float& w = weights_[static_cast<std::size_t>(index)];
  // Writing the same weight again leaves the version alone, which spares the reader a needless
  // re-apply.
  if (w != weight) {
    w = weight;
    ++version_;
  }
  return true;
}

float BlendShapeWeights::Weight(int index) const {
  return (index >= 0 && index < Count()) ? weights_[static_cast<std::size_t>(index)] : 0.f;
}

}  // namespace engine
