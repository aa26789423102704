/*
 * Applies breeds and skins to the animal model found under the player's object. Each function
 * looks the model up again, so none keeps a pointer to it, and all do nothing without a player or
 * model. Nothing here checks ownership or changes the customization data, which lets the shops use
 * the same calls for previews and for the worn pair.
 */
#include "thornquill/Menu/Customization/CustomizationLook.h"

#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "thornquill/Data/CustomizationData.h"

namespace Thornquill::Menu::Customization {

engine::render::AnimalModel* PlayerModel(engine::SceneObject* player) {
  return player ? player->FindComponentInChildren<engine::render::AnimalModel>() : nullptr;
}

bool ShowBreed(engine::SceneObject* player, const Data::CustomizationData& data, int breed) {
  engine::render::AnimalModel* model = PlayerModel(player);
  if (!model || !data.HasBreed(breed)) return false;
  const Data::Animal& a = data.animal[static_cast<std::size_t>(breed)];
  if (a.obj.empty()) return false;
  model->SetBuild(a.body);
  return true;
}

// True means the skin is on the model, even if it was there already. Skins are compared by name,
// so two materials sharing a name count as the same one.
bool ShowSkin(engine::SceneObject* player, const Data::CustomizationData& data, int breed, int skin) {
  engine::render::AnimalModel* model = PlayerModel(player);
  const engine::render::AnimalSkin* material = data.MaterialOf(breed, skin);
  if (!model || !material) return false;
  // Redrawn on every change of the wallet: a skin already on is not painted again.
  if (model->Skin().name == material->name) return true;
  model->SetSkin(*material);
  return true;
}

// The result of the first call is not used: a breed without a model of its own still gets its skin
// applied to the current body.
void ShowWorn(engine::SceneObject* player, const Data::CustomizationData& data) {
  ShowBreed(player, data, data.animalCurrentIndex);
  ShowSkin(player, data, data.animalCurrentIndex, data.skinCurrentIndex);
}

void PreviewOnUnscaledTime(engine::SceneObject* player, bool on) {
  if (engine::render::AnimalModel* model = PlayerModel(player)) model->unscaledTime = on;
}

}  // namespace Thornquill::Menu::Customization
