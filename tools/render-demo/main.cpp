// render-demo: a little town through the renderer, for trying it out.
//   render-demo                 a window (or offscreen when there is no display)
//   render-demo --out shot.png  renders offscreen and writes a screenshot
//   options: --size WxH  --frames N  --quality I  --houses N  --animals N  --no-merge  --top  --closeup  --window
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoScene.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

using namespace engine;
using namespace engine::render;

// Reads the options, opens a window, builds the town, then either renders a fixed number of frames
// to a file or runs until closed. Returns 2 for bad options and 1 when the window, backend or
// screenshot fails. Numbers go through atoi, which gives 0 for plain text, before the limits
// apply: "--houses x" means 1 house. A quality below 0 leaves the renderer's level as it is.
int main(int argc, char** argv) {
  std::string out;
  int width = 1280, height = 720, frames = 30, quality = -1, houses = 6, animals = 8;
  bool merge = true, top = false, closeup = false, inWindow = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps the loop's own index, so the value is not read again as an option.
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "render-demo: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--out")
      out = next();
    else if (a == "--size") {
      // Both numbers must be read: "800" matches only one and is refused.
      if (std::sscanf(next().c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 8192 ||
          height > 8192) {
        std::fprintf(stderr, "render-demo: --size wants WxH\n");
        return 2;
      }
    } else if (a == "--frames")
      frames = std::max(1, std::atoi(next().c_str()));
    else if (a == "--quality")
      quality = std::atoi(next().c_str());
    else if (a == "--houses")
      houses = std::clamp(std::atoi(next().c_str()), 1, 40);
    else if (a == "--animals")
      animals = std::clamp(std::atoi(next().c_str()), 0, 500);
    else if (a == "--no-merge")
      merge = false;
    else if (a == "--top")
      top = true;
    else if (a == "--closeup")
      closeup = true;
    else if (a == "--window")
      inWindow = true;  // with --out: render in a real window, not offscreen
    else {
      std::fprintf(stderr, "render-demo: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  WindowOptions wo;
  wo.title = "Thornquill render demo";
  wo.width = width;
  wo.height = height;
  wo.offscreen = !out.empty() && !inWindow;
  std::string error;
  auto window = Window::Create(wo, &error);
  // A failed window is retried offscreen. Without --out the loop below would then run with nothing
  // to see or close, so a default file name switches to the screenshot path.
  if (!window && !wo.offscreen) {
    std::fprintf(stderr, "render-demo: no display (%s); rendering offscreen\n", error.c_str());
    wo.offscreen = true;
    window = Window::Create(wo, &error);
    if (out.empty()) out = "render-demo.png";
  }
  if (!window) {
    std::fprintf(stderr, "render-demo: %s\n", error.c_str());
    return 1;
  }
  auto backend = MakeGLBackend(*window);
  if (!backend) return 1;
  // Declared after the window and so destroyed before it, while the window the backend was made
  // from still exists.
  Runtime rt;
  Renderer& renderer = rt.AddService<Renderer>(std::move(backend));
  if (quality >= 0) renderer.Quality().SetLevel(quality);
  render_demo::DemoScene scene = render_demo::BuildDemoScene(rt, houses, animals, merge);
  if (top) {  // a map-like view from above
    // The tiny z offset keeps the view from being exactly vertical, where the up direction would
    // be undefined.
    scene.camera->Node().SetPosition({0, 180, -0.01f});
    scene.camera->Node().LookAt({0, 0, 0});
  }
  if (!out.empty()) {
    for (int f = 0; f < frames; ++f) {
      // Time advances by a fixed 1/60 second, so the animals' positions in a frame do not depend
      // on rendering speed; the default 30 frames end at about 0.48 seconds.
      render_demo::AnimateDemo(rt, static_cast<float>(f) / 60.f);
      if (closeup && scene.hero) {  // a close look at the first animal, from its side
        // Read after AnimateDemo, so the camera follows this frame's position and not the previous
        // one.
        const glm::vec3 p = scene.hero->Node().Position();
        scene.camera->Node().SetPosition(p + scene.hero->Node().Right() * 2.2f + glm::vec3(0, 0.9f, 0));
        scene.camera->Node().LookAt(p + glm::vec3(0, 0.35f, 0));
      }
      rt.StepFrames(1);
    }
    const FrameStats s = renderer.Stats();
    std::printf("%d draw calls, %zu triangles, renderer CPU %.2f ms\n", s.drawCalls, s.triangles, s.cpuRenderMs);
    return renderer.SaveScreenshot(out) ? 0 : 1;
  }
  bool running = true;
  Uint64 last = SDL_GetPerformanceCounter();
  float t = 0.f;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) running = false;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11) window->ToggleFullscreen();
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q)
        renderer.Quality().SetLevel((renderer.Quality().CurrentIndex() + 1) % renderer.Quality().LevelCount());
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    // The large counters are subtracted as integers first; as floats they would lose the small
    // difference.
    const float dt = static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency());
    last = now;
    t += dt;
    // Moves the animals before the frame runs, so it shows their new places.
    render_demo::AnimateDemo(rt, t);
    rt.Frame(dt);
  }
  return 0;
}
