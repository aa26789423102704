/*
 * Pays the player for touching a pooled coin, shows the amount, plays a sound and returns the
 * coin. `taken_` covers one stay in the world: the player's touch sets it, and enabling the coin
 * again clears it.
 */
#include "thornquill/Game/Items/Coin.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/pool/Pool.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Interface/PopupController.h"
#include "thornquill/Game/Spawning/Spawner.h"
#include "thornquill/Game/Tags.h"
#include "thornquill/Sound/SoundController.h"

namespace Thornquill::Game {

void Coin::OnEnabled() {
  taken_ = false;
  Node().SetEulerAngles({0.f, engine::Random::Range(0.f, 180.f), 0.f});
}

void Coin::OnTriggerEnter(engine::Collider& other) {
  // Two colliders of the player touching in the same step pay once.
  if (taken_ || !other.Owner().TagContains(Tags::kPlayer)) return;
  taken_ = true;
  // Without game data the coin is still used up, but nothing is paid.
  if (Data::GameData* data = Data::GameData::Instance(); data && data->moneyData) data->moneyData->AddMoney(value);
  Spawner* s = spawner.Get();
  if (s && s->popup)
    s->popup->Show(Node().Position() + glm::vec3(0.f, 1.f, 0.f), "+" + std::to_string(value), {1.f, 0.92f, 0.016f, 1.f},
                   2.f, 0.f);
  if (auto* snd = Sound::SoundController::Instance()) snd->Play(onTakeSound, volume, 1.f);
  // The return comes last, since the lines above still read this coin's position and value.
  if (s)
    s->ReturnToPool(*this);
  else
    engine::Pool::Get().Release(Owner());
}

}  // namespace Thornquill::Game
