#pragma once
// A small test town for trying the renderer: streets, houses, trees, a pond, animals.
#include "engine/core/Runtime.h"
#include "engine/render/Components.h"

namespace render_demo {

struct DemoScene {
  engine::render::Camera* camera = nullptr;
  engine::SceneObject* hero = nullptr;
  int staticObjects = 0;
  int dynamicObjects = 0;
};

// `houses` per side of a square grid; `animals` moving animals; merge: static batching.
DemoScene BuildDemoScene(engine::Runtime& rt, int houses = 6, int animals = 6, bool merge = true);
// Moves the animals around (call every frame).
void AnimateDemo(engine::Runtime& rt, float time);

}  // namespace render_demo
