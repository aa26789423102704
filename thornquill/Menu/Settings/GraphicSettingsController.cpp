/*
 * Keeps one quality level in step in three places: the stored preference, the level applied
 * through QualityLevels and the name on the screen. A button press reads the stored index and
 * moves it by one; SetQualityLevel wraps, applies and shows it, and the wrapped result is what
 * gets stored. ApplyStoredQuality only applies, so it needs no instance.
 */
#include "thornquill/Menu/Settings/GraphicSettingsController.h"

#include "engine/core/PrefsStore.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "thornquill/Menu/Settings/QualityLevels.h"

namespace Thornquill::Menu::Settings {

namespace {
// Not a modulo: with 4 levels, 4 and 9 both give 0, while -1 and -3 both give 3.
int Wrap(int index, int count) {
  if (count <= 0) return 0;
  if (index >= count) return 0;
  if (index < 0) return count - 1;
  return index;
}
}  // namespace

int GraphicSettingsController::IndexCurrentQuality() {
  return engine::PrefsStore::GetInt(kQualityKey, QualityLevels::Get().CurrentIndex());
}

void GraphicSettingsController::SetIndexCurrentQuality(int index) { engine::PrefsStore::SetInt(kQualityKey, index); }

void GraphicSettingsController::ApplyStoredQuality() {
  if (!engine::PrefsStore::HasKey(kQualityKey)) return;
  auto& q = QualityLevels::Get();
  const int count = q.Count();
  if (count <= 0) return;
  int index = engine::PrefsStore::GetInt(kQualityKey, 0);
  // The stored index may not fit the present list: with 4 levels a stored 6 applies level 0. The
  // preference itself is not rewritten here.
  if (index < 0 || index >= count) index = Wrap(index, count);
  q.Apply(index);
}

void GraphicSettingsController::OnFirstFrame() {
  // Nothing stored yet: keep the level the game is running at, not the lowest.
  if (!engine::PrefsStore::HasKey(kQualityKey)) SetIndexCurrentQuality(QualityLevels::Get().CurrentIndex());
  // Must come before SetQualityLevel, which takes its count from this list and applies nothing
  // while it is empty.
  namesQualitySettings = QualityLevels::Get().Names();
  SetQualityLevel(IndexCurrentQuality());
  if (moveRightButton)
    moveRightButton->Clicked().AddListener(
        [this] { SetIndexCurrentQuality(SetQualityLevel(IndexCurrentQuality() + 1)); });
  if (moveLeftButton)
    moveLeftButton->Clicked().AddListener(
        [this] { SetIndexCurrentQuality(SetQualityLevel(IndexCurrentQuality() - 1)); });
}

int GraphicSettingsController::SetQualityLevel(int index) {
  const int count = static_cast<int>(namesQualitySettings.size());
  index = Wrap(index, count);
  if (count == 0) return index;
  QualityLevels::Get().Apply(index);
  SetCurrentQualityText(index);
  return index;
}

void GraphicSettingsController::SetCurrentQualityText(int index) {
  if (!textCurrentQuailty || index < 0 || index >= static_cast<int>(namesQualitySettings.size())) return;
  auto& loc = engine::Localization::Get();
  textCurrentQuailty->SetText(loc.Text(namesQualitySettings[static_cast<std::size_t>(index)]));
  textCurrentQuailty->SetFont(engine::ui::Font{loc.Font()});
}

}  // namespace Thornquill::Menu::Settings
