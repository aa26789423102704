/*
 * Keeps a mission giver's marker and glow in step with its state and answers a player who touches
 * it. The marker follows active alone, while the glow also needs seen_, which OnFrame refreshes
 * from the renderer; a change of either flag goes through ShowGlow. A touch passes an active giver
 * to the quest controller, while an inactive one only writes a message on the hub's text line.
 */
#include "thornquill/Game/Missions/QuestGiver.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "thornquill/Game/Flow/GameState.h"
#include "thornquill/Game/Interface/GUITextFadeOut.h"
#include "thornquill/Game/Missions/QuestController.h"
#include "thornquill/Game/Player/CharacterStats.h"
#include "thornquill/Game/Player/LocomotionComponentInfo.h"

namespace Thornquill::Data::Levels {

void GlowEffect::Play() {
  playing_ = true;
  Owner().SetActive(true);
}

// Deactivates the whole object, so the light disappears and Play has to activate it again.
void GlowEffect::Stop() {
  playing_ = false;
  Owner().SetActive(false);
}

void GlowEffect::OnFrame() {
  if (!playing_) return;
  phase_ += engine::Time::DeltaTime() * pulsePerSecond * 6.2831853f;
  // Width and depth swing between 0.82 and 1.18 while the height stays 1; at 1.4 pulses per second
  // one swing takes about 0.71 seconds.
  const float s = 1.f + 0.18f * std::sin(phase_);
  Node().SetLocalScale({s, 1.f, s});
}

void QuestGiver::OnFirstFrame() {
  SetActiveStatus(true);
  if (!questController)
    if (Game::GameState* hub = Game::GameState::instance.Get()) questController = hub->questController;
}

void QuestGiver::SetActiveStatus(bool value) {
  active = value;
  if (engine::SceneObject* b = billBoard.Get()) b->SetActive(value);
  ShowGlow(value && seen_);
}

void QuestGiver::ShowGlow(bool shown) {
  // Both effects are optional, and one already in the wanted state is left alone.
  for (Game::IParticleEffect* fx : {glowFxParticles.Get(), glowFxParticles2.Get()}) {
    if (!fx) continue;
    if (shown && !fx->IsPlaying()) fx->Play();
    if (!shown && fx->IsPlaying()) fx->Stop();
  }
}

void QuestGiver::OnFrame() {
  // The glow plays only while someone can see the giver.
  const auto* renderer = Owner().OwnerScene().OwnerRuntime().FindService<engine::render::Renderer>();
  // Tested one unit above the node; without a renderer the giver counts as unseen.
  const bool seen = renderer && renderer->IsSeenByAnyCamera(Node().Position() + glm::vec3(0.f, 1.f, 0.f));
  if (seen == seen_) return;
  seen_ = seen;
  ShowGlow(active && seen_);
}

void QuestGiver::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(PLAYER_TAG)) return;
  if (!active) {
    NoMissionMessage();
    return;
  }
  if (QuestController* c = questController.Get()) c->PlayerNearQuestGiver(*this);
  // Turn the figure to the player, about the vertical axis only.
  engine::SceneObject* guy = giverGuyTransform.Get();
  Game::GameState* hub = Game::GameState::instance.Get();
  Game::CharacterStats* stats = hub ? hub->player.Get() : nullptr;
  if (guy && stats) {
    glm::vec3 to = stats->Node().Position() - guy->Node().Position();
    // Dropping the height keeps the figure upright. A player straight above or below it leaves no
    // direction to face, so the turn is skipped.
    to.y = 0.f;
    if (glm::length(to) > 1e-3f) guy->Node().LookAt(guy->Node().Position() + to);
  }
}

void QuestGiver::CheckIfPlayerIn(float radius) {
  if (active) return;
  Game::GameState* hub = Game::GameState::instance.Get();
  Game::LocomotionComponentInfo* info = hub ? hub->playerInfo.Get() : nullptr;
  engine::SceneNode* player = info ? info->ModelTransform() : nullptr;
  if (player && glm::distance(player->Position(), Node().Position()) <= radius) NoMissionMessage();
}

void QuestGiver::NoMissionMessage() {
  Game::GameState* hub = Game::GameState::instance.Get();
  if (Game::GUITextFadeOut* message = hub ? hub->fastMessage.Get() : nullptr)
    message->Write(engine::Localization::Get().Text("findAnotherQuestGiverForNewMission"), 0.04f, 5.f);
}

}  // namespace Thornquill::Data::Levels
