#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine::render {

namespace {

using Clock = std::chrono::steady_clock;

// The CPU time this thread has run, in milliseconds: unlike the wall clock it leaves out the
// time spent waiting (for the driver, for other processes on a busy machine).
double ThreadCpuMs() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Frustum {
  glm::vec4 planes[6];
  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (auto& p : planes) {
      const float l = glm::length(glm::vec3(p));
      if (l > 0) p /= l;
    }
  }
  bool Sphere(const glm::vec3& c, float r) const {
    for (const auto& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

glm::mat4 LightMatrix(const glm::vec3& centre, float radius, const glm::vec3& dir, int resolution) {
  const glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 view = glm::lookAt(centre - dir * radius * 2.f, centre, up);
  // Snap the centre to whole shadow texels so the shadows do not shimmer as the camera moves.
  const float texel = 2.f * radius / static_cast<float>(std::max(1, resolution));
  const glm::vec4 o = view * glm::vec4(0, 0, 0, 1);
  view = glm::translate(glm::mat4(1.f),
                        glm::vec3(std::round(o.x / texel) * texel - o.x, std::round(o.y / texel) * texel - o.y, 0.f)) *
         view;
  const glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.f);
  return proj * view;
}

// The light's turn alone (its view from the world's origin): light space's axes.
glm::mat4 LightRotation(const glm::vec3& dir) {
  const glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  return glm::lookAt(glm::vec3(0.f), dir, up);
}

// The matrix of a box `radius` across each way from `centre` (in light space), seen from
// 2 * radius towards the light: the same box LightMatrix makes around a world point.
glm::mat4 LightBoxMatrix(const glm::mat4& rotation, const glm::vec3& centre, float radius) {
  const glm::mat4 view =
      glm::translate(glm::mat4(1.f), -glm::vec3(centre.x, centre.y, centre.z + radius * 2.f)) * rotation;
  return glm::ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.f) * view;
}

// Whether any of a sphere can fall inside the shadow map of LightMatrix(…, radius, …): outside
// it the map's lookup finds nothing, so a draw there can skip the lookup.
bool InShadowMap(const glm::mat4& lightViewProj, float radius, const glm::vec3& c, float r) {
  const glm::vec4 p = lightViewProj * glm::vec4(c, 1.f);
  const float rxy = r / radius;                      // the orthographic box is 2 * radius across
  const float rz = r * 2.f / (radius * 4.f - 0.1f);  // and 4 * radius - 0.1 deep
  return std::abs(p.x) < 1.f + rxy && std::abs(p.y) < 1.f + rxy && p.z - rz < 1.f && p.z + rz > -1.f;
}

// A static caster's shadow can be kept in the static map: it neither moves nor deforms.
bool KeepsStill(const MeshRenderer& r, const Mesh& drawn) {
  return r.isStatic && r.BoneMatrices().empty() && drawn.bones.empty() && drawn.blendShapes.empty();
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
std::uint64_t Scramble(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb3f97ceb34bbull;
  x ^= x >> 33;
  return x;
}
std::uint64_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The static casters' map stands on a grid of this many steps across the shadow box, and
// reaches one step further each way than the box, so that it keeps covering the box while
// the camera moves up to a step.
constexpr int kStaticSteps = 8;

// The least downward share of the sun's direction at which moving casters throw flat shadows
// (at 0.1 a shadow is ten times as long as its caster is tall).
constexpr float kMinFlatShadowSun = 0.1f;
// Moving casters less tall than this (metres) throw no flat shadow.
constexpr float kFlatShadowMinHeight = 0.02f;

// Lambert and toon faces share the backend's program.
int ProgramShading(Shading s) { return s == Shading::Toon ? static_cast<int>(Shading::Lambert) : static_cast<int>(s); }

}  // namespace

std::string FrameStatsText(const FrameStats& s) {
  const std::string tris = s.triangles >= 1000 ? fmt::format("{:.1f}k", static_cast<double>(s.triangles) / 1000.0)
                                               : std::to_string(s.triangles);
  return fmt::format("{:.0f} fps  {:.1f} ms  render {:.1f} ms cpu / {:.1f} ms wall  {} draws  {} triangles", s.fps,
                     s.frameTimeMs, s.cpuRenderMs, s.wallRenderMs, s.drawCalls, tris);
}

Renderer::Renderer() : Renderer(std::make_unique<NullBackend>()) {}

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<NullBackend>();
}

Renderer::~Renderer() {
  for (auto* r : renderers_) r->registeredWith_ = nullptr;
  for (auto* c : cameras_) c->registeredWith_ = nullptr;
  for (auto* l : lights_) l->registeredWith_ = nullptr;
}

void Renderer::OnShutdown() {}

// --- registry -----------------------------------------------------------------------------

void Renderer::Register(MeshRenderer& r) {
  if (r.registeredWith_ == this) return;
  if (r.registeredWith_) r.registeredWith_->Unregister(r);
  r.registeredWith_ = this;
  r.registryIndex_ = renderers_.size();
  renderers_.push_back(&r);
  cull_.push_back({});
  if (!r.watching_) r.Node().AddWatcher(r);
  r.watching_ = true;
  r.boundsMoved_ = true;  // its entry is taken at the next cull
  if (r.isStatic) ++staticGeneration_;
}

void Renderer::TakeCullEntry(std::size_t index, bool meshChanged) {
  MeshRenderer& r = *renderers_[index];
  CullEntry& e = cull_[index];
  r.boundsMoved_ = false;
  if (meshChanged || e.mesh != r.mesh.get()) {
    e.mesh = r.mesh.get();
    e.drawable = e.mesh && !e.mesh->indices.empty();
    if (e.drawable) e.local = MeshRenderer::PaddedBounds(*e.mesh);
  }
  e.material = r.material.get();
  if (!e.drawable) {
    (void)r.Node().Version();  // read, so the node's next move is told again
    return;
  }
  // As WorldBounds() makes them, without looking at the mesh again; reading the node's
  // matrix has the node tell its next move again.
  const Bounds wb = e.local.Transformed(r.Node().LocalToWorld());
  e.centre = wb.Center();
  e.radius = wb.Radius();
  e.minY = wb.min.y;
  e.maxY = wb.max.y;
}

void Renderer::Unregister(MeshRenderer& r) {
  if (r.registeredWith_ != this) return;
  const std::size_t i = r.registryIndex_;
  if (i < renderers_.size() && renderers_[i] == &r) {
    renderers_[i] = renderers_.back();
    renderers_[i]->registryIndex_ = i;
    renderers_.pop_back();
    cull_[i] = cull_.back();
    cull_.pop_back();
  }
  if (r.watching_) r.Node().RemoveWatcher(r);
  r.watching_ = false;
  r.registeredWith_ = nullptr;
  if (r.isStatic) ++staticGeneration_;
}

void Renderer::Register(Camera& c) {
  if (c.registeredWith_ == this) return;
  c.registeredWith_ = this;
  cameras_.push_back(&c);
}
void Renderer::Unregister(Camera& c) {
  if (c.registeredWith_ != this) return;
  std::erase(cameras_, &c);
  c.registeredWith_ = nullptr;
}
void Renderer::Register(DirectionalLight& l) {
  if (l.registeredWith_ == this) return;
  l.registeredWith_ = this;
  lights_.push_back(&l);
}
void Renderer::Unregister(DirectionalLight& l) {
  if (l.registeredWith_ != this) return;
  std::erase(lights_, &l);
  l.registeredWith_ = nullptr;
}

int Renderer::AddOverlay(std::function<void(glm::ivec2)> draw) {
  overlays_.emplace_back(nextOverlay_, std::move(draw));
  return nextOverlay_++;
}
void Renderer::RemoveOverlay(int token) {
  std::erase_if(overlays_, [token](const auto& o) { return o.first == token; });
}

// --- the frame ------------------------------------------------------------------------------

void Renderer::BeginStats() {
  const auto now = Clock::now();
  if (haveLastFrame_) {
    const double ms = std::chrono::duration<double, std::milli>(now - lastFrame_).count();
    stats_.frameTimeMs = ms;
    const double fps = ms > 1e-6 ? 1000.0 / ms : 0.0;
    stats_.fps = stats_.fps <= 0.0 ? fps : stats_.fps * 0.9 + fps * 0.1;
  }
  lastFrame_ = now;
  haveLastFrame_ = true;
  const std::uint64_t frame = stats_.frame + 1;
  const double fps = stats_.fps, ft = stats_.frameTimeMs;
  stats_ = {};
  stats_.fps = fps;
  stats_.frameTimeMs = ft;
  stats_.frame = frame;
  seen_.assign(renderers_.size(), 0);
}

Camera* Renderer::MainCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_)
    if (!c->targetTexture && (!best || c->depth >= best->depth)) best = c;
  return best;
}

void Renderer::OnRender() {
  // Wall clock outside the CPU clock, so the CPU span lies within the wall span.
  const auto t0 = Clock::now();
  const double cpu0 = ThreadCpuMs();
  BeginStats();
  RenderCameras(true);
  DrawOverlays();
  stats_.visibleRenderers = static_cast<int>(std::count(seen_.begin(), seen_.end(), std::uint8_t{1}));
  stats_.cpuRenderMs = ThreadCpuMs() - cpu0;
  stats_.wallRenderMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  if (!pendingScreenshot_.empty()) {
    std::filesystem::path p = std::move(pendingScreenshot_);
    pendingScreenshot_.clear();
    if (SavePng(backend_->ReadScreen(), p)) Log::Info("screenshot written to {}", p.string());
  }
  backend_->Swap();
}

void Renderer::DrawOverlays() {
  const double t0 = ThreadCpuMs();
  const glm::ivec2 size = backend_->ScreenSize();
  auto copy = overlays_;  // an overlay may add or remove overlays
  for (auto& o : copy)
    if (o.second) o.second(size);
  stats_.overlayMs += ThreadCpuMs() - t0;
}

void Renderer::RenderCameras(bool presentScene) {
  const QualityLevel& q = quality_.Current();
  const glm::ivec2 screen = backend_->ScreenSize();
  const glm::ivec2 sceneSize = glm::max(glm::ivec2(1), glm::ivec2(glm::vec2(screen) * q.resolutionScale + 0.5f));
  {
    const double t0 = ThreadCpuMs();
    backend_->BeginFrame(sceneSize);
    stats_.backendMs += ThreadCpuMs() - t0;
  }
  std::vector<Camera*> order = cameras_;
  std::stable_sort(order.begin(), order.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : order) {
    RenderTexture* target = c->targetTexture.get();
    RenderOne(*c, target, target ? glm::ivec2(target->Width(), target->Height()) : sceneSize);
  }
  stats_.cameras = static_cast<int>(order.size());
  if (presentScene) {
    const double t0 = ThreadCpuMs();
    backend_->PresentScene();
    stats_.backendMs += ThreadCpuMs() - t0;
  }
}

void Renderer::RenderCamera(Camera& camera) {
  RenderTexture* target = camera.targetTexture.get();
  glm::ivec2 size;
  if (target) {
    size = {target->Width(), target->Height()};
  } else {
    const glm::ivec2 screen = backend_->ScreenSize();
    size = glm::max(glm::ivec2(1), glm::ivec2(glm::vec2(screen) * quality_.Current().resolutionScale + 0.5f));
    backend_->BeginFrame(size);
  }
  if (seen_.size() != renderers_.size()) seen_.assign(renderers_.size(), 0);
  RenderOne(camera, target, size);
}

Image Renderer::RenderToImage(Camera& camera, int width, int height) {
  auto rt = std::make_shared<RenderTexture>(width, height, 24);
  RenderTexturePtr previous = camera.targetTexture;
  camera.targetTexture = rt;
  RenderCamera(camera);
  camera.targetTexture = previous;
  return ReadPixels(*rt);
}

Image Renderer::ReadPixels(RenderTexture& texture) { return backend_->ReadTexture(texture); }

float Renderer::FarPlaneOf(const Camera& camera) const {
  return std::max(camera.nearClip + 0.01f, camera.farClip * quality_.Current().drawDistance);
}

glm::mat4 Renderer::ViewProjectionOf(const Camera& camera, float aspect) const {
  return camera.ProjectionMatrix(aspect, FarPlaneOf(camera)) * camera.ViewMatrix();
}

bool Renderer::SceneDepthAt(glm::vec2 screenPixel, float& depth) {
  const glm::ivec2 screen = backend_->ScreenSize();
  if (screen.x <= 0 || screen.y <= 0) return false;
  const glm::vec2 uv = screenPixel / glm::vec2(screen);
  if (!(uv.x >= 0.f && uv.x < 1.f && uv.y >= 0.f && uv.y < 1.f)) return false;
  return backend_->ReadSceneDepth(uv, depth);
}

Image Renderer::CaptureScreen() {
  BeginStats();
  RenderCameras(true);
  DrawOverlays();
  return backend_->ReadScreen();
}

bool Renderer::SaveScreenshot(const std::filesystem::path& path) { return SavePng(CaptureScreen(), path); }

void Renderer::Count(std::span<const DrawItem> items, int& draws, std::size_t& tris) {
  draws += static_cast<int>(items.size());
  for (const auto& i : items) tris += i.mesh->TriangleCount();
}

void Renderer::RenderOne(Camera& camera, RenderTexture* target, glm::ivec2 size) {
  const QualityLevel& q = quality_.Current();
  const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(1, size.y));
  const float farPlane = FarPlaneOf(camera);

  ViewSetup view;
  view.view = camera.ViewMatrix();
  view.projection = camera.ProjectionMatrix(aspect, farPlane);
  view.viewProjection = view.projection * view.view;
  view.eye = camera.Node().Position();
  view.size = size;
  view.target = target;
  view.clear = camera.clearMode;
  view.background = camera.backgroundColor;
  view.time = Time::GameTime();
  view.farClip = farPlane;
  view.settings = &settings;

  DirectionalLight* sun = Sun();
  if (sun) {
    view.lightDirection = glm::normalize(sun->Direction());
    view.lightColor = sun->color * sun->intensity;
  } else {
    view.lightColor = glm::vec3(0.f);
  }
  view.shadows = q.shadows && sun && sun->shadows;
  view.shadowResolution = q.shadowResolution;
  const glm::vec3 forward = camera.Node().Forward();
  const float shadowRadius = q.shadowDistance * 0.5f * 1.15f;
  const glm::vec3 shadowCentre = view.eye + forward * (q.shadowDistance * 0.5f);
  // The shadow distance's box around the camera: draws wholly outside it skip the lookup.
  glm::mat4 shadowBox(1.f);
  float mapRadius = shadowRadius;
  if (view.shadows) {
    shadowBox = LightMatrix(shadowCentre, shadowRadius, view.lightDirection, q.shadowResolution);
    // The maps stand on a coarse grid of light space and reach a step beyond the box, so the
    // static casters' map stays put (and is not drawn again) while the camera moves within a
    // step; the map has as many more texels as it is wider, so a texel is as small as before.
    const float step = 2.f * shadowRadius / static_cast<float>(kStaticSteps);
    mapRadius = shadowRadius + step;
    const glm::mat4 rotation = LightRotation(view.lightDirection);
    const glm::vec3 c = glm::vec3(rotation * glm::vec4(shadowCentre, 1.f));
    StaticShadowBox& box = staticBox_;
    const glm::vec3 off = glm::abs(c - glm::vec3(box.cell) * step);
    const bool stays = box.placed && box.direction == view.lightDirection && box.radius == shadowRadius &&
                       box.resolution == q.shadowResolution && off.x <= step && off.y <= step && off.z <= step;
    if (!stays) {
      box.placed = true;
      box.direction = view.lightDirection;
      box.radius = shadowRadius;
      box.resolution = q.shadowResolution;
      box.cell = glm::ivec3(glm::round(c / step));
    }
    const glm::vec3 at = glm::vec3(box.cell) * step;
    view.lightViewProjection = LightBoxMatrix(rotation, at, mapRadius);
    view.shadowResolution = q.shadowResolution + 2 * q.shadowResolution / kStaticSteps;
    const glm::vec2 mid = (glm::vec2(c) - glm::vec2(at)) / (2.f * mapRadius) + 0.5f;
    const float half = shadowRadius / (2.f * mapRadius);
    view.shadowClip = glm::vec4(mid - half, mid + half);
    view.shadowBias = 0.0015f * shadowRadius / mapRadius;  // the same depth in metres as in the box's own depth
  }

  const Frustum frustum(view.viewProjection);
  opaque_.clear();
  transparent_.clear();
  staticCasters_.clear();
  movingCasters_.clear();
  // A sun near the horizon would stretch flattened shadows without end: it throws none of them.
  const bool flatShadows = view.shadows && view.lightDirection.y < -kMinFlatShadowSun;
  const std::uint32_t mask = camera.cullingMask;
  const float lod = std::max(0.f, settings.lodBias);
  int culled = 0;
  std::uint64_t staticSum = 0;  // what the static casters are: any change draws their map anew
  const bool meshesEdited = Mesh::Edits() != cullMeshEdits_;
  cullMeshEdits_ = Mesh::Edits();
  const std::size_t count = renderers_.size();
  constexpr std::size_t kAhead = 8;  // renderers fetched ahead: they lie scattered over the heap
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) {
      const MeshRenderer* next = renderers_[i + kAhead];
      __builtin_prefetch(&next->mesh);
      __builtin_prefetch(&next->boundsMoved_);
    }
    MeshRenderer* r = renderers_[i];
    if (meshesEdited || r->boundsMoved_ || cull_[i].mesh != r->mesh.get() || cull_[i].material != r->material.get())
      TakeCullEntry(i, meshesEdited);
    const CullEntry& e = cull_[i];
    if (!e.drawable || !e.material) continue;
    // Out of the view (up to the far plane) and out of the shadow map: culled whatever the
    // layer, its cull distance or the shadow flags say, without looking at them.
    const glm::vec3 c = e.centre;
    const float radius = e.radius;
    const float dist = glm::length(c - view.eye);
    const bool inFrustum = dist - radius <= farPlane && frustum.Sphere(c, radius);
    const bool inMap = view.shadows && InShadowMap(view.lightViewProjection, mapRadius, c, radius);
    if (!inFrustum && !inMap) {
      ++culled;
      continue;
    }
    const int layer = r->Owner().Layer();
    if (!(mask & Layers::Bit(layer))) {
      ++culled;
      continue;
    }
    const bool casts = inMap && r->castShadows && r->material->castShadows;
    float limit = farPlane;
    const float layerDist = camera.layerCullDistances[static_cast<std::size_t>(layer)];
    if (layerDist > 0.f) limit = std::min(farPlane, layerDist * q.drawDistance * lod);
    const bool visible = dist - radius <= limit && inFrustum;
    if (!visible && !casts) {
      ++culled;
      continue;
    }
    DrawItem item;
    item.mesh = r->DrawnMesh();
    item.material = r->material.get();
    item.model = r->Node().LocalToWorld();
    item.bones = r->BoneMatrices().empty() ? nullptr : &r->BoneMatrices();
    item.receiveShadows = r->receiveShadows && r->material->receiveShadows &&
                          (!view.shadows || InShadowMap(shadowBox, shadowRadius, c, radius));
    item.distance = dist;
    if (casts && (dist - radius <= limit)) {
      if (KeepsStill(*r, *item.mesh)) {
        staticCasters_.push_back(item);
        std::uint64_t h = Mix(reinterpret_cast<std::uintptr_t>(r), reinterpret_cast<std::uintptr_t>(item.mesh));
        h = Mix(h, item.mesh->Version());
        h = Mix(h, r->Node().Version());
        staticSum += Scramble(h);  // a sum: the registry's order does not matter
      } else if (flatShadows && e.maxY - e.minY > kFlatShadowMinHeight &&
                 InShadowMap(shadowBox, shadowRadius, c, radius)) {
        // Its shadow is drawn flat on the ground in the view, within the shadow distance only.
        // Something flat on the ground throws none beyond itself (and would shade itself).
        DrawItem flat = item;
        flat.groundY = e.minY;
        movingCasters_.push_back(flat);
      }
    }
    if (!visible) {
      ++culled;
      continue;
    }
    if (i < seen_.size()) seen_[i] = 1;
    (r->material->transparent ? transparent_ : opaque_).push_back(item);
  }
  if (view.shadows) {
    std::uint64_t key = Mix(staticGeneration_, staticSum);
    key = Mix(key, static_cast<std::uint64_t>(staticCasters_.size()));
    const glm::ivec3 cell = staticBox_.cell;
    for (int k = 0; k < 3; ++k) key = Mix(key, static_cast<std::uint32_t>(cell[k]));
    for (int k = 0; k < 3; ++k) key = Mix(key, Bits(view.lightDirection[k]));
    key = Mix(Mix(key, Bits(shadowRadius)), static_cast<std::uint64_t>(view.shadowResolution));
    key = Scramble(key) | 1u;  // never 0, the key of a map not drawn yet
    view.redrawStaticShadows = key != staticBox_.drawnKey;
    if (view.redrawStaticShadows) {
      staticBox_.drawnKey = key;
      ++staticShadowRedraws_;
    }
  }
  if (!view.redrawStaticShadows) staticCasters_.clear();  // the map keeps them
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    const int sa = ProgramShading(a.material->shading), sb = ProgramShading(b.material->shading);
    if (sa != sb) return sa < sb;
    // Then by the backend's shader variant (textured, shadowed, skinned), so programs switch rarely.
    if ((a.material->texture != nullptr) != (b.material->texture != nullptr))
      return (a.material->texture != nullptr) < (b.material->texture != nullptr);
    if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
    if ((a.bones != nullptr) != (b.bones != nullptr)) return (a.bones != nullptr) < (b.bones != nullptr);
    // Then near to far: what is hidden behind a nearer draw fails the depth test before it is shaded.
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.material != b.material) return a.material < b.material;
    return a.mesh < b.mesh;
  });
  std::sort(transparent_.begin(), transparent_.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  const auto byMesh = [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; };
  std::sort(staticCasters_.begin(), staticCasters_.end(), byMesh);
  std::sort(movingCasters_.begin(), movingCasters_.end(), byMesh);

  int draws = 0;
  std::size_t tris = 0;
  Count(opaque_, draws, tris);
  Count(transparent_, draws, tris);
  int shadowDraws = 0;
  Count(staticCasters_, shadowDraws, tris);
  Count(movingCasters_, shadowDraws, tris);
  stats_.drawCalls += draws + shadowDraws;
  stats_.shadowDrawCalls += shadowDraws;
  stats_.triangles += tris;
  if (!target) stats_.culledRenderers += culled;

  const double t0 = ThreadCpuMs();
  backend_->RenderView(view, opaque_, transparent_, staticCasters_, movingCasters_);
  stats_.backendMs += ThreadCpuMs() - t0;
  if (target) ++target->renders_;
}

bool Renderer::IsSeenByAnyCamera(const glm::vec3& at) const {
  const glm::ivec2 screen = ScreenSize();
  const float aspect = screen.y > 0 ? static_cast<float>(screen.x) / static_cast<float>(screen.y) : 1.f;
  for (Camera* cam : cameras_) {
    if (!cam->IsActiveAndEnabled()) continue;
    const glm::vec3 v = cam->WorldToViewport(at, aspect);
    if (v.z > cam->nearClip && v.z < cam->farClip && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f) return true;
  }
  return false;
}

}  // namespace engine::render
