// The SDL side of the input service: key codes, mouse, touch and game controllers.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine::input {

// What must be remembered between SDL events: the open controllers by joystick instance id and the
// touching fingers by finger id. SDL's ids can be any number, so each is mapped to a small slot,
// and the slot is what the pad and touch methods of Input receive. The controller handles are
// owned here.
struct Input::Sdl {
  struct Controller {
    SDL_GameController* handle;
    int slot;
  };
  std::map<SDL_JoystickID, Controller> controllers;
  std::map<SDL_FingerID, int> fingers;
  bool startedControllers = false;  // this service started SDL's controller support

  ~Sdl() {
    // Handles are closed before the subsystem is stopped, since they belong to it. The subsystem
    // is left running when something else started it.
    for (auto& [id, c] : controllers) SDL_GameControllerClose(c.handle);
    controllers.clear();
    if (startedControllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Gives the lowest number no open controller holds: with slots 0 and 2 taken the answer is 1. A
  // controller plugged in after another was removed therefore fills the gap, and the others keep
  // their slots.
  int FreeSlot() const {
    for (int slot = 0;; ++slot)
      if (std::none_of(controllers.begin(), controllers.end(), [&](auto& kv) { return kv.second.slot == slot; }))
        return slot;
  }
  // Finds the slot of a finger, or -1 when it is unknown and create is false. With create set, a
  // new finger takes the lowest unused number and is stored at once, so the next new finger gets a
  // different one.
  int FingerSlot(SDL_FingerID id, bool create) {
    if (auto it = fingers.find(id); it != fingers.end()) return it->second;
    if (!create) return -1;
    for (int slot = 0;; ++slot)
      if (std::none_of(fingers.begin(), fingers.end(), [&](auto& kv) { return kv.second == slot; })) {
        fingers[id] = slot;
        return slot;
      }
  }
  int SlotOf(SDL_JoystickID id) const {
    auto it = controllers.find(id);
    return it == controllers.end() ? -1 : it->second.slot;
  }
};

namespace {

// The three range tests need the letters, digits and F keys to stay contiguous and in order in the
// key list: SDLK_c is SDLK_a + 2 and becomes Key::A + 2, which is Key::C. Keys without a
// counterpart give Key::None.
Key FromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    // The keypad's Enter shares a code with the main one, so a binding cannot tell them apart.
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftCtrl;
    case SDLK_RCTRL:
      return Key::RightCtrl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    default:
      return Key::None;
  }
}

// The numbers match the names "mouse 0" to "mouse 2". SDL counts the middle button before the
// right one, so its value cannot simply be reduced by one. Other buttons give -1.
int MouseButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// Writes out only when it returns true; for an unlisted button the caller's variable stays as it
// was.
bool FromSdl(Uint8 b, PadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      out = PadButton::South;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = PadButton::East;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      out = PadButton::West;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      out = PadButton::North;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      out = PadButton::Back;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = PadButton::Start;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      out = PadButton::LeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      out = PadButton::RightShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      out = PadButton::LeftStick;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      out = PadButton::RightStick;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = PadButton::DpadUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = PadButton::DpadDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = PadButton::DpadLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = PadButton::DpadRight;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool Input::HandleSdlEvent(const SDL_Event& e) {
  // Created on first need, so keyboard, mouse and touch events work even if StartControllers was
  // not called.
  if (!sdl_) sdl_.reset(new Sdl());
  switch (e.type) {
    case SDL_KEYDOWN:
      // Backspace edits text with every key repeat, as a text field expects.
      if (e.key.keysym.sym == SDLK_BACKSPACE) TextBackspace();
      // A held key reaches KeyDown once; its repeats stop here but still count as handled.
      if (!e.key.repeat) KeyDown(FromSdl(e.key.keysym.sym));
      return true;
    case SDL_TEXTINPUT:
      TypeText(e.text.text);
      return true;
    case SDL_KEYUP:
      KeyUp(FromSdl(e.key.keysym.sym));
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // the touch itself is handled
      // Relative movement counts even when the cursor is locked in place.
      MouseMotion({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                  {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also produces mouse clicks from touches. They are left to the finger events, otherwise
      // one tap would count twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      const int b = MouseButtonIndex(e.button.button);
      const glm::vec2 pos{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      if (e.type == SDL_MOUSEBUTTONDOWN)
        MouseButtonDown(b, pos);
      else
        MouseButtonUp(b, pos);
      return true;
    }
    case SDL_MOUSEWHEEL:
      MouseWheel(e.wheel.preciseY);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window: 0.5 across a screen 1280 wide
      // becomes 640. This relies on screen_ following the window size, which the size event below
      // takes care of.
      const glm::vec2 pos{e.tfinger.x * screen_.x, e.tfinger.y * screen_.y};
      // Only a finger going down may claim a slot. Motion or release of a finger whose start was
      // not seen gives -1 and is swallowed.
      const int slot = sdl_->FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (slot < 0) return true;
      if (e.type == SDL_FINGERDOWN) {
        TouchDown(slot, pos);
      } else if (e.type == SDL_FINGERMOTION) {
        TouchMoved(slot, pos);
      } else {
        TouchUp(slot, pos);
        // Released after TouchUp, so the number is free for the next finger.
        sdl_->fingers.erase(e.tfinger.fingerId);
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For this event SDL passes a device index; the removal, button and axis events carry an
      // instance id, the key of the controllers map.
      OpenController(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = sdl_->controllers.find(e.cdevice.which);
      if (it == sdl_->controllers.end()) return true;
      // Copied first, because erasing the entry invalidates the iterator and PadDisconnected still
      // needs the number.
      const int slot = it->second.slot;
      SDL_GameControllerClose(it->second.handle);
      sdl_->controllers.erase(it);
      PadDisconnected(slot);
      Log::Info("Game controller {} disconnected", slot);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int slot = sdl_->SlotOf(e.cbutton.which);
      PadButton b;
      // The test order matters: b has a value only once FromSdl has returned true.
      if (slot < 0 || !FromSdl(e.cbutton.button, b)) return true;
      if (e.type == SDL_CONTROLLERBUTTONDOWN)
        PadButtonDown(slot, b);
      else
        PadButtonUp(slot, b);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int slot = sdl_->SlotOf(e.caxis.which);
      if (slot < 0) return true;
      // SDL's range is lopsided, -32768 to 32767. The lowest value would give about -1.00003, so
      // it is clamped to -1, while 32767 gives exactly 1.
      const float v = std::max(-1.f, static_cast<float>(e.caxis.value) / 32767.f);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          PadAxisMoved(slot, PadAxis::LeftX, v);
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          PadAxisMoved(slot, PadAxis::LeftY, -v);
          break;  // SDL's y points down
        case SDL_CONTROLLER_AXIS_RIGHTX:
          PadAxisMoved(slot, PadAxis::RightX, v);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          PadAxisMoved(slot, PadAxis::RightY, -v);
          break;
        // SDL reports triggers from 0 to 32767, so v already lies in 0…1 and needs no remapping.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          PadAxisMoved(slot, PadAxis::LeftTrigger, v);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          PadAxisMoved(slot, PadAxis::RightTrigger, v);
          break;
        default:
          break;
      }
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        SetScreenSize({static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)});
      // The lock needs a focused window: apply it again when the window gets the focus back.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && cursorLocked_) SetCursorLocked(true);
      // Window events are acted on yet reported as not handled, so the caller can still use them.
      return false;
    default:
      return false;
  }
}

// Opens a controller and gives it a slot. A device index can shift as devices come and go, so the
// stored identity is the instance id.
void Input::OpenController(int deviceIndex) {
  if (!sdl_) sdl_.reset(new Sdl());
  // Already open (a controller present at start is also announced as an event)?
  const SDL_JoystickID known = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A negative id means SDL could not tell yet; the check after opening then catches a duplicate.
  if (known >= 0 && sdl_->controllers.count(known)) return;
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (!gc) {
    Log::Warning("A game controller was plugged in but could not be opened: {}", SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  if (sdl_->controllers.count(id)) {
    // SDL counts opens of the same device, so this gives back the extra one and leaves the stored
    // handle usable.
    SDL_GameControllerClose(gc);
    return;
  }
  const int slot = sdl_->FreeSlot();
  sdl_->controllers[id] = {gc, slot};
  PadConnected(slot);
  const char* name = SDL_GameControllerName(gc);
  Log::Info("Game controller {} connected: {}", slot, name ? name : "unnamed");
}

// True means controller support is running, even if the mappings could not be read or no
// controller is present.
bool Input::StartControllers(const std::filesystem::path& mappingsFolder) {
  if (!sdl_) sdl_.reset(new Sdl());
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      Log::Warning("No game controllers: SDL's controller support could not start ({})", SDL_GetError());
      return false;
    }
    // Set only when this call started the subsystem; the destructor of Sdl stops it on that
    // condition.
    sdl_->startedControllers = true;
  }
  if (!mappingsFolder.empty()) {
    const std::filesystem::path db = mappingsFolder / kControllerDbFile;
    std::error_code ec;
    // A missing mappings file is no error and is passed over without a log line. The error code
    // keeps the check from throwing.
    if (std::filesystem::is_regular_file(db, ec)) {
      const int added = SDL_GameControllerAddMappingsFromFile(db.string().c_str());
      if (added < 0)
        Log::Warning("Controller mappings {} cannot be read: {}", db.string(), SDL_GetError());
      else
        Log::Info("Controller mappings: {} read from {}", added, db.string());
    }
  }
  SDL_GameControllerEventState(SDL_ENABLE);
  // Comes after the mappings are added, since SDL_IsGameController accepts only joysticks that
  // have one. Controllers plugged in later arrive as events.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) OpenController(i);
  return true;
}

// Asks SDL itself, so it is also true when the subsystem was started elsewhere.
bool Input::ControllersStarted() const { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

void Input::SetCursorLocked(bool locked) {
  // Stored before the window is checked, so a lock requested without mouse focus can be applied
  // when the window gains focus.
  cursorLocked_ = locked;
  // Only a real window can hold the cursor; headless runs just remember the wish.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetMouseFocus()) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

Input::~Input() = default;

// Deleting needs the complete Sdl type, which is defined above.
void Input::SdlDeleter::operator()(Sdl* s) const { delete s; }

// Closes the controllers here rather than waiting for the destructor. A later SDL event would
// create fresh, empty state.
void Input::OnShutdown() { sdl_.reset(); }

}  // namespace engine::input
