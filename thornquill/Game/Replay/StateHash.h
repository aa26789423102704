#pragma once
// A fingerprint of the simulation: the player's pose, stats and wallet, every live animal,
// person and car, and the mission state of the hub. Two runs that hash alike at a frame
// played the same game up to it (a recording and its replay compare these).
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string_view>

namespace engine {
class Runtime;
}

namespace Thornquill::Game {

class GameState;

// FNV-1a over the exact bytes of what is added (floats by their bit pattern, so the
// smallest drift shows).
class StateHasher {
 public:
  void Bytes(const void* data, std::size_t size);
  void Add(std::uint64_t v);
  void Add(std::int64_t v) { Add(static_cast<std::uint64_t>(v)); }
  void Add(int v) { Add(static_cast<std::int64_t>(v)); }
  void Add(bool v) { Add(static_cast<std::uint64_t>(v ? 1 : 0)); }
  void Add(float v);
  void Add(const glm::vec3& v);
  void Add(const glm::quat& q);
  void Add(std::string_view text);
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// The mission part of the hash: the hub's scores, its multiplier, how the running countdown
// ends, whether the scene has a mission runner, whether a mission runs now and whether the
// character menu is open. Mission progress joins here as the missions keep it.
void HashMissionState(StateHasher& h, const GameState& hub);

// The whole fingerprint of the runtime's scenes as they are now (the player, animals,
// people and cars that are active, in the order the scenes hold them).
std::uint64_t HashGameState(engine::Runtime& runtime);

}  // namespace Thornquill::Game
