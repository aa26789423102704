// The renderer without a GPU: the null backend's frame (culling, counting), meshes, static
// batching, quality levels, pictures and the animal model.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/anim/BlendShapeWeights.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/AnimalModel.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatch.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace engine::render;

namespace {

// The box is one metre wide and centred on the given point, so it reaches 0.5 m to each side.
// Every call builds its own mesh, so boxes made here can share a material but not a mesh.
SceneObject& AddBox(Runtime& rt, const glm::vec3& at, const MaterialPtr& mat, bool isStatic = false) {
  SceneObject& o = rt.CreateObject("Box");
  o.Node().SetPosition(at);
  auto& mr = o.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({1, 1, 1})), mat);
  mr.isStatic = isStatic;
  return o;
}

// The position is set before LookAt, because the direction to the target depends on where the node
// stands.
Camera& AddCamera(Runtime& rt, const glm::vec3& at, const glm::vec3& lookAt) {
  SceneObject& o = rt.CreateObject("Camera");
  o.Node().SetPosition(at);
  o.Node().LookAt(lookAt);
  return o.AddComponent<Camera>();
}

TEST(NullRenderer, CountsWhatWouldBeDrawnAndCullsTheRest) {
  // Layer definitions are static state shared by the tests in this process, so the table is
  // cleared before a layer is defined.
  Layers::Reset();
  const int hidden = Layers::Define("Hidden");
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  ASSERT_TRUE(r.IsNull());
  r.Quality().SetLevel(0);  // no shadow passes
  auto mat = Material::Make({1, 0, 0, 1});
  Camera& cam = AddCamera(rt, {0, 0, -10}, {0, 0, 0});
  AddBox(rt, {0, 0, 0}, mat);
  AddBox(rt, {2, 0, 0}, mat);
  AddBox(rt, {0, 0, -20}, mat);                 // behind the camera
  AddBox(rt, {0, 0, 5}, mat).SetLayer(hidden);  // masked out below
  AddBox(rt, {0, 0, 2000}, mat);                // beyond the far plane
  // The mask holds one bit per layer. Clearing the bit of the hidden layer leaves out the box at z
  // 5, which is otherwise in full view.
  cam.cullingMask = Layers::kAll & ~Layers::Bit(hidden);
  rt.StepFrames(1);
  const FrameStats& s = r.Stats();
  // Of the five boxes only those at x 0 and x 2 pass, and each costs one draw because nothing is
  // batched.
  EXPECT_EQ(s.drawCalls, 2);
  // A box has 6 faces of 2 triangles, so two boxes give 24.
  EXPECT_EQ(s.triangles, 24u);
  EXPECT_EQ(s.visibleRenderers, 2);
  // A renderer left out by the layer mask counts as culled, just like the ones behind the camera
  // and beyond the far plane.
  EXPECT_EQ(s.culledRenderers, 3);
  EXPECT_EQ(s.cameras, 1);
  EXPECT_EQ(s.frame, 1u);
  EXPECT_NE(FrameStatsText(s).find("2 draws  24 triangles"), std::string::npos) << FrameStatsText(s);
  rt.StepFrames(1);
  // Timings depend on the machine, so only their lower bounds are checked.
  EXPECT_GT(r.Stats().fps, 0.0);
  EXPECT_GE(r.Stats().frameTimeMs, 0.0);

  // Disabling a renderer or the camera takes it out of the frame.
  rt.FindAll<MeshRenderer>()[0]->SetEnabled(false);
  rt.StepFrames(1);
  // The count falls from 2 to 1 only because the first renderer FindAll returns is one of the two
  // boxes in view. A change in its order would show up here.
  EXPECT_EQ(r.Stats().drawCalls, 1);
  cam.SetEnabled(false);
  rt.StepFrames(1);
  EXPECT_EQ(r.Stats().drawCalls, 0);
  EXPECT_EQ(r.Stats().cameras, 0);
  // A one-off render still works for a disabled camera (the map camera is one).
  EXPECT_EQ(r.RenderToImage(cam, 8, 4).width, 8);
}

TEST(NullRenderer, TheCullFollowsWhatMovedOrChangedSinceItLastLooked) {
  Layers::Reset();
  const int hidden = Layers::Define("Hidden");
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  r.Quality().SetLevel(0);  // no shadows: what is out of the view is out of the frame
  auto mat = Material::Make({1, 1, 1, 1});
  Camera& cam = AddCamera(rt, {0, 0, -10}, {0, 0, 0});
  cam.cullingMask = Layers::kAll & ~Layers::Bit(hidden);
  // Each call steps one frame and then reads the count, so a result covers every change made since
  // the previous call. Calling it an extra time would let the renderer catch up before the check.
  const auto visible = [&] {
    rt.StepFrames(1);
    return r.Stats().visibleRenderers;
  };

  // Moved into the view after a frame that culled it.
  SceneObject& box = AddBox(rt, {0, 0, -30}, mat);  // behind the camera
  EXPECT_EQ(visible(), 0);
  box.Node().SetPosition({0, 0, 0});
  EXPECT_EQ(visible(), 1);
  box.Node().SetPosition({0, 0, -30});
  EXPECT_EQ(visible(), 0);

  // Moved through its parent, twice between two frames, then once more.
  SceneObject& parent = rt.CreateObject("Parent");
  parent.Node().SetPosition({0, 0, -30});
  SceneObject& child = parent.CreateChild("Child");
  // The child sits 1 m behind its parent, so with the parent at z -30 it is at z -31 in the world.
  child.Node().SetLocalPosition({0, 0, -1});
  child.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({1, 1, 1})), mat);
  EXPECT_EQ(visible(), 0);
  parent.Node().SetPosition({0, 0, -40});
  // Two moves without a frame between them must end as one up-to-date entry. The child is now at z
  // -51, still behind the camera.
  parent.Node().SetPosition({0, 0, -50});
  EXPECT_EQ(visible(), 0);
  // The child lands at z 2, 12 m in front of the camera. The first box is still at z -30, so the
  // single visible renderer is the child.
  parent.Node().SetPosition({0, 0, 3});
  EXPECT_EQ(visible(), 1);
  parent.Node().SetPosition({0, 0, -30});
  EXPECT_EQ(visible(), 0);

  // Its mesh swapped for a larger one that reaches into the view, then edited in place
  // back to a small one, then its material taken away and given back.
  auto& mr = *box.FindComponent<MeshRenderer>();
  box.Node().SetPosition({0, 0, -14});  // 4 m behind the camera
  EXPECT_EQ(visible(), 0);
  // The node stays at z -14, but a 12 m box reaches 6 m to each side, from z -20 to z -8, and so
  // passes the camera at z -10.
  mr.mesh = std::make_shared<Mesh>(shapes::Box({12, 12, 12}));
  EXPECT_EQ(visible(), 1);
  // Dividing by 12 brings the box back to 1 m, from z -14.5 to z -13.5, wholly behind the camera
  // again.
  for (glm::vec3& p : mr.mesh->positions) p /= 12.f;
  // The vertices were edited in place and the mesh pointer is the same as before, so this call is
  // what announces the new bounds.
  mr.mesh->MarkChanged();
  EXPECT_EQ(visible(), 0);
  box.Node().SetPosition({0, 0, 0});
  EXPECT_EQ(visible(), 1);
  MaterialPtr kept = mr.material;
  mr.material = nullptr;
  // A renderer without a material has nothing to be drawn with and drops out of the visible count,
  // though its mesh and place are unchanged.
  EXPECT_EQ(visible(), 0);
  mr.material = kept;
  EXPECT_EQ(visible(), 1);
  // Its layer changed to one the camera leaves out, and back.
  box.SetLayer(hidden);
  EXPECT_EQ(visible(), 0);
  // Layer 0 is in the camera's mask, since only the bit of the hidden layer was cleared.
  box.SetLayer(0);
  EXPECT_EQ(visible(), 1);
}

TEST(NullRenderer, RenderersLeavingTheFrameTakeTheirCullEntriesWithThem) {
  Layers::Reset();
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  r.Quality().SetLevel(0);
  auto mat = Material::Make({1, 1, 1, 1});
  AddCamera(rt, {0, 0, -10}, {0, 0, 0});
  // One mesh and one material for all: nothing but the place tells the renderers apart.
  auto mesh = std::make_shared<Mesh>(shapes::Box({1, 1, 1}));
  // The return type is spelled out because a lambda's deduced type would drop the reference and
  // try to return the object by value.
  const auto add = [&](const glm::vec3& at) -> SceneObject& {
    SceneObject& o = rt.CreateObject("Box");
    o.Node().SetPosition(at);
    o.AddComponent<MeshRenderer>(mesh, mat);
    return o;
  };
  // This box is added first and is out of view, while the two after it are in view. If its removal
  // mixed up the entries, one of the visible boxes would take over its bounds and be culled.
  SceneObject& behind = add({0, 0, -30});
  SceneObject& a = add({-2, 0, 0});
  SceneObject& b = add({2, 0, 0});
  rt.StepFrames(1);
  EXPECT_EQ(r.Stats().visibleRenderers, 2);
  // The renderer count includes culled renderers: two are visible and one is behind the camera.
  EXPECT_EQ(r.RendererCount(), 3u);

  // The last renderer takes the place of the one that leaves: it keeps its own bounds.
  behind.FindComponent<MeshRenderer>()->SetEnabled(false);
  rt.StepFrames(1);
  EXPECT_EQ(r.RendererCount(), 2u);
  EXPECT_EQ(r.Stats().visibleRenderers, 2);
  EXPECT_EQ(r.Stats().culledRenderers, 0);
  // The reference a is dead after this call and must not be used again. Only b is left in the
  // frame.
  DestroyImmediate(a);
  rt.StepFrames(1);
  EXPECT_EQ(r.RendererCount(), 1u);
  EXPECT_EQ(r.Stats().visibleRenderers, 1);
  EXPECT_EQ(r.Stats().drawCalls, 1);

  // Back in the frame where it was, and then moved (while it was out) into the view.
  auto& back = *behind.FindComponent<MeshRenderer>();
  back.SetEnabled(true);
  rt.StepFrames(1);
  EXPECT_EQ(r.RendererCount(), 2u);
  EXPECT_EQ(r.Stats().visibleRenderers, 1);
  // The box comes back at z -30, where it was, so it is counted again but culled.
  EXPECT_EQ(r.Stats().culledRenderers, 1);
  back.SetEnabled(false);
  // The move happens while the renderer is out of the frame, so enabling it again has to read the
  // current place and not bounds remembered from z -30.
  behind.Node().SetPosition({0, 0, 0});
  rt.StepFrames(1);
  back.SetEnabled(true);
  rt.StepFrames(1);
  EXPECT_EQ(r.Stats().visibleRenderers, 2);
  // A renderer's node outliving the renderer forgets it.
  DestroyImmediate(back);
  behind.Node().SetPosition({0, 0, 1});
  rt.StepFrames(1);
  // The node is still alive and has just moved, but it no longer has a renderer, so b is the only
  // one counted.
  EXPECT_EQ(r.RendererCount(), 1u);
  EXPECT_EQ(r.Stats().visibleRenderers, 1);
  (void)b;
}

// The box at z 80 begins at 79.5 m, and the far plane is at 100 m. Each case changes the quality
// level, the distance of the layer or the bias, and checks whether the resulting limit still
// reaches the box.
TEST(NullRenderer, DrawDistanceOfTheQualityLevelAndLodBiasScaleCulling) {
  Layers::Reset();
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  Camera& cam = AddCamera(rt, {0, 0, 0}, {0, 0, 1});
  cam.farClip = 100.f;
  AddBox(rt, {0, 0, 80}, Material::Make({1, 1, 1, 1}));
  struct Case {
    int level;
    float layerDistance;
    float lodBias;
    // The number of draws expected from the camera itself, without shadow draws.
    int draws;
  };
  // Low draws 0.6 of the distances, High 1.0, Ultra 1.25.
  const Case cases[] = {{2, 0.f, 1.f, 1},  {0, 0.f, 1.f, 0},    {2, 50.f, 1.f, 0},
                        {3, 70.f, 1.f, 1}, {2, 50.f, 100.f, 1}, {0, 0.f, 100.f, 0}};
  // High keeps 100 m and draws; Low cuts it to 60 m and does not. A layer distance of 50 m on High
  // is too short, while 70 m on Ultra becomes 87.5 m and reaches. A bias of 100 stretches the 50 m
  // far enough, but in the last case it does not lengthen the far plane, which stays at 60 m.
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " layer distance " + std::to_string(c.layerDistance) +
                 " lod bias " + std::to_string(c.lodBias));
    r.Quality().SetLevel(c.level);
    // Index 0 is the layer the box is on, and a distance of 0 sets no limit for the layer, leaving
    // only the far plane.
    cam.layerCullDistances[0] = c.layerDistance;
    r.settings.lodBias = c.lodBias;
    rt.StepFrames(1);
    // Shadow draws are subtracted so that the same expectation can be used at levels with and
    // without shadows.
    EXPECT_EQ(r.Stats().drawCalls - r.Stats().shadowDrawCalls, c.draws);
  }
}

TEST(NullRenderer, CamerasRenderInDepthOrderAndOverlaysRunAfterThem) {
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  std::vector<std::string> order;
  Camera& a = AddCamera(rt, {0, 0, 0}, {0, 0, 1});
  Camera& b = AddCamera(rt, {0, 0, 0}, {0, 0, 1});
  // The camera created first gets the higher depth, so the order of creation and the order of
  // depth disagree.
  a.depth = 5;
  b.depth = -1;
  auto ta = std::make_shared<RenderTexture>(4, 4), tb = std::make_shared<RenderTexture>(4, 4);
  a.targetTexture = ta;
  b.targetTexture = tb;
  // The overlay writes down how often both textures have been rendered by the time it runs. A
  // count of 0 for either would mean that it ran before that camera.
  const int token = r.AddOverlay([&](glm::ivec2 size) {
    order.push_back("overlay " + std::to_string(size.x) + "x" + std::to_string(size.y) + " a" +
                    std::to_string(ta->RenderCount()) + " b" + std::to_string(tb->RenderCount()));
  });
  rt.StepFrames(1);
  ASSERT_EQ(order.size(), 1u);
  // Both cameras draw into 4x4 textures, yet the overlay is given the size of the screen.
  EXPECT_EQ(order[0], "overlay 1280x720 a1 b1");
  r.RemoveOverlay(token);
  rt.StepFrames(1);
  // The size is still 1 after another frame, so the removed overlay did not run again.
  EXPECT_EQ(order.size(), 1u);
  // The main camera is the last one drawing to the screen.
  EXPECT_EQ(r.MainCamera(), nullptr);
  b.targetTexture.reset();
  // With both cameras drawing to textures there was no main camera. Only b draws to the screen
  // now, and the answer changes without a frame in between.
  EXPECT_EQ(r.MainCamera(), &b);
  a.targetTexture.reset();
  // Both cameras draw to the screen now, and a wins because its depth of 5 puts it after b at -1.
  EXPECT_EQ(r.MainCamera(), &a);
  // The time spent in the backend is a part of the render time, so it cannot be the larger of the
  // two.
  EXPECT_GE(r.Stats().cpuRenderMs, r.Stats().backendMs);
}

TEST(NullRenderer, RenderCpuTimeLeavesOutWaitingThatTheWallTimeCounts) {
  // An overlay that waits (as a render thread waits for the driver): the wait is wall time,
  // not CPU time.
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  AddCamera(rt, {0, 0, -10}, {0, 0, 0});
  AddBox(rt, {0, 0, 0}, Material::Make({1, 0, 0, 1}));
  r.AddOverlay([](glm::ivec2) { std::this_thread::sleep_for(std::chrono::milliseconds(40)); });
  rt.StepFrames(1);
  const FrameStats& s = r.Stats();
  // The sleep lasts at least 40 ms and runs inside the measured frame, which makes this a firm
  // lower bound.
  EXPECT_GE(s.wallRenderMs, 40.0);
  // The two clocks must differ by at least 35 ms, which leaves 5 ms of slack on the 40 ms wait.
  // With 3 ms of CPU time and 43 ms of wall time, 38 is compared with 43.
  EXPECT_LE(s.cpuRenderMs + 35.0, s.wallRenderMs) << "cpu " << s.cpuRenderMs << " wall " << s.wallRenderMs;
  EXPECT_GE(s.cpuRenderMs, s.backendMs + s.overlayMs);
  EXPECT_LT(s.overlayMs, 35.0) << "the overlay's share is CPU time too";
  const std::string line = FrameStatsText(s);
  // The expected text is formatted from the same numbers as the line itself, so rounding cannot
  // make them differ.
  EXPECT_NE(line.find(fmt::format("render {:.1f} ms cpu / {:.1f} ms wall", s.cpuRenderMs, s.wallRenderMs)),
            std::string::npos)
      << line;
}

// A backend without a GPU that keeps what the renderer handed it.
class RecordingBackend : public NullBackend {
 public:
  // The place is the translation column of the model matrix. The material is a plain pointer that
  // owns nothing, so the test has to keep the material alive while it compares.
  struct Drawn {
    glm::vec3 at;
    const Material* material;
    bool receivesShadows;
  };
  // The spans do not own their items, so the lists are copied for the test to read after the
  // frame. Each call replaces what the previous one left, so with several cameras only the last
  // view would remain. The second list of items is ignored.
  void RenderView(const ViewSetup& view, std::span<const DrawItem> opaque, std::span<const DrawItem>,
                  std::span<const DrawItem> staticCasters, std::span<const DrawItem> movingCasters) override {
    drawn.clear();
    for (const DrawItem& i : opaque) drawn.push_back({glm::vec3(i.model[3]), i.material, i.receiveShadows});
    lastView = view;
    staticCast.assign(staticCasters.begin(), staticCasters.end());
    movingCast.assign(movingCasters.begin(), movingCasters.end());
  }
  std::vector<Drawn> drawn;
  ViewSetup lastView;
  std::vector<DrawItem> staticCast, movingCast;
};

TEST(NullRenderer, OpaqueDrawsOfOneProgramGoNearToFar) {
  Runtime rt;
  auto backend = std::make_unique<RecordingBackend>();
  // The reference is taken before the pointer is moved into the renderer. It stays usable as long
  // as the renderer keeps its backend, and must not be used after the runtime is gone.
  RecordingBackend& rec = *backend;
  Renderer& r = rt.AddService<Renderer>(std::move(backend));
  r.Quality().SetLevel(0);
  AddCamera(rt, {0, 1, -10}, {0, 1, 0});
  auto a = Material::Make({1, 0, 0, 1}), b = Material::Make({0, 1, 0, 1}, Shading::Toon);
  auto unlit = Material::Make({0, 0, 1, 1}, Shading::Unlit);
  // Made far to near, alternating materials (lambert and toon share a program).
  const float zs[] = {30, 20, 10, 0, -5};
  // From the camera at z -10 the boxes are 40, 30, 20, 10 and 5 m away, so drawing them in the
  // order of creation would be exactly the wrong way round.
  for (int i = 0; i < 5; ++i) AddBox(rt, {0, 1, zs[i]}, i % 2 ? b : a);
  AddBox(rt, {0, 1, -8}, unlit);  // nearest of all, another program
  rt.StepFrames(1);
  ASSERT_EQ(rec.drawn.size(), 6u);
  // The first five draws are compared in neighbouring pairs. The expected places are z -5, 0, 10,
  // 20 and 30, with both materials mixed.
  for (std::size_t i = 0; i + 1 < 5; ++i)
    EXPECT_LT(rec.drawn[i].at.z, rec.drawn[i + 1].at.z) << "draw " << i << " of the lit program";
  // The unlit box is only 2 m from the camera and still comes last: the program is compared before
  // the distance.
  EXPECT_EQ(rec.drawn[5].material, unlit.get()) << "programs stay together; unlit after lit";
}

TEST(NullRenderer, OnlyDrawsThatCanMeetTheShadowMapLookItUp) {
  Runtime rt;
  auto backend = std::make_unique<RecordingBackend>();
  RecordingBackend& rec = *backend;
  Renderer& r = rt.AddService<Renderer>(std::move(backend));
  r.Quality().SetLevel(2);  // shadows over 60 m in front of the camera
  SceneObject& sun = rt.CreateObject("Sun");
  sun.Node().LookAt(glm::vec3(0, -1, 0.2f));
  sun.AddComponent<DirectionalLight>();
  Camera& cam = AddCamera(rt, {0, 1, 0}, {0, 1, 1});
  // The far plane has to lie beyond the box at z 300, or that box would be culled and never reach
  // the backend.
  cam.farClip = 500;
  auto mat = Material::Make({1, 1, 1, 1});
  AddBox(rt, {0, 1, 10}, mat);   // inside the map
  AddBox(rt, {0, 1, 300}, mat);  // far beyond it
  // A long wall whose centre is beyond the map but whose near end reaches into it.
  SceneObject& wall = rt.CreateObject("Wall");
  // The wall is 130 m long, so it runs from z 55 to z 185. Its near end is within the 60 m of
  // shadows although its centre is twice as far away, so a test of the centre alone would go
  // wrong.
  wall.Node().SetPosition({0, 1, 120});
  wall.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({1, 1, 130})), mat);
  rt.StepFrames(1);
  ASSERT_EQ(rec.drawn.size(), 3u);
  // The limit of 200 separates the box at z 10 and the wall at z 120, which look the map up, from
  // the box at z 300, which does not.
  for (const auto& d : rec.drawn) EXPECT_EQ(d.receivesShadows, d.at.z < 200.f) << "the draw at z " << d.at.z;
  // Without shadows the lookup is the material's and renderer's choice alone.
  r.Quality().SetLevel(0);
  rt.StepFrames(1);
  // The box at z 300 has the flag set again, because with shadows off there is no map whose reach
  // could clear it.
  for (const auto& d : rec.drawn) EXPECT_TRUE(d.receivesShadows) << "the draw at z " << d.at.z;
}

TEST(NullRenderer, StaticCastersAreHandedOverOnlyWhenTheirMapIsDrawnAnew) {
  // The null backend walks the same frame: the static casters go to the backend on the frames
  // their map is drawn, the moving ones (whose shadows are drawn flat on the ground under them)
  // every frame, and the counts say what was drawn.
  Runtime rt;
  auto backend = std::make_unique<RecordingBackend>();
  RecordingBackend& rec = *backend;
  Renderer& r = rt.AddService<Renderer>(std::move(backend));
  r.Quality().SetLevel(2);
  SceneObject& sun = rt.CreateObject("Sun");
  sun.Node().LookAt(glm::vec3(0.3f, -1, 0.2f));
  sun.AddComponent<DirectionalLight>();
  Camera& cam = AddCamera(rt, {0, 2, -10}, {0, 1, 0});
  auto mat = Material::Make({1, 1, 1, 1});
  SceneObject& wall = AddBox(rt, {0, 1, 0}, mat, true);
  AddBox(rt, {3, 1, 5}, mat, true);
  SceneObject& mover = AddBox(rt, {-3, 1, 5}, mat);
  // Steps one frame and compares what the backend received with the expected numbers of static and
  // moving casters. The calls below build on each other: each one describes the change since the
  // frame before.
  const auto frame = [&](const char* what, std::size_t statics, std::size_t moving = 1) {
    // The counter is read before the frame, so that a redraw during the frame shows as an
    // increase.
    const std::uint64_t before = r.StaticShadowRedraws();
    rt.StepFrames(1);
    // A redraw usually shows as static casters handed over. The counter covers the case in which
    // the map is redrawn with no caster in it.
    EXPECT_EQ(rec.lastView.redrawStaticShadows, statics > 0 || r.StaticShadowRedraws() > before) << what;
    EXPECT_EQ(rec.staticCast.size(), statics) << what;
    EXPECT_EQ(rec.movingCast.size(), moving) << what;
    EXPECT_EQ(r.Stats().shadowDrawCalls, static_cast<int>(statics + moving)) << what;
    // Shadow draws are included in the total, next to the opaque draws of the view.
    EXPECT_EQ(r.Stats().drawCalls, static_cast<int>(rec.drawn.size() + statics + moving)) << what;
    // The ground under a moving caster: the lowest point of its bounds (the 1 m box's bottom).
    for (const DrawItem& m : rec.movingCast) EXPECT_FLOAT_EQ(m.groundY, m.model[3].y - 0.5f) << what;
  };
  frame("the first frame", 2);
  // The map of the first frame is kept, so its two casters are not handed over again, while the
  // moving box still is.
  frame("nothing changed", 0);
  mover.Node().SetPosition({-3, 1.5f, 6});
  frame("the moving box moved", 0);
  // Beyond the shadow distance (60 m at High) a moving caster throws no shadow, though it is
  // inside the static map's reach and in view.
  mover.Node().SetPosition({-3, 1, 63});
  frame("the moving box beyond the shadow distance", 0, 0);
  mover.Node().SetPosition({-3, 1, 6});
  frame("the moving box back", 0);
  cam.Owner().Node().SetPosition({0.3f, 2, -10});
  // A shift of 0.3 m does not make the map be drawn again: it covers enough around the camera to
  // be reused.
  frame("the camera moved a little", 0);
  cam.Owner().Node().SetPosition({60, 2, -10});
  frame("the camera moved far: the boxes are out of the map", 0, 0);
  EXPECT_TRUE(rec.lastView.redrawStaticShadows) << "the map is drawn anew, empty";
  cam.Owner().Node().SetPosition({0, 2, -10});
  frame("back", 2);
  wall.FindComponent<MeshRenderer>()->SetEnabled(false);
  // The box that was disabled has to disappear from the map, so the map is redrawn with the one
  // static caster left. The wall stays disabled, which is why the following redraws expect 1 as
  // well.
  frame("a static box disabled", 1);
  // Nothing in the scene differs here; the call alone forces the redraw.
  r.MarkStaticChanged();
  frame("marked changed", 1);
  r.Quality().SetLevel(1);
  frame("another quality level", 1);
  // The light now leans the other way in x, so a map drawn from the old direction would no longer
  // fit.
  sun.Node().LookAt(glm::vec3(-0.3f, -1, 0.2f));
  frame("the sun turned", 1);
  frame("nothing changed again", 0);
}

TEST(NullRenderer, StaticBatchingMergesSceneryIntoFewDraws) {
  Runtime rt;
  Renderer& r = rt.Service<Renderer>();
  r.Quality().SetLevel(0);
  AddCamera(rt, {20, 50, -50}, {20, 0, 15});
  SceneObject& world = rt.CreateObject("World");
  world.Node().SetPosition({5, 0, 0});
  auto red = Material::Make({1, 0, 0, 1}), blue = Material::Make({0, 0, 1, 1});
  auto toon = Material::Make({0, 1, 0, 1}, Shading::Toon);
  for (int i = 0; i < 300; ++i) {
    // The three materials take turns, 100 boxes each. Red and blue differ only in colour, while
    // toon is shaded differently.
    const MaterialPtr& m = i % 3 == 0 ? red : (i % 3 == 1 ? blue : toon);
    SceneObject& o =
        AddBox(rt, {static_cast<float>(i % 20) * 2.f + 1.f, 0.5f, static_cast<float>(i / 20) * 2.f + 1.f}, m, true);
    o.Node().SetParent(&world.Node());
  }
  AddBox(rt, {20, 3, 15}, red, false).Node().SetParent(&world.Node());  // moves: not merged
  rt.StepFrames(1);
  const std::size_t trianglesBefore = r.Stats().triangles;
  // 300 static boxes and the moving one, one draw each.
  EXPECT_EQ(r.Stats().drawCalls, 301);
  // The boxes cover about 40 by 30 m, so with cells of 1000 m it is the shading and not the place
  // that decides the number of batches.
  const CombineResult res = CombineStatic(world, {.cellSize = 1000.f});
  EXPECT_EQ(res.mergedRenderers, 300);
  EXPECT_EQ(res.batches, 2);  // lambert (red and blue share one) and toon
  EXPECT_EQ(res.triangles, 300u * 12u);
  rt.StepFrames(1);
  // Two batches and the box that was not merged. The sources must no longer be drawn, or the
  // triangle count below would grow.
  EXPECT_EQ(r.Stats().drawCalls, 3);
  EXPECT_EQ(r.Stats().triangles, trianglesBefore);
  // The merged vertices sit where the boxes were in the world (the root is moved by 5 m).
  const Mesh* merged = nullptr;
  // The batch is found by the start of its name, as rfind from position 0 matches only there, and
  // by its toon shading.
  for (auto* mr : rt.FindAll<MeshRenderer>())
    if (mr->Owner().Name().rfind("StaticBatch", 0) == 0 && mr->material->shading == Shading::Toon)
      merged = mr->mesh.get();
  ASSERT_NE(merged, nullptr);
  const Bounds world_bounds = merged->LocalBounds().Transformed(world.Node().LocalToWorld());
  EXPECT_NEAR(world_bounds.min.y, 0.f, 1e-4f);
  // Box 20 is toon and stands at x 1, so its left side is at 0.5. Had the 5 m of the root been
  // applied a second time, the value would be 5.5.
  EXPECT_NEAR(world_bounds.min.x, 0.5f, 1e-3f);
  // A second pass finds nothing new to merge.
  EXPECT_EQ(CombineStatic(world).mergedRenderers, 0);
}

// --- meshes ------------------------------------------------------------------------------------

// Every triangle of a closed convex shape faces away from the centre.
void ExpectOutward(const Mesh& m, const std::function<glm::vec3(glm::vec3)>& inside) {
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  // Faults are counted and reported once at the end, so a shape with reversed winding does not
  // produce a failure for each triangle.
  int wrong = 0;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    // A triangle without area, such as one collapsed to a line, has no direction to test.
    if (glm::length(n) < 1e-9f) continue;
    const glm::vec3 centroid = (a + b + c) / 3.f;
    // The inside function gives a reference point for a centroid. The normal must point away from
    // it; a dot product of 0 counts as wrong too.
    if (glm::dot(n, centroid - inside(centroid)) <= 0.f) ++wrong;
    // Stored normals agree with the winding.
    if (glm::dot(m.normals[m.indices[t]], n) <= 0.f) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << m.name;
}

TEST(Meshes, PrimitivesAreClosedAndFaceOutwards) {
  const auto origin = [](glm::vec3) { return glm::vec3(0.f); };
  struct Case {
    Mesh mesh;
    glm::vec3 size;
    std::function<glm::vec3(glm::vec3)> inside;
  };
  // Long shapes are measured from the nearest point of their axis. For the cylinder the axis ends
  // at 0.999, just short of the cap at 1: at exactly 1 the cap's dot product would be 0 and count
  // as wrong.
  const auto axis = [](float h) { return [h](glm::vec3 p) { return glm::vec3(0.f, std::clamp(p.y, -h, h), 0.f); }; };
  Case cases[] = {
      {shapes::Box({2, 4, 6}), {2, 4, 6}, origin},
      {shapes::Sphere(1.5f, 10, 6), {3, 3, 3}, origin},
      {shapes::Sphere(1.f, 12, 8, false), {2, 2, 2}, origin},
      {shapes::Capsule(0.5f, 3.f, 8, 3), {1, 3, 1}, axis(0.99f)},
      {shapes::Cylinder(1.f, 2.f, 7), {2, 2, 2}, axis(0.999f)},
      {shapes::Cone(1.f, 2.f, 7), {2, 2, 2}, [](glm::vec3) { return glm::vec3(0, -0.5f, 0); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    ExpectOutward(c.mesh, c.inside);
    const glm::vec3 ext = c.mesh.LocalBounds().max - c.mesh.LocalBounds().min;
    // Round shapes are made of flat sides and fall a little short of their nominal width. A
    // 7-sided ring of radius 1 is at least about 1.90 wide, just within the 5 percent allowed on
    // 2. The height has no such error and is checked more tightly.
    EXPECT_NEAR(ext.x, c.size.x, 0.05f * c.size.x);
    EXPECT_NEAR(ext.y, c.size.y, 1e-3f);
    EXPECT_NEAR(ext.z, c.size.z, 0.05f * c.size.z);
  }
  const Mesh plane = shapes::Plane(10, 4, 5);
  // 5 by 5 cells of two triangles each.
  EXPECT_EQ(plane.TriangleCount(), 50u);
  for (const auto& n : plane.normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

TEST(Meshes, ExtrusionOfAConcaveOutline) {
  // An L-shaped house, given clockwise and counter-clockwise.
  std::vector<glm::vec2> l = {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "clockwise" : "counter-clockwise");
    if (pass) std::reverse(l.begin(), l.end());
    const Mesh m = shapes::Extrusion(l, 3.f);
    // Each of the 6 edges gives a side of 2 triangles, and each cap of 6 corners needs 4, which
    // makes 12 + 8 = 20.
    EXPECT_EQ(m.TriangleCount(), 2u * l.size() + 2u * (l.size() - 2));
    double topArea = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
      const glm::vec3 n = glm::cross(b - a, c - a);
      const glm::vec3 centroid = (a + b + c) / 3.f;
      // Caps are level, so their normal has a y part; the normals of the upright sides have none.
      if (std::abs(n.y) > 1e-6f) {
        EXPECT_EQ(n.y > 0, centroid.y > 1.5f) << "caps face up on top and down below";
        // Half the length of the cross product is the area of the triangle. The sum shows whether
        // the top covers the outline without gaps or overlaps.
        if (n.y > 0) topArea += 0.5 * glm::length(n);
      } else {
        // A side faces away from the inside: a step along its normal leaves the outline.
        const glm::vec2 out = glm::vec2(centroid.x, centroid.z) + glm::normalize(glm::vec2(n.x, n.z)) * 0.01f;
        // A ray towards positive x flips the flag at each edge it crosses, so an odd number of
        // crossings means inside. An edge with both ends at the same height fails the first
        // comparison, which also keeps the division from being by zero.
        bool inside = false;
        for (std::size_t i = 0, j = l.size() - 1; i < l.size(); j = i++)
          if ((l[i].y > out.y) != (l[j].y > out.y) &&
              out.x < (l[j].x - l[i].x) * (out.y - l[i].y) / (l[j].y - l[i].y) + l[i].x)
            inside = !inside;
        EXPECT_FALSE(inside) << "side at " << centroid.x << ", " << centroid.z;
      }
    }
    // The L is a 6 by 2 bar and a 2 by 3 bar, 18 square metres. Filling in the notch would give
    // 30.
    EXPECT_NEAR(topArea, 6.0 * 2 + 2.0 * 3, 1e-3);
  }
  // Two points enclose no area, and the result is an empty mesh.
  EXPECT_TRUE(shapes::Extrusion(std::vector<glm::vec2>{{0, 0}, {1, 0}}, 1.f).indices.empty());
}

TEST(Meshes, AppendMovesTintsAndKeepsMirroredPiecesOutward) {
  Mesh dst;
  const Mesh box = shapes::Box({1, 1, 1});
  shapes::Append(dst, box, glm::translate(glm::mat4(1.f), glm::vec3(10, 0, 0)), {1, 0, 0, 1}, 3);
  shapes::Append(dst, box, glm::scale(glm::mat4(1.f), glm::vec3(-1, 1, 1)));
  // Appending changes the vertices, so the mesh is marked before its bounds are read below.
  dst.MarkChanged();
  EXPECT_EQ(dst.VertexCount(), 2 * box.VertexCount());
  EXPECT_EQ(dst.colors.front(), glm::vec4(1, 0, 0, 1));
  // The second piece was appended without a tint and comes out white.
  EXPECT_EQ(dst.colors.back(), glm::vec4(1.f));
  EXPECT_EQ(dst.bones.front(), 3);
  // The first piece was moved to x 10 and reaches 0.5 m further; the mirrored one stays around the
  // origin.
  EXPECT_NEAR(dst.LocalBounds().max.x, 10.5f, 1e-5f);
  Mesh mirrored;
  // A mirroring matrix turns the winding of every triangle round, so Append has to swap it back.
  // The normals are checked against the winding as well.
  shapes::Append(mirrored, box, glm::scale(glm::mat4(1.f), glm::vec3(-1, 1, 1)));
  mirrored.MarkChanged();
  ExpectOutward(mirrored, [](glm::vec3) { return glm::vec3(0.f); });
}

// --- quality, pictures ---------------------------------------------------------------------------

TEST(Quality, LevelsNamesAndClamping) {
  QualitySettings q;
  EXPECT_EQ(q.LevelCount(), 4);
  EXPECT_EQ(q.Names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
  EXPECT_EQ(q.CurrentIndex(), 2);
  // A level outside the list is clamped to the nearest end: 9 becomes 3 and -2 becomes 0.
  EXPECT_EQ(q.SetLevel(9), 3);
  EXPECT_EQ(q.SetLevel(-2), 0);
  EXPECT_FALSE(q.Current().shadows);
  LogCapture log;
  EXPECT_FALSE(q.SetLevels({}));
  EXPECT_TRUE(log.Contains("empty"));
  // The empty list was refused, and the old four levels are still in place.
  EXPECT_EQ(q.LevelCount(), 4);
  q.SetLevel(3);
  ASSERT_TRUE(q.SetLevels({{"Fast", 0.1f, false, 10, 5.f, 1.f}, {"Fine"}}));
  // Level 3 was selected, but the new list has only two entries, so the selection moves to the
  // last one.
  EXPECT_EQ(q.CurrentIndex(), 1);
  // The scale of 0.1 and the shadow resolution of 10 are below what a level may have. They are
  // raised to 0.25 and 128.
  EXPECT_FLOAT_EQ(q.Level(0).resolutionScale, 0.25f);
  EXPECT_EQ(q.Level(0).shadowResolution, 128);
}

TEST(Pictures, PngRoundTripAndErrors) {
  testing_support::TempDir dir;
  Image img(5, 3, {10, 20, 30, 255});
  // The two marked pixels sit in opposite corners and the second has partial alpha, so a swapped
  // axis, a flipped row order or lost alpha would show in the comparison.
  img.Set(4, 0, {255, 0, 0, 255});
  img.Set(0, 2, {0, 0, 255, 128});
  // The folder "a" does not exist yet, so saving has to create it.
  ASSERT_TRUE(SavePng(img, dir / "a" / "pic.png"));
  const Image back = LoadImageFile(dir / "a" / "pic.png");
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, img.pixels);
  // No temporary file may be left beside the finished picture.
  EXPECT_FALSE(std::filesystem::exists(dir / "a" / "pic.png.tmp"));

  LogCapture log;
  EXPECT_FALSE(SavePng(Image{}, dir / "empty.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
  testing_support::WriteText(dir / "file", "x");
  EXPECT_FALSE(SavePng(img, dir / "file" / "sub.png"));  // a file where a folder should be
  EXPECT_TRUE(LoadImageFile(dir / "missing.png").Empty());
  testing_support::WriteText(dir / "bad.png", "not a picture");
  EXPECT_TRUE(LoadImageFile(dir / "bad.png").Empty());
  EXPECT_GE(log.Count("bad.png"), 1);
  img.FlipRows();
  // With three rows, row 2 becomes row 0, which brings the blue pixel set at (0, 2) to the top.
  EXPECT_EQ(img.At(0, 0), (Rgba8{0, 0, 255, 128}));
  // Reading outside the picture gives transparent black and touches no memory beyond the pixels.
  EXPECT_EQ(img.At(9, 9), (Rgba8{0, 0, 0, 0}));
}

// --- the animal ----------------------------------------------------------------------------------

TEST(Animal, BlendShapesFollowThePhenotypeLayout) {
  const Mesh m = BuildAnimalMesh();
  // The indices run from 0 to 22. The table below leaves out 0 and 17, so those two are only
  // counted.
  ASSERT_EQ(m.blendShapes.size(), 23u);
  const std::pair<int, const char*> layout[] = {
      {1, "NeckThick"},    {2, "NeckSmall"},     {3, "BellyThin"},      {4, "BellyFat"},    {5, "TailThin"},
      {6, "TailFatShape"}, {7, "CheekHairLong"}, {8, "CheekHairShort"}, {9, "EarsRound"},   {10, "EarsPointy"},
      {11, "NoseBig"},     {12, "NoseSmall"},    {13, "BigEyes"},       {14, "CheekSmall"}, {15, "Head1"},
      {16, "Head2"},       {18, "ArmsThick"},    {19, "ArmsThin"},      {20, "HandsBig"},   {21, "LegsThick"},
      {22, "LegsThin"}};
  // Which bones each shape may move.
  const auto bonesOf = [](int shape) -> std::vector<int> {
    switch (shape) {
      case 1:
      case 2:
        // A neck shape may also move the head and the ears, but no other part of the body.
        return {kBoneNeck, kBoneHead, kBoneEarLeft, kBoneEarRight};
      case 3:
      case 4:
        return {kBoneBody};
      case 5:
      case 6:
        return {kBoneTail};
      case 9:
      case 10:
        return {kBoneEarLeft, kBoneEarRight};
      case 18:
      case 19:
      case 20:
        return {kBoneLegFrontLeft, kBoneLegFrontRight};
      case 21:
      case 22:
        return {kBoneLegBackLeft, kBoneLegBackRight};
      default:
        return {kBoneHead};
    }
  };
  for (const auto& [index, name] : layout) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m.blendShapes[index].name, name);
    EXPECT_EQ(m.BlendShapeIndex(name), index);
    int moved = 0, strays = 0;
    const auto allowed = bonesOf(index);
    for (int v = 0; v < m.VertexCount(); ++v) {
      // Vertices a shape leaves in place have a delta of about zero and are not judged.
      if (glm::length(m.blendShapes[index].deltaPositions[v]) < 1e-5f) continue;
      ++moved;
      // Each vertex belongs to one bone, so a moved vertex is a stray when its bone is not on the
      // list for the shape.
      if (std::find(allowed.begin(), allowed.end(), m.bones[v]) == allowed.end()) ++strays;
    }
    EXPECT_GE(moved, 8);  // the two cheek tufts move only their tips
    EXPECT_EQ(strays, 0);
  }
}

TEST(Animal, WeightsDeformTheDrawnMeshOnly) {
  Runtime rt;
  SceneObject& o = rt.CreateObject("Animal");
  AnimalModel& model = AnimalModel::AddTo(o);
  MeshRenderer* mr = model.Renderer();
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(mr->DrawnMesh(), mr->mesh.get());  // all weights 0: the shared mesh
  auto* weights = o.FindComponent<BlendShapeWeights>();
  ASSERT_NE(weights, nullptr);
  ASSERT_TRUE(weights->SetWeight(static_cast<int>(AnimalShape::EarsPointy), 100.f));
  const Mesh* drawn = mr->DrawnMesh();
  // The deformed vertices go into a mesh of the renderer's own. Writing them into the shared mesh
  // would change other users of it too.
  ASSERT_NE(drawn, mr->mesh.get());
  int earMoved = 0, otherMoved = 0;
  for (int v = 0; v < drawn->VertexCount(); ++v) {
    const bool moved = glm::length(drawn->positions[v] - mr->mesh->positions[v]) > 1e-5f;
    const bool ear = mr->mesh->bones[v] == kBoneEarLeft || mr->mesh->bones[v] == kBoneEarRight;
    (ear ? earMoved : otherMoved) += moved ? 1 : 0;
  }
  EXPECT_GT(earMoved, 10);
  EXPECT_EQ(otherMoved, 0);
  EXPECT_EQ(mr->DrawnMesh(), drawn);  // cached until the weights change
  // Half weight moves half as far.
  weights->SetWeight(static_cast<int>(AnimalShape::EarsPointy), 50.f);
  // The mesh is asked for again because the weight has changed; the pointer from before must not
  // be relied on.
  const Mesh* half = mr->DrawnMesh();
  // Picks the first vertex that the shape moves clearly. On a vertex with no delta the comparison
  // would hold without proving anything.
  const int v = [&] {
    for (int i = 0; i < half->VertexCount(); ++i)
      if (glm::length(mr->mesh->blendShapes[10].deltaPositions[i]) > 1e-3f) return i;
    return 0;
  }();
  EXPECT_NEAR(glm::length(half->positions[v] - mr->mesh->positions[v]),
              0.5f * glm::length(mr->mesh->blendShapes[10].deltaPositions[v]), 1e-5f);
}

TEST(Animal, SkinsPaintPatterns) {
  AnimalSkin plain;
  AnimalSkin spotted = plain;
  spotted.pattern = SkinPattern::Spots;
  spotted.accent = {0, 0, 0};
  // Both meshes come from the same build and differ only in skin, so their colours can be compared
  // index by index.
  const Mesh a = BuildAnimalMesh({}, plain), b = BuildAnimalMesh({}, spotted);
  int differ = 0;
  for (std::size_t i = 0; i < a.colors.size(); ++i) differ += a.colors[i] != b.colors[i];
  EXPECT_GT(differ, 30);
  // Spots cover part of the coat: more than half of the vertices keep the plain colour.
  EXPECT_LT(differ, static_cast<int>(a.colors.size()) / 2);
  // Eyes keep their colour.
  Mesh repainted = a;
  PaintAnimal(repainted, {}, spotted);
  // Painting over a mesh that already has colours gives the same result as building it with that
  // skin, so nothing of the old coat shows through.
  EXPECT_EQ(repainted.colors, b.colors);
}

// The pose matrices take a point from its rest position in the model straight to its posed
// position. With w at 1 the translation is applied too.
glm::vec3 BoneMoves(const std::vector<glm::mat4>& pose, int bone, const glm::vec3& p) {
  return glm::vec3(pose[bone] * glm::vec4(p, 1.f));
}

TEST(Animal, PosesFromPlainInputs) {
  const AnimalBuild b;
  const auto joints = AnimalJoints(b);
  // The foot is the point on the ground below the leg's joint. Being far from the joint, it shows
  // a swing clearly.
  const glm::vec3 frontFoot(joints[kBoneLegFrontLeft].x, 0.f, joints[kBoneLegFrontLeft].z);
  const glm::vec3 backFootR(joints[kBoneLegBackRight].x, 0.f, joints[kBoneLegBackRight].z);
  const glm::vec3 frontFootR(joints[kBoneLegFrontRight].x, 0.f, joints[kBoneLegFrontRight].z);

  // Standing: the rest pose.
  const auto idle = PoseAnimal(b, {}, 0.25f);
  EXPECT_NEAR(glm::length(BoneMoves(idle, kBoneLegFrontLeft, frontFoot) - frontFoot), 0.f, 1e-5f);

  // Walking: diagonal legs swing together, the other pair the opposite way.
  AnimalMotion walk;
  walk.speed = 1.5f;
  const auto w = PoseAnimal(b, walk, 0.25f);
  const float fl = BoneMoves(w, kBoneLegFrontLeft, frontFoot).z - frontFoot.z;
  const float br = BoneMoves(w, kBoneLegBackRight, backFootR).z - backFootR.z;
  const float fr = BoneMoves(w, kBoneLegFrontRight, frontFootR).z - frontFootR.z;
  EXPECT_GT(std::abs(fl), 0.05f);
  // A positive product means both feet moved the same way along z, a negative one that they moved
  // in opposite directions. The check does not depend on which pair leads.
  EXPECT_GT(fl * br, 0.f);
  EXPECT_LT(fl * fr, 0.f);
  // Faster means a longer swing.
  AnimalMotion run = walk;
  run.speed = 6.f;
  const float flRun = BoneMoves(PoseAnimal(b, run, 0.25f), kBoneLegFrontLeft, frontFoot).z - frontFoot.z;
  EXPECT_GT(std::abs(flRun), std::abs(fl));

  const glm::vec3 bodyTop = joints[kBoneBody] + glm::vec3(0, b.bodyRadius, 0);
  struct Case {
    const char* what;
    AnimalMotion motion;
    std::function<void(const std::vector<glm::mat4>&)> check;
  };
  AnimalMotion dead;
  dead.death = 1.f;
  AnimalMotion swim;
  swim.swimming = true;
  AnimalMotion eat;
  // Eating, biting and jumping are posed at 0.5, the middle of the action.
  eat.eat = 0.5f;
  AnimalMotion bite;
  bite.attack = 0.5f;
  AnimalMotion jump;
  jump.jump = 0.5f;
  const glm::vec3 nose = joints[kBoneHead] + glm::vec3(0, 0, 0.25f);
  const Case cases[] = {
      {"dead: lying on its side", dead,
       [&](const auto& p) {
         // With w at 0 only the rotation acts, so this is the body's own up direction. A y below
         // 0.05 puts it within about 3 degrees of level.
         const glm::vec3 up = glm::normalize(glm::vec3(p[kBoneBody] * glm::vec4(0, 1, 0, 0)));
         EXPECT_LT(std::abs(up.y), 0.05f);
         // The centre of the body lies one body radius above the ground, so the animal rests on it
         // and neither sinks in nor floats.
         EXPECT_NEAR(BoneMoves(p, kBoneBody, joints[kBoneBody]).y, b.bodyRadius, 0.02f);
       }},
      {"swimming: body low in the water", swim,
       [&](const auto& p) { EXPECT_LT(BoneMoves(p, kBoneBody, bodyTop).y, bodyTop.y - 0.2f); }},
      {"eating: head down", eat, [&](const auto& p) { EXPECT_LT(BoneMoves(p, kBoneHead, nose).y, nose.y - 0.1f); }},
      {"biting: head forward", bite,
       [&](const auto& p) { EXPECT_GT(BoneMoves(p, kBoneHead, nose).z, nose.z + 0.05f); }},
      {"jumping: legs tucked", jump,
       [&](const auto& p) { EXPECT_GT(BoneMoves(p, kBoneLegFrontLeft, frontFoot).y, 0.1f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pose = PoseAnimal(b, c.motion, 0.3f);
    ASSERT_EQ(pose.size(), static_cast<std::size_t>(kAnimalBoneCount));
    c.check(pose);
  }
}

TEST(Animal, TheComponentAdvancesTheGaitWithSpeed) {
  Runtime rt;
  SceneObject& o = rt.CreateObject("Animal");
  AnimalModel& model = AnimalModel::AddTo(o);
  model.motion.speed = 2.f;
  const float before = model.GaitPhase();
  rt.StepFrames(60);
  const float walked = model.GaitPhase() - before;
  model.motion.speed = 0.f;
  const float p0 = model.GaitPhase();
  rt.StepFrames(60);
  // The gait is only required to be more than four times slower at rest, not to stand still.
  EXPECT_GT(walked, 4.f * (model.GaitPhase() - p0));
  EXPECT_EQ(model.Renderer()->BoneMatrices().size(), static_cast<std::size_t>(kAnimalBoneCount));
  // A speed that is not a number must not spread into the bone matrices, where it would make the
  // mesh disappear or jump.
  model.motion.speed = std::nanf("");
  rt.StepFrames(1);
  for (const auto& m : model.Renderer()->BoneMatrices()) EXPECT_TRUE(std::isfinite(m[3][0]));
}

// The body nodes ride the pose: while the animal bites, the head and the tongue keep their
// place on the head's skin (the mesh drawn from the same bone matrices), and they moved.
TEST(Animal, BodyNodesFollowTheHeadThroughABite) {
  Runtime rt;
  SceneObject& holder = rt.CreateObject("Holder");
  holder.Node().SetPosition({3.f, 1.f, -2.f});
  // The holder is both moved and turned, so a node given its place in model space instead of world
  // space would end up visibly elsewhere.
  holder.Node().SetEulerAngles({0.f, 70.f, 0.f});
  SceneObject& o = holder.CreateChild("Look");
  AnimalModel& model = AnimalModel::AddTo(o);
  for (int i = 0; i < kAnimalBodyNodeCount; ++i) {
    const auto node = static_cast<AnimalBodyNode>(i);
    ASSERT_EQ(o.Node().Find(AnimalBodyNodePath(node)), model.BodyNode(node)) << AnimalBodyNodePath(node);
  }
  const Mesh& mesh = *model.Renderer()->mesh;
  // Where a head vertex is drawn, in the world.
  const auto drawn = [&](int v) {
    const glm::mat4& bone = model.Renderer()->BoneMatrices()[mesh.bones[static_cast<std::size_t>(v)]];
    return o.Node().TransformPoint(glm::vec3(bone * glm::vec4(mesh.positions[static_cast<std::size_t>(v)], 1.f)));
  };
  std::vector<int> headVertices;
  for (int v = 0; v < mesh.VertexCount(); ++v)
    if (mesh.bones[static_cast<std::size_t>(v)] == kBoneHead) headVertices.push_back(v);
  ASSERT_GT(headVertices.size(), 3u);
  const int a = headVertices.front(), b = headVertices[headVertices.size() / 2];
  struct Measure {
    glm::vec3 tongue, head;
    float tongueToA, tongueToB, headToA;
  };
  // Distances to points on the skin do not change when the whole head moves as one piece, so they
  // can be compared between poses while the positions differ.
  const auto measure = [&] {
    const glm::vec3 t = model.BodyNode(AnimalBodyNode::Tongue)->Position();
    const glm::vec3 h = model.BodyNode(AnimalBodyNode::Head)->Position();
    return Measure{t, h, glm::distance(t, drawn(a)), glm::distance(t, drawn(b)), glm::distance(h, drawn(a))};
  };
  // A step of 0 computes the pose from the current motion without letting time pass.
  model.UpdatePose(0.f);
  const Measure rest = measure();
  model.motion.attack = 0.5f;  // the deepest point of the lunge
  model.UpdatePose(0.f);
  const Measure bite = measure();
  // These two checks give the next ones their meaning: if nothing moved at all, the distances
  // would be equal as well.
  EXPECT_GT(glm::distance(rest.tongue, bite.tongue), 0.03f) << "the tongue stayed behind";
  EXPECT_GT(glm::distance(rest.head, bite.head), 0.02f) << "the head stayed behind";
  EXPECT_NEAR(bite.tongueToA, rest.tongueToA, 1e-4f);
  // A second skin point is used because one distance alone would allow the tongue to turn around
  // the first.
  EXPECT_NEAR(bite.tongueToB, rest.tongueToB, 1e-4f);
  EXPECT_NEAR(bite.headToA, rest.headToA, 1e-4f);
  // The tongue is at the front of the mouth: ahead of the head in the holder's facing.
  EXPECT_GT(glm::dot(rest.tongue - rest.head, holder.Node().Forward()), 0.05f);
  // Frames keep them moving with the pose; building the model again reuses its nodes.
  model.motion.attack = -1.f;
  // The negative attack value ends the bite, and the tongue has to be back within a millimetre of
  // its rest position.
  rt.StepFrames(2);
  EXPECT_NEAR(glm::distance(model.BodyNode(AnimalBodyNode::Tongue)->Position(), rest.tongue), 0.f, 1e-3f);
  AnimalModel::AddTo(o);
  int cgs = 0;
  // Comparing gives 0 or 1, which is added up. A second "CG" child would mean that the repeated
  // AddTo had built another set of nodes.
  for (auto* child : o.Node().Children()) cgs += child->Owner().Name() == "CG";
  EXPECT_EQ(cgs, 1);
}

}  // namespace
