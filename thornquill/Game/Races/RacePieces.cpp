/*
 * Turns a race or follow piece of the mission content into scene objects in two stages:
 * ReadRaceSetup checks the fields and fills a RaceSetup, and BuildRacePiece makes the quest, its
 * points, contestants and obstacles from it. The builder indexes the lists without checking them
 * again, so it depends on the reader's promise of at least one point and a start place for each
 * contestant. Heights are settled at build time by Stand, so the world's colliders have to exist
 * by then. Points hang under the quest's own object, the rest under the mission's root, apart from
 * the countdown text on the HUD.
 */
#include "thornquill/Game/Races/RacePieces.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/locomotion/AnimalAIControl.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/locomotion/WaterVolume.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Text.h"
#include "thornquill/Game/Player/PlayerAnimal.h"
#include "thornquill/Game/Races/Follow.h"
#include "thornquill/Game/Races/Race.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Utils/ContentReader.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

using Utils::ContentNode;

constexpr int kMaxContestants = 8;

// Reads a list of positions in file order. An empty list fails here, which is what lets
// BuildRacePiece take points.front() unchecked.
std::vector<glm::vec3> Points(const ContentNode& n, const char* what) {
  std::vector<glm::vec3> out;
  for (auto& p : n.Items()) out.push_back(p.Vec3());
  if (out.empty()) n.Fail(std::string("expected at least one ") + what);
  return out;
}

float Size(const ContentNode& c, const char* key, float fallback) {
  if (auto s = c.Optional(key)) return s->Float(0.2f, 3.f);
  return fallback;
}

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// Measured from +z towards +x, the same turn Yaw makes about the y axis: a target 10 along x gives
// atan2(10, 0), 90 degrees, and one straight ahead on z gives 0. Height plays no part, and two
// equal points give 0.
float YawToward(const glm::vec3& from, const glm::vec3& to) {
  return glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
}

// The point at x, z standing `lift` above the highest ground or roof below it, or above the
// water's surface where there is water (a swimming race's rings float).
glm::vec3 Stand(const glm::vec3& at) {
  Game::WorldLayers::Define();
  const std::uint32_t below = engine::Layers::Mask(Game::WorldLayers::kGround, Game::WorldLayers::kBuilding);
  // The ray starts at height 200 and reaches down to -200. Without a hit the point comes back
  // unchanged, its y then counting as a plain height and not as a lift.
  auto hit = engine::PhysicsWorld::Get().Raycast({at.x, 200.f, at.z}, {0.f, -1.f, 0.f}, 400.f, below);
  if (!hit) return at;
  float y = hit->point.y;
  // The probe sits 0.05 above the hit so that it lies in the water and not on its bed. With ground
  // at 12, a lift of 0.5 gives 12.5; a water surface at 15 raises that to 15.5.
  if (engine::WaterVolume* water = engine::WaterVolume::Find({at.x, y + 0.05f, at.z}))
    y = std::max(y, water->SurfaceHeight());
  return {at.x, y + at.y, at.z};
}

void Look(engine::SceneObject& o, engine::render::Mesh mesh, const glm::vec4& color, bool shadows) {
  auto& r = o.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(mesh)),
                                                         engine::render::Material::Make(color));
  r.castShadows = shadows;
}

// A ring on the ground and a lantern above it, the trigger as wide as the ring.
engine::SceneObject& Checkpoint(engine::SceneObject& root, const std::string& name, const glm::vec3& at, float yaw,
                                float radius, const glm::vec4& color) {
  namespace shapes = engine::render::shapes;
  auto& o = root.CreateChild(name);
  o.Node().SetPosition(at);
  o.Node().SetRotation(Yaw(yaw));
  auto& ring = o.CreateChild("Ring");
  Look(ring, shapes::Cylinder(0.5f, 1.f, 24), color, false);
  // The cylinder's radius is 0.5, so scaling by twice the wanted radius fits it: for 2.5 the scale
  // is 5 and the ring reaches 2.5, like the trigger set below. The scale goes on the ring's own
  // node, since scaling the checkpoint would stretch the lantern as well.
  ring.Node().SetLocalScale({radius * 2.f, 0.05f, radius * 2.f});
  auto& lantern = o.CreateChild("Lantern");
  Look(lantern, shapes::Cone(0.35f, 0.7f, 12), color, true);
  lantern.Node().SetLocalPosition({0.f, 2.6f, 0.f});
  lantern.Node().SetLocalRotation(glm::angleAxis(glm::radians(180.f), glm::vec3(1, 0, 0)));
  auto& trigger = o.AddComponent<engine::SphereCollider>();
  trigger.SetRadius(radius);
  trigger.SetCenter({0.f, 0.5f, 0.f});
  trigger.SetTrigger(true);
  return o;
}

// An animal on the locomotion controller, steered by its AI, and the navigation agent that
// finds its way (on an object of its own).
template <class Runner>
Runner& Contestant(engine::SceneObject& root, const RaceSetup::Contestant& c, const glm::vec3& at) {
  Game::PopulationLayers::Define();
  auto& o = root.CreateChild(c.name);
  o.SetLayer(engine::Layers::NameToLayer(Game::PopulationLayers::kWild));
  o.Node().SetPosition(at);
  auto& body = o.AddComponent<engine::RigidBody>();
  body.SetMass(20.f);
  body.SetCanSleep(false);
  auto& capsule = o.AddComponent<engine::CapsuleCollider>();
  capsule.SetRadius(0.3f);
  capsule.SetHeight(0.9f);
  capsule.SetCenter({0.f, 0.45f, 0.f});
  o.AddComponent<engine::AnimalInput>();
  auto& animal = o.AddComponent<engine::AnimalLocomotion>();
  animal.settings.runSpeed = c.speed;
  // The slower gaits are capped in proportion so that a slow runner doesn't trot faster than it
  // runs: a speed of 4 limits trot to 2.8 and walk to 1.6. Gaits already below the cap keep their
  // setting.
  animal.settings.trotSpeed = std::min(animal.settings.trotSpeed, c.speed * 0.7f);
  animal.settings.walkSpeed = std::min(animal.settings.walkSpeed, c.speed * 0.4f);
  auto& ai = o.AddComponent<engine::AnimalAIControl>();
  ai.stoppingDistance = 0.5f;
  auto& look = o.CreateChild("Look");
  look.SetLayer(o.Layer());
  engine::render::AnimalSkin skin;
  skin.name = c.name;
  skin.base = c.color;
  engine::render::AnimalModel::AddTo(look, {}, skin);
  o.AddComponent<Game::AnimalModelLink>();

  // A sibling of the animal and not its child, so moving either one leaves the other where it is;
  // the runner holds the reference that joins them.
  auto& way = root.CreateChild(c.name + "Way");
  way.Node().SetPosition(at);
  auto& agent = way.AddComponent<engine::NavAgent>();
  agent.SetSpeed(c.speed);
  agent.SetRadius(0.3f);
  agent.SetHeight(0.9f);
  agent.SetAvoidanceQuality(0);

  auto& runner = o.AddComponent<Runner>();
  runner.agent = engine::Ref<engine::NavAgent>(&agent);
  runner.animalControl = engine::Ref<engine::AnimalAIControl>(&ai);
  return runner;
}

engine::SceneObject* HudCanvas(engine::Scene& scene) {
  if (auto* hud = scene.Find("GameCanvas/Hud")) return hud;
  return scene.Find("GameCanvas");
}

void Countdown(StartLineQuest& quest, engine::SceneObject& o, engine::Scene& scene) {
  // Without a canvas quest.countdownText stays empty; the quest then skips the words but still
  // frees the player on its own timer.
  engine::SceneObject* hud = HudCanvas(scene);
  if (!hud) return;
  auto& text = Utils::MakeText(*hud, o.Name() + "Countdown", {{0.5f, 0.5f}, {0.f, 140.f}, {900.f, 260.f}}, "", 190.f,
                               {1.f, 0.92f, 0.4f, 1.f});
  text.SetRaycastTarget(false);
  text.Owner().SetActive(false);
  quest.countdownText = engine::Ref<engine::ui::Text>(&text);
  // The text hangs on the HUD and not under the mission's root, so it does not go with the quest's
  // object; this flag makes StartLineQuest::OnDestroyed remove it.
  quest.ownsCountdownText = true;
}

}  // namespace

bool IsRacePiece(const std::string& type) {
  return type == "RaceQuest" || type == "RaceSwimQuest" || type == "FollowQuest";
}

const std::vector<std::string>& RacePieceFields() {
  static const std::vector<std::string> fields = {"points", "contestantPos", "contestants", "obstacles",
                                                  "distanceWaitPlayer"};
  return fields;
}

std::shared_ptr<const RaceSetup> ReadRaceSetup(const ContentNode& n, const std::string& type) {
  // Each Fail throws, so a caller never receives a half-read setup.
  auto s = std::make_shared<RaceSetup>();
  const bool follow = type == "FollowQuest";
  s->points = Points(n["points"], follow ? "waypoint" : "checkpoint");
  const ContentNode contestants = n["contestants"];
  int i = 0;
  for (auto& c : contestants.Items()) {
    RaceSetup::Contestant r;
    // The counter advances even when a name is given, because the fallback is built before the
    // call: in a race, an unnamed third contestant is Contestant2 whatever the first two are
    // called.
    r.name = c.String("name", (follow ? "Leader" : "Contestant") + std::to_string(i++));
    if (r.name.empty()) c["name"].Fail("expected a name");
    r.speed = c["speed"].Float(0.5f, 12.f);
    if (auto col = c.Optional("color")) r.color = glm::vec3(col->Color());
    r.scale08 = Size(c, "scale08", r.scale08);
    r.scale09 = Size(c, "scale09", r.scale09);
    r.scale10 = Size(c, "scale10", r.scale10);
    s->contestants.push_back(r);
  }
  if (s->contestants.empty()) contestants.Fail(follow ? "expected a leader" : "expected at least one contestant");
  if (static_cast<int>(s->contestants.size()) > kMaxContestants)
    contestants.Fail("at most " + std::to_string(kMaxContestants));
  const ContentNode pos = n["contestantPos"];
  s->contestantPos = Points(pos, "start place");
  // Start places pair with contestants by index; spare ones are allowed and go unused.
  if (s->contestantPos.size() < s->contestants.size())
    pos.Fail(std::to_string(s->contestantPos.size()) + " start places for " + std::to_string(s->contestants.size()) +
             " contestants: each needs one");
  if (auto obstacles = n.Optional("obstacles")) {
    if (follow) obstacles->Fail("not a field of FollowQuest");
    for (auto& o : obstacles->Items()) {
      // Refuses unknown keys, so a misspelt field stops the load and doesn't quietly leave a
      // default in place.
      for (auto it = o.Json().begin(); it != o.Json().end(); ++it)
        if (it.key() != "position" && it.key() != "size" && it.key() != "color" && it.key() != "damage" &&
            it.key() != "destroyAfterEntering" && it.key() != "fxName")
          o[it.key()].Fail("not a field of an obstacle");
      RaceSetup::Obstacle r;
      r.position = o["position"].Vec3();
      if (auto sz = o.Optional("size")) r.size = sz->Vec3();
      r.color = o.Color("color", r.color);
      if (auto d = o.Optional("damage")) r.damage = d->Float(0.f, 10000.f);
      r.destroyAfterEntering = o.Bool("destroyAfterEntering", false);
      r.fxName = o.String("fxName", "");
      s->obstacles.push_back(r);
    }
  }
  if (auto d = n.Optional("distanceWaitPlayer")) {
    if (!follow) d->Fail("not a field of " + type);
    s->distanceWaitPlayer = d->Float(4.f, 500.f);
  }
  if (auto r = n.Optional("radius")) s->radius = r->Float(0.5f, 10.f);
  return s;
}

void BuildRacePiece(const std::string& type, const RaceSetup& setup, engine::SceneObject& o, engine::SceneObject& root,
                    engine::Scene& scene) {
  // The start line faces the first point unless the piece turns it.
  auto& start = root.CreateChild(o.Name() + "Start");
  // Copied from the quest's object, so that one has to be placed and turned before this call.
  start.Node().SetPosition(o.Node().Position());
  start.Node().SetRotation(o.Node().Rotation());
  const glm::vec3 first = Stand(setup.points.front());
  std::vector<glm::vec3> at;
  for (const glm::vec3& p : setup.points) at.push_back(Stand(p));

  if (type == "FollowQuest") {
    auto& quest = o.AddComponent<FollowQuest>();
    quest.playerStartPos = engine::Ref<engine::SceneObject>(&start);
    for (std::size_t i = 0; i < at.size(); ++i) {
      auto& w = o.CreateChild("Waypoint" + std::to_string(i));
      w.Node().SetPosition(at[i]);
      quest.points.emplace_back(&w.AddComponent<FollowPoint>());
    }
    // contestantPos and contestants grow together here, so index i in one belongs to index i in
    // the other; the race branch below keeps the same pairing. Each place marker is turned toward
    // the first point.
    for (std::size_t i = 0; i < setup.contestants.size(); ++i) {
      const glm::vec3 p = Stand(setup.contestantPos[i]);
      auto& place = root.CreateChild(setup.contestants[i].name + "Start");
      place.Node().SetPosition(p);
      place.Node().SetRotation(Yaw(YawToward(p, first)));
      auto& leader = Contestant<FollowContestant>(root, setup.contestants[i], p);
      leader.distanceWaitPlayer = setup.distanceWaitPlayer;
      quest.contestantPos.emplace_back(&place);
      quest.contestants.emplace_back(&leader);
    }
    Countdown(quest, o, scene);
    return;
  }

  RaceQuest& quest = type == "RaceSwimQuest" ? o.AddComponent<RaceSwimQuest>() : o.AddComponent<RaceQuest>();
  quest.playerStartPos = engine::Ref<engine::SceneObject>(&start);
  const glm::vec4 gold{1.f, 0.8f, 0.2f, 1.f}, finish{0.3f, 0.9f, 0.4f, 1.f};
  for (std::size_t i = 0; i < at.size(); ++i) {
    // A checkpoint faces the next one, the last keeps the direction of the leg leading to it, and
    // a lone one gets 0. For points at (x, z) 0,0 then 0,10 then 10,10 the yaws are 0, 90 and 90.
    // The last also gets the finish colour.
    const float yaw = i + 1 < at.size() ? YawToward(at[i], at[i + 1]) : (i > 0 ? YawToward(at[i - 1], at[i]) : 0.f);
    auto& cp =
        Checkpoint(o, "Checkpoint" + std::to_string(i), at[i], yaw, setup.radius, i + 1 < at.size() ? gold : finish);
    quest.points.emplace_back(&cp.AddComponent<RacePoint>());
  }
  for (std::size_t i = 0; i < setup.contestants.size(); ++i) {
    const glm::vec3 p = Stand(setup.contestantPos[i]);
    auto& place = root.CreateChild(setup.contestants[i].name + "Start");
    place.Node().SetPosition(p);
    place.Node().SetRotation(Yaw(YawToward(p, first)));
    auto& c = Contestant<RaceContestant>(root, setup.contestants[i], p);
    c.scale08 = setup.contestants[i].scale08;
    c.scale09 = setup.contestants[i].scale09;
    c.scale10 = setup.contestants[i].scale10;
    quest.contestantPos.emplace_back(&place);
    quest.contestants.emplace_back(&c);
  }
  for (std::size_t i = 0; i < setup.obstacles.size(); ++i) {
    const auto& ob = setup.obstacles[i];
    auto& h = root.CreateChild("Obstacle" + std::to_string(i));
    const glm::vec3 p = Stand(ob.position);
    // The position marks the underside: mesh and trigger share one size and are centred on the
    // object, so it is raised by half its height. A box 0.6 high with a lift of 0 has its centre
    // 0.3 above the ground.
    h.Node().SetPosition(p + glm::vec3(0.f, ob.size.y * 0.5f, 0.f));
    auto& mesh = h.CreateChild("Look");
    Look(mesh, engine::render::shapes::Box(ob.size), ob.color, true);
    auto& box = h.AddComponent<engine::BoxCollider>();
    box.SetSize(ob.size);
    box.SetTrigger(true);
    auto& hazard = h.AddComponent<RaceObstacle>();
    hazard.renderer = engine::Ref<engine::render::MeshRenderer>(mesh.FindComponent<engine::render::MeshRenderer>());
    hazard.damage = ob.damage;
    hazard.destroyAfterEntering = ob.destroyAfterEntering;
    hazard.fxName = ob.fxName;
  }
  Countdown(quest, o, scene);
}

}  // namespace Thornquill::Data::Levels
