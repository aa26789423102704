#pragma once
// A real OpenGL context for render tests: SDL's offscreen video driver (Mesa's software
// rasterizer, no display needed). A machine that cannot make one fails the tests, unless
// THORNQUILL_NO_GL=1 says there is no GL here on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace render_test {

inline bool NoGlAllowed() {
  const char* v = std::getenv("THORNQUILL_NO_GL");
  return v && std::string(v) == "1";
}

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::render::WindowOptions o;
    o.offscreen = true;
    o.width = 320;
    o.height = 240;
    o.vsync = false;
    std::string error;
    window = engine::render::Window::Create(o, &error);
    if (!window) {
      if (NoGlAllowed()) GTEST_SKIP() << "no OpenGL context (THORNQUILL_NO_GL=1): " << error;
      FAIL() << "cannot create an offscreen OpenGL 3.3 context: " << error
             << " (set THORNQUILL_NO_GL=1 to skip the GL tests on a machine without GL)";
    }
    auto backend = engine::render::MakeGLBackend(*window);
    ASSERT_TRUE(backend) << "the OpenGL backend did not start";
    rt = std::make_unique<engine::Runtime>();
    renderer = &rt->AddService<engine::render::Renderer>(std::move(backend));
  }
  void TearDown() override {
    rt.reset();
    window.reset();
  }

  std::unique_ptr<engine::render::Window> window;
  std::unique_ptr<engine::Runtime> rt;
  engine::render::Renderer* renderer = nullptr;
};

}  // namespace render_test
