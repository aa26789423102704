/*
 * Links each phenotype value to one slider and one blend shape by a shared index. The first frame
 * copies the stored values to the sliders and the model, then starts listening. From there a
 * slider change is cut to a whole number, stored in the customization data and sent to the model.
 * Shapes(), Sliders() and the phenotype's fields must therefore keep the same order.
 */
#include "thornquill/Menu/Customization/CustomizationPhenotype.h"

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Slider.h"
#include "thornquill/Data/GameData.h"

namespace Thornquill::Menu::Customization {

const std::array<CustomizationPhenotype::BlendShapes, CustomizationPhenotype::kCount>&
CustomizationPhenotype::Shapes() {
  using B = BlendShapes;
  // The position in this list is not the shape's number minus one throughout, as 17 is skipped:
  // index 15 is shape 16, but index 16 is shape 18.
  static const std::array<BlendShapes, kCount> shapes = {
      B::NeckThick,      B::NeckSmall, B::BellyThin,  B::BellyFat, B::TailThin,  B::TailFatShape, B::CheekHairLong,
      B::CheekHairShort, B::EarsRound, B::EarsPointy, B::NoseBig,  B::NoseSmall, B::BigEyes,      B::CheekSmall,
      B::Head1,          B::Head2,     B::ArmsThick,  B::ArmsThin, B::HandsBig,  B::LegsThick,    B::LegsThin};
  return shapes;
}

// The pointers lead to this object's own members, so the array must not outlive it.
std::array<engine::Ref<engine::ui::Slider>*, CustomizationPhenotype::kCount> CustomizationPhenotype::Sliders() {
  return {&neckThickSlider, &neckSmallSlider,     &bellyThinSlider,      &bellyFatSlider,   &tailThinSlider,
          &tailFatSlider,   &cheekHairLongSlider, &cheekHairShortSlider, &earsRoundSlider,  &earsPointySlider,
          &noseBigSlider,   &noseSmallSlider,     &bigEyesSlider,        &cheekSmallSlider, &head1Slider,
          &head2Slider,     &armsThickSlider,     &armsThinSlider,       &handsBigSlider,   &legsThickSlider,
          &legsThinSlider};
}

// Moves the sliders without raising ValueChanged, so the stored values are not written back. The
// model is left alone; SetAllBlendShapes does that part.
void CustomizationPhenotype::SetPhenotype(const Phenotype& p) {
  const auto sliders = Sliders();
  for (std::size_t i = 0; i < kCount; ++i)
    if (engine::ui::Slider* s = sliders[i]->Get()) s->SetValueWithoutNotify(static_cast<float>(p.At(i)));
}

void CustomizationPhenotype::SetAllBlendShapes(const Phenotype& p) {
  for (std::size_t i = 0; i < kCount; ++i) SetBlendShape(Shapes()[i], p.At(i));
}

// The weights are looked up on each call, and a missing player or mesh is skipped quietly.
void CustomizationPhenotype::SetBlendShape(BlendShapes shape, int value) {
  engine::SceneObject* player = charInfo.Get();
  if (!player) return;
  // The player's current model: whatever breed it is, its mesh is the one with the weights.
  if (auto* weights = player->FindComponentInChildren<engine::BlendShapeWeights>())
    weights->SetWeight(static_cast<int>(shape), static_cast<float>(value));
}

void CustomizationPhenotype::DisableSliders() {
  // Only the parent is switched off, so a slider without one stays visible.
  for (auto* slider : Sliders())
    if (engine::ui::Slider* s = slider->Get())
      if (engine::SceneNode* parent = s->Node().Parent()) parent->Owner().SetActive(false);
}

void CustomizationPhenotype::OnFirstFrame() {
  Data::GameData* hub = Data::GameData::Instance();
  // Without the data no slider is connected, and this is not tried again.
  if (!hub || !hub->customizationData) return;
  Phenotype& p = hub->customizationData->phenotype;
  SetPhenotype(p);
  SetAllBlendShapes(p);
  const auto sliders = Sliders();
  for (std::size_t i = 0; i < kCount; ++i) {
    engine::ui::Slider* s = sliders[i]->Get();
    if (!s) continue;
    subscribed_[i] = s;
    // Captures the index, not the phenotype reference: the data is fetched anew at each change,
    // and the change is dropped if it is gone.
    tokens_[i] = s->ValueChanged().AddListener([this, i](float v) {
      Data::GameData* h = Data::GameData::Instance();
      if (!h || !h->customizationData) return;
      int& field = h->customizationData->phenotype.At(i);
      // 42.9 is stored as 42 and -0.5 as 0. The model gets this stored number too, so it matches
      // what a later load shows.
      field = static_cast<int>(v);  // toward zero
      SetBlendShape(Shapes()[i], field);
    });
  }
}

// Works from the sliders recorded at subscription, so each token goes back to the slider that
// issued it; slots never connected are skipped.
void CustomizationPhenotype::OnDestroyed() {
  for (std::size_t i = 0; i < kCount; ++i)
    if (engine::ui::Slider* s = subscribed_[i].Get()) s->ValueChanged().RemoveListener(tokens_[i]);
}

}  // namespace Thornquill::Menu::Customization
