#pragma once
// A local who offers missions: walking into them opens the proposal window. A marker over
// their head and a glow at their feet show from afar that they have a mission; after a
// mission ends near them they stay dark and send the player to another giver.
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneComponent.h"
#include "engine/core/SceneNode.h"
#include "engine/core/SceneObject.h"
#include "thornquill/Game/Home/IParticleEffect.h"

namespace engine {
class Collider;
namespace render {
class Camera;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

class QuestController;

// A soft light that pulses at a giver's feet while it plays.
class GlowEffect : public engine::SceneComponent, public Game::IParticleEffect {
 public:
  float pulsePerSecond = 1.4f;
  bool IsPlaying() const override { return playing_; }
  void Play() override;
  void Stop() override;

 protected:
  void OnFrame() override;

 private:
  bool playing_ = false;
  float phase_ = 0.f;
};

class QuestGiver : public engine::SceneComponent {
 public:
  static constexpr const char* PLAYER_TAG = "Player";

  // Frames the giver's face for the portrait; kept disabled.
  engine::Ref<engine::render::Camera> giverCamera;
  // Shown while the giver has a mission.
  engine::Ref<engine::SceneObject> billBoard;
  engine::Ref<Game::IParticleEffect> glowFxParticles;
  engine::Ref<Game::IParticleEffect> glowFxParticles2;
  // The figure, turned towards the player who walks in.
  engine::Ref<engine::SceneObject> giverGuyTransform;
  engine::Ref<QuestController> questController;
  bool active = false;

  bool Active() const { return active; }
  // Sets whether the giver offers missions, showing or hiding its marker and glow.
  void SetActiveStatus(bool value);
  void ChangeActiveStatus(bool value) { SetActiveStatus(value); }
  // The no-mission message when the player is within `radius` of an inactive giver.
  void CheckIfPlayerIn(float radius);
  void NoMissionMessage();

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void ShowGlow(bool shown);
  bool seen_ = false;
};

}  // namespace Thornquill::Data::Levels
