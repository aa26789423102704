/*
 * Turns the mission templates' JSON into scene objects in three stages. Reading checks each piece
 * against a table of kinds and fills one flat Piece record, failing with the field's path on
 * unknown or malformed input. Validation then compares the levels with the templates: the ids they
 * name must exist, and collecting goals must be within reach of what the pieces place. Building
 * creates one root object per template and hangs the pieces under it, choosing components by the
 * piece's type. A new kind therefore needs a row in the table, its fields read into Piece and a
 * branch in the build step.
 */
#include "thornquill/Game/MissionPieces/MissionTemplates.h"

#include <algorithm>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/locale/Localization.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Components.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Image.h"
#include "thornquill/Data/Levels/LevelData.h"
#include "thornquill/Game/Minigames/BallGamePieces.h"
#include "thornquill/Game/Minigames/CatchTapPieces.h"
#include "thornquill/Game/Minigames/MiniGamePieces.h"
#include "thornquill/Game/MissionPieces/Destroyer.h"
#include "thornquill/Game/MissionPieces/QuestCanvasInstantiate.h"
#include "thornquill/Game/MissionPieces/QuestItems.h"
#include "thornquill/Game/MissionPieces/QuestPlayerPieces.h"
#include "thornquill/Game/MissionPieces/QuestSteps.h"
#include "thornquill/Game/MissionPieces/QuestWorldPieces.h"
#include "thornquill/Game/Races/RacePieces.h"
#include "thornquill/Game/Vehicles/VehiclePieces.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Utils/ContentReader.h"
#include "thornquill/Utils/UiBuild.h"

namespace Thornquill::Data::Levels {

namespace {

using Utils::ContentNode;
using Piece = MissionTemplates::Piece;

// Accepted on a piece of whatever kind, even one whose build branch has no use for them.
const std::set<std::string> kCommon = {"type", "name", "position", "yaw", "radius", "arrow", "arrowDistance", "onTop"};
// Accepted just where the kind's `look` flag is set.
const std::set<std::string> kLook = {"shape", "size", "color"};

// Each kind with the fields it takes beside the common ones, and whether the arrow points at
// it unless the piece says otherwise.
struct Kind {
  // A field missing from these lists, from `numbers` and from the common ones makes the piece fail
  // to load, so a newly read field has to be listed here as well.
  std::set<std::string> fields;
  // Names listed here must also be in `fields`, or a piece that supplies them is turned down as
  // having an unknown field.
  std::set<std::string> required;
  // The default alone; a piece's own `arrow` value overrides it.
  bool arrow = false;
  bool look = false;
  // Numeric fields kept in Piece::numbers, each with its allowed range.
  std::map<std::string, std::pair<float, float>> numbers;
};

// The table is a function-local static, built on the first call and unchanged afterwards, so
// pointers to its rows stay valid. Its order is the order PieceTypes reports. The race rows build
// their field sets from two separate RacePieceFields() calls, which works as long as both calls
// refer to the same container.
const std::vector<std::pair<std::string, Kind>>& Kinds() {
  static const std::vector<std::pair<std::string, Kind>> kinds = {
      {"QuestCollectItem",
       {{"itemName", "popupString", "localized", "soundOnCollect", "popupColor"}, {"itemName"}, true, true}},
      {"QuestDestroyItem", {{"itemName", "showPopup", "soundOnCollect", "popupColor"}, {"itemName"}, true, true}},
      {"QuestPointReached", {{}, {}, true, true}},
      {"QuestFinish", {{}, {}, true, true}},
      {"QuestComponentStartPosition", {{}, {}, false, false}},
      {"QuestDestroyer", {{"destroysProps", "explosionForce"}, {}, false, false}},
      {"QuestBucket", {{}, {}, false, true}},
      {"QuestCart", {{"connectedAnchor"}, {}, false, true}},
      {"QuestBalloon", {{}, {}, false, true}},
      {"QuestObjectPlayerFollower", {{"offset", "offset09", "offset10"}, {}, false, true}},
      {"QuestSuperJump", {{}, {}, false, false}},
      {"QuestTeleportTo", {{"to", "toYaw"}, {"to"}, true, true}},
      {"RestoreEnergy", {{}, {}, false, true}},
      {"QuestEnableDisableObj", {{"disableForMission"}, {"disableForMission"}, false, false}},
      {"QuestDisableArrow", {{}, {}, false, false}},
      {"QuestNoSunlight", {{"noLightAmbientColor", "noLightAtmosphereThickness"}, {}, false, false}},
      {"QuestSteps", {{"points"}, {"points"}, true, false}},
      {"QuestOnTriggerActivateObject",
       {{"itemName", "localizationText", "instantiateObj", "instantiateRandomObj", "soundOnInstantiate"},
        {"itemName"},
        false,
        true}},
      {"QuestBuildNavMesh", {{}, {}, false, false}},
      // One of the game's own templates (a coin, food) placed by hand.
      {"Template", {{"template"}, {"template"}, true, false}},
      {"QuestBotFollower", {{}, {}, false, false}},
      {"QuestRunningBehaviour", {{}, {}, false, false}},
      {"SceneLevelTargets", {{}, {}, false, false}},
      {"SwimModifier", {{}, {}, false, false}},
      {"WalkModifier", {{}, {}, false, false}},
      // The minigames (Game/Minigames/MiniGamePieces.h): their setups and tuning.
      {"MiniGameFootballDistance",
       {{},
        {},
        false,
        false,
        {{"bestScoreTarget", {1.f, 500.f}},
         {"timeToFinish", {1.f, 3600.f}},
         {"maxForce", {0.f, 1000.f}},
         {"directionScale", {0.f, 720.f}},
         {"changeForceScale", {0.f, 10.f}}}}},
      {"MiniGameTapIcon",
       {{},
        {},
        false,
        false,
        {{"timeToSpawn", {0.01f, 60.f}},
         {"needCorrectTargets", {1.f, 1000.f}},
         {"lifes", {1.f, 100.f}},
         {"timeToFinish", {1.f, 3600.f}},
         {"maxObjectCount", {0.f, 1000.f}},
         {"iconSize", {10.f, 600.f}},
         {"movableIcons", {0.f, 1.f}}}}},
      {"MiniGameTapIconKind", {{}, {}, false, true, {{"isTarget", {0.f, 1.f}}, {"timeToLive", {0.05f, 60.f}}}}},
      // Races and follow runs (Game/Races): the piece's position and yaw are the start line.
      {"RaceQuest", {{RacePieceFields().begin(), RacePieceFields().end()}, {"points", "contestants", "contestantPos"}}},
      {"RaceSwimQuest",
       {{RacePieceFields().begin(), RacePieceFields().end()}, {"points", "contestants", "contestantPos"}}},
      {"FollowQuest",
       {{RacePieceFields().begin(), RacePieceFields().end()}, {"points", "contestants", "contestantPos"}}},
      // The throwing minigames (Game/Minigames/BallGamePieces.h): basketball and football.
      {"MiniGameBallToTarget",
       {{},
        {},
        false,
        false,
        {{"needCorrectTargets", {1.f, 1000.f}},
         {"lifes", {1.f, 100.f}},
         {"timeToFinish", {1.f, 3600.f}},
         {"spawnTime", {0.05f, 60.f}},
         {"destroyTimer", {0.1f, 60.f}},
         {"forceMultiplierX", {0.f, 100.f}},
         {"forceMultiplierY", {0.f, 100.f}},
         {"forceMultiplierZ", {0.f, 100.f}},
         {"hoopDistance", {2.f, 12.f}},
         {"hoopHeight", {1.5f, 5.f}},
         {"balls", {1.f, 6.f}}}}},
      {"MiniGameFootball",
       {{},
        {},
        false,
        false,
        {{"needCorrectTargets", {1.f, 1000.f}},
         {"lifes", {1.f, 100.f}},
         {"timeToFinish", {1.f, 3600.f}},
         {"spawnTime", {0.05f, 60.f}},
         {"targetSpawnTime", {0.05f, 60.f}},
         {"destroyTimer", {0.1f, 60.f}},
         {"forceMultiplierX", {0.f, 100.f}},
         {"forceMultiplierY", {0.f, 100.f}},
         {"forceMultiplierZ", {0.f, 100.f}},
         {"goalDistance", {3.f, 20.f}},
         {"paths", {1.f, 6.f}},
         {"balls", {1.f, 6.f}},
         {"moveTargets", {0.f, 1.f}},
         {"randomRotation", {0.f, 1.f}}}}},
      // Catch the fruit and tap the balloons (Game/Minigames/CatchTapPieces.h): `points` are the
      // trees or the balloons' spots in the piece's frame.
      {"MiniGameCatchItems",
       {{"points"},
        {"points"},
        false,
        false,
        {{"timeToFinish", {1.f, 3600.f}},
         {"needCorrectTargets", {1.f, 1000.f}},
         {"maxCount", {0.f, 100.f}},
         {"spawnTime", {0.05f, 60.f}},
         {"objectLiveTime", {0.1f, 60.f}}}}},
      {"MiniGameTapToItems",
       {{"points"},
        {"points"},
        false,
        false,
        {{"timeToFinish", {1.f, 3600.f}},
         {"needCorrectTargets", {1.f, 1000.f}},
         {"maxCount", {0.f, 100.f}},
         {"spawnTime", {0.05f, 60.f}},
         {"objectLiveTime", {0.1f, 60.f}}}}},
      // The vehicle races (Game/Vehicles/VehiclePieces.h): the piece is the vehicle's start, points the gates.
      {"MiniGameBoat",
       {{"points"}, {"points"}, false, false, {{"timeToFinish", {1.f, 3600.f}}, {"gateRadius", {0.5f, 20.f}}}}},
      {"MiniGameDriver",
       {{"points"}, {"points"}, false, false, {{"timeToFinish", {1.f, 3600.f}}, {"gateRadius", {0.5f, 20.f}}}}},
  };
  return kinds;
}

// Compares names exactly, case included, and returns nullptr for an unknown one, which ReadPiece
// turns into a load error.
const Kind* KindOf(const std::string& type) {
  for (auto& [name, kind] : Kinds())
    if (name == type) return &kind;
  return nullptr;
}

// Reads a list of names in file order. An empty list gives an empty vector, which callers that
// need an entry must check for themselves; an empty string in the list fails.
std::vector<std::string> Strings(const ContentNode& n) {
  std::vector<std::string> out;
  for (auto& item : n.Items()) {
    out.push_back(item.String());
    if (out.back().empty()) item.Fail("expected a name");
  }
  return out;
}

// Reads one piece in two passes: first the type selects the table row and the field names are
// checked against it, then the known fields are copied into Piece. The second pass tries the
// optional fields of the other kinds too, which is harmless because the first has already turned
// away those that don't belong. A field that is left out keeps its default.
Piece ReadPiece(const ContentNode& n) {
  Piece p;
  p.type = n["type"].String();
  const Kind* kind = KindOf(p.type);
  if (!kind) n["type"].Fail("unknown piece \"" + p.type + "\"");
  // Unknown names fail rather than being ignored, so a misspelt `raduis` is reported instead of
  // leaving the default radius in place.
  for (auto it = n.Json().begin(); it != n.Json().end(); ++it)
    if (!kCommon.contains(it.key()) && !kind->fields.contains(it.key()) && !kind->numbers.contains(it.key()) &&
        !(kind->look && kLook.contains(it.key())))
      n[it.key()].Fail("not a field of " + p.type);
  // The value is dropped: the lookup is made for the failure a missing field causes. `position`
  // isn't in these lists because its own read below demands it.
  for (auto& r : kind->required) (void)n[r];
  // Race kinds are parsed into their own setup from the same node; BuildPiece needs that setup to
  // be present.
  if (IsRacePiece(p.type)) p.race = ReadRaceSetup(n, p.type);
  // Unnamed pieces take their type as name, so two of one kind in a template can share a name.
  p.name = n.String("name", p.type);
  p.position = n["position"].Vec3();
  p.yaw = n.Float("yaw", 0.f);
  if (auto r = n.Optional("radius")) p.radius = r->Float(0.05f, 50.f);
  p.arrow = n.Bool("arrow", kind->arrow);
  if (auto d = n.Optional("arrowDistance")) p.arrowDistance = d->Float(0.f, 500.f);
  p.onTop = n.Bool("onTop", true);
  // Checked here because ShapeMesh draws a sphere for a word it doesn't know.
  if (auto s = n.Optional("shape")) {
    p.shape = s->String();
    if (p.shape != "sphere" && p.shape != "box" && p.shape != "cylinder" && p.shape != "cone")
      s->Fail("expected sphere, box, cylinder or cone");
  }
  if (auto s = n.Optional("size")) p.size = s->Float(0.02f, 10.f);
  p.color = n.Color("color", p.color);
  if (auto s = n.Optional("itemName")) {
    p.itemName = s->String();
    if (p.itemName.empty()) s->Fail("expected an item name");
  }
  p.popupString = n.String("popupString", p.popupString);
  p.localized = n.Bool("localized", false);
  // Two JSON fields feed one member: soundOnCollect comes first, then soundOnInstantiate, then an
  // empty string. The trigger piece that takes soundOnInstantiate reads it back from
  // soundOnCollect when it is built.
  p.soundOnCollect = n.String("soundOnCollect", n.String("soundOnInstantiate", ""));
  p.popupColor = n.Color("popupColor", p.popupColor);
  p.showPopup = n.Bool("showPopup", true);
  p.destroysProps = n.Bool("destroysProps", false);
  if (auto s = n.Optional("explosionForce")) p.explosionForce = s->Float(0.f, 100000.f);
  if (auto s = n.Optional("localizationText")) {
    p.localizationText = s->String();
    if (p.localizationText.empty()) s->Fail("expected a localisation key");
  }
  p.instantiateObj = n.String("instantiateObj", "");
  if (auto s = n.Optional("template")) {
    // The JSON field `template` is kept as `prefab`, the name Runtime::Instantiate is given.
    p.prefab = s->String();
    if (p.prefab.empty()) s->Fail("expected a template name");
  }
  if (auto s = n.Optional("instantiateRandomObj")) p.instantiateRandomObj = Strings(*s);
  if (auto s = n.Optional("disableForMission")) {
    p.disableForMission = Strings(*s);
    if (p.disableForMission.empty()) s->Fail("expected at least one object name");
  }
  if (auto s = n.Optional("points")) {
    // Order is kept and matters: step markers face the next point in the list.
    for (auto& pt : s->Items()) p.points.push_back(pt.Vec3());
    if (p.points.empty()) s->Fail("expected at least one marker");
  }
  if (auto s = n.Optional("to")) p.to = s->Vec3();
  p.toYaw = n.Float("toYaw", 0.f);
  if (auto s = n.Optional("offset")) p.offset = s->Vec3();
  if (auto s = n.Optional("offset09")) p.offset09 = s->Vec3();
  if (auto s = n.Optional("offset10")) p.offset10 = s->Vec3();
  if (auto s = n.Optional("connectedAnchor")) p.connectedAnchor = s->Vec3();
  p.noLightAmbientColor = n.Color("noLightAmbientColor", p.noLightAmbientColor);
  if (auto s = n.Optional("noLightAtmosphereThickness")) p.noLightAtmosphereThickness = s->Float(0.f, 1.f);
  // Fields that are absent get no entry in the map, so a builder can tell "not given" from zero. A
  // boolean is stored as 1 or 0: movableIcons set to true is kept as 1.f, the same as the number
  // 1.
  for (const auto& [field, range] : kind->numbers)
    if (auto s = n.Optional(field))
      p.numbers[field] = s->Json().is_boolean() ? (s->Bool() ? 1.f : 0.f) : s->Float(range.first, range.second);
  return p;
}

// --- building ----------------------------------------------------------------------------------

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

// The point at x, z standing `lift` above the highest ground or roof below it.
glm::vec3 Stand(const glm::vec3& at, bool onTop) {
  // With onTop off, y is taken as a world height rather than a lift.
  if (!onTop) return at;
  // The layers have to be defined before a mask can be built from their names.
  Game::WorldLayers::Define();
  const std::uint32_t below = engine::Layers::Mask(Game::WorldLayers::kGround, Game::WorldLayers::kBuilding);
  auto& physics = engine::PhysicsWorld::Get();
  // The ray starts at height 200 and reaches down to -200, so the highest surface in that span is
  // met first. With a roof at 3.5 and a y of 0.5 the piece ends at 4. Surfaces above 200 are not
  // found.
  if (auto hit = physics.Raycast({at.x, 200.f, at.z}, {0.f, -1.f, 0.f}, 400.f, below))
    return {at.x, hit->point.y + at.y, at.z};
  // With nothing below, the given y stands as a world height.
  return at;
}

// `size` is the full width, hence the halved radii: a sphere of size 0.5 has radius 0.25. Size 1
// gives a unit shape, which the callers below stretch through the node's scale.
engine::render::Mesh ShapeMesh(const std::string& shape, float size) {
  namespace shapes = engine::render::shapes;
  if (shape == "box") return shapes::Box(glm::vec3(size));
  if (shape == "cylinder") return shapes::Cylinder(size * 0.5f, size, 10);
  if (shape == "cone") return shapes::Cone(size * 0.5f, size, 10);
  return shapes::Sphere(size * 0.5f, 10, 6);
}

void Look(engine::SceneObject& o, const Piece& p, const std::string& shape, float size, const glm::vec4& color) {
  auto& r = o.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(ShapeMesh(shape, size)),
                                                         engine::render::Material::Make(color));
  // Decided by the piece's own size, not the `size` argument, so a ring drawn at size 1 follows
  // the size of the piece it belongs to.
  r.castShadows = p.size > 0.2f;
}

// Adds a sphere that reports overlaps without blocking movement. The callers put it on an unscaled
// object, so `radius` is in world units.
void Trigger(engine::SceneObject& o, float radius) {
  auto& c = o.AddComponent<engine::SphereCollider>();
  c.SetRadius(radius);
  c.SetTrigger(true);
}

void Target(engine::SceneObject& o, const Piece& p) {
  if (!p.arrow) return;
  auto& t = o.AddComponent<QuestArrowTarget>();
  t.distanceDrawArrow = p.arrowDistance;
}

// The scene's HUD canvas, where a mission's screen pieces go, or nullptr.
engine::SceneObject* HudCanvas(engine::Scene& scene) {
  // Falls back to the canvas itself when it has no Hud child.
  if (auto* hud = scene.Find("GameCanvas/Hud")) return hud;
  return scene.Find("GameCanvas");
}

// Creates the piece's object under the mission root, places it, then adds the components its type
// calls for. Helper objects that must not move with the piece (a string, a teleport destination,
// step markers) become its siblings under the root and still go when the root goes. Screen parts
// hang under the HUD canvas instead, outside the root, so the component using them is told that it
// owns them. A type with no branch leaves just the empty named object.
void BuildPiece(const Piece& p, engine::SceneObject& root, engine::Scene& scene) {
  auto& o = root.CreateChild(p.name);
  // Position and rotation are set before components are added, so these find the object already in
  // place.
  o.Node().SetPosition(Stand(p.position, p.onTop));
  o.Node().SetRotation(Yaw(p.yaw));
  const std::string& t = p.type;
  if (t == "QuestCollectItem") {
    Look(o, p, p.shape, p.size, p.color);
    Trigger(o, p.radius);
    Target(o, p);
    auto& c = o.AddComponent<QuestCollectItem>();
    c.itemName = p.itemName;
    c.popupString = p.popupString;
    c.localized = p.localized;
    c.soundOnCollect = p.soundOnCollect;
    c.popupColor = p.popupColor;
  } else if (t == "QuestDestroyItem") {
    // Define comes first because the next line looks the layer up by name.
    Game::WorldLayers::Define();
    o.SetLayer(engine::Layers::NameToLayer(Game::WorldLayers::kProp));
    Look(o, p, p.shape, p.size, p.color);
    // A solid box rather than a trigger, and a cube of the piece's size whatever shape is drawn.
    o.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(p.size));
    Target(o, p);
    auto& c = o.AddComponent<QuestDestroyItem>();
    c.itemName = p.itemName;
    c.showPopup = p.showPopup;
    c.soundOnCollect = p.soundOnCollect;
    c.popupColor = p.popupColor;
  } else if (t == "QuestPointReached" || t == "QuestFinish") {
    // The disc is a child so that its flattening scale doesn't touch the trigger sphere on the
    // piece. A radius of 1.5 gives a disc 3 across and 0.05 high.
    auto& ring = o.CreateChild("Ring");
    Look(ring, p, "cylinder", 1.f, p.color);
    ring.Node().SetLocalScale({p.radius * 2.f, 0.05f, p.radius * 2.f});
    Trigger(o, p.radius);
    Target(o, p);
    if (t == "QuestFinish")
      o.AddComponent<QuestFinish>();
    else
      o.AddComponent<QuestPointReached>();
  } else if (t == "QuestComponentStartPosition") {
    o.AddComponent<QuestComponentStartPosition>();
  } else if (t == "QuestDestroyer") {
    o.SetTag("Destroyer");
    Trigger(o, p.radius);
    // The root is passed as `home`, which ties the component to the mission's object rather than
    // to its own.
    o.AddComponent<QuestDestroyer>().home = engine::Ref<engine::SceneObject>(&root);
    // Knocking props about is optional; explosionForce has no effect unless destroysProps is set.
    if (p.destroysProps) o.AddComponent<Game::QuestDestroyerTrigger>().explosionForce = p.explosionForce;
  } else if (t == "QuestBucket") {
    Look(o, p, "cylinder", p.size, p.color);
    o.AddComponent<QuestBucket>().home = engine::Ref<engine::SceneObject>(&root);
  } else if (t == "QuestCart") {
    auto& body = o.AddComponent<engine::RigidBody>();
    body.SetMass(4.f);
    body.SetAngularDrag(2.f);
    // The collider and the visible box below share one size and one centre, so a change to either
    // belongs in both.
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize({0.7f, 0.35f, 0.9f});
    box.SetCenter({0.f, 0.35f, 0.f});
    auto& look = o.CreateChild("Body");
    Look(look, p, "box", 1.f, p.color);
    // The box is raised by 0.35 and is 0.35 high, so its underside sits 0.175 above the cart's
    // origin.
    look.Node().SetLocalPosition({0.f, 0.35f, 0.f});
    look.Node().SetLocalScale({0.7f, 0.35f, 0.9f});
    auto& joint = o.AddComponent<engine::PointJoint>();
    // The front face lies at z = 0.9 / 2 = 0.45, so this anchor is 0.1 ahead of it, where a shaft
    // would be.
    joint.SetAnchor({0.f, 0.4f, 0.55f});
    auto& cart = o.AddComponent<QuestCart>();
    // The joint isn't connected to a body here; the cart component receives it along with the
    // anchor to use on the other side.
    cart.joint = engine::Ref<engine::Joint>(&joint);
    cart.connectedAnchor = p.connectedAnchor;
  } else if (t == "QuestBalloon") {
    auto& body = o.AddComponent<engine::RigidBody>();
    // Far lighter than even the floating animal, and free in the air (a drag of 1 would
    // stop it dead every step): it follows the animal on its string and does not hold it
    // back.
    body.SetMass(0.005f);
    body.SetUseGravity(false);
    body.SetDrag(0.5f);
    // Half of the 0.8 the sphere is drawn at, so the collider fits what is seen.
    o.AddComponent<engine::SphereCollider>().SetRadius(0.4f);
    Look(o, p, "sphere", 0.8f, p.color);
    auto& top = o.CreateChild("StringTop");
    // Just below the sphere's lowest point at -0.4, so the string seems to start at the knot.
    top.Node().SetLocalPosition({0.f, -0.42f, 0.f});
    // The string is a sibling of the balloon, not a child, so it doesn't inherit the balloon's
    // turning. It is a unit cylinder thinned to 0.02, which leaves its length to the y scale.
    auto& line = root.CreateChild(p.name + "String");
    Look(line, p, "cylinder", 1.f, {0.9f, 0.9f, 0.9f, 1.f});
    line.Node().SetLocalScale({0.02f, 1.f, 0.02f});
    auto& joint = o.AddComponent<engine::PointJoint>();
    // Puts the pivot one unit below the balloon's centre, at the lower end of the string.
    joint.SetAnchor({0.f, -1.f, 0.f});
    auto& b = o.AddComponent<QuestBalloon>();
    b.joint = engine::Ref<engine::Joint>(&joint);
    b.line = engine::Ref<engine::SceneObject>(&line);
    b.lineStart = engine::Ref<engine::SceneObject>(&top);
  } else if (t == "QuestObjectPlayerFollower") {
    Look(o, p, p.shape, p.size, p.color);
    auto& f = o.AddComponent<QuestObjectPlayerFollower>();
    f.offset = p.offset;
    f.offset09 = p.offset09;
    f.offset10 = p.offset10;
  } else if (t == "QuestSuperJump") {
    o.AddComponent<QuestSuperJump>();
  } else if (t == "QuestTeleportTo") {
    auto& ring = o.CreateChild("Portal");
    Look(ring, p, "cylinder", 1.f, p.color);
    ring.Node().SetLocalScale({p.radius * 2.f, 0.08f, p.radius * 2.f});
    Trigger(o, p.radius);
    // The destination belongs to the root, so it keeps its place whatever happens to the portal.
    auto& there = root.CreateChild(p.name + "Destination");
    // `true` is fixed here: the destination is stood on the ground or roof even when the portal
    // itself has onTop off.
    there.Node().SetPosition(Stand(p.to, true));
    there.Node().SetRotation(Yaw(p.toYaw));
    auto& tp = o.AddComponent<QuestTeleportTo>();
    tp.placeToTeleportTo = engine::Ref<engine::SceneObject>(&there);
    // No QuestArrowTarget is added for a portal; the arrow settings go straight to the teleport
    // component.
    tp.isActive = p.arrow;
    tp.distanceDrawArrow = p.arrowDistance;
  } else if (t == "RestoreEnergy") {
    Look(o, p, p.shape, p.size, p.color);
    Trigger(o, p.radius);
    o.AddComponent<RestoreEnergy>();
  } else if (t == "QuestEnableDisableObj") {
    o.AddComponent<QuestEnableDisableObj>().disableForMission = p.disableForMission;
  } else if (t == "QuestDisableArrow") {
    Trigger(o, p.radius);
    auto& fade = o.AddComponent<QuestFadeOut>();
    // Without a HUD canvas the fade component is still added, but with no image assigned.
    if (auto* hud = HudCanvas(scene)) {
      auto& fill = Utils::MakeFill(*hud, p.name + "Fade");
      auto& image = fill.AddComponent<engine::ui::Image>();
      image.SetColor({0.f, 0.f, 0.f, 1.f});
      // The image fills the HUD, so it must not catch taps meant for the widgets under it.
      image.SetRaycastTarget(false);
      fade.image = engine::Ref<engine::ui::Image>(&image);
      // The image lives under the HUD and would outlast the mission's root, so the fade is told
      // that it owns it.
      fade.ownsImage = true;
    }
    o.AddComponent<QuestDisableArrow>().fadeOut = engine::Ref<QuestFadeOut>(&fade);
  } else if (t == "QuestNoSunlight") {
    auto& n = o.AddComponent<QuestNoSunlight>();
    n.noLightAmbientColor = glm::vec3(p.noLightAmbientColor);
    n.noLightAtmosphereThickness = p.noLightAtmosphereThickness;
  } else if (t == "QuestSteps") {
    // One controller on the piece, plus a marker with two footprints for each point. The markers
    // go into the controller's list in point order.
    auto& controller = o.AddComponent<QuestStepsController>();
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      auto& marker = root.CreateChild(p.name + std::to_string(i));
      marker.Node().SetPosition(Stand(p.points[i], p.onTop));
      // Each marker faces the next one and the last takes the piece's yaw. Going from (0, 0, 0) to
      // (2, 0, 0) gives atan2(2, 0), or 90 degrees, which turns +z towards +x. Height plays no
      // part in it.
      marker.Node().SetRotation(
          Yaw(i + 1 < p.points.size()
                  ? glm::degrees(std::atan2(p.points[i + 1].x - p.points[i].x, p.points[i + 1].z - p.points[i].z))
                  : p.yaw));
      Trigger(marker, p.radius);
      auto& target = marker.AddComponent<QuestArrowTarget>();
      target.distanceDrawArrow = p.arrowDistance;
      auto& steps = marker.AddComponent<QuestSteps>();
      for (int f = 0; f < 2; ++f) {
        auto& print = marker.CreateChild("Print" + std::to_string(f));
        // The two prints sit left and right of the path, the second 0.3 ahead of the first, like a
        // stride.
        print.Node().SetLocalPosition({f == 0 ? -0.12f : 0.12f, 0.03f, f == 0 ? -0.15f : 0.15f});
        print.Node().SetLocalScale({0.12f, 0.02f, 0.2f});
        auto& r = print.AddComponent<engine::render::MeshRenderer>(
            std::make_shared<engine::render::Mesh>(engine::render::shapes::Box(glm::vec3(1.f))),
            engine::render::Material::Make(steps.startColor));
        r.castShadows = false;
        // The renderers are handed over so that the step can reach its own prints.
        steps.steps.emplace_back(&r);
      }
      controller.steps.emplace_back(&steps);
    }
  } else if (t == "QuestOnTriggerActivateObject") {
    Look(o, p, p.shape, p.size, p.color);
    Trigger(o, p.radius);
    auto& trigger = o.AddComponent<QuestOnTriggerActivateObject>();
    engine::SceneObject* hud = HudCanvas(scene);
    // With a HUD the prompt is a rectangle on it; otherwise it is a plain child of the piece, and
    // no button is made.
    engine::SceneObject& canvasObj =
        hud ? Utils::MakeRect(*hud, p.name + "Canvas", {{0.5f, 0.f}, {0.f, 260.f}, {420.f, 110.f}})
            : o.CreateChild("Canvas");
    auto& canvas = canvasObj.AddComponent<QuestCanvasInstantiate>();
    canvas.itemName = p.itemName;
    canvas.localizationText = p.localizationText;
    canvas.instantiateObj = p.instantiateObj;
    canvas.instantiateRandomObj = p.instantiateRandomObj;
    // ReadPiece stored soundOnInstantiate under this name.
    canvas.soundOnInstantiate = p.soundOnCollect;
    canvas.mask = SolidLayers();
    if (hud) {
      auto& button = Utils::MakeButton(canvasObj, "Button", {{0.5f, 0.5f}, {0.f, 0.f}, {400.f, 100.f}}, "");
      canvas.button = engine::Ref<engine::ui::Button>(&button);
      // The label is found by its node name, so buttonText stays unset if the button has no child
      // called Label.
      if (auto* label = button.Owner().Node().Find("Label"))
        canvas.buttonText = engine::Ref<engine::ui::Text>(label->Owner().FindComponent<engine::ui::Text>());
    }
    trigger.canvas = engine::Ref<QuestCanvasInstantiate>(&canvas);
    // A prompt on the HUD is outside the mission's root and has to be cleaned up by the trigger;
    // as a child of the piece it goes with the piece.
    trigger.ownsCanvas = hud != nullptr;
  } else if (t == "QuestBuildNavMesh") {
    auto& surface = o.AddComponent<engine::NavSurface>();
    // The surface object has no geometry of its own beneath it, so it must take in more than its
    // children.
    surface.childrenOnly = false;
    o.AddComponent<QuestBuildNavMesh>().surface = engine::Ref<engine::NavSurface>(&surface);
  } else if (t == "Template") {
    auto& rt = scene.OwnerRuntime();
    // A missing template costs this one piece: it is logged, the empty object stays and the rest
    // of the mission is still built.
    if (!rt.HasPrefab(p.prefab)) {
      engine::Log::Error("missions: {}: no template \"{}\"", p.name, p.prefab);
      return;
    }
    // The arrow target goes on the object that was made, not on its holder, so it goes when that
    // object is destroyed.
    if (auto* made = rt.Instantiate(p.prefab, o.Node().Position(), o.Node().Rotation(), &o.Node())) Target(*made, p);
  } else if (t == "QuestBotFollower") {
    o.AddComponent<QuestBotFollower>();
  } else if (t == "QuestRunningBehaviour") {
    o.AddComponent<QuestRunningBehaviour>();
  } else if (t == "SceneLevelTargets") {
    o.AddComponent<SceneLevelTargets>();
  } else if (t == "SwimModifier") {
    o.AddComponent<SwimModifier>();
  } else if (t == "WalkModifier") {
    o.AddComponent<WalkModifier>();
  } else if (IsBallGamePiece(t)) {
    BuildBallGamePiece(p, o, root, scene);
  } else if (IsCatchTapPiece(t)) {
    BuildCatchTapPiece(p, o, root, scene);
  } else if (IsVehiclePiece(t)) {
    BuildVehiclePiece(p, o, root, scene);
  } else if (t.starts_with("MiniGame")) {
    // The prefix also matches minigames that the branches above take, such as MiniGameFootball and
    // MiniGameBoat, so this general test has to come after them.
    BuildMiniGamePiece(p, o, root, scene);
  } else if (IsRacePiece(t) && p.race) {
    // `race` is filled by ReadPiece for race types; a Piece made in code without it gets no race.
    BuildRacePiece(t, *p.race, o, root, scene);
  }
}

}  // namespace

// Lists the kinds in table order. The list is made once, and the reference stays valid for the
// rest of the program.
const std::vector<std::string>& MissionTemplates::PieceTypes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& [name, kind] : Kinds()) out.push_back(name);
    return out;
  }();
  return names;
}

// Parses and checks the whole text before returning, so a caller gets either a complete set or a
// ContentError. `fileName` is used for messages and kept in `file`; nothing is opened here.
MissionTemplates MissionTemplates::FromText(const std::string& text, const std::string& fileName) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // The parser's exception is rethrown as ContentError, so callers have one type to catch for
    // bad content.
    throw Utils::ContentError(fileName + ": not valid JSON: " + e.what());
  }
  MissionTemplates out;
  out.file = fileName;
  const ContentNode top(doc, fileName, "");
  std::set<std::string> ids;
  for (auto& t : top["templates"].Items()) {
    Template tpl;
    tpl.id = t["id"].String();
    if (tpl.id.empty()) t["id"].Fail("expected a mission id");
    // Ids must be unique because Find returns the first match, which would leave a second template
    // out of reach.
    if (!ids.insert(tpl.id).second) t["id"].Fail("the mission \"" + tpl.id + "\" has two templates");
    // From here on, errors name the mission: "missions.json: collectApples.pieces[2].itemName: …".
    const ContentNode named(t.Json(), fileName, tpl.id);
    // `_comment` is allowed at this level for notes; it isn't among the common fields of a piece.
    for (auto it = t.Json().begin(); it != t.Json().end(); ++it)
      if (it.key() != "id" && it.key() != "pieces" && it.key() != "_comment")
        named[it.key()].Fail("not a template field");
    for (auto& piece : named["pieces"].Items()) tpl.pieces.push_back(ReadPiece(piece));
    out.templates.push_back(std::move(tpl));
  }
  return out;
}

// Reads the file as raw bytes and leaves the rest to FromText. Messages carry the file's name
// without its folders.
MissionTemplates MissionTemplates::FromFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string name = path.filename().string();
  if (!in) throw Utils::ContentError(name + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return FromText(text.str(), name);
}

// A linear search by exact id. The pointer leads into `templates`, so it holds until that vector
// is changed or destroyed.
const MissionTemplates::Template* MissionTemplates::Find(const std::string& id) const {
  for (auto& t : templates)
    if (t.id == id) return &t;
  return nullptr;
}

namespace {

// How many of the items `counts` the templates of `level` place, and whether one of their
// pieces hands such items out again and again (a dig spot).
struct Supply {
  // Leaves out the pieces that set `endless`.
  int placed = 0;
  bool endless = false;
};

// `counts` picks the pieces of interest. A template the level lists twice is counted twice, in
// line with Builder, which builds it twice. Ids without a template are skipped, as Validate has
// reported them by then.
template <class Counts>
Supply ItemsPlaced(const MissionTemplates& all, const Level& level, Counts counts) {
  Supply s;
  for (const std::string& id : level.levelTemplates)
    if (const MissionTemplates::Template* t = all.Find(id))
      for (const MissionTemplates::Piece& p : t->pieces) {
        if (!counts(p)) continue;
        if (p.type == "QuestOnTriggerActivateObject")
          s.endless = true;
        else
          ++s.placed;
      }
  return s;
}

}  // namespace

// Checks the levels in order and throws at the first problem. Template names come first for each
// level, so the item count that follows works on templates known to exist.
void MissionTemplates::Validate(const LevelData& levels) const {
  for (int i = 0; i < levels.Count(); ++i) {
    const Level& level = levels[i];
    for (std::size_t k = 0; k < level.levelTemplates.size(); ++k)
      if (!Find(level.levelTemplates[k]))
        throw Utils::ContentError("levels.json: " + level.assetName + ".levelTemplates[" + std::to_string(k) +
                                  "]: no template \"" + level.levelTemplates[k] + "\" in " + file);
    // A collecting mission whose pieces hold fewer items than its goal can never be won.
    auto check = [&](const char* field, int need, const Supply& s) {
      // A level without templates isn't held to a count, nor is one with an endless supply.
      // Needing 10 with 8 placed throws; 10 or more passes.
      if (level.levelTemplates.empty() || s.endless || s.placed >= need) return;
      throw Utils::ContentError("levels.json: " + level.assetName + "." + field + ": " + std::to_string(need) +
                                " needed but its pieces in " + file + " hold " + std::to_string(s.placed));
    };
    // An item trigger counts as an item piece, so ItemsPlaced sees it and marks the supply as
    // endless.
    auto isItem = [](const Piece& p) {
      return p.type == "QuestCollectItem" || p.type == "QuestDestroyItem" || p.type == "QuestOnTriggerActivateObject";
    };
    // Each level is tested as the first of these types it matches; levels of other types get just
    // the name check above. Coins are counted as hand-placed Template pieces whose prefab is
    // CoinItem.
    if (const auto* l = dynamic_cast<const LevelCollectItems*>(&level))
      check("needItems", l->needItems,
            ItemsPlaced(*this, level, [&](const Piece& p) { return isItem(p) && p.itemName == l->itemName; }));
    else if (const auto* m = dynamic_cast<const LevelCollectItemsMultipleKeys*>(&level))
      check("needItems", m->needItems, ItemsPlaced(*this, level, [&](const Piece& p) {
              // Whichever key matches adds to one shared total: 3 apples and 4 pears meet a need
              // of 7.
              return isItem(p) && std::find(m->itemName.begin(), m->itemName.end(), p.itemName) != m->itemName.end();
            }));
    else if (const auto* c = dynamic_cast<const LevelCollectCoins*>(&level))
      check("needCoins", c->needCoins,
            ItemsPlaced(*this, level, [](const Piece& p) { return p.type == "Template" && p.prefab == "CoinItem"; }));
  }
}

// Builds the pieces in file order under a new root, which is returned for the caller to keep track
// of. An unknown id is logged and gives nullptr, with nothing created.
engine::SceneObject* MissionTemplates::Build(const std::string& id, engine::Scene& scene) const {
  const Template* t = Find(id);
  if (!t) {
    engine::Log::Error("missions: no template \"{}\"", id);
    return nullptr;
  }
  // BuildPiece adds a component first and fills in its fields and references afterwards, so this
  // scope spans the whole loop.
  engine::Runtime::DeferScope defer(scene.OwnerRuntime());
  auto& root = scene.CreateObject("Mission " + id);
  for (const Piece& p : t->pieces) BuildPiece(p, root, scene);
  return &root;
}

MissionTemplateBuilder MissionTemplates::Builder() const {
  // The function returned holds a shared copy of the templates, so it can outlive this object.
  // Changes made to the templates after this point don't reach it.
  auto self = std::make_shared<const MissionTemplates>(*this);
  return [self](const Level& level, engine::Scene& scene) {
    std::vector<engine::SceneObject*> roots;
    // Ids that can't be built are left out, so the result may be shorter than levelTemplates and
    // must not be matched to it by index.
    for (const std::string& name : level.levelTemplates)
      if (auto* root = self->Build(name, scene)) roots.push_back(root);
    return roots;
  };
}

}  // namespace Thornquill::Data::Levels
