/*
 * Turns a catalogue of animals, mates, people and cars into prefabs, then fills a scene with the
 * spawners, path points, zones and path controllers that refer to them by name. Templates come
 * first: measures, skins and meshes are worked out once, held by shared pointers inside the prefab
 * functions, and read again for each object built. Placement runs in a fixed order, since zones
 * look up path nodes by id and path controllers pick from the zones made before them. Two look
 * components then pose the built objects each frame from their agent's velocity, and animals also
 * from their animator's state.
 */
#include "thornquill/Game/World/WorldPopulation.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>

#include "engine/anim/AnimatorDefinition.h"
#include "engine/anim/AnimatorHandle.h"
#include "engine/core/Layers.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/ContactShadow.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Text3D.h"
#include "thornquill/Game/Animals/AnimalBot.h"
#include "thornquill/Game/Animals/AnimalBotCoward.h"
#include "thornquill/Game/Animals/AnimalBotPeaceful.h"
#include "thornquill/Game/Animals/EatableBot.h"
#include "thornquill/Game/Customization/CustomizationMate.h"
#include "thornquill/Game/Interface/HealthBar.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Paths/PathPointSpawner.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Spawning/BotController.h"
#include "thornquill/Game/Spawning/BotControllerSpawnOnCertainLayer.h"
#include "thornquill/Game/Spawning/LevelDependentSpawner.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Game/World/PopulationCatalog.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldLayout.h"
#include "thornquill/Utils/ContentReader.h"
#include "thornquill/Utils/Timer.h"

namespace Thornquill::Game {
namespace {

namespace shapes = engine::render::shapes;
using engine::render::Material;
using engine::render::MaterialPtr;
using engine::render::Mesh;
using engine::render::MeshPtr;

// The mesh is marked changed before it is moved into shared ownership. Callers keep the pointer in
// a template, so objects built from it draw the same mesh instead of building their own.
MeshPtr Share(Mesh m) {
  m.MarkChanged();
  return std::make_shared<Mesh>(std::move(m));
}

glm::mat4 At(const glm::vec3& p) { return glm::translate(glm::mat4(1.f), p); }

void Show(engine::SceneObject& o, const MeshPtr& mesh, const MaterialPtr& material) {
  o.AddComponent<engine::render::MeshRenderer>(mesh, material);
}

int Layer(const char* name) { return engine::Layers::NameToLayer(name); }

// Ors one bit per named layer into a mask. An empty list gives 0, a mask with no layer in it.
std::uint32_t MaskOf(const std::vector<std::string>& names) {
  std::uint32_t m = 0;
  for (const auto& n : names) m |= engine::Layers::Bit(engine::Layers::NameToLayer(n));
  return m;
}

// The animal's body measures from the catalogue's proportions (relative to its scale).
engine::render::AnimalBuild BuildOf(const PopulationCatalog::AnimalModel& m) {
  engine::render::AnimalBuild b;
  const float s = m.scale;
  b.bodyLength = s * m.length;
  // The radius is 0.35 of the scaled height, so the trunk's full thickness is 70% of it: scale 1
  // and height 0.6 give a radius of 0.21.
  b.bodyRadius = s * m.height * 0.35f;
  // A bird stands on two short legs: the model's four sit close together under the body.
  b.legLength = s * m.legs * (m.legCount == 2 ? 0.8f : 1.f);
  // The floor keeps the legs of tiny animals from thinning to nothing. It takes over below a scale
  // of about 0.21, where 0.07 times the scale drops under 0.015.
  b.legRadius = std::max(0.015f, s * 0.07f);
  // Two-legged animals get a longer neck: at scale 1 it is 0.4 instead of 0.25.
  b.neckLength = s * 0.25f * (m.legCount == 2 ? 1.6f : 1.f);
  b.neckRadius = s * 0.11f;
  b.headRadius = s * m.head * 0.38f;
  b.snoutLength = s * m.head * 0.3f;
  b.earLength = s * m.ears * 0.4f;
  b.tailLength = s * m.tail * 0.5f;
  b.tailRadius = s * 0.06f;
  return b;
}

engine::render::AnimalSkin SkinOf(const PopulationCatalog::AnimalModel& m) {
  engine::render::AnimalSkin skin;
  skin.base = glm::vec3(m.color);
  // The catalogue's accent colour goes to the belly, while the skin's own accent is the base
  // colour darkened to 70%.
  skin.belly = glm::vec3(m.accent);
  skin.accent = glm::vec3(m.color) * 0.7f;
  return skin;
}

// The floating bar: a dark back, the green fill on a pivot at its left end (the bar scales
// the pivot's width), the level written to its left. It faces the camera with its +Z, so the
// back sits behind the fill (toward -Z) and the fill wins the depth test.
struct BarLook {
  MeshPtr back, fill;
  MaterialPtr material;
  static constexpr float kWidth = 0.8f, kHeight = 0.1f;
  BarLook() {
    Mesh b;
    // The back is 0.04 larger each way, which leaves a rim of 0.02 around the fill. Its depth runs
    // from -0.03 to -0.01 and the fill's from -0.01 to 0.01, so the two boxes meet without
    // overlapping.
    shapes::Append(b, shapes::Box({kWidth + 0.04f, kHeight + 0.04f, 0.02f}), At({0.f, 0.f, -0.02f}),
                   {0.1f, 0.1f, 0.1f, 1.f});
    back = Share(std::move(b));
    Mesh f;
    // Shifted by half its width, the box runs from x = 0 to 0.8 and its left end lies on the
    // pivot. Scaling the pivot's x to 0.5 then shortens the bar from the right: it covers -0.4 to
    // 0 on the bar instead of -0.4 to 0.4.
    shapes::Append(f, shapes::Box({kWidth, kHeight, 0.02f}), At({kWidth / 2.f, 0.f, 0.f}), {0.25f, 0.85f, 0.3f, 1.f});
    fill = Share(std::move(f));
    material = Material::Make(glm::vec4(1.f), engine::render::Shading::Unlit);
  }
  // Builds a bar under the owner at the given height and returns its component, so the caller can
  // hand it to the bot. Only the objects are new; meshes and material are the shared ones, which
  // is why the method can be const.
  HealthBar& AddTo(engine::SceneObject& owner, float height) const {
    auto& barObj = owner.CreateChild("Bar");
    barObj.Node().SetLocalPosition({0.f, height, 0.f});
    auto& bar = barObj.AddComponent<HealthBar>();
    bar.lookOnCamera = true;
    auto& backObj = barObj.CreateChild("Back");
    Show(backObj, back, material);
    auto& pivot = barObj.CreateChild("Pivot");
    pivot.Node().SetLocalPosition({-kWidth / 2.f, 0.f, 0.f});
    Show(pivot, fill, material);
    // The bar needs the object that carries the fill, not the bar object itself: scaling the
    // latter would squash the back and the level text too.
    bar.pivotTransform = &pivot;
    auto& level = barObj.CreateChild("Level");
    level.Node().SetLocalPosition({-kWidth / 2.f - 0.18f, 0.f, 0.f});
    auto& text = level.AddComponent<engine::ui::Text3D>();
    text.SetCharacterSize(0.25f);
    text.SetText("1");
    return bar;
  }
};

// What one animal prefab needs at build time, copied out of the catalogue so the prefab does not
// depend on the catalogue staying alive.
struct AnimalTemplate {
  PopulationCatalog::Animal entry;
  engine::render::AnimalBuild build;
  engine::render::AnimalSkin skin;
};

// What animals and people walk with: an agent on the navigation surface, the bite clock, the
// animator and a kinematic body for their colliders.
void AddWalkerParts(engine::SceneObject& o, float radius, float height, float acceleration,
                    const std::shared_ptr<const engine::AnimatorDefinition>& anim) {
  auto& agent = o.AddComponent<engine::NavAgent>();
  agent.SetRadius(radius);
  agent.SetHeight(height);
  agent.SetAngularSpeed(360.f);
  agent.SetAcceleration(acceleration);
  // Walkers by the dozen: a coarser search for a way round each other is plenty.
  agent.SetAvoidanceQuality(1);
  o.AddComponent<Utils::Timer>();
  o.AddComponent<engine::AnimatorHandle>(anim);
  // Kinematic, so forces and impacts do not push the walker about while its agent steers it.
  o.AddComponent<engine::RigidBody>().SetKinematic(true);
}

// The parts every animal shares: its layer, the walker's parts, a box around it (what the
// player bites and bumps into), the body that becomes food, the bar and the model.
template <class Bot>
void MakeAnimal(engine::SceneObject& o, const AnimalTemplate& t,
                const std::shared_ptr<const engine::AnimatorDefinition>& anim, const BarLook& bar) {
  const auto& e = t.entry;
  const auto& b = t.build;
  o.SetLayer(Layer(PopulationLayers::kWild));
  // Legs, the full trunk and one head radius, stacked. With legs 0.4, body radius 0.2 and head
  // radius 0.15 this is 0.95. The agent, the box, the reach sphere and the bar's place all derive
  // from it, so a change here moves them all.
  const float height = b.legLength + 2.f * b.bodyRadius + b.headRadius;
  const float width = std::max(0.2f, 2.2f * b.bodyRadius);
  const float length = std::max(0.3f, b.bodyLength + b.headRadius + b.snoutLength);
  // The agent's radius is 0.6 of the box's width, held between 0.15 and 0.8: a width of 1 gives
  // 0.6, and the smallest width of 0.2 gives 0.12, raised to 0.15.
  AddWalkerParts(o, std::clamp(width * 0.6f, 0.15f, 0.8f), std::max(0.3f, height), 12.f, anim);
  auto& box = o.AddComponent<engine::BoxCollider>();
  box.SetSize({width, height, length});
  // Raised by half its height so the box's underside sits at the object's origin, where the feet
  // are.
  box.SetCenter({0.f, height / 2.f, 0.f});

  auto& bot = o.AddComponent<Bot>();
  bot.SetSpeed(e.speed);
  bot.health = e.health;
  bot.damage = e.damage;
  bot.xp = e.xp;
  bot.species = e.name;
  bot.attackRangeDist = e.attackRangeDist;
  bot.pursueRangeDist = e.pursueRangeDist;
  bot.soundOnGetHit = e.soundOnGetHit;
  bot.soundOnDie = e.soundOnDie;
  // The walkable nav area is area 0, so the ground mask carries layer 0 as well.
  bot.groundMask = engine::Layers::Bit(0) | engine::Layers::Mask(WorldLayers::kGround);
  bot.waterMask = engine::Layers::Mask(WorldLayers::kWater);

  // The body is a child because it needs a layer of its own: SetCollisions limits that layer to
  // the player, while the solid box on the parent stays on the wild layer.
  auto& body = o.CreateChild("Body");
  body.SetLayer(Layer(PopulationLayers::kAnimalBody));
  body.AddComponent<EatableFinder>();
  auto& reach = body.AddComponent<engine::SphereCollider>();
  // The sphere reaches past the box's ends: a length of 1.5 gives a radius of 1.2 against a half
  // length of 0.75. Animals of length 1 or less get 0.8.
  reach.SetRadius(std::max(0.8f, length * 0.8f));
  reach.SetCenter({0.f, height / 2.f, 0.f});
  reach.SetTrigger(true);
  body.AddComponent<EatableBot>();

  bot.healthBar = &bar.AddTo(o, height + 0.35f);

  auto& look = o.CreateChild("Look");
  look.SetLayer(o.Layer());
  engine::render::AnimalModel::AddTo(look, b, t.skin);
  // The model's run speed is set half as high again as the catalogue speed, so an animal at speed
  // 3 is posed against 4.5, two thirds of a full run.
  look.AddComponent<BotLook>().runSpeed = e.speed * 1.5f;
}

// Meshes and joint heights shared by the people of one catalogue entry. Legs and arms have one
// mesh each, used for both sides.
struct PersonTemplate {
  PopulationCatalog::Person entry;
  MeshPtr torso, leg, arm;
  float hip = 0.9f, shoulder = 1.4f;
};

PersonTemplate MakePersonTemplate(const PopulationCatalog::Person& p) {
  PersonTemplate t;
  t.entry = p;
  const float h = p.model.height;
  t.hip = h * 0.5f;
  t.shoulder = h * 0.8f;
  Mesh torso;
  // The trunk spans 0.5 to 0.82 of the height, and the head's sphere starts just above it at
  // 0.825.
  shapes::Append(torso, shapes::Box({h * 0.24f, h * 0.32f, h * 0.13f}), At({0.f, h * 0.66f, 0.f}), p.model.shirt);
  shapes::Append(torso, shapes::Box({h * 0.25f, h * 0.06f, h * 0.14f}), At({0.f, h * 0.5f, 0.f}), p.model.trousers);
  shapes::Append(torso, shapes::Sphere(h * 0.075f, 10, 6), At({0.f, h * 0.9f, 0.f}), p.model.skin);
  t.torso = Share(std::move(torso));
  // Limbs hang from their joint (the object's origin).
  Mesh leg;
  shapes::Append(leg, shapes::Box({h * 0.09f, h * 0.48f, h * 0.1f}), At({0.f, -h * 0.24f, 0.f}), p.model.trousers);
  // The shoe's sole ends at exactly half the height below the hip. As the hip is at half the
  // height, the sole touches the ground; changing either number alone makes people float or sink.
  shapes::Append(leg, shapes::Box({h * 0.09f, h * 0.03f, h * 0.15f}), At({0.f, -h * 0.485f, h * 0.03f}),
                 {0.12f, 0.1f, 0.1f, 1.f});
  t.leg = Share(std::move(leg));
  Mesh arm;
  shapes::Append(arm, shapes::Box({h * 0.06f, h * 0.3f, h * 0.07f}), At({0.f, -h * 0.15f, 0.f}), p.model.shirt);
  // The hand continues the sleeve, from 0.3 to 0.36 of the height below the shoulder.
  shapes::Append(arm, shapes::Box({h * 0.055f, h * 0.06f, h * 0.06f}), At({0.f, -h * 0.33f, 0.f}), p.model.skin);
  t.arm = Share(std::move(arm));
  return t;
}

void MakePerson(engine::SceneObject& o, const PersonTemplate& t,
                const std::shared_ptr<const engine::AnimatorDefinition>& anim, const MaterialPtr& material) {
  const auto& e = t.entry;
  const float h = e.model.height;
  o.SetLayer(Layer(PopulationLayers::kPerson));
  // Solid and kinematic: the animal bumps into people and bites them.
  AddWalkerParts(o, 0.3f, h, 10.f, anim);
  auto& capsule = o.AddComponent<engine::CapsuleCollider>();
  capsule.SetRadius(0.28f);
  capsule.SetHeight(h);
  // Centred at half the height, the capsule stands on the object's origin as the drawn figure
  // does.
  capsule.SetCenter({0.f, h / 2.f, 0.f});
  auto& human = o.AddComponent<Human>();
  human.coward = e.coward;
  human.speed = e.speed;
  human.damage = e.damage;
  human.health = e.health;
  human.attackRangeDist = e.attackRangeDist;
  human.pursueRangeDist = e.pursueRangeDist;
  human.soundOnGetHit = e.soundOnGetHit;

  engine::render::AddContactShadow(o, {0.35f, 0.35f});
  auto& look = o.CreateChild("Look");
  look.SetLayer(o.Layer());
  Show(look, t.torso, material);
  // The loop below hands this component its limbs. Index 0 is the left side in both arrays, and
  // PersonLook relies on that pairing to swing an arm against the leg of its own side.
  auto& swing = look.AddComponent<PersonLook>();
  for (int side = 0; side < 2; ++side) {
    const float x = (side == 0 ? -1.f : 1.f);
    auto& leg = look.CreateChild(side == 0 ? "LegL" : "LegR");
    leg.Node().SetLocalPosition({x * h * 0.06f, t.hip, 0.f});
    Show(leg, t.leg, material);
    swing.legs[side] = &leg;
    auto& arm = look.CreateChild(side == 0 ? "ArmL" : "ArmR");
    // The trunk's half width is 0.12 of the height and the arm's is 0.03, so an offset of 0.155
    // leaves a thin gap and the arm can swing without cutting into the trunk.
    arm.Node().SetLocalPosition({x * h * 0.155f, t.shoulder, 0.f});
    Show(arm, t.arm, material);
    swing.arms[side] = &arm;
  }
}

struct CarTemplate {
  PopulationCatalog::Car entry;
  MeshPtr mesh;
};

CarTemplate MakeCarTemplate(const PopulationCatalog::Car& c) {
  CarTemplate t;
  t.entry = c;
  const glm::vec3 s = c.size;  // width, height, length
  // Wheels take 22% of the car's height but stop at 0.38: a height of 1.5 gives 0.33, a height of
  // 2 would give 0.44 and is cut.
  const float wheelR = std::min(0.38f, s.y * 0.22f);
  // Top of the lower body, 45% of the way from the wheel radius to the roof. For height 1.5 that
  // is 0.33 + 1.17 * 0.45, about 0.86, and the cabin fills the rest.
  const float deck = wheelR + (s.y - wheelR) * 0.45f;
  Mesh m;
  // Lower body, cabin with glass, wheels, lights.
  shapes::Append(m, shapes::Box({s.x, deck - wheelR * 0.6f, s.z}),
                 At({0.f, wheelR * 0.6f + (deck - wheelR * 0.6f) / 2.f, 0.f}), c.color);
  const float cabinH = s.y - deck;
  shapes::Append(m, shapes::Box({s.x * 0.9f, cabinH, s.z * 0.55f}), At({0.f, deck + cabinH / 2.f, -s.z * 0.05f}),
                 c.color * 0.95f);
  // The glass is slightly wider than the cabin but shorter, so it shows through the sides only;
  // its front and back ends stay hidden inside the cabin.
  shapes::Append(m, shapes::Box({s.x * 0.92f, cabinH * 0.6f, s.z * 0.5f}),
                 At({0.f, deck + cabinH * 0.45f, -s.z * 0.05f}), {0.25f, 0.32f, 0.4f, 1.f});
  for (int i = 0; i < 4; ++i) {
    // The index's parity picks the side and its half picks the axle: 0 and 1 are the front left
    // and right, 2 and 3 the rear.
    const float x = (i % 2 ? 1.f : -1.f) * (s.x / 2.f - 0.05f);
    const float z = (i < 2 ? 1.f : -1.f) * s.z * 0.32f;
    // The matrix product applies the rotation first, laying the upright cylinder on its side, and
    // then moves it. With its centre at one radius, the wheel rests on y = 0.
    shapes::Append(m, shapes::Cylinder(wheelR, 0.25f, 12),
                   At({x, wheelR, z}) * glm::rotate(glm::mat4(1.f), glm::radians(90.f), {0.f, 0.f, 1.f}),
                   {0.08f, 0.08f, 0.08f, 1.f});
  }
  for (float x : {-s.x * 0.35f, s.x * 0.35f}) {
    // Pale lights at +Z and red ones at -Z make +Z the front, matching the direction Facing turns
    // toward a target.
    shapes::Append(m, shapes::Box({0.3f, 0.15f, 0.05f}), At({x, deck - 0.1f, s.z / 2.f}), {1.f, 0.95f, 0.75f, 1.f});
    shapes::Append(m, shapes::Box({0.3f, 0.15f, 0.05f}), At({x, deck - 0.1f, -s.z / 2.f}), {0.8f, 0.1f, 0.1f, 1.f});
  }
  t.mesh = Share(std::move(m));
  return t;
}

// A wreck weighs little enough for a bite to throw it.
constexpr float kCarMass = 60.f;

void MakeCar(engine::SceneObject& o, const CarTemplate& t, const MaterialPtr& material) {
  const auto& e = t.entry;
  const glm::vec3 s = e.size;
  o.SetTag(Tags::kCar);
  o.SetLayer(Layer(PopulationLayers::kCar));
  auto& body = o.AddComponent<engine::RigidBody>();
  body.SetMass(kCarMass);
  auto& solid = o.AddComponent<engine::BoxCollider>();
  solid.SetSize(s);
  solid.SetCenter({0.f, s.y / 2.f, 0.f});
  // A little larger than the body: cars feel each other (and the animal) before they touch.
  auto& bumper = o.CreateChild("Bumper");
  // The bumper carries the car's tag as well, so code that meets the trigger rather than the solid
  // box can still tell it is a car.
  bumper.SetTag(Tags::kCar);
  bumper.SetLayer(Layer(PopulationLayers::kBumper));
  auto& trigger = bumper.AddComponent<engine::BoxCollider>();
  trigger.SetTrigger(true);
  trigger.SetSize(s + glm::vec3(0.4f, 0.2f, 1.2f));
  // The extra length of 1.2 is moved 0.4 forward, so the trigger reaches 1.0 ahead of the car and
  // only 0.2 behind. A car 4 long spans -2 to 2, its trigger -2.2 to 3.
  trigger.SetCenter({0.f, s.y / 2.f, 0.4f});
  engine::render::AddContactShadow(o, {s.x * 0.6f, s.z * 0.55f});
  auto& car = o.AddComponent<Car>();
  car.speed = e.speed;
  car.destructionForce = e.destructionForce;
  car.damping = e.damping;
  car.onDestroyFx = e.onDestroyFx;
  auto& look = o.CreateChild("Look");
  look.SetLayer(o.Layer());
  Show(look, t.mesh, material);
}

// A spawner's or a path controller's count, interval and ring, as placed in the world.
template <class To, class From>
void TakeRing(To& to, const From& from) {
  // A template because source and target types differ between spawners and path controllers; all
  // four only need these field names.
  to.maxObjectCount = from.maxObjectCount;
  to.spawnTime = from.spawnTime;
  to.spawnMinRadius = from.spawnMinRadius;
  to.spawnMaxRadius = from.spawnMaxRadius;
  to.spawnDestroyRadius = from.spawnDestroyRadius;
}

glm::quat Facing(const glm::vec2& from, const glm::vec2& to) {
  const glm::vec2 d = to - from;
  // Points that coincide give no direction, so the identity rotation is returned.
  if (glm::dot(d, d) < 1e-8f) return {1.f, 0.f, 0.f, 0.f};
  // Yaw about Y measured from +Z, hence x before z in atan2. A target straight along +X gives 90
  // degrees, one along +Z gives 0.
  return glm::angleAxis(std::atan2(d.x, d.y), glm::vec3(0.f, 1.f, 0.f));
}

// Path points for every node of the chains, linked as authored, each turned to its next.
int PlaceNetwork(engine::SceneObject& parent, const WorldLayout& layout,
                 const std::vector<WorldLayout::PathChain>& chains,
                 std::unordered_map<std::string, engine::SceneObject*>& byId) {
  // Links need a second pass, as a node may name one that is created later. The stored node
  // pointers point into the layout's chains, which must not change until linking is done.
  std::vector<std::pair<const WorldLayout::PathNode*, Point*>> made;
  for (const auto& chain : chains)
    for (const auto& n : chain.nodes) {
      auto& o = parent.CreateChild(n.id);
      // Layout positions are flat: their y is the world's z, and the height comes from the ground
      // at that spot.
      o.Node().SetPosition({n.position.x, GroundHeight(layout, n.position.x, n.position.y), n.position.y});
      made.emplace_back(&n, &o.AddComponent<Point>());
      // If an id occurs twice, the later object takes the map entry; both objects exist, but links
      // and zones find the later one.
      byId[n.id] = &o;
    }
  // An id that is not in the map gives null, so a chain can end without a next or previous point.
  auto point = [&](const std::string& id) -> Point* {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second->FindComponent<Point>();
  };
  for (auto& [node, p] : made) {
    p->nextPoint = point(node->next);
    p->previousPoint = point(node->previous);
    // A point without a next keeps the rotation it was created with.
    if (Point* next = p->nextPoint.Get()) {
      const glm::vec3 to = next->Node().Position();
      p->Node().SetRotation(Facing(node->position, {to.x, to.z}));
    }
  }
  return static_cast<int>(made.size());
}

}  // namespace

void PopulationLayers::Define() {
  WorldLayers::Define();
  for (const char* n : {kWild, kPerson, kCar, kAnimalBody, kBumper, kZone}) engine::Layers::Define(n);
}

void PopulationLayers::SetCollisions(engine::Runtime& rt) {
  // The names must be defined before the Layer lookups below turn them into indices.
  Define();
  auto& physics = rt.Service<engine::PhysicsWorld>();
  const int player = Layer(WorldLayers::kAnimal);
  // Writes the layer's whole row: partners are switched on and all other layers off, whatever was
  // set before. The three calls below agree on the pairs they share, so their order does not
  // matter.
  auto only = [&](const char* layer, std::initializer_list<int> partners) {
    const int l = Layer(layer);
    for (int other = 0; other < engine::Layers::kCount; ++other)
      physics.SetLayersCollide(l, other, std::find(partners.begin(), partners.end(), other) != partners.end());
  };
  only(kAnimalBody, {player});
  only(kZone, {player});
  // The bumper layer lists itself, so two cars' bumpers can sense each other.
  only(kBumper, {player, Layer(kCar), Layer(kBumper)});
}

void RegisterPopulationTemplates(engine::Runtime& rt, const PopulationCatalog& catalog,
                                 const std::filesystem::path& contentDir) {
  // Done before the early return below, so the collision rows are set on every call, even when no
  // template is missing.
  PopulationLayers::SetCollisions(rt);
  // The world is built again after every faint: the templates of the first load serve.
  bool missing = false;
  // One absent name is enough to go on. If all are present, the animator file is not read and no
  // mesh is built.
  for (const auto& a : catalog.animals) missing = missing || !rt.HasPrefab(a.name);
  for (const auto& m : catalog.mates) missing = missing || !rt.HasPrefab(m.name);
  for (const auto& p : catalog.people) missing = missing || !rt.HasPrefab(p.name);
  for (const auto& c : catalog.cars) missing = missing || !rt.HasPrefab(c.name);
  if (!missing) return;
  const auto anim = Utils::LoadAnimatorDefinition(contentDir / "anim" / "bot.json");
  const auto bar = std::make_shared<BarLook>();
  for (const auto& a : catalog.animals) {
    // Tested again for each entry, so templates already registered stay and only the gaps are
    // filled. The names of animals, mates, people and cars share one set: a later entry with a
    // name already taken is skipped.
    if (rt.HasPrefab(a.name)) continue;
    auto t = std::make_shared<AnimalTemplate>(AnimalTemplate{a, BuildOf(a.model), SkinOf(a.model)});
    // The temperament picks the bot class at registration; everything else in MakeAnimal is the
    // same. The lambdas hold shared pointers, which keep template, animator and bar meshes alive
    // as long as the prefab function exists.
    switch (a.temperament) {
      case PopulationCatalog::Temperament::Aggressive:
        rt.RegisterPrefab(a.name, [t, anim, bar](engine::SceneObject& o) { MakeAnimal<AnimalBot>(o, *t, anim, *bar); });
        break;
      case PopulationCatalog::Temperament::Peaceful:
        rt.RegisterPrefab(a.name,
                          [t, anim, bar](engine::SceneObject& o) { MakeAnimal<AnimalBotPeaceful>(o, *t, anim, *bar); });
        break;
      case PopulationCatalog::Temperament::Coward:
        rt.RegisterPrefab(a.name,
                          [t, anim, bar](engine::SceneObject& o) { MakeAnimal<AnimalBotCoward>(o, *t, anim, *bar); });
        break;
    }
  }
  // The mate candidate: a calm animal of the player's own kind that only fights back.
  for (const auto& m : catalog.mates) {
    if (rt.HasPrefab(m.name)) continue;
    // Mates have only a name used here, so their stats are set in code. Fields not set below, such
    // as the attack and pursue ranges, keep the entry's defaults.
    PopulationCatalog::Animal mate;
    mate.name = m.name;
    mate.temperament = PopulationCatalog::Temperament::Peaceful;
    mate.speed = 3.f;
    mate.damage = 1.f;
    mate.health = 12.f;
    mate.xp = 0;
    mate.soundOnGetHit = {"squeak"};
    mate.soundOnDie = {"die1"};
    // The build is left at its defaults instead of going through BuildOf, so the mate's collider,
    // agent and bar height follow from those default measures.
    auto t = std::make_shared<AnimalTemplate>();
    t->entry = mate;
    engine::render::AnimalSkin skin;
    skin.name = m.name;
    skin.base = {0.78f, 0.55f, 0.32f};
    skin.pattern = engine::render::SkinPattern::Socks;
    t->skin = skin;
    rt.RegisterPrefab(m.name, [t, anim, bar](engine::SceneObject& o) {
      MakeAnimal<AnimalBotPeaceful>(o, *t, anim, *bar);
      // Drawn as the player's kind, of the other sex, with that sex's map marker.
      o.AddComponent<CustomizationMate>();
    });
  }
  // One white material serves both people and cars, as their colours are given to the mesh parts.
  const MaterialPtr lit = Material::Make(glm::vec4(1.f));
  for (const auto& p : catalog.people) {
    if (rt.HasPrefab(p.name)) continue;
    auto t = std::make_shared<PersonTemplate>(MakePersonTemplate(p));
    rt.RegisterPrefab(p.name, [t, anim, lit](engine::SceneObject& o) { MakePerson(o, *t, anim, lit); });
  }
  for (const auto& c : catalog.cars) {
    if (rt.HasPrefab(c.name)) continue;
    auto t = std::make_shared<CarTemplate>(MakeCarTemplate(c));
    rt.RegisterPrefab(c.name, [t, lit](engine::SceneObject& o) { MakeCar(o, *t, lit); });
  }
}

PlacedPopulation PlacePopulation(engine::Scene& scene, const WorldLayout& layout, const PopulationCatalog& catalog,
                                 PopupController* popup) {
  PopulationLayers::Define();
  // Lives until the function returns, so it covers both adding the components and filling in their
  // fields afterwards.
  engine::Runtime::DeferScope defer(scene.OwnerRuntime());
  PlacedPopulation placed;
  auto& root = scene.CreateObject("Population");
  placed.root = &root;
  const std::uint32_t rayMask =
      engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding, WorldLayers::kWater, WorldLayers::kProp);

  auto& spawners = root.CreateChild("Spawners");
  for (const auto& s : layout.spawners) {
    const PopulationCatalog::Table* table = catalog.FindTable(s.table);
    if (!table) continue;  // CheckPlacements refuses such a world; nothing to spawn from
    auto& o = spawners.CreateChild(s.id);
    // Both branches below set this, so the settings common to all spawners can be written once
    // through the base pointer.
    Spawner* sp = nullptr;
    if (s.kind == WorldLayout::SpawnerPlacement::Kind::Mate) {
      auto& level = o.AddComponent<LevelDependentSpawner>();
      // A mate spawner takes just the first name of its table; further names are ignored, and an
      // empty table leaves the name empty.
      level.consortName = table->names.empty() ? std::string() : table->names.front();
      sp = &level;
    } else {
      BotController* bc = nullptr;
      if (!s.onLayers.empty()) {
        auto& certain = o.AddComponent<BotControllerSpawnOnCertainLayer>();
        certain.skipToIntersectionToLayer = MaskOf(s.onLayers);
        bc = &certain;
      } else {
        bc = &o.AddComponent<BotController>();
      }
      bc->botNames = table->names;
      bc->minPlayerLevel = s.minPlayerLevel;
      // The player's first minute: no aggressive animal at the start or at the home door.
      bc->quietPoints.push_back(layout.spawnPosition);
      // Entrances are flat positions, so the height of the home door's quiet point is borrowed
      // from the start position.
      for (const auto& e : layout.entrances)
        if (e.scene == "home") bc->quietPoints.emplace_back(e.position.x, layout.spawnPosition.y, e.position.y);
      sp = bc;
    }
    TakeRing(*sp, s);
    sp->raycastMask = rayMask;
    // Unlike the ray mask, which is the same for every spawner, this comes from the placement;
    // with no layers listed it is 0.
    sp->allowToSpawnMask = MaskOf(s.allowLayers);
    sp->popup = popup;
    ++placed.spawners;
  }

  // Shared by both networks so that a zone may list footpath and road nodes alike. Roads are added
  // second, so a road node replaces a footpath node of the same id here.
  std::unordered_map<std::string, engine::SceneObject*> nodes;
  placed.pathNodes += PlaceNetwork(root.CreateChild("Footpaths"), layout, layout.footpaths, nodes);
  placed.pathNodes += PlaceNetwork(root.CreateChild("Roads"), layout, layout.roadLoops, nodes);

  auto& zones = root.CreateChild("Zones");
  std::vector<std::pair<WorldLayout::WalkerKind, PathPointSpawner*>> zoneList;
  for (const auto& z : layout.pathZones) {
    auto& o = zones.CreateChild(z.id);
    o.SetLayer(Layer(PopulationLayers::kZone));
    // A zone from (10, 20) to (30, 60) is centred on (20, 40), and its box measures 20 by 40 on
    // the ground.
    const glm::vec2 c = (z.min + z.max) * 0.5f;
    o.Node().SetPosition({c.x, GroundHeight(layout, c.x, c.y), c.y});
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize({z.max.x - z.min.x, z.height, z.max.y - z.min.y});
    box.SetTrigger(true);
    auto& zone = o.AddComponent<PathPointSpawner>();
    for (const auto& id : z.nodes)
      if (auto it = nodes.find(id); it != nodes.end()) zone.objects.emplace_back(it->second);
    // Kept with its kind because the controllers that use the zone are created only after all
    // zones exist.
    zoneList.emplace_back(z.kind, &zone);
    ++placed.zones;
  }

  auto& walkers = root.CreateChild("Walkers");
  for (const auto& pc : layout.pathControllers) {
    const PopulationCatalog::Table* table = catalog.FindTable(pc.table);
    // A controller whose table is unknown gets no object and is not counted.
    if (!table) continue;
    auto& o = walkers.CreateChild(pc.id);
    auto& c = o.AddComponent<PathController>();
    TakeRing(c, pc);
    c.dontSpawnIfCloserThen = pc.dontSpawnIfCloserThen;
    c.popup = popup;
    c.carLayerMask = engine::Layers::Mask(PopulationLayers::kCar);
    c.raycastMask = engine::Layers::Mask(WorldLayers::kGround, WorldLayers::kBuilding);
    c.movingObjectNames = table->names;
    // Each controller receives every zone of its own kind, so controllers of one kind share the
    // same zones.
    for (auto& [kind, zone] : zoneList)
      if (kind == pc.kind) c.spawners.emplace_back(zone);
    ++placed.pathControllers;
  }
  return placed;
}

void BotLook::OnFirstFrame() {
  // The model is sought on this object and the bot further up, which fits MakeAnimal: it puts this
  // component on the "Look" child beside the model.
  model_ = FindComponent<engine::render::AnimalModel>();
  bot_ = FindComponentInParents<AnimalBotBase>();
}

void BotLook::OnFrame() {
  engine::render::AnimalModel* model = model_.Get();
  AnimalBotBase* bot = bot_.Get();
  if (!model || !bot) return;
  auto& m = model->motion;
  m.runSpeed = runSpeed;
  const engine::NavAgent* agent = bot->agent.Get();
  // Vertical motion is left out, so a velocity of (3, 2, 4) counts as 5. Without an agent the
  // animal is posed standing.
  m.speed = agent ? glm::length(glm::vec2(agent->Velocity().x, agent->Velocity().z)) : 0.f;
  // Minus one means not playing. Resetting both each frame ends the bite pose as soon as the
  // animator leaves its state; otherwise progress runs from 0 to 1, so 0.3 seconds into a bite
  // gives 0.5, and it holds at 1 after 0.6 seconds.
  m.attack = -1.f;
  m.death = -1.f;
  if (const engine::AnimatorHandle* an = bot->animator.Get()) {
    if (an->IsInState("Attack"))
      m.attack = std::min(1.f, an->StateTime() / 0.6f);
    else if (an->IsInState("Death"))
      m.death = std::min(1.f, an->StateTime() / 1.2f);
  }
  // A dead animal must not walk on with leftover velocity. If its animator is not in the death
  // state, it is held in the final pose.
  if (bot->Dead()) {
    m.speed = 0.f;
    if (m.death < 0.f) m.death = 1.f;
  }
}

void PersonLook::OnFirstFrame() { human_ = FindComponentInParents<Human>(); }

void PersonLook::OnFrame() {
  Human* human = human_.Get();
  // With no human or agent the speed is 0, which brings the limbs to rest.
  const engine::NavAgent* agent = human ? human->agent.Get() : nullptr;
  const glm::vec3 v = agent ? agent->Velocity() : glm::vec3(0.f);
  const float speed = glm::length(glm::vec2(v.x, v.z));
  // The phase counts whole strides and advances with the distance covered: at speed 1.5 it gains
  // 2.4 per second. It stands still when the person does, so the walk resumes where it stopped.
  phase_ += engine::Time::DeltaTime() * speed * 1.6f;
  // The swing's width grows with speed up to 0.6 radians at speed 2; at speed 1 it is 0.3. At
  // speed 0 it vanishes, so a standing person's limbs hang straight whatever the phase.
  const float swing = std::min(1.f, speed / 2.f) * 0.6f * std::sin(phase_ * engine::math::kTwoPi);
  for (int i = 0; i < 2; ++i) {
    const float s = i == 0 ? swing : -swing;
    // The legs mirror each other, and each arm moves against the leg of its side at 80% of the
    // angle. A limb that is gone is passed over.
    if (auto* leg = legs[i].Get()) leg->Node().SetLocalRotation(glm::angleAxis(s, glm::vec3(1.f, 0.f, 0.f)));
    if (auto* arm = arms[i].Get()) arm->Node().SetLocalRotation(glm::angleAxis(-s * 0.8f, glm::vec3(1.f, 0.f, 0.f)));
  }
}

}  // namespace Thornquill::Game
