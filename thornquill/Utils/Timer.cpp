/*
 * Adds each frame's time to the count that Ready compares.
 */
#include "thornquill/Utils/Timer.h"

#include "engine/core/Time.h"

namespace Thornquill::Utils {

void Timer::OnFrame() { curTime += engine::Time::DeltaTime(); }

}  // namespace Thornquill::Utils
