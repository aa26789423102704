#pragma once
// The tags the game puts on its objects and looks for in triggers. A tag matches by
// containment (SceneObject::TagContains), so "PlayerBody" counts as "Player".
namespace Thornquill::Game::Tags {

inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kCar = "Car";
inline constexpr const char* kWater = "Water";
// The player's water probe looks for it on the pond's volume.
inline constexpr const char* kWaterCheck = "WaterCheck";
inline constexpr const char* kDestructible = "Destructible";

}  // namespace Thornquill::Game::Tags
