/*
 * Folds the state of a running game into one 64-bit number, so two runs can be compared by a
 * single value. HashGameState makes a fresh StateHasher and feeds it the player, the mission
 * state, the wallet, the animals, the people and the cars in a fixed order; every Add ends in
 * Bytes. The hash depends on that order, so adding, dropping or moving a value changes the result,
 * and hashes stored before such a change no longer match.
 */
#include "thornquill/Game/Replay/StateHash.h"

#include <cstring>

#include "engine/core/Runtime.h"
#include "engine/core/SceneNode.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Data/MoneyData.h"
#include "thornquill/Game/Animals/AnimalBotBase.h"
#include "thornquill/Game/Flow/GameLinks.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Paths/Car.h"
#include "thornquill/Game/Paths/Human.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Game {

void StateHasher::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h_ ^= p[i];
    h_ *= 1099511628211ull;
  }
}

void StateHasher::Add(std::uint64_t v) {
  unsigned char b[8];
  // Lowest byte first by shifting, so the result doesn't depend on the machine's byte order:
  // 0x0102 goes in as 02, 01 and six zeros.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  Bytes(b, sizeof b);
}

void StateHasher::Add(float v) {
  std::uint32_t bits = 0;
  // 0 and -0 compare equal but hash differently.
  std::memcpy(&bits, &v, sizeof bits);
  Add(static_cast<std::uint64_t>(bits));
}

void StateHasher::Add(const glm::vec3& v) {
  Add(v.x);
  Add(v.y);
  Add(v.z);
}

void StateHasher::Add(const glm::quat& q) {
  Add(q.w);
  Add(q.x);
  Add(q.y);
  Add(q.z);
}

void StateHasher::Add(std::string_view text) {
  // The length goes first to keep neighbours apart: "ab" then "c" would otherwise hash like "a"
  // then "bc".
  Add(static_cast<std::uint64_t>(text.size()));
  Bytes(text.data(), text.size());
}

void HashMissionState(StateHasher& h, const GameState& hub) {
  h.Add(hub.scores);
  h.Add(hub.scoresMultiplier);
  h.Add(hub.whenTimeIsUpWin);
  // Adds whether it is set and not its address, which can differ between runs.
  h.Add(static_cast<bool>(hub.questController));
  const IMissionLink* missions = hub.links.missions.Get();
  h.Add(missions != nullptr && missions->HasCurrentMission());
  h.Add(hub.inMenu);
}

namespace {

void AddPose(StateHasher& h, const engine::SceneNode& node) {
  h.Add(node.Position());
  h.Add(node.Rotation());
}

// The player's object and everything under it that is active: the body that moves is a
// child (the animal's model under Models), as are its bones.
void AddTree(StateHasher& h, const engine::SceneNode& node) {
  // A switched-off node leaves out its whole subtree, name included.
  if (!node.Owner().ActiveInHierarchy()) return;
  h.Add(std::string_view(node.Owner().Name()));
  AddPose(h, node);
  for (int i = 0; i < node.ChildCount(); ++i) AddTree(h, *node.Child(i));
}

}  // namespace

std::uint64_t HashGameState(engine::Runtime& runtime) {
  StateHasher h;
  // The player: where it stands and how it is.
  GameState* hub = GameState::instance.Get();
  h.Add(hub != nullptr);
  if (hub) {
    if (CharacterStats* p = hub->player.Get()) {
      // The explicit string_view matters: a bare literal would convert to bool and pick Add(bool),
      // so all labels would hash alike.
      h.Add(std::string_view("player"));
      AddTree(h, p->Node());
      h.Add(p->health);
      h.Add(p->maxHealth);
      h.Add(p->energy);
      h.Add(p->maxEnergy);
      h.Add(p->speed);
      h.Add(p->damage);
    }
    // The locomotion's object, when it is not the player's own.
    if (LocomotionComponentInfo* info = hub->playerInfo.Get();
        info && (!hub->player || &info->Owner() != &hub->player->Owner()))
      AddTree(h, info->Node());
    h.Add(std::string_view("missions"));
    HashMissionState(h, *hub);
  }
  // The wallet.
  if (auto* data = Data::GameData::Instance(); data && data->moneyData) {
    h.Add(std::string_view("wallet"));
    h.Add(data->moneyData->Money());
    h.Add(data->moneyData->Food());
  }
  // No counts are added; the labels mark where one group ends and the next begins.
  h.Add(std::string_view("animals"));
  for (AnimalBotBase* a : runtime.FindAll<AnimalBotBase>()) {
    h.Add(std::string_view(a->Owner().Name()));
    AddPose(h, a->Node());
    h.Add(a->currHealth);
    h.Add(a->level);
  }
  h.Add(std::string_view("people"));
  for (Human* p : runtime.FindAll<Human>()) {
    h.Add(std::string_view(p->Owner().Name()));
    AddPose(h, p->Node());
    h.Add(p->currHealth);
  }
  h.Add(std::string_view("cars"));
  for (Car* c : runtime.FindAll<Car>()) {
    h.Add(std::string_view(c->Owner().Name()));
    AddPose(h, c->Node());
    h.Add(c->health);
    h.Add(c->destroyed);
  }
  return h.Value();
}

}  // namespace Thornquill::Game
