#pragma once
// The body-shape page of the customization window: 21 sliders, one per phenotype value,
// each bending its own blend shape of the player's model. The phenotype is the data
// asset's own (no copy): a slider change stores the whole part of the value there at once,
// and the next save writes it.
#include <array>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "thornquill/Data/CustomizationData.h"

namespace engine {
class SceneObject;
}
namespace engine::ui {
class Slider;
}

namespace Thornquill::Menu::Customization {

class CustomizationPhenotype : public engine::SceneComponent {
 public:
  // The model's blend shapes the phenotype drives (0 and 17 are never driven).
  enum class BlendShapes : int {
    NeckThick = 1,
    NeckSmall = 2,
    BellyThin = 3,
    BellyFat = 4,
    TailThin = 5,
    TailFatShape = 6,
    CheekHairLong = 7,
    CheekHairShort = 8,
    EarsRound = 9,
    EarsPointy = 10,
    NoseBig = 11,
    NoseSmall = 12,
    BigEyes = 13,
    CheekSmall = 14,
    Head1 = 15,
    Head2 = 16,
    ArmsThick = 18,
    ArmsThin = 19,
    HandsBig = 20,
    LegsThick = 21,
    LegsThin = 22,
  };
  using Phenotype = Data::CustomizationData::Phenotype;
  static constexpr std::size_t kCount = Phenotype::kCount;
  // The shape of each phenotype field, in field order.
  static const std::array<BlendShapes, kCount>& Shapes();

  engine::Ref<engine::ui::Slider> neckThickSlider, neckSmallSlider, bellyThinSlider, bellyFatSlider, tailThinSlider,
      tailFatSlider, cheekHairLongSlider, cheekHairShortSlider, earsRoundSlider, earsPointySlider, noseBigSlider,
      noseSmallSlider, bigEyesSlider, cheekSmallSlider, head1Slider, head2Slider, armsThickSlider, armsThinSlider,
      handsBigSlider, legsThickSlider, legsThinSlider;
  // The player (its current model's mesh gets the weights).
  engine::Ref<engine::SceneObject> charInfo;

  // The sliders in field order.
  std::array<engine::Ref<engine::ui::Slider>*, kCount> Sliders();
  void SetPhenotype(const Phenotype& p);
  void SetAllBlendShapes(const Phenotype& p);
  void SetBlendShape(BlendShapes shape, int value);
  // Hides the parent object of every slider.
  void DisableSliders();

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  std::array<engine::EventToken, kCount> tokens_{};
  std::array<engine::Ref<engine::ui::Slider>, kCount> subscribed_{};
};

}  // namespace Thornquill::Menu::Customization
