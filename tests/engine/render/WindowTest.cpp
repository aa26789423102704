// A real on-screen window (an X server, e.g. Xvfb): the same pictures as offscreen; without a
// display, a clear refusal.
// Its own program, because SDL keeps the video driver of the first window for the process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Components.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace engine;
using namespace engine::render;

TEST(OnScreenWindow, OpensResizesAndDrawsOrSaysThereIsNoDisplay) {
  WindowOptions o;
  o.width = 200;
  o.height = 150;
  std::string error;
  auto window = Window::Create(o, &error);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    if (std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "SDL_VIDEODRIVER is set";
    // No display: no invisible stand-in window either, but a reason.
    EXPECT_FALSE(window);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    return;
  }
  ASSERT_TRUE(window) << error;
  EXPECT_FALSE(window->IsOffscreen());
  EXPECT_EQ(window->DrawableSize(), glm::ivec2(200, 150));
  {
    Runtime rt;
    Renderer& r = rt.AddService<Renderer>(MakeGLBackend(*window));
    SceneObject& box = rt.CreateObject("Box");
    box.AddComponent<MeshRenderer>(std::make_shared<Mesh>(shapes::Box({2, 2, 2})),
                                   Material::Make({1, 0, 0, 1}, Shading::Unlit));
    SceneObject& cam = rt.CreateObject("Camera");
    cam.Node().SetPosition({0, 0, -6});
    cam.AddComponent<Camera>();
    rt.StepFrames(2);
    window->SetSize(320, 200);
    const Image img = r.CaptureScreen();
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.height, 200);
    EXPECT_EQ(img.At(160, 100), (Rgba8{255, 0, 0, 255}));
    EXPECT_NE(img.At(160, 2), (Rgba8{255, 0, 0, 255}));
  }
}

// The GL driver, X and D-Bus libraries keep some allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\nleak:libSDL2\n"
         "leak:libdrm\nleak:libgallium\nleak:libdbus\nleak:libX11\n";
}
