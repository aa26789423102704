// The costs a frame pays for the UI and the sound: finding the widget under a finger on a
// busy menu, drawing it into an ImGui draw list, and mixing a frame of many voices.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace {

// A menu of `cards` cards, each a panel with an icon, two labels and a button (5 widgets).
void BuildMenu(engine::Runtime& rt, int cards) {
  auto& root = rt.CreateObject("canvas");
  root.AddComponent<engine::ui::Canvas>();
  for (int i = 0; i < cards; ++i) {
    auto& card = root.CreateChild("card" + std::to_string(i));
    auto& r = card.AddComponent<engine::ui::RectNode>();
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    // Ten cards a row at a pitch of 120 x 70, which leaves gaps of 10 round the 110 x 60 cards:
    // card 37 goes to (840, 210). A hundred cards reach (1190, 690), still within 1280 x 720.
    r.SetAnchoredPosition({static_cast<float>(i % 10) * 120.f, static_cast<float>(i / 10) * 70.f});
    r.SetSizeDelta({110.f, 60.f});
    card.AddComponent<engine::ui::Image>();
    for (int k = 0; k < 4; ++k) {
      auto& part = card.CreateChild("part");
      auto& pr = part.AddComponent<engine::ui::RectNode>();
      pr.SetSizeDelta({20.f, 20.f});
      // The offsets are -30, -10, 10 and 30, so the four parts, each 20 wide, touch without
      // overlapping.
      pr.SetAnchoredPosition({static_cast<float>(k) * 20.f - 30.f, 0.f});
      if (k == 0) part.AddComponent<engine::ui::Image>();
      if (k == 1 || k == 2) part.AddComponent<engine::ui::Text>().SetText("Gold 120");
      if (k == 3) {
        part.AddComponent<engine::ui::Image>();
        part.AddComponent<engine::ui::Button>();
      }
    }
  }
}

void BM_RaycastMenu(benchmark::State& state) {
  engine::Runtime rt;
  auto& ui = engine::ui::UISystem::Get();
  ui.SetScreenSize({1280.f, 720.f});
  BuildMenu(rt, static_cast<int>(state.range(0)));
  float x = 0.f;
  for (auto _ : state) {
    // The probe moves along one line in steps of 37 and returns to 0 after passing 1200 (the last
    // stop is 1221). The step doesn't divide the 120 pitch evenly, so the queries fall on varying
    // places of the cards and gaps.
    x = x > 1200.f ? 0.f : x + 37.f;
    benchmark::DoNotOptimize(ui.IsOverUI({x, 300.f}));
  }
  // Five per card: the card itself and its four parts. The canvas root isn't counted.
  state.counters["widgets"] = static_cast<double>(state.range(0) * 5);
}
BENCHMARK(BM_RaycastMenu)->Arg(20)->Arg(100);

void BM_DrawMenu(benchmark::State& state) {
  engine::Runtime rt;
  BuildMenu(rt, static_cast<int>(state.range(0)));
  // ImGui runs here without a window or a render backend, so the display size, time step and font
  // atlas that these would supply are set up by hand.
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1280.f, 720.f);
  // Null keeps ImGui from writing its settings file to the working directory.
  io.IniFilename = nullptr;
  unsigned char* px;
  int w, h;
  // Called for its side effect: asking for the pixels builds the font atlas, which has to exist
  // before text is laid out. The pixels themselves aren't used.
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  for (auto _ : state) {
    io.DeltaTime = 1.f / 60.f;
    ImGui::NewFrame();
    engine::ui::DrawCanvases(rt, ImGui::GetForegroundDrawList(), {1280.f, 720.f});
    // EndFrame without Render closes the frame without assembling draw data, so the loop times
    // filling the list and ImGui's own frame upkeep. The foreground list starts afresh in the next
    // frame and doesn't grow over the run.
    ImGui::EndFrame();
  }
  ImGui::DestroyContext(ctx);
  state.counters["widgets"] = static_cast<double>(state.range(0) * 5);
}
BENCHMARK(BM_DrawMenu)->Arg(20)->Arg(100);

void BM_MixFrame(benchmark::State& state) {
  engine::audio::Mixer mixer(48000, 2);
  auto clip = engine::audio::synth::Tone("tone", 440.f, 5.f, 0.1f);
  // The third argument differs for each voice, from 0.8 up to 1.43 with 64 voices, so no two
  // voices are started alike.
  for (int i = 0; i < state.range(0); ++i) mixer.Start(clip, 0.5f, 0.8f + 0.01f * static_cast<float>(i), true);
  // 48000 / 60 = 800 sample frames, times two channels. Mix takes the count in frames, so the
  // buffer must hold twice the number passed to it.
  std::vector<float> out(800 * 2);  // a 60th of a second
  for (auto _ : state) {
    mixer.Mix(out.data(), 800);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MixFrame)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
