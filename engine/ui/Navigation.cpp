// Keyboard and controller navigation between widgets (see UISystem.h).
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {
namespace {

using input::Key;
using input::PadButton;

// Stick travel that counts as a push, and below which it has come back.
constexpr float kStickPush = 0.5f;
// The gap between the two thresholds stops a wavering stick from counting twice: after a push at
// 0.55, a dip to 0.45 and a return to 0.55 is still the same push.
constexpr float kStickRest = 0.3f;

glm::vec2 Center(const glm::vec2 (&c)[4]) { return (c[0] + c[1] + c[2] + c[3]) * 0.25f; }

// `out` is written before the finiteness test, so use it only when this returns true.
bool CenterOf(const Selectable& s, glm::vec2& out) {
  glm::vec2 c[4];
  if (!UISystem::ScreenCorners(s, c)) return false;
  out = Center(c);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// Every selectable of a canvas in tree order, nested canvases left to their own turn.
void CollectSelectables(const SceneObject& o, const Canvas& root, std::vector<Selectable*>& out) {
  if (!o.ActiveInHierarchy()) return;
  // The starting object holds a Canvas itself, so it is exempt from the test; without that nothing
  // would be collected.
  if (&o != &root.Owner() && o.FindComponent<Canvas>()) return;
  for (auto* s : o.FindComponents<Selectable>()) out.push_back(s);
  for (SceneNode* child : o.Node().Children()) CollectSelectables(child->Owner(), root, out);
}

}  // namespace

bool UISystem::ScreenCorners(const UIElement& widget, glm::vec2 (&corners)[4]) {
  RectNode* r = widget.Rect();
  if (!r || !r->OwningCanvas()) return false;
  const auto c = r->ScreenCorners();
  for (int i = 0; i < 4; ++i) corners[i] = c[static_cast<std::size_t>(i)];
  return true;
}

bool UISystem::CanNavigateTo(const Selectable& s) const {
  if (!s.IsUsable()) return false;
  RectNode* r = s.Rect();
  if (!r) return false;
  Canvas* canvas = r->OwningCanvas();
  if (!canvas || !canvas->IsActiveAndEnabled() || !canvas->Navigable()) return false;
  const glm::vec2 size = r->Size();
  // Written as a negated "greater than" so that a NaN size is refused along with zero and negative
  // ones.
  if (!(size.x > 0.f && size.y > 0.f)) return false;
  glm::vec2 center;
  if (!CenterOf(s, center)) return false;
  // Only what the pointer could press there: a panel over it hides it from navigation too.
  UIElement* hit = Raycast(center);
  // No hit means nothing covers the centre, which is enough to be reachable.
  if (!hit) return true;
  std::vector<Ref<SceneComponent>> handlers;
  return HandlerObject(hit, handlers) == &s.Owner();
}

std::vector<Selectable*> UISystem::Navigable() const {
  std::vector<Selectable*> out;
  if (!navigationEnabled_) return out;
  const std::vector<Canvas*> canvases = Canvases();
  // Canvases are walked from last to first, so the widget that SelectNext and Move fall back to
  // comes from the last canvas that has one.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    if (!(*it)->Navigable()) continue;
    std::vector<Selectable*> found;
    CollectSelectables((*it)->Owner(), **it, found);
    for (Selectable* s : found)
      if (CanNavigateTo(*s) && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

Selectable* UISystem::Selected() const { return selected_.Get(); }

// Besides the widget, its screen centre is kept: KeepSelectionValid measures from it once the
// widget itself can no longer be asked.
void UISystem::Remember(Selectable* s) {
  selected_ = Ref<Selectable>(s);
  if (s) CenterOf(*s, selectedCenter_);
}

// Null clears the selection and counts as success. A refused widget leaves the current selection
// as it was.
bool UISystem::Select(Selectable* widget) {
  if (!widget) {
    ClearSelection();
    return true;
  }
  if (!navigationEnabled_ || !CanNavigateTo(*widget)) return false;
  Remember(widget);
  return true;
}

void UISystem::ClearSelection() { selected_.Reset(); }

void UISystem::SetNavigationEnabled(bool on) {
  navigationEnabled_ = on;
  if (!on) ClearSelection();
}

bool UISystem::SelectNext(bool backwards) {
  const std::vector<Selectable*> all = Navigable();
  if (all.empty()) return false;
  Selectable* current = selected_.Get();
  auto it = std::find(all.begin(), all.end(), current);
  // With no selection, or one that is not in the list, the step starts from an end instead of
  // moving by one.
  if (it == all.end()) {
    Remember(backwards ? all.back() : all.front());
    return true;
  }
  const auto n = static_cast<std::ptrdiff_t>(all.size());
  // Stepping back adds n - 1 instead of subtracting 1, which keeps the left side of % from going
  // negative. With 4 widgets, back from 0 gives (0 + 3) % 4 = 3 and forward from 3 gives 4 % 4 =
  // 0.
  const std::ptrdiff_t i = ((it - all.begin()) + (backwards ? n - 1 : 1)) % n;
  Remember(all[static_cast<std::size_t>(i)]);
  return true;
}

bool UISystem::Move(glm::vec2 direction) {
  // Rejects a zero or NaN direction before normalize divides by its length.
  if (!(glm::length(direction) > 0.f)) return false;
  direction = glm::normalize(direction);
  const std::vector<Selectable*> all = Navigable();
  if (all.empty()) return false;
  Selectable* current = selected_.Get();
  if (!current || std::find(all.begin(), all.end(), current) == all.end()) {
    Remember(all.front());
    return true;
  }
  // The focused widget gets the direction first. If it uses it, as a slider does for arrows along
  // its track, the focus stays put.
  if (current->Navigate(direction)) return true;
  glm::vec2 from;
  if (!CenterOf(*current, from)) return false;
  // The nearest widget ahead, straying sideways counting double.
  Selectable* best = nullptr;
  float bestScore = std::numeric_limits<float>::infinity();
  for (Selectable* s : all) {
    glm::vec2 to;
    if (s == current || !CenterOf(*s, to)) continue;
    const glm::vec2 d = to - from;
    const float ahead = glm::dot(d, direction);
    if (ahead <= 0.5f) continue;
    // The cross product with a unit direction is the sideways distance. Moving right, a widget at
    // (100, 0) scores 100, while one at (60, 30) scores 60 + 2 * 30 = 120 and loses although it is
    // closer in a straight line.
    const float aside = std::fabs(d.x * direction.y - d.y * direction.x);
    const float score = ahead + 2.f * aside;
    if (score < bestScore) {
      bestScore = score;
      best = s;
    }
  }
  if (!best) return false;
  Remember(best);
  return true;
}

// Without a usable selection this only gives a widget the focus; it takes a second call to
// activate it.
bool UISystem::ActivateSelected() {
  Selectable* s = selected_.Get();
  if (!s || !CanNavigateTo(*s)) return SelectNext();
  return s->Activate();
}

void UISystem::RequestBack() {
  backFrame_ = true;
  BackRequested.Invoke();
}

void UISystem::KeepSelectionValid() {
  // Raw() still being set while Get() gives null is what tells a destroyed widget from no
  // selection at all.
  if (!selected_.Raw()) return;  // nothing was focused
  Selectable* s = selected_.Get();
  if (s && CanNavigateTo(*s)) {
    // Refreshed while the widget is valid, so the search below starts from where it was last seen,
    // even if it had been moving.
    CenterOf(*s, selectedCenter_);
    return;
  }
  // It went away (destroyed, hidden, disabled, covered): the nearest one takes the focus.
  Selectable* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (Selectable* c : Navigable()) {
    glm::vec2 at;
    if (!CenterOf(*c, at)) continue;
    const float d = glm::length(at - selectedCenter_);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  if (best)
    Remember(best);
  else
    selected_.Reset();
}

void UISystem::ReadNavigationInput() {
  auto* rt = Runtime::TryCurrent();
  auto* in = rt ? rt->FindService<input::Input>() : nullptr;
  if (!in) return;
  // Read once, before the edit may end below, so the Enter that submits a field does not also
  // activate a widget in the same call.
  const bool typing = focused_.Get() != nullptr;
  bool back = in->PadButtonPressed(PadButton::East);
  if (in->KeyPressed(Key::Escape)) {
    if (typing)
      focused_->Unfocus();  // Escape ends the edit first
    else
      back = true;
  }
  if (typing && in->KeyPressed(Key::Return)) focused_->Submit();  // Enter ends the edit

  // The stick counts as one push until it comes back towards the middle.
  const glm::vec2 stick{in->PadAxisValue(input::PadAxis::LeftX), in->PadAxisValue(input::PadAxis::LeftY)};
  glm::ivec2 stickDir{0};
  if (std::fabs(stick.x) >= kStickPush || std::fabs(stick.y) >= kStickPush) {
    // The larger axis wins and a tie goes to horizontal: (0.6, 0.6) is a push to the right.
    if (std::fabs(stick.x) >= std::fabs(stick.y))
      stickDir.x = stick.x > 0.f ? 1 : -1;
    else
      stickDir.y = stick.y > 0.f ? -1 : 1;  // stick up is screen up
  }
  const bool stickRest = std::fabs(stick.x) < kStickRest && std::fabs(stick.y) < kStickRest;
  bool stickPushed = false;
  // Swinging straight from one direction to another counts as a new push without passing through
  // rest.
  if (stickDir != glm::ivec2(0) && stickDir != stickDirection_) {
    stickPushed = true;
    stickDirection_ = stickDir;
  } else if (stickRest) {
    stickDirection_ = glm::ivec2(0);
  }

  // Stick tracking above runs even with navigation off, so a stick already held when it is turned
  // on is not taken for a fresh push.
  if (navigationEnabled_) {
    glm::vec2 dir{0.f};
    bool tab = false, tabBack = false, activate = false;
    if (!typing) {
      if (in->KeyPressed(Key::Up)) dir = {0.f, -1.f};
      if (in->KeyPressed(Key::Down)) dir = {0.f, 1.f};
      if (in->KeyPressed(Key::Left)) dir = {-1.f, 0.f};
      if (in->KeyPressed(Key::Right)) dir = {1.f, 0.f};
      if (in->KeyPressed(Key::Tab)) {
        tab = true;
        tabBack = in->KeyHeld(Key::LeftShift) || in->KeyHeld(Key::RightShift);
      }
      activate = in->KeyPressed(Key::Return) || in->KeyPressed(Key::Space);
    }
    // Later assignments overwrite earlier ones, so one call makes at most one directional move:
    // the stick beats the pad, which beats the arrow keys. Pad input also works while a field is
    // being typed into.
    if (in->PadButtonPressed(PadButton::DpadUp)) dir = {0.f, -1.f};
    if (in->PadButtonPressed(PadButton::DpadDown)) dir = {0.f, 1.f};
    if (in->PadButtonPressed(PadButton::DpadLeft)) dir = {-1.f, 0.f};
    if (in->PadButtonPressed(PadButton::DpadRight)) dir = {1.f, 0.f};
    if (stickPushed) dir = glm::vec2(stickDir);
    activate |= in->PadButtonPressed(PadButton::South);

    // Focus changes come before activation, so pressing both together activates the newly focused
    // widget.
    if (tab) SelectNext(tabBack);
    if (dir != glm::vec2(0.f)) Move(dir);
    if (activate) ActivateSelected();
  }
  // Outside the navigation check, so back requests still arrive when navigation is off.
  if (back) RequestBack();
}

}  // namespace engine::ui
