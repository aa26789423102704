#pragma once
// Key codes of the keyboard and the mouse buttons, and the buttons and sticks of a game
// controller. Keys have stable lower-case names ("space", "left shift", "mouse 0"), which is
// how rebound keys are written to the preferences.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::input {

#define THORNQUILL_KEY_LIST(KEY)                                                                                      \
  KEY(A, "a")                                                                                                         \
  KEY(B, "b")                                                                                                         \
  KEY(C, "c") KEY(D, "d") KEY(E, "e") KEY(F, "f") KEY(G, "g") KEY(H, "h") KEY(I, "i") KEY(J, "j") KEY(K, "k")         \
      KEY(L, "l") KEY(M, "m") KEY(N, "n") KEY(O, "o") KEY(P, "p") KEY(Q, "q") KEY(R, "r") KEY(S, "s") KEY(T, "t")     \
          KEY(U, "u") KEY(V, "v") KEY(W, "w") KEY(X, "x") KEY(Y, "y") KEY(Z, "z") KEY(Digit0, "0") KEY(Digit1, "1")   \
              KEY(Digit2, "2") KEY(Digit3, "3") KEY(Digit4, "4") KEY(Digit5, "5") KEY(Digit6, "6") KEY(Digit7, "7")   \
                  KEY(Digit8, "8") KEY(Digit9, "9") KEY(Space, "space") KEY(Return, "return") KEY(Escape, "escape")   \
                      KEY(Tab, "tab") KEY(Backspace, "backspace") KEY(Delete, "delete") KEY(Left, "left")             \
                          KEY(Right, "right") KEY(Up, "up") KEY(Down, "down") KEY(LeftShift, "left shift")            \
                              KEY(RightShift, "right shift") KEY(LeftCtrl, "left ctrl") KEY(RightCtrl, "right ctrl")  \
                                  KEY(LeftAlt, "left alt") KEY(RightAlt, "right alt") KEY(F1, "f1") KEY(F2, "f2")     \
                                      KEY(F3, "f3") KEY(F4, "f4") KEY(F5, "f5") KEY(F6, "f6") KEY(F7, "f7")           \
                                          KEY(F8, "f8") KEY(F9, "f9") KEY(F10, "f10") KEY(F11, "f11") KEY(F12, "f12") \
                                              KEY(Mouse0, "mouse 0") KEY(Mouse1, "mouse 1") KEY(Mouse2, "mouse 2")

enum class Key : std::uint8_t {
  None = 0,
#define THORNQUILL_KEY_ENUM(id, name) id,
  THORNQUILL_KEY_LIST(THORNQUILL_KEY_ENUM)
#undef THORNQUILL_KEY_ENUM
      Count
};

constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// "space" for Key::Space; "" for Key::None.
std::string_view KeyName(Key key);
// The key of a name (case-insensitive); nothing for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

// Buttons of a game controller, by position: South is the bottom face button.
enum class PadButton : std::uint8_t {
  South,
  East,
  West,
  North,
  Back,
  Start,
  LeftShoulder,
  RightShoulder,
  LeftStick,
  RightStick,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};
constexpr std::size_t kPadButtonCount = static_cast<std::size_t>(PadButton::Count);

// Stick axes run −1…1 (Y positive is up, as the player means it); triggers 0…1.
enum class PadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
constexpr std::size_t kPadAxisCount = static_cast<std::size_t>(PadAxis::Count);

}  // namespace engine::input
