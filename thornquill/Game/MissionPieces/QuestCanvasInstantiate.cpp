#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/physics/PhysicsWorld.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/MissionPieces/QuestPieceUtils.h"

namespace Thornquill::Data::Levels {

namespace {
constexpr float kWallMargin = 0.35f;  // how far from a wall an item stays
constexpr float kChest = 0.5f;        // the height of the sideways look for walls
constexpr float kFeetAhead = 0.6f;    // the fallback: this far before the feet
}  // namespace

void QuestCanvasInstantiate::OnFirstFrame() {
  auto& loc = engine::Localization::Get();
  if (buttonText) {
    buttonText->SetFont(engine::ui::Font{loc.Font()});
    buttonText->SetText(localizationText.empty() ? loc.Text("questDigHere") : loc.Text(localizationText));
  }
  if (button) {
    wired_ = button;
    clickToken_ = button->Clicked().AddListener([this] { Press(); });
  }
  Owner().SetActive(false);
}

void QuestCanvasInstantiate::OnDestroyed() {
  // Hiding the canvas disables this too, so the button stays wired until the canvas goes.
  if (wired_) wired_->Clicked().RemoveListener(clickToken_);
}

void QuestCanvasInstantiate::ActivateCanvas(bool active) { Owner().SetActive(active); }

glm::vec3 QuestCanvasInstantiate::PlaceFor(const glm::vec3& feet, const glm::vec3& forward, const glm::vec3& right,
                                           float side) const {
  auto& physics = engine::PhysicsWorld::Get();
  const std::uint32_t solid = SolidLayers();
  // The point before the player, pulled back in front of any wall between it and the player.
  const glm::vec3 chest = feet + glm::vec3(0.f, kChest, 0.f);
  glm::vec3 reach = forward + right * side;
  reach.y = 0.f;
  float dist = glm::length(reach);
  glm::vec3 dir = dist > 1e-4f ? reach / dist : glm::vec3(0.f, 0.f, 1.f);
  if (auto wall = physics.Raycast(chest, dir, dist + kWallMargin, solid))
    dist = std::max(0.f, wall->distance - kWallMargin);
  const glm::vec3 above = feet + dir * dist + glm::vec3(0.f, kRayHeight, 0.f);
  // Nothing low overhead either (a roof edge, a bench top): cast from the chest upwards.
  glm::vec3 origin = above;
  if (auto roof = physics.Raycast(chest + dir * dist, {0.f, 1.f, 0.f}, kRayHeight - kChest, solid))
    origin.y = roof->point.y - 0.05f;
  if (auto hit = physics.Raycast(origin, {0.f, -1.f, 0.f}, kRayLength, mask)) {
    // Standing on something the player could not reach (below the ground or a wall) falls
    // back to the feet; the ground itself is found by the solid layers too.
    auto ground = physics.Raycast(origin, {0.f, -1.f, 0.f}, kRayLength, solid);
    if (!ground || hit->point.y >= ground->point.y - 0.01f) return hit->point;
  }
  glm::vec3 front = forward;
  front.y = 0.f;
  if (glm::length(front) > 1e-4f) front = glm::normalize(front);
  float ahead = kFeetAhead;
  if (auto wall = physics.Raycast(chest, front, kFeetAhead + kWallMargin, solid))
    ahead = std::max(0.f, wall->distance - kWallMargin);
  return feet + front * ahead;
}

void QuestCanvasInstantiate::Press() {
  float r = engine::Random::Range(-1.f, 1.f);
  r += r > 0.f ? 0.5f : -0.5f;
  if (auto* model = PlayerModel()) player = engine::Ref<engine::SceneObject>(&model->Owner());
  engine::SceneObject* p = player.Get();
  const bool placeSomething = !instantiateObj.empty() || !instantiateRandomObj.empty();
  if (!p || !placeSomething) {
    // Nothing to place: the press only reports the item.
    Report();
    return;
  }
  const engine::SceneNode& pn = p->Node();
  const glm::vec3 spot = PlaceFor(pn.Position(), pn.Forward(), pn.Right(), r);
  auto& rt = engine::Runtime::Current();
  const auto place = [&](const std::string& name) {
    const glm::quat turn = glm::angleAxis(glm::radians(engine::Random::Range(0.f, 180.f)), glm::vec3(0, 1, 0));
    rt.Instantiate(name, spot, turn);
  };
  if (!instantiateObj.empty()) place(instantiateObj);
  if (!instantiateRandomObj.empty())
    place(instantiateRandomObj[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(instantiateRandomObj.size())))]);
  Report();
}

void QuestCanvasInstantiate::Report() {
  if (auto* hub = Hub()) hub->GotItem(itemName);
  PlaySound(soundOnInstantiate, 1.f, 1.f);
}

}  // namespace Thornquill::Data::Levels
