#pragma once
// What lies about in the town for the animal to find: coins and health packs that keep
// appearing around it (the item controller), and food laid out in the park and the gardens
// that comes back a while after it is eaten.
#include <string>

namespace engine {
class Runtime;
class Scene;
class SceneObject;
}  // namespace engine

namespace Thornquill::Game {

class ItemController;
class PopupController;
struct WorldLayout;

inline constexpr const char* kCoinTemplate = "CoinItem";
inline constexpr const char* kHealthPackTemplate = "HealthPack";
inline constexpr const char* kFoodTemplate = "Meat";

void RegisterItemTemplates(engine::Runtime& runtime);
// The item controller (coins, health packs) following `player`, and the food in the park
// and gardens, laid by a food spawner that lays eaten food again at its spot after a while.
// Returns the item controller.
ItemController& PlaceWorldItems(engine::Scene& scene, const WorldLayout& layout, engine::SceneObject& player,
                                PopupController* popup);

}  // namespace Thornquill::Game
