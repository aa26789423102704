#pragma once
// The blend-shape weights of a mesh, by shape index. The mesh's renderer reads them (and
// re-applies them when Version() changed); game code only writes them. Weights are kept as
// given (the animal models use 0…100); indices outside the mesh's shapes are ignored with
// one warning per index.
#include <cstdint>
#include <vector>

#include "engine/core/SceneComponent.h"

namespace engine {

class BlendShapeWeights : public SceneComponent {
 public:
  // The animal models carry 23 shapes (0 … 22).
  static constexpr int kAnimalShapeCount = 23;

  explicit BlendShapeWeights(int shapeCount = kAnimalShapeCount);

  int Count() const { return static_cast<int>(weights_.size()); }
  // New shapes start at weight 0; shapes beyond the new count are dropped.
  void SetCount(int shapeCount);
  // False (and the weight unchanged) for an index outside 0 … Count()-1 or a non-finite weight.
  bool SetWeight(int index, float weight);
  // 0 for an index outside the shapes.
  float Weight(int index) const;
  const std::vector<float>& Weights() const { return weights_; }
  // Grows whenever a weight changes.
  std::uint32_t Version() const { return version_; }

 private:
  std::vector<float> weights_;
  std::vector<int> warned_;
  std::uint32_t version_ = 0;
};

}  // namespace engine
