/*
 * Turns anchors, pivot, size difference and the node's position, rotation and scale into a matrix
 * from a rectangle's own space to screen pixels. ComputeFrame climbs the parents until a canvas
 * starts the chain, and FrameIn adds one rectangle on the way back down. Results are not cached
 * here, so each query repeats the climb and sees the nodes as they are now. SetSize and
 * SetScreenPosition work backwards through the parent's frame, so their result holds only while
 * that frame and the anchors stay the same.
 */
#include "engine/ui/RectNode.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

glm::mat3 Translate(glm::vec2 t) {
  glm::mat3 m(1.f);
  // glm matrices are stored by column, so the offset goes in the third one and acts on points
  // whose last component is 1.
  m[2] = glm::vec3(t, 1.f);
  return m;
}

glm::mat3 Rotate(float degrees) {
  const float r = glm::radians(degrees);
  const float c = std::cos(r), s = std::sin(r);
  glm::mat3 m(1.f);
  m[0] = {c, s, 0.f};
  m[1] = {-s, c, 0.f};
  return m;
}

glm::mat3 ScaleM(glm::vec2 s) {
  glm::mat3 m(1.f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

RectNode::Frame CanvasFrame(const Canvas& c) {
  RectNode::Frame f;
  const float s = c.ScaleFactor();
  f.toScreen = ScaleM({s, s});
  f.size = c.Size();
  return f;
}

}  // namespace

// Pivot, rotation and scale are kept, so a turned or scaled rectangle does not match its parent
// exactly.
void RectNode::Stretch() {
  anchorMin_ = {0.f, 0.f};
  anchorMax_ = {1.f, 1.f};
  sizeDelta_ = {0.f, 0.f};
  SetAnchoredPosition({0.f, 0.f});
}

glm::vec2 RectNode::AnchoredPosition() const {
  const glm::vec3& p = Node().LocalPosition();
  return {p.x, p.y};
}

void RectNode::SetAnchoredPosition(const glm::vec2& p) {
  const glm::vec3& old = Node().LocalPosition();
  Node().SetLocalPosition({p.x, p.y, old.z});
}

float RectNode::Rotation() const {
  // The angle the node's x axis makes in the screen plane.
  const glm::vec3 x = Node().LocalRotation() * glm::vec3(1.f, 0.f, 0.f);
  // An x axis pointing along the screen normal has no angle in the plane.
  if (std::fabs(x.x) < 1e-7f && std::fabs(x.y) < 1e-7f) return 0.f;
  return glm::degrees(std::atan2(x.y, x.x));
}

// Replaces the whole rotation, so a tilt about x or y is lost.
void RectNode::SetRotation(float degrees) {
  Node().SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f)));
}

glm::vec2 RectNode::Scale() const {
  const glm::vec3& s = Node().LocalScale();
  return {s.x, s.y};
}

void RectNode::SetScale(const glm::vec2& s) {
  const glm::vec3& old = Node().LocalScale();
  Node().SetLocalScale({s.x, s.y, old.z});
}

RectNode::Frame RectNode::FrameForChildrenOf(const SceneObject* object) {
  // Objects without a rectangle pass their parent's frame on.
  for (const SceneObject* o = object; o; o = o->Parent()) {
    // The canvas is tested first, so a RectNode on the same object has no say in the frame.
    if (auto* c = o->FindComponent<Canvas>()) return CanvasFrame(*c);
    if (auto* r = o->FindComponent<RectNode>()) return r->ComputeFrame();
  }
  return {};
}

RectNode::Frame RectNode::ComputeFrame() const {
  if (auto* c = Owner().FindComponent<Canvas>()) return CanvasFrame(*c);
  return FrameIn(FrameForChildrenOf(Owner().Parent()));
}

RectNode::Frame RectNode::FrameIn(const Frame& parent) const {
  const glm::vec2 aMin = anchorMin_ * parent.size;
  const glm::vec2 aMax = anchorMax_ * parent.size;
  Frame f;
  f.size = (aMax - aMin) + sizeDelta_;
  // In an 800 x 600 parent, centred anchors and position (10, 0) put the pivot at (410, 300); with
  // size 100 x 100 and a centred pivot the top-left corner is (360, 250).
  const glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot_ + AnchoredPosition();
  // The rightmost matrix acts first: the pivot moves to the origin, so scale and rotation happen
  // about it, and only then is it placed in the parent. Scale stays out of `size` and reaches
  // children through the matrix.
  f.toScreen =
      parent.toScreen * Translate(pivotAt) * Rotate(Rotation()) * ScaleM(Scale()) * Translate(-pivot_ * f.size);
  return f;
}

glm::vec2 RectNode::Size() const { return ComputeFrame().size; }

void RectNode::SetSize(const glm::vec2& size) {
  const Frame parent = FrameForChildrenOf(Owner().Parent());
  // Under stretched anchors the difference can be negative: 300 wide in an 800 parent stores -500.
  sizeDelta_ = size - (anchorMax_ - anchorMin_) * parent.size;
}

glm::mat3 RectNode::ToScreen() const { return ComputeFrame().toScreen; }

std::array<glm::vec2, 4> RectNode::ScreenCorners() const {
  const Frame f = ComputeFrame();
  auto at = [&](glm::vec2 p) { return glm::vec2(f.toScreen * glm::vec3(p, 1.f)); };
  return {at({0.f, 0.f}), at({f.size.x, 0.f}), at(f.size), at({0.f, f.size.y})};
}

glm::vec2 RectNode::ScreenPivot() const {
  const Frame f = ComputeFrame();
  return glm::vec2(f.toScreen * glm::vec3(pivot_ * f.size, 1.f));
}

glm::vec2 RectNode::ScreenToLocal(const glm::vec2& screen) const {
  const glm::mat3 m = ToScreen();
  // A transform scaled to nothing has no inverse; callers must expect NaN.
  if (std::fabs(glm::determinant(m)) < 1e-12f) return {NAN, NAN};
  return glm::vec2(glm::inverse(m) * glm::vec3(screen, 1.f));
}

bool RectNode::ContainsScreenPoint(const glm::vec2& screen) const { return FrameContains(ComputeFrame(), screen); }

bool RectNode::FrameContains(const Frame& f, const glm::vec2& screen) {
  if (std::fabs(glm::determinant(f.toScreen)) < 1e-12f) return false;  // scaled to nothing
  // Testing in the rectangle's own space makes rotation and scale need no special case. All four
  // edges count as inside.
  const glm::vec2 p(glm::inverse(f.toScreen) * glm::vec3(screen, 1.f));
  return p.x >= 0.f && p.y >= 0.f && p.x <= f.size.x && p.y <= f.size.y;
}

void RectNode::SetScreenPosition(const glm::vec2& screen) {
  const Frame parent = FrameForChildrenOf(Owner().Parent());
  if (std::fabs(glm::determinant(parent.toScreen)) < 1e-12f) return;
  // Where the pivot is now and where it must go, both in the parent's space: the anchored
  // position moves by the difference.
  const glm::mat3 toParent = glm::inverse(parent.toScreen);
  const glm::vec2 target(toParent * glm::vec3(screen, 1.f));
  const glm::vec2 now(toParent * glm::vec3(ScreenPivot(), 1.f));
  // The anchored position is in parent units, so the difference adds directly. Under a parent
  // scale of 2, going from pixel 100 to 140 adds 70 - 50 = 20.
  SetAnchoredPosition(AnchoredPosition() + (target - now));
}

Canvas* RectNode::OwningCanvas() const { return Owner().FindComponentInParents<Canvas>(); }

}  // namespace engine::ui
