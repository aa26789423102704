/*
 * Gathers raw device events between frames and turns them into one settled picture per frame. The
 * event methods record press and release edges, summed mouse and wheel movement, and queued text
 * and pointer changes. OnFrameStart moves these into the frame state, merges keys, pad buttons and
 * on-screen buttons into named buttons, smooths the key axes and then recognises taps and swipes.
 * Named button queries read the settled state, while KeyHeld and the pad and virtual axis values
 * are read live. Bindings start from the constructor's defaults, which keys saved in PrefsStore
 * replace.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/PrefsStore.h"
#include "engine/core/Time.h"

namespace engine::input {
namespace {

constexpr const char* kPrefsPrefix = "input.";

std::string JoinKeys(const std::vector<Key>& keys) {
  std::string out;
  for (Key k : keys) {
    if (k == Key::None) continue;
    if (!out.empty()) out += ',';
    out += KeyName(k);
  }
  return out;
}

// "space,left shift" → keys; unknown names are reported and skipped.
std::vector<Key> ParseKeys(std::string_view prefsKey, const std::string& text) {
  std::vector<Key> keys;
  std::size_t start = 0;
  // The <= gives text that is empty or ends in a comma one last pass with an empty part, which
  // adds no key; end + 1 then lies past the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string_view part(text.data() + start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) {
      if (auto k = KeyFromName(part))
        keys.push_back(*k);
      else
        Log::Warning("Preference '{}' names an unknown key '{}'; it is ignored", prefsKey, part);
    }
    start = end + 1;
  }
  return keys;
}

// The value of larger size wins and keeps its sign; on a tie the first argument stays, so 1 from
// the keys beats -1 from a pad. Values are compared and not added, so the result keeps their
// range.
float Strongest(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

float ApplyDeadZone(float v, float deadZone) {
  const float m = std::fabs(v);
  if (m <= deadZone) return 0.f;
  if (deadZone >= 1.f) return 0.f;
  // Rescales what lies beyond the zone so that the output starts from 0 at its edge: with a zone
  // of 0.2, 0.6 becomes 0.4 / 0.8 = 0.5, and -0.6 becomes -0.5.
  const float scaled = std::min(1.f, (m - deadZone) / (1.f - deadZone));
  return v < 0.f ? -scaled : scaled;
}

}  // namespace

// Each Define call reads the saved keys at once, so PrefsStore has to hold its values before this
// runs.
Input::Input() {
  auto axis = [](std::string name, std::vector<Key> pos, std::vector<Key> neg, PadAxis pad) {
    AxisBinding a;
    a.name = std::move(name);
    a.positive = std::move(pos);
    a.negative = std::move(neg);
    a.usesPadAxis = true;
    a.padAxis = pad;
    return a;
  };
  DefineAxis(axis("Horizontal", {Key::D, Key::Right}, {Key::A, Key::Left}, PadAxis::LeftX));
  DefineAxis(axis("Vertical", {Key::W, Key::Up}, {Key::S, Key::Down}, PadAxis::LeftY));
  DefineButton({"Jump", {Key::Space}, {PadButton::South}});
  DefineButton({"Fire1", {Key::LeftCtrl, Key::Mouse0, Key::F}, {PadButton::West}});
  DefineButton({"Fire2", {Key::LeftAlt, Key::Mouse1}, {PadButton::East}});
  DefineButton({"Fire3", {Key::LeftShift, Key::Mouse2}, {PadButton::North}});
  DefineButton({"Submit", {Key::Return}, {PadButton::Start}});
  DefineButton({"Cancel", {Key::Escape}, {PadButton::Back}});
  DefineButton({"Pause", {Key::P}, {PadButton::Start}});
  DefineButton({"Eat", {Key::E}, {PadButton::RightShoulder}});
  DefineButton({"CameraMode", {Key::C}, {PadButton::LeftShoulder}});
  DefineButton({"FrameTimeOverlay", {Key::F3}, {}});
  DefineButton({"Fullscreen", {Key::F11}, {}});
  DefineButton({"Screenshot", {Key::F12}, {}});
}

Input& Input::Get() { return Runtime::Current().Service<Input>(); }

// --- definitions ------------------------------------------------------------------------

void Input::DefineAxis(AxisBinding axis) {
  AxisState s;
  // Taken before LoadStoredKeys replaces the lists, so that ResetBinding returns to the defined
  // keys and not to saved ones.
  s.defaultPositive = axis.positive;
  s.defaultNegative = axis.negative;
  // Kept below 1 so that ApplyDeadZone has a range left to rescale.
  axis.deadZone = std::clamp(axis.deadZone, 0.f, 0.99f);
  s.binding = std::move(axis);
  LoadStoredKeys(s);
  std::string name = s.binding.name;
  axes_[name] = std::move(s);
}

void Input::DefineButton(ButtonBinding button) {
  ButtonState s;
  s.defaultKeys = button.keys;
  s.binding = std::move(button);
  LoadStoredKeys(s);
  std::string name = s.binding.name;
  buttons_[name] = std::move(s);
}

bool Input::HasAxis(std::string_view name) const { return axes_.find(name) != axes_.end(); }
bool Input::HasButton(std::string_view name) const { return buttons_.find(name) != buttons_.end(); }

const AxisBinding* Input::FindAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? nullptr : &it->second.binding;
}

const ButtonBinding* Input::FindButton(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : &it->second.binding;
}

void Input::LoadStoredKeys(ButtonState& b) {
  const std::string key = kPrefsPrefix + b.binding.name;
  // A saved entry replaces the whole default list, even when none of its names is known and the
  // button ends up without keys.
  if (PrefsStore::HasKey(key)) b.binding.keys = ParseKeys(key, PrefsStore::GetString(key));
}

void Input::LoadStoredKeys(AxisState& a) {
  const std::string pos = kPrefsPrefix + a.binding.name;
  const std::string neg = pos + ".negative";
  if (PrefsStore::HasKey(pos)) a.binding.positive = ParseKeys(pos, PrefsStore::GetString(pos));
  if (PrefsStore::HasKey(neg)) a.binding.negative = ParseKeys(neg, PrefsStore::GetString(neg));
}

// --- rebinding --------------------------------------------------------------------------

bool Input::RebindButton(std::string_view button, std::vector<Key> keys) {
  auto it = buttons_.find(button);
  if (it == buttons_.end()) {
    Log::Warning("Cannot rebind unknown input button '{}'", button);
    return false;
  }
  // JoinKeys leaves None out of the saved text; removing it here too keeps the live list equal to
  // the one a later load gives.
  std::erase(keys, Key::None);
  // The pad buttons stay as defined; only this list changes. The button's state follows at the
  // next OnFrameStart.
  it->second.binding.keys = keys;
  PrefsStore::SetString(kPrefsPrefix + it->first, JoinKeys(keys));
  return true;
}

bool Input::RebindAxis(std::string_view axis, std::vector<Key> positive, std::vector<Key> negative) {
  auto it = axes_.find(axis);
  if (it == axes_.end()) {
    Log::Warning("Cannot rebind unknown input axis '{}'", axis);
    return false;
  }
  std::erase(positive, Key::None);
  std::erase(negative, Key::None);
  it->second.binding.positive = positive;
  it->second.binding.negative = negative;
  PrefsStore::SetString(kPrefsPrefix + it->first, JoinKeys(positive));
  PrefsStore::SetString(kPrefsPrefix + it->first + ".negative", JoinKeys(negative));
  return true;
}

void Input::ResetBinding(std::string_view name) {
  const std::string key = kPrefsPrefix + std::string(name);
  // Both maps are tried, since a button and an axis may share a name. Deleting the saved entry as
  // well lets the defined keys apply the next time the name is defined.
  if (auto it = buttons_.find(name); it != buttons_.end()) {
    it->second.binding.keys = it->second.defaultKeys;
    PrefsStore::DeleteKey(key);
  }
  if (auto it = axes_.find(name); it != axes_.end()) {
    it->second.binding.positive = it->second.defaultPositive;
    it->second.binding.negative = it->second.defaultNegative;
    PrefsStore::DeleteKey(key);
    PrefsStore::DeleteKey(key + ".negative");
  }
}

// --- queries ----------------------------------------------------------------------------

void Input::WarnUnknown(std::string_view kind, std::string_view name) const {
  std::string id = std::string(kind) + ":" + std::string(name);
  if (std::find(warned_.begin(), warned_.end(), id) != warned_.end()) return;
  warned_.push_back(id);
  Log::Warning("No input {} named '{}'", kind, name);
}

float Input::KeyAxisValue(const AxisBinding& a) const {
  float v = 0.f;
  // A side counts once however many of its keys are held: D with Right gives 1, and D with Left
  // gives 1 - 1 = 0. KeyHeld also mutes letter keys during text capture, while the arrows go on
  // working.
  for (Key k : a.positive)
    if (KeyHeld(k)) {
      v += 1.f;
      break;
    }
  for (Key k : a.negative)
    if (KeyHeld(k)) {
      v -= 1.f;
      break;
    }
  return v;
}

float Input::PadAxisValue(const AxisBinding& a) const {
  if (!a.usesPadAxis) return 0.f;
  float v = 0.f;
  for (const Pad& p : pads_)
    if (p.connected) v = Strongest(v, ApplyDeadZone(p.axes[static_cast<std::size_t>(a.padAxis)], a.deadZone));
  return v;
}

float Input::VirtualAxisValue(std::string_view name) const {
  auto it = virtualAxes_.find(name);
  return it == virtualAxes_.end() ? 0.f : it->second;
}

float Input::AxisRaw(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    WarnUnknown("axis", name);
    return 0.f;
  }
  const AxisBinding& a = it->second.binding;
  // Keys count in full at once here, whereas Axis uses their smoothed value from the last
  // OnFrameStart. Pad and virtual values enter both in the same way.
  return Strongest(Strongest(KeyAxisValue(a), PadAxisValue(a)), VirtualAxisValue(name));
}

float Input::Axis(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    WarnUnknown("axis", name);
    return 0.f;
  }
  const AxisBinding& a = it->second.binding;
  return Strongest(Strongest(it->second.smoothed, PadAxisValue(a)), VirtualAxisValue(name));
}

bool Input::ButtonHeld(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    WarnUnknown("button", name);
    return false;
  }
  // Settled once per frame, so the answer holds until the next OnFrameStart whatever events arrive
  // meanwhile.
  return it->second.frame.held;
}

bool Input::ButtonPressed(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    WarnUnknown("button", name);
    return false;
  }
  return it->second.frame.pressed;
}

bool Input::ButtonReleased(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    WarnUnknown("button", name);
    return false;
  }
  return it->second.frame.released;
}

bool Input::IsTextKey(Key key) {
  const int k = static_cast<int>(key);
  // Relies on Key listing A to Z and Digit0 to Digit9 each in one unbroken run. Return, Escape and
  // the arrows are not text keys, so they still answer during capture.
  return (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z)) ||
         (k >= static_cast<int>(Key::Digit0) && k <= static_cast<int>(Key::Digit9)) || key == Key::Space;
}

bool Input::KeyHeld(Key key) const {
  if (textCapture_ && IsTextKey(key)) return false;
  // Reads the live key, so the answer can change within a frame; KeyPressed and KeyReleased read
  // the state fixed at frame start.
  return key != Key::None && key < Key::Count && keys_[static_cast<std::size_t>(key)].held;
}
bool Input::KeyPressed(Key key) const {
  if (textCapture_ && IsTextKey(key)) return false;
  return key != Key::None && key < Key::Count && keyFrame_[static_cast<std::size_t>(key)].pressed;
}
bool Input::KeyReleased(Key key) const {
  if (textCapture_ && IsTextKey(key)) return false;
  return key != Key::None && key < Key::Count && keyFrame_[static_cast<std::size_t>(key)].released;
}

std::vector<ActivePointer> Input::ActivePointers() const {
  std::vector<ActivePointer> out;
  for (const auto& t : tracks_) out.push_back({t.pointer, t.position, t.start});
  // Pointers that are not tracked for gestures (the mouse with mouse gestures off).
  if (mouseLeftHeld_ && std::none_of(out.begin(), out.end(), [](auto& p) { return p.pointer == kMousePointer; }))
    out.push_back({kMousePointer, mouse_, mouse_});
  // A finger that went down after the last OnFrameStart has no track yet; its present position
  // stands in for its start.
  for (const auto& [id, pos] : touches_)
    if (std::none_of(out.begin(), out.end(), [id = id](auto& p) { return p.pointer == id; }))
      out.push_back({id, pos, pos});
  return out;
}

// --- raw events -------------------------------------------------------------------------

void Input::Press(Edge& e) {
  if (e.held) return;  // a held key repeating
  e.held = true;
  // Stays set through a later Release until OnFrameStart clears it, so a tap shorter than a frame
  // is not lost.
  e.downSeen = true;
}

void Input::Release(Edge& e) {
  if (!e.held) return;
  e.held = false;
  e.upSeen = true;
}

void Input::KeyDown(Key key) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::KeyDown, static_cast<std::int32_t>(key)});
  if (key == Key::None || key >= Key::Count) return;
  Press(keys_[static_cast<std::size_t>(key)]);
}

void Input::TypeText(std::string_view utf8) {
  const Outer o(eventDepth_);
  if (utf8.empty()) return;
  Note(o, {InputEvent::Kind::TextTyped, 0, 0, {0.f, 0.f}, {0.f, 0.f}, std::string(utf8)});
  textPending_.push_back({TextEdit::Kind::Type, std::string(utf8)});
}

void Input::TextBackspace() {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::TextBackspace});
  // Shares one queue with typed text, so the order of edits is kept: type a, backspace, type b
  // stays three entries in that order.
  textPending_.push_back({TextEdit::Kind::Backspace, {}});
}

void Input::KeyUp(Key key) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::KeyUp, static_cast<std::int32_t>(key)});
  if (key == Key::None || key >= Key::Count) return;
  Release(keys_[static_cast<std::size_t>(key)]);
}

void Input::PointerEvent(PointerChange::Kind kind, int pointer, glm::vec2 position) {
  pointerPending_.push_back({kind, pointer, position});
}

void Input::MouseMoved(glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::MouseMoved, 0, 0, position});
  const bool moved = !mouseSeen_ || position != mouse_;
  // The first position has no earlier one to differ from and adds nothing. Later ones add up: 100
  // to 110 to 125 within a frame gives 25.
  if (mouseSeen_) mouseDeltaPending_ += position - mouse_;
  mouse_ = position;
  mouseSeen_ = true;
  if (mouseLeftHeld_ && moved) PointerEvent(PointerChange::Kind::Move, kMousePointer, position);
}

void Input::MouseMotion(glm::vec2 position, glm::vec2 relative) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::MouseMotion, 0, 0, position, relative});
  // Uses the movement as reported and not the change of position, so the delta grows even when the
  // position stays put.
  mouseDeltaPending_ += relative;
  mouse_ = position;
  mouseSeen_ = true;
  if (mouseLeftHeld_) PointerEvent(PointerChange::Kind::Move, kMousePointer, mouse_);
}

void Input::MouseButtonDown(int button, glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::MouseButtonDown, button, 0, position});
  if (button < 0 || button > 2) return;
  // Brings the position up to date first. The left button is not marked held yet, so a new press
  // queues Down without a Move before it.
  MouseMoved(position);
  Press(keys_[static_cast<std::size_t>(Key::Mouse0) + static_cast<std::size_t>(button)]);
  if (button == 0 && !mouseLeftHeld_) {
    mouseLeftHeld_ = true;
    PointerEvent(PointerChange::Kind::Down, kMousePointer, position);
  }
}

void Input::MouseButtonUp(int button, glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::MouseButtonUp, button, 0, position});
  if (button < 0 || button > 2) return;
  // The left button still counts as held here, so if the position changed, a last Move to the
  // release point is queued ahead of Up.
  MouseMoved(position);
  Release(keys_[static_cast<std::size_t>(Key::Mouse0) + static_cast<std::size_t>(button)]);
  if (button == 0 && mouseLeftHeld_) {
    mouseLeftHeld_ = false;
    PointerEvent(PointerChange::Kind::Up, kMousePointer, position);
  }
}

void Input::MouseWheel(float steps) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::MouseWheel, 0, 0, {steps, 0.f}});
  wheelPending_ += steps;
}

void Input::TouchDown(int finger, glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::TouchDown, finger, 0, position});
  if (finger < 0) return;
  // The position goes by value, since TouchUp erases the entry it is read from. The queue then
  // holds an Up before the new Down of the same finger.
  if (touches_.count(finger)) TouchUp(finger, touches_[finger]);  // a lost "up": end it first
  touches_[finger] = position;
  PointerEvent(PointerChange::Kind::Down, finger, position);
}

void Input::TouchMoved(int finger, glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::TouchMoved, finger, 0, position});
  auto it = touches_.find(finger);
  if (it == touches_.end()) return;
  it->second = position;
  PointerEvent(PointerChange::Kind::Move, finger, position);
}

void Input::TouchUp(int finger, glm::vec2 position) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::TouchUp, finger, 0, position});
  auto it = touches_.find(finger);
  if (it == touches_.end()) return;
  touches_.erase(it);
  PointerEvent(PointerChange::Kind::Up, finger, position);
}

Input::Pad& Input::PadSlot(int pad) {
  const auto i = static_cast<std::size_t>(std::max(pad, 0));
  // Growing may move the pads in memory, so a reference from an earlier call must not be kept
  // across this one. Callers turn negative numbers away first, though max would map them to 0.
  if (pads_.size() <= i) pads_.resize(i + 1);
  return pads_[i];
}

void Input::PadConnected(int pad) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::PadConnected, pad});
  if (pad < 0) return;
  PadSlot(pad).connected = true;
}

void Input::PadDisconnected(int pad) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::PadDisconnected, pad});
  if (pad < 0 || static_cast<std::size_t>(pad) >= pads_.size()) return;
  Pad& p = pads_[static_cast<std::size_t>(pad)];
  // The slot itself stays, since its index is the pad's number. Buttons are released and axes
  // zeroed so that nothing is still held when the pad comes back.
  for (Edge& b : p.buttons) Release(b);
  p.axes.fill(0.f);
  p.connected = false;
}

bool Input::PadIsConnected(int pad) const {
  return pad >= 0 && static_cast<std::size_t>(pad) < pads_.size() && pads_[static_cast<std::size_t>(pad)].connected;
}

int Input::PadCount() const {
  return static_cast<int>(std::count_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.connected; }));
}

void Input::PadButtonDown(int pad, PadButton button) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::PadButtonDown, pad, static_cast<std::int32_t>(button)});
  if (pad < 0 || button >= PadButton::Count) return;
  Pad& p = PadSlot(pad);
  p.connected = true;
  Press(p.buttons[static_cast<std::size_t>(button)]);
}

void Input::PadButtonUp(int pad, PadButton button) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::PadButtonUp, pad, static_cast<std::int32_t>(button)});
  if (pad < 0 || button >= PadButton::Count || !PadIsConnected(pad)) return;
  Release(pads_[static_cast<std::size_t>(pad)].buttons[static_cast<std::size_t>(button)]);
}

void Input::PadAxisMoved(int pad, PadAxis axis, float value) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::PadAxisMoved, pad, static_cast<std::int32_t>(axis), {value, 0.f}});
  // A NaN would pass through clamp and spread into the axis values, so it is dropped and the last
  // value stands.
  if (pad < 0 || axis >= PadAxis::Count || !std::isfinite(value)) return;
  Pad& p = PadSlot(pad);
  p.connected = true;
  const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
  // Triggers run from 0 to 1 and the other axes from -1 to 1, so a trigger reported as -0.3
  // becomes 0.
  p.axes[static_cast<std::size_t>(axis)] = std::clamp(value, trigger ? 0.f : -1.f, 1.f);
}

bool Input::PadButtonHeld(PadButton button) const {
  return button < PadButton::Count && padButtonFrame_[static_cast<std::size_t>(button)].held;
}

bool Input::PadButtonPressed(PadButton button) const {
  return button < PadButton::Count && padButtonFrame_[static_cast<std::size_t>(button)].pressed;
}

float Input::PadAxisValue(PadAxis axis) const {
  if (axis >= PadAxis::Count) return 0.f;
  float v = 0.f;
  for (const Pad& p : pads_)
    if (p.connected) v = Strongest(v, p.axes[static_cast<std::size_t>(axis)]);
  return v;
}

void Input::SetVirtualAxis(std::string_view axis, float value) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::VirtualAxis, 0, 0, {value, 0.f}, {0.f, 0.f}, std::string(axis)});
  if (!std::isfinite(value)) value = 0.f;
  auto it = virtualAxes_.find(axis);
  if (it == virtualAxes_.end()) it = virtualAxes_.emplace(std::string(axis), 0.f).first;
  // The value stands until it is set again, as OnFrameStart does not reset it; the caller has to
  // send 0 on letting go.
  it->second = std::clamp(value, -1.f, 1.f);
}

void Input::SetVirtualButton(std::string_view button, bool held) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::VirtualButton, held ? 1 : 0, 0, {0.f, 0.f}, {0.f, 0.f}, std::string(button)});
  auto it = virtualButtons_.find(button);
  if (it == virtualButtons_.end()) it = virtualButtons_.emplace(std::string(button), Edge{}).first;
  if (held)
    Press(it->second);
  else
    Release(it->second);
}

// --- the frame --------------------------------------------------------------------------

Input::FrameState Input::Settle(const FrameState& before, bool heldNow, bool anyDown) {
  FrameState s;
  s.held = heldNow;
  // A press and release between two frames still counts as both, in that frame.
  s.pressed = !before.held && (heldNow || anyDown);
  // Judges the union of all sources: with Space held, a tap of the pad's South gives Jump neither
  // a press nor a release, as before.held and heldNow are both true.
  s.released = (before.held || anyDown) && !heldNow;
  return s;
}

bool Input::AnyPadButtonHeld(const std::vector<PadButton>& buttons) const {
  for (const Pad& p : pads_)
    if (p.connected)
      for (PadButton b : buttons)
        if (p.buttons[static_cast<std::size_t>(b)].held) return true;
  return false;
}

bool Input::AnyPadButtonDown(const std::vector<PadButton>& buttons) const {
  // Does not ask for connected, unlike AnyPadButtonHeld: a press just before the pad was unplugged
  // still counts for its frame.
  for (const Pad& p : pads_)
    for (PadButton b : buttons)
      if (p.buttons[static_cast<std::size_t>(b)].downSeen) return true;
  return false;
}

void Input::WindowFocusLost() {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::FocusLost});
  // A latch: regaining focus before the frame starts does not clear it, so the loss still shows
  // for one frame.
  focusLostPending_ = true;
  windowFocused_ = false;
}

void Input::WindowFocusGained() {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::FocusGained});
  windowFocused_ = true;
}

void Input::SetScreenSize(glm::vec2 size) {
  const Outer o(eventDepth_);
  Note(o, {InputEvent::Kind::ScreenSize, 0, 0, size});
  screen_ = size;
}

// Feeds a noted event back through the method that noted it, so the same checks and state changes
// apply. The fields read here must match those the method passes to Note: a pad axis carries the
// pad in code, the axis in code2 and the value in a.x. A new kind needs a case here too.
void Input::Apply(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::KeyDown:
      KeyDown(static_cast<Key>(e.code));
      break;
    case Kind::KeyUp:
      KeyUp(static_cast<Key>(e.code));
      break;
    case Kind::MouseMoved:
      MouseMoved(e.a);
      break;
    case Kind::MouseMotion:
      MouseMotion(e.a, e.b);
      break;
    case Kind::MouseButtonDown:
      MouseButtonDown(e.code, e.a);
      break;
    case Kind::MouseButtonUp:
      MouseButtonUp(e.code, e.a);
      break;
    case Kind::MouseWheel:
      MouseWheel(e.a.x);
      break;
    case Kind::TouchDown:
      TouchDown(e.code, e.a);
      break;
    case Kind::TouchMoved:
      TouchMoved(e.code, e.a);
      break;
    case Kind::TouchUp:
      TouchUp(e.code, e.a);
      break;
    case Kind::FocusLost:
      WindowFocusLost();
      break;
    case Kind::FocusGained:
      WindowFocusGained();
      break;
    case Kind::PadConnected:
      PadConnected(e.code);
      break;
    case Kind::PadDisconnected:
      PadDisconnected(e.code);
      break;
    case Kind::PadButtonDown:
      PadButtonDown(e.code, static_cast<PadButton>(e.code2));
      break;
    case Kind::PadButtonUp:
      PadButtonUp(e.code, static_cast<PadButton>(e.code2));
      break;
    case Kind::PadAxisMoved:
      PadAxisMoved(e.code, static_cast<PadAxis>(e.code2), e.a.x);
      break;
    case Kind::VirtualAxis:
      SetVirtualAxis(e.name, e.a.x);
      break;
    case Kind::VirtualButton:
      SetVirtualButton(e.name, e.code != 0);
      break;
    case Kind::ScreenSize:
      SetScreenSize(e.a);
      break;
    case Kind::TextTyped:
      TypeText(e.name);
      break;
    case Kind::TextBackspace:
      TextBackspace();
      break;
    case Kind::Count:
      break;
  }
}

// Describes the state that later events build on. Applied to an Input that has not seen the mouse,
// the MouseMoved entry sets the position without a delta, so the next move is measured from the
// right place. Held keys, touches and axis values are not included.
std::vector<InputEvent> Input::StandingEvents() const {
  std::vector<InputEvent> out;
  out.push_back({InputEvent::Kind::ScreenSize, 0, 0, screen_});
  for (std::size_t i = 0; i < pads_.size(); ++i)
    if (pads_[i].connected) out.push_back({InputEvent::Kind::PadConnected, static_cast<std::int32_t>(i)});
  if (mouseSeen_) out.push_back({InputEvent::Kind::MouseMoved, 0, 0, mouse_});
  return out;
}

void Input::OnFrameStart() {
  // Runs before the pending state is consumed, so the events noted since the last call belong to
  // the frame announced here.
  if (observer_) observer_->OnInputFrame(Time::UnscaledDeltaTime());
  focusLostFrame_ = focusLostPending_;
  focusLostPending_ = false;
  textFrame_ = std::move(textPending_);
  textPending_.clear();
  // Keys: a single source each.
  for (std::size_t i = 0; i < kKeyCount; ++i) {
    const Edge& e = keys_[i];
    // Edges are taken as they are, so a key released and pressed again between frames is held,
    // pressed and released at once; Settle would report a plain hold.
    keyFrame_[i] = FrameState{e.held, e.downSeen, e.upSeen};
  }
  // Buttons: the union of their keys, controller buttons and the on-screen button.
  for (auto& [name, b] : buttons_) {
    bool held = false, down = false;
    for (Key k : b.binding.keys) {
      // Skipped key by key, so Jump still answers the pad while text is typed. If only Space held
      // it when capture begins, Jump reads as released in the next frame.
      if (textCapture_ && IsTextKey(k)) continue;
      held |= keys_[static_cast<std::size_t>(k)].held;
      down |= keys_[static_cast<std::size_t>(k)].downSeen;
    }
    held |= AnyPadButtonHeld(b.binding.padButtons);
    down |= AnyPadButtonDown(b.binding.padButtons);
    if (auto v = virtualButtons_.find(name); v != virtualButtons_.end()) {
      held |= v->second.held;
      down |= v->second.downSeen;
    }
    b.frame = Settle(b.frame, held, down);
  }
  for (std::size_t i = 0; i < kPadButtonCount; ++i) {
    const std::vector<PadButton> one{static_cast<PadButton>(i)};
    padButtonFrame_[i] = Settle(padButtonFrame_[i], AnyPadButtonHeld(one), AnyPadButtonDown(one));
  }
  // Cleared only now, after the key, button and pad states have all read them; held itself carries
  // over into the next frame.
  for (auto& e : keys_) e.downSeen = e.upSeen = false;
  for (auto& p : pads_)
    for (auto& e : p.buttons) e.downSeen = e.upSeen = false;
  for (auto& [name, e] : virtualButtons_) e.downSeen = e.upSeen = false;

  mouseDeltaFrame_ = mouseDeltaPending_;
  mouseDeltaPending_ = {0.f, 0.f};
  wheelFrame_ = wheelPending_;
  wheelPending_ = 0.f;

  // Smoothed key axes follow real time, so menus answer keys while the game is paused.
  const float dt = Time::UnscaledDeltaTime();
  for (auto& [name, a] : axes_) {
    const float target = KeyAxisValue(a.binding);
    float& v = a.smoothed;
    if (target != 0.f) {
      if (v * target < 0.f) v = 0.f;  // the other side snaps through zero
      const float step = a.binding.sensitivity * dt;
      // With sensitivity 3 and a frame of 0.1 s, v climbs 0.3, 0.6, 0.9 and then stops at 1.
      v = target > 0.f ? std::min(target, v + step) : std::max(target, v - step);
    } else {
      const float step = a.binding.gravity * dt;
      // Falls back at its own rate and stops at 0: from 0.2 a step of 0.3 gives 0 and not -0.1.
      v = v > 0.f ? std::max(0.f, v - step) : std::min(0.f, v + step);
    }
  }

  pointerFrame_ = std::move(pointerPending_);
  pointerPending_.clear();
  // Comes last, so a tap or swipe listener finds the whole frame settled. Pointer events it raises
  // go to pointerPending_ and not to the list being walked.
  SettleGestures(pointerFrame_);
}

void Input::SettleGestures(const std::vector<PointerChange>& changes) {
  // Read once for the whole batch, so a press and release settled in the same frame last 0
  // seconds.
  const double now = Time::RealTimeSinceStart();
  // Swipes also carry their movement in reference units: a referenceHeight of 1080 on a screen 540
  // high gives 2, so 100 becomes 200. Without a known height the factor is 1.
  const float unit = screen_.y > 0.f ? gestures_.referenceHeight / screen_.y : 1.f;
  for (const PointerChange& c : changes) {
    if (c.pointer == kMousePointer && !gestures_.mouseGestures) continue;
    auto it =
        std::find_if(tracks_.begin(), tracks_.end(), [&](const PointerTrack& t) { return t.pointer == c.pointer; });
    switch (c.kind) {
      case PointerChange::Kind::Down:
        if (it != tracks_.end()) tracks_.erase(it);
        tracks_.push_back({c.pointer, c.position, c.position, now});
        break;
      case PointerChange::Kind::Move:
        if (it != tracks_.end()) it->position = c.position;
        break;
      case PointerChange::Kind::Up: {
        if (it == tracks_.end()) break;
        // Copied because the erase invalidates the iterator. The track goes before the listeners
        // run, so they no longer find it in ActivePointers.
        const PointerTrack t = *it;
        tracks_.erase(it);
        const glm::vec2 delta = c.position - t.start;
        const float distance = glm::length(delta);
        const float duration = static_cast<float>(now - t.startTime);
        // Start, end and time decide, not the path between: a quick trip out and back to the start
        // is a tap. A hold or drag that outlasts both time limits is neither.
        if (distance <= gestures_.tapMaxDistance && duration <= gestures_.tapMaxDuration) {
          tapped_.Invoke(Tap{c.pointer, c.position});
        } else if (distance >= gestures_.swipeMinDistance && duration <= gestures_.swipeMaxDuration) {
          swiped_.Invoke(Swipe{c.pointer, t.start, delta, delta * unit, duration});
        }
        break;
      }
    }
  }
}

}  // namespace engine::input
