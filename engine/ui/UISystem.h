#pragma once
// The UI system: knows the canvases, finds the widget under a point, sends pointer events
// to widgets and keeps the keyboard focus of input fields.
//
// Each frame it takes the pointer transitions the input service collected (mouse and
// touches) and delivers them; tests and tools may also call PointerDown / PointerMove /
// PointerUp directly, which deliver at once.
//
//   auto& ui = engine::ui::UISystem::Get();
//   if (!ui.IsPointerOverUI()) ...        // the world may take this tap
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

union SDL_Event;

namespace engine::ui {

class Canvas;
class Text3D;
class InputField;
class UIElement;

class UISystem : public RuntimeService {
 public:
  UISystem();
  ~UISystem() override;

  static UISystem& Get();

  // Screen pixels the canvases cover (the window size; headless 1280 × 720).
  glm::vec2 ScreenSize() const { return screen_; }
  void SetScreenSize(glm::vec2 size);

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
  // Typing into the focused field (no field focused: ignored).
  void TypeText(std::string_view utf8);
  void Backspace();
  void Submit();
  // Text input and the editing keys from the window's event loop; true when used.
  bool HandleSdlEvent(const SDL_Event& e);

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

  glm::vec2 screen_{1280.f, 720.f};
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<Text3D>> worldTexts_;
  std::uint64_t nextSequence_ = 1;
  std::map<int, Press> presses_;
  std::map<int, glm::vec2> lastPositions_;
  Ref<InputField> focused_;
};

}  // namespace engine::ui
