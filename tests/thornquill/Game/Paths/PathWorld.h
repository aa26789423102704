/*
 * Builds a complete playable scene in its constructor and then lets each test add nodes, zones,
 * controllers and walkers to it. The order of construction matters: layers come before the
 * navigation mesh, which is baked from the ground alone, and the templates are registered before
 * Place can acquire them from the pool. Tests move the player with PlayerAt and step the runtime.
 * The results come back through the hits log, filled by the player's health event, and through the
 * popup texts and the count of sounds played.
 */
#pragma once
// A small street for the path walkers: a Bullet ground slab with a navigation mesh over it,
// the game state hub with its message line, the player (stats, adapter and a kinematic
// "Player" model on the "Animal" layer), popups, a sound player, and the person and car
// templates the pool hands out.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/PrefsStore.h"
#include "engine/locale/Localization.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "tests/support/TempDir.h"
#include "tests/thornquill/Game/Player/CharacterWorld.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Interface/Popup.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Paths/PathController.h"
#include "thornquill/Game/Paths/PathPointSpawner.h"
#include "thornquill/Game/Paths/Point.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Sound/SoundController.h"
#include "thornquill/Utils/Timer.h"

namespace path_test {

using namespace Thornquill::Game;

// Goes into the language file under runAwayPolice and is later compared with the message line, so
// the check covers the lookup as well. It is pasted into JSON as it is, so it must not contain
// quotes or backslashes.
inline constexpr const char* kRunAwayText = "Run, the police are coming!";

// The runtime, the hub and the ground slab come from the base class. The pointers below refer to
// objects living in that runtime, so they are good only while the world exists.
struct PathWorld : character_test::CharacterWorld {
  testing_support::TempDir dir;
  CharacterStats* player = nullptr;
  LocomotionComponentInfo* info = nullptr;
  engine::SceneObject* model = nullptr;  // the player's model: kinematic, tagged "Player"
  PopupController* popups = nullptr;
  engine::ui::Text* messageText = nullptr;
  Thornquill::Sound::SoundController* sound = nullptr;
  // Health readings of the player after each hit it took, with the game time.
  std::vector<std::pair<float, float>> hits;

  PathWorld() {
    engine::PrefsStore::Reload();
    testing_support::WriteText(
        dir / "en.json",
        std::string(R"({"language": "en", "font": "Sans", "texts": {"runAwayPolice": ")") + kRunAwayText + "\"}}");
    engine::Localization::Get().SetFolder(dir.Path());
    // The layer has to be set before the mesh is built, because the build below takes only
    // colliders on "Ground". Cars, zones and the player's model are made later and on other
    // layers, so they leave no holes in it.
    ground->SetLayer(std::string_view("Ground"));
    engine::Layers::Define("Animal");
    engine::Layers::Define("Car");
    engine::Layers::Define("People");
    EXPECT_TRUE(engine::NavMesh::Get().BuildFromColliders(engine::Layers::Mask("Ground")));

    auto& root = rt.CreateObject("Player");
    info = &root.AddComponent<LocomotionComponentInfo>();
    model = &root.CreateChild("model");
    model->SetTag("Player");
    model->SetLayer(std::string_view("Animal"));
    // A corner far from the origin, where most tests build, until PlayerAt moves the model.
    model->Node().SetPosition({25.f, 0.f, -25.f});
    model->AddComponent<engine::RigidBody>().SetKinematic(true);
    model->AddComponent<engine::SphereCollider>().SetRadius(0.5f);
    info->modelTransform = model;
    player = &root.AddComponent<CharacterStats>();
    player->componentInfo = info;
    // High enough that the small hits of 2.5 and 3 do not come near killing the player, and easy
    // to subtract from.
    player->health = player->maxHealth = 1000.f;
    // The handler keeps a pointer to this world and logs each health change it is told of, with
    // the health after the change.
    player->HealthChanged.Subscribe([this] { hits.emplace_back(engine::Time::GameTime(), player->health); });
    hub->player = player;
    hub->playerInfo = info;

    rt.RegisterPrefab("Popup", [](engine::SceneObject& o) {
      o.CreateChild("text").AddComponent<engine::ui::Text3D>();
      o.AddComponent<Popup>();
    });
    popups = &rt.CreateObject("Popups").AddComponent<PopupController>();

    {
      auto& line = rt.CreateObject("FastMessage");
      // The scope stays open to the end of the block, so the fade gets its text and panel before
      // the scope closes.
      engine::Runtime::DeferScope scope(rt);
      auto& panel = line.CreateChild("panel");
      messageText = &panel.CreateChild("text").AddComponent<engine::ui::Text>();
      auto& fade = line.AddComponent<GUITextFadeOut>();
      fade.textUI = messageText;
      fade.objectToFade = &panel;
      hub->fastMessage = &fade;
    }

    // The clip names must match those the tests count: "carHit" for cars, and the two "ouch" clips
    // that RegisterPerson gives to people.
    sound = &Thornquill::Sound::SoundController::AddTo(
        rt.CreateObject("Sound"),
        {engine::audio::synth::Tone("carHit", 300.f, 0.05f), engine::audio::synth::Tone("ouch1", 600.f, 0.05f),
         engine::audio::synth::Tone("ouch2", 700.f, 0.05f)},
        8);

    // The two templates differ only in courage: a Walker flees when hit, a Guard strikes back.
    RegisterPerson("Walker", true);
    RegisterPerson("Guard", false);
    rt.RegisterPrefab("Car", [](engine::SceneObject& o) {
      o.SetTag("Car");
      o.SetLayer(std::string_view("Car"));
      auto& body = o.AddComponent<engine::RigidBody>();
      body.SetMass(50.f);
      auto& solid = o.AddComponent<engine::BoxCollider>();
      solid.SetSize({2.f, 1.4f, 4.f});
      // Half the height of 1.4, so the box stands on y = 0 and the car's origin lies at ground
      // level.
      solid.SetCenter({0.f, 0.7f, 0.f});
      auto& bumper = o.CreateChild("Bumper");
      // The bumper is an object of its own, so it needs the tag and layer again to be known as
      // part of a car.
      bumper.SetTag("Car");
      bumper.SetLayer(std::string_view("Car"));
      auto& trigger = bumper.AddComponent<engine::BoxCollider>();
      trigger.SetTrigger(true);
      // Reaches 0.2 beyond the body on each side and 0.4 at each end, so a touch is noticed before
      // the solid boxes meet.
      trigger.SetSize({2.4f, 1.6f, 4.8f});
      trigger.SetCenter({0.f, 0.8f, 0.f});
      auto& car = o.AddComponent<Car>();
      car.speed = 5.f;
      car.destructionForce = 400.f;
      // Must be the name of a registered template; the empty "Smoke" below is enough, as tests
      // only count how many are in use or free.
      car.onDestroyFx = "Smoke";
    });
    rt.RegisterPrefab("Smoke", [](engine::SceneObject&) {});
    rt.StepFrames(1);
  }
  ~PathWorld() { engine::PrefsStore::Reload(); }

  void RegisterPerson(const char* name, bool coward) {
    // coward is captured by value, because the template function can run long after this call has
    // returned.
    rt.RegisterPrefab(name, [coward](engine::SceneObject& o) {
      o.SetLayer(std::string_view("People"));
      o.AddComponent<engine::NavAgent>();
      o.AddComponent<Thornquill::Utils::Timer>();
      auto& h = o.AddComponent<Human>();
      h.coward = coward;
      // The base for the speeds the tests expect: 3 when walking, 6 when chasing, 9 when fleeing.
      h.speed = 3.f;
      h.damage = 2.5f;
      h.health = 10.f;
      h.attackRangeDist = 2.f;
      h.pursueRangeDist = 10.f;
      h.soundOnGetHit = {"ouch1", "ouch2"};
    });
  }

  // A path node (an object with a Point), optionally under a zone.
  Point& Node(const glm::vec3& at, engine::SceneObject* parent = nullptr) {
    auto& o = parent ? parent->CreateChild("node") : rt.CreateObject("node");
    o.Node().SetPosition(at);
    return o.AddComponent<Point>();
  }
  // A chain of nodes linked both ways.
  std::vector<Point*> Chain(const std::vector<glm::vec3>& at) {
    std::vector<Point*> out;
    for (const auto& p : at) out.push_back(&Node(p));
    for (std::size_t i = 1; i < out.size(); ++i) {
      out[i - 1]->nextPoint = out[i];
      out[i]->previousPoint = out[i - 1];
    }
    return out;
  }
  // A spawn zone: a static trigger box of that size.
  PathPointSpawner& Zone(const glm::vec3& at, const glm::vec3& size) {
    auto& o = rt.CreateObject("zone");
    o.Node().SetPosition(at);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(true);
    return o.AddComponent<PathPointSpawner>();
  }
  PathController& Controller(std::vector<std::string> names, std::vector<PathPointSpawner*> zones) {
    auto& o = rt.CreateObject("controller");
    // Open until the function returns, so names, zones and radii are all set within it. Fields
    // changed by a test afterwards are set once it has closed.
    engine::Runtime::DeferScope scope(rt);
    auto& c = o.AddComponent<PathController>();
    c.maxObjectCount = 50;
    c.spawnTime = 1.f;
    c.spawnMinRadius = 0.f;
    c.spawnMaxRadius = 10.f;
    c.spawnDestroyRadius = 200.f;
    c.popup = popups;
    c.carLayerMask = engine::Layers::Mask("Car");
    c.raycastMask = engine::Layers::Mask("Ground");
    c.movingObjectNames = std::move(names);
    for (auto* z : zones) c.spawners.emplace_back(z);
    return c;
  }

  // A walker out of the pool placed on a node by hand; with a controller it is listed there.
  template <class T>
  T& Place(const char* name, const glm::vec3& at, Point* target, PathController* ctrl = nullptr,
           const glm::quat& rotation = {1.f, 0.f, 0.f, 0.f}) {
    engine::SceneObject* o = engine::Pool::Get().Acquire(name, at, rotation);
    EXPECT_NE(o, nullptr);
    T* w = o->FindComponent<T>();
    w->target = target;
    if (ctrl) {
      w->controller = ctrl;
      ctrl->spawnedObjects.emplace_back(w);
    }
    // People have a nav agent that must be put on the spot as well; cars have none and skip this.
    if (auto* a = o->FindComponent<engine::NavAgent>()) a->Warp(at);
    return *w;
  }
  // The node the person stands on is also its first target, so on an isolated node it has nowhere
  // to go.
  Human& Person(const char* name, Point& at, Human::MoveDirection dir) {
    Human& h = Place<Human>(name, at.Node().Position(), &at);
    h.direction = dir;
    return h;
  }

  // Moves only the model, which carries the collider, and not the root with the stats. It is a
  // jump, so triggers notice it only after further frames.
  void PlayerAt(const glm::vec3& at) { model->Node().SetPosition(at); }
  std::vector<std::string> PopupTexts() const {
    std::vector<std::string> out;
    for (const auto& p : popups->popups)
      if (p) out.push_back(p->FindComponentInChildren<engine::ui::Text3D>()->GetText());
    return out;
  }
  static int Plays(std::string_view clip) { return engine::audio::AudioSystem::Get().CountPlays(clip); }
};

}  // namespace path_test
