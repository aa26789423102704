#pragma once
// A small gameplay scene for the player's character: a runtime with a real Bullet world,
// the data hub with a wallet, the game state hub, and a flat ground.
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Skills/SkillData.h"

namespace character_test {

struct CharacterWorld {
  engine::Runtime rt;
  engine::PhysicsWorld& physics = rt.Service<engine::PhysicsWorld>();
  std::unique_ptr<Thornquill::Data::MoneyData> money = std::make_unique<Thornquill::Data::MoneyData>();
  std::unique_ptr<Thornquill::Skills::SkillData> skills = std::make_unique<Thornquill::Skills::SkillData>();
  // The player's experience record.
  std::shared_ptr<Thornquill::Skills::SkillData::CharacterSkills> record =
      std::make_shared<Thornquill::Skills::SkillData::CharacterSkills>(
          "Rex", Thornquill::Skills::SkillData::CharType::Player, Thornquill::Skills::SkillData::Gender::Male);
  Thornquill::Data::GameData* data = nullptr;
  Thornquill::Game::GameState* hub = nullptr;
  engine::SceneObject* ground = nullptr;

  CharacterWorld() {
    engine::Time::SetTimeScale(1.f);
    engine::Layers::Define("Player");
    auto& d = rt.CreateObject("GameData");
    data = &d.AddComponent<Thornquill::Data::GameData>();
    data->moneyData = money.get();
    skills->characters.Add(record);
    data->skillData = skills.get();
    hub = &rt.CreateObject("GameState").AddComponent<Thornquill::Game::GameState>();

    ground = &rt.CreateObject("Ground");
    ground->Node().SetPosition({0.f, -0.5f, 0.f});
    ground->AddComponent<engine::BoxCollider>().SetSize({60.f, 1.f, 60.f});
  }
  ~CharacterWorld() { engine::Time::SetTimeScale(1.f); }

  // A kinematic "Player"-tagged ball that game code moves about (walks into triggers).
  engine::SceneObject& PlayerProbe(const glm::vec3& at) {
    auto& p = rt.CreateObject("PlayerProbe");
    p.SetTag("Player");
    p.Node().SetPosition(at);
    p.AddComponent<engine::RigidBody>().SetKinematic(true);
    p.AddComponent<engine::SphereCollider>().SetRadius(0.3f);
    return p;
  }

  // Seconds of game time, in fixed frames.
  void Run(float seconds) { rt.StepFrames(static_cast<int>(seconds / rt.FixedFrameTime() + 0.5f)); }
};

}  // namespace character_test
