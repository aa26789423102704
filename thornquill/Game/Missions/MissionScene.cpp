/*
 * Reads the authored quest givers and builds the scene objects that missions need from simple
 * shapes. LoadQuestGivers checks the content and returns plain records; PlaceQuestGiver turns one
 * record into a small tree of objects and hands the camera, marker and glows to a QuestGiver
 * component on the trigger child. BuildQuestArrow makes a root that follows the player and a
 * hidden child for QuestArrow to show and turn. Small local components settle a giver on the
 * ground, bob its marker and carry the arrow along.
 */
#include "thornquill/Game/Missions/MissionScene.h"

#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <set>

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "thornquill/Game/Missions/QuestArrow.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Missions/QuestGiver.h"
#include "thornquill/Game/World/WorldBuilder.h"
#include "thornquill/Game/World/WorldPopulation.h"
#include "thornquill/Utils/ContentReader.h"

namespace Thornquill::Data::Levels {

namespace {

namespace shapes = engine::render::shapes;

glm::mat4 At(const glm::vec3& p) { return glm::translate(glm::mat4(1.f), p); }

// Takes the mesh by value so that callers can move theirs in, and marks it changed before it is
// shared with the renderer. The material is plain white, which leaves the colours to those given
// to each shape.
void AddMesh(engine::SceneObject& o, engine::render::Mesh m, engine::render::Shading shading, bool shadows = true) {
  m.MarkChanged();
  auto material = engine::render::Material::Make(glm::vec4(1.f), shading);
  material->castShadows = shadows;
  o.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(m)), material);
}

// Follows a node from above, without turning with it.
class HangAbove : public engine::SceneComponent {
 public:
  // Reads as null once the followed object is gone; the hanging object then stays at its last
  // place.
  engine::Ref<engine::SceneObject> target;
  float height = 2.3f;

 protected:
  // Copies the position alone, so the target's turning never reaches this node, and does it after
  // the frame's updates so as to use the place the target has moved to.
  void OnAfterFrame() override {
    if (engine::SceneObject* t = target.Get()) Node().SetPosition(t->Node().Position() + glm::vec3(0.f, height, 0.f));
  }
};

// Puts its object on what is under it once the world's colliders are in place: a pavement
// stands above the street and the grass.
class StandOnGround : public engine::SceneComponent {
 protected:
  // The ray starts 5 above the node and is 10 long, so it finds ground from 5 above to 5 below the
  // authored height. With no hit the node keeps its height.
  void OnFirstFrame() override {
    const glm::vec3 at = Node().Position();
    const std::uint32_t ground = engine::Layers::Mask(Game::WorldLayers::kGround);
    if (auto hit = engine::PhysicsWorld::Get().Raycast(at + glm::vec3(0.f, 5.f, 0.f), {0.f, -1.f, 0.f}, 10.f, ground))
      Node().SetPosition({at.x, hit->point.y, at.z});
  }
};

// Turns slowly and bobs (the marker over a giver's head).
class Bob : public engine::SceneComponent {
 public:
  float baseY = 0.f;
  float t = 0.f;

 protected:
  // The rest height is taken on the first frame, so the local position has to be set before then;
  // a later change of height would be overwritten by OnFrame.
  void OnFirstFrame() override { baseY = Node().LocalPosition().y; }
  void OnFrame() override {
    t += engine::Time::DeltaTime();
    glm::vec3 p = Node().LocalPosition();
    // Swings 0.25 either side of the rest height, one full cycle in about 2.9 seconds (2 pi /
    // 2.2). The turn below takes 6 seconds for a full circle.
    p.y = baseY + 0.25f * std::sin(t * 2.2f);
    Node().SetLocalPosition(p);
    Node().Rotate({0.f, 60.f * engine::Time::DeltaTime(), 0.f});
  }
};

}  // namespace

std::vector<QuestGiverPlace> LoadQuestGivers(const std::filesystem::path& file) {
  const nlohmann::json json = Utils::ContentNode::ParseFile(file);
  const Utils::ContentNode root(json, file.filename().string(), "");
  std::vector<QuestGiverPlace> out;
  std::set<std::string> ids;
  for (const Utils::ContentNode& e : root["givers"].Items()) {
    QuestGiverPlace p;
    p.id = e["id"].String();
    if (p.id.empty()) e["id"].Fail("expected a name");
    // The insert reports false for an id already seen. Ids must be unique; PlaceQuestGiver also
    // uses them as object names.
    if (!ids.insert(p.id).second) e["id"].Fail("the id \"" + p.id + "\" is used twice");
    p.position = e["position"].Vec2();
    p.yaw = e.Float("yaw", 0.f);
    // An authored height is read with the limits 1.2 and 2.2; a missing one keeps the default of
    // 1.75.
    p.height = e.Has("height") ? e["height"].Float(1.2f, 2.2f) : p.height;
    p.skin = e.Color("skin", p.skin);
    p.shirt = e["shirt"].Color();
    p.trousers = e.Color("trousers", p.trousers);
    p.hat = e.Color("hat", p.hat);
    // Alpha 0 is what PlaceQuestGiver tests before it adds a brim and crown, so a giver without
    // this field goes bareheaded.
    if (!e.Has("hat")) p.hat.a = 0.f;
    out.push_back(p);
  }
  // An empty list counts as a content error, not as a town without missions.
  if (out.empty()) root["givers"].Fail("expected at least one quest giver");
  return out;
}

QuestGiver& PlaceQuestGiver(engine::SceneObject& parent, const QuestGiverPlace& place, QuestController& controller) {
  auto& root = parent.CreateChild(place.id);
  // The second authored coordinate is z. The height of 0 is provisional until StandOnGround runs
  // on the first frame.
  root.Node().SetPosition({place.position.x, 0.f, place.position.y});
  root.AddComponent<StandOnGround>();
  // The figure, its proportions from its height.
  auto& guy = root.CreateChild("Figure");
  // Only the figure is turned. Its portrait camera is a child and turns with it, while the marker,
  // glows and trigger keep the root's direction.
  guy.Node().SetEulerAngles({0.f, place.yaw, 0.f});
  const float h = place.height;
  engine::render::Mesh body;
  // At a height of 1.75 the legs come to about 0.82, the torso to 0.58 and the head radius to
  // 0.13. Widths divided by 1.75 are the sizes at that default height and scale from it; most
  // depths stay fixed.
  const float legH = 0.47f * h, torsoH = 0.33f * h, headR = 0.075f * h;
  for (float side : {-1.f, 1.f})
    shapes::Append(body, shapes::Box({0.13f * h / 1.75f, legH, 0.14f}), At({side * 0.09f, legH / 2.f, 0.f}),
                   place.trousers);
  shapes::Append(body, shapes::Box({0.44f * h / 1.75f, torsoH, 0.24f}), At({0.f, legH + torsoH / 2.f, 0.f}),
                 place.shirt);
  for (float side : {-1.f, 1.f})
    shapes::Append(body, shapes::Box({0.09f, torsoH * 0.95f, 0.1f}),
                   At({side * (0.22f * h / 1.75f + 0.06f), legH + torsoH * 0.5f, 0.f}), place.shirt);
  // The head's centre is 1.15 radii above the torso, which leaves a gap of 0.15 radii as a neck.
  // At 1.75 that puts it at about 1.55.
  const float headY = legH + torsoH + headR * 1.15f;
  shapes::Append(body, shapes::Sphere(headR, 10, 6, false), At({0.f, headY, 0.f}), place.skin);
  // A face on the front (+z): eyes and a mouth.
  const glm::vec4 dark{0.12f, 0.1f, 0.1f, 1.f};
  // The eye offsets of 0.38, 0.2 and 0.9 radii add up to a distance of about 0.997 radii, so the
  // boxes sit on the head's surface and stick half out of it.
  for (float side : {-1.f, 1.f})
    shapes::Append(body, shapes::Box({0.022f, 0.026f, 0.02f}),
                   At({side * headR * 0.38f, headY + headR * 0.2f, headR * 0.9f}), dark);
  shapes::Append(body, shapes::Box({headR * 0.6f, 0.014f, 0.02f}), At({0.f, headY - headR * 0.38f, headR * 0.88f}),
                 {0.6f, 0.25f, 0.25f, 1.f});
  if (place.hat.a > 0.f) {
    shapes::Append(body, shapes::Cylinder(headR * 1.7f, 0.02f, 12), At({0.f, headY + headR * 0.7f, 0.f}), place.hat);
    // The crown is 1.1 radii tall and raised by half of that, 0.55, so it stands on the brim.
    shapes::Append(body, shapes::Cylinder(headR * 1.05f, headR * 1.1f, 12),
                   At({0.f, headY + headR * 0.7f + headR * 0.55f, 0.f}), place.hat);
  }
  AddMesh(guy, std::move(body), engine::render::Shading::Lambert);

  // The portrait camera, in front of the face looking at it.
  auto& camObj = guy.CreateChild("PortraitCamera");
  camObj.Node().SetLocalPosition({0.f, headY + 0.05f, 1.35f});
  // LookAt takes a world point, so the figure's own position is added. The aim is set while the
  // root is still at height 0 and stays right afterwards, because StandOnGround moves camera and
  // figure together.
  camObj.Node().LookAt(guy.Node().Position() + glm::vec3(0.f, headY - 0.05f, 0.f));
  auto& cam = camObj.AddComponent<engine::render::Camera>();
  cam.fieldOfView = 35.f;
  cam.nearClip = 0.1f;
  cam.farClip = 60.f;
  // Kept off so that it doesn't draw with the scene's cameras; the quest GUI renders it by hand
  // when it needs a portrait.
  cam.SetEnabled(false);

  // The marker: a tall golden "!" turning high over the head, seen over hedges and cars.
  auto& marker = root.CreateChild("Marker");
  marker.Node().SetLocalPosition({0.f, h + 1.3f, 0.f});
  engine::render::Mesh mark;
  const glm::vec4 gold{1.f, 0.82f, 0.15f, 1.f};
  shapes::Append(mark, shapes::Box({0.22f, 0.75f, 0.22f}), At({0.f, 0.35f, 0.f}), gold);
  shapes::Append(mark, shapes::Box({0.22f, 0.22f, 0.22f}), At({0.f, -0.3f, 0.f}), gold);
  // A thin beam 40 tall, centred 20.9 up, so it begins 0.9 above the marker's origin, just clear
  // of the bar that ends at about 0.73.
  shapes::Append(mark, shapes::Cylinder(0.05f, 40.f, 6), At({0.f, 20.f + 0.9f, 0.f}), {1.f, 0.9f, 0.45f, 1.f});
  AddMesh(marker, std::move(mark), engine::render::Shading::Unlit, false);
  marker.AddComponent<Bob>();

  // Two rings of light at the feet.
  GlowEffect* glows[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    auto& glow = root.CreateChild(i == 0 ? "Glow" : "Glow2");
    engine::render::Mesh ring;
    // The smaller ring lies 0.01 higher than the larger one, so their top faces don't share a
    // plane and flicker.
    shapes::Append(ring, shapes::Cylinder(i == 0 ? 1.1f : 0.7f, 0.03f, 20), At({0.f, 0.03f + 0.01f * i, 0.f}),
                   i == 0 ? glm::vec4{1.f, 0.85f, 0.3f, 0.55f} : glm::vec4{1.f, 0.95f, 0.6f, 0.7f});
    ring.MarkChanged();
    auto material = engine::render::Material::Make(glm::vec4(1.f), engine::render::Shading::Unlit);
    material->transparent = true;
    material->castShadows = false;
    glow.AddComponent<engine::render::MeshRenderer>(std::make_shared<engine::render::Mesh>(std::move(ring)), material);
    auto& fx = glow.AddComponent<GlowEffect>();
    fx.pulsePerSecond = i == 0 ? 0.9f : 1.6f;
    glows[i] = &fx;
    glow.SetActive(false);
  }

  // The trigger the player's animal walks into; only the player's layer meets it.
  auto& trigger = root.CreateChild("Trigger");
  trigger.SetLayer(Game::PopulationLayers::kZone);
  auto& sphere = trigger.AddComponent<engine::SphereCollider>();
  // With its centre 0.8 above the root, the sphere reaches about 1.39 from the giver at ground
  // level, a little less than its radius.
  sphere.SetRadius(1.6f);
  sphere.SetCenter({0.f, 0.8f, 0.f});
  sphere.SetTrigger(true);

  // The component sits on the trigger child, so its Owner() is the trigger and not the giver's
  // root. Switching that owner off stops the meeting but leaves the figure standing.
  auto& giver = trigger.AddComponent<QuestGiver>();
  giver.giverCamera = &cam;
  giver.billBoard = &marker;
  giver.glowFxParticles = glows[0];
  giver.glowFxParticles2 = glows[1];
  giver.giverGuyTransform = &guy;
  giver.questController = &controller;
  return giver;
}

QuestArrow& BuildQuestArrow(engine::Scene& scene, engine::SceneObject* follow) {
  auto& root = scene.CreateObject("QuestArrow");
  // Places the arrow before the first frame, at the same 2.3 that HangAbove uses. Without a player
  // model it stays at the origin.
  if (follow) root.Node().SetPosition(follow->Node().Position() + glm::vec3(0.f, 2.3f, 0.f));
  auto& hang = root.AddComponent<HangAbove>();
  hang.target = follow;
  auto& arrowObj = root.CreateChild("Arrow");
  engine::render::Mesh m;
  // Pointing along the node's forward axis (+z): a shaft and a head.
  const glm::mat4 toForward = glm::rotate(glm::mat4(1.f), glm::radians(90.f), {1.f, 0.f, 0.f});
  const glm::vec4 color{0.2f, 0.9f, 0.35f, 1.f};
  shapes::Append(m, shapes::Box({0.16f, 0.08f, 0.7f}), At({0.f, 0.f, -0.15f}), color);
  // The rotation applies first and takes the cone's tip from +y to +z; the shift then puts it at
  // 0.2, where the shaft ends.
  shapes::Append(m, shapes::Cone(0.28f, 0.45f, 4), At({0.f, 0.f, 0.2f}) * toForward, color);
  AddMesh(arrowObj, std::move(m), engine::render::Shading::Unlit, false);
  // Only the child is hidden. The root stays active because QuestArrow runs its routines there.
  arrowObj.SetActive(false);
  auto& arrow = root.AddComponent<QuestArrow>();
  arrow.SetArrow(arrowObj.Node());
  return arrow;
}

}  // namespace Thornquill::Data::Levels
