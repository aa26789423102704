#include "thornquill/Ad/AdBreakScreen.h"

#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Text.h"

namespace Thornquill::Ad {

void AdBreakScreen::OnFirstFrame() {
  if (window) window->SetActive(false);
  auto& loc = engine::Localization::Get();
  const engine::ui::Font font{loc.Font()};
  if (showAdWarningText) {
    showAdWarningText->SetText(loc.Text("showAdWarningText"));
    showAdWarningText->SetFont(font);
  }
  if (countdownText) countdownText->SetFont(font);
}

void AdBreakScreen::Show(std::function<void()> showAd) {
  if (window) window->SetActive(true);
  // A second request during a countdown starts the count again with the new ad; it keeps
  // the speed remembered by the first, or the game would stay stopped for good afterwards.
  if (counting_) {
    StopRoutine(routine_);
  } else {
    rememberedTimeScale_ = engine::Time::TimeScale();
  }
  counting_ = true;
  routine_ = StartRoutine(Countdown(std::move(showAd)));
  if (!routine_) {  // refused: the screen is switched off
    counting_ = false;
    if (window) window->SetActive(false);
  }
}

engine::Routine AdBreakScreen::Countdown(std::function<void()> showAd) {
  engine::Time::SetTimeScale(0.f);
  SetCountdown("...");
  co_await engine::WaitRealSeconds(kStepSeconds);
  SetCountdown("..");
  co_await engine::WaitRealSeconds(kStepSeconds);
  SetCountdown(".");
  co_await engine::WaitRealSeconds(kStepSeconds);
  if (window) window->SetActive(false);
  counting_ = false;
  engine::Time::SetTimeScale(rememberedTimeScale_);
  if (showAd) showAd();
}

void AdBreakScreen::OnDisabled() {
  // Switched off mid-count (the scene ends): give the game its speed back.
  if (counting_) {
    counting_ = false;
    engine::Time::SetTimeScale(rememberedTimeScale_);
  }
}

void AdBreakScreen::SetCountdown(const char* text) {
  if (countdownText) countdownText->SetText(text);
}

}  // namespace Thornquill::Ad
