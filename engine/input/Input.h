#pragma once
// The input service: virtual axes and buttons by name, fed by the keyboard, the mouse, game
// controllers and on-screen controls, plus taps and swipes from touches (or the mouse).
//
// Raw events (KeyDown, TouchDown, PadAxisMoved…) may arrive at any time between frames —
// from SDL through HandleSdlEvent, or straight from a test. At the start of each frame the
// service settles them: a button pressed since the last frame reads "pressed" for exactly
// that frame, even when it was let go again before the frame began.
//
//   auto& in = engine::input::Input::Get();
//   if (in.ButtonPressed("Jump")) ...          // this frame only
//   float turn = in.AxisRaw("Horizontal");     // −1…1
//
// Default bindings: "Horizontal" (a/d, left/right, left stick X), "Vertical" (s/w, down/up,
// left stick Y), "Jump" (space, pad South), "Fire1" (left ctrl, mouse 0, pad West), "Fire2"
// (left alt, mouse 1, pad East), "Fire3" (left shift, mouse 2, pad North), "Submit"
// (return, pad Start), "Cancel" (escape, pad Back), "Pause" (p, pad Start), "Eat" (e),
// "CameraMode" (c), "FrameTimeOverlay" (f3), "Fullscreen" (f11), "Screenshot" (f12).
// Keys rebound with RebindButton / RebindAxis are kept in the preferences under
// "input.<name>" (and "input.<name>.negative" for an axis's other side) as a list of key
// names, "space,left shift"; a single name, as older versions wrote, reads as a list of one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Runtime.h"
#include "engine/input/Keys.h"

union SDL_Event;

namespace engine::input {

// A virtual axis: keys on either side, an optional controller axis, an optional value set
// by an on-screen control. The raw value is the strongest of the three.
struct AxisBinding {
  std::string name;
  std::vector<Key> positive;
  std::vector<Key> negative;
  bool usesPadAxis = false;
  PadAxis padAxis = PadAxis::LeftX;
  // Controller values whose magnitude is below this read 0; above, they are rescaled so the
  // axis still reaches 1 at full tilt.
  float deadZone = 0.19f;
  // Keys move the smoothed value towards the target at this many units per second, and let
  // it fall back to 0 at `gravity` units per second; pressing the other side snaps through 0.
  float sensitivity = 3.f;
  float gravity = 3.f;
};

struct ButtonBinding {
  std::string name;
  std::vector<Key> keys;
  std::vector<PadButton> padButtons;
};

// Where a pointer went this frame. The mouse (left button) is pointer kMousePointer;
// touches are 0, 1, 2… in the order fingers come down (a lifted finger's number is reused).
constexpr int kMousePointer = -1;
struct PointerChange {
  enum class Kind : std::uint8_t { Down, Move, Up };
  Kind kind;
  int pointer;
  glm::vec2 position;  // screen pixels, origin top left, y down
};

struct Tap {
  int pointer;
  glm::vec2 position;
};

struct Swipe {
  int pointer;
  glm::vec2 start;        // screen pixels where the finger came down
  glm::vec2 delta;        // screen pixels from start to where it was lifted (y down)
  glm::vec2 scaledDelta;  // delta in resolution-independent units (see GestureSettings)
  float duration;         // real seconds
};

struct GestureSettings {
  // A finger lifted within this distance (pixels) and time (real seconds) of where and when
  // it came down is a tap.
  float tapMaxDistance = 20.f;
  float tapMaxDuration = 0.5f;
  // A finger that moved at least this far within this time is a swipe.
  float swipeMinDistance = 40.f;
  float swipeMaxDuration = 1.5f;
  // Scaled units: pixels as they would be on a screen this many pixels high, so a throw is
  // as strong on a small window as on a large one.
  float referenceHeight = 1080.f;
  // The left mouse button makes taps and swipes too (desktop play).
  bool mouseGestures = true;
};

// One raw event as the service received it, from SDL, a window or the game itself (on-screen
// controls, a player program): what a session recording keeps, frame by frame, and what a
// replay feeds back through Input::Apply. Fields unused by a kind stay zero.
struct InputEvent {
  enum class Kind : std::uint8_t {
    KeyDown,          // code: Key
    KeyUp,            // code: Key
    MouseMoved,       // a: position
    MouseMotion,      // a: position, b: relative movement (the window's motion events)
    MouseButtonDown,  // code: button, a: position
    MouseButtonUp,    // code: button, a: position
    MouseWheel,       // a.x: steps
    TouchDown,        // code: finger, a: position
    TouchMoved,       // code: finger, a: position
    TouchUp,          // code: finger, a: position
    FocusLost,
    FocusGained,
    PadConnected,     // code: pad
    PadDisconnected,  // code: pad
    PadButtonDown,    // code: pad, code2: PadButton
    PadButtonUp,      // code: pad, code2: PadButton
    PadAxisMoved,     // code: pad, code2: PadAxis, a.x: value
    VirtualAxis,      // name, a.x: value
    VirtualButton,    // name, code: held (0 or 1)
    ScreenSize,       // a: size in pixels
    TextTyped,        // name: the UTF-8 text
    TextBackspace,
    Count
  };
  Kind kind = Kind::KeyDown;
  std::int32_t code = 0;
  std::int32_t code2 = 0;
  glm::vec2 a{0.f};
  glm::vec2 b{0.f};
  std::string name;
  bool operator==(const InputEvent&) const = default;
};

// Told of every raw event as it arrives (an event that makes others, a button down that
// moves the mouse first, is told once) and of each frame start, with the frame's unscaled
// time, before the frame settles what arrived.
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void OnInputEvent(const InputEvent& event) = 0;
  virtual void OnInputFrame(float unscaledDeltaTime) = 0;
};

// Text the player typed (the window's text input: whole characters in UTF-8, accents and
// non-Latin letters as the keyboard layout and input method make them) and the Backspace that
// edits it, in arrival order. The UI hands them to the focused input field.
struct TextEdit {
  enum class Kind : std::uint8_t { Type, Backspace };
  Kind kind = Kind::Type;
  std::string text;  // Type: what was typed
  bool operator==(const TextEdit&) const = default;
};

struct ActivePointer {
  int pointer;
  glm::vec2 position;
  glm::vec2 start;
};

class Input : public RuntimeService {
 public:
  Input();
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // The current runtime's input service (created on first use).
  static Input& Get();

  // --- definitions ----------------------------------------------------------------------
  // Defining a name again replaces it. Keys stored in the preferences for that name win over
  // the keys given here.
  void DefineAxis(AxisBinding axis);
  void DefineButton(ButtonBinding button);
  bool HasAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;
  const AxisBinding* FindAxis(std::string_view name) const;
  const ButtonBinding* FindButton(std::string_view name) const;

  // --- rebinding (kept in the preferences) ----------------------------------------------
  // Replaces the keys of a button; false (with a warning) for an unknown button.
  bool RebindButton(std::string_view button, std::vector<Key> keys);
  bool RebindAxis(std::string_view axis, std::vector<Key> positive, std::vector<Key> negative);
  // Back to the keys the definition gave; the stored keys are forgotten.
  void ResetBinding(std::string_view name);

  // --- what the game asks ---------------------------------------------------------------
  // Unknown names read 0 / false and log one warning per name.
  float Axis(std::string_view name) const;
  float AxisRaw(std::string_view name) const;
  bool ButtonHeld(std::string_view name) const;
  bool ButtonPressed(std::string_view name) const;   // went down this frame
  bool ButtonReleased(std::string_view name) const;  // went up this frame
  bool KeyHeld(Key key) const;
  bool KeyPressed(Key key) const;
  bool KeyReleased(Key key) const;

  glm::vec2 MousePosition() const { return mouse_; }
  // The mouse has reported a position at least once (touch-only devices never do).
  bool MouseSeen() const { return mouseSeen_; }
  // Mouse movement since the last frame (pixels), and wheel steps.
  glm::vec2 MouseDelta() const { return mouseDeltaFrame_; }
  float WheelDelta() const { return wheelFrame_; }

  // Pointer transitions of this frame in arrival order (the UI reads these), and the
  // pointers held right now.
  const std::vector<PointerChange>& PointerChanges() const { return pointerFrame_; }
  std::vector<ActivePointer> ActivePointers() const;

  // The text edits that arrived since the previous frame, in order (this frame only).
  const std::vector<TextEdit>& TextEdits() const { return textFrame_; }
  // While text is typed into a field (the UI sets it while a field has the focus), the keys
  // that make text — letters, digits, space — read as up for keys, buttons and axes: a name
  // with an "e" or a "p" in it neither eats nor pauses. The editing keys (Return, Escape,
  // Tab, Backspace, the arrows) and the function keys read as always.
  void SetTextCapture(bool capture) { textCapture_ = capture; }
  bool TextCapture() const { return textCapture_; }
  static bool IsTextKey(Key key);

  // Taps and swipes are raised at the start of the frame in which the finger was lifted.
  EventList<const Tap&>& Tapped() { return tapped_; }
  EventList<const Swipe&>& Swiped() { return swiped_; }
  GestureSettings& Gestures() { return gestures_; }

  // The mouse stays in the window and its movement drives MouseDelta (a window backend
  // applies it; headless it is only remembered).
  void SetCursorLocked(bool locked);
  bool CursorLocked() const { return cursorLocked_; }

  void SetScreenSize(glm::vec2 size);
  glm::vec2 ScreenSize() const { return screen_; }

  // --- raw events -----------------------------------------------------------------------
  void KeyDown(Key key);
  void KeyUp(Key key);
  void MouseMoved(glm::vec2 position);
  // A window's motion event: the new position and the movement SDL measured, which counts
  // even while the cursor is locked in place.
  void MouseMotion(glm::vec2 position, glm::vec2 relative);
  // button 0 left, 1 right, 2 middle. The left button is also pointer kMousePointer.
  void MouseButtonDown(int button, glm::vec2 position);
  void MouseButtonUp(int button, glm::vec2 position);
  void MouseWheel(float steps);
  void TouchDown(int finger, glm::vec2 position);
  void TouchMoved(int finger, glm::vec2 position);
  void TouchUp(int finger, glm::vec2 position);
  // The game's window lost the keyboard focus or was minimised, and got it back (a window
  // backend reports these for its own window; tests may call them directly).
  void WindowFocusLost();
  void WindowFocusGained();
  // The window lost the focus (or was minimised) since the previous frame: true for exactly
  // that frame, as a button press is.
  bool FocusLostThisFrame() const { return focusLostFrame_; }
  // False from a focus loss until the focus comes back.
  bool WindowHasFocus() const { return windowFocused_; }
  // Text typed (SDL's text input events) and a Backspace press or key repeat; invalid UTF-8
  // is left to the field, which drops it.
  void TypeText(std::string_view utf8);
  void TextBackspace();
  // Controllers by a small slot number; a disconnected controller lets go of everything.
  void PadConnected(int pad);
  void PadDisconnected(int pad);
  bool PadIsConnected(int pad) const;
  int PadCount() const;
  void PadButtonDown(int pad, PadButton button);
  void PadButtonUp(int pad, PadButton button);
  void PadAxisMoved(int pad, PadAxis axis, float value);
  // Any connected controller: the button held / went down this frame, and the strongest
  // raw value of the axis (no dead zone).
  bool PadButtonHeld(PadButton button) const;
  bool PadButtonPressed(PadButton button) const;
  float PadAxisValue(PadAxis axis) const;
  // On-screen controls: a value for a virtual axis (the strongest source wins) and a held
  // state for a virtual button.
  void SetVirtualAxis(std::string_view axis, float value);
  void SetVirtualButton(std::string_view button, bool held);

  // From the window's event loop: keyboard, mouse, touch, text input (and Backspace with its
  // key repeats, as text edits), and game
  // controllers (opened when plugged in, closed when pulled). True when the event was input.
  bool HandleSdlEvent(const SDL_Event& event);
  // Starts SDL's game-controller support (a window does so when it opens): loads the
  // mappings of <mappingsFolder>/gamecontrollerdb.txt when the file is there (SDL's
  // gamecontrollerdb format) and opens the controllers already plugged in; controllers
  // plugged in later arrive as events through HandleSdlEvent. False (and one line in the
  // log) when SDL cannot start its controller support; keyboard and mouse go on.
  static constexpr const char* kControllerDbFile = "gamecontrollerdb.txt";
  bool StartControllers(const std::filesystem::path& mappingsFolder = {});
  bool ControllersStarted() const;

  // --- recording and replaying ---------------------------------------------------------
  // One observer at a time (nullptr: none); it must outlive its place here.
  void SetObserver(InputObserver* observer) { observer_ = observer; }
  InputObserver* Observer() const { return observer_; }
  // Feeds one event back as if it had just arrived.
  void Apply(const InputEvent& event);
  // Events that bring a fresh service to this one's standing state: the screen size, the
  // connected controllers, the mouse position once seen (a recording starts with these;
  // keys held at that moment are not among them).
  std::vector<InputEvent> StandingEvents() const;

  void OnFrameStart() override;
  void OnShutdown() override;

 private:
  struct Edge {
    bool held = false;
    bool downSeen = false;  // a down event since the last frame start
    bool upSeen = false;
  };
  struct FrameState {
    bool held = false;
    bool pressed = false;
    bool released = false;
  };
  struct Pad {
    bool connected = false;
    std::array<Edge, kPadButtonCount> buttons{};
    std::array<float, kPadAxisCount> axes{};
  };
  struct ButtonState {
    ButtonBinding binding;
    std::vector<Key> defaultKeys;
    FrameState frame;
  };
  struct AxisState {
    AxisBinding binding;
    std::vector<Key> defaultPositive, defaultNegative;
    float smoothed = 0.f;
  };
  struct PointerTrack {
    int pointer;
    glm::vec2 start;
    glm::vec2 position;
    double startTime;
  };
  struct Sdl;
  struct SdlDeleter {
    void operator()(Sdl* s) const;
  };

  // Counts nested raw calls so the observer hears only the outermost one.
  struct Outer {
    explicit Outer(int& depth) : depth_(depth), outer(depth++ == 0) {}
    ~Outer() { --depth_; }
    Outer(const Outer&) = delete;
    Outer& operator=(const Outer&) = delete;
    int& depth_;
    const bool outer;
  };
  void Note(const Outer& o, InputEvent e) {
    if (o.outer && observer_) observer_->OnInputEvent(e);
  }
  static void Press(Edge& e);
  static void Release(Edge& e);
  static FrameState Settle(const FrameState& before, bool heldNow, bool anyDown);
  void LoadStoredKeys(ButtonState& b);
  void LoadStoredKeys(AxisState& a);
  float KeyAxisValue(const AxisBinding& a) const;
  float PadAxisValue(const AxisBinding& a) const;
  float VirtualAxisValue(std::string_view name) const;
  bool AnyPadButtonHeld(const std::vector<PadButton>& buttons) const;
  bool AnyPadButtonDown(const std::vector<PadButton>& buttons) const;
  void WarnUnknown(std::string_view kind, std::string_view name) const;
  void PointerEvent(PointerChange::Kind kind, int pointer, glm::vec2 position);
  void SettleGestures(const std::vector<PointerChange>& changes);
  Pad& PadSlot(int pad);
  void OpenController(int deviceIndex);

  std::array<Edge, kKeyCount> keys_{};
  std::array<FrameState, kKeyCount> keyFrame_{};
  std::array<FrameState, kPadButtonCount> padButtonFrame_{};
  std::vector<Pad> pads_;
  std::map<std::string, ButtonState, std::less<>> buttons_;
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, float, std::less<>> virtualAxes_;
  std::map<std::string, Edge, std::less<>> virtualButtons_;
  std::map<std::string, FrameState, std::less<>> virtualButtonFrame_;

  glm::vec2 mouse_{0.f};
  glm::vec2 mouseDeltaPending_{0.f};
  glm::vec2 mouseDeltaFrame_{0.f};
  float wheelPending_ = 0.f;
  float wheelFrame_ = 0.f;
  bool mouseLeftHeld_ = false;
  bool mouseSeen_ = false;
  std::map<int, glm::vec2> touches_;
  std::vector<PointerChange> pointerPending_;
  std::vector<PointerChange> pointerFrame_;
  std::vector<PointerTrack> tracks_;
  std::vector<TextEdit> textPending_;
  std::vector<TextEdit> textFrame_;
  bool textCapture_ = false;

  EventList<const Tap&> tapped_;
  EventList<const Swipe&> swiped_;
  GestureSettings gestures_;
  glm::vec2 screen_{1280.f, 720.f};
  bool cursorLocked_ = false;
  bool focusLostPending_ = false;
  bool focusLostFrame_ = false;
  bool windowFocused_ = true;
  mutable std::vector<std::string> warned_;
  InputObserver* observer_ = nullptr;
  int eventDepth_ = 0;
  std::unique_ptr<Sdl, SdlDeleter> sdl_;
};

}  // namespace engine::input
