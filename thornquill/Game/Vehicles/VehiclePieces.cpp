/*
 * Builds the boat race and the driving course as object trees, from a mission piece that gives
 * position, yaw, gate points and settings. BuildVehiclePiece picks the builder by type. Each
 * builder creates the controller and race, then the vehicle with its collider, visuals, camera and
 * arrow, then the gates in point order, and finally the shared overlay through MakeFrame. The race
 * component is where it all meets: the builders store pointers to the vehicle, gates, buttons and
 * texts in it, while the objects themselves hang under the piece's object.
 */
#include "thornquill/Game/Vehicles/VehiclePieces.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectNode.h"
#include "engine/vehicle/Vehicle.h"
#include "engine/vehicle/VehicleControls.h"
#include "thornquill/Game/Minigames/MiniGameController.h"
#include "thornquill/Game/Minigames/MiniGameScreen.h"
#include "thornquill/Game/Vehicles/VehicleRaces.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

namespace ub = Utils;
using Piece = MissionTemplates::Piece;
namespace rd = engine::render;

const glm::vec4 kPanel = kMiniGamePanel;
const glm::vec4 kLabel = kMiniGameLabel;

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 1.f, 0.f)); }
// Gives the yaw that turns +z towards d, ignoring height: (0, 0, 1) gives 0 degrees and (1, 0, 0)
// gives 90. A vector with almost no horizontal length, as between two equal points, gives yaw 0
// instead of an arbitrary angle.
glm::quat Facing(glm::vec3 d) {
  d.y = 0.f;
  if (glm::length(d) < 1e-4f) return Yaw(0.f);
  return Yaw(glm::degrees(std::atan2(d.x, d.z)));
}

rd::MeshRenderer& Shape(engine::SceneObject& parent, const std::string& name, rd::Mesh mesh, const glm::vec4& color,
                        const glm::vec3& at = glm::vec3(0.f)) {
  auto& o = parent.CreateChild(name);
  // The offset is relative to the parent, so a shape follows the vehicle or gate it belongs to.
  o.Node().SetLocalPosition(at);
  return o.AddComponent<rd::MeshRenderer>(std::make_shared<rd::Mesh>(std::move(mesh)), rd::Material::Make(color));
}

// The height of what stands at (x, z): the streets, the terrain (the pond's bottom too).
float GroundAt(float x, float z) {
  // The layers are defined first because the mask is looked up by layer name.
  Game::WorldLayers::Define();
  const std::uint32_t mask = engine::Layers::Mask(Game::WorldLayers::kGround);
  // The ray covers heights from 60 down to -60; where it meets no ground in that span, the height
  // is taken as 0.
  if (auto hit = engine::PhysicsWorld::Get().Raycast({x, 60.f, z}, {0.f, -1.f, 0.f}, 120.f, mask)) return hit->point.y;
  return 0.f;
}

// The reset button (top left) and its confirmation.
void MakeReload(VehicleRace& race, engine::SceneObject& overlay) {
  auto& loc = engine::Localization::Get();
  race.reloadButton =
      &ub::MakeButton(overlay, "Reset", {{0.f, 1.f}, {170.f, -70.f}, {260.f, 90.f}}, loc.Text("vehicleReset"));
  auto& panel = ub::MakePanel(overlay, "ResetConfirm", {{0.5f, 0.5f}, {0.f, 0.f}, {900.f, 420.f}}, kPanel);
  race.reloadObject = &panel.Owner();
  race.reloadText =
      &ub::MakeText(panel.Owner(), "Text", {{0.5f, 1.f}, {0.f, -120.f}, {820.f, 160.f}}, "", 44.f, kLabel);
  race.reloadAcceptButton =
      &ub::MakeButton(panel.Owner(), "Yes", {{0.5f, 0.f}, {-180.f, 90.f}, {300.f, 100.f}}, loc.Text("vehicleResetYes"));
  race.reloadCancelButton =
      &ub::MakeButton(panel.Owner(), "No", {{0.5f, 0.f}, {180.f, 90.f}, {300.f, 100.f}}, loc.Text("vehicleResetNo"));
  race.reloadCancelButton2 = &ub::MakeButton(panel.Owner(), "Close", {{1.f, 1.f}, {-45.f, -45.f}, {70.f, 70.f}}, "X");
  // Hidden once all its children are in place, so the confirmation starts closed.
  panel.Owner().SetActive(false);
}

// The pedals (bottom right) and the steering wheel (bottom left), for touch and the mouse.
void MakeDrivingControls(engine::SceneObject& overlay) {
  auto& loc = engine::Localization::Get();
  auto pedal = [&](const char* name, float x, const char* axis, const glm::vec4& color, const std::string& label) {
    // The anchor is the bottom right corner, so a negative x moves the pedal inwards from the
    // screen edge.
    auto& img = ub::MakePanel(overlay, name, {{1.f, 0.f}, {x, 150.f}, {200.f, 230.f}}, color);
    auto& pd = img.Owner().AddComponent<engine::Pedal>();
    pd.axis = axis;
    auto& t = ub::MakeText(img.Owner(), "Label", {{0.5f, 0.5f}, {0.f, 0.f}, {190.f, 60.f}}, label, 34.f,
                           ub::UiColors::ButtonText);
    // The label covers the middle of the pedal and would otherwise take the touches meant for it.
    t.SetRaycastTarget(false);
  };
  pedal("Gas", -150.f, engine::vehicle_input::kThrottle, {0.35f, 0.8f, 0.35f, 0.9f}, loc.Text("vehicleGas"));
  pedal("Brake", -380.f, engine::vehicle_input::kBrake, {0.9f, 0.35f, 0.3f, 0.9f}, loc.Text("vehicleBrake"));
  auto& wheelBack = ub::MakePanel(overlay, "Steering", {{0.f, 0.f}, {260.f, 170.f}, {420.f, 150.f}}, kPanel);
  // Only the knob should take the drag, so its background lets touches pass.
  wheelBack.SetRaycastTarget(false);
  auto& knob =
      ub::MakePanel(wheelBack.Owner(), "Wheel", {{0.5f, 0.5f}, {0.f, 0.f}, {140.f, 140.f}}, {0.93f, 0.62f, 0.18f, 1.f});
  auto& stick = knob.Owner().AddComponent<engine::ui::Joystick>();
  stick.horizontalAxis = engine::vehicle_input::kSteer;
  // Steering needs one direction only, so the stick is left with no vertical axis to write.
  stick.verticalAxis.clear();
  // Half the 420 wide background less half the 140 wide knob is 210 - 70 = 140, so at full travel
  // the knob just reaches the edge.
  stick.movementRange = 140.f;
}

engine::render::Camera& MakeChaseCamera(engine::SceneObject& o, engine::SceneObject& target,
                                        engine::VehicleSceneController& control, float distance, float height) {
  // The camera hangs under the piece's object and not under the vehicle, so it does not inherit
  // the vehicle's pitch and roll; the chase component is given the target to follow instead.
  auto& camObj = o.CreateChild("ChaseCamera");
  auto& cam = camObj.AddComponent<rd::Camera>();
  cam.farClip = 400.f;
  auto& chase = camObj.AddComponent<engine::ChaseCamera>();
  chase.target = &target;
  chase.distance = distance;
  chase.height = height;
  control.chaseCamera = &chase;
  return cam;
}

// The arrow over the vehicle: a yellow dart pointing along its +z.
engine::SceneObject& MakeArrow(engine::SceneObject& vehicle, float height) {
  auto& a = vehicle.CreateChild("Arrow");
  a.Node().SetLocalPosition({0.f, height, 0.f});
  auto& shaft = Shape(a, "Shaft", rd::shapes::Box({0.18f, 0.12f, 0.9f}), {1.f, 0.85f, 0.1f, 1.f});
  shaft.castShadows = false;
  auto& tip = Shape(a, "Tip", rd::shapes::Cone(0.32f, 0.6f, 12), {1.f, 0.85f, 0.1f, 1.f}, {0.f, 0.f, 0.7f});
  // A quarter turn about x carries +y to +z, which lays the cone along the shaft.
  tip.Node().SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(1.f, 0.f, 0.f)));
  tip.castShadows = false;
  return a;
}

// Two posts and a bar across, `radius` either side of the middle, and the trigger between.
template <class Gate>
Gate& MakeGate(engine::SceneObject& parent, int index, const glm::vec3& at, const glm::quat& facing, float radius,
               float postHeight, const glm::vec4& color) {
  auto& g = parent.CreateChild("Gate" + std::to_string(index + 1));
  // Gate positions are world coordinates, while the posts, bar and trigger below are offsets in
  // the gate's own frame, with its width along local x.
  g.Node().SetPosition(at);
  g.Node().SetRotation(facing);
  for (float side : {-1.f, 1.f}) {
    // A height of 3.2 puts the post's centre at 1.1 and its ends at -0.5 and 2.7, so the foot
    // reaches below the gate's origin and the bar meets the top.
    auto& post = Shape(g, side < 0 ? "PostLeft" : "PostRight", rd::shapes::Cylinder(0.18f, postHeight, 10), color,
                       {side * radius, postHeight * 0.5f - 0.5f, 0.f});
    post.castShadows = false;
  }
  auto& bar = Shape(g, "Bar", rd::shapes::Box({radius * 2.f, 0.2f, 0.2f}), color, {0.f, postHeight - 0.5f, 0.f});
  bar.castShadows = false;
  auto& trigger = g.AddComponent<engine::BoxCollider>();
  // The box fills the gap between the posts and is 2 deep along the direction of travel. Centred
  // at 1 with a height of 4, it spans -1 to 3 around the gate's origin, so a vehicle that bobs or
  // bounces still meets it.
  trigger.SetSize({radius * 2.f, 4.f, 2.f});
  trigger.SetCenter({0.f, 1.f, 0.f});
  trigger.SetTrigger(true);
  return g.AddComponent<Gate>();
}

// The controller, the countdown and the overlay every race has.
engine::SceneObject& MakeFrame(engine::SceneObject& o, VehicleRace& race, MiniGameController& controller,
                               const std::string& title, const std::string& howTo) {
  auto& loc = engine::Localization::Get();
  auto& countdown = o.AddComponent<MiniGameStartAnimation>();
  // The controller gets both the race and its countdown here, so the builders need not wire them
  // again.
  controller.miniGameLogic = &race;
  controller.startAnimationPlayer = &countdown;
  auto& overlay = MakeOverlay(o);
  auto& ui = o.AddComponent<VehicleRaceUI>();
  ui.timer = &Counter(overlay, "Time", 480.f, loc.Text("miniGameTime"));
  race.minigameUI = &ui;
  MakeReload(race, overlay);
  MakeDrivingControls(overlay);
  MakeIntro(controller, overlay, title, howTo);
  // Handed back so that a builder can add counters of its own, as BuildBoat does for its gates.
  return overlay;
}

void BuildBoat(const Piece& p, engine::SceneObject& o) {
  auto& loc = engine::Localization::Get();
  auto& controller = o.AddComponent<MiniGameController>();
  auto& race = o.AddComponent<MinigameBoat>();
  race.timeToFinish = Number(p, "timeToFinish", 120.f);
  const float radius = Number(p, "gateRadius", 2.5f);

  // The boat floats at the pond's surface where the piece stands.
  const glm::vec3 spot{p.position.x, 0.f, p.position.z};
  // The probe point lies 5 below height 0. Where no water volume is found there, the ground height
  // stands in for the surface, so the boat is still placed.
  const engine::WaterVolume* water = engine::WaterVolume::Find(spot + glm::vec3(0.f, -5.f, 0.f));
  const float surface = water ? water->SurfaceHeight() : GroundAt(spot.x, spot.z);
  auto& boatObj = o.CreateChild("Boat");
  boatObj.SetTag(VehicleRacePoint::PLAYER_TAG);
  auto& boat = boatObj.AddComponent<engine::Boat>();
  // The component must exist already, because its draft sets the height: a surface at 2.0 and a
  // draft of 0.3 put the origin at 1.7.
  boatObj.Node().SetPosition({spot.x, surface - boat.draft, spot.z});
  boatObj.Node().SetRotation(Yaw(p.yaw));
  auto& body = boatObj.AddComponent<engine::RigidBody>();
  body.SetAngularDrag(0.2f);
  auto& hull = boatObj.AddComponent<engine::BoxCollider>();
  hull.SetSize({1.4f, 0.6f, 2.8f});
  hull.SetCenter({0.f, 0.15f, 0.f});
  Shape(boatObj, "Hull", rd::shapes::Box({1.4f, 0.5f, 2.8f}), {0.92f, 0.92f, 0.88f, 1.f}, {0.f, 0.15f, 0.f});
  // Slightly wider and longer than the hull, the stripe stands 0.01 proud on each side, so the two
  // surfaces do not flicker into each other.
  Shape(boatObj, "Stripe", rd::shapes::Box({1.42f, 0.1f, 2.82f}), {0.15f, 0.35f, 0.75f, 1.f}, {0.f, 0.3f, 0.f});
  Shape(boatObj, "Motor", rd::shapes::Box({0.35f, 0.5f, 0.35f}), {0.2f, 0.2f, 0.22f, 1.f}, {0.f, 0.45f, -1.45f});
  // The rider: the player's own animal standing on the deck (the race dresses it in the worn
  // breed and skin when it starts).
  auto& riderObj = boatObj.CreateChild("Rider");
  // The hull's top is at 0.15 + 0.25 = 0.4, so the rider's origin rests on the deck, a little
  // behind the middle.
  riderObj.Node().SetLocalPosition({0.f, 0.4f, -0.5f});
  auto& rider = engine::render::AnimalModel::AddTo(riderObj);
  race.meshRendererVandle = rider.Renderer();
  race.vehicle = &boat;
  auto& control = o.AddComponent<engine::VehicleSceneController>();
  control.vehicle = &boat;
  race.vehicleControl = &control;
  MakeChaseCamera(o, boatObj, control, 7.f, 3.2f);
  race.arrow = &MakeArrow(boatObj, 2.2f);

  for (std::size_t i = 0; i < p.points.size(); ++i) {
    // With the origin 0.4 under the surface and posts 2.6 high, the feet end 0.9 below the water
    // and the bar sits 1.7 above it.
    const glm::vec3 at{p.points[i].x, surface - 0.4f, p.points[i].z};
    // The index wraps, so the last gate faces the first and the course reads as a loop: with 4
    // points, gate index 3 looks towards (3 + 1) % 4 = 0. A single point looks at itself and gets
    // yaw 0 from Facing.
    const glm::vec3 next = p.points[(i + 1) % p.points.size()];
    auto& gate = MakeGate<MinigameBoatRacePoint>(o, static_cast<int>(i), at, Facing(next - p.points[i]), radius, 2.6f,
                                                 {1.f, 0.45f, 0.1f, 1.f});
    // The order of the piece's points becomes the order of the race's gates.
    race.points.emplace_back(&gate);
  }

  auto& overlay = MakeFrame(o, race, controller, loc.Text("boatRaceTitle"), loc.Text("boatRaceInstructions"));
  engine::ui::Text* label = nullptr;
  // The value text is returned and the caption comes back through label; the caption starts empty.
  race.targetTextValue = &Counter(overlay, "Gates", 160.f, "", &label);
  race.targetText = label;
}

void BuildDriver(const Piece& p, engine::SceneObject& o, engine::SceneObject& root) {
  auto& loc = engine::Localization::Get();
  auto& controller = o.AddComponent<MiniGameController>();
  auto& race = o.AddComponent<MinigameDriver>();
  race.timeToFinish = Number(p, "timeToFinish", 120.f);
  race.missionName = root.Name();
  const float radius = Number(p, "gateRadius", 4.f);
  constexpr float kRideHeight = 0.7f;  // the car's origin above the road when placed

  auto& carObj = o.CreateChild("Car");
  carObj.SetTag(VehicleRacePoint::PLAYER_TAG);
  // The height comes from the ground under the piece, so the y of the piece's own position is not
  // used: ground at 1.2 puts the car's origin at 1.9.
  carObj.Node().SetPosition({p.position.x, GroundAt(p.position.x, p.position.z) + kRideHeight, p.position.z});
  carObj.Node().SetRotation(Yaw(p.yaw));
  carObj.AddComponent<engine::RigidBody>();
  auto& box = carObj.AddComponent<engine::BoxCollider>();
  box.SetSize({1.7f, 0.7f, 3.8f});
  box.SetCenter({0.f, 0.3f, 0.f});
  auto& car = carObj.AddComponent<engine::Car>();
  Game::WorldLayers::Define();
  // Clearing one bit leaves every layer but the animals' in the drive mask.
  car.driveMask = engine::Layers::kAll & ~engine::Layers::Bit(engine::Layers::NameToLayer(Game::WorldLayers::kAnimal));
  Shape(carObj, "Body", rd::shapes::Box({1.7f, 0.6f, 3.8f}), {0.85f, 0.15f, 0.12f, 1.f}, {0.f, 0.3f, 0.f});
  Shape(carObj, "Cabin", rd::shapes::Box({1.5f, 0.5f, 1.9f}), {0.2f, 0.25f, 0.3f, 1.f}, {0.f, 0.85f, -0.3f});
  const char* names[4] = {"WheelFrontLeft", "WheelFrontRight", "WheelRearLeft", "WheelRearRight"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Wheels hang under the piece's object and not under the car, so they do not move with it by
    // themselves; the car receives them in wheelVisuals. The order of the names decides the slot,
    // so it must stay front left, front right, rear left, rear right.
    auto& w = o.CreateChild(names[i]);
    auto& tyre = Shape(w, "Tyre", rd::shapes::Cylinder(car.wheelRadius, 0.3f, 14), {0.08f, 0.08f, 0.08f, 1.f});
    // The quarter turn lays the cylinder's axis along x, the axle. It is applied to the child,
    // which leaves the wheel object's own rotation free.
    tyre.Node().SetLocalRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0.f, 0.f, 1.f)));
    car.wheelVisuals[i] = &w;
  }
  race.vehicle = &car;
  auto& control = o.AddComponent<engine::VehicleSceneController>();
  control.vehicle = &car;
  race.vehicleControl = &control;
  MakeChaseCamera(o, carObj, control, 8.f, 3.5f);
  race.arrow = &MakeArrow(carObj, 2.6f);

  // Starting from the car's position gives a course with a single gate a direction too: away from
  // the start.
  glm::vec3 prev = p.position;
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const glm::vec3 pt = p.points[i];
    // This course is open, unlike the boat's loop. Each gate faces the next one, and the last
    // keeps the direction of approach: after (0, 50) a final gate at (30, 50) in x and z faces
    // (30, 0), a yaw of 90 degrees.
    const glm::vec3 dir = i + 1 < p.points.size() ? p.points[i + 1] - pt : pt - prev;
    const glm::vec3 at{pt.x, GroundAt(pt.x, pt.z) + kRideHeight, pt.z};
    auto& gate = MakeGate<MinigameDriverRacePoint>(o, static_cast<int>(i), at, Facing(dir), radius, 3.2f,
                                                   {0.2f, 0.75f, 1.f, 1.f});
    race.points.emplace_back(&gate);
    prev = pt;
  }

  // The town's water ends the drive: a trigger over each water volume, a little above its surface.
  if (auto* volumes = o.OwnerScene().OwnerRuntime().FindService<engine::WaterVolumes>()) {
    int n = 0;
    for (engine::WaterVolume* v : volumes->All()) {
      // A mirrored volume has a negative scale, and abs keeps the box size positive: 10 at a scale
      // of -2 gives 20. The size is taken once, so a volume rescaled later is not followed.
      const glm::vec3 size = v->Size() * glm::abs(v->Node().LossyScale());
      auto& w = o.CreateChild("Water" + std::to_string(++n));
      w.Node().SetPosition(v->Node().Position() + glm::vec3(0.f, 0.25f, 0.f));
      auto& t = w.AddComponent<engine::BoxCollider>();
      t.SetSize(size);
      t.SetTrigger(true);
      // Each trigger is tied to this race, so contact with any of the volumes concerns the same
      // drive.
      w.AddComponent<MinigameDriverWater>().minigame = &race;
    }
  }

  // The returned overlay is not needed, as this course adds no gate counter.
  MakeFrame(o, race, controller, loc.Text("driveCourseTitle"), loc.Text("driveCourseInstructions"));
}

}  // namespace

// These names must match the branches of BuildVehiclePiece: one added only here would be accepted
// and then build nothing.
bool IsVehiclePiece(const std::string& type) { return type == "MiniGameBoat" || type == "MiniGameDriver"; }

// An unknown type leaves the object as it was. The root goes to the driving course alone, which
// takes its mission name from it.
void BuildVehiclePiece(const Piece& p, engine::SceneObject& o, engine::SceneObject& root, engine::Scene&) {
  if (p.type == "MiniGameBoat")
    BuildBoat(p, o);
  else if (p.type == "MiniGameDriver")
    BuildDriver(p, o, root);
}

}  // namespace Thornquill::Data::Levels
