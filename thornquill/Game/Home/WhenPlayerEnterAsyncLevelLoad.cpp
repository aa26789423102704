/*
 * Alternates between two meanings of the same trigger, kept apart by blockReturningFromLevel: one
 * touch loads the area, the next one re-arms the entrance. Load starts the additive load and
 * Progress follows it frame by frame through the shared asyncLevelLoad handle, until the loading
 * screen can go.
 */
#include "thornquill/Game/Home/WhenPlayerEnterAsyncLevelLoad.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Image.h"
#include "thornquill/Game/Home/OnLevelLoadTeleport.h"
#include "thornquill/Game/Player/PlayerInput.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

void WhenPlayerEnterAsyncLevelLoad::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner().TagContains(Tags::kPlayer)) return;
  if (!blockReturningFromLevel) {
    // Set before loading starts, so the next touch takes the return path below instead of loading
    // the area again.
    blockReturningFromLevel = true;
    Load(sceneName);
    return;
  }
  // The player is back from the area: re-arm the entrance.
  blockReturningFromLevel = false;
  auto* input = other.Owner().FindComponentInParents<Game::PlayerInput>();
  engine::SceneObject* back = backTransform.Get();
  if (input && back) OnLevelLoadTeleport::PlaceAt(input->Owner(), back->Node().Position(), back->Node().Rotation());
}

void WhenPlayerEnterAsyncLevelLoad::Load(const std::string& name) {
  if (loading) loading->SetActive(true);
  asyncLevelLoad = engine::Runtime::Current().Scenes().LoadAsync(name, engine::LoadMode::Additive);
  if (IsActiveAndEnabled()) StartRoutine(Progress());
}

engine::Routine WhenPlayerEnterAsyncLevelLoad::Progress() {
  for (;;) {
    if (!asyncLevelLoad) co_return;
    if (loadingProgress) loadingProgress->SetFillAmount(asyncLevelLoad->Progress());
    // Checked before the first wait, so a load that is already done closes the screen at once. The
    // fill amount has been updated by then.
    if (asyncLevelLoad->IsDone()) {
      if (loading) loading->SetActive(false);
      co_return;
    }
    // Hands control back to the engine between checks; without it the loop would hold up the
    // frame.
    co_await engine::NextFrame();
  }
}

}  // namespace Thornquill::Game
