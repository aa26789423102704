// The OpenGL 3.3 core backend of the renderer.
#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shaders.h"
#include "engine/render/Window.h"

namespace engine::render {

namespace {

// GPU objects are deleted only while their context lives.
using Alive = std::shared_ptr<bool>;

// The GL side of one Mesh, kept in the mesh's own `gpu` slot. MeshOf fills the main part and
// ShadowMeshOf the shadow part; each part has its own version, so each is uploaded again
// separately when the mesh has changed.
struct GpuMesh : GpuResource {
  Alive alive;
  GLuint vao = 0, vbo = 0, ebo = 0;
  std::uint32_t version = 0;
  GLsizei indexCount = 0;
  // The shadow pass's copy: corners at the same place (and bone) welded into one vertex, so a
  // flat-shaded mesh runs the vertex shader once per corner instead of once per face corner.
  GLuint shadowVao = 0, shadowVbo = 0, shadowEbo = 0;
  // Compared with the mesh's version apart from `version`, because a mesh may be redrawn for the
  // main pass many times before a shadow pass needs its welded copy.
  std::uint32_t shadowVersion = 0;
  GLsizei shadowIndexCount = 0;
  // A mesh can outlive the backend. Once the backend has cleared the shared flag, the names are
  // left alone, since a GL call would then reach no context or a foreign one.
  ~GpuMesh() override {
    if (!alive || !*alive) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    // Zero when the mesh has not been drawn as a caster; the three shadow names are made together,
    // so one test covers them.
    if (shadowVao) {
      glDeleteVertexArrays(1, &shadowVao);
      glDeleteBuffers(1, &shadowVbo);
      glDeleteBuffers(1, &shadowEbo);
    }
  }
};

// The GL side of one Texture, made and refreshed by TextureOf; `version` is the texture's version
// at the last upload.
struct GpuTexture : GpuResource {
  Alive alive;
  GLuint tex = 0;
  std::uint32_t version = 0;
  ~GpuTexture() override {
    if (alive && *alive) glDeleteTextures(1, &tex);
  }
};

// A framebuffer with a colour texture and, if asked for, a packed depth and stencil renderbuffer.
// `depth` stays 0 without one, and RenderView reads that as "no stencil either". Deleting the name
// 0 is ignored by GL.
struct GpuTarget : GpuResource {
  Alive alive;
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  ~GpuTarget() override {
    if (!alive || !*alive) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
  }
};

// One interleaved vertex as the main programs receive it. The attribute slots set in MeshOf are 0
// position, 1 normal, 2 colour, 3 uv and 4 bone, so a change here has to be matched there.
struct Vertex {
  float pos[3];
  float normal[3];
  std::uint8_t color[4];
  float uv[2];
  std::uint8_t bone;
  std::uint8_t pad[3];
};
// 12 + 12 + 4 + 8 + 1 + 3 bytes: the explicit padding fills the last word, so no hidden bytes are
// uploaded.
static_assert(sizeof(Vertex) == 40);

// The welding key as well as the vertex that is uploaded. Equality compares raw bytes, so the
// padding has to be zeroed by whoever fills one in; positions must match bit for bit to be welded,
// and 0 and -0 count as different.
struct ShadowVertex {
  float pos[3];
  std::uint8_t bone;
  std::uint8_t pad[3];
  bool operator==(const ShadowVertex& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
// The hash below reads the struct as exactly four 32-bit words.
static_assert(sizeof(ShadowVertex) == 16);

// Mixes the four words by xor and multiply. It covers the same bytes as operator==, so equal
// vertices get equal hashes.
struct ShadowVertexHash {
  std::size_t operator()(const ShadowVertex& v) const {
    std::uint32_t w[4];
    std::memcpy(w, &v, sizeof w);
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t x : w) h = (h ^ x) * 1099511628211ull;
    return h;
  }
};

// Returns the shader's name, or 0 after appending the driver's message to `log` and deleting the
// shader. Messages longer than the buffer are cut off.
GLuint Compile(GLenum type, const char* src, std::string& log) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The source with `defines` put right after its #version line.
std::string WithDefines(const char* src, const std::string& defines) {
  // A GLSL #version line has to come before the defines, so they go in after the first newline. A
  // source without a newline gets them at its end.
  std::string s = src;
  const std::size_t eol = s.find('\n');
  s.insert(eol == std::string::npos ? s.size() : eol + 1, defines);
  return s;
}

// Makes a program from two sources, or logs the reason and returns 0 with nothing left allocated.
// `what` is only the name used in the log.
GLuint Link(const char* vs, const char* fs, const char* what) {
  std::string log;
  // Both stages are compiled before either is checked, so one log line can carry the errors of
  // both.
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log), f = Compile(GL_FRAGMENT_SHADER, fs, log);
  if (!v || !f) {
    Log::Error("renderer: the {} shader does not compile: {}", what, log);
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The shaders are still attached, so GL only marks them here and frees them along with the
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    Log::Error("renderer: the {} shader does not link: {}", what, buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Rounds to the nearest step instead of cutting off: 0.5 gives 127.5 + 0.5 = 128. Values outside
// 0..1 are clamped first, so the cast cannot overflow.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// Draws views with GL and keeps the GPU copies of meshes, textures and targets up to date as they
// are used. A frame runs BeginFrame, RenderView for each view, PresentScene and Swap. The private
// helpers cache what is bound (VAO, program, material, culling), so code that changes such state
// behind them has to reset the cache with BeginItems.
class GLBackend final : public RenderBackend {
 public:
  explicit GLBackend(Window& window) : window_(window), alive_(std::make_shared<bool>(true)) {}
  // The order matters: the context is made current, then the backend's own targets are released
  // while the flag still reads true, so that their destructors do delete. Clearing the flag comes
  // last and turns off deletion in the meshes and textures that live on. Names still 0 after a
  // failed Init are skipped.
  ~GLBackend() override {
    window_.MakeCurrent();
    scene_.reset();
    shadow_.reset();
    for (auto& m : main_)
      if (m.prog) glDeleteProgram(m.prog);
    for (auto& p : shadowProgs_)
      if (p.prog) glDeleteProgram(p.prog);
    if (skyProg_) glDeleteProgram(skyProg_);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    for (auto& p : flatProgs_)
      if (p.prog) glDeleteProgram(p.prog);
    if (staticMap_.tex) glDeleteTextures(1, &staticMap_.tex);
    if (staticMap_.fbo) glDeleteFramebuffers(1, &staticMap_.fbo);
    if (dummyShadow_) glDeleteTextures(1, &dummyShadow_);
    *alive_ = false;
  }

  // Builds all programs and fixed objects. On false the backend is unusable, and MakeGLBackend
  // destroys it; the destructor copes with the part that was built.
  bool Init() {
    window_.MakeCurrent();
    const auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    // A variant number packs four choices: v / 8 picks the shading, then come bits for texture
    // (4), shadows (2) and skinning (1). For example 13 = 8 + 4 + 1 gives SHADING 2, TEXTURED 1,
    // SHADOWS 0, SKINNED 1. DrawItemMain computes the same number, so both places must change
    // together.
    for (int v = 0; v < kMainVariants; ++v) {
      static constexpr int kShadingOf[] = {0, 2, 3};
      const std::string defines = "#define SHADING " + std::to_string(kShadingOf[v / 8]) + "\n#define TEXTURED " +
                                  std::to_string((v / 4) % 2) + "\n#define SHADOWS " + std::to_string((v / 2) % 2) +
                                  "\n#define SKINNED " + std::to_string(v % 2) + "\n";
      const std::string vs = WithDefines(shaders::kMainVertex, defines);
      const std::string fs = WithDefines(shaders::kMainFragment, defines);
      GLuint prog = Link(vs.c_str(), fs.c_str(), "scene");
      if (!prog) return false;
      main_[static_cast<std::size_t>(v)].prog = prog;
      MainUniforms& m = main_[static_cast<std::size_t>(v)].u;
// The member and the GLSL uniform share one name. A uniform that a variant's compiler dropped gets
// location -1, and GL ignores values sent to it, so the setters need not know which variant uses
// what.
#define U(name) m.name = loc(prog, #name)
      U(uViewProj);
      U(uModel);
      U(uNormalMat);
      U(uLightViewProj);
      U(uBones);
      U(uShading);
      U(uTime);
      U(uWave);
      U(uColor);
      U(uEmission);
      U(uTexture);
      U(uShadowMap);
      U(uShadowStrength);
      U(uShadowTexel);
      U(uShadowClip);
      U(uShadowBias);
      U(uLightDir);
      U(uLightColor);
      U(uAmbient);
      U(uAmbientSky);
      U(uAmbientGround);
      U(uEye);
      U(uFogColor);
      U(uFogScale);
      U(uToonBands);
      U(uDeep);
      U(uSkyTop);
      U(uSkyHorizon);
#undef U
    }
    for (int v = 0; v < 2; ++v) {
      const std::string defines = "#define SKINNED " + std::to_string(v) + "\n";
      const std::string vs = WithDefines(shaders::kShadowVertex, defines);
      const std::string fs = WithDefines(shaders::kShadowFragment, defines);
      ShadowProgram& sp = shadowProgs_[static_cast<std::size_t>(v)];
      sp.prog = Link(vs.c_str(), fs.c_str(), "shadow");
      if (!sp.prog) return false;
      sp.u.uLightViewProj = loc(sp.prog, "uLightViewProj");
      sp.u.uModel = loc(sp.prog, "uModel");
      sp.u.uBones = loc(sp.prog, "uBones");
    }
    for (int v = 0; v < 2; ++v) {
      const std::string defines = "#define SKINNED " + std::to_string(v) + "\n";
      const std::string vs = WithDefines(shaders::kFlatShadowVertex, defines);
      const std::string fs = WithDefines(shaders::kFlatShadowFragment, defines);
      FlatShadowProgram& fp = flatProgs_[static_cast<std::size_t>(v)];
      fp.prog = Link(vs.c_str(), fs.c_str(), "flat shadow");
      if (!fp.prog) return false;
      FlatShadowUniforms& f = fp.u;
#define U(name) f.name = loc(fp.prog, #name)
      U(uViewProj);
      U(uLightViewProj);
      U(uModel);
      U(uBones);
      U(uLightDir);
      U(uGroundY);
      U(uEye);
      U(uShadowMap);
      U(uShadowTexel);
      U(uShadowClip);
      U(uShadowBias);
      U(uShadowStrength);
      U(uLightColor);
      U(uAmbient);
      U(uAmbientSky);
      U(uFogScale);
#undef U
    }
    skyProg_ = Link(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    if (!skyProg_) return false;
    // The core profile refuses to draw without a vertex array bound, even when a draw reads no
    // attributes, as the sky's does.
    glGenVertexArrays(1, &emptyVao_);
    k_.uInvViewProj = loc(skyProg_, "uInvViewProj");
    k_.uTop = loc(skyProg_, "uTop");
    k_.uHorizon = loc(skyProg_, "uHorizon");
    k_.uGround = loc(skyProg_, "uGround");
    k_.uLightDir = loc(skyProg_, "uLightDir");
    k_.uLightColor = loc(skyProg_, "uLightColor");
    k_.uSun = loc(skyProg_, "uSun");
    // A 1×1 shadow map that lights everything, bound when shadows are off.
    glGenTextures(1, &dummyShadow_);
    glBindTexture(GL_TEXTURE_2D, dummyShadow_);
    // Depth 1 is the farthest value, and the comparison is "reference <= stored", so each
    // reference up to 1 comes out as lit.
    const float one = 1.f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    SetShadowSampling();
    // The screen's own depth buffer lets a full-resolution scene be drawn straight to it; the
    // moving casters' shadows need a stencil beside it (or the scene buffer's).
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depthBits = 0, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    // Both are needed: depth for the scene itself and 8 stencil bits for DrawFlatShadows. If
    // either falls short, BeginFrame draws to a scene buffer instead.
    screenHasDepth_ = depthBits >= 16 && stencilBits >= 8;
    // GL keeps errors until they are asked for, so this one check covers the setup calls above.
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      Log::Error("renderer: OpenGL error {:#x} while setting up", err);
      return false;
    }
    return true;
  }

  bool IsNull() const override { return false; }
  glm::ivec2 ScreenSize() const override { return window_.DrawableSize(); }

  // Chooses where this frame's screen views go and clears it. The choice in direct_ holds until
  // the next BeginFrame, and SceneFbo, PresentScene and ReadSceneDepth all follow it.
  void BeginFrame(glm::ivec2 sceneSize) override {
    // At the screen's size the scene is drawn on the screen itself: a scene buffer would cost
    // a full-screen copy every frame.
    direct_ = screenHasDepth_ && sceneSize == ScreenSize();
    if (direct_) {
      // The buffer's memory is given back while the screen is used directly; a later change of
      // size makes a new one.
      scene_.reset();
    } else if (!scene_ || scene_->width != sceneSize.x || scene_->height != sceneSize.y) {
      scene_ = MakeTarget(sceneSize.x, sceneSize.y, true);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, SceneFbo());
    glViewport(0, 0, sceneSize.x, sceneSize.y);
    glDisable(GL_SCISSOR_TEST);  // the UI's overlay may have left it on
    // glClear obeys the scissor and the write masks, so a mask left off by earlier drawing would
    // leave old colour, depth or stencil in the frame.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  // Draws one view in a fixed order: the static shadow map if it is due, the clear, opaque items,
  // flat shadows of moving casters, the sky, then transparent items. Each step relies on the depth
  // left by the ones before it. `view` is kept by pointer for the length of this call.
  void RenderView(const ViewSetup& view, std::span<const DrawItem> opaque, std::span<const DrawItem> transparent,
                  std::span<const DrawItem> staticCasters, std::span<const DrawItem> movingCasters) override {
    const RenderSettings& rs = *view.settings;
    if (view.shadows) {
      const int res = std::clamp(view.shadowResolution, 128, 8192);
      // The static casters' map is kept from an earlier view unless it has to be drawn again.
      if (view.redrawStaticShadows || staticMap_.size != res) {
        PrepareMap(staticMap_, res);
        DrawShadowMap(staticMap_, view, staticCasters);
        // Remembered along with the map, because later views may skip the redraw and still have to
        // know whether it holds anything.
        staticShadows_ = !staticCasters.empty();
      }
    }
    // With no static casters the items use the cheaper variants without shadow sampling.
    const bool shadows = view.shadows && staticShadows_;
    // Flat shadows need the depth of the scene they fall on (and a stencil beside it).
    GpuTarget* target = view.target ? TargetOf(*view.target) : nullptr;
    // Without a texture target the view goes to the screen or the scene buffer, and both have a
    // stencil there; a target of its own may have been made without one.
    const bool flatShadows = view.shadows && !movingCasters.empty() && (!target || target->depth);

    // Bound after the shadow map and after TargetOf, since drawing the map and making a target
    // both leave another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : SceneFbo());
    glViewport(0, 0, view.size.x, view.size.y);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The stencil is cleared with the depth (one clear of the packed buffer).
    const GLbitfield stencil = !target || target->depth ? GL_STENCIL_BUFFER_BIT : 0;
    switch (view.clear) {
      case ClearMode::Sky:
        glClear(GL_DEPTH_BUFFER_BIT | stencil);  // the sky is drawn after the opaque scene, behind it
        break;
      case ClearMode::Color:
        glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencil);
        break;
      case ClearMode::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT | stencil);
        break;
      case ClearMode::Nothing:
        // The earlier picture and its depth stay, but the flat shadows need a stencil of zeros,
        // which an earlier view may have raised.
        if (flatShadows) glClear(GL_STENCIL_BUFFER_BIT);
        break;
    }

    glEnable(GL_DEPTH_TEST);
    // LEQUAL also lets through a sky at exactly the cleared depth of 1.
    glDepthFunc(GL_LEQUAL);
    // The view flips handedness (see Camera::ViewMatrix), so outward faces come out clockwise.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE1);
    // Unit 1 holds the shadow map for the whole view. The active unit goes back to 0 afterwards,
    // because texture uploads and material textures bind to whichever unit is active.
    glBindTexture(GL_TEXTURE_2D, shadows && staticShadows_ ? staticMap_.tex : dummyShadow_);
    glActiveTexture(GL_TEXTURE0);
    view_ = &view;
    // A new number makes each program's stored serial out of date, so UseMain sends the view's
    // uniforms once per program and view. It is raised before use, so it cannot equal the
    // programs' initial 0.
    ++viewSerial_;
    viewShadows_ = shadows;
    viewFog_ = rs.fog.enabled;
    // The fog's share as distance * x + y: 0 at its start, 1 at its end.
    const float fogInv = 1.f / std::max(rs.fog.end - rs.fog.start, 0.001f);
    viewFogScale_ = {fogInv, -rs.fog.start * fogInv};

    // The shadow map pass and whatever ran between views changed the program, the vertex array and
    // culling.
    BeginItems();
    for (const DrawItem& item : opaque) DrawItemMain(item);
    // Before the sky: a shadow over where the sky will show is drawn over by it.
    if (flatShadows) DrawFlatShadows(view, movingCasters);
    if (view.clear == ClearMode::Sky) {
      DrawSky(view);
      glEnable(GL_DEPTH_TEST);
      glFrontFace(GL_CW);
      // DrawSky switched the program, the vertex array and culling without telling the cache.
      BeginItems();
    }
    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
      // 0.75. With the colour's factors it would stay at 0.5.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // Transparent items are tested against the scene but do not hide one another, so they show
      // in the order of the span.
      glDepthMask(GL_FALSE);
      for (const DrawItem& item : transparent) DrawItemMain(item);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    // Back to GL's default winding for code that draws after the view.
    glFrontFace(GL_CCW);
    view_ = nullptr;
  }

  // Brings the scene to the screen and leaves the screen bound with a full viewport, so that what
  // is drawn next lands on top of it.
  void PresentScene() override {
    const glm::ivec2 screen = ScreenSize();
    glDisable(GL_SCISSOR_TEST);
    if (direct_) {  // already there
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, screen.x, screen.y);
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_ ? scene_->fbo : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    if (scene_) {
      // Sizes can match here when the screen lacks the depth or stencil bits for direct drawing;
      // the copy is then exact, and otherwise it is filtered while scaling.
      const bool same = scene_->width == screen.x && scene_->height == screen.y;
      glBlitFramebuffer(0, 0, scene_->width, scene_->height, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                        same ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
  }

  // Gives the depth value (0 near, 1 far) at `uv`, whose v runs downwards from the top. Returns
  // false and leaves `depth` untouched when there is no scene buffer to read. The caller's read
  // framebuffer is put back.
  bool ReadSceneDepth(glm::vec2 uv, float& depth) override {
    if (!direct_ && (!scene_ || !scene_->depth)) return false;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SceneFbo());
    const glm::ivec2 size = direct_ ? ScreenSize() : glm::ivec2(scene_->width, scene_->height);
    // A uv of exactly 1 would land one pixel outside, so it is clamped to the last one.
    const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(size.x)), 0, size.x - 1);
    // GL counts rows from the bottom: on a height of 1080, uv.y = 0.25 becomes row 0.75 * 1080 =
    // 810.
    const int y = std::clamp(static_cast<int>((1.f - uv.y) * static_cast<float>(size.y)), 0, size.y - 1);
    float d = 1.f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    depth = d;
    return true;
  }

  // Reads the back buffer, so it has to run before Swap, after which its contents are undefined. A
  // scene drawn in its own buffer shows up here after PresentScene.
  Image ReadScreen() override {
    const glm::ivec2 screen = ScreenSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return Read(screen.x, screen.y);
  }

  // A texture that no view has drawn to yet gets its target here and reads as transparent black,
  // which is what MakeTarget clears it to.
  Image ReadTexture(RenderTexture& texture) override {
    GpuTarget* t = TargetOf(texture);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    Image img = Read(t->width, t->height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return img;
  }

  void Swap() override {
    // A GL error is a bug of ours: say so (once per kind), do not stop the game.
    for (GLenum err = glGetError(); err != GL_NO_ERROR; err = glGetError()) {
      if (std::find(reportedErrors_.begin(), reportedErrors_.end(), err) != reportedErrors_.end()) continue;
      reportedErrors_.push_back(err);
      Log::Error("renderer: OpenGL error {:#x} in a frame", err);
    }
    window_.Swap();
  }

  // The target is made on demand, hence the const_cast. A change of the texture's size makes a new
  // target, so an id should be fetched again rather than stored.
  unsigned NativeTextureId(const RenderTexture& texture) override {
    return TargetOf(const_cast<RenderTexture&>(texture))->color;
  }
  unsigned NativeTextureId(const Texture& texture) override { return TextureOf(texture); }

 private:
  struct MainUniforms {
    GLint uViewProj, uModel, uNormalMat, uLightViewProj, uBones, uShading, uTime, uWave, uColor, uEmission, uTexture,
        uShadowMap, uShadowStrength, uShadowTexel, uShadowClip, uShadowBias, uLightDir, uLightColor, uAmbient,
        uAmbientSky, uAmbientGround, uEye, uFogColor, uFogScale, uToonBands, uDeep, uSkyTop, uSkyHorizon;
  };
  // One program per variant: shading kind (lit, unlit, water) × texture × shadow sampling × skinning.
  static constexpr int kMainVariants = 24;
  // A linked variant with its uniform locations. GL keeps uniform values per program, so each one
  // has to note by itself which view it was last set up for.
  struct MainProgram {
    GLuint prog = 0;
    MainUniforms u{};
    std::uint64_t viewSerial = 0;  // the view whose uniforms it holds
  };
  struct ShadowUniforms {
    GLint uLightViewProj, uModel, uBones;
  };
  struct ShadowProgram {
    GLuint prog = 0;
    ShadowUniforms u{};
  };
  struct FlatShadowUniforms {
    GLint uViewProj, uLightViewProj, uModel, uBones, uLightDir, uGroundY, uEye, uShadowMap, uShadowTexel, uShadowClip,
        uShadowBias, uShadowStrength, uLightColor, uAmbient, uAmbientSky, uFogScale;
  };
  struct FlatShadowProgram {
    GLuint prog = 0;
    FlatShadowUniforms u{};
  };
  struct SkyUniforms {
    GLint uInvViewProj, uTop, uHorizon, uGround, uLightDir, uLightColor, uSun;
  };

  // Applies to the texture bound at the moment, so it has to follow the bind. In comparison mode a
  // lookup returns whether the reference depth is <= the stored one, not the depth itself;
  // clamping keeps lookups at the border from wrapping to the other side.
  static void SetShadowSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }

  // Where the screen's cameras draw: the screen itself or the scene buffer.
  GLuint SceneFbo() const { return direct_ || !scene_ ? 0 : scene_->fbo; }

  // Reads the framebuffer and buffer that the caller has selected, as RGBA bytes. GL delivers the
  // bottom row first, so the rows are flipped to put the top first.
  Image Read(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    img.FlipRows();
    return img;
  }

  // Makes a cleared target and leaves its framebuffer bound, so callers bind their own afterwards.
  // An incomplete target is logged but still returned.
  std::unique_ptr<GpuTarget> MakeTarget(int w, int h, bool depth) {
    auto t = std::make_unique<GpuTarget>();
    t->alive = alive_;
    t->width = w;
    t->height = h;
    glGenFramebuffers(1, &t->fbo);
    glGenTextures(1, &t->color);
    glBindTexture(GL_TEXTURE_2D, t->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    if (depth) {
      glGenRenderbuffers(1, &t->depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
      // Depth and stencil share one buffer, so a target has both or neither.
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("renderer: a {}x{} render target is incomplete", w, h);
    // New storage has undefined contents; clearing it makes an unused target read as transparent
    // and empty.
    glClearColor(0, 0, 0, 0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    return t;
  }

  // Returns the texture's target, replacing it when the size has changed; the old picture is lost
  // then. The texture owns the result, so the pointer is good until that replacement.
  GpuTarget* TargetOf(RenderTexture& rt) {
    auto* t = dynamic_cast<GpuTarget*>(rt.gpu.get());
    if (!t || t->width != rt.Width() || t->height != rt.Height()) {
      rt.gpu = MakeTarget(rt.Width(), rt.Height(), rt.DepthBits() > 0);
      t = static_cast<GpuTarget*>(rt.gpu.get());
    }
    return t;
  }

  // Returns the GL texture, uploading it when the version differs. An up-to-date texture is
  // returned without being bound, so the caller has to bind it. Wrap and filter are set in the
  // same pass, so a change to them reaches GL along with a new version.
  GLuint TextureOf(const Texture& tex) {
    auto* g = dynamic_cast<GpuTexture*>(tex.gpu.get());
    if (g && g->version == tex.Version()) return g->tex;
    if (!g) {
      auto fresh = std::make_unique<GpuTexture>();
      fresh->alive = alive_;
      glGenTextures(1, &fresh->tex);
      g = fresh.get();
      tex.gpu = std::move(fresh);
    }
    g->version = tex.Version();
    glBindTexture(GL_TEXTURE_2D, g->tex);
    const Image& img = tex.image;
    if (img.Empty()) {
      // An empty image becomes a single white texel, so the texture is still complete and can be
      // sampled.
      const std::uint8_t white[4] = {255, 255, 255, 255};
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    } else {
      // Rows bottom first, so v = 0 is the bottom of the picture.
      Image flipped = img;
      flipped.FlipRows();
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   flipped.pixels.data());
    }
    const GLint wrap = tex.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (tex.nearestFilter) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
      // The minifying filter below reads mip levels, and GL treats a texture without them as
      // incomplete.
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return g->tex;
  }

  // Returns the mesh's GPU copy, uploading all of it when the version differs; code that edits a
  // mesh has to change its version for the edit to show. An upload leaves the vertex array bound
  // and notes that in boundVao_, while an up-to-date mesh binds nothing.
  GpuMesh* MeshOf(const Mesh& mesh) {
    auto* g = dynamic_cast<GpuMesh*>(mesh.gpu.get());
    if (g && g->version == mesh.Version()) return g;
    if (!g) {
      auto fresh = std::make_unique<GpuMesh>();
      fresh->alive = alive_;
      glGenVertexArrays(1, &fresh->vao);
      glGenBuffers(1, &fresh->vbo);
      glGenBuffers(1, &fresh->ebo);
      g = fresh.get();
      mesh.gpu = std::move(fresh);
      glBindVertexArray(g->vao);
      glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
      // The index buffer's binding is stored in the vertex array, so it must be bound after it,
      // and the update path below gets it back just by binding the array. GL_ARRAY_BUFFER is not
      // stored there, so that path binds it again.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ebo);
      const auto stride = static_cast<GLsizei>(sizeof(Vertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(2);
      // Normalised, so the bytes 0..255 reach the shader as 0..1.
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
      glEnableVertexAttribArray(4);
      // Not normalised: bone 7 arrives as 7.0.
      glVertexAttribPointer(4, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, bone)));
    } else {
      glBindVertexArray(g->vao);
      glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    }
    const std::size_t n = mesh.positions.size();
    staging_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      Vertex& v = staging_[i];
      std::memcpy(v.pos, &mesh.positions[i], sizeof v.pos);
      // Attribute arrays may be missing or shorter than the positions. The gaps are filled with an
      // upward normal, white, a zero uv and bone 0.
      const glm::vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
      std::memcpy(v.normal, &nn, sizeof v.normal);
      const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.f);
      v.color[0] = ToByte(c.r);
      v.color[1] = ToByte(c.g);
      v.color[2] = ToByte(c.b);
      v.color[3] = ToByte(c.a);
      const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.f);
      v.uv[0] = uv.x;
      v.uv[1] = uv.y;
      v.bone = i < mesh.bones.size() ? mesh.bones[i] : 0;
      v.pad[0] = v.pad[1] = v.pad[2] = 0;
    }
    const GLenum usage = mesh.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vertex)), staging_.data(), usage);
    // Indices pointing past the vertices would read outside the buffer: they are dropped.
    indexStaging_.clear();
    // Goes by whole triangles: one or two indices left at the end are ignored. Writing the test as
    // t + 2 < size avoids an unsigned underflow on an empty list.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
      if (mesh.indices[t] < n && mesh.indices[t + 1] < n && mesh.indices[t + 2] < n)
        indexStaging_.insert(indexStaging_.end(), {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexStaging_.size() * sizeof(std::uint32_t)),
                 indexStaging_.data(), usage);
    g->indexCount = static_cast<GLsizei>(indexStaging_.size());
    g->version = mesh.Version();
    // This bound a vertex array behind the drawing loop's back; recording it keeps the loop's
    // check whether to rebind correct.
    boundVao_ = g->vao;
    return g;
  }

  // The mesh's welded copy for the shadow pass (positions and bones only), made on first use
  // and after each change of the mesh.
  GpuMesh* ShadowMeshOf(const Mesh& mesh) {
    // The GpuMesh has to exist first. This may also bind the main vertex array, which is why
    // callers compare boundVao_ after this call and not before.
    GpuMesh* g = MeshOf(mesh);
    if (g->shadowVao && g->shadowVersion == mesh.Version()) return g;
    if (!g->shadowVao) {
      glGenVertexArrays(1, &g->shadowVao);
      glGenBuffers(1, &g->shadowVbo);
      glGenBuffers(1, &g->shadowEbo);
      glBindVertexArray(g->shadowVao);
      glBindBuffer(GL_ARRAY_BUFFER, g->shadowVbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->shadowEbo);
      const auto stride = static_cast<GLsizei>(sizeof(ShadowVertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShadowVertex, pos)));
      // Slot 4 as in the main layout; slots 1 to 3 stay off because this copy has no such data.
      glEnableVertexAttribArray(4);
      glVertexAttribPointer(4, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(ShadowVertex, bone)));
    } else {
      glBindVertexArray(g->shadowVao);
      glBindBuffer(GL_ARRAY_BUFFER, g->shadowVbo);
    }
    // The main copy's indices (those pointing past the vertices already dropped) give the faces.
    const std::size_t n = mesh.positions.size();
    shadowStaging_.clear();
    shadowIndexStaging_.clear();
    weld_.clear();
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      if (mesh.indices[t] >= n || mesh.indices[t + 1] >= n || mesh.indices[t + 2] >= n) continue;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t i = mesh.indices[t + static_cast<std::size_t>(k)];
        // The braces zero the padding, without which equal corners could differ in bytes and not
        // be welded.
        ShadowVertex v{};
        std::memcpy(v.pos, &mesh.positions[i], sizeof v.pos);
        v.bone = i < mesh.bones.size() ? mesh.bones[i] : 0;
        // The map's size so far is the index a new vertex will get; a known corner returns its
        // earlier index. A square of two triangles with six separate face corners ends up as 4
        // vertices and still 6 indices.
        const auto [it, fresh] = weld_.try_emplace(v, static_cast<std::uint32_t>(shadowStaging_.size()));
        if (fresh) shadowStaging_.push_back(v);
        shadowIndexStaging_.push_back(it->second);
      }
    }
    const GLenum usage = mesh.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowStaging_.size() * sizeof(ShadowVertex)),
                 shadowStaging_.data(), usage);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowIndexStaging_.size() * sizeof(std::uint32_t)),
                 shadowIndexStaging_.data(), usage);
    g->shadowIndexCount = static_cast<GLsizei>(shadowIndexStaging_.size());
    g->shadowVersion = mesh.Version();
    boundVao_ = g->shadowVao;
    return g;
  }

  // Fills what the opaque scene left open. It must run after the opaque items and before the
  // transparent ones, which blend with it. It leaves culling off and its own program bound, so the
  // caller resets the cache.
  void DrawSky(const ViewSetup& view) {
    const SkySettings& sky = view.settings->sky;
    // On the far plane behind what is already drawn: only the pixels where the sky shows run it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProg_);
    // Leads from clip space back to world space, so that a view direction can be found for a
    // pixel.
    const glm::mat4 inv = glm::inverse(view.viewProjection);
    glUniformMatrix4fv(k_.uInvViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(k_.uTop, 1, glm::value_ptr(sky.top));
    glUniform3fv(k_.uHorizon, 1, glm::value_ptr(sky.horizon));
    glUniform3fv(k_.uGround, 1, glm::value_ptr(sky.ground));
    glUniform3fv(k_.uLightDir, 1, glm::value_ptr(view.lightDirection));
    glUniform3fv(k_.uLightColor, 1, glm::value_ptr(view.lightColor));
    glUniform1i(k_.uSun, sky.sunDisc ? 1 : 0);
    glBindVertexArray(emptyVao_);
    // One triangle without any vertex buffer; the vertex shader can tell the corners apart only by
    // their number.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
  }

  // A depth texture with its framebuffer. It does not free them itself, the backend's destructor
  // does. A size of 0 means that it has not been made yet.
  struct ShadowMap {
    GLuint tex = 0, fbo = 0;
    int size = 0;
  };

  // Makes `map` a res × res depth map (its contents are undefined after a change of size).
  void PrepareMap(ShadowMap& map, int res) {
    if (map.fbo && map.size == res) return;
    if (!map.tex) glGenTextures(1, &map.tex);
    glBindTexture(GL_TEXTURE_2D, map.tex);
    // The same texture name gets new storage, so a resize does not leak the old one.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    SetShadowSampling();
    if (!map.fbo) glGenFramebuffers(1, &map.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.tex, 0);
    // The framebuffer has no colour attachment, and with a colour buffer selected for drawing or
    // reading it would count as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    map.size = res;
  }

  // Draws `casters` into `map`, all of it cleared first.
  void DrawShadowMap(ShadowMap& map, const ViewSetup& view, std::span<const DrawItem> casters) {
    const int res = map.size;
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, res, res);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides cast, so open or one-sided meshes also throw a shadow whichever way they face the
    // light.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth a little away from the light, more so on steep faces, so that a lit
    // surface does not shadow itself through rounding.
    glPolygonOffset(1.5f, 3.f);
    // Set on both programs up front, because DrawCasters switches between them as the casters
    // require.
    for (auto& sp : shadowProgs_) {
      glUseProgram(sp.prog);
      glUniformMatrix4fv(sp.u.uLightViewProj, 1, GL_FALSE, glm::value_ptr(view.lightViewProjection));
    }
    DrawCasters(casters, shadowProgs_, [](const ShadowProgram&, const DrawItem&) {});
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
  }

  // The moving casters' shadows, over the opaque scene of the view: each caster's welded mesh
  // flattened onto its ground, tested against the scene's depth (a little nearer, so the ground
  // it lies on passes) without writing it, multiplying the colour there. The stencil lets
  // each pixel be darkened once however many casters' shadows (or faces of one) cover it.
  void DrawFlatShadows(const ViewSetup& view, std::span<const DrawItem> casters) {
    const RenderSettings& rs = *view.settings;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Culling was just changed directly, so the cached value no longer holds.
    cullOn_ = -1;
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the flattened mesh towards the eye, the opposite of the shadow map's
    // offset, so it does not flicker against the ground at the same depth.
    glPolygonOffset(-1.f, -2.f);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    // A pixel passes while its stencil is 0, and drawing raises it to 1, so the next face over it
    // fails. Fragments that fail the depth test leave the 0 in place and do not use up the pixel's
    // one turn.
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);  // colour times the shadow's, alpha kept
    const float fogInv = 1.f / std::max(rs.fog.end - rs.fog.start, 0.001f);
    const glm::vec2 fog = rs.fog.enabled ? glm::vec2(fogInv, -rs.fog.start * fogInv) : glm::vec2(0.f);
    for (auto& fp : flatProgs_) {
      const FlatShadowUniforms& f = fp.u;
      glUseProgram(fp.prog);
      glUniformMatrix4fv(f.uViewProj, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
      glUniformMatrix4fv(f.uLightViewProj, 1, GL_FALSE, glm::value_ptr(view.lightViewProjection));
      glUniform3fv(f.uLightDir, 1, glm::value_ptr(view.lightDirection));
      glUniform3fv(f.uEye, 1, glm::value_ptr(view.eye));
      glUniform1i(f.uShadowMap, 1);
      // The width of one texel in map coordinates, 1/2048 for a map of 2048; the max guards
      // against a map that was not made.
      glUniform1f(f.uShadowTexel, 1.f / static_cast<float>(std::max(1, staticMap_.size)));
      glUniform4fv(f.uShadowClip, 1, glm::value_ptr(view.shadowClip));
      glUniform1f(f.uShadowBias, view.shadowBias);
      glUniform1f(f.uShadowStrength, std::clamp(rs.shadowStrength, 0.f, 1.f));
      glUniform3fv(f.uLightColor, 1, glm::value_ptr(view.lightColor));
      glUniform3fv(f.uAmbient, 1, glm::value_ptr(rs.ambientColor));
      glUniform3fv(f.uAmbientSky, 1, glm::value_ptr(rs.ambientSky));
      glUniform2f(f.uFogScale, fog.x, fog.y);
    }
    DrawCasters(casters, flatProgs_,
                [](const FlatShadowProgram& fp, const DrawItem& item) { glUniform1f(fp.u.uGroundY, item.groundY); });
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    BeginItems();  // the main programs and the bound mesh are to be set again
  }

  // Draws each caster's welded shadow mesh with the plain or the skinned one of `programs`
  // (a pair whose uniforms have uModel and uBones), switching mesh and program only when they
  // change; `extra` sets what else a program needs per caster.
  template <class Program, class Extra>
  void DrawCasters(std::span<const DrawItem> casters, const std::array<Program, 2>& programs, Extra extra) {
    // Matches neither program, so the first caster selects one.
    int current = -1;
    // The cache may name an array that is no longer bound; 0 makes the first caster bind its own.
    boundVao_ = 0;
    for (const DrawItem& item : casters) {
      GpuMesh* g = ShadowMeshOf(*item.mesh);
      if (boundVao_ != g->shadowVao) {
        glBindVertexArray(g->shadowVao);
        boundVao_ = g->shadowVao;
      }
      const int v = Skinned(item) ? 1 : 0;
      const Program& p = programs[static_cast<std::size_t>(v)];
      if (v != current) {
        glUseProgram(p.prog);
        current = v;
      }
      glUniformMatrix4fv(p.u.uModel, 1, GL_FALSE, glm::value_ptr(item.model));
      extra(p, item);
      // Done after the program switch, since glUniform calls act on the program in use.
      if (v) SetBones(p.u.uBones, item);
      glDrawElements(GL_TRIANGLES, g->shadowIndexCount, GL_UNSIGNED_INT, nullptr);
    }
  }

  // Needs both a pose on the item and bone numbers in the mesh; otherwise the plain program is
  // used. It also vouches for SetBones, which reads element 0 of the pose.
  static bool Skinned(const DrawItem& item) { return item.bones && !item.bones->empty() && !item.mesh->bones.empty(); }

  static void SetBones(GLint bonesLoc, const DrawItem& item) {
    // Matrices past kMaxBones are left out, so the upload does not exceed that count.
    const auto count = static_cast<GLsizei>(std::min<std::size_t>(item.bones->size(), MeshRenderer::kMaxBones));
    glUniformMatrix4fv(bonesLoc, count, GL_FALSE, glm::value_ptr((*item.bones)[0]));
  }

  // Forgets what is thought to be bound, without touching GL. The values match no real state, so
  // the next item sets everything again. Needed at the start of a view and after each pass that
  // binds things on its own.
  void BeginItems() {
    boundVao_ = 0;
    lastMaterial_ = nullptr;
    cullOn_ = -1;
    currentMain_ = -1;
  }

  // Makes the variant current; a program first used in this view gets the view's uniforms.
  const MainUniforms& UseMain(int variant) {
    MainProgram& p = main_[static_cast<std::size_t>(variant)];
    // Most neighbouring items can share a variant, and then no GL call is made. This path depends
    // on view_ being set, so it works only inside RenderView.
    if (variant == currentMain_) return p.u;
    glUseProgram(p.prog);
    currentMain_ = variant;
    lastMaterial_ = nullptr;  // material uniforms belong to each program
    if (p.viewSerial != viewSerial_) {
      p.viewSerial = viewSerial_;
      const ViewSetup& view = *view_;
      const RenderSettings& rs = *view.settings;
      const MainUniforms& m = p.u;
      glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
      glUniformMatrix4fv(m.uLightViewProj, 1, GL_FALSE, glm::value_ptr(view.lightViewProjection));
      glUniform1f(m.uTime, view.time);
      glUniform3fv(m.uLightDir, 1, glm::value_ptr(view.lightDirection));
      glUniform3fv(m.uLightColor, 1, glm::value_ptr(view.lightColor));
      glUniform3fv(m.uAmbient, 1, glm::value_ptr(rs.ambientColor));
      glUniform3fv(m.uAmbientSky, 1, glm::value_ptr(rs.ambientSky));
      glUniform3fv(m.uAmbientGround, 1, glm::value_ptr(rs.ambientGround));
      glUniform3fv(m.uEye, 1, glm::value_ptr(view.eye));
      glUniform3fv(m.uFogColor, 1, glm::value_ptr(rs.fog.color));
      glUniform3fv(m.uSkyTop, 1, glm::value_ptr(rs.sky.top));
      glUniform3fv(m.uSkyHorizon, 1, glm::value_ptr(rs.sky.horizon));
      glUniform1f(m.uShadowStrength, std::clamp(rs.shadowStrength, 0.f, 1.f));
      glUniform1i(m.uTexture, 0);
      glUniform1i(m.uShadowMap, 1);
      // Follows the texture bound to unit 1: the static map's size, or 1 for the 1×1 map.
      glUniform1f(m.uShadowTexel, 1.f / static_cast<float>(viewShadows_ ? std::max(1, staticMap_.size) : 1));
      glUniform4fv(m.uShadowClip, 1, glm::value_ptr(view.shadowClip));
      glUniform1f(m.uShadowBias, view.shadowBias);
    }
    return p.u;
  }

  // Gives the index into kShadingOf in Init, not the SHADING number itself. Kinds without a case
  // share variant 0, and uShading still tells the shader the exact kind.
  static int ShadingVariant(Shading s) {
    switch (s) {
      case Shading::Unlit:
        return 1;
      case Shading::Water:
        return 2;
      default:
        return 0;
    }
  }

  // Draws one opaque or transparent item, sending only what differs from the item before. Items
  // sorted by mesh, variant and material therefore cost the fewest GL calls, but any order draws
  // correctly.
  void DrawItemMain(const DrawItem& item) {
    const Material& mat = *item.material;
    GpuMesh* g = MeshOf(*item.mesh);
    if (boundVao_ != g->vao) {
      glBindVertexArray(g->vao);
      boundVao_ = g->vao;
    }
    const bool skinned = Skinned(item);
    // The packing that Init unpacks: an unlit, textured, skinned item without shadows is 1 * 8 + 4
    // + 0 + 1 = 13.
    const int variant = ShadingVariant(mat.shading) * 8 + (mat.texture ? 4 : 0) +
                        (viewShadows_ && item.receiveShadows ? 2 : 0) + (skinned ? 1 : 0);
    const MainUniforms& m_ = UseMain(variant);
    // The version is compared too, because a material can be edited between two items that share
    // it. UseMain clears lastMaterial_ on a program switch, as the new program still holds another
    // material's values.
    if (&mat != lastMaterial_ || lastMaterialVersion_ != mat.Version()) {
      lastMaterial_ = &mat;
      lastMaterialVersion_ = mat.Version();
      glUniform1i(m_.uShading, static_cast<int>(mat.shading));
      glUniform4fv(m_.uColor, 1, glm::value_ptr(mat.color));
      glUniform3fv(m_.uEmission, 1, glm::value_ptr(glm::vec3(mat.emission)));
      glUniform1f(m_.uToonBands, static_cast<float>(std::max(1, mat.toonBands)));
      glUniform4fv(m_.uDeep, 1, glm::value_ptr(mat.deepColor));
      glUniform3f(m_.uWave, mat.waveHeight, mat.waveLength, mat.waveSpeed);
      // A scale of zero makes the fog's share 0 at each distance, so fog is switched off without a
      // variant of its own.
      const glm::vec2 fog = viewFog_ && mat.fog ? viewFogScale_ : glm::vec2(0.f);
      glUniform2f(m_.uFogScale, fog.x, fog.y);
      if (mat.texture) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(*mat.texture));
      }
      const int cull = mat.doubleSided ? 0 : 1;
      if (cull != cullOn_) {
        if (cull)
          glEnable(GL_CULL_FACE);
        else
          glDisable(GL_CULL_FACE);
        cullOn_ = cull;
      }
    }
    glUniformMatrix4fv(m_.uModel, 1, GL_FALSE, glm::value_ptr(item.model));
    // Keeps normals at right angles to the surface under uneven scaling: where the model stretches
    // x by 2, the normal's x is halved.
    const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix3fv(m_.uNormalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    if (skinned) SetBones(m_.uBones, item);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
  }

  // Held by reference, so the window has to outlive the backend.
  Window& window_;
  // Copied into each GPU object made here; see the destructor.
  Alive alive_;
  std::array<MainProgram, kMainVariants> main_{};
  std::array<ShadowProgram, 2> shadowProgs_{};
  std::array<FlatShadowProgram, 2> flatProgs_{};
  GLuint skyProg_ = 0, emptyVao_ = 0;
  // The static casters' map, kept across frames.
  ShadowMap staticMap_;
  bool staticShadows_ = false;  // the static map holds any caster
  GLuint dummyShadow_ = 0;
  SkyUniforms k_{};
  // Set only while RenderView runs.
  const ViewSetup* view_ = nullptr;
  std::uint64_t viewSerial_ = 0;
  int currentMain_ = -1;
  // The scene buffer; empty while frames are drawn straight to the screen.
  std::unique_ptr<GpuTarget> scene_;
  std::unique_ptr<GpuTarget> shadow_;
  // Scratch space for uploads, kept as members so that their memory is reused from mesh to mesh.
  std::vector<Vertex> staging_;
  std::vector<std::uint32_t> indexStaging_;
  std::vector<ShadowVertex> shadowStaging_;
  std::vector<std::uint32_t> shadowIndexStaging_;
  std::unordered_map<ShadowVertex, std::uint32_t, ShadowVertexHash> weld_;
  // The vertex array believed to be bound, 0 for unknown.
  GLuint boundVao_ = 0;
  const Material* lastMaterial_ = nullptr;
  std::uint32_t lastMaterialVersion_ = 0;
  // 1 for on, 0 for off, -1 for unknown.
  int cullOn_ = -1;
  bool viewShadows_ = false;
  bool viewFog_ = true;
  bool screenHasDepth_ = false;
  bool direct_ = false;  // this frame's scene is drawn on the screen
  glm::vec2 viewFogScale_{0.f};
  // Error codes already logged, kept for the backend's whole life so that a repeating error does
  // not flood the log.
  std::vector<GLenum> reportedErrors_;
};

}  // namespace

// Returns null when the shaders or the setup fail; the reason is in the log by then. The caller
// owns the result.
std::unique_ptr<RenderBackend> MakeGLBackend(Window& window) {
  auto b = std::make_unique<GLBackend>(window);
  if (!b->Init()) return nullptr;
  return b;
}

}  // namespace engine::render
