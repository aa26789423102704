// Behaviour of the widgets (their drawing is in Draw.cpp).
#include <algorithm>
#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {

// The lookup runs on each call and may find nothing, so callers test the result before using it.
RectNode* UIElement::Rect() const { return FindComponent<RectNode>(); }

// --- Selectable and Button --------------------------------------------------------------

void Selectable::SetInteractable(bool on) {
  // The flag changes before the press is released, so a pressChanged_ listener already finds the
  // widget not interactable.
  interactable_ = on;
  if (!on) SetPressed(false);
}

// Disabled wins over pressed. Both use the same grey and differ only in alpha, 0.5 against 1.
glm::vec4 Selectable::Tint() const {
  if (!interactable_) return {0.78f, 0.78f, 0.78f, 0.5f};
  if (pressed_) return {0.78f, 0.78f, 0.78f, 1.f};
  return {1.f, 1.f, 1.f, 1.f};
}

void Selectable::SetPressed(bool pressed) {
  // Keeps one event per change. Without it, the pointer-up that follows a SetInteractable(false)
  // in mid-press would report a second release.
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  pressChanged_.Invoke(pressed);
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (IsUsable()) SetPressed(true);
}

// Not tied to IsUsable as the press is, so a widget that became unusable while held is still let
// go.
void Selectable::OnPointerUp(const PointerEvent&) { SetPressed(false); }

void Selectable::OnDisabled() { SetPressed(false); }

// Returns whether the click counted. An unusable button tells its listeners nothing.
bool Button::Click() {
  if (!IsUsable()) return false;
  clicked_.Invoke();
  return true;
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

// --- Slider -----------------------------------------------------------------------------

float Slider::Clean(float v) const {
  // std::clamp lets NaN through, so bad numbers are replaced first. Even +infinity becomes min_,
  // not max_.
  if (!std::isfinite(v)) v = min_;
  v = std::clamp(v, min_, max_);
  // Rounding can leave the range, hence the second clamp to the whole numbers inside it. With a
  // range of 0.2 to 3.7, 0.2 rounds to 0 and is raised to 1, and 3.7 rounds to 4 and is lowered to
  // 3.
  if (wholeNumbers_) v = std::clamp(std::round(v), std::ceil(min_), std::floor(max_));
  return v;
}

void Slider::SetRange(float min, float max) {
  // min is settled before max because max falls back to it. Swapped bounds are put in order, as
  // Clean needs min_ <= max_.
  if (!std::isfinite(min)) min = 0.f;
  if (!std::isfinite(max)) max = min;
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  // Fits the old value into the new range, which must be stored by now because Clean reads it. A
  // value of 8 becomes 5 in a range of 0 to 5 and is reported; one that still fits raises no
  // event.
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  SetValue(value_);
}

void Slider::SetValue(float v) {
  // The cleaned value is what gets compared, so dragging on past an end of the slider does not
  // repeat the event.
  const float clean = Clean(v);
  if (clean == value_) return;
  value_ = clean;
  valueChanged_.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clean(v); }

// An empty range reads 0 instead of dividing by zero.
float Slider::NormalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.f; }

// In a range of 10 to 20, t = 0.25 gives 12.5, which Clean makes 13 when whole numbers are on.
void Slider::SetNormalizedValue(float t) { SetValue(min_ + std::clamp(t, 0.f, 1.f) * (max_ - min_)); }

// Turns the pointer into a fraction of the rectangle along the slider's direction. At x = 50 in a
// width of 200 that is 0.25 left to right and 0.75 right to left. A rectangle without extent on
// that axis gives 0.
void Slider::FollowPointer(const PointerEvent& e) {
  if (!IsUsable()) return;
  RectNode* r = Rect();
  if (!r) return;
  const glm::vec2 size = r->Size();
  const glm::vec2 p = r->ScreenToLocal(e.position);
  // Keeps the current value. A NaN carried on from here would reach Clean and throw the slider
  // back to min_.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  float t = 0.f;
  switch (direction_) {
    case Direction::LeftToRight:
      t = size.x > 0.f ? p.x / size.x : 0.f;
      break;
    case Direction::RightToLeft:
      t = size.x > 0.f ? 1.f - p.x / size.x : 0.f;
      break;
    case Direction::BottomToTop:
      // Local y is measured downwards, so the fraction is turned over for a slider that fills
      // upwards.
      t = size.y > 0.f ? 1.f - p.y / size.y : 0.f;
      break;
    case Direction::TopToBottom:
      t = size.y > 0.f ? p.y / size.y : 0.f;
      break;
  }
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  // The press itself moves the value, so a tap without any drag is enough to set it.
  FollowPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) { FollowPointer(e); }

// Returns whether the direction was used. A push across the slider's axis gives false, while a
// push against the end of the range still gives true although the value stays put.
bool Slider::Navigate(glm::vec2 direction) {
  if (!IsUsable()) return false;
  const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
  const float along = horizontal ? direction.x : -direction.y;  // screen y points down
  if (along == 0.f) return false;
  const bool reversed = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  const float step = wholeNumbers_ ? 1.f : (max_ - min_) * 0.1f;
  // The `!=` flips the sign for reversed sliders: a push to the right on a RightToLeft slider has
  // along > 0 and reversed true, so the value goes down by one step.
  SetValue(value_ + ((along > 0.f) != reversed ? step : -step));
  return true;
}

// --- InputField -------------------------------------------------------------------------

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below.
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid. This also keeps the loop below within
  // bounds.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9, 0x03 shifted by six gives 0xC0, and 0x29
    // joined to it makes 0xE9.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are not characters.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

int InputField::CountCharacters(std::string_view utf8) {
  int count = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8Length(utf8, i);
    // A byte that is not valid UTF-8 counts as one character and is stepped over, so the loop
    // always advances.
    i += n ? n : 1;
    ++count;
  }
  return count;
}

void InputField::Mirror() {
  if (auto* t = textComponent.Get()) t->SetText(text_);
  if (auto* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::Changed() {
  // The label and placeholder are brought up to date first, so listeners find them matching the
  // new text.
  Mirror();
  valueChanged_.Invoke(text_);
}

void InputField::SetText(std::string text) {
  // Equal text raises no event, so a listener that writes the same text back does not start a
  // loop.
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = std::move(text);
  Mirror();
}

bool InputField::CaretVisible() const {
  if (!focused_) return false;
  // A rate of zero or less means a steady caret, and it must be caught before the division.
  if (caretBlinkRate_ <= 0.f) return true;
  const double period = 1.0 / caretBlinkRate_;
  // The phase is counted from the moment of focus, so the caret starts out visible. At a rate of 2
  // the period is 0.5 s and the caret shows for the first 0.25 s of each.
  const double t = std::fmod(Time::RealTimeSinceStart() - focusTime_, period);
  return t < period * 0.5;
}

void InputField::Focus() {
  if (focused_ || !IsUsable()) return;
  focused_ = true;
  focusTime_ = Time::RealTimeSinceStart();
  UISystem::Get().SetFocus(this);
}

void InputField::Unfocus() {
  if (!focused_) return;
  // Cleared before the calls below, so that if one of them leads back here, endEdit_ is not raised
  // twice.
  focused_ = false;
  // This also runs from OnDisabled, so it goes on without a current runtime or a UI system rather
  // than relying on UISystem::Get.
  if (auto* rt = Runtime::TryCurrent())
    if (auto* ui = rt->FindService<UISystem>()) ui->ClearFocus(*this);
  endEdit_.Invoke(text_);
}

// Appends what is acceptable and returns how many characters that was. The pieces are gathered in
// `added` first, so a whole batch raises one change event, and none if nothing was taken.
int InputField::Type(std::string_view utf8) {
  int count = CountCharacters(text_);
  int taken = 0;
  std::string added;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8Length(utf8, i);
    if (n == 0) {
      ++i;  // not UTF-8: dropped
      continue;
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    const bool control = n == 1 && (c < 0x20 || c == 0x7F);
    if (!control) {
      // The limit is in characters, not bytes, and zero or less means no limit. With a limit of 5
      // and 4 characters present, typing "ab" takes "a" and returns 1.
      if (characterLimit_ > 0 && count >= characterLimit_) break;
      added.append(utf8.substr(i, n));
      ++count;
      ++taken;
    }
    i += n;
  }
  if (taken > 0) {
    text_ += added;
    Changed();
  }
  return taken;
}

void InputField::Backspace() {
  if (text_.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a character of several
  // bytes goes as a whole and the text is not left with half of one.
  std::size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  text_.erase(i);
  Changed();
}

void InputField::OnPointerClick(const PointerEvent&) { Focus(); }

bool InputField::Activate() {
  if (!IsUsable()) return false;
  Focus();
  return true;
}

void InputField::OnDisabled() {
  // Editing ends before the press is released, so endEdit_ comes ahead of any pressChanged_.
  Unfocus();
  Selectable::OnDisabled();
}

// --- Image ------------------------------------------------------------------------------

void Image::SetFillAmount(float amount) { fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.f, 1.f) : 0.f; }

// Returns x, y, width and height within the rectangle. With preserveAspect_, a square sprite in a
// 200 by 100 rectangle gets a 100 by 100 area at x = 50. A sprite or rectangle without size skips
// the fitting, which would divide by zero.
glm::vec4 Image::PictureArea() const {
  RectNode* r = Rect();
  const glm::vec2 size = r ? r->Size() : glm::vec2(0.f);
  glm::vec4 area{0.f, 0.f, size.x, size.y};
  if (preserveAspect_ && sprite_.size.x > 0.f && sprite_.size.y > 0.f && size.x > 0.f && size.y > 0.f) {
    const float aspect = sprite_.size.x / sprite_.size.y;
    if (size.x / size.y > aspect) {
      area.z = size.y * aspect;
      area.x = (size.x - area.z) * 0.5f;
    } else {
      area.w = size.x / aspect;
      area.y = (size.y - area.w) * 0.5f;
    }
  }
  return area;
}

// Yields four corners for a full or straight fill, a centre point followed by border points for a
// partial radial one, and nothing when there is no area to fill.
std::vector<glm::vec2> Image::FilledOutline() const {
  const glm::vec4 a = PictureArea();
  float x0 = a.x, y0 = a.y, x1 = a.x + a.z, y1 = a.y + a.w;
  const float f = type_ == Type::Filled ? fillAmount_ : 1.f;
  if (f <= 0.f || a.z <= 0.f || a.w <= 0.f) return {};
  if (type_ == Type::Filled && fillMethod_ == FillMethod::Radial360 && f < 1.f) {
    // A fan from the centre: starting straight up, clockwise on screen, `f` of a full turn.
    const glm::vec2 c{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
    const glm::vec2 half{a.z * 0.5f, a.w * 0.5f};
    std::vector<glm::vec2> pts{c};
    // One step for every five degrees, and at least two. A quarter turn takes 18 steps, which
    // makes 19 border points plus the centre.
    const int steps = std::max(2, static_cast<int>(std::ceil(f * 72.f)));
    for (int i = 0; i <= steps; ++i) {
      const float ang = math::kTwoPi * f * static_cast<float>(i) / static_cast<float>(steps);
      const glm::vec2 d{std::sin(ang), -std::cos(ang)};
      // tx and ty are the distances along the ray to the side edges and to the top or bottom edge;
      // the nearer one is where it leaves the rectangle. The huge value stands for a ray parallel
      // to an edge. Straight up with half sizes 50 and 20, ty = 20 wins.
      const float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
      const float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
      pts.push_back(c + d * std::min(tx, ty));
    }
    return pts;
  }
  if (type_ == Type::Filled && f < 1.f) {
    switch (fillMethod_) {
      case FillMethod::Horizontal:
        if (fillOrigin_ == FillOrigin::Right)
          x0 = x1 - a.z * f;
        else
          x1 = x0 + a.z * f;
        break;
      case FillMethod::Vertical:
        if (fillOrigin_ == FillOrigin::Top)
          y1 = y0 + a.w * f;
        else
          y0 = y1 - a.w * f;  // from the bottom (y grows downwards)
        break;
      // A partial radial fill has already returned above.
      case FillMethod::Radial360:
        break;
    }
  }
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// --- LayoutGroup ------------------------------------------------------------------------

void LayoutGroup::Apply() {
  // Works in three passes: measure the children into `at` and `sizes`, resize the group if asked,
  // then place the children.
  RectNode* self = Rect();
  if (!self) return;
  std::vector<RectNode*> kids;
  for (SceneNode* n : Node().Children()) {
    SceneObject& o = n->Owner();
    // Inactive children take up no room, so the others close the gap.
    if (!o.ActiveSelf()) continue;
    if (auto* r = o.FindComponent<RectNode>()) kids.push_back(r);
  }
  const glm::vec2 own = self->Size();
  const float innerW = own.x - padding.left - padding.right;
  const float innerH = own.y - padding.top - padding.bottom;

  // Top-left corners relative to the block's top left, and the block's size.
  std::vector<glm::vec2> at(kids.size());
  std::vector<glm::vec2> sizes(kids.size());
  glm::vec2 block{0.f};
  if (kind == Kind::Grid) {
    int cols = columns;
    if (cols <= 0) {
      // n cells need n widths and n - 1 gaps, so one gap is added to the room before dividing. A
      // width of 320 with cells of 100 and spacing 10 gives 330 / 110 = 3 columns.
      cols = cellSize.x + spacing.x > 0.f ? static_cast<int>((innerW + spacing.x) / (cellSize.x + spacing.x)) : 1;
      cols = std::max(1, cols);
    }
    const int n = static_cast<int>(kids.size());
    // The block is only as wide as its fullest row: two children in three columns count as two.
    // Rows round up, so seven children in three columns make (7 + 2) / 3 = 3.
    const int usedCols = std::min(cols, std::max(n, 1));
    const int rows = n > 0 ? (n + cols - 1) / cols : 0;
    for (int i = 0; i < n; ++i) {
      const auto u = static_cast<std::size_t>(i);
      sizes[u] = cellSize;
      at[u] = {static_cast<float>(i % cols) * (cellSize.x + spacing.x),
               static_cast<float>(i / cols) * (cellSize.y + spacing.y)};
    }
    if (n > 0)
      block = {static_cast<float>(usedCols) * cellSize.x + static_cast<float>(usedCols - 1) * spacing.x,
               static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y};
  } else {
    float run = 0.f;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      // Collapse the anchors to the top left, keeping the size the child has now.
      const glm::vec2 s = kids[i]->Size();
      // Done before fitContent resizes the group, so a child stretched to its parent does not
      // change size after being measured.
      kids[i]->SetAnchors({0.f, 0.f}, {0.f, 0.f});
      kids[i]->SetSizeDelta(s);
      sizes[i] = s * kids[i]->Scale();
      // The gap goes before each child but the first, so none trails. Widths 50 and 30 with
      // spacing 10 start at 0 and 60 and run to 90.
      if (i > 0) run += kind == Kind::Horizontal ? spacing.x : spacing.y;
      if (kind == Kind::Horizontal) {
        at[i] = {run, 0.f};
        run += sizes[i].x;
        block.y = std::max(block.y, sizes[i].y);
      } else {
        at[i] = {0.f, run};
        run += sizes[i].y;
        block.x = std::max(block.x, sizes[i].x);
      }
    }
    (kind == Kind::Horizontal ? block.x : block.y) = run;
  }

  if (fitContent) {
    self->SetSize({block.x + padding.left + padding.right, block.y + padding.top + padding.bottom});
  }
  // innerW and innerH were measured before the resize. A fitted group has no room to spare, so its
  // block starts right at the padding.
  const glm::vec2 avail = fitContent ? block : glm::vec2(innerW, innerH);
  const int align = static_cast<int>(childAlignment);
  // The alignment value counts row by row through a 3 by 3 grid. Value 5 gives factors 1 and 0.5:
  // right edge, middle height.
  const glm::vec2 factor{static_cast<float>(align % 3) * 0.5f, static_cast<float>(align / 3) * 0.5f};
  const glm::vec2 origin = glm::vec2(padding.left, padding.top) + (avail - block) * factor;

  for (std::size_t i = 0; i < kids.size(); ++i) {
    RectNode& k = *kids[i];
    glm::vec2 cell = at[i];
    // Inside a row, a smaller child keeps to the alignment across the row; likewise in a column.
    if (kind == Kind::Horizontal) cell.y += (block.y - sizes[i].y) * factor.y;
    if (kind == Kind::Vertical) cell.x += (block.x - sizes[i].x) * factor.x;
    k.SetAnchors({0.f, 0.f}, {0.f, 0.f});
    if (kind == Kind::Grid) k.SetSizeDelta(cellSize);
    const glm::vec2 topLeft = origin + cell;
    // The anchored position places the pivot, not the corner. With the left edge at 10, a width of
    // 40 and a pivot of 0.5, x becomes 30.
    k.SetAnchoredPosition(topLeft + k.Pivot() * sizes[i]);
  }
}

// --- Joystick and VirtualButton ---------------------------------------------------------

void Joystick::SetStartPosition(const glm::vec2& screen) {
  start_ = screen;
  hasStart_ = true;
}

void Joystick::Write(glm::vec2 v) {
  value_ = v;
  auto& in = input::Input::Get();
  if (!horizontalAxis.empty()) in.SetVirtualAxis(horizontalAxis, v.x);
  if (!verticalAxis.empty()) in.SetVirtualAxis(verticalAxis, v.y);
}

void Joystick::OnPointerDown(const PointerEvent& e) {
  // The rest position is taken once, before the stick is first moved. Reading it again later could
  // pick up a displaced stick.
  if (!hasStart_)
    if (RectNode* r = Rect()) SetStartPosition(r->ScreenPivot());
  OnDrag(e);
}

void Joystick::OnDrag(const PointerEvent& e) {
  if (!hasStart_)
    if (RectNode* r = Rect()) SetStartPosition(r->ScreenPivot());
  glm::vec2 offset = e.position - start_;
  const float len = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  if (movementRange <= 0.f) {
    offset = {0.f, 0.f};
  } else if (len > movementRange) {
    // Shortens the offset to the rim and keeps its direction. With a range of 50, (60, 80) has
    // length 100 and becomes (30, 40), which is written as (0.6, -0.8) because up counts as
    // positive.
    offset *= movementRange / len;
  }
  if (RectNode* r = Rect()) r->SetScreenPosition(start_ + offset);
  Write(movementRange > 0.f ? glm::vec2(offset.x, -offset.y) / movementRange : glm::vec2(0.f));
}

void Joystick::OnPointerUp(const PointerEvent&) {
  if (hasStart_)
    if (RectNode* r = Rect()) r->SetScreenPosition(start_);
  Write({0.f, 0.f});
}

void Joystick::OnDisabled() {
  // A stick already at zero leaves the virtual axes untouched.
  if (value_ != glm::vec2(0.f)) Write({0.f, 0.f});
}

void VirtualButton::OnPointerDown(const PointerEvent&) {
  held_ = true;
  input::Input::Get().SetVirtualButton(buttonName, true);
}

void VirtualButton::OnPointerUp(const PointerEvent&) {
  // OnDisabled also comes through here, so only a press made by this button is released.
  if (!held_) return;
  held_ = false;
  input::Input::Get().SetVirtualButton(buttonName, false);
}

void VirtualButton::OnDisabled() { OnPointerUp({}); }

}  // namespace engine::ui
