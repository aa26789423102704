/*
 * Turns the pointer changes and text edits collected for a frame into calls on widgets. Hit
 * testing flattens the enabled canvases into one list in draw order and reads it backwards, so
 * what is drawn last is hit first. A press keeps its handlers in presses_ under the pointer's id,
 * and later drags and the release go to that record, whatever lies under the pointer by then.
 * Canvases, texts, handlers and the focused field are held as Ref and tested before use, because
 * they can go away between events.
 */
#include "engine/ui/UISystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text3D.h"
#include "engine/ui/UIElement.h"

namespace engine::ui {
namespace {

struct Placed {
  UIElement* element;
  RectNode::Frame frame;
};

// Every enabled widget of a canvas in draw order (parents before children, siblings in
// order) with its frame, computed top-down; nested canvases are drawn on their own.
void Collect(const SceneObject& o, const Canvas& root, const RectNode::Frame& parent, std::vector<Placed>& out) {
  // An inactive object cuts off its whole subtree here.
  if (!o.ActiveInHierarchy()) return;
  RectNode::Frame frame = parent;
  if (&o == &root.Owner()) {
    frame = RectNode::FrameForChildrenOf(&o);
  } else {
    // Canvases() lists a nested canvas itself while it is enabled; descending into it here would
    // put its widgets in the list twice and at the wrong depth.
    if (o.FindComponent<Canvas>()) return;
    // An object without a RectNode hands its parent's frame on to its children unchanged.
    if (auto* r = o.FindComponent<RectNode>()) frame = r->FrameIn(parent);
  }
  for (auto& c : o.Components()) {
    auto* e = dynamic_cast<UIElement*>(c.get());
    // Only raycast targets are kept, so the list serves hit testing and not drawing.
    if (e && e->IsActiveAndEnabled() && e->IsRaycastTarget()) out.push_back({e, frame});
  }
  for (SceneNode* child : o.Node().Children()) Collect(child->Owner(), root, frame, out);
}

}  // namespace

UISystem::UISystem() {
  // The input service must settle its events before this one reads them each frame.
  if (auto* rt = Runtime::TryCurrent()) rt->Service<input::Input>();
}

UISystem::~UISystem() = default;

UISystem& UISystem::Get() { return Runtime::Current().Service<UISystem>(); }

// Infinities are ignored too, not clamped: 3 becomes 2, but infinity leaves the old scale. The
// test comes first because std::clamp would let a NaN through.
void UISystem::SetUiScale(float scale) {
  if (std::isfinite(scale)) uiScale_ = std::clamp(scale, kMinUiScale, kMaxUiScale);
}

void UISystem::SetScreenSize(glm::vec2 size) {
  // Written as a negation so that a NaN side is refused as well as zero and negative ones.
  if (!(size.x > 0.f && size.y > 0.f)) return;
  screen_ = size;
  if (auto* rt = Runtime::TryCurrent())
    if (auto* in = rt->FindService<input::Input>()) in->SetScreenSize(size);
}

// Enabling a canvas again gives it a new, higher sequence number, so it moves above the others of
// the same sort order. Dead references are swept out on the way.
void UISystem::Register(Canvas& c) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.Get() == &c; });
  c.sequence_ = nextSequence_++;
  canvases_.emplace_back(&c);
}

void UISystem::Unregister(Canvas& c) {
  std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.Get() == &c; });
}

void UISystem::Register(Text3D& t) {
  // Removing first keeps a text in the list once at most and moves one that is enabled again to
  // the end.
  Unregister(t);
  worldTexts_.emplace_back(&t);
}

void UISystem::Unregister(Text3D& t) {
  std::erase_if(worldTexts_, [&](const Ref<Text3D>& r) { return !r || r.Get() == &t; });
}

std::vector<Canvas*> UISystem::Canvases() const {
  std::vector<Canvas*> out;
  for (auto& r : canvases_)
    if (r && r->IsActiveAndEnabled()) out.push_back(r.Get());
  // Sort orders 1, 0, 0 with sequences 1, 2, 3 come out as sequences 2, 3, 1: the last one is
  // drawn on top.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->SortOrder() != b->SortOrder()) return a->SortOrder() < b->SortOrder();
    return a->Sequence() < b->Sequence();
  });
  return out;
}

std::vector<UIElement*> UISystem::RaycastAll(glm::vec2 screen) const {
  std::vector<Placed> drawn;
  for (Canvas* c : Canvases()) Collect(c->Owner(), *c, {}, drawn);
  std::vector<UIElement*> hits;
  // The frame of a widget without its own rectangle is really its parent's, so the Rect() test
  // must drop it before it catches points it does not cover.
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
    if (it->element->Rect() && RectNode::FrameContains(it->frame, screen)) hits.push_back(it->element);
  return hits;
}

UIElement* UISystem::Raycast(glm::vec2 screen) const {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front();
}

// The input service's live position wins. lastPositions_ answers for pointers fed directly through
// PointerDown, PointerMove and PointerUp; its entries outlive the release, so a lifted finger is
// judged by where it left.
bool UISystem::IsPointerOverUI(int pointer) const {
  if (pointer == input::kMousePointer) {
    if (auto* rt = Runtime::TryCurrent())
      if (auto* in = rt->FindService<input::Input>(); in && in->MouseSeen()) return IsOverUI(in->MousePosition());
    auto it = lastPositions_.find(pointer);
    return it != lastPositions_.end() && IsOverUI(it->second);
  }
  if (auto* rt = Runtime::TryCurrent())
    if (auto* in = rt->FindService<input::Input>())
      for (const auto& p : in->ActivePointers())
        if (p.pointer == pointer) return IsOverUI(p.position);
  auto it = lastPositions_.find(pointer);
  return it != lastPositions_.end() && IsOverUI(it->second);
}

bool UISystem::IsPointerOverUI() const {
  if (auto* rt = Runtime::TryCurrent())
    if (auto* in = rt->FindService<input::Input>()) {
      if (in->MouseSeen() && IsOverUI(in->MousePosition())) return true;
      for (const auto& p : in->ActivePointers())
        if (IsOverUI(p.position)) return true;
    }
  // Presses delivered directly may be unknown to the input service, so they are checked as well.
  for (const auto& [id, press] : presses_)
    if (IsOverUI(press.last)) return true;
  return false;
}

// Fills handlers from the nearest object, starting at the hit one, that has an enabled
// PointerHandler, and returns that object. With a label inside a button, a hit on the label yields
// the button. Disabled handlers do not count, so the walk goes on past them. The canvas test comes
// after the handler test, which lets the canvas's own object handle events.
SceneObject* UISystem::HandlerObject(UIElement* hit, std::vector<Ref<SceneComponent>>& handlers) const {
  handlers.clear();
  if (!hit) return nullptr;
  for (SceneObject* o = &hit->Owner(); o; o = o->Parent()) {
    for (auto& c : o->Components())
      if (c->IsActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) handlers.emplace_back(c.get());
    if (!handlers.empty()) return o;
    if (o->FindComponent<Canvas>()) break;  // events do not leave the canvas
  }
  return nullptr;
}

void UISystem::PointerDown(int pointer, glm::vec2 screen) {
  lastPositions_[pointer] = screen;
  if (presses_.count(pointer)) PointerUp(pointer, screen);  // a lost release: end that press first
  UIElement* hit = Raycast(screen);
  Press press;
  press.pressPosition = press.last = screen;
  SceneObject* target = HandlerObject(hit, press.handlers);
  // Stays empty when nothing handles the press. The press is recorded all the same, but it can
  // never become a click.
  press.target = Ref<SceneObject>(target);

  // Pressing anywhere but the focused field ends its edit.
  if (InputField* f = focused_.Get(); f && &f->Owner() != target) f->Unfocus();

  PointerEvent e;
  e.pointer = pointer;
  e.position = e.pressPosition = screen;
  e.hit = hit ? Ref<SceneObject>(&hit->Owner()) : Ref<SceneObject>();
  // The loop runs over a copy, and the press is stored before it, because a handler may call back
  // into PointerMove or PointerUp and change presses_. The casts below cannot fail: HandlerObject
  // stores PointerHandlers only.
  auto handlers = press.handlers;
  presses_[pointer] = std::move(press);
  for (auto& h : handlers)
    if (h && h->IsActiveAndEnabled()) dynamic_cast<PointerHandler*>(h.Get())->OnPointerDown(e);
}

void UISystem::PointerMove(int pointer, glm::vec2 screen) {
  lastPositions_[pointer] = screen;
  auto it = presses_.find(pointer);
  // Without a press there is nobody to tell: moves reach handlers only as drags.
  if (it == presses_.end()) return;
  PointerEvent e;
  e.pointer = pointer;
  e.position = screen;
  e.pressPosition = it->second.pressPosition;
  e.delta = screen - it->second.last;
  // Updated before the handlers run, so a nested move measures from the new point. From (10, 10)
  // to (14, 10) the delta is (4, 0); repeating the same point sends nothing.
  it->second.last = screen;
  if (e.delta == glm::vec2(0.f)) return;
  UIElement* hit = Raycast(screen);
  e.hit = hit ? Ref<SceneObject>(&hit->Owner()) : Ref<SceneObject>();
  auto handlers = it->second.handlers;
  for (auto& h : handlers)
    if (h && h->IsActiveAndEnabled()) dynamic_cast<PointerHandler*>(h.Get())->OnDrag(e);
}

void UISystem::PointerUp(int pointer, glm::vec2 screen) {
  lastPositions_[pointer] = screen;
  auto it = presses_.find(pointer);
  if (it == presses_.end()) return;
  Press press = std::move(it->second);
  // Erased before any handler is called, so a handler that calls PointerUp again for this pointer
  // finds no press and no second release is sent.
  presses_.erase(it);
  if (screen != press.last) {
    // Deliver the last bit of movement as a drag first.
    presses_[pointer] = press;
    PointerMove(pointer, screen);
    presses_.erase(pointer);
  }
  UIElement* hit = Raycast(screen);
  PointerEvent e;
  e.pointer = pointer;
  e.position = screen;
  e.pressPosition = press.pressPosition;
  e.hit = hit ? Ref<SceneObject>(&hit->Owner()) : Ref<SceneObject>();
  for (auto& h : press.handlers)
    if (h && h->IsActiveAndEnabled()) dynamic_cast<PointerHandler*>(h.Get())->OnPointerUp(e);
  // A click: let go over the object that was pressed.
  std::vector<Ref<SceneComponent>> now;
  SceneObject* releaseTarget = HandlerObject(hit, now);
  // Objects are compared, not widgets: pressing a button's label and releasing on its icon still
  // clicks the button. The handlers are those of the press, and one that OnPointerUp disabled gets
  // no click.
  if (press.target && releaseTarget == press.target.Get())
    for (auto& h : press.handlers)
      if (h && h->IsActiveAndEnabled()) dynamic_cast<PointerHandler*>(h.Get())->OnPointerClick(e);
}

void UISystem::SetFocus(InputField* field) {
  // The old field ends its edit before the new one is stored. If that switches text capture off
  // through ClearFocus, the call below switches it on again.
  if (InputField* old = focused_.Get(); old && old != field) old->Unfocus();
  focused_ = Ref<InputField>(field);
  if (auto* in = Runtime::TryCurrent() ? Runtime::TryCurrent()->FindService<input::Input>() : nullptr)
    in->SetTextCapture(true);
  // Without SDL's video subsystem, as in a headless run, there is no text input to start.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void UISystem::ClearFocus(InputField& field) {
  // A field that has already lost the focus must not take it, or the text capture, from the new
  // holder.
  if (focused_.Get() != &field) return;
  focused_.Reset();
  if (auto* in = Runtime::TryCurrent() ? Runtime::TryCurrent()->FindService<input::Input>() : nullptr)
    in->SetTextCapture(false);
  // SDL's text input stays on: stopped here, the first letters typed right after a click
  // that focuses a field (already queued when the click is handled) would come without
  // their text.
}

void UISystem::TypeText(std::string_view utf8) {
  if (InputField* f = focused_.Get()) f->Type(utf8);
}

void UISystem::Backspace() {
  if (InputField* f = focused_.Get()) f->Backspace();
}

void UISystem::Submit() {
  if (InputField* f = focused_.Get()) f->Submit();
}

void UISystem::OnFrameStart() {
  // Reset before the early return, so a "back" lasts one frame even without an input service.
  backFrame_ = false;
  auto* rt = Runtime::TryCurrent();
  auto* in = rt ? rt->FindService<input::Input>() : nullptr;
  if (!in) return;
  const auto changes = in->PointerChanges();  // a copy: handlers may feed the input service
  for (const auto& c : changes) {
    switch (c.kind) {
      case input::PointerChange::Kind::Down:
        ClearSelection();  // the player took the pointer: no focus ring
        PointerDown(c.pointer, c.position);
        break;
      case input::PointerChange::Kind::Move:
        PointerMove(c.pointer, c.position);
        break;
      case input::PointerChange::Kind::Up:
        PointerUp(c.pointer, c.position);
        break;
    }
  }
  // What was typed goes to the field that has the focus now (a press above may have moved it).
  for (const auto& t : in->TextEdits()) {
    if (t.kind == input::TextEdit::Kind::Type)
      TypeText(t.text);
    else
      Backspace();
  }
  // A field that went away without ending its edit gives the keys back as well.
  in->SetTextCapture(focused_.Get() != nullptr);
  // The selection is checked after the pointer and text handlers, which may have removed or
  // disabled the focused widget, and before navigation input is read.
  KeepSelectionValid();
  ReadNavigationInput();
}

}  // namespace engine::ui
