#pragma once
// A small bar over a bot that shows the bot's health; it turns to face the main camera
// while some camera sees it. Placed on a child object of the bot.
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"

namespace engine {
class SceneObject;
}

namespace Thornquill::Game {

class HealthBar : public engine::SceneComponent {
 public:
  // What the bar reads on the bot it floats over (the animal bots implement it).
  class Source {
   public:
    virtual ~Source() = default;
    virtual float CurrHealth() const = 0;
    virtual float MaxHealth() const = 0;
    virtual engine::EventList<>& HealthChangedEvent() = 0;
  };

  // The object of the fill pivot: its horizontal scale is the health fraction.
  engine::Ref<engine::SceneObject> pivotTransform;
  // The bot, taken from the parent object on the first frame.
  engine::Ref<Source> animal;
  bool lookOnCamera = false;
  engine::Ref<engine::SceneObject> mainCameraTr;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  void ChangeHealth();
  // Whether any enabled camera has the bar's position in its view.
  bool SeenByAnyCamera() const;
  engine::EventToken healthToken_;
};

}  // namespace Thornquill::Game
