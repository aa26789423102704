#pragma once
// Tap the balloons: balloons rise from spawn points and live a few seconds; the player taps
// them on the screen (a finger's tap or a mouse click, as the input layer reports taps; or a
// reticle moved with the stick, arrows or WASD and Space or the pad's South button). A tap
// is cast through the minigame camera against `raycastMask` and counts for the object it
// hits first, unless it is over the screen's widgets. Won at the target count, lost when the
// clock reaches zero; a balloon that flies away costs nothing.
//
//   MiniGameTapToItems              rules, clock, the count
//   MiniGameTapToItem_Spawner       makes the balloons, at most maxCount + 1 alive
//   MinigameTapToItem_Item          a tappable object's life and its tap (on its template)
//   MinigameTapToItem_Item_Balloon  a balloon: pushed each physics step as its `type` says
//   TapRegister                     the input layer's taps, while enabled
//   MiniGameTapToItemsUI            the overlay: "n/N" and the clock
//   MiniGameTapReticle              the keyboard and pad player's aim
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Game/Flow/GameTime.h"
#include "thornquill/Game/Minigames/MiniGameLogic.h"

namespace engine {
class SceneObject;
namespace input {
struct Tap;
}
namespace render {
class Camera;
}
namespace ui {
class RectNode;
class Text;
}  // namespace ui
}  // namespace engine

namespace Thornquill::Data::Levels {

class MiniGameTapToItems;
class MiniGameTapToItem_Spawner;
class MiniGameTapToItemsUI;

// Passes on every tap the input layer reports, anywhere on the screen, while enabled.
class TapRegister : public engine::SceneComponent {
 public:
  engine::EventList<const engine::input::Tap&> OnTap;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::EventToken token_;
};

class MinigameTapToItem_Item : public engine::SceneComponent {
 public:
  // How far a tap is cast (metres).
  static constexpr float kRayLength = 100.f;

  // The tap relay on the same object (found when not set).
  engine::Ref<TapRegister> thisSelectable;
  engine::Ref<engine::RigidBody> rb;
  engine::Ref<MiniGameTapToItems> controller;
  engine::Ref<MiniGameTapToItem_Spawner> spawner;
  bool destroy = false;

  // Remembers the rules and the spawner, starts the object's life (the spawner's
  // objectLiveTime), turns it at random and starts listening to taps.
  virtual void Init(MiniGameTapToItems& controller, MiniGameTapToItem_Spawner& spawner);
  // Unless already under way: stops its routines and destroys its object.
  void Destroy();
  // A tap at a screen point (pixels, top left origin): a hit when it is not over a widget
  // and the first thing the ray meets is this object.
  void Tapped(glm::vec2 screen);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  engine::Routine Live(float seconds);
  engine::EventToken tapToken_;
};

class MinigameTapToItem_Item_Balloon : public MinigameTapToItem_Item {
 public:
  glm::vec3 initRotation{-90.f, 0.f, 0.f};  // Euler degrees
  // The push of each physics step, applied as `type` says (also its first kick, as a change
  // of velocity).
  glm::vec3 force{0.f, 1.f, 0.f};
  engine::ForceMode type = engine::ForceMode::Acceleration;
  float forceVariation = 0.05f;
  // Drawn at Init: this balloon's push is force × (1 + randomVariation).
  float randomVariation = 0.f;

  void Init(MiniGameTapToItems& controller, MiniGameTapToItem_Spawner& spawner) override;

 protected:
  void OnPhysicsStep() override;
};

class MiniGameTapToItem_Spawner : public engine::SceneComponent {
 public:
  // Runtime template names; each must carry a MinigameTapToItem_Item, a TapRegister and a
  // rigid body.
  std::vector<std::string> itemTemplates;
  std::vector<engine::Ref<engine::SceneObject>> spawnPositions;
  int maxCount = 3;  // spawns while the live objects number at most this
  float spawnTime = 1.f;
  float objectLiveTime = 5.f;
  std::vector<engine::Ref<MinigameTapToItem_Item>> spawnedObj;
  engine::Ref<MiniGameTapToItems> controller;

  // Starts with no live objects and starts spawning for `controller`.
  void Init(MiniGameTapToItems& controller);
  void DestroyObj(MinigameTapToItem_Item& obj);
  // One tick of the spawn routine (the object made, or nullptr).
  MinigameTapToItem_Item* TrySpawn();
  int LiveCount() const;

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Spawning();
  engine::RoutineId routine_{};
};

class MiniGameTapToItems : public MiniGameLogic {
 public:
  static constexpr const char* kHitSound = "chpok";

  engine::Ref<MiniGameTapToItemsUI> minigameUI;
  engine::Ref<MiniGameTapToItem_Spawner> spawner;
  float timeToFinish = 60.f;
  int needCorrectTargets = 10;
  float currentTime = 0.f;
  int currentCorrectTargets = 0;
  engine::Ref<engine::render::Camera> raycastCamera;
  std::uint32_t raycastMask = ~0u;

  void Init() override;
  void StartMiniGame() override;
  bool Playing() const { return playing_ && !Ended(); }
  // A tappable object was hit.
  void AddCorrectTargets(engine::SceneObject& obj);

 protected:
  void OnDisabled() override;

 private:
  engine::Routine Clock();
  bool playing_ = false;
};

class MiniGameTapToItemsUI : public engine::SceneComponent {
 public:
  engine::Ref<engine::ui::Text> correctTargetsText;  // hits / hits needed
  engine::Ref<engine::ui::Text> timer;
  engine::Ref<MiniGameTapToItems> game;

  void Init(MiniGameTapToItems& game, Game::GameTime time);
  void RefreshTimer(Game::GameTime gameTime);
  void RefreshTargetsInfo();
};

// An aim on the screen for the keyboard and a controller: during play the stick, arrows or
// WASD move it, and Space (or the pad's South button) taps at its point, as a finger would.
class MiniGameTapReticle : public engine::SceneComponent {
 public:
  engine::Ref<MiniGameTapToItems> game;
  engine::Ref<engine::ui::RectNode> reticle;
  // Canvas units a second at full tilt.
  float speed = 900.f;

  // The screen point (pixels) it aims at.
  glm::vec2 ScreenPoint() const;

 protected:
  void OnFrame() override;
};

}  // namespace Thornquill::Data::Levels
