#pragma once
// The mission pieces that change the world for the length of a mission (hidden objects, a
// night sky, a fade) and those that prepare it (a hand-placed animal's spawner, a walkable
// surface), plus the markers that only name a role.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneComponent.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"

namespace engine {
class NavSurface;
namespace render {
struct Material;
}
}  // namespace engine

namespace Thornquill::Data::Levels {

// Hides named objects of the scene for the mission and shows again exactly those it hid.
class QuestEnableDisableObj : public engine::SceneComponent {
 public:
  std::vector<std::string> disableForMission;                  // object names or paths ("World/Props/Bin3")
  std::vector<engine::Ref<engine::SceneObject>> disabledObjs;  // same length; empty where nothing was hidden

 protected:
  void OnEnabled() override;
  void OnDisabled() override;
};

// A screen-wide image that fades out after QuestDisableArrow starts it.
class QuestFadeOut : public engine::SceneComponent {
 public:
  static constexpr float kStep = 0.01f;  // alpha lost each physics step
  static constexpr float kDone = 0.05f;  // the fade stops at or below this alpha
  engine::Ref<engine::ui::Image> image;
  // The image was made for this fade on a canvas elsewhere: it goes when the fade goes.
  bool ownsImage = false;

  void Init();
  bool Fading() const { return fading_; }

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  bool fading_ = false;
};

// Night for the mission: a dark ambient light, a dark sky and black water; the day comes back
// when it is disabled.
class QuestNoSunlight : public engine::SceneComponent {
 public:
  glm::vec3 noLightAmbientColor{0.06f, 0.07f, 0.12f};
  // How much of the day's sky light is left (1 all, 0 none).
  float noLightAtmosphereThickness = 0.15f;

  // What it found and will put back.
  glm::vec3 startAmbientColor{0.f}, startAmbientSky{0.f}, startAmbientGround{0.f};
  engine::render::SkySettings startSky;
  float startAtmosphereThickness = 1.f;
  std::shared_ptr<engine::render::Material> waterMaterial;
  glm::vec4 waterColor{0.f};

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  bool applied_ = false;
};

// Gives the hand-placed animal on its object the scene's first spawner, for its popups and pool.
class QuestSpawnerSearcher : public engine::SceneComponent {
 protected:
  void OnEnabled() override;
};

// Builds the walkable surface of `surface` on the first frame, so quest animals can walk on
// the mission's objects.
class QuestBuildNavMesh : public engine::SceneComponent {
 public:
  engine::Ref<engine::NavSurface> surface;
  bool built = false;

 protected:
  void OnFirstFrame() override;
};

// Markers: a role in a template, no behaviour.
class QuestBotFollower : public engine::SceneComponent {};
class QuestRunningBehaviour : public engine::SceneComponent {};
class SceneLevelTargets : public engine::SceneComponent {};
class SwimModifier : public engine::SceneComponent {};
class WalkModifier : public engine::SceneComponent {};

// The active object of that name (or path), in any loaded scene, or nullptr.
engine::SceneObject* FindActiveObject(const std::string& nameOrPath);

}  // namespace Thornquill::Data::Levels
