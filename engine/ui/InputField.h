#pragma once
// InputField: a line of text the player types. Clicking it takes the keyboard focus (the
// UI system sends typed text to the focused field); Enter, clicking elsewhere or Unfocus()
// ends the edit, and the end-edit listeners get the text.
//
// The character limit counts characters (UTF-8 code points), not bytes, and applies to what
// is typed; text set by code is kept whole so nothing stored is cut short.
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class InputField : public Selectable {
 public:
  const std::string& GetText() const { return text_; }
  // Listeners hear it when it changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  // 0: no limit.
  int CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit) { characterLimit_ = limit < 0 ? 0 : limit; }
  // Blinks per second of the caret while focused (0: always shown).
  float CaretBlinkRate() const { return caretBlinkRate_; }
  void SetCaretBlinkRate(float rate) { caretBlinkRate_ = rate < 0.f ? 0.f : rate; }
  bool CaretVisible() const;

  ListenerList<const std::string&>& ValueChanged() { return valueChanged_; }
  ListenerList<const std::string&>& EndEdit() { return endEdit_; }

  bool IsFocused() const { return focused_; }
  // Takes the keyboard focus (only when usable).
  void Focus();
  // Ends the edit: loses the focus and tells the end-edit listeners.
  void Unfocus();

  // Typing, as the focused field gets it. Invalid UTF-8 and control characters are dropped;
  // characters beyond the limit are refused. Returns how many characters were taken.
  int Type(std::string_view utf8);
  void Backspace();
  void Submit() { Unfocus(); }

  // The text widget that shows the text, and the one shown while it is empty.
  Ref<Text> textComponent;
  Ref<Text> placeholder;

  void OnPointerClick(const PointerEvent& e) override;
  // Enter on the focused field starts typing into it.
  bool Activate() override;
  bool IsRaycastTarget() const override { return true; }
  void Draw(DrawContext& ctx) const override;

  static int CountCharacters(std::string_view utf8);

 protected:
  void OnDisabled() override;

 private:
  void Changed();
  void Mirror();

  std::string text_;
  int characterLimit_ = 0;
  float caretBlinkRate_ = 0.85f;
  bool focused_ = false;
  double focusTime_ = 0.0;
  ListenerList<const std::string&> valueChanged_;
  ListenerList<const std::string&> endEdit_;
};

}  // namespace engine::ui
