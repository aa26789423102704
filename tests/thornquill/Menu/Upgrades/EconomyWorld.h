#pragma once
// A gameplay scene for the economy: the data hub with the real content assets and its save
// component writing to a fresh data folder, the game state hub, a Bullet world, the English
// texts, and the player's animal with its stats, adapter and stat calculator.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/locomotion/AnimalInput.h"
#include "engine/locomotion/AnimalLocomotion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TempDir.h"
#include "thornquill/Data/GameAssets.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/SaveData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"
#include "thornquill/Game/Player/PlayerUpgrades.h"

namespace economy_test {

using namespace Thornquill;
using Skills::SkillData;

inline std::unique_ptr<Data::GameAssets> ContentAssets() { return Data::GameAssets::Load(THORNQUILL_CONTENT_DIR); }

struct EconomyWorld {
  testing_support::TempDir dir;  // the data folder
  // Declared before the runtime: the assets outlive every component that points at them.
  std::unique_ptr<Data::GameAssets> assets = ContentAssets();
  engine::Runtime rt;
  engine::PhysicsWorld& physics = rt.Service<engine::PhysicsWorld>();
  Data::GameData* data = nullptr;
  Data::SaveData* save = nullptr;
  Game::GameState* hub = nullptr;
  engine::SceneObject* playerObj = nullptr;
  engine::SceneObject* model = nullptr;
  Game::CharacterStats* stats = nullptr;
  Game::LocomotionComponentInfo* info = nullptr;
  Game::PlayerUpgrades* calc = nullptr;
  engine::AnimalLocomotion* locomotion = nullptr;

  explicit EconomyWorld(bool withPlayer = true) {
    engine::Time::SetTimeScale(1.f);
    rt.AddService<engine::Localization>(std::filesystem::path(THORNQUILL_CONTENT_DIR) / "locale");
    {
      auto& d = rt.CreateObject("GameData");
      engine::Runtime::DeferScope scope(rt);
      data = &d.AddComponent<Data::GameData>();
      assets->AttachTo(*data);
      save = &d.AddComponent<Data::SaveData>();
      data->saveData = save;
    }
    hub = &rt.CreateObject("GameState").AddComponent<Game::GameState>();
    auto& ground = rt.CreateObject("Ground");
    ground.Node().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({200.f, 1.f, 200.f});
    if (withPlayer) MakePlayer();
  }
  ~EconomyWorld() { engine::Time::SetTimeScale(1.f); }

  SkillData::CharacterSkills& Record() { return *assets->skillData.GetPlayerStats(); }

  void MakePlayer() {
    engine::Runtime::DeferScope scope(rt);
    playerObj = &rt.CreateObject("Player");
    stats = &playerObj->AddComponent<Game::CharacterStats>();
    info = &playerObj->AddComponent<Game::LocomotionComponentInfo>();
    auto& models = playerObj->CreateChild("models");
    info->characterParentObject = &models;
    model = &models.CreateChild("Dog");
    model->SetTag("Player");
    model->Node().SetPosition({0.f, 0.2f, 0.f});
    auto& body = model->AddComponent<engine::RigidBody>();
    body.SetMass(20.f);
    auto& cap = model->AddComponent<engine::CapsuleCollider>();
    cap.SetRadius(0.3f);
    cap.SetHeight(1.f);
    cap.SetCenter({0.f, 0.5f, 0.f});
    model->AddComponent<engine::AnimalInput>();
    locomotion = &model->AddComponent<engine::AnimalLocomotion>();
    info->modelTransform = model;
    info->rigidBody = &body;
    stats->componentInfo = info;
    calc = &playerObj->AddComponent<Game::PlayerUpgrades>();
    hub->player = stats;
    hub->playerInfo = info;
  }

  // Seconds of game time, in fixed frames.
  void Run(float seconds) { rt.StepFrames(static_cast<int>(seconds / rt.FixedFrameTime() + 0.5f)); }

  std::filesystem::path SaveFile() const { return dir.Path() / "fernhollow.dat"; }
};

// The progress as a fresh game start reads it back from these save-file bytes.
struct Reloaded {
  testing_support::TempDir dir;
  std::unique_ptr<Data::GameAssets> assets = ContentAssets();
  engine::Runtime rt;
  explicit Reloaded(const std::string& saveFile) {
    testing_support::WriteText(dir.Path() / "fernhollow.dat", saveFile);
    auto& d = rt.CreateObject("GameData");
    engine::Runtime::DeferScope scope(rt);
    auto& data = d.AddComponent<Data::GameData>();
    assets->AttachTo(data);
    data.saveData = &d.AddComponent<Data::SaveData>();
  }
};

}  // namespace economy_test
