#pragma once
// Renderer: the runtime service that draws every camera each frame (OnRender). It keeps the
// scene's render settings (ambient light, fog, sky), the quality levels and the frame
// statistics, and offers one-off renders of a camera into a picture.
//
// The drawing itself goes to a backend: OpenGL 3.3 on a Window, or the null backend of
// headless runs, which draws nothing but walks the same frame (culling, sorting, counting).
//
// Add the renderer to the runtime before building scenes (rt.AddService<Renderer>(...));
// rt.Service<Renderer>() makes a null one.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/Components.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Quality.h"

namespace engine::render {

class Window;

struct FogSettings {
  bool enabled = true;
  glm::vec3 color{0.72f, 0.8f, 0.88f};
  float start = 60.f;  // metres from the camera where fog begins
  float end = 300.f;   // where it is complete
};

struct SkySettings {
  glm::vec3 top{0.32f, 0.55f, 0.88f};
  glm::vec3 horizon{0.72f, 0.84f, 0.95f};
  glm::vec3 ground{0.45f, 0.47f, 0.45f};  // below the horizon
  bool sunDisc = true;
};

struct RenderSettings {
  glm::vec3 ambientColor{0.36f, 0.38f, 0.42f};
  // Hemispheric ambient light added to ambientColor: faces turned up get ambientSky (the sky's
  // light), faces turned down ambientGround (light thrown back by the ground), sides half of each.
  glm::vec3 ambientSky{0.08f, 0.14f, 0.22f};
  glm::vec3 ambientGround{0.1f, 0.09f, 0.05f};
  FogSettings fog;
  SkySettings sky;
  // Scales every per-layer cull distance (not the far clip plane); 100 draws everything up to
  // the far plane (used by high-detail one-off renders).
  float lodBias = 1.f;
  float shadowStrength = 0.65f;  // 0: shadows invisible, 1: shadowed parts get ambient only
};

// What one frame cost and drew; the frame-time overlay shows it.
struct FrameStats {
  double fps = 0.0;           // smoothed over the last frames
  double frameTimeMs = 0.0;   // time between the last two rendered frames
  double cpuRenderMs = 0.0;   // the render thread's CPU time in the last frame (culling, sorting,
                              // submitting, overlays), excluding the swap and read-backs
  double wallRenderMs = 0.0;  // the same span on the wall clock: also the waits for the driver
  double backendMs = 0.0;     // CPU time of which inside the backend (the GL driver; with a
                              // software rasterizer that includes its work on this thread)
  double overlayMs = 0.0;     // CPU time of which in the overlays (the UI)
  int drawCalls = 0;          // including shadow passes
  int shadowDrawCalls = 0;
  std::size_t triangles = 0;  // submitted, including shadow passes
  int visibleRenderers = 0;   // drawn by at least one camera
  int culledRenderers = 0;    // skipped by mask, distance or frustum in the main views
  int cameras = 0;
  std::uint64_t frame = 0;
};

// One line for the frame-time overlay:
// "60 fps  16.7 ms  render 3.1 ms cpu / 5.2 ms wall  144 draws  106.6k triangles".
std::string FrameStatsText(const FrameStats& stats);

// One draw: a mesh with a material at a transform.
struct DrawItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  glm::mat4 model{1.f};
  const std::vector<glm::mat4>* bones = nullptr;
  bool receiveShadows = true;
  float distance = 0.f;  // from the camera, for sorting
  // A moving caster's shadow is its mesh flattened along the sun onto the ground under it:
  // the height of that ground (the lowest point of its world bounds).
  float groundY = 0.f;
};

struct ViewSetup {
  glm::mat4 view{1.f}, projection{1.f}, viewProjection{1.f};
  glm::vec3 eye{0.f};
  glm::ivec2 size{1, 1};
  RenderTexture* target = nullptr;  // nullptr: the screen's scene buffer
  ClearMode clear = ClearMode::Sky;
  glm::vec4 background{0.f};
  bool shadows = false;
  // The static casters' shadow map (kept across frames, redrawn only when redrawStaticShadows
  // says so): its box, matrix and resolution. The moving casters' shadows are drawn flat on the
  // ground in the view itself (see RenderBackend::RenderView).
  int shadowResolution = 1024;
  glm::mat4 lightViewProjection{1.f};
  bool redrawStaticShadows = false;
  // Where shadows fall, in the map's coordinates (min x, min y, max x, max y): the shadow
  // distance's box around the camera, inside the map's larger, coarsely placed box.
  glm::vec4 shadowClip{0.f, 0.f, 1.f, 1.f};
  float shadowBias = 0.0015f;  // subtracted from a surface's depth in the map (0 … 1) before compares
  glm::vec3 lightDirection{0, -1, 0};
  glm::vec3 lightColor{1.f};
  float time = 0.f;
  float farClip = 1000.f;
  const RenderSettings* settings = nullptr;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual bool IsNull() const = 0;
  virtual glm::ivec2 ScreenSize() const = 0;
  // The scene buffer of this frame has `sceneSize` pixels (the screen times the resolution scale).
  virtual void BeginFrame(glm::ivec2 sceneSize) = 0;
  // `staticCasters` go into the static shadow map when view.redrawStaticShadows is set (the map
  // is otherwise kept as it was). `movingCasters` throw their shadows in the view itself: each
  // mesh flattened along the sun onto the plane y = groundY, darkening the opaque scene there
  // as much as the map's shadows do, once per pixel, and not where the static map already shades.
  virtual void RenderView(const ViewSetup& view, std::span<const DrawItem> opaque,
                          std::span<const DrawItem> transparent, std::span<const DrawItem> staticCasters,
                          std::span<const DrawItem> movingCasters) = 0;
  // Copies the scene buffer to the screen (scaled); overlays draw after this.
  virtual void PresentScene() = 0;
  virtual Image ReadScreen() = 0;
  virtual Image ReadTexture(RenderTexture& texture) = 0;
  virtual void Swap() = 0;
  virtual unsigned NativeTextureId(const RenderTexture& texture) = 0;
  virtual unsigned NativeTextureId(const Texture& texture) = 0;
  // The depth (0 near … 1 far) the scene buffer holds at `uv` (0…1 from the top left of the
  // picture) after the cameras drew; false when the backend keeps no depth to read.
  virtual bool ReadSceneDepth(glm::vec2 /*uv*/, float& /*depth*/) { return false; }
};

// The backend of headless runs: nothing is drawn, pictures read back blank.
class NullBackend : public RenderBackend {
 public:
  explicit NullBackend(glm::ivec2 screenSize = {1280, 720}) : size_(screenSize) {}
  bool IsNull() const override { return true; }
  glm::ivec2 ScreenSize() const override { return size_; }
  void SetScreenSize(glm::ivec2 s) { size_ = s; }
  void BeginFrame(glm::ivec2) override {}
  void RenderView(const ViewSetup&, std::span<const DrawItem>, std::span<const DrawItem>, std::span<const DrawItem>,
                  std::span<const DrawItem>) override {}
  void PresentScene() override {}
  Image ReadScreen() override { return Image(size_.x, size_.y); }
  Image ReadTexture(RenderTexture& t) override { return Image(t.Width(), t.Height()); }
  void Swap() override {}
  unsigned NativeTextureId(const RenderTexture&) override { return 0; }
  unsigned NativeTextureId(const Texture&) override { return 0; }

 private:
  glm::ivec2 size_;
};

// OpenGL 3.3 core on the window's context; nullptr (and an error in the log) when the
// context lacks what the renderer needs.
std::unique_ptr<RenderBackend> MakeGLBackend(Window& window);

class Renderer : public RuntimeService {
 public:
  Renderer();  // null backend, 1280 × 720
  explicit Renderer(std::unique_ptr<RenderBackend> backend);
  ~Renderer() override;

  bool IsNull() const { return backend_->IsNull(); }
  RenderBackend& Backend() { return *backend_; }
  RenderSettings settings;
  QualitySettings& Quality() { return quality_; }
  const QualitySettings& Quality() const { return quality_; }
  const FrameStats& Stats() const { return stats_; }
  glm::ivec2 ScreenSize() const { return backend_->ScreenSize(); }

  // The frame: every enabled camera in increasing depth, overlays, a requested screenshot,
  // then the picture goes to the screen.
  void OnRender() override;
  void OnShutdown() override;

  // One-off render of `camera` into its target texture (or, without one, the scene buffer),
  // whether the camera component is enabled or not.
  void RenderCamera(Camera& camera);
  // Renders `camera` once into a fresh width × height picture and reads it back; the
  // camera's target texture is left as it was.
  Image RenderToImage(Camera& camera, int width, int height);
  Image ReadPixels(RenderTexture& texture);
  // Renders a whole frame (cameras and overlays) and reads the screen back, without
  // presenting it.
  Image CaptureScreen();
  bool SaveScreenshot(const std::filesystem::path& path);
  // Writes the next presented frame to a PNG file.
  void RequestScreenshot(std::filesystem::path path) { pendingScreenshot_ = std::move(path); }

  // The scene's depth (0 near … 1 far, as the depth test compares it) under a pixel of the
  // screen (from the top left), as the cameras of this frame left it: what world-space UI
  // drawn over the scene is tested against. False when there is no such depth (headless).
  bool SceneDepthAt(glm::vec2 screenPixel, float& depth);
  // The view-projection a camera draws the scene with (its far plane shortened by the quality
  // level's draw distance), for things drawn over the scene that must line up with its depth.
  glm::mat4 ViewProjectionOf(const Camera& camera, float aspect) const;

  // Drawn on the screen after the scene (the UI draws itself here). Returns a token.
  int AddOverlay(std::function<void(glm::ivec2 screenSize)> draw);
  void RemoveOverlay(int token);

  unsigned NativeTextureId(const RenderTexture& t) { return backend_->NativeTextureId(t); }
  unsigned NativeTextureId(const Texture& t) { return backend_->NativeTextureId(t); }

  // Active renderers, cameras and lights (registered by their components).
  std::size_t RendererCount() const { return renderers_.size(); }
  std::vector<Camera*> Cameras() const { return cameras_; }
  DirectionalLight* Sun() const { return lights_.empty() ? nullptr : lights_.front(); }
  // Whether a world point lies inside the view of any active camera (between its clip
  // planes, on the screen): what "visible to a camera" means for things that only matter
  // when someone can see them.
  bool IsSeenByAnyCamera(const glm::vec3& worldPoint) const;
  // The enabled camera that draws to the screen last (highest depth), or nullptr.
  Camera* MainCamera() const;

  // Counts changes of the static scenery that the shadow map of the static casters keeps:
  // static renderers added, removed, enabled or disabled. The renderer also notices a static
  // caster's mesh, transform or shadow settings changing; MarkStaticChanged() is for anything
  // else that should redraw that map.
  std::uint64_t StaticGeneration() const { return staticGeneration_; }
  void MarkStaticChanged() { ++staticGeneration_; }
  // How many times the static casters' shadow map has been drawn (anew) so far.
  std::uint64_t StaticShadowRedraws() const { return staticShadowRedraws_; }

  void Register(MeshRenderer& r);
  void Unregister(MeshRenderer& r);
  void Register(Camera& c);
  void Unregister(Camera& c);
  void Register(DirectionalLight& l);
  void Unregister(DirectionalLight& l);

  // The renderer of the running runtime (created null when there is none).
  static Renderer& Of(Runtime& rt) { return rt.Service<Renderer>(); }

 private:
  struct ViewCounts {
    int draws = 0;
    std::size_t triangles = 0;
  };
  void BeginStats();
  void RenderCameras(bool presentScene);
  void RenderOne(Camera& camera, RenderTexture* target, glm::ivec2 size);
  float FarPlaneOf(const Camera& camera) const;
  void DrawOverlays();
  void Count(std::span<const DrawItem> items, int& draws, std::size_t& tris);

  std::unique_ptr<RenderBackend> backend_;
  QualitySettings quality_;
  FrameStats stats_;
  std::vector<MeshRenderer*> renderers_;
  // What the cull reads of each renderer, packed and in the order of renderers_: the world
  // bounds as a sphere (and their height), and the mesh and material they were taken with.
  // An entry is taken again when the renderer's node moved (it watches its node), its mesh or
  // material was swapped, or any mesh was edited (Mesh::Edits); otherwise the cull does not
  // touch the node or the mesh of a renderer it leaves out.
  struct CullEntry {
    glm::vec3 centre{0.f};
    float radius = 0.f;
    float minY = 0.f, maxY = 0.f;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    bool drawable = false;  // a mesh with triangles and a material
    Bounds local;           // the mesh's bounds as WorldBounds() pads them, while mesh stays
  };
  // Takes the entry again; `meshChanged`: the mesh itself (not just the node) may differ.
  void TakeCullEntry(std::size_t index, bool meshChanged);
  std::vector<CullEntry> cull_;
  std::uint64_t cullMeshEdits_ = 0;
  std::vector<Camera*> cameras_;
  std::vector<DirectionalLight*> lights_;
  std::vector<std::pair<int, std::function<void(glm::ivec2)>>> overlays_;
  int nextOverlay_ = 1;
  std::filesystem::path pendingScreenshot_;
  std::vector<DrawItem> opaque_, transparent_, staticCasters_, movingCasters_;
  // The static casters' shadow map: where its box stands (in whole grid steps of light space)
  // and what it was drawn from.
  struct StaticShadowBox {
    bool placed = false;
    glm::vec3 direction{0.f};
    float radius = 0.f;
    int resolution = 0;
    glm::ivec3 cell{0};
    std::uint64_t drawnKey = 0;
  };
  StaticShadowBox staticBox_;
  std::uint64_t staticGeneration_ = 1;
  std::uint64_t staticShadowRedraws_ = 0;
  std::vector<std::uint8_t> seen_;
  std::chrono::steady_clock::time_point lastFrame_{};
  bool haveLastFrame_ = false;
};

}  // namespace engine::render
