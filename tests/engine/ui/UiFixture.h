/*
 * Gives each UI test its own runtime and canvas on a screen of fixed size, so tests can name
 * pixels directly. Widget adds a RectNode to a new child object and copies a Place into it; the
 * test then drives the result through ui, input and rt.
 */
#pragma once
// A runtime with one 800 × 600 canvas, and a helper to put rectangles on it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TempDir.h"

namespace ui_test {

// Centred by default: on the bare canvas at scale 1 it covers x 350 to 450 and y 250 to 350.
struct Place {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0.f, 0.f};
  glm::vec2 sizeDelta{100.f, 100.f};
};

class UiTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  engine::Runtime rt;
  engine::ui::UISystem& ui = engine::ui::UISystem::Get();
  engine::input::Input& input = engine::input::Input::Get();
  // Members initialise in declaration order, so rt must stay above the objects created from it.
  engine::SceneObject& canvasObject = rt.CreateObject("Canvas");
  engine::ui::Canvas& canvas = canvasObject.AddComponent<engine::ui::Canvas>();

  UiTest() { ui.SetScreenSize({800.f, 600.f}); }

  engine::SceneObject& Widget(engine::SceneObject& parent, std::string name, const Place& p = {}) {
    engine::SceneObject& o = parent.CreateChild(std::move(name));
    auto& r = o.AddComponent<engine::ui::RectNode>();
    r.SetAnchors(p.anchorMin, p.anchorMax);
    r.SetPivot(p.pivot);
    r.SetAnchoredPosition(p.position);
    r.SetSizeDelta(p.sizeDelta);
    return o;
  }
  engine::SceneObject& Widget(std::string name, const Place& p = {}) {
    return Widget(canvasObject, std::move(name), p);
  }
};

}  // namespace ui_test
