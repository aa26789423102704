/*
 * Links one plot in the scene to its entry in the home data and to the controller on its parent.
 * The first frame resolves both and picks the visible state from the entry's bought flag. After
 * that the trigger events pass the entry on to the controller, which calls Bought when a purchase
 * succeeds.
 */
#include "thornquill/Game/Home/ImprovementObject.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "thornquill/Data/GameData.h"
#include "thornquill/Game/Home/ImprovementController.h"
#include "thornquill/Game/Tags.h"

namespace Thornquill::Game {

using Data::GameData;

void ImprovementObject::OnFirstFrame() {
  // Only the direct parent is searched, so the plot has to sit right under the controller's
  // object.
  if (engine::SceneObject* parent = Owner().Parent()) controller = parent->FindComponent<ImprovementController>();
  GameData* hub = GameData::Instance();
  improvement = hub && hub->homeData ? hub->homeData->FindImprovement(improvementName) : nullptr;
  // Both start hidden, whatever the scene had set, so the branches below only need to switch on
  // the one that applies.
  if (fenceGameObj) fenceGameObj->SetActive(false);
  if (improvementGameObj) improvementGameObj->SetActive(false);
  if (!improvement) {
    // Content fault: the fence stays up so the home still looks whole, and the plot offers
    // nothing rather than selling something that does not exist.
    engine::Log::Error(
        "ImprovementObject \"{}\": no improvement named \"{}\" in the home data; the plot is switched off",
        Owner().Name(), improvementName);
    if (fenceGameObj) fenceGameObj->SetActive(true);
    SetEnabled(false);
    return;
  }
  if (improvement->bought) {
    if (improvementGameObj) improvementGameObj->SetActive(true);
  } else if (fenceGameObj) {
    fenceGameObj->SetActive(true);
  }
}

void ImprovementObject::Bought() {
  if (fenceGameObj) fenceGameObj->SetActive(false);
  if (improvementGameObj) improvementGameObj->SetActive(true);
}

// The entry stays null until the first frame has found it, so earlier contacts are ignored, as are
// those of anything not tagged as the player.
void ImprovementObject::OnTriggerEnter(engine::Collider& other) {
  if (!improvement || !other.Owner().TagContains(Tags::kPlayer)) return;
  if (ImprovementController* c = controller.Get()) c->ShowImprovement(*improvement, *this);
}

void ImprovementObject::OnTriggerLeave(engine::Collider& other) {
  if (!improvement || !other.Owner().TagContains(Tags::kPlayer)) return;
  if (ImprovementController* c = controller.Get()) c->HideImprovement(improvement);
}

}  // namespace Thornquill::Game
