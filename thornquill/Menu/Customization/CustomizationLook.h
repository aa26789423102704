#pragma once
// Putting a breed's body and a skin's material on the player's model. The model is the
// procedural animal under the player's object; a breed's model is that animal rebuilt with
// the breed's measures in place, so everything that follows the player (camera, arrow,
// carried things) keeps following it.
namespace engine {
class SceneObject;
}
namespace engine::render {
class AnimalModel;
}
namespace Thornquill::Data {
class CustomizationData;
}

namespace Thornquill::Menu::Customization {

// The player's current model, or nullptr.
engine::render::AnimalModel* PlayerModel(engine::SceneObject* player);
// Breed `breed`'s body on the model; a breed without a model (empty `obj`) or out of range
// changes nothing. False when nothing changed.
bool ShowBreed(engine::SceneObject* player, const Data::CustomizationData& data, int breed);
// The material of skin `skin` of breed `breed` on the model (a preview, owned or not).
bool ShowSkin(engine::SceneObject* player, const Data::CustomizationData& data, int breed, int skin);
// The worn breed and skin.
void ShowWorn(engine::SceneObject* player, const Data::CustomizationData& data);
// The model's pose runs on unscaled time (a preview while the game is paused) or not.
void PreviewOnUnscaledTime(engine::SceneObject* player, bool on);

}  // namespace Thornquill::Menu::Customization
