#pragma once
// The mission pieces the player meets: items to collect or knock over, points to reach, the
// finish, a trigger that shows an item canvas, and the picture of the items still to find.
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"
#include "thornquill/Game/Missions/ArrowTarget.h"

namespace Thornquill::Game {
class PopupController;
}

namespace Thornquill::Data::Levels {

class QuestCanvasInstantiate;

// The arrow points at the object this is on while it is active (an item, a point, a marker).
class QuestArrowTarget : public engine::SceneComponent, public IArrowTarget {
 public:
  float distanceDrawArrow = 7.f;
  bool isActive = true;

  engine::SceneNode& GetTransform() override { return Node(); }
  // A target whose object is put away (a coin picked up) is no longer pointed at.
  bool IsActive() const override { return isActive && Owner().ActiveInHierarchy(); }
  void SetActive(bool active) override { isActive = active; }
  float DistDrawArrow() const override { return distanceDrawArrow; }
};

// Switches off the arrow target on the same object, if there is one.
void SwitchOffArrowTarget(engine::SceneObject& object);

class QuestCollectItem : public engine::SceneComponent {
 public:
  std::string popupString = "+1";
  bool localized = false;  // popupString is a localisation key
  std::string itemName;
  std::string soundOnCollect;
  glm::vec4 popupColor{1.f, 1.f, 1.f, 1.f};
  engine::Ref<Game::PopupController> popupController;

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

class QuestPointReached : public engine::SceneComponent {
 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  PlayerPresence presence_;
};

class QuestFinish : public engine::SceneComponent {
 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  PlayerPresence presence_;
};

class QuestOnTriggerActivateObject : public engine::SceneComponent {
 public:
  engine::Ref<QuestCanvasInstantiate> canvas;
  // The canvas was made for this trigger on a screen elsewhere: it goes when the trigger goes.
  bool ownsCanvas = false;

 protected:
  void OnDestroyed() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  PlayerPresence presence_;
};

// A breakable or knock-away mission item: a "Destroyer" (the piece riding before the player)
// knocks it flying once, and it counts once.
class QuestDestroyItem : public engine::SceneComponent {
 public:
  static constexpr float kImpulse = 20.f;
  static constexpr float kVanishDelay = 3.f;
  bool showPopup = true;
  std::string itemName;
  std::string soundOnCollect;
  glm::vec4 popupColor{1.f, 1.f, 1.f, 1.f};
  engine::Ref<Game::PopupController> popupController;
  bool destroyed = false;

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDisabled() override;

 private:
  engine::Routine Vanish(engine::Ref<engine::SceneComponent> body);
};

}  // namespace Thornquill::Data::Levels

namespace Thornquill {

// A picture of the items to find that lights up piece by piece: each element's image turns
// from black to white when its item is collected.
class QuestCollectItemDrawImage : public engine::SceneComponent {
 public:
  struct DrawElement {
    std::string key;  // the item name
    engine::Ref<engine::ui::Image> image;
  };
  std::vector<DrawElement> elements;

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void Collected(const std::string& item);
  engine::EventToken token_;
  bool subscribed_ = false;
};

}  // namespace Thornquill
