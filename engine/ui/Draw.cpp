// Drawing widgets into Dear ImGui draw lists.
#include "engine/ui/Draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/core/MathUtil.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Text3D.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {
namespace {

ImVec2 V(glm::vec2 p) { return {p.x, p.y}; }

ImTextureID Tex(std::uintptr_t handle) { return reinterpret_cast<ImTextureID>(handle); }

// A convex polygon (or a fan from its first point) in the rectangle's space, with texture
// coordinates taken from where each point lies in `area` (x, y, w, h).
void FillFan(DrawContext& ctx, const std::vector<glm::vec2>& pts, std::uintptr_t texture, const glm::vec4& area,
             const glm::vec4& uv, ImU32 col) {
  if (pts.size() < 3 || (col & IM_COL32_A_MASK) == 0) return;
  ImDrawList* dl = ctx.list;
  const bool textured = texture != 0;
  if (textured) dl->PushTextureID(Tex(texture));
  // Without a texture each vertex samples the font atlas's white pixel, so the vertex colour comes
  // out unchanged and no texture switch is needed.
  const ImVec2 white = dl->_Data->TexUvWhitePixel;
  const int n = static_cast<int>(pts.size());
  // The reserved counts must match exactly what is written below: a fan of n points has n - 2
  // triangles, so a box takes 6 indices and 4 vertices.
  dl->PrimReserve((n - 2) * 3, n);
  // Read after PrimReserve, which may start a new vertex range and reset the index, and before
  // PrimWriteVtx, which advances it.
  const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (const glm::vec2& p : pts) {
    ImVec2 t = white;
    if (textured) {
      // An area without width or height would divide by zero; its points take the first edge of
      // the uv range instead.
      const float u = area.z > 0.f ? (p.x - area.x) / area.z : 0.f;
      const float v = area.w > 0.f ? (p.y - area.y) / area.w : 0.f;
      t = {uv.x + (uv.z - uv.x) * u, uv.y + (uv.w - uv.y) * v};
    }
    dl->PrimWriteVtx(V(ctx.ToScreen(p)), t, col);
  }
  // Each triangle joins the first point to two neighbours, so a box becomes 0,1,2 and 0,2,3. The
  // last point is not joined back to the second.
  for (int i = 1; i + 1 < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (textured) dl->PopTextureID();
}

std::vector<glm::vec2> Box(glm::vec2 a, glm::vec2 b) { return {a, {b.x, a.y}, b, {a.x, b.y}}; }

void DrawString(DrawContext& ctx, const Font& font, float fontSize, const std::string& s, TextAlign align,
                const glm::vec4& color) {
  if (s.empty()) return;
  ImFont* f = ctx.FontFor(font);
  if (!f) return;
  const glm::vec2 origin = ctx.ToScreen({0.f, 0.f});
  const glm::vec2 xAxis = ctx.ToScreen({1.f, 0.f}) - origin;
  // The length of the transformed unit x axis gives the pixels per local unit. AddText draws
  // upright, so a rotation moves the origin but does not turn the letters.
  const float scale = std::sqrt(xAxis.x * xAxis.x + xAxis.y * xAxis.y);
  const float size = (fontSize > 0.f ? fontSize : f->FontSize) * scale;
  if (size <= 0.f) return;
  if (ctx.options && ctx.options->largestTextSize && std::isfinite(size))
    *ctx.options->largestTextSize = std::fmax(*ctx.options->largestTextSize, size);
  const glm::vec2 box = ctx.size * scale;
  // The box width is also the wrap width, and the same value goes to AddText below, so the
  // measured extent matches the drawn lines.
  const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, box.x, s.c_str());
  const int a = static_cast<int>(align);
  // The alignment value is read as a cell of a 3x3 grid, row by row: 5 is column 2, row 1, giving
  // the factor (1, 0.5), right-aligned and vertically centred.
  const glm::vec2 factor{static_cast<float>(a % 3) * 0.5f, static_cast<float>(a / 3) * 0.5f};
  const glm::vec2 at = origin + (box - glm::vec2(extent.x, extent.y)) * factor;
  ctx.list->AddText(f, size, V(at), ctx.Color(color), s.c_str(), nullptr, box.x);
}

void DrawTree(const SceneObject& o, const Canvas& root, const RectNode::Frame& parent, DrawContext& ctx) {
  if (!o.ActiveInHierarchy()) return;
  // A nested canvas ends the walk, because DrawCanvases goes through the registered canvases
  // itself and gives each its own root frame.
  if (auto* c = o.FindComponent<Canvas>(); c && c != &root) return;
  RectNode::Frame frame = parent;
  // The root takes its frame from its canvas. An object without a RectNode passes its parent's
  // frame on to its children unchanged.
  if (&o == &root.Owner()) {
    frame = RectNode::FrameForChildrenOf(&o);
  } else if (auto* r = o.FindComponent<RectNode>()) {
    frame = r->FrameIn(parent);
  }
  glm::vec4 tint{1.f};
  // The tint covers the elements on this object only; children start again from white.
  if (auto* s = o.FindComponent<Selectable>()) tint = s->Tint();
  for (auto* e : o.FindComponents<UIElement>()) {
    if (!e->IsActiveAndEnabled() || !e->Rect()) continue;
    // One context is shared by the whole walk, so frame, size and tint are set anew before each
    // element draws.
    ctx.toScreen = frame.toScreen;
    ctx.size = frame.size;
    ctx.tint = tint;
    e->Draw(ctx);
  }
  // Children are drawn after their parent, and so on top of it, with later siblings over earlier
  // ones.
  for (SceneNode* child : o.Node().Children()) DrawTree(child->Owner(), root, frame, ctx);
}

// A closed outline just outside the focused widget's rectangle (turned with it).
void DrawFocusRing(const UISystem& ui, DrawContext& ctx) {
  const Selectable* s = ui.Selected();
  if (!s || !s->IsActiveAndEnabled()) return;
  glm::vec2 c[4];
  if (!UISystem::ScreenCorners(*s, c)) return;
  const glm::vec2 center = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
  const float offset = ctx.options ? ctx.options->focusRingOffset : 4.f;
  const float thickness = ctx.options ? ctx.options->focusRingThickness : 3.f;
  const glm::vec4 color = ctx.options ? ctx.options->focusRingColor : glm::vec4(1.f);
  ImVec2 pts[4];
  for (int i = 0; i < 4; ++i) {
    // Out along both edges that meet at the corner.
    const glm::vec2 a = c[(i + 3) % 4] - c[i];
    // Moving against both edge directions pushes the corner outwards: with neighbours to the right
    // and below, corner (10, 10) and offset 4 give (6, 6).
    const glm::vec2 b = c[(i + 1) % 4] - c[i];
    const float la = std::sqrt(a.x * a.x + a.y * a.y);
    const float lb = std::sqrt(b.x * b.x + b.y * b.y);
    glm::vec2 p = c[i];
    if (la > 0.f) p -= a / la * offset;
    if (lb > 0.f) p -= b / lb * offset;
    if (la <= 0.f && lb <= 0.f)
      p += glm::vec2(c[i].x < center.x ? -offset : offset, c[i].y < center.y ? -offset : offset);
    pts[i] = V(p);
  }
  // The context still holds the tint of the last widget drawn, which would otherwise colour the
  // ring.
  ctx.tint = glm::vec4(1.f);
  ctx.list->AddPolyline(pts, 4, ctx.Color(color), ImDrawFlags_Closed, thickness);
}

}  // namespace

// Tries the resolver for a named font, then the default font, then ImGui's current one. The result
// is null when there is no ImGui context either, so callers check it before measuring text.
ImFont* DrawContext::FontFor(const Font& f) const {
  if (options && options->fontResolver && !f.name.empty())
    if (ImFont* r = options->fontResolver(f)) return r;
  if (options && options->defaultFont) return options->defaultFont;
  return ImGui::GetCurrentContext() ? ImGui::GetFont() : nullptr;
}

glm::vec2 DrawContext::ToScreen(glm::vec2 local) const { return glm::vec2(toScreen * glm::vec3(local, 1.f)); }

unsigned DrawContext::Color(const glm::vec4& c) const {
  // Clamping comes after the multiplication, so a tint above 1 can brighten a colour: 0.5 times
  // 1.5 gives 0.75, while 0.8 times 1.5 stops at 1.
  const glm::vec4 t = glm::clamp(c * tint, 0.f, 1.f);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(t.r, t.g, t.b, t.a));
}

// --- widgets ----------------------------------------------------------------------------

void Image::Draw(DrawContext& ctx) const {
  // Texture coordinates follow the picture area and not the outline's bounds, so an outline
  // covering part of the area shows that part of the picture unsqueezed.
  FillFan(ctx, FilledOutline(), sprite_.texture, PictureArea(), sprite_.uv, ctx.Color(Color()));
}

void RawImage::Draw(DrawContext& ctx) const {
  FillFan(ctx, Box({0.f, 0.f}, ctx.size), texture_.handle, {0.f, 0.f, ctx.size.x, ctx.size.y}, uv_, ctx.Color(Color()));
}

void Text::Draw(DrawContext& ctx) const { DrawString(ctx, font_, fontSize_, text_, align_, Color()); }

void Slider::Draw(DrawContext& ctx) const {
  const glm::vec2 s = ctx.size;
  const float t = NormalizedValue();
  const bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
  // The track is a band through the middle; the fill runs from the start to the value.
  glm::vec2 a, b, fa, fb, knob;
  if (horizontal) {
    a = {0.f, s.y * 0.35f};
    b = {s.x, s.y * 0.65f};
    const float x = direction_ == Direction::LeftToRight ? s.x * t : s.x * (1.f - t);
    fa = direction_ == Direction::LeftToRight ? a : glm::vec2(x, a.y);
    fb = direction_ == Direction::LeftToRight ? glm::vec2(x, b.y) : b;
    knob = {x, s.y * 0.5f};
  } else {
    a = {s.x * 0.35f, 0.f};
    b = {s.x * 0.65f, s.y};
    // Local y grows downwards, so BottomToTop inverts the value: at height 100 and value 0.25 the
    // knob sits at y 75 and the fill covers 75 to 100.
    const float y = direction_ == Direction::BottomToTop ? s.y * (1.f - t) : s.y * t;
    fa = direction_ == Direction::BottomToTop ? glm::vec2(a.x, y) : a;
    fb = direction_ == Direction::BottomToTop ? b : glm::vec2(b.x, y);
    knob = {s.x * 0.5f, y};
  }
  FillFan(ctx, Box(a, b), 0, {}, {}, ctx.Color(trackColor));
  FillFan(ctx, Box(fa, fb), 0, {}, {}, ctx.Color(fillColor));
  // Half the cross size as radius makes the knob as thick as the widget; at either end of the
  // range half of it reaches past the track.
  const float r = (horizontal ? s.y : s.x) * 0.5f;
  std::vector<glm::vec2> circle{knob};
  // The centre comes first, then 17 rim points. The last repeats the first, because FillFan does
  // not close the circle itself.
  for (int i = 0; i <= 16; ++i) {
    const float ang = math::kTwoPi * static_cast<float>(i) / 16.f;
    circle.push_back(knob + glm::vec2(std::cos(ang), std::sin(ang)) * r);
  }
  FillFan(ctx, circle, 0, {}, {}, ctx.Color(knobColor));
}

void InputField::Draw(DrawContext& ctx) const {
  // The text itself is the text component's; the field draws its caret at the text's end.
  if (!CaretVisible()) return;
  const Text* t = textComponent.Get();
  ImFont* f = ctx.FontFor(t ? t->GetFont() : Font{});
  if (!f) return;
  const float size = t && t->FontSize() > 0.f ? t->FontSize() : f->FontSize;
  // Measured at the unscaled font size, in local units, because FillFan applies the transform to
  // the caret's corners.
  const float w = f->CalcTextSizeA(size, FLT_MAX, 0.f, text_.c_str()).x;
  // Text wider than the field keeps the caret at the right edge: at width 200 and text width 250
  // it spans 200 to 202.
  const float x = std::fmin(ctx.size.x, w + 2.f);
  FillFan(ctx, Box({x, ctx.size.y * 0.2f}, {x + 2.f, ctx.size.y * 0.8f}), 0, {}, {},
          ctx.Color(t ? t->Color() : glm::vec4(1.f)));
}

// --- entry points -----------------------------------------------------------------------

void DrawCanvases(Runtime& rt, ImDrawList* list, glm::vec2 screenSize, const DrawOptions& options) {
  auto& ui = rt.Service<UISystem>();
  // Set before any drawing, because canvases without an override derive their size and scale from
  // it. It is also updated when there is no list to draw into.
  ui.SetScreenSize(screenSize);
  if (!list) return;
  DrawContext ctx;
  ctx.list = list;
  ctx.options = &options;
  for (Canvas* c : ui.Canvases()) DrawTree(c->Owner(), *c, {}, ctx);
  // Drawn after the canvases so that none of them covers the ring.
  DrawFocusRing(ui, ctx);
}

void DrawWorldTexts(Runtime& rt, ImDrawList* list, const glm::mat4& viewProjection, glm::vec2 screenSize,
                    const DrawOptions& options) {
  if (!list) return;
  DrawContext ctx;
  ctx.list = list;
  ctx.options = &options;
  float depth = 0.f;  // of the last point projected, 0 near … 1 far
  auto project = [&](const glm::vec3& p, glm::vec2& out) {
    const glm::vec4 clip = viewProjection * glm::vec4(p, 1.f);
    // A point at or behind the camera plane has no usable projection, and dividing by its w would
    // mirror it or blow up.
    if (clip.w <= 1e-4f) return false;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Normalised y points up and screen y down, hence the flip: on a 1280x720 screen (0, 0.5)
    // lands at (640, 180).
    out = {(ndc.x + 1.f) * 0.5f * screenSize.x, (1.f - ndc.y) * 0.5f * screenSize.y};
    depth = ndc.z * 0.5f + 0.5f;
    return true;
  };
  // Hidden when the scene in front of its point is nearer than the point.
  auto hidden = [&](glm::vec2 at, float pointDepth) {
    float scene = 1.f;
    if (!options.sceneDepth || !options.sceneDepth(at, scene)) return false;
    // The small margin keeps a text lying on a surface from being hidden by rounding in the depth
    // values.
    return pointDepth > scene + 1e-5f;
  };
  auto* ui = rt.FindService<UISystem>();
  if (!ui) return;
  for (const Ref<Text3D>& ref : ui->WorldTexts()) {
    const Text3D* t = ref.Get();
    if (!t || !t->IsActiveAndEnabled() || t->GetText().empty()) continue;
    const SceneNode& n = t->Node();
    const glm::vec3 at = n.Position();
    glm::vec2 p, top;
    if (!project(at, p)) continue;
    // Kept aside because the next call to project overwrites depth with that of the upper point.
    const float pointDepth = depth;
    // Projects a second point one scaled character height along the node's up axis. Its pixel
    // distance from the first becomes the font size, so text shrinks with distance under a
    // perspective projection.
    if (!project(at + n.Up() * (t->CharacterSize() * n.LossyScale().y), top)) continue;
    if (hidden(p, pointDepth)) continue;
    const float height = std::sqrt((top.x - p.x) * (top.x - p.x) + (top.y - p.y) * (top.y - p.y));
    ImFont* f = ctx.FontFor(t->GetFont());
    // Text under half a pixel high would not be readable, so it is skipped before being measured.
    if (!f || height < 0.5f) continue;
    const ImVec2 extent = f->CalcTextSizeA(height, FLT_MAX, 0.f, t->GetText().c_str());
    ctx.tint = glm::vec4(1.f);
    list->AddText(f, height, ImVec2(p.x - extent.x * 0.5f, p.y - extent.y * 0.5f), ctx.Color(t->Color()),
                  t->GetText().c_str());
  }
}

}  // namespace engine::ui
