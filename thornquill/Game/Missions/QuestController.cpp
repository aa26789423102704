#include "thornquill/Game/Missions/QuestController.h"

namespace Thornquill::Data::Levels {

void QuestController::DisableArrow() {}

}  // namespace Thornquill::Data::Levels
