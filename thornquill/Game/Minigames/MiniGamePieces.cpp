/*
 * Turns a mission piece into a playable minigame by hanging components, props, a camera and an
 * overlay on the piece's object and wiring them together by pointer. BuildMiniGamePiece picks the
 * builder by the piece's type; the kick and the tap game each get a controller that is handed the
 * rules, the countdown and the instructions. Tuning values come from the piece's numbers, with the
 * defaults given here. An icon kind builds nothing of its own: it adds an entry to tap rules found
 * under the mission's root, so the game piece has to be built before its kinds.
 */
#include "thornquill/Game/Minigames/MiniGamePieces.h"

#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameScreen.h"
#include "thornquill/Game/Minigames/MiniGameTapIcon.h"
#include "thornquill/Game/Minigames/MinigameFootballDistance.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

namespace ub = Utils;
using Piece = MissionTemplates::Piece;

const glm::vec4 kPanel = kMiniGamePanel;
const glm::vec4 kLabel = kMiniGameLabel;

// The template belongs to the runtime, not to one piece, so a second kick piece finds it
// registered and leaves it alone. BuildKick calls this before it gives the spawner the template's
// name.
void RegisterBall(engine::Runtime& rt) {
  if (rt.HasPrefab(kKickBallTemplate)) return;
  rt.RegisterPrefab(kKickBallTemplate, [](engine::SceneObject& b) {
    b.SetTag("Ball");
    auto& body = b.AddComponent<engine::RigidBody>();
    body.SetMass(0.45f);
    // Kinematic, so gravity and forces leave a fresh ball where it was put until something
    // switches this off.
    body.SetKinematic(true);
    body.SetAngularDrag(0.5f);
    body.SetDrag(0.f);
    b.AddComponent<engine::SphereCollider>().SetRadius(0.11f);
    // The drawn sphere has the collider's radius, 0.11, so the ball touches things where it seems
    // to; change both together.
    b.AddComponent<engine::render::MeshRenderer>(
        std::make_shared<engine::render::Mesh>(engine::render::shapes::Sphere(0.11f, 12, 8)),
        engine::render::Material::Make({0.97f, 0.97f, 0.95f, 1.f}));
  });
}

// `z` runs along the parent's forward axis, so it is the distance from the kick spot when the
// parent is the piece's object.
void Stripe(engine::SceneObject& parent, const std::string& name, float z, float width, const glm::vec4& color) {
  auto& s = parent.CreateChild(name);
  s.Node().SetLocalPosition({0.f, 0.02f, z});
  s.Node().SetLocalScale({width, 0.02f, 0.25f});
  auto& r = s.AddComponent<engine::render::MeshRenderer>(
      std::make_shared<engine::render::Mesh>(engine::render::shapes::Box(glm::vec3(1.f))),
      engine::render::Material::Make(color));
  r.castShadows = false;
}

void BuildKick(const Piece& p, engine::SceneObject& o, engine::Scene& scene) {
  auto& loc = engine::Localization::Get();
  RegisterBall(scene.OwnerRuntime());
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MinigameFootballDistance>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& spawner = o.AddComponent<MiniGameBallToTargetSpawnerFootballDistance>();
  auto& gauge = o.AddComponent<MinigameFootballDistanceGauge>();
  auto& ui = o.AddComponent<MinigameFootballUIDistance>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  // The cast drops the fraction: 25.9 in the content gives a target of 25.
  rules.bestScoreTarget = static_cast<int>(Number(p, "bestScoreTarget", 25.f));
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  rules.minigameUI = &ui;
  rules.spawner = &spawner;
  rules.gauge = &gauge;

  // The kick spot: a tee the ball waits on, marks on the grass every ten metres and a
  // yellow one at the target.
  auto& tee = o.CreateChild("Tee");
  tee.Node().SetLocalPosition({0.f, 0.25f, 0.f});
  auto& balls = o.CreateChild("Balls");
  spawner.ballParent = &balls;
  spawner.spawnPositions.emplace_back(&tee);
  spawner.itemTemplates = {kKickBallTemplate};
  spawner.layerMaskSpawnBall = 1u;  // the balls' own (default) layer
  // Strictly below the target, so no white mark lies under the yellow one: a target of 25 gives
  // white marks at 10 and 20, and a target of 30 gives the same two with yellow at 30.
  for (int m = 10; m < rules.bestScoreTarget; m += 10)
    Stripe(o, "Mark" + std::to_string(m), static_cast<float>(m), 6.f, {0.95f, 0.95f, 0.95f, 1.f});
  Stripe(o, "TargetMark", static_cast<float>(rules.bestScoreTarget), 10.f, {1.f, 0.85f, 0.1f, 1.f});

  // The camera hangs on a node of its own at the kick spot, 1.8 up and 4.5 behind. The gauge gets
  // both, so turning the rest node swings the camera around the spot instead of on its own axis.
  auto& rest = o.CreateChild("CameraRest");
  auto& cam = MakeCamera(rest, {0.f, 1.8f, -4.5f}, 10.f);
  gauge.gameControl = &rules;
  gauge.minigameCamera = &cam;
  gauge.minigameTransform = &rest;
  gauge.maxForce = Number(p, "maxForce", 15.f);
  gauge.directionScale = Number(p, "directionScale", 60.f);
  gauge.changeForceScale = Number(p, "changeForceScale", 0.8f);
  gauge.spawner = &spawner;

  auto& overlay = MakeOverlay(o);
  // Here wrongTargetsText is the value under the "best" label and correctTargetsText the one under
  // the "distance" label. The four counters are 300 wide and 320 apart, which leaves gaps of 20.
  ui.wrongTargetsText = &Counter(overlay, "Best", -480.f, loc.Text("kickBallBest"));
  ui.correctTargetsText = &Counter(overlay, "Distance", -160.f, loc.Text("kickBallDistance"));
  auto& target = Counter(overlay, "Target", 160.f, loc.Text("kickBallTarget"));
  // Written once, as the target is fixed when the piece is built; the overlay component gets no
  // reference to this text.
  target.SetText(std::to_string(rules.bestScoreTarget));
  ui.timer = &Counter(overlay, "Time", 480.f, loc.Text("miniGameTime"));
  // The power gauge and the aim needle, bottom left; the kick button bottom right.
  auto& bar = ub::MakeBar(overlay, "Power", {{0.f, 0.f}, {330.f, 90.f}, {520.f, 44.f}}, gauge.minColor);
  gauge.fillAmountGauge = &bar;
  auto& dial = ub::MakePanel(overlay, "Aim", {{0.f, 0.f}, {330.f, 260.f}, {260.f, 150.f}}, kPanel);
  auto& needle = ub::MakePanel(dial.Owner(), "Needle", {{0.5f, 0.f}, {0.f, 10.f}, {12.f, 120.f}, {0.5f, 0.f}},
                               {1.f, 0.85f, 0.1f, 1.f});
  needle.SetRaycastTarget(false);
  gauge.pivotGauge = needle.Owner().FindComponent<engine::ui::RectNode>();
  auto& kick = ub::MakeButton(overlay, "Kick", {{1.f, 0.f}, {-240.f, 150.f}, {340.f, 160.f}}, loc.Text("kickBallKick"));
  gauge.gaugeButton = &kick;
  kick.Owner().SetActive(false);  // shown when play starts
  // Built after the counters, dial and button so that the instructions lie over them.
  MakeIntro(controller, overlay, loc.Text("kickBallTitle"), loc.Text("kickBallInstructions"));
}

// Stacks a face on a slightly larger back. With a size of 120 the face is 93.6 wide, which leaves
// a golden rim of 13.2 on each side while the back is active. The face starts white because
// Initialize gives it the colour of its kind.
IconObject& MakeIcon(engine::SceneObject& parent, glm::vec2 size, bool movable) {
  auto& o = parent.CreateChild("Icon");
  auto& r = o.AddComponent<engine::ui::RectNode>();
  r.SetAnchors({0.f, 0.f}, {0.f, 0.f});
  r.SetPivot({0.5f, 0.5f});
  r.SetSizeDelta(size);
  auto& back = ub::MakePanel(o, "Back", {{0.5f, 0.5f}, {0.f, 0.f}, size}, {1.f, 0.84f, 0.2f, 1.f});
  back.SetRaycastTarget(false);
  auto& face = ub::MakePanel(o, "Face", {{0.5f, 0.5f}, {0.f, 0.f}, size * 0.78f}, {1.f, 1.f, 1.f, 1.f});
  face.SetRaycastTarget(false);
  // Both arms are seen as the base type; Initialize and FullScale are virtual, so the rules spawn
  // either sort without knowing which it is.
  IconObject& icon = movable ? o.AddComponent<MovableIconObject>() : o.AddComponent<IconObject>();
  icon.rectNode = &r;
  icon.icon = &face;
  icon.correctSpriteBack = &back.Owner();
  return icon;
}

void BuildTapIcons(const Piece& p, engine::SceneObject& o) {
  auto& loc = engine::Localization::Get();
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MiniGameTapIcon>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& ui = o.AddComponent<MiniGameTapIconUI>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  rules.minigameUI = &ui;
  rules.timeToSpawn = Number(p, "timeToSpawn", 0.5f);
  rules.needCorrectTargets = static_cast<int>(Number(p, "needCorrectTargets", 50.f));
  rules.lifes = static_cast<int>(Number(p, "lifes", 3.f));
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  rules.maxObjectCount = static_cast<int>(Number(p, "maxObjectCount", 50.f));
  const float side = Number(p, "iconSize", 120.f);
  // This size serves twice: as the icon's rectangle and, halved, as the margin StartMiniGame keeps
  // at the edges of the field.
  rules.iconSize = {side, side};

  // Something to look at behind the play area: the sky over the spot.
  MakeCamera(o, {0.f, 1.6f, 0.f}, -20.f);
  auto& overlay = MakeOverlay(o);
  auto& field =
      ub::MakePanel(overlay, "Field", {{0.5f, 0.5f}, {0.f, -60.f}, {1600.f, 760.f}}, {0.18f, 0.42f, 0.2f, 0.55f});
  field.SetRaycastTarget(false);
  rules.gameCanvas = &field.Owner();
  // The template decides whether icons drift as they live.
  const bool drifting = Number(p, "movableIcons", 0.f) > 0.5f;
  const glm::vec2 size = rules.iconSize;
  // Called at each spawn, long after this function has returned, so the lambda captures its two
  // values by copy and holds no reference to the piece.
  rules.iconTemplate = [size, drifting](engine::SceneObject& parent) -> IconObject& {
    return MakeIcon(parent, size, drifting);
  };
  // Six sparks for hits and six for misses, made once and reused, since UseImageEffect throws the
  // whole set on each tap. They are children of the field, like the icons, because an icon's
  // anchored position is copied straight to them; icons and sparks must therefore measure from the
  // same corner.
  for (int i = 0; i < 6; ++i) {
    for (int kind = 0; kind < 2; ++kind) {
      auto& spark =
          ub::MakePanel(field.Owner(), kind == 0 ? "HitSpark" : "MissSpark", {{0.f, 1.f}, {0.f, 0.f}, {22.f, 22.f}},
                        kind == 0 ? glm::vec4{1.f, 0.9f, 0.2f, 1.f} : glm::vec4{0.9f, 0.15f, 0.1f, 1.f});
      spark.SetRaycastTarget(false);
      spark.Owner().SetActive(false);
      (kind == 0 ? rules.correctImageEffects : rules.wrongImageEffects)
          .emplace_back(spark.Owner().FindComponent<engine::ui::RectNode>());
    }
  }
  ui.correctTargetsText = &Counter(overlay, "Hits", -320.f, loc.Text("tapIconsHits"));
  ui.wrongTargetsText = &Counter(overlay, "Lives", 0.f, loc.Text("tapIconsLives"));
  ui.timer = &Counter(overlay, "Time", 320.f, loc.Text("miniGameTime"));
  MakeIntro(controller, overlay, loc.Text("tapIconsTitle"), loc.Text("tapIconsInstructions"));
}

// A kind of icon for the tap-the-icons piece built before it in the same mission.
void AddIconKind(const Piece& p, engine::SceneObject& root) {
  auto* rules = root.FindComponentInChildren<MiniGameTapIcon>(true);
  if (!rules) {
    engine::Log::Error("missions: {}: no MiniGameTapIcon before this icon kind", p.name);
    return;
  }
  IconSettings s;
  s.sprite = p.color;
  // Numbers serve as flags here: above 0.5 means yes, and a kind that leaves it out is not a
  // target.
  s.isTarget = Number(p, "isTarget", 0.f) > 0.5f;
  s.timeToLive = Number(p, "timeToLive", 2.f);
  // Spawning draws from this list with equal chance per entry, so the mix is set by the number of
  // kinds: three targets and one other make about three icons in four a target.
  rules->icons.push_back(s);
}

}  // namespace

// A type that matches none of the three builds nothing and reports nothing. Only the icon kind
// needs `root`, and only the kick needs `scene`, to reach the runtime its ball template is
// registered with.
void BuildMiniGamePiece(const Piece& p, engine::SceneObject& o, engine::SceneObject& root, engine::Scene& scene) {
  if (p.type == "MiniGameFootballDistance")
    BuildKick(p, o, scene);
  else if (p.type == "MiniGameTapIcon")
    BuildTapIcons(p, o);
  else if (p.type == "MiniGameTapIconKind")
    AddIconKind(p, root);
}

}  // namespace Thornquill::Data::Levels
