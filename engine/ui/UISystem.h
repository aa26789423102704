#pragma once
// The UI system: knows the canvases, finds the widget under a point, sends pointer events
// to widgets, keeps the keyboard focus of input fields, and lets the keyboard and game
// controllers move between widgets.
//
// Navigation. The arrows, Tab / Shift+Tab, the controller's D-pad and left stick move the
// focus between the widgets the player could click (usable Selectables on navigable
// canvases that nothing covers); Enter, Space or controller A activates the focused one
// (a button clicks); Escape or controller B is "back", which the UI reports (BackRequested,
// BackPressed) for the game to close a panel or pause. The focus appears on the first
// widget of the top canvas the first time the player navigates, goes away when the pointer
// is pressed, and moves to the nearest widget when the focused one goes away. The drawing
// side rings the focused widget.
//
// Each frame it takes the pointer transitions the input service collected (mouse and
// touches) and delivers them; tests and tools may also call PointerDown / PointerMove /
// PointerUp directly, which deliver at once.
//
//   auto& ui = engine::ui::UISystem::Get();
//   if (!ui.IsPointerOverUI()) ...        // the world may take this tap
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string_view>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine::ui {

class Canvas;
class Text3D;
class InputField;
class UIElement;
class Selectable;

class UISystem : public RuntimeService {
 public:
  UISystem();
  ~UISystem() override;

  static UISystem& Get();

  // Screen pixels the canvases cover (the window size; headless 1280 × 720).
  glm::vec2 ScreenSize() const { return screen_; }
  void SetScreenSize(glm::vec2 size);
  // The player's UI size: every canvas that follows it (all do unless told otherwise)
  // multiplies its scale factor by this. Clamped to kMinUiScale…kMaxUiScale; a value that
  // is not a number is ignored.
  static constexpr float kMinUiScale = 0.5f;
  static constexpr float kMaxUiScale = 2.f;
  float UiScale() const { return uiScale_; }
  void SetUiScale(float scale);

  // Enabled canvases in draw order (sort order, then the order they were enabled).
  std::vector<Canvas*> Canvases() const;
  // The enabled texts in the world, in the order they were enabled.
  const std::vector<Ref<Text3D>>& WorldTexts() const { return worldTexts_; }

  // The topmost raycast target under a screen point, on any canvas; nullptr when none.
  UIElement* Raycast(glm::vec2 screen) const;
  // Every raycast target under the point, topmost first.
  std::vector<UIElement*> RaycastAll(glm::vec2 screen) const;
  bool IsOverUI(glm::vec2 screen) const { return Raycast(screen) != nullptr; }
  // The mouse, or any finger on the screen, is over a widget that catches the pointer.
  bool IsPointerOverUI() const;
  // That pointer (the mouse: engine::input::kMousePointer), at its last known position.
  bool IsPointerOverUI(int pointer) const;

  // --- pointer events (immediate) -------------------------------------------------------
  void PointerDown(int pointer, glm::vec2 screen);
  void PointerMove(int pointer, glm::vec2 screen);
  void PointerUp(int pointer, glm::vec2 screen);
  // Press and release at one point.
  void Tap(glm::vec2 screen, int pointer = 0) {
    PointerDown(pointer, screen);
    PointerUp(pointer, screen);
  }

  // --- keyboard focus -------------------------------------------------------------------
  InputField* Focused() const { return focused_.Get(); }
  // Typing into the focused field (no field focused: ignored). Each frame the UI takes the
  // text edits the input service collected (SDL's text input, Backspace) and types them here;
  // Enter ends the edit, Escape too.
  void TypeText(std::string_view utf8);
  void Backspace();
  void Submit();

  // --- navigation (keyboard and controllers) --------------------------------------------
  // The focused widget (nullptr: none, as while the pointer is used).
  Selectable* Selected() const;
  // Focuses that widget; false (and the focus unchanged) when it cannot be navigated to.
  bool Select(Selectable* widget);
  void ClearSelection();
  // The widgets navigation reaches, in Tab order: the top canvas first, each canvas's
  // widgets in tree order.
  std::vector<Selectable*> Navigable() const;
  // Tab order (wrapping around); with nothing focused, the first widget.
  bool SelectNext(bool backwards = false);
  // The nearest widget in that screen direction (y down) from the focused one; nothing
  // focused: the first widget. A slider that takes the direction keeps the focus.
  bool Move(glm::vec2 direction);
  // Activates the focused widget; nothing focused: focuses the first widget instead.
  bool ActivateSelected();
  // "Back" from the game's point of view: raised at the start of a frame in which Escape or
  // controller B went down (not while typing into a field), or by RequestBack.
  EventList<> BackRequested;
  bool BackPressed() const { return backFrame_; }
  void RequestBack();
  // Navigation input on or off (back is reported either way).
  void SetNavigationEnabled(bool on);
  bool NavigationEnabled() const { return navigationEnabled_; }
  // The screen corners of a widget's rectangle (top left, top right, bottom right, bottom
  // left); false when it has none.
  static bool ScreenCorners(const UIElement& widget, glm::vec2 (&corners)[4]);

  void OnFrameStart() override;

 private:
  friend class Canvas;
  friend class Text3D;
  friend class InputField;
  struct Press {
    Ref<SceneObject> target;
    std::vector<Ref<SceneComponent>> handlers;
    glm::vec2 pressPosition{0.f};
    glm::vec2 last{0.f};
  };

  void Register(Canvas& c);
  void Unregister(Canvas& c);
  void Register(Text3D& t);
  void Unregister(Text3D& t);
  void SetFocus(InputField* field);
  void ClearFocus(InputField& field);
  SceneObject* HandlerObject(UIElement* hit, std::vector<Ref<SceneComponent>>& handlers) const;
  bool CanNavigateTo(const Selectable& s) const;
  void ReadNavigationInput();
  void KeepSelectionValid();
  void Remember(Selectable* s);

  glm::vec2 screen_{1280.f, 720.f};
  float uiScale_ = 1.f;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Text3D>> worldTexts_;
  std::uint64_t nextSequence_ = 1;
  std::map<int, Press> presses_;
  std::map<int, glm::vec2> lastPositions_;
  Ref<InputField> focused_;
  Ref<Selectable> selected_;
  glm::vec2 selectedCenter_{0.f};
  bool navigationEnabled_ = true;
  bool backFrame_ = false;
  glm::ivec2 stickDirection_{0};
};

}  // namespace engine::ui
