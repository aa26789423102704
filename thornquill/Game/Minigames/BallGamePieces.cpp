/*
 * Builds the basketball and football minigames from a mission piece. BuildBallGamePiece picks the
 * builder; each one registers its ball template, adds the controller, rules, countdown and
 * counters to the piece's object, and then makes the scenery, ball spots, camera and overlay. The
 * numbers come from the piece, with a default for each. Components find each other through the
 * references set here, so a part is created before the line that hands it on. Scenery comes from
 * Shape when it is only to be seen and from Block when balls must hit it.
 */
#include "thornquill/Game/Minigames/BallGamePieces.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Layers.h"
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
#include "thornquill/Game/Minigames/BallToTarget.h"
#include "thornquill/Game/Minigames/Football.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameScreen.h"
#include "thornquill/Game/Minigames/TriggerCallback.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

namespace ub = Utils;
using Piece = MissionTemplates::Piece;

const glm::vec4 kPanel = kMiniGamePanel;
const glm::vec4 kLabel = kMiniGameLabel;

// A negative index from Define becomes layer 0. The balls' layer and the spawner's checkMask both
// come from here and have to agree, or the landing ground would look for balls on the wrong layer.
int BallLayer() { return std::max(0, engine::Layers::Define(kBallGameLayer)); }

// Makes a child with a mesh and no collider, so whatever is built with it alone lets balls pass
// through.
engine::SceneObject& Shape(engine::SceneObject& parent, const std::string& name, engine::render::Mesh mesh,
                           const glm::vec4& color, const glm::vec3& at) {
  auto& o = parent.CreateChild(name);
  o.Node().SetLocalPosition(at);
  o.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(mesh)),
                                               engine::render::Material::Make(color));
  return o;
}

// A solid box with its look.
engine::SceneObject& Block(engine::SceneObject& parent, const std::string& name, const glm::vec3& size,
                           const glm::vec4& color, const glm::vec3& at) {
  auto& o = Shape(parent, name, engine::render::shapes::Box(size), color, at);
  // The collider takes the same size as the mesh, so balls bounce where the box is seen.
  o.AddComponent<engine::BoxCollider>().SetSize(size);
  return o;
}

// The keyboard's reticle and power bar, and where the keys throw.
BallThrowKeys& MakeKeys(engine::SceneObject& o, engine::SceneObject& overlay, MiniGameBallToTargetSpawner& spawner,
                        glm::vec2 start) {
  auto& keys = o.AddComponent<BallThrowKeys>();
  keys.spawner = &spawner;
  auto& reticle = ub::MakePanel(overlay, "Reticle", {{0.f, 1.f}, {0.f, 0.f}, {56.f, 56.f}}, {1.f, 0.9f, 0.2f, 0.35f});
  // The reticle and its dot are pure display: as raycast targets they would catch pointer presses
  // meant for what lies under them.
  reticle.SetRaycastTarget(false);
  auto& dot = ub::MakePanel(reticle.Owner(), "Dot", {{0.5f, 0.5f}, {0.f, 0.f}, {12.f, 12.f}}, {1.f, 0.9f, 0.2f, 1.f});
  dot.SetRaycastTarget(false);
  auto* rect = reticle.Owner().FindComponent<engine::ui::RectNode>();
  rect->SetAnchoredPosition(start);
  keys.reticle = rect;
  auto& bar = ub::MakeBar(overlay, "Power", {{0.f, 0.f}, {330.f, 90.f}, {520.f, 44.f}}, {0.95f, 0.55f, 0.15f, 1.f});
  bar.SetFillAmount(0.f);
  keys.powerBar = &bar;
  return keys;
}

// A ball template: a kinematic body on the balls' layer with a SwipeBall and, for the
// basketball, two marker volumes one above the other.
void RegisterBall(engine::Runtime& rt, const std::string& name, const Piece& p, float radius, float mass,
                  const glm::vec4& color, bool markers) {
  // Read before registering, because the builder below runs later for each ball, when the piece
  // may no longer exist; it keeps copies of the values.
  const float fx = Number(p, "forceMultiplierX", 0.26f);
  const float fy = Number(p, "forceMultiplierY", 0.52f);
  const float fz = Number(p, "forceMultiplierZ", 0.26f);
  const float destroyTimer = Number(p, "destroyTimer", 3.f);
  const int layer = BallLayer();
  rt.RegisterPrefab(name, [=](engine::SceneObject& b) {
    b.SetTag("Ball");
    b.SetLayer(layer);
    auto& body = b.AddComponent<engine::RigidBody>();
    body.SetMass(mass);
    // Kinematic from the start, so gravity does not pull a waiting ball off its spot.
    body.SetKinematic(true);
    body.SetDrag(0.f);
    body.SetAngularDrag(0.5f);
    body.SetRestitution(0.55f);
    b.AddComponent<engine::SphereCollider>().SetRadius(radius);
    b.AddComponent<engine::render::MeshRenderer>(
        std::make_shared<engine::render::Mesh>(engine::render::shapes::Sphere(radius, 14, 9)),
        engine::render::Material::Make(color));
    auto& swipe = b.AddComponent<SwipeBall>();
    swipe.forceMultiplierX = fx;
    swipe.forceMultiplierY = fy;
    swipe.forceMultiplierZ = fz;
    swipe.destroyTimer = destroyTimer;
    // The football ends here and its triggers list stays empty.
    if (!markers) return;
    for (int i = 0; i < 2; ++i) {
      auto& m = b.CreateChild(i == 0 ? "MarkerTop" : "MarkerBottom");
      m.SetTag("BallMarker");
      m.SetLayer(layer);
      // The markers lie inside the ball: for radius 0.12 their centres are 0.06 above and below
      // the middle with radius 0.03, so they reach out to 0.09. They turn with the ball, being its
      // children.
      m.Node().SetLocalPosition({0.f, i == 0 ? radius * 0.5f : -radius * 0.5f, 0.f});
      auto& c = m.AddComponent<engine::SphereCollider>();
      c.SetRadius(radius * 0.25f);
      c.SetTrigger(true);
      auto& marker = m.AddComponent<BasketballTrigger>();
      // The link goes both ways: the marker learns its ball here, and the ball lists its markers
      // with the top one first.
      marker.Init(swipe);
      swipe.triggers.emplace_back(&marker);
    }
  });
}

// The landing ground's volume; balls that come down on it go a while later.
MiniGameBallToTargetSpawner& MakeSpawner(engine::SceneObject& o, const Piece& p, const glm::vec3& groundSize,
                                         const glm::vec3& groundCentre) {
  // Callers give a volume 0.5 high centred at 0.25, so it fills the space from the floor up to
  // 0.5. Being a trigger, it notices balls without stopping them. The parent for the balls is made
  // under the piece's object, beside the ground and not inside it.
  auto& ground = o.CreateChild("LandingGround");
  ground.Node().SetLocalPosition(groundCentre);
  auto& volume = ground.AddComponent<engine::BoxCollider>();
  volume.SetSize(groundSize);
  volume.SetTrigger(true);
  auto& spawner = ground.AddComponent<MiniGameBallToTargetSpawner>();
  spawner.spawnTime = Number(p, "spawnTime", 1.f);
  spawner.checkMask = engine::Layers::Bit(BallLayer());
  spawner.ballParent = &o.CreateChild("Balls");
  return spawner;
}

// Everything is laid out along the local z axis: the first ball spot at 0 and the hoop at
// hoopDistance. Positions are local to the piece's object, or to the hoop for the parts of the
// rim, the net and the basket.
void BuildBasketball(const Piece& p, engine::SceneObject& o, engine::Scene& scene) {
  auto& loc = engine::Localization::Get();
  // The piece's name is part of the template's name, so pieces with different names keep their own
  // force and timer values.
  const std::string ballName = "Basketball/" + p.name;
  RegisterBall(scene.OwnerRuntime(), ballName, p, 0.12f, 0.6f, {0.93f, 0.45f, 0.12f, 1.f}, true);
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MiniGameBallToTarget>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& ui = o.AddComponent<MiniGameBallToTargetUI>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  rules.minigameUI = &ui;
  rules.needCorrectTargets = static_cast<int>(Number(p, "needCorrectTargets", 50.f));
  rules.lifes = static_cast<int>(Number(p, "lifes", 3.f));
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  const float distance = Number(p, "hoopDistance", 4.2f);
  const float height = Number(p, "hoopHeight", 3.05f);
  const int balls = static_cast<int>(Number(p, "balls", 3.f));

  // The court: a pale floor, the post, the backboard and the rim (solid, so balls bounce
  // off it), and the basket volume inside the rim.
  auto& floor = Shape(o, "Court", engine::render::shapes::Box({6.f, 0.04f, distance + 5.f}), {0.78f, 0.72f, 0.62f, 1.f},
                      {0.f, 0.02f, distance * 0.5f - 0.5f});
  floor.FindComponent<engine::render::MeshRenderer>()->castShadows = false;
  const glm::vec3 rim(0.f, height, distance);
  constexpr float kRimRadius = 0.3f;
  // The post is as tall as the hoop plus 0.3 and centred at half of that, so it stands on the
  // ground. With the default distance 4.2 it is at z 4.95, behind the backboard at 4.62.
  Block(o, "Post", {0.14f, height + 0.3f, 0.14f}, {0.35f, 0.37f, 0.4f, 1.f},
        {0.f, (height + 0.3f) * 0.5f, distance + kRimRadius + 0.45f});
  Block(o, "Backboard", {1.8f, 1.05f, 0.05f}, {0.96f, 0.96f, 0.96f, 1.f},
        {0.f, height + 0.3f, distance + kRimRadius + 0.12f});
  // The painted square has its middle 0.03 in front of the board's. With the default distance its
  // face is at 4.58 and the board's at 4.595, so it shows in front.
  Shape(o, "BoardSquare", engine::render::shapes::Box({0.6f, 0.45f, 0.02f}), {0.9f, 0.3f, 0.15f, 1.f},
        {0.f, height + 0.22f, distance + kRimRadius + 0.09f});
  auto& hoop = o.CreateChild("Hoop");
  hoop.Node().SetLocalPosition(rim);
  Shape(hoop, "Rim", engine::render::shapes::Torus(kRimRadius, 0.02f, 20, 6), {0.95f, 0.35f, 0.1f, 1.f}, {});
  constexpr int kRimParts = 16;
  // A ring of small boxes keeps the middle open for the ball, which one solid collider would
  // close. The circle is about 1.885 long, or 0.118 for each of 16 parts, so boxes 0.125 long
  // overlap slightly and leave no gaps. Part 4 has an angle of 90 degrees: it sits at x 0.3, z 0,
  // turned so that its long side follows the circle.
  for (int i = 0; i < kRimParts; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRimParts;
    auto& part = hoop.CreateChild("RimPart" + std::to_string(i));
    part.Node().SetLocalPosition({kRimRadius * std::sin(a), 0.f, kRimRadius * std::cos(a)});
    part.Node().SetLocalRotation(glm::angleAxis(a, glm::vec3(0.f, 1.f, 0.f)));
    part.AddComponent<engine::BoxCollider>().SetSize({0.125f, 0.04f, 0.04f});
  }
  // Made with Shape, so the net is only seen and the ball falls through it.
  Shape(hoop, "Net", engine::render::shapes::Frustum(kRimRadius * 0.7f, kRimRadius, 0.4f, 14),
        {0.95f, 0.95f, 0.95f, 0.45f}, {0.f, -0.22f, 0.f});
  auto& basket = hoop.CreateChild("Basket");
  basket.Node().SetLocalPosition({0.f, -0.12f, 0.f});
  auto& volume = basket.AddComponent<engine::BoxCollider>();
  // The volume is 0.36 wide and lies 0.07 to 0.17 below the rim. Its corners are about 0.25 from
  // the middle, inside the rim's 0.3, so a ball passing well outside the ring does not touch it.
  volume.SetSize({kRimRadius * 1.2f, 0.1f, kRimRadius * 1.2f});
  volume.SetTrigger(true);
  rules.baskets.emplace_back(&basket.AddComponent<TriggerCallback>());

  // The ball rack: spawn points one behind another on the line to the hoop, on stands.
  auto& spawner = MakeSpawner(o, p, {8.f, 0.5f, distance + 8.f}, {0.f, 0.25f, distance * 0.5f});
  spawner.itemTemplates = {ballName};
  for (int i = 0; i < balls; ++i) {
    // The spots go back from the hoop: z 0, -0.7, -1.4 for three balls. The stands end at 0.8
    // while a ball of radius 0.12 at height 1 reaches down to 0.88, so the two do not touch.
    const float z = -0.7f * static_cast<float>(i);
    auto& spot = o.CreateChild("BallSpot" + std::to_string(i));
    spot.Node().SetLocalPosition({0.f, 1.f, z});
    spawner.spawnPositions.emplace_back(&spot);
    Block(o, "Stand" + std::to_string(i), {0.08f, 0.8f, 0.08f}, {0.3f, 0.3f, 0.32f, 1.f}, {0.f, 0.4f, z});
  }
  rules.spawner = &spawner;

  auto& cam = MakeCamera(o, {0.f, 2.f, -4.4f}, 8.f);
  spawner.cam = &cam;
  auto& overlay = MakeOverlay(o);
  ui.correctTargetsText = &Counter(overlay, "Scores", -320.f, loc.Text("basketballScores"));
  ui.wrongTargetsText = &Counter(overlay, "Lives", 0.f, loc.Text("ballGameLives"));
  ui.timer = &Counter(overlay, "Time", 320.f, loc.Text("miniGameTime"));
  auto& keys = MakeKeys(o, overlay, spawner, {960.f, 760.f});
  // The keys aim from the spot nearest the hoop. This relies on the piece having at least one
  // ball, as an empty list has no front.
  keys.aimFirst = spawner.spawnPositions.front();
  keys.cam = &cam;
  MakeIntro(controller, overlay, loc.Text("basketballTitle"), loc.Text("basketballInstructions"));
}

// The target template: a round board on a kinematic body, knocked off by a ball.
void RegisterTarget(engine::Runtime& rt, const std::string& name, bool randomRotation) {
  rt.RegisterPrefab(name, [randomRotation](engine::SceneObject& t) {
    auto& body = t.AddComponent<engine::RigidBody>();
    body.SetMass(1.f);
    // Kinematic, so the board hangs in the air and does not fall when it is created.
    body.SetKinematic(true);
    t.AddComponent<engine::BoxCollider>().SetSize({0.7f, 0.7f, 0.12f});
    // Turns the cylinders' axis from y to z, so the round faces look along the line of the kick.
    const glm::quat face = glm::angleAxis(glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f));
    auto& outer = Shape(t, "Board", engine::render::shapes::Cylinder(0.36f, 0.1f, 18), {0.9f, 0.15f, 0.12f, 1.f}, {});
    outer.Node().SetLocalRotation(face);
    // Each smaller disc is 0.01 thicker than the one around it and so stands 0.005 out on both
    // sides; with equal thickness the faces would lie in one plane and flicker.
    auto& inner = Shape(t, "Ring", engine::render::shapes::Cylinder(0.24f, 0.11f, 18), {0.97f, 0.97f, 0.95f, 1.f}, {});
    inner.Node().SetLocalRotation(face);
    auto& bull = Shape(t, "Bull", engine::render::shapes::Cylinder(0.11f, 0.12f, 14), {0.9f, 0.15f, 0.12f, 1.f}, {});
    bull.Node().SetLocalRotation(face);
    t.AddComponent<MinigameTarget>().randomRotation = randomRotation;
  });
}

// Follows the basketball's layout with the goal at goalDistance on the z axis, but needs a second
// template and a second spawner for the targets. The rules hold both spawners.
void BuildFootball(const Piece& p, engine::SceneObject& o, engine::Scene& scene) {
  auto& loc = engine::Localization::Get();
  auto& rt = scene.OwnerRuntime();
  const std::string ballName = "Football/" + p.name;
  const std::string targetName = "FootballTarget/" + p.name;
  RegisterBall(rt, ballName, p, 0.11f, 0.45f, {0.97f, 0.97f, 0.95f, 1.f}, false);
  // Piece values are numbers, so a flag counts as set above 0.5; moveTargets is read the same way.
  RegisterTarget(rt, targetName, Number(p, "randomRotation", 0.f) > 0.5f);
  auto& controller = o.AddComponent<MiniGameController>();
  auto& rules = o.AddComponent<MinigameFootball>();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  auto& ui = o.AddComponent<MinigameFootballUI>();
  controller.miniGameLogic = &rules;
  controller.startAnimationPlayer = &countdown;
  rules.minigameUI = &ui;
  rules.needCorrectTargets = static_cast<int>(Number(p, "needCorrectTargets", 50.f));
  rules.lifes = static_cast<int>(Number(p, "lifes", 3.f));
  rules.timeToFinish = Number(p, "timeToFinish", 60.f);
  const float distance = Number(p, "goalDistance", 8.f);
  const int paths = static_cast<int>(Number(p, "paths", 3.f));
  const int balls = static_cast<int>(Number(p, "balls", 3.f));

  // The goal: posts, bar and a net behind that stops the balls.
  const glm::vec4 white{0.97f, 0.97f, 0.97f, 1.f};
  constexpr float kHalfWidth = 3.f, kHeight = 2.4f;
  Block(o, "PostLeft", {0.12f, kHeight, 0.12f}, white, {-kHalfWidth, kHeight * 0.5f, distance});
  Block(o, "PostRight", {0.12f, kHeight, 0.12f}, white, {kHalfWidth, kHeight * 0.5f, distance});
  // Longer than the goal's width by one post thickness, so the bar covers the tops of both posts
  // out to their outer sides.
  Block(o, "Crossbar", {kHalfWidth * 2.f + 0.12f, 0.12f, 0.12f}, white, {0.f, kHeight, distance});
  // Solid despite its see-through colour: it stands 1 behind the line and spans the whole mouth of
  // the goal.
  Block(o, "Net", {kHalfWidth * 2.f, kHeight, 0.05f}, {0.9f, 0.9f, 0.9f, 0.4f}, {0.f, kHeight * 0.5f, distance + 1.f});
  auto& line = Shape(o, "Line", engine::render::shapes::Box({kHalfWidth * 2.f + 1.f, 0.02f, 0.1f}), white,
                     {0.f, 0.01f, distance});
  line.FindComponent<engine::render::MeshRenderer>()->castShadows = false;

  // The targets' paths: closed loops across the goal's mouth, one above the other.
  auto& targets = o.CreateChild("Targets");
  auto& targetSpawner = targets.AddComponent<MinigameTargetSpawner>();
  targetSpawner.itemTemplate = targetName;
  targetSpawner.spawnTime = Number(p, "targetSpawnTime", 1.5f);
  const bool moving = Number(p, "moveTargets", 1.f) > 0.5f;
  for (int i = 0; i < paths; ++i) {
    auto& po = targets.CreateChild("Path" + std::to_string(i));
    auto& path = po.AddComponent<MinigamePath>();
    path.moveTarget = moving;
    // With the default distance 8, path 0 runs at height 0.6 and z 6.8, path 2 at height 1.9 and z
    // 6.2. Boards 0.7 tall on neighbouring paths overlap in height, so the 0.3 step in depth, more
    // than their 0.12 thickness, lets unturned boards pass each other.
    const float h = 0.6f + 0.65f * static_cast<float>(i);
    const float z = distance - 1.2f - 0.3f * static_cast<float>(i);
    const float side = (i % 2 == 0) ? -1.f : 1.f;  // neighbours start on opposite sides
    // The corners go round a rectangle 4 wide and 0.3 high: along the bottom, up, and back along
    // the top. Their order is the order of the path's points, so swapping two would make the loop
    // cross itself.
    const glm::vec3 corners[4] = {
        {side * 2.f, h, z}, {-side * 2.f, h, z}, {-side * 2.f, h + 0.3f, z}, {side * 2.f, h + 0.3f, z}};
    for (int k = 0; k < 4; ++k) {
      auto& point = po.CreateChild("Point" + std::to_string(k));
      point.Node().SetLocalPosition(corners[k]);
      path.path.emplace_back(&point);
    }
    targetSpawner.paths.emplace_back(&path);
  }
  rules.targetSpawner = &targetSpawner;

  // The kick spots, one behind another on the line to the goal.
  auto& spawner = MakeSpawner(o, p, {14.f, 0.5f, distance + 8.f}, {0.f, 0.25f, distance * 0.5f});
  spawner.itemTemplates = {ballName};
  for (int i = 0; i < balls; ++i) {
    // With three balls the spots are at z 0, -0.8 and -1.6.
    const float z = -0.8f * static_cast<float>(i);
    auto& spot = o.CreateChild("KickSpot" + std::to_string(i));
    spot.Node().SetLocalPosition({0.f, 0.6f, z});
    spawner.spawnPositions.emplace_back(&spot);
    auto& mark =
        Shape(o, "Spot" + std::to_string(i), engine::render::shapes::Cylinder(0.2f, 0.02f, 12), white, {0.f, 0.01f, z});
    mark.FindComponent<engine::render::MeshRenderer>()->castShadows = false;
    // The tee is 0.49 tall because a ball of radius 0.11 at height 0.6 has its lowest point
    // exactly there; change one of the three numbers and the others must follow.
    Block(o, "Tee" + std::to_string(i), {0.1f, 0.49f, 0.1f}, {0.3f, 0.3f, 0.32f, 1.f}, {0.f, 0.245f, z});
  }
  rules.spawner = &spawner;

  auto& cam = MakeCamera(o, {0.f, 1.9f, -4.4f}, 8.f);
  // The camera is shared: the spawner gets it here and the keys below.
  spawner.cam = &cam;
  auto& overlay = MakeOverlay(o);
  ui.correctTargetsText = &Counter(overlay, "Hits", -320.f, loc.Text("footballHits"));
  ui.wrongTargetsText = &Counter(overlay, "Lives", 0.f, loc.Text("ballGameLives"));
  ui.timer = &Counter(overlay, "Time", 320.f, loc.Text("miniGameTime"));
  auto& keys = MakeKeys(o, overlay, spawner, {960.f, 760.f});
  keys.aimFirst = spawner.spawnPositions.front();
  keys.cam = &cam;
  MakeIntro(controller, overlay, loc.Text("footballTitle"), loc.Text("footballInstructions"));
}

}  // namespace

// Has to name the same types as the branches in BuildBallGamePiece; a type missing here would not
// be recognised as a ball game.
bool IsBallGamePiece(const std::string& type) { return type == "MiniGameBallToTarget" || type == "MiniGameFootball"; }

// The rotation is reset before anything is built, so every child placed in local coordinates lines
// up with the world's axes. A type that matches neither branch gets the rotation and nothing else.
void BuildBallGamePiece(const Piece& p, engine::SceneObject& o, engine::SceneObject& /*root*/, engine::Scene& scene) {
  // Throws push in world axes: the setup faces north whatever its yaw.
  o.Node().SetRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
  if (p.type == "MiniGameBallToTarget")
    BuildBasketball(p, o, scene);
  else if (p.type == "MiniGameFootball")
    BuildFootball(p, o, scene);
}

}  // namespace Thornquill::Data::Levels
