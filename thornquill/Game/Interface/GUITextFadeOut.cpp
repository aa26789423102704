#include "thornquill/Game/Interface/GUITextFadeOut.h"

#include "engine/core/Time.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Text.h"

namespace Thornquill::Game {

void GUITextFadeOut::OnFirstFrame() {
  if (textUI) textUI->SetFont(engine::ui::Font{engine::Localization::Get().Font()});
}

void GUITextFadeOut::Write(const std::string& text, float fadeTimeStep, float timeWait) {
  Start(text, fadeTimeStep, timeWait, false);
}

void GUITextFadeOut::WriteRealtime(const std::string& text) { Start(text, 0.5f, 4.f, true); }

void GUITextFadeOut::Reset() {
  if (objectToFade) objectToFade->SetActive(false);
}

void GUITextFadeOut::Start(const std::string& text, float fadeTimeStep, float timeWait, bool realTime) {
  if (objectToFade) objectToFade->SetActive(true);
  if (textUI) textUI->SetText(text);
  StopRoutine(fade_);
  fade_ = StartRoutine(Fade(fadeTimeStep, timeWait, realTime));
}

void GUITextFadeOut::SetAlpha(float a) {
  if (textUI) textUI->SetAlpha(a);
}

engine::Routine GUITextFadeOut::Fade(float fadeTimeStep, float timeWait, bool realTime) {
  SetAlpha(1.f);
  if (timeWait > 0.f) {
    if (realTime)
      co_await engine::WaitRealSeconds(timeWait);
    else
      co_await engine::WaitSeconds(timeWait);
  }
  // 100 steps of 0.01 from full strength down to nothing. Each step is due a whole number
  // of fade steps after the fade began, so frames that overshoot a step do not add up and
  // the fade takes its stated length (about 4 s for 0.04).
  auto now = [realTime] {
    return realTime ? engine::Time::RealTimeSinceStart() : static_cast<double>(engine::Time::GameTime());
  };
  const double start = now();
  for (int step = 0; step < 100; ++step) {
    SetAlpha(1.f - static_cast<float>(step) * kAlphaStep);
    const double due = start + static_cast<double>(step + 1) * fadeTimeStep;
    co_await engine::WaitUntil([now, due] { return now() >= due - 1e-6; });
  }
  if (objectToFade) objectToFade->SetActive(false);
}

}  // namespace Thornquill::Game
